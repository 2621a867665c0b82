#!/usr/bin/python3
"""The web version in a real browser: a headless chromium loads the site from
a local server and is driven through chromedriver. The page's pictures are
checked against the native build's headless runs of the same key presses:
the about screen, the intro's title picture (in a screenshot of the canvas,
4:3 and sharp), the end screen after Escape and the note reader's first page
after 1 and Enter. Meanwhile the emulated retraces must keep 70 a second by
the page's clock, and nothing may be logged as an error.

Usage: browser_test.py SITE_DIR NATIVE_BUILD_DIR
"""
import base64
import os
import subprocess
import sys
import tempfile
import time
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import headless_chromium, page_address, serve  # noqa: E402
from png_pixels import read_png  # noqa: E402

RETRACE_HZ = 25.175e6 / 800 / 449  # modes 0 and 13

# The native run that gives the expected pictures: the about screen until tick
# 100, the menu, level 0, the intro until Escape at tick 1500, the end screen,
# then the note reader, its level, and its first page.
NATIVE_KEYS = '@100 {enter} @200 0{enter} @1500 {esc} @2500 1{enter} @2700 0{enter}'
ABOUT_TICK, END_SCREEN_TICK, NOTE_PAGE_TICK = 50, 2400, 4000
INTRO_TICKS = range(200, 1500)


def rgb_crc(width, height, channels, pixels):
    """CRC-32 of a picture's RGB bytes (as the page reports them)."""
    if channels == 3:
        return width, height, zlib.crc32(pixels)
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
    return width, height, zlib.crc32(bytes(rgb))


def native_references(build):
    """The native run's pictures at the checked ticks, and its trace lines by tick."""
    with tempfile.TemporaryDirectory() as scratch:
        trace = os.path.join(scratch, 'trace')
        ticks = (ABOUT_TICK, END_SCREEN_TICK, NOTE_PAGE_TICK)
        subprocess.run([os.path.join(build, 'vrkdemo'), '--headless', '--data', os.path.join(build, 'data'),
                        '--keys', NATIVE_KEYS, '--trace', trace, '--dump', scratch,
                        '--dump-at', ','.join(map(str, ticks)), '--ticks', str(NOTE_PAGE_TICK)], check=True)
        pictures = {}
        for tick in ticks:
            names = [n for n in os.listdir(scratch) if n.endswith('-%06d.png' % tick)]
            assert len(names) == 1, 'no picture of the native run at tick %d' % tick
            with open(os.path.join(scratch, names[0]), 'rb') as png:
                pictures[tick] = rgb_crc(*read_png(png.read()))
        lines = {}
        with open(trace) as text:
            for line in text:
                tick, figures = line.split(' ', 1)
                lines[int(tick)] = figures.strip()
    return pictures, lines


