"""Random pictures from fixed seeds for the page's test: PNG of every colour type, depth and
interlace, with and without a transparent colour; GIF with global and local tables,
transparency, interlace and frames off the screen's corner; BMP of 1, 4, 8, 24 and 32 bits,
bottom-up and top-down. Each is drawn mostly in four colours, with stray colours and alpha."""
import random
import struct
import zlib

KINDS = ("genlib", "graphlib", "graphlib-masked")


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def _pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out = bytearray()
    per_byte = 8 // depth
    for at in range(0, len(samples), per_byte):
        byte = 0
        group = samples[at:at + per_byte]
        for i, s in enumerate(group):
            byte |= s << (8 - depth * (i + 1))
        out.append(byte)
    return bytes(out)


ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))


def png(width, height, color_type, depth, pixels, palette=None, trns=None, interlace=False,
        filters=None):
    """pixels: rows of tuples of samples (one sample for grey and palette)."""
    raw = bytearray()
    rng = random.Random(width * 7 + height)

    def rows_of(xs, ys):
        for y in ys:
            samples = [s for x in xs for s in pixels[y][x]]
            raw.append(0)  # no filter: the decoders' unfiltering is the same either way
            raw.extend(_pack_row(samples, depth))

    if interlace:
        for sx, sy, dx, dy in ADAM7:
            xs = list(range(sx, width, dx))
            ys = list(range(sy, height, dy))
            if xs and ys:
                rows_of(xs, ys)
    else:
        rows_of(list(range(width)), list(range(height)))
    del rng, filters
    out = b"\x89PNG\r\n\x1a\n"
    out += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0,
                                       1 if interlace else 0))
    if palette is not None:
        out += _chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += _chunk(b"tRNS", trns)
    out += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    out += _chunk(b"IEND", b"")
    return out


def _lzw(indices, min_bits):
    """A valid LZW stream without a dictionary: a clear code before the table would grow."""
    clear = 1 << min_bits
    codes = []
    room = (1 << (min_bits + 1)) - (clear + 2) - 1
    for at, index in enumerate(indices):
        if at % max(room, 1) == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(clear + 1)
    bits = min_bits + 1
    out = bytearray()
    buffer = 0
    count = 0
    for code in codes:
        buffer |= code << count
        count += bits
        while count >= 8:
            out.append(buffer & 0xFF)
            buffer >>= 8
            count -= 8
    if count:
        out.append(buffer & 0xFF)
    blocks = bytearray([min_bits])
    for at in range(0, len(out), 255):
        part = out[at:at + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    return bytes(blocks)


def gif(width, height, table, indices, frame=None, local=None, transparent=None,
        background=0, interlace=False):
    """indices: the frame's pixels row by row; frame: (left, top, w, h), the screen by default."""
    left, top, fw, fh = frame or (0, 0, width, height)
    bits = max(1, (max(len(table), 2) - 1).bit_length())
    out = b"GIF89a" + struct.pack("<HH", width, height)
    if table is not None:
        out += bytes([0x80 | (bits - 1), background, 0])
        out += b"".join(bytes(c) for c in table) + b"\0\0\0" * ((1 << bits) - len(table))
    else:
        out += bytes([0, background, 0])
    if transparent is not None:
        out += b"\x21\xF9\x04" + bytes([1, 0, 0, transparent]) + b"\0"
    flags = 0x40 if interlace else 0
    local_bits = 0
    if local is not None:
        local_bits = max(1, (max(len(local), 2) - 1).bit_length())
        flags |= 0x80 | (local_bits - 1)
    out += b"\x2C" + struct.pack("<HHHH", left, top, fw, fh) + bytes([flags])
    if local is not None:
        out += b"".join(bytes(c) for c in local) + b"\0\0\0" * ((1 << local_bits) - len(local))
    rows = list(range(fh))
    if interlace:
        rows = (list(range(0, fh, 8)) + list(range(4, fh, 8)) + list(range(2, fh, 4)) +
                list(range(1, fh, 2)))
    ordered = [indices[y * fw + x] for y in rows for x in range(fw)]
    out += _lzw(ordered, max(2, bits, local_bits))
    return out + b"\x3B"


def bmp(width, height, bits, pixels, palette=None, top_down=False):
    """pixels: rows of palette indices (bits <= 8) or (r, g, b[, a]) tuples."""
    row_bytes = ((width * bits + 31) // 32) * 4
    data = bytearray()
    order = range(height) if top_down else range(height - 1, -1, -1)
    for y in order:
        row = bytearray()
        if bits <= 8:
            row.extend(_pack_row(pixels[y], bits) if bits < 8 else bytes(pixels[y]))
        else:
            for p in pixels[y]:
                row.extend((p[2], p[1], p[0]) + ((p[3],) if bits == 32 else ()))
        row.extend(b"\0" * (row_bytes - len(row)))
        data.extend(row)
    table = b"".join(bytes((c[2], c[1], c[0], 0)) for c in (palette or []))
    header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                         len(data), 2835, 2835, len(palette or []), 0)
    offset = 14 + len(header) + len(table)
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + table +
            bytes(data))


