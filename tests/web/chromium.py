"""What the browser checks share: a local static server for a directory and
a headless chromium driven through chromedriver."""
import functools
import http.server
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    """Serves DIRECTORY on a free port of 127.0.0.1 until shutdown()."""
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(QuietHandler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def page_address(server, page):
    return 'http://127.0.0.1:%d/%s' % (server.server_address[1], page)


def headless_chromium():
    """Debian's chromium, headless, with its console kept for get_log('browser')."""
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1000,900',
                     '--autoplay-policy=no-user-gesture-required', '--force-device-scale-factor=1'):
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
