#!/usr/bin/env python3
"""Regenerates the bundle icons from icon.svg (needs rsvg-convert, from librsvg2-bin).

Writes 32x32.png, 128x128.png, 128x128@2x.png, icon.icns, icon.ico, and 32x32.rgba: the
raw 8-bit RGBA pixels (4,096 bytes) of the 32x32 image that the shell embeds as its
window icon.
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = os.path.join(HERE, "icon.svg")


def render(size):
    return subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), SVG],
                          check=True, capture_output=True).stdout


def png_rgba(data):
    """Decodes the 8-bit RGBA, non-interlaced PNG that rsvg-convert writes."""
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and color == 6, "expected 8-bit RGBA"
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, out, prev = zlib.decompress(idat), width * 4, bytearray(), bytearray(width * 4)
    for y in range(height):
        ftype, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return bytes(out)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    png32, png128, png256 = render(32), render(128), render(256)
    write("32x32.png", png32)
    write("128x128.png", png128)
    write("128x128@2x.png", png256)
    rgba = png_rgba(png32)
    assert len(rgba) == 4096
    write("32x32.rgba", rgba)
    # ICNS: PNG payloads for 32 (ic11 is 16@2x), 128 (ic07) and 256 (ic08).
    entries = [(b"ic11", png32), (b"ic07", png128), (b"ic08", png256)]
    body = b"".join(kind + struct.pack(">I", len(d) + 8) + d for kind, d in entries)
    write("icon.icns", b"icns" + struct.pack(">I", len(body) + 8) + body)
    # ICO with PNG entries.
    images = [(32, png32), (128, png128), (256, png256)]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory, blobs = b"", b""
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    write("icon.ico", header + directory + blobs)


if __name__ == "__main__":
    main()
