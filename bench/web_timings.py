#!/usr/bin/python3
"""The page's figures in headless Chromium (Debian's chromium, python3-selenium):

  bench/web_timings.py BUILD_DIR [RUNS]   after scripts/build-web BUILD_DIR/web

the single file's size, plain and gzip -9; first contentful paint and the module ready after
opening build/web/grivane.html from disk (median of 20 fresh loads); decode plus convert of the
240 x 128 picture as a PNG and as a JPEG, and the conversion alone, each the median of RUNS
(100) calls of the module; Create! to the text shown on the next frame (median of 30). Against:
the same files decoded and converted natively (build/bench/decode_convert, median of RUNS), and
the native grivane_bench figures for the conversion (docs/performance.md, Core)."""
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

build = Path(sys.argv[1]).resolve()
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
page = build / "web/grivane.html"
work = Path(tempfile.mkdtemp())
subprocess.run(["/usr/bin/python3", str(Path(__file__).parent / "four_grey_pngs.py"),
                str(work / "largest.png"), "240", "128", "1"], check=True)
subprocess.run([str(build / "src/cli/jpeg_corpus"), str(work), "1"], check=True,
               capture_output=True)  # its first picture: 240 x 128, 4:4:4, noisy
(work / "jpg000_444.jpg").rename(work / "largest.jpg")
picture = list((work / "largest.png").read_bytes())
native = {kind: [float(figure) for figure in subprocess.run(
              [str(build / "bench/decode_convert"), str(work / name), str(runs)],
              capture_output=True, text=True, check=True).stdout.split()]
          for kind, name in (("PNG", "largest.png"), ("JPEG", "largest.jpg"))}

options = webdriver.ChromeOptions()
for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--window-size=1280,1000", "--user-data-dir=" + str(work / "profile")):
    options.add_argument(flag)
if hasattr(os, "geteuid") and os.geteuid() == 0:
    options.add_argument("--no-sandbox")
options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                          options=options)

size = page.stat().st_size
packed = len(gzip.compress(page.read_bytes(), 9))
print(f"grivane.html: {size / 1024:.0f} KiB, gzip -9 {packed / 1024:.0f} KiB")

paints, ready = [], []
for _ in range(20):
    driver.get("about:blank")
    driver.get(page.as_uri())
    driver.execute_script("return 0")
    while not driver.execute_script("return document.body.dataset.ready === 'true'"):
        pass
    paint = None
    while paint is None:
        paint = driver.execute_script(
            "return performance.getEntriesByName('first-contentful-paint')[0]?.startTime")
    paints.append(paint)
    ready.append(float(driver.execute_script("return document.body.dataset.readyAt")))
print(f"first contentful paint {statistics.median(paints):.1f} ms, "
      f"module ready {statistics.median(ready):.1f} ms (median of 20 loads from disk)")

timings = driver.execute_script("""
const [pictures, runs] = arguments;
const core = window.grivane.core();
const paletteAt = core.grivane_alloc(16), spriteAt = core.grivane_alloc(6);
new Int32Array(core.memory.buffer, paletteAt, 4).set([0xFFFFFF, 0xC0C0C0, 0x808080, 0]);
new Uint8Array(core.memory.buffer, spriteAt, 6).set(new TextEncoder().encode("sprite"));
const median = (list) => { list.sort((a, b) => a - b); return list[list.length >> 1]; };
const result = {};
for (const [kind, bytes] of Object.entries(pictures)) {
  const data = new Uint8Array(bytes);
  const name = new TextEncoder().encode("largest." + kind.toLowerCase());
  const at = core.grivane_alloc(data.length), nameAt = core.grivane_alloc(name.length);
  new Uint8Array(core.memory.buffer, at, data.length).set(data);
  new Uint8Array(core.memory.buffer, nameAt, name.length).set(name);
  // The browser's clock steps by 0.1 ms here: the conversion alone, far shorter, is timed as
  // runs calls together, ten times, and the median of those taken.
  for (const [label, form] of [["BIN", 0], ["ASM", 1]]) {
    const whole = [], alone = [];
    for (let i = 0; i < runs; ++i) {
      const t0 = performance.now();
      core.grivane_open(at, data.length, nameAt, name.length, 0);
      core.grivane_convert(1, form, paletteAt, spriteAt, 6, 0, 0, 0, 0);
      whole.push(performance.now() - t0);
    }
    for (let i = 0; i < 10; ++i) {
      const t0 = performance.now();
      for (let j = 0; j < runs; ++j) core.grivane_convert(1, form, paletteAt, spriteAt, 6, 0, 0, 0, 0);
      alone.push((performance.now() - t0) / runs);
    }
    result[kind + " " + label] = [median(whole), median(alone)];
  }
}
return result;
""", {"PNG": picture, "JPEG": list((work / "largest.jpg").read_bytes())}, runs)
for label, (whole, alone) in timings.items():
    kind = label.split()[0]
    print(f"Graphlib {label}, 240 x 128: decode + convert {whole * 1000:.0f} µs (median of "
          f"{runs}), convert alone {alone * 1000:.1f} µs (median of 10 runs of {runs})")
for kind, (whole, alone) in native.items():
    print(f"natively, Graphlib BIN of the {kind}: decode + convert {whole:.0f} µs, "
          f"convert alone {alone:.1f} µs (median of {runs})")

# Create! to text shown: the click's handler, then the frame that paints the text.
driver.execute_script("window.grivane.open(arguments[0], 'largest.png');"
                      "document.querySelector('input[name=form][value=\"1\"]').click()", picture)
shown = driver.execute_async_script("""
const done = arguments[arguments.length - 1];
const times = [];
const once = () => {
  const t0 = performance.now();
  document.getElementById("create").click();
  requestAnimationFrame(() => {
    times.push(performance.now() - t0);
    if (times.length < 30) setTimeout(once, 20); else {
      times.sort((a, b) => a - b); done(times[15]);
    }
  });
};
once();
""")
print(f"Create! (Graphlib ASM, 240 x 128) to the text shown: {shown:.1f} ms (median of 30)")
driver.quit()
shutil.rmtree(work, ignore_errors=True)
