#!/usr/bin/python3
"""The readers' web catalogue in headless Chromium: search, log in with the
desk's one-time code, set one's own password, reserve a copy and renew a
loan, at a phone width (375 px) and a desk width, saving screenshots.
Exit code 77 (skipped) when Chromium, chromedriver or Selenium is missing."""
import os
import shutil
import subprocess
import time
import sys

SKIP = 77


def main():
    if len(sys.argv) < 3:
        print("usage: browser_test.py WEBDEMO SCREENSHOT-FOLDER")
        return 2
    demo, shots = sys.argv[1], sys.argv[2]
    driver_path = shutil.which("chromedriver")
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not driver_path or not browser:
        print("skipped: chromium or chromedriver is not installed (apt-get install chromium chromium-driver)")
        return SKIP
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
    except ImportError:
        print("skipped: python3-selenium is not installed")
        return SKIP
    os.makedirs(shots, exist_ok=True)
    work = os.path.join(shots, "data")
    os.makedirs(work, exist_ok=True)
    code = "48151623"
    server = subprocess.Popen([demo, work, code], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            print("the demo server did not start")
            return 1
        base = "http://127.0.0.1:%s" % line[1]
        failures = []
        for name, width, height in (("phone", 375, 812), ("desk", 1280, 900)):
            failures += run(webdriver, Service, By, Select, driver_path, browser, base, shots, name, width, height,
                            code if name == "phone" else None)
        for f in failures:
            print("FAIL:", f)
        print("screenshots in", shots)
        return 1 if failures else 0
    finally:
        server.terminate()
        server.wait(10)


def run(webdriver, Service, By, Select, driver_path, browser, base, shots, name, width, height, code):
    failures = []

    def check(cond, what):
        if not cond:
            failures.append("%s: %s" % (name, what))

    opts = webdriver.ChromeOptions()
    opts.binary_location = browser
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--lang=zh-CN",
              "--window-size=%d,%d" % (width, height)):
        opts.add_argument(a)
    d = webdriver.Chrome(service=Service(driver_path), options=opts)
    try:
        d.set_window_size(width, height)

        def submit(button, path):
            # A form's answer is a new page: wait for it before reading.
            button.click()
            for _ in range(100):
                if d.current_url.split("?")[0].endswith(path) and \
                        d.execute_script("return document.readyState") == "complete":
                    return
                time.sleep(0.1)
            failures.append("%s: no answer at %s" % (name, path))

        def shot(step):
            # The whole page, not only the first screen.
            full = d.execute_script("return document.documentElement.scrollHeight")
            d.set_window_size(width, max(height, min(full + 140, 4000)))
            d.save_screenshot(os.path.join(shots, "%s-%s.png" % (name, step)))
            d.set_window_size(width, height)

        d.get(base + "/")
        check("城东区图书馆" in d.title, "home title")
        check("春节期间" in d.page_source, "announcement on the home page")
        shot("1-home")
        overflow = d.execute_script("return document.documentElement.scrollWidth > window.innerWidth")
        check(not overflow, "home page wider than the screen")

        box = d.find_element(By.NAME, "q")
        box.send_keys("平凡")
        submit(d.find_element(By.CSS_SELECTOR, "form.search button"), "/search")
        check(("在馆 2" if code else "在馆 1") in d.page_source and "借出 1" in d.page_source, "copy counts in the results")
        check("李四" not in d.page_source, "the holder is never shown")
        shot("2-search")
        d.find_element(By.CSS_SELECTOR, "li.title a").click()
        check("二楼文学区A3" in d.page_source, "shelf location on the title page")
        shot("3-title")

        d.get(base + "/login")
        if code:
            d.find_element(By.NAME, "number").send_keys("R0001")
            d.find_element(By.NAME, "password").send_keys(code)
            submit(d.find_element(By.CSS_SELECTOR, "form.box button"), "/password")
            shot("4-password")
            d.find_element(By.NAME, "old").send_keys(code)
            d.find_element(By.NAME, "new").send_keys("mima-2024")
            d.find_element(By.NAME, "again").send_keys("mima-2024")
            submit(d.find_element(By.CSS_SELECTOR, "form.box button"), "/password")
            check("密码已修改" in d.page_source, "password changed")
        else:
            d.find_element(By.NAME, "number").send_keys("R0001")
            d.find_element(By.NAME, "password").send_keys("mima-2024")
            submit(d.find_element(By.CSS_SELECTOR, "form.box button"), "/account")
        check("王小明的借阅" in d.page_source, "my account after login")

        # Reserve a copy on the shelf from the title page.
        d.get(base + "/book/B000" + ("1" if code else "3"))
        submit(d.find_element(By.CSS_SELECTOR, "form[action='/reserve'] button"), "/reserve")
        check("预定成功" in d.page_source, "reservation made")
        shot("5-reserved")

        d.get(base + "/account")
        buttons = d.find_elements(By.CSS_SELECTOR, "form[action='/renew'] button")
        if code:
            check(len(buttons) == 1, "a renew button for the loan")
            submit(buttons[0], "/renew")
            check("图书续借操作成功" in d.page_source, "renewed in the desk's words")
        check("前到馆取书" in d.page_source, "pick-up deadline shown")
        shot("6-account")
    finally:
        d.quit()
    return failures


if __name__ == "__main__":
    sys.exit(main())
