// The page: the windows' workflow over the conversion core compiled to WebAssembly
// (grivane_web.h). Pictures are decoded to straight RGBA by the desktop loader's own steps and
// decoders compiled in (BMP, GIF, and JPEG on libjpeg-turbo); PNG samples come from pngjs. The
// browser's decoders are never used: they premultiply, may colour-manage, and differ between
// browsers.
import { Buffer } from "buffer";
import { PNG } from "pngjs/browser";

const kSlotNames = ["White", "Light Gray", "Dark Gray", "Black"];
const kDefaults = [0xffffff, 0xc0c0c0, 0x808080, 0x000000];
// The loader's PictureFormat: Png, Gif, Jpeg, Bmp, Ase, Other; only PNG is decoded here.
const kPng = 0;
const kForms = [
  { name: "BIN", extension: "bin", binary: true },
  { name: "ASM", extension: "asm" },
  { name: "GNU ASM", extension: "s" },
  { name: "C", extension: "h" },
  { name: "header", extension: "h" },
];

const $ = (id) => document.getElementById(id);
const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

let core = null; // the module's exports
const state = {
  palette: kDefaults.slice(), // 0x00RRGGBB, as colour inputs take them
  picking: -1,
  pickAt: { x: 0, y: 0 },
  hasPicture: false,
  output: null, // { bytes, form, name }
  previewShown: true,
};

// --- memory the page owns -------------------------------------------------------------------

function bytesAt(pointer, size) {
  return new Uint8Array(core.memory.buffer, pointer, size);
}

function withBytes(bytes, use) {
  const pointer = core.grivane_alloc(bytes.length);
  bytesAt(pointer, bytes.length).set(bytes);
  try {
    return use(pointer, bytes.length);
  } finally {
    core.grivane_free(pointer);
  }
}

// The palette as the core takes it: four 0x00BBGGRR values, White first.
function withPalette(use) {
  const pointer = core.grivane_alloc(16);
  const view = new Int32Array(core.memory.buffer, pointer, 4);
  state.palette.forEach((rgb, i) => {
    view[i] = ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
  });
  try {
    return use(pointer);
  } finally {
    core.grivane_free(pointer);
  }
}

function bgrToRgb(bgr) {
  return ((bgr & 0xff) << 16) | (bgr & 0xff00) | ((bgr >> 16) & 0xff);
}

function coreStatus() {
  return fromUtf8.decode(bytesAt(core.grivane_status(), core.grivane_status_size()));
}

function coreOutput() {
  return bytesAt(core.grivane_output(), core.grivane_output_size()).slice();
}

function showStatus(text) {
  $("status").textContent = text;
}

// --- decoding in the page, called back by the core's loader ---------------------------------

function answerPixels(width, height, rgba) {
  bytesAt(core.grivane_decoded_pixels(width, height), width * height * 4).set(rgba);
  return 1;
}

function answerReason(reason) {
  const words = utf8.encode(reason);
  bytesAt(core.grivane_decoded_reason(words.length), words.length).set(words);
  return 0;
}

function decodeInPage(format, pointer, size, maxWidth, maxHeight) {
  if (format !== kPng) return answerReason("not a picture of a format this program reads");
  const bytes = Buffer.from(bytesAt(pointer, size));
  let png;
  try {
    // Straight 8-bit RGBA: palettes and the transparent colour expanded, deeper samples
    // rounded to 8 bits, no gamma applied, as the desktop loader has it.
    png = PNG.sync.read(bytes);
  } catch (error) {
    // pngjs's words for data cut short become the loader's; the others are its own, after
    // the loader's "damaged PNG data: " (libpng's words for the same damage differ).
    const words = String(error && error.message ? error.message : error);
    const cutShort = ["There are some read requests waitng on finished stream",
      "Ran out of data", "Unexpected end of input"];
    return answerReason(cutShort.includes(words) ? "the file ends before the picture does"
      : "damaged PNG data: " + words);
  }
  restoreTransparentColor(png);
  // The size is the loader's to judge, from the header and from the pixels.
  void maxWidth;
  void maxHeight;
  return answerPixels(png.width, png.height, png.data);
}

