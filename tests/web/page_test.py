#!/usr/bin/python3
"""The page in headless Chromium against grivane-convert and the desktop loader.

Usage: page_test.py BUILD_DIR WEB_DIR

Serves WEB_DIR on 127.0.0.1, drives Debian's chromium through chromedriver and checks: the
straight pixels and the output of every form, byte for byte, for every golden folder and a
random corpus of PNG, GIF, BMP and JPEG pictures; the status texts; picking; autodetect; the preview's
colours on screen; sheet mode; the error texts; the single file opened from disk; and that no
request leaves for anywhere but the page's own files, with no cookie or storage written.
"""
import base64
import concurrent.futures
import functools
import http.server
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

sys.path.insert(0, str(Path(__file__).parent))
import corpus  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv[1]).resolve()
WEB = Path(sys.argv[2]).resolve()
CONVERT = BUILD / "src/cli/grivane-convert"
DUMP = BUILD / "src/cli/pixel_dump"
JPEGS = BUILD / "src/cli/jpeg_corpus"
FORMS = [("BIN", ["-f", "bin"]), ("ASM", ["-f", "asm"]), ("GNU ASM", ["-f", "asm", "--syntax", "gnu"]),
         ("C", ["-f", "c"]), ("header", ["-f", "h"])]
KIND_CONTROLS = {"genlib": ("genlib", False), "graphlib": ("graphlib", False),
                 "graphlib-masked": ("graphlib", True)}

failures = []
passes = 0


def check(condition, what):
    global passes
    if condition:
        passes += 1
    else:
        failures.append(what)
        print("FAIL:", what, flush=True)


# --- the server, which records every request it gets -------------------------------------------

requests_seen = []


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        requests_seen.append(self.path)


def serve():
    handler = functools.partial(Handler, directory=str(WEB))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(downloads):
    options = webdriver.ChromeOptions()
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1280,1000", "--force-color-profile=srgb",
                 "--force-device-scale-factor=1", "--user-data-dir=" + downloads + "/profile",
                 # Anything not for the page's own server goes to a proxy that is not there.
                 "--proxy-server=http://127.0.0.1:9"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    options.binary_location = os.environ.get("GRIVANE_CHROMIUM") or shutil.which("chromium") \
        or "/usr/bin/chromium"
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def requested_urls(driver):
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def wait_ready(driver):
    """Waits on the page, 20 s at most: a loaded CI machine may be slow to start it."""
    for _ in range(400):
        if driver.execute_script("return document.body.dataset.ready === 'true'"):
            return True
        time.sleep(0.05)
    return False


# --- what grivane-convert and the desktop loader say ------------------------------------------

def convert(picture, kind, palette, name, form_flags, extra=(), cwd=None):
    """The bytes, stderr and exit code; BIN goes to NAME.bin so that the status names it."""
    args = [str(CONVERT), "-v", "-q", "-k", kind, *(["-p", ",".join(palette)] if palette else []),
            "-n", name, *form_flags, *extra, str(picture)]
    out_file = None
    if form_flags[1] == "bin" and "--frames" not in extra:
        out_file = Path(cwd) / (name + ".bin")
        args[1:1] = ["-o", out_file.name]
    done = subprocess.run(args, capture_output=True, cwd=cwd)
    data = done.stdout
    if out_file is not None:
        data = out_file.read_bytes() if out_file.exists() else b""
        if out_file.exists():
            out_file.unlink()
    return data, done.stderr.decode("utf-8", "replace"), done.returncode


def last_status(stderr, picture):
    """The status line the windows would show last; a sheet's line and its Done! are one."""
    lines = [line[len(str(picture)) + 1:] for line in stderr.splitlines()
             if line.startswith(str(picture) + ":")]
    if len(lines) >= 2 and lines[-2].startswith(" Sheet of"):
        return lines[-2] + lines[-1]
    return lines[-1] if lines else None


def dump_pixels(paths, sheet=False, env=None):
    done = subprocess.run([str(DUMP), *(["--sheet"] if sheet else []), *map(str, paths)],
                          capture_output=True, text=True, check=True, env=env)
    return done.stdout.splitlines()


def refusal_text(dumped, file_name):
    """The main window's status for a picture the desktop loader refused ("error KIND REASON")."""
    _, kind, reason = dumped.split(" ", 2)
    return " Invalid picture" if kind == "2" else f" Could not load {file_name}: {reason}."