class Page:
    def __init__(self, driver):
        self.driver = driver
        self.canvas = driver.find_element(By.ID, 'screen')

    def run(self, script):
        return self.driver.execute_script(script)

    def painted(self):
        """The picture painted last: (width, height, RGBA bytes, paint count), or None."""
        picture = self.run('return window.vrk.paintedPicture();')
        if not picture:
            return None
        return picture['width'], picture['height'], base64.b64decode(picture['rgba']), picture['paints']

    def painted_crc(self):
        picture = self.painted()
        return rgb_crc(picture[0], picture[1], 4, picture[2]) if picture else None

    def wait_for(self, what, condition, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError('waited %g s for %s' % (seconds, what))

    def type(self, *keys):
        for key in keys:
            ActionChains(self.driver).send_keys_to_element(self.canvas, key).perform()
            time.sleep(0.15)


def check_screenshot(page):
    """A screenshot of the canvas while the picture stands still: the picture
    area is 4:3, and every emulated pixel covers its block of the screenshot
    in its own colour (nearest neighbour). Returns the screen's trace figures."""
    for _ in range(100):
        figures = page.run('return window.vrk.screen();')
        before = page.painted()
        shot = page.canvas.screenshot_as_png
        after = page.painted()
        if before and after and before[3] == after[3] and figures == page.run('return window.vrk.screen();'):
            break
        time.sleep(0.1)
    else:
        raise AssertionError('the picture never stood still for a screenshot')
    width, height, picture, _ = before
    area = page.run('return window.vrk.area;')
    shot_width, shot_height, channels, pixels = read_png(shot)
    assert abs(area['width'] * 3 - area['height'] * 4) <= 4, 'picture area %r is not 4:3' % area
    assert area['left'] + area['width'] <= shot_width and area['top'] + area['height'] <= shot_height, \
        'picture area %r outside the %dx%d screenshot' % (area, shot_width, shot_height)
    wrong = 0
    for y in range(height):
        for x in range(width):
            expected = picture[(y * width + x) * 4:(y * width + x) * 4 + 3]
            # The middle and two inner points of the pixel's block.
            for fx, fy in ((0.5, 0.5), (0.25, 0.25), (0.75, 0.75)):
                sx = area['left'] + int((x + fx) * area['width'] / width)
                sy = area['top'] + int((y + fy) * area['height'] / height)
                at = (sy * shot_width + sx) * channels
                if pixels[at:at + 3] != expected:
                    wrong += 1
    assert wrong == 0, '%d points of the screenshot differ from the picture scaled sharp' % wrong
    return figures


def main():
    site, build = sys.argv[1], sys.argv[2]
    pictures, trace = native_references(build)
    intro_figures = {trace[t] for t in INTRO_TICKS if t in trace}
    server = serve(site)
    driver = headless_chromium()
    failures = []
    try:
        driver.get(page_address(server, 'index.html'))
        page = Page(driver)
        first_picture_ms = page.wait_for('the first picture',
                                         lambda: page.run('return window.vrk && window.vrk.firstPictureMs;'), 20)
        print('first picture: %d ms after the page started loading' % first_picture_ms)
        hint = driver.find_element(By.ID, 'hint')
        assert hint.is_displayed() and 'click' in hint.text.lower(), 'no hint to click the picture: %r' % hint.text

        page.wait_for('the about screen', lambda: page.painted_crc() == pictures[ABOUT_TICK], 10)
        print('about screen: the native picture')

        page.canvas.click()
        assert not hint.is_displayed(), 'the hint stays after a click on the picture'
        page.type(Keys.ENTER, '0', Keys.ENTER)
        time.sleep(3)
        figures = check_screenshot(page)
        assert figures in intro_figures, 'the picture a few seconds after Enter, 0, Enter is not the intro\'s'
        print('intro: the title picture, 4:3 and sharp in a screenshot of the canvas')

        start = page.run('return [window.vrk.retraces(), performance.now()];')
        time.sleep(10)
        end = page.run('return [window.vrk.retraces(), performance.now()];')
        rate = (end[0] - start[0]) / ((end[1] - start[1]) / 1000)
        print('retraces: %.3f a second by the page\'s clock over %.1f s' % (rate, (end[1] - start[1]) / 1000))
        if abs(rate / RETRACE_HZ - 1) > 0.01:
            failures.append('retraces at %.3f a second, not within 1%% of %.3f' % (rate, RETRACE_HZ))

        page.type(Keys.ESCAPE)
        page.wait_for('the end screen', lambda: page.painted_crc() == pictures[END_SCREEN_TICK], 15)
        print('Escape: the end screen')

        page.type('1', Keys.ENTER)
        page.wait_for('the note reader', lambda: page.run('return window.vrk.program;') == 'vrknote', 10)
        page.type('0', Keys.ENTER)
        page.wait_for('the note\'s first page', lambda: page.painted_crc() == pictures[NOTE_PAGE_TICK], 20)
        print('1, Enter: the note reader, 0, Enter: its first page')

        errors = [entry for entry in driver.get_log('browser') if entry['level'] == 'SEVERE']
        for entry in errors:
            failures.append('console error: ' + entry['message'])
    except AssertionError as error:
        failures.append(str(error))
    finally:
        driver.quit()
        server.shutdown()
    for failure in failures:
        print('FAILED: ' + failure)
    print('browser: %d passed, %d failed' % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