def _colors(rng):
    colors = set()
    while len(colors) < 4:
        colors.add((rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    return sorted(colors, key=lambda c: -(c[0] + c[1] + c[2]))


def _indices(rng, width, height, stray):
    """Mostly the four slots (0..3); a stray pixel is index 4 and up."""
    return [[(4 + rng.randrange(3)) if rng.random() < stray else rng.randrange(4)
             for _ in range(width)] for _ in range(height)]


def _size(rng, index):
    if index == 0:
        return 240, 128  # the largest picture the page takes
    return rng.randrange(1, 41), rng.randrange(1, 25)


def random_pngs(count, seed=1):
    rng = random.Random(seed)
    shapes = [(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (2, 8), (2, 16), (3, 1), (3, 2), (3, 4),
              (3, 8), (4, 8), (4, 16), (6, 8), (6, 16)]
    for index in range(count):
        color_type, depth = shapes[index % len(shapes)]
        width, height = _size(rng, index)
        colors = _colors(rng)
        stray = rng.choice((0, 0, 0.02, 0.2))
        grid = _indices(rng, width, height, stray)
        palette = trns = None
        top = (1 << depth) - 1
        if color_type == 3:
            palette = colors + [(rng.randrange(256),) * 3 for _ in range(3)]
            palette = palette[:1 << depth] if depth < 8 else palette
            pixels = [[(min(i, len(palette) - 1),) for i in row] for row in grid]
            if rng.random() < 0.5:
                trns = bytes(rng.choice((0, 255, 128)) for _ in range(min(len(palette), 3)))
        elif color_type in (0, 4):
            levels = sorted(rng.sample(range(top + 1), min(4, top + 1)))
            levels += [rng.randrange(top + 1) for _ in range(3)]
            alpha_of = lambda: rng.choice((0, top, top, top, rng.randrange(top + 1)))
            pixels = [[(levels[min(i, len(levels) - 1)],) + ((alpha_of(),) if color_type == 4 else ())
                       for i in row] for row in grid]
            if color_type == 0 and rng.random() < 0.5:
                trns = struct.pack(">H", levels[rng.randrange(len(levels))])
        else:
            scale = 257 if depth == 16 else 1
            full = colors + [(rng.randrange(256), rng.randrange(256), rng.randrange(256))
                             for _ in range(3)]
            wobble = lambda v: v * scale + (rng.randrange(257) if depth == 16 and
                                            rng.random() < 0.3 else 0)
            alpha_of = lambda: rng.choice((0, top, top, top, rng.randrange(top + 1)))
            pixels = [[tuple(min(top, wobble(v)) for v in full[i]) +
                       ((alpha_of(),) if color_type == 6 else ()) for i in row] for row in grid]
            if color_type == 2 and rng.random() < 0.5:
                trns = struct.pack(">HHH", *(v * scale for v in full[rng.randrange(4)]))
        interlace = rng.random() < 0.4
        name = f"png{index:03d}_t{color_type}d{depth}{'i' if interlace else ''}.png"
        yield name, png(width, height, color_type, depth, pixels, palette, trns, interlace)


def random_gifs(count, seed=2):
    rng = random.Random(seed)
    for index in range(count):
        width, height = _size(rng, index)
        colors = _colors(rng)
        table = colors + [(rng.randrange(256),) * 3 for _ in range(rng.randrange(4))]
        grid = _indices(rng, width, height, rng.choice((0, 0, 0.05)))
        flat = [min(i, len(table) - 1) for row in grid for i in row]
        frame = None
        if rng.random() < 0.3 and width > 2 and height > 2:
            fw, fh = rng.randrange(1, width), rng.randrange(1, height)
            frame = (rng.randrange(width - fw + 1), rng.randrange(height - fh + 1), fw, fh)
            flat = [rng.randrange(len(table)) for _ in range(fw * fh)]
        local = None
        if rng.random() < 0.3:
            local = list(reversed(table))
        transparent = rng.randrange(len(table)) if rng.random() < 0.4 else None
        background = rng.randrange(len(table))
        interlace = rng.random() < 0.3
        yield (f"gif{index:03d}.gif",
               gif(width, height, table, flat, frame, local, transparent, background, interlace))


def random_bmps(count, seed=3):
    rng = random.Random(seed)
    for index in range(count):
        bits = (1, 4, 8, 24, 32)[index % 5]
        width, height = _size(rng, index)
        colors = _colors(rng)
        grid = _indices(rng, width, height, rng.choice((0, 0, 0.05)))
        palette = None
        if bits <= 8:
            palette = (colors + [(9, 9, 9), (200, 1, 2), (3, 250, 4)])[:1 << bits]
            pixels = [[min(i, len(palette) - 1) for i in row] for row in grid]
        else:
            full = colors + [(rng.randrange(256), rng.randrange(256), rng.randrange(256))
                             for _ in range(3)]
            pixels = [[full[i] + ((255,) if bits == 32 else ()) for i in row] for row in grid]
        top_down = rng.random() < 0.3
        yield f"bmp{index:03d}_{bits}.bmp", bmp(width, height, bits, pixels, palette, top_down)


def options_for(index, rng):
    """A kind, a palette choice and a name for a picture of the corpus."""
    kind = KINDS[index % 3]
    name = rng.choice(("sprite", "hero", "h\u00e9ros 1", "walk_2", ""))
    return kind, name
