#!/usr/bin/python3
"""Runs the frame-time benchmark's page (frame-times.html in BENCH_DIR) in a
headless chromium and prints its lines, as the native program prints them.

Usage: frame_times_page.py BENCH_DIR
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import headless_chromium, page_address, serve  # noqa: E402


def main():
    server = serve(sys.argv[1])
    driver = headless_chromium()
    try:
        driver.get(page_address(server, 'frame-times.html'))
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            done = driver.execute_script('return window.frameTimesDone;')
            if done:
                break
            time.sleep(0.5)
        else:
            print('the benchmark page did not finish', file=sys.stderr)
            return 1
        for line in driver.execute_script('return window.frameTimes;'):
            print(line)
        return done['status']
    finally:
        driver.quit()
        server.shutdown()


if __name__ == '__main__':
    sys.exit(main())