// pngjs clears a pixel of the transparent colour (a tRNS chunk of a grey or RGB picture) to
// 0, 0, 0, 0; the desktop loader keeps its colour and sets only its alpha to 0.
function restoreTransparentColor(png) {
  const key = png.transColor;
  if (!key || (png.colorType !== 0 && png.colorType !== 2)) return;
  const eight = (value) => (png.depth === 16 ? (value * 255 + 32895) >> 16
    : Math.round((value * 255) / ((1 << png.depth) - 1)));
  const rgb = key.length === 1 ? [eight(key[0]), eight(key[0]), eight(key[0])] : key.map(eight);
  const data = png.data;
  for (let at = 0; at < data.length; at += 4) {
    if (data[at + 3] === 0) {
      data[at] = rgb[0];
      data[at + 1] = rgb[1];
      data[at + 2] = rgb[2];
    }
  }
}

// DecodeGuard (web/decode_guard_page.cpp): the module has no setjmp, so a decode that must stop
// at once (libjpeg's error exit) throws kLeft through the module's frames to here. Nothing in
// them is unwound; the stack pointer is set back to the guard's, as a longjmp would, so that
// the frames below go on from where they were.
const kLeft = Symbol("left the guarded decode");

function runGuarded(steps, context) {
  const stack = core.grivane_stack_get();
  try {
    core.grivane_guarded_steps(steps, context);
    return 1;
  } catch (error) {
    if (error !== kLeft) throw error;
    core.grivane_stack_set(stack);
    return 0;
  }
}

function leaveGuarded() {
  throw kLeft;
}

async function startCore() {
  let module;
  // The module has no files: snprintf's way to stderr, kept by the linker for the one text it
  // would print there (a long double, which nothing formats), finds none.
  const noFiles = () => 8; // WASI's EBADF
  const imports = {
    page: { decode: decodeInPage, guard: runGuarded, leave: leaveGuarded },
    wasi_snapshot_preview1: { fd_write: noFiles, fd_seek: noFiles, fd_close: noFiles },
  };
  if (window.grivaneWasm) {
    const binary = Uint8Array.from(atob(window.grivaneWasm), (c) => c.charCodeAt(0));
    module = await WebAssembly.instantiate(binary, imports);
  } else {
    const response = await fetch("grivane.wasm");
    module = await WebAssembly.instantiate(await response.arrayBuffer(), imports);
  }
  core = module.instance.exports;
  core._initialize();
}

// --- the options -----------------------------------------------------------------------------

function kind() {
  const genlib = document.querySelector('input[name=library]:checked').value === "genlib";
  if (genlib) return 0;
  return $("mask").checked ? 2 : 1;
}

function form() {
  return Number(document.querySelector("input[name=form]:checked").value);
}

function frameSize() {
  if (!$("sheet").checked) return [0, 0];
  return [Number($("frameWidth").value) || 0, Number($("frameHeight").value) || 0];
}

function spriteName() {
  return utf8.encode($("name").value);
}

// --- the palette -----------------------------------------------------------------------------

function hex(rgb) {
  return "#" + rgb.toString(16).padStart(6, "0");
}

function buildSlots() {
  const slots = $("slots");
  kSlotNames.forEach((name, i) => {
    const slot = document.createElement("div");
    slot.className = "slot";
    const id = "slot" + i;
    slot.innerHTML =
      `<label for="${id}">${name}</label>` +
      `<input type="color" id="${id}">` +
      `<output id="${id}Value" for="${id}" aria-label="${name} colour value"></output>` +
      `<button type="button" id="${id}Pick" aria-label="Pick ${name} from the picture">Pick</button>`;
    slots.append(slot);
    $(id).addEventListener("input", (event) => {
      state.palette[i] = parseInt(event.target.value.slice(1), 16);
      paletteChanged();
    });
    $(id + "Pick").addEventListener("click", () => beginPicking(i));
  });
  showPalette();
}

function showPalette() {
  state.palette.forEach((rgb, i) => {
    $("slot" + i).value = hex(rgb);
    $("slot" + i + "Value").textContent = hex(rgb).toUpperCase();
  });
}

function paletteChanged() {
  showPalette();
  redrawPreview();
}

// Picking: the status text is the picking state, as in the windows.
function beginPicking(slot) {
  if (!state.hasPicture) {
    core.grivane_status_text(2, 0);
    showStatus(coreStatus());
    return;
  }
  state.picking = slot;
  core.grivane_status_text(0, slot);
  showStatus(coreStatus());
  $("picture").classList.add("picking");
  $("picture").focus();
}

