#!/usr/bin/env python3
"""Writes the firmware-image cases of this folder from values stated below:

  NAME.pkg     a small stand-in executable with a firmware package appended by
               `zi516-pack release` (entries 3 and 4: the LZHUF-compressed HEX texts)
  NAME.expect  key words, serial number, end and checksum of the image for that instrument
  NAME.sent    the image bytes the update sends, from 0x8000 in whole 2048-byte blocks

and default-info-block.bin, the default information block all cases start from, and
nothing_to_send.exe, whose package holds firmware only below 0x8000 (put together with
`zi516-pack compress` and `append`, since `release` refuses such a release).
The expected images are computed here from the segments alone; nothing here runs the
program's HEX loader or image builder. Usage: make_cases.py PATH/TO/zi516-pack
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FLASH_BASE, FLASH_SIZE, START = 0x08000000, 0x80000, 0x8000
LENGTH_AT, CHECKSUM_AT, INFO_AT, INFO_SIZE, BLOCK = 0x8200, 0x8204, 0xC000, 2048, 2048

KEY_A = [0x3A5C, 0x91E7, 0x0B42, 0xC6D8, 0x5F13, 0xE2A9]
KEY_B = [0x1111, 0x2222, 0x4444, 0x8888, 0xF00F, 0x0FF0]


def pattern(n, seed):
    return bytes((seed + 7 * i + (i >> 8)) & 0xFF for i in range(n))


DEFAULT_INFO = bytes((0xA5 ^ i ^ (i >> 8)) & 0xFF for i in range(INFO_SIZE))
INFO_SEGMENTS = [(0x010, pattern(0x20, 1)), (0x7F0, pattern(0x10, 2))]

# The flash texts leave 0x8200-0x8207 and the information block free, as a release does.
SHORT = [(0x0000, pattern(0x100, 3)), (0x8000, pattern(0x200, 4)),
         (0x8208, pattern(3 * BLOCK + 100 - 0x208, 5))]                  # end 0x9864
EXACT = [(0x8000, pattern(0x200, 6)), (0x8208, pattern(4 * BLOCK - 0x208, 7))]  # end 0xA000
LONG = [(0x8000, pattern(0x200, 8)), (0x8208, pattern(0x3000, 9)),
        (0xC800, pattern(0x1123, 10))]                                   # end 0xD923
INSIDE = [(0x8000, pattern(0x200, 11)), (0xC0FF, b"\x5A")]                # end 0xC100

CASES = [
    # name, flash segments, key, serial
    ("end_not_block_multiple", SHORT, KEY_A, 1906240137),
    ("end_not_block_multiple_other_instrument", SHORT, KEY_B, 1906240138),
    ("end_block_multiple", EXACT, KEY_A, 1906240137),
    ("end_above_info_block", LONG, KEY_A, 1906240137),
    ("end_above_info_block_other_instrument", LONG, KEY_B, 1906240138),
    ("end_inside_info_block", INSIDE, KEY_A, 1906240137),
]


def hex_text(segments, base):
    """Intel HEX, upper case, CR LF, type-04 records whenever the upper address changes."""
    lines, upper = [], None

    def record(kind, address, data):
        body = bytes([len(data), address >> 8, address & 0xFF, kind]) + data
        lines.append(":" + (body + bytes([-sum(body) & 0xFF])).hex().upper())

    for address, data in segments:
        address += base
        for i in range(0, len(data), 16):
            at = address + i
            if at >> 16 != upper:
                upper = at >> 16
                record(4, 0, struct.pack(">H", upper))
            chunk = data[i:min(i + 16, len(data), ((at | 0xFFFF) + 1) - address)]
            record(0, at & 0xFFFF, chunk)
    lines.append(":00000001FF")
    return ("\r\n".join(lines) + "\r\n").encode()


def expected_image(segments, key):
    image = bytearray(FLASH_SIZE)
    end = 0
    for address, data in segments:
        image[address:address + len(data)] = data
        end = max(end, address + len(data))
    info = bytearray(DEFAULT_INFO)
    for offset, data in INFO_SEGMENTS:
        info[offset:offset + len(data)] = data
    for i in range(INFO_SIZE // 2):
        struct.pack_into("<H", info, 2 * i, struct.unpack_from("<H", info, 2 * i)[0] ^ key[i % 6])
    struct.pack_into("<I", image, LENGTH_AT, end - START)
    struct.pack_into("<I", image, CHECKSUM_AT, 0)
    image[INFO_AT:INFO_AT + INFO_SIZE] = info
    checksum = sum(struct.unpack_from("<I", image, o)[0] for o in range(START, end, 4)) & 0xFFFFFFFF
    struct.pack_into("<I", image, CHECKSUM_AT, checksum)
    return image, end, checksum


def main():
    pack = sys.argv[1]
    with open(os.path.join(HERE, "default-info-block.bin"), "wb") as f:
        f.write(DEFAULT_INFO)
    for name, segments, key, serial in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "release.txt"), "w") as f:
                f.write("name = test firmware\nversion = 0.0.1\ndate = 2026-01-01\n")
            with open(os.path.join(tmp, "flash.hex"), "wb") as f:
                f.write(hex_text(segments, FLASH_BASE))
            with open(os.path.join(tmp, "info.hex"), "wb") as f:
                f.write(hex_text(INFO_SEGMENTS, 0))
            exe = os.path.join(tmp, "program")
            with open(exe, "wb") as f:
                f.write(b"MZ" + pattern(300, 12))  # the executable the package is appended to
            subprocess.run([pack, "release", exe, tmp], check=True)
            with open(exe, "rb") as f, open(os.path.join(HERE, name + ".pkg"), "wb") as out:
                out.write(f.read())
        image, end, checksum = expected_image(segments, key)
        blocks = (end - START + BLOCK - 1) // BLOCK
        with open(os.path.join(HERE, name + ".sent"), "wb") as f:
            f.write(image[START:START + blocks * BLOCK])
        with open(os.path.join(HERE, name + ".expect"), "w") as f:
            f.write("key = %s\n" % " ".join("%04X" % k for k in key))
            f.write("serial = %d\nend = 0x%X\nchecksum = 0x%08X\n" % (serial, end, checksum))

    with tempfile.TemporaryDirectory() as tmp:
        files = []
        for name, text in [("name", b"test firmware"), ("version", b"0.0.1"), ("date", b"2026-01-01"),
                           ("flash.hex", hex_text([(0x0000, pattern(0x100, 13))], FLASH_BASE)),
                           ("info.hex", hex_text(INFO_SEGMENTS, 0))]:
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(text)
            if name.endswith(".hex"):
                subprocess.run([pack, "compress", path, path + ".lzh"], check=True)
                path += ".lzh"
            files.append(path)
        exe = os.path.join(HERE, "nothing_to_send.exe")
        with open(exe, "wb") as f:
            f.write(b"MZ" + pattern(300, 12))
        subprocess.run([pack, "append", exe] + files, check=True)


if __name__ == "__main__":
    main()