# --- the page's side --------------------------------------------------------------------------

RUN_CASE = """
const [b64, fileName, library, mask, forms, palette, name, frames, detect] = arguments;
const $ = (id) => document.getElementById(id);
const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
if ($("sheet").checked !== (frames !== null)) $("sheet").click();
if (frames) {
  $("frameWidth").value = frames[0]; $("frameHeight").value = frames[1];
  $("frameWidth").dispatchEvent(new Event("input"));
}
const opened = window.grivane.open(bytes, fileName);
const result = { opened, openStatus: window.grivane.status(), forms: [] };
if (!opened) return result;
const pixels = window.grivane.pixels();
let binary = ""; for (const b of pixels.data) binary += String.fromCharCode(b);
result.pixels = pixels.width + " " + pixels.height + " " +
  Array.from(pixels.data, (b) => b.toString(16).padStart(2, "0")).join("");
document.querySelector(`input[name=library][value=${library}]`).click();
if ($("mask").checked !== mask) $("mask").click();
if (detect) {
  $("autodetect").click();
  result.detectStatus = window.grivane.status();
} else {
  palette.forEach((hex, i) => {
    $("slot" + i).value = "#" + hex.toLowerCase();
    $("slot" + i).dispatchEvent(new Event("input"));
  });
}
result.palette = window.grivane.palette().map((c) => c.toString(16).padStart(6, "0").toUpperCase());
$("name").value = name;
for (const form of forms) {
  document.querySelector(`input[name=form][value="${form}"]`).click();
  $("create").click();
  const out = window.grivane.output();
  let raw = ""; if (out) for (const b of out) raw += String.fromCharCode(b);
  result.forms.push({ status: window.grivane.status(), text: $("output").textContent,
                      bytes: out ? btoa(raw) : null,
                      frames: Array.from(document.querySelectorAll("#frames li"), (li) => li.textContent) });
}
return result;
"""


def run_case(driver, data, file_name, kind, palette, name, frames=None, detect=False):
    library, mask = KIND_CONTROLS[kind]
    return driver.execute_script(RUN_CASE, base64.b64encode(data).decode(), file_name, library,
                                 mask, list(range(len(FORMS))), palette, name,
                                 list(frames) if frames else None, detect)


def hex_listing_bytes(text):
    return bytes(int(h, 16) for line in text.splitlines() for h in line.split()[1:])


def compare_case(driver, work, picture, kind, palette, name, label, frames=None, detect=False):
    data = picture.read_bytes()
    page = run_case(driver, data, picture.name, kind, palette, name, frames, detect)
    expected_pixels = dump_pixels([picture], sheet=frames is not None)[0]
    if not page["opened"]:
        check(expected_pixels.startswith("error"), f"{label}: the page refused what the loader takes: {page['openStatus']}")
        return page
    check(page["pixels"] == expected_pixels, f"{label}: straight pixels differ from the desktop loader's")
    used = page["palette"]
    extra = ["--frames", f"{frames[0]}x{frames[1]}"] if frames else []
    jobs = [(form_flags, extra) for _, form_flags in FORMS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda job: convert(picture, kind, used, name, job[0], job[1],
                                                    cwd=work), jobs))
    for (form_name, _), (expected, stderr, code), got in zip(FORMS, results, page["forms"]):
        what = f"{label} {form_name}"
        if code != 0:
            check(got["bytes"] is None, f"{what}: the page made output where grivane-convert failed: {stderr.strip()}")
            continue
        made = base64.b64decode(got["bytes"]) if got["bytes"] is not None else None
        check(made == expected, f"{what}: bytes differ from grivane-convert's")
        shown = hex_listing_bytes(got["text"]) if form_name == "BIN" else got["text"].encode()
        check(shown == expected, f"{what}: the text shown differs from grivane-convert's")
        check(got["status"] == last_status(stderr, picture),
              f"{what}: status {got['status']!r} is not {last_status(stderr, picture)!r}")
    return page