function pickAt(x, y) {
  if (state.picking < 0) return;
  const color = core.grivane_color_at(x, y);
  // Outside the picture there is no colour, and the slot keeps the last one.
  if (color === -1) return;
  const rgb = bgrToRgb(color);
  if (rgb === state.palette[state.picking]) return;
  state.palette[state.picking] = rgb;
  paletteChanged();
}

function endPicking() {
  if (state.picking < 0) return;
  state.picking = -1;
  $("picture").classList.remove("picking");
  core.grivane_status_text(1, 0);
  showStatus(coreStatus());
}

// Large enough to pick a pixel with the pointer: the largest whole scale, at most 16, that fits
// the drop box and 256 pixels of height.
function pictureZoom() {
  const width = core.grivane_width();
  const height = core.grivane_height();
  const room = Math.max(120, $("drop").clientWidth - 30);
  return Math.max(1, Math.min(Math.floor(room / width), Math.floor(256 / height), 16));
}

function pointerPixel(event) {
  const canvas = $("picture");
  const box = canvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - box.left) / box.width) * canvas.width);
  const y = Math.floor(((event.clientY - box.top) / box.height) * canvas.height);
  return { x, y };
}

function bindPicture() {
  const canvas = $("picture");
  canvas.addEventListener("pointermove", (event) => {
    const { x, y } = pointerPixel(event);
    state.pickAt = { x, y };
    pickAt(x, y);
  });
  canvas.addEventListener("click", () => endPicking());
  canvas.addEventListener("keydown", (event) => {
    if (state.picking < 0) return;
    const step = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (step[event.key]) {
      event.preventDefault();
      const [dx, dy] = step[event.key];
      state.pickAt = {
        x: Math.max(0, Math.min(core.grivane_width() - 1, state.pickAt.x + dx)),
        y: Math.max(0, Math.min(core.grivane_height() - 1, state.pickAt.y + dy)),
      };
      pickAt(state.pickAt.x, state.pickAt.y);
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      endPicking();
    }
  });
}

// --- the picture -----------------------------------------------------------------------------

function drawRgba(canvas, rgba, width, height) {
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
}

function showPicture() {
  const canvas = $("picture");
  if (!state.hasPicture) {
    canvas.hidden = true;
    return;
  }
  core.grivane_picture();
  const width = core.grivane_width();
  const height = core.grivane_height();
  drawRgba(canvas, coreOutput(), width, height);
  const zoom = pictureZoom();
  canvas.style.width = width * zoom + "px";
  canvas.style.height = height * zoom + "px";
  canvas.hidden = false;
}

function openBytes(bytes, name) {
  endPicking();
  const sheet = $("sheet").checked ? 1 : 0;
  const nameBytes = utf8.encode(name);
  const loaded = withBytes(bytes, (pointer, size) =>
    withBytes(nameBytes, (namePointer, nameSize) =>
      core.grivane_open(pointer, size, namePointer, nameSize, sheet)));
  state.hasPicture = loaded === 1;
  state.fileName = state.hasPicture ? name : "";
  showStatus(coreStatus());
  showPicture();
  redrawPreview();
  return state.hasPicture;
}

async function openFile(file) {
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  state.lastFile = { bytes, name: file.name };
  openBytes(bytes, file.name);
}

// Sprite data read back: the sprites laid out as a picture in the palette's colours, which then
// stands in the picture box as an opened picture does.
function reverseBytes(bytes) {
  endPicking();
  const made = withBytes(bytes, (pointer, size) =>
    withPalette((palette) => core.grivane_reverse(pointer, size, kind(), palette)));
  state.hasPicture = made === 1 || (state.hasPicture && core.grivane_width() > 0);
  state.lastFile = null;
  showStatus(coreStatus());
  showPicture();
  redrawPreview();
  return made === 1;
}

function bindOpening() {
  $("data").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (file) reverseBytes(new Uint8Array(await file.arrayBuffer()));
  });
  $("file").addEventListener("change", (event) => openFile(event.target.files[0]));
  const drop = $("drop");
  drop.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    openFile(event.dataTransfer.files[0]);
  });
}

// --- the preview -----------------------------------------------------------------------------

