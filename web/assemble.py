#!/usr/bin/python3
"""Writes the page's two HTML files: index.html beside grivane.js and grivane.wasm, and
grivane.html, the same page in one file (script and module inlined) that opens from disk.
Each carries a Content-Security-Policy that allows no request but the page's own files."""
import base64
import hashlib
import sys
from pathlib import Path

template = Path(sys.argv[1]).read_text()
out = Path(sys.argv[2])
script = (out / "grivane.js").read_text()
wasm = (out / "grivane.wasm").read_bytes()

tag = '<script src="grivane.js" defer></script>'
assert tag in template, "index.html must load grivane.js"

# Nothing but the page's own files: no connection, font, frame or form target elsewhere.
common = ("default-src 'none'; style-src 'unsafe-inline'; img-src blob: data:; "
          "base-uri 'none'; form-action 'none'")
served = template.replace("@CSP@", f"{common}; script-src 'self' 'wasm-unsafe-eval'; "
                                   "connect-src 'self'")
(out / "index.html").write_text(served)

loader = "window.grivaneWasm=\"" + base64.b64encode(wasm).decode() + "\";"
inlined = script.replace("</script", "<\\/script")
hashes = " ".join("'sha256-" + base64.b64encode(hashlib.sha256(s.encode()).digest()).decode() +
                  "'" for s in (loader, inlined))
single = template.replace("@CSP@", f"{common}; script-src {hashes} 'wasm-unsafe-eval'; "
                                   "connect-src 'none'")
# The script runs at the end of the body, as a deferred one would.
single = single.replace(tag, "<script>" + loader + "</script><script>" + inlined + "</script>")
(out / "grivane.html").write_text(single)