def corpus_cases(driver, work):
    rng = random.Random(27)
    count = int(os.environ.get("GRIVANE_WEB_CORPUS", "100"))
    pictures = []
    for maker in (corpus.random_pngs, corpus.random_gifs, corpus.random_bmps):
        for file_name, data in maker(count):
            path = work / file_name
            path.write_bytes(data)
            pictures.append(path)
    for index, picture in enumerate(pictures):
        kind, name = corpus.options_for(index, rng)
        detect = index % 3 == 1
        palette = ["FFFFFF", "C0C0C0", "808080", "000000"]
        if index % 3 == 2:
            palette = ["%06X" % rng.randrange(1 << 24) for _ in range(4)]
        page = compare_case(driver, work, picture, kind, palette, name, picture.name,
                            detect=detect)
        if detect and page.get("opened"):
            _, stderr, _ = convert(picture, kind, None, name, ["-f", "asm"], ["-a"], cwd=work)
            lines = [l for l in stderr.splitlines() if l.startswith(str(picture) + ":")]
            expected = lines[1][len(str(picture)) + 1:] if len(lines) > 1 else None
            check(page["detectStatus"] == expected,
                  f"{picture.name}: autodetect said {page['detectStatus']!r}, the windows {expected!r}")
    print(f"page: corpus of {len(pictures)} pictures, {len(FORMS)} forms each", flush=True)


PIXELS = """
const opened = window.grivane.open(new Uint8Array(arguments[0]), arguments[1]);
if (!opened) return window.grivane.status();
const pixels = window.grivane.pixels();
return pixels.width + " " + pixels.height + " " +
  Array.from(pixels.data, (b) => b.toString(16).padStart(2, "0")).join("");
"""