function redrawPreview() {
  const canvas = $("preview");
  $("previewBox").hidden = !state.hasPicture;
  $("previewEmpty").hidden = state.hasPicture;
  if (!state.hasPicture) {
    $("stray").textContent = "";
    $("zoom").textContent = "";
    return;
  }
  const [frameWidth, frameHeight] = frameSize();
  const stray = withPalette((palette) =>
    core.grivane_preview(kind(), palette, 0, frameWidth, frameHeight));
  if (stray < 0) {
    $("previewBox").hidden = true;
    $("stray").textContent = "No preview for these frames.";
    $("stray").className = "bad";
    return;
  }
  const width = core.grivane_width();
  const height = core.grivane_height();
  drawRgba(canvas, coreOutput(), width, height);
  const room = Math.max(160, $("previewSection").clientWidth - 40);
  const zoom = Math.max(1, Math.min(Math.floor(room / width), Math.floor(320 / height)));
  canvas.style.width = width * zoom + "px";
  canvas.style.height = height * zoom + "px";
  drawFrameGrid(width * zoom, height * zoom, frameWidth * zoom, frameHeight * zoom);
  $("stray").textContent = stray === 0 ? "Every pixel is in a slot."
    : `${stray} stray pixel${stray === 1 ? "" : "s"} in red: in no slot.`;
  $("stray").className = stray === 0 ? "" : "bad";
  $("zoom").textContent = `zoom ${zoom}x`;
  canvas.dataset.zoom = String(zoom);
  canvas.dataset.stray = String(stray);
}

// A sheet's frames outlined over the preview, on a canvas of their own: the preview's pixels
// stay the sprite's.
function drawFrameGrid(width, height, frameWidth, frameHeight) {
  const grid = $("grid");
  grid.width = width;
  grid.height = height;
  const context = grid.getContext("2d");
  context.clearRect(0, 0, width, height);
  if (frameWidth <= 0 || frameHeight <= 0) return;
  context.fillStyle = "rgba(36, 87, 197, 0.8)";
  for (let x = frameWidth; x < width; x += frameWidth) context.fillRect(x, 0, 1, height);
  for (let y = frameHeight; y < height; y += frameHeight) context.fillRect(0, y, width, 1);
}

// --- Create! and what it made ----------------------------------------------------------------

function hexListing(bytes) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const row = Array.from(bytes.subarray(at, at + 16), (b) => b.toString(16).padStart(2, "0"));
    lines.push(at.toString(16).padStart(6, "0") + "  " + row.join(" "));
  }
  return lines.join("\n");
}

function create() {
  if (!core) return;
  const chosen = form();
  const [frameWidth, frameHeight] = frameSize();
  const name = spriteName();
  const made = withPalette((palette) =>
    withBytes(name, (namePointer, nameSize) =>
      core.grivane_convert(kind(), chosen, palette, namePointer, nameSize, 0, frameWidth,
        frameHeight, $("skipEmpty").checked ? 1 : 0)));
  showStatus(coreStatus());
  const frames = fromUtf8.decode(bytesAt(core.grivane_frames(), core.grivane_frames_size()));
  if (!made) {
    state.output = null;
    $("output").textContent = "";
    $("copy").disabled = true;
    $("download").disabled = true;
    $("outputInfo").textContent = "";
    $("frameBox").hidden = true;
    return;
  }
  const bytes = coreOutput();
  state.output = { bytes, form: chosen, name: $("name").value };
  const info = kForms[chosen];
  // The text keeps its CR LF: textContent stores it as it is.
  $("output").textContent = info.binary ? hexListing(bytes) : fromUtf8.decode(bytes);
  $("output").dataset.form = info.name;
  $("copy").disabled = false;
  $("download").disabled = false;
  $("outputInfo").textContent = `${bytes.length} bytes, ${info.name}`;
  const list = $("frames");
  list.textContent = "";
  for (const line of frames.split("\n").filter(Boolean)) {
    const [index, frameName, size] = line.split(" ");
    const item = document.createElement("li");
    item.value = Number(index);
    item.textContent = `${frameName}: ${size} bytes`;
    list.append(item);
  }
  $("frameBox").hidden = frames.length === 0;
}

function outputFileName() {
  const base = state.output.name || "sprite";
  return base + "." + kForms[state.output.form].extension;
}