def jpeg_cases(driver, work):
    """JPEG through the desktop's own decoder compiled in: each picture of a random corpus gives
    the loader's pixels, every twentieth goes through every form; cut, damaged, oversized and
    endlessly progressive files get the loader's words and leave no memory taken."""
    folder = work / "jpeg"
    folder.mkdir()
    count = int(os.environ.get("GRIVANE_WEB_CORPUS", "100"))
    names = subprocess.run([str(JPEGS), str(folder), str(count)], capture_output=True, text=True,
                           check=True).stdout.split()
    pictures = [folder / name for name in names]
    rng = random.Random(31)
    for index, (picture, expected) in enumerate(zip(pictures, dump_pixels(pictures))):
        if index % 20 == 0:
            kind, name = corpus.options_for(index, rng)
            compare_case(driver, work, picture, kind, ["FFFFFF", "C0C0C0", "808080", "000000"],
                         name, picture.name, detect=index % 40 == 0)
            continue
        got = driver.execute_script(PIXELS, list(picture.read_bytes()), picture.name)
        check(got == expected, f"{picture.name}: straight pixels differ from the desktop loader's")

    refused = []
    for picture in pictures[:12]:
        data = picture.read_bytes()
        cut = folder / ("cut_" + picture.name)
        cut.write_bytes(data[:len(data) * 2 // 3])
        damaged = bytearray(data)
        for _ in range(6):
            damaged[rng.randrange(len(data) // 2, len(data) - 2)] = rng.randrange(256)
        (folder / ("damaged_" + picture.name)).write_bytes(bytes(damaged))
        refused += [cut, folder / ("damaged_" + picture.name)]
    # The header says 241 pixels wide; a progressive picture of 140 scans.
    wide = bytearray(pictures[1].read_bytes())
    frame = wide.index(b"\xff\xc0")
    wide[frame + 7:frame + 9] = (241).to_bytes(2, "big")
    (folder / "wide.jpg").write_bytes(bytes(wide))
    subprocess.run([str(JPEGS), "--scans", "140", str(folder / "scans.jpg")], check=True)
    refused += [folder / "wide.jpg", folder / "scans.jpg"]
    # Data damaged so that the library reads through it is where the desktop's vector IDCT and
    # the page's scalar one (the library's reference) may part; the page equals the reference.
    scalar = dict(os.environ, JSIMD_FORCENONE="1")
    for picture, expected in zip(refused, dump_pixels(refused, env=scalar)):
        got = driver.execute_script(PIXELS, list(picture.read_bytes()), picture.name)
        want = refusal_text(expected, picture.name) if expected.startswith("error") else expected
        check(got == want, f"{picture.name}: {got[:90]!r}, not {want[:90]!r}")
    check(any(p.name.startswith("damaged_") and dump_pixels([p])[0].startswith("error")
              for p in refused), "jpeg: no damaged picture was refused")
    # A decode left halfway frees what it took: rounds of refusals do not grow the memory.
    memory = "return window.grivane.core().memory.buffer.byteLength"
    before = driver.execute_script(memory)
    for _ in range(2):
        for picture in refused:
            driver.execute_script(PIXELS, list(picture.read_bytes()), picture.name)
    after = driver.execute_script(memory)
    check(after == before, f"jpeg: refusals grew the module's memory from {before} to {after}")
    print(f"page: {len(pictures)} JPEGs, {len(refused)} refused or damaged", flush=True)


def golden_cases(driver, work):
    for case in sorted((ROOT / "tests/data/golden").iterdir()):
        if not case.is_dir():
            continue
        flags = (case / "flags").read_text().splitlines()
        kind, name, palette = "graphlib", "sprite", ["FFFFFF", "C0C0C0", "808080", "000000"]
        for at, flag in enumerate(flags):
            if flag == "-k":
                kind = flags[at + 1]
            elif flag == "-n":
                name = flags[at + 1]
            elif flag.startswith("--name="):
                name = flag[len("--name="):]
            elif flag == "-p":
                palette = flags[at + 1].split(",")
        page = compare_case(driver, work, case / "picture.png", kind, palette, name, case.name)
        for form_name, expected_file in (("BIN", "expected.bin"), ("ASM", "expected.asm"),
                                         ("C", "expected.h")):
            if (case / expected_file).exists() and page.get("opened"):
                got = page["forms"][[f for f, _ in FORMS].index(form_name)]
                check(base64.b64decode(got["bytes"]) == (case / expected_file).read_bytes(),
                      f"{case.name} {form_name}: differs from {expected_file}")


def file_picker_and_download(driver, work, downloads):
    """The real controls: the file input, Create! and Download, for every form."""
    case = ROOT / "tests/data/golden/genlib_padded20"
    driver.find_element(By.ID, "file").send_keys(str(case / "picture.png"))
    for _ in range(400):
        if driver.execute_script("return document.getElementById('status').textContent").startswith(" Image"):
            break
        time.sleep(0.05)
    driver.execute_script("document.querySelector('input[name=library][value=genlib]').click()")
    driver.execute_script("document.getElementById('defaults').click()")
    name_box = driver.find_element(By.ID, "name")
    name_box.clear()
    name_box.send_keys("walk")
    for index, (form_name, form_flags) in enumerate(FORMS):
        driver.find_element(By.CSS_SELECTOR, f'input[name=form][value="{index}"]').click()
        driver.find_element(By.ID, "create").click()
        for stale in Path(downloads).glob("walk.*"):
            stale.unlink()
        driver.find_element(By.ID, "download").click()
        expected, _, _ = convert(case / "picture.png", "genlib",
                                 ["FFFFFF", "C0C0C0", "808080", "000000"], "walk", form_flags,
                                 cwd=work)
        extension = {"BIN": "bin", "ASM": "asm", "GNU ASM": "s", "C": "h", "header": "h"}[form_name]
        target = Path(downloads) / f"walk.{extension}"
        for _ in range(400):
            if target.exists() and not list(Path(downloads).glob("*.crdownload")):
                break
            time.sleep(0.05)
        check(target.exists() and target.read_bytes() == expected,
              f"download of {form_name}: the file differs from grivane-convert's")


COPIED = """
const done = arguments[arguments.length - 1];
(window.clipboardForTest || navigator.clipboard).readText().then(done, (e) => done("refused: " + e));
"""


def copying(driver, work, base):
    """Copy puts the text shown on the clipboard, CR LF kept where the form has it, also where
    the page has no clipboard API (served over plain HTTP from another machine)."""
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": base.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    case = ROOT / "tests/data/golden/graphlib_black8"
    driver.execute_script("window.grivane.open(arguments[0], 'picture.png');"
                          "document.querySelector('input[name=library][value=graphlib]').click();"
                          "if (document.getElementById('mask').checked) document.getElementById('mask').click();"
                          "document.getElementById('defaults').click();"
                          "document.getElementById('name').value = 'sprite';",
                          list((case / "picture.png").read_bytes()))
    for without_api in (False, True):
        if without_api:
            driver.execute_script("window.clipboardForTest = navigator.clipboard;"
                                  "Object.defineProperty(navigator, 'clipboard', {value: undefined});")
        for index, (form_name, form_flags) in enumerate(FORMS):
            driver.find_element(By.CSS_SELECTOR, f'input[name=form][value="{index}"]').click()
            driver.find_element(By.ID, "create").click()
            driver.execute_script("return (window.clipboardForTest || navigator.clipboard).writeText('')")
            driver.find_element(By.ID, "copy").click()
            copied = driver.execute_async_script(COPIED)
            shown = driver.find_element(By.ID, "output").get_attribute("textContent")
            what = f"Copy of {form_name}{' without the clipboard API' if without_api else ''}"
            if form_name == "BIN":
                check(copied == shown and hex_listing_bytes(copied) == (case / "expected.bin").read_bytes(),
                      f"{what}: the clipboard holds {copied[:60]!r}")
                continue
            expected, _, _ = convert(case / "picture.png", "graphlib",
                                     ["FFFFFF", "C0C0C0", "808080", "000000"], "sprite",
                                     form_flags, cwd=work)
            check(copied == shown and copied.encode() == expected,
                  f"{what}: the clipboard holds {copied[-40:]!r}, not {expected.decode()[-40:]!r}")


def picking(driver):
    """Pick Light Gray: the slot follows the pointer over the picture, a click ends picking."""
    # A 4x1 picture of four colours, shown at the picture box's zoom.
    data = corpus.bmp(4, 1, 24, [[(250, 10, 10), (10, 250, 10), (10, 10, 250), (7, 8, 9)]])
    driver.execute_script("window.grivane.open(arguments[0], 'four.bmp')", list(data))
    driver.find_element(By.ID, "slot1Pick").click()
    check(driver.execute_script("return window.grivane.status()") == " Choose color for Light Gray",
          "picking: the status is not the picking text")
    canvas = driver.find_element(By.ID, "picture")
    width = canvas.size["width"]
    for x, expected in ((0, 0xFA0A0A), (2, 0x0A0AFA), (1, 0x0AFA0A)):
        offset = int((x + 0.5) * width / 4 - width / 2)
        ActionChains(driver).move_to_element_with_offset(canvas, offset, 0).perform()
        got = driver.execute_script("return window.grivane.palette()[1]")
        check(got == expected, f"picking: over pixel {x} the slot holds {got:06X}, not {expected:06X}")
    ActionChains(driver).click().perform()
    check(driver.execute_script("return window.grivane.status()") == " Done!",
          "picking: a click does not end picking with Done!")
    # Keyboard picking: arrows move over the picture, Enter ends.
    driver.find_element(By.ID, "slot3Pick").click()
    canvas.send_keys("\ue014")  # arrow right, from the last pixel picked
    got = driver.execute_script("return window.grivane.palette()[3]")
    check(got == 0x0A0AFA, f"keyboard picking: the slot holds {got:06X}")
    canvas.send_keys("\ue007")
    check(driver.execute_script("return window.grivane.status()") == " Done!",
          "keyboard picking: Enter does not end picking")


def preview_colours(driver, work):
    """The preview on screen: display greys, red strays, the checkerboard where masked."""
    # Row: White, Light Gray, Dark Gray, Black, a stray colour, two transparent pixels (the key:
    # the colour in no slot of the most pixels).
    rows = [[(255, 255, 255, 255), (192, 192, 192, 255), (128, 128, 128, 255), (0, 0, 0, 255),
             (1, 2, 3, 255), (0, 0, 0, 0), (9, 9, 9, 0)]]
    data = corpus.png(7, 1, 6, 8, rows)
    driver.execute_script("window.grivane.open(arguments[0], 'greys.png')", list(data))
    driver.execute_script("document.getElementById('defaults').click();"
                          "document.querySelector('input[name=library][value=graphlib]').click();"
                          "if (!document.getElementById('mask').checked) document.getElementById('mask').click();")
    canvas = driver.find_element(By.ID, "preview")
    stray = int(canvas.get_attribute("data-stray"))
    check(stray == 1, f"preview: {stray} stray pixels counted, not 1")
    check("1 stray pixel" in driver.find_element(By.ID, "stray").text, "preview: no stray count shown")
    shot = work / "preview.png"
    canvas.screenshot(str(shot))
    pixels = png_pixels(shot.read_bytes())
    width = len(pixels[0])
    cell = width // 7
    middle = len(pixels) // 2
    sample = [pixels[middle][x * cell + cell // 2][:3] for x in range(5)]
    expected = [(255, 255, 255), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0, 0, 0), (255, 0, 0)]
    check(sample == expected, f"preview: colours on screen {sample}, not {expected}")
    # The transparent pixel shows the checkerboard: both of its squares' colours.
    hole = {row[x][:3] for row in pixels for x in range(5 * cell + 1, 7 * cell - 1)}
    board = {(255, 255, 255), (0xC8, 0xCC, 0xD1)}
    check(hole == board, f"preview: the transparent pixel shows {hole}, not the checkerboard")
    zoom = int(canvas.get_attribute("data-zoom"))
    check(zoom > 1 and width == 7 * zoom, f"preview: zoom {zoom} for a canvas {width} wide")
    # Redrawn on every change: Genlib has no mask, the hole becomes White.
    driver.execute_script("document.querySelector('input[name=library][value=genlib]').click()")
    canvas.screenshot(str(shot))
    pixels = png_pixels(shot.read_bytes())
    check(pixels[middle][5 * cell + cell // 2][:3] == (255, 0, 0),
          "preview: not redrawn for Genlib (its stray hole is red)")


def png_pixels(data):
    """RGBA rows of a screenshot (8-bit RGB or RGBA, any filter)."""
    import struct
    import zlib
    at = 8
    idat = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = {2: 3, 6: 4}[color_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * channels:(x + 1) * channels]) for x in range(width)])
        previous = line
    return rows


def sheets(driver, work):
    """Sheet mode: a 48x16 sheet of three 16x16 frames, every form against --frames."""
    rng = random.Random(5)
    colors = [(255, 255, 255), (192, 192, 192), (128, 128, 128), (0, 0, 0)]
    rows = [[colors[rng.randrange(4)] if x < 32 else colors[0] for x in range(48)]
            for _ in range(16)]
    sheet = work / "sheet.bmp"
    sheet.write_bytes(corpus.bmp(48, 16, 24, rows))
    for kind in corpus.KINDS:
        page = compare_case(driver, work, sheet, kind, ["FFFFFF", "C0C0C0", "808080", "000000"],
                            "walk", f"sheet {kind}", frames=(16, 16))
        listed = page["forms"][1]["frames"]
        check([item.split(":")[0] for item in listed] == ["walk_0", "walk_1", "walk_2"],
              f"sheet {kind}: frames listed {listed}")
    # A sheet larger than a picture may be, taken only in sheet mode.
    big = work / "big.bmp"
    big.write_bytes(corpus.bmp(256, 16, 24, [[colors[(x // 16) % 4] for x in range(256)]] * 16))
    compare_case(driver, work, big, "graphlib", ["FFFFFF", "C0C0C0", "808080", "000000"], "big",
                 "big sheet", frames=(32, 16))
    page = run_case(driver, big.read_bytes(), "big.bmp", "graphlib",
                    ["FFFFFF", "C0C0C0", "808080", "000000"], "big", frames=(24, 16))
    check(page["forms"][0]["bytes"] is None and "whole number" in page["forms"][0]["status"],
          f"sheet of frames that do not fit: {page['forms'][0]['status']!r}")


def error_texts(driver, work):
    """Every refusal in the main window's words, the reason the desktop loader's."""
    cases = {
        "empty.png": b"",
        "wide.png": corpus.png(241, 1, 0, 8, [[(0,)] * 241]),
        "high.bmp": corpus.bmp(1, 129, 24, [[(0, 0, 0)]] * 129),
        "huge.gif": corpus.gif(5000, 5000, [(0, 0, 0), (255, 255, 255)], [0], (0, 0, 1, 1)),
        "cut.bmp": corpus.bmp(8, 8, 24, [[(0, 0, 0)] * 8] * 8)[:-40],
        "cut.gif": corpus.gif(8, 8, [(0, 0, 0), (255, 255, 255)], [0] * 64)[:-20],
        "cut.png": corpus.png(8, 8, 0, 8, [[(i * 30,) for i in range(8)]] * 8)[:-30],
        "text.png": b"hello, this is no picture",
    }
    for file_name, data in cases.items():
        path = work / file_name
        path.write_bytes(data)
        expected = dump_pixels([path])[0]
        page = run_case(driver, data, file_name, "graphlib", ["FFFFFF", "C0C0C0", "808080",
                                                              "000000"], "sprite")
        check(not page["opened"], f"{file_name}: the page took it")
        want = refusal_text(expected, file_name)
        check(page["openStatus"] == want, f"{file_name}: {page['openStatus']!r}, not {want!r}")
    # What the desktop reads only through Qt's image-format plug-ins is refused by its name.
    for file_name, data, format_name in (("picture.WebP", b"RIFF\x10\x00\x00\x00WEBPVP8 ", "WebP"),
                                         ("old.tga", bytes(18), "TGA")):
        page = run_case(driver, data, file_name, "graphlib",
                        ["FFFFFF", "C0C0C0", "808080", "000000"], "sprite")
        want = (f" Could not load {file_name}: {format_name} pictures are not read in the page; "
                "the desktop program reads them through Qt's image-format plug-ins "
                "(qt6-image-formats-plugins).")
        check(page["openStatus"] == want, f"{file_name}: {page['openStatus']!r}, not {want!r}")
    # Damaged PNG data: the loader's words before the decoder's own, which are pngjs's here.
    damaged = bytearray(corpus.png(8, 8, 0, 8, [[(i * 30,) for i in range(8)]] * 8))
    damaged[40] ^= 0xFF
    page = run_case(driver, bytes(damaged), "damaged.png", "graphlib",
                    ["FFFFFF", "C0C0C0", "808080", "000000"], "sprite")
    check(page["openStatus"].startswith(" Could not load damaged.png: damaged PNG data: "),
          f"damaged.png: {page['openStatus']!r}")
    # Create! and Autodetect with the picture box empty.
    driver.execute_script("document.getElementById('create').click()")
    check(driver.execute_script("return window.grivane.status()") == " No picture in picture box",
          "Create! without a picture")


def reverse_and_drop(driver, work):
    """Sprite data read back round trips through Create!; a dropped file opens as a picked one."""
    case = ROOT / "tests/data/golden/graphlib_black8"
    data = (case / "expected.bin").read_bytes()
    driver.execute_script("document.querySelector('input[name=library][value=graphlib]').click();"
                          "if (document.getElementById('mask').checked) document.getElementById('mask').click();"
                          "document.getElementById('defaults').click();"
                          "document.querySelector('input[name=form][value=\"0\"]').click();"
                          "document.getElementById('name').value = 'sprite'")
    check(driver.execute_script("return window.grivane.reverse(arguments[0])", list(data)),
          "reverse: the page refused the golden BIN")
    done = subprocess.run([str(CONVERT), "-v", "--reverse", "-k", "graphlib", "-o",
                           str(work / "back.png"), str(case / "expected.bin")],
                          capture_output=True, text=True)
    prefix = str(case / "expected.bin") + ":"
    expected = [line[len(prefix):] for line in done.stderr.splitlines() if line.startswith(prefix)][0]
    got = driver.execute_script("return window.grivane.status()")
    check(got == expected, f"reverse: status {got!r}, not {expected!r}")
    driver.execute_script("document.getElementById('create').click()")
    made = bytes(driver.execute_script("return window.grivane.output()") or [])
    check(made == data, "reverse: Create! of the data read back is not the same data")
    picture = (ROOT / "tests/data/golden/genlib_padded20/picture.png").read_bytes()
    driver.execute_script("""
        const file = new File([new Uint8Array(arguments[0])], "dropped.png");
        const transfer = new DataTransfer();
        transfer.items.add(file);
        document.getElementById("drop").dispatchEvent(
            new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    """, list(picture))
    for _ in range(400):
        if driver.execute_script("return window.grivane.status()") == " Image 20x2 (pixels).":
            break
        time.sleep(0.05)
    check(driver.execute_script("return window.grivane.status()") == " Image 20x2 (pixels).",
          "drop: the dropped picture was not opened")


CONTROL_KEY = """
const e = arguments[0] || document.activeElement;
return e.type === "radio" ? "radio:" + e.name : e.id || e.tagName;
"""


def tab_order(driver):
    """Every control the page shows is reached with Tab alone (a radio group once)."""
    from selenium.webdriver.common.keys import Keys
    wanted = set(driver.execute_script("""
        const key = (e) => e.type === "radio" ? "radio:" + e.name : e.id || e.tagName;
        return Array.from(document.querySelectorAll("input, button, select, textarea, [tabindex]"))
          .filter((e) => !e.disabled && e.offsetParent !== null).map(key);"""))
    driver.execute_script("document.activeElement && document.activeElement.blur()")
    reached = set()
    for _ in range(len(wanted) + 10):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        reached.add(driver.execute_script(CONTROL_KEY, None))
    check(wanted <= reached, f"Tab does not reach {sorted(wanted - reached)}")


def keys(driver):
    """The desktop's keys where a browser lets a page have them: Ctrl+Enter, F5, Esc."""
    from selenium.webdriver.common.keys import Keys
    picture = (ROOT / "tests/data/golden/graphlib_black8/picture.png").read_bytes()
    driver.execute_script("window.grivane.open(arguments[0], 'keys.png');"
                          "document.querySelector('input[name=form][value=\"1\"]').click()",
                          list(picture))
    body = driver.find_element(By.TAG_NAME, "body")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
    check(driver.execute_script("return window.grivane.status()").endswith("ASM... Done!"),
          "Ctrl+Enter does not run Create!")
    body.send_keys(Keys.F5)
    check(driver.execute_script("return document.getElementById('previewSection').hidden"),
          "F5 does not hide the preview")
    body.send_keys(Keys.F5)
    check(not driver.execute_script("return document.getElementById('previewSection').hidden"),
          "F5 does not show the preview again")
    driver.find_element(By.ID, "slot2Pick").click()
    ActionChains(driver).send_keys(Keys.ESCAPE).perform()
    check(driver.execute_script("return window.grivane.status()") == " Done!",
          "Esc does not end picking")


def offline_single_file(driver, work):
    """grivane.html from disk converts as the served page does, asking for nothing."""
    driver.get_log("performance")
    driver.get((WEB / "grivane.html").as_uri())
    check(wait_ready(driver), "grivane.html from disk does not start")
    case = ROOT / "tests/data/golden/masked_own_palette12"
    page = run_case(driver, (case / "picture.png").read_bytes(), "picture.png",
                    "graphlib-masked", ["FFEEDD", "AA9988", "554433", "110000"], "hero")
    check(base64.b64decode(page["forms"][0]["bytes"]) == (case / "expected.bin").read_bytes(),
          "grivane.html: BIN differs from the golden file")
    others = [u for u in requested_urls(driver) if not u.startswith(("file://", "data:", "blob:"))]
    check(not others, f"grivane.html asked for {others}")


def main():
    server = serve()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    work = Path(tempfile.mkdtemp(prefix="grivane-web-"))
    downloads = str(work / "downloads")
    os.makedirs(downloads)
    driver = browser(downloads)
    try:
        started = time.monotonic()
        driver.get(base + "index.html")
        check(wait_ready(driver), "the page does not start")
        unlabelled = driver.execute_script("""
            return Array.from(document.querySelectorAll("input, button, select, canvas, pre"))
              .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute("aria-label") &&
                             !e.getAttribute("aria-labelledby") && !e.textContent.trim() &&
                             e.getAttribute("aria-hidden") !== "true")
              .map((e) => e.id || e.outerHTML.slice(0, 60));""")
        check(not unlabelled, f"controls without a label for a screen reader: {unlabelled}")
        tab_order(driver)
        golden_cases(driver, work)
        corpus_cases(driver, work)
        jpeg_cases(driver, work)
        file_picker_and_download(driver, work, downloads)
        copying(driver, work, base)
        picking(driver)
        preview_colours(driver, work)
        sheets(driver, work)
        error_texts(driver, work)
        reverse_and_drop(driver, work)
        keys(driver)
        others = [u for u in requested_urls(driver) if not u.startswith(base)
                  and not u.startswith(("blob:", "data:", "chrome:", "chrome-untrusted:",
                                        "about:"))]
        check(not others, f"the page asked for {others}")
        check(sorted(set(requests_seen)) == ["/grivane.js", "/grivane.wasm", "/index.html"],
              f"the server was asked for {sorted(set(requests_seen))}")
        stored = driver.execute_script(
            "return [document.cookie, localStorage.length, sessionStorage.length]")
        check(stored == ["", 0, 0], f"the page stored {stored}")
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        check(not errors, f"the console shows {errors}")
        offline_single_file(driver, work)
        print(f"page: checked in {time.monotonic() - started:.1f} s", flush=True)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print(f"page: {passes} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