function download() {
  if (!state.output) return;
  const blob = new Blob([state.output.bytes], {
    type: kForms[state.output.form].binary ? "application/octet-stream" : "text/plain",
  });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = outputFileName();
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

// Copy puts the text shown (a BIN's hex listing), CR LF kept where the form has it. Where the
// clipboard API is missing or refused (a page served over plain HTTP from another machine), the
// copy command is given the text itself: copying the selection would lose the last line end.
async function copy() {
  if (!state.output) return;
  const text = kForms[state.output.form].binary ? $("output").textContent
    : fromUtf8.decode(state.output.bytes);
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const put = (event) => {
      event.clipboardData.setData("text/plain", text);
      event.preventDefault();
    };
    document.addEventListener("copy", put);
    try {
      document.execCommand("copy");
    } finally {
      document.removeEventListener("copy", put);
    }
  }
}

// --- wiring ----------------------------------------------------------------------------------

function bindControls() {
  $("defaults").addEventListener("click", () => {
    state.palette = kDefaults.slice();
    paletteChanged();
  });
  $("autodetect").addEventListener("click", () => {
    const found = new Int32Array(4);
    const pointer = core.grivane_alloc(16);
    core.grivane_autodetect(pointer);
    found.set(new Int32Array(core.memory.buffer, pointer, 4));
    core.grivane_free(pointer);
    if (state.hasPicture) state.palette = Array.from(found, bgrToRgb);
    showStatus(coreStatus());
    paletteChanged();
  });
  const libraryChanged = () => {
    $("mask").disabled = kind() === 0;
    redrawPreview();
  };
  document.querySelectorAll("input[name=library]").forEach((radio) =>
    radio.addEventListener("change", libraryChanged));
  $("mask").addEventListener("change", redrawPreview);
  $("sheet").addEventListener("change", () => {
    const on = $("sheet").checked;
    ["frameWidth", "frameHeight", "skipEmpty"].forEach((id) => { $(id).disabled = !on; });
    // A sheet may be larger than a picture: what was refused or taken is loaded again.
    if (state.lastFile) openBytes(state.lastFile.bytes, state.lastFile.name);
    else redrawPreview();
  });
  ["frameWidth", "frameHeight"].forEach((id) => $(id).addEventListener("input", redrawPreview));
  $("create").addEventListener("click", create);
  // The zooms fit the page's width: taken again when it changes.
  let resizing = false;
  window.addEventListener("resize", () => {
    if (resizing) return;
    resizing = true;
    requestAnimationFrame(() => {
      resizing = false;
      showPicture();
      redrawPreview();
    });
  });
  $("copy").addEventListener("click", copy);
  $("download").addEventListener("click", download);
  document.addEventListener("keydown", (event) => {
    const control = event.ctrlKey || event.metaKey;
    if (control && (event.key === "o" || event.key === "O")) {
      event.preventDefault();
      $("file").click();
    } else if (control && event.key === "Enter") {
      event.preventDefault();
      create();
    } else if (control && (event.key === "p" || event.key === "P")) {
      event.preventDefault();
      $("slot0").focus();
    } else if (event.key === "F5") {
      event.preventDefault();
      state.previewShown = !state.previewShown;
      $("previewSection").hidden = !state.previewShown;
      if (state.previewShown) redrawPreview();
    } else if (event.key === "Escape") {
      endPicking();
    }
  });
}

// What the tests drive: the same steps as the controls, with bytes in place of a file.
window.grivane = {
  open: (bytes, name) => openBytes(new Uint8Array(bytes), name),
  create,
  reverse: (bytes) => reverseBytes(new Uint8Array(bytes)),
  output: () => (state.output ? Array.from(state.output.bytes) : null),
  status: () => $("status").textContent,
  palette: () => state.palette.slice(),
  // The module itself, for bench/web_timings.py to time its calls alone.
  core: () => core,
  // The straight pixels of the picture opened last, as the loader decoded them.
  pixels: () => {
    core.grivane_pixels();
    return { width: core.grivane_width(), height: core.grivane_height(), data: coreOutput() };
  },
};

async function start() {
  buildSlots();
  bindPicture();
  bindOpening();
  bindControls();
  try {
    await startCore();
  } catch (error) {
    showStatus(" The converter could not start: " + error);
    return;
  }
  document.body.dataset.readyAt = String(performance.now());
  document.body.dataset.ready = "true";
}

start();
