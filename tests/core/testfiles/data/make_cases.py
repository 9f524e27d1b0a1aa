#!/usr/bin/env python3
"""Writes the RCF test cases of this folder: NAME.rcf (input), NAME.image (the expected
image, or the expected failure) and, for readable inputs, NAME.rewrite.rcf (the bytes the
writer must produce from that image).

The expected images are built from the values each case states below, through the image
layout alone; nothing here reads an RCF file. Run it from anywhere; it rewrites the folder.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURE = b"ZI-516 Test File\0"
IMAGE_SIZE, HEADER, ITEM, MAX_ITEMS = 9648, 72, 24, 399


def value(tag, v, length=4):
    data = struct.pack("<I", v & 0xFFFFFFFF)
    data = (data + b"\xA5" * length)[:length]  # a longer value record is padded with A5
    return struct.pack("<HI", tag, length) + data


def text(tag, t):
    return struct.pack("<HI", tag, len(t)) + t


def raw(tag, length, data):  # a record whose length does not match its data
    return struct.pack("<HI", tag, length) + data


def rcf(records, version=200):
    return SIGNATURE + struct.pack("<I", version) + b"".join(records)


def fields(text10=b"", byte12=1, long13=0, word14=0, items=()):
    return dict(text10=text10, byte12=byte12, long13=long13, word14=word14, items=list(items))


def item(b0=0, b1=0, b2=0, l3=0, l4=0, t5=b""):
    return dict(b0=b0, b1=b1, b2=b2, l3=l3, l4=l4, t5=t5)


def cut(t):  # the writer's text: up to the first zero
    return t.split(b"\0")[0]


def canonical_records(f):
    recs = [text(10, cut(f["text10"])), value(12, f["byte12"]), value(13, f["long13"]),
            value(14, f["word14"]), value(15, len(f["items"]))]
    for i, it in enumerate(f["items"]):
        base = 100 + 10 * i
        recs += [value(base, it["b0"]), value(base + 1, it["b1"]), value(base + 2, it["b2"]),
                 value(base + 3, it["l3"]), value(base + 4, it["l4"]), text(base + 5, cut(it["t5"]))]
    return recs


def image(f):
    img = bytearray(IMAGE_SIZE)
    assert len(f["text10"]) <= 50 and len(f["items"]) <= MAX_ITEMS
    img[0:len(f["text10"])] = f["text10"]
    img[51] = f["byte12"]
    struct.pack_into("<H", img, 52, len(f["items"]))
    struct.pack_into("<I", img, 56, f["long13"])
    struct.pack_into("<H", img, 62, f["word14"])
    for i, it in enumerate(f["items"]):
        o = HEADER + ITEM * i
        img[o] = it["b0"]
        img[o + 1] = it["b1"]
        struct.pack_into("<I", img, o + 4, it["l3"])
        struct.pack_into("<I", img, o + 8, it["l4"])
        img[o + 12] = it["b2"]
        assert len(it["t5"]) <= 10
        img[o + 13:o + 13 + len(it["t5"])] = it["t5"]
    return bytes(img)


def image_text(title, img):
    lines = ["# " + title, "result ok"]
    for row in range(0, IMAGE_SIZE, 16):
        chunk = img[row:row + 16]
        if any(chunk):
            lines.append("%04x %s" % (row, " ".join("%02x" % b for b in chunk)))
    return "\n".join(lines) + "\n"


CASES = []


def ok(name, title, data, expected):
    CASES.append((name, title, data, expected))


def bad(name, title, data, result):
    CASES.append((name, title, data, result))


TWO = fields(b"Remote A \xd6\xd0\xce\xc4", 7, 0x89ABCDEF, 0xBEEF, [
    item(1, 2, 3, 0x01020304, 0xFFFFFFFF, b"\xb5\xe7\xd4\xb4"),
    item(0xFF, 0x80, 0x7F, 0, 38000, b"0123456789"),
])

ok("only_signature", "signature and version only: every field takes its default",
   rcf([]), fields())
ok("writer_order", "two items in the writer's order", rcf(canonical_records(TWO)), TWO)
ok("reverse_order", "the records of writer_order reversed read into the same image",
   rcf(list(reversed(canonical_records(TWO)))), TWO)

recs = canonical_records(TWO)
ok("unknown_tags", "records with unknown tags among the others are skipped",
   rcf([text(9, b"skip me")] + recs[:3] + [value(9, 5), value(4000, 1)] + recs[3:] + [text(9, b"")]), TWO)

LONG = fields(b"A" * 50, 2, 3, 4, [item(5, 6, 7, 8, 9, b"B" * 10)])
ok("long_texts", "an 80-character Text10 and a 15-character Text5 are cut; later records still found",
   rcf([text(10, b"A" * 80), value(12, 2), value(13, 3), value(14, 4), value(15, 1),
        value(100, 5), value(101, 6), value(102, 7), value(103, 8), text(105, b"B" * 15),
        value(104, 9)]), LONG)
ok("exact_width_texts", "a 51-character Text10 and an 11-character Text5 lose their last character",
   rcf([text(10, b"C" * 51), value(15, 1), text(105, b"D" * 11)]),
   fields(b"C" * 50, items=[item(t5=b"D" * 10)]))

ok("value_truncation", "tag 15 = 65537 gives 1 item, tag 12 = 300 gives 44, tag 14 cut to 16 bits",
   rcf([value(12, 300), value(14, 0x12345678), value(15, 65537), value(100, 0x1FF), value(101, 0x100)]),
   fields(byte12=44, word14=0x5678, items=[item(0xFF, 0)]))

many = [value(15, 500)]
for i in range(400):
    base = (100 + 10 * i) & 0xFFFF
    many += [value(base, i & 0xFF), value(base + 3, i), text(base + 5, b"n%d" % i)]
ok("item_count_above_limit", "ItemCount 500 reads 399 items and no more",
   rcf(many), fields(items=[item(b0=i & 0xFF, l3=i, t5=b"n%d" % i) for i in range(399)]))

ok("missing_item_fields", "missing item records take their defaults, found circularly",
   rcf([value(15, 3), value(123, 33), value(103, 3), text(115, b"x"), value(101, 1)]),
   fields(items=[item(b1=1, l3=3), item(t5=b"x"), item(l3=33)]))

ok("duplicate_tags", "of two records with a tag, the first at or after the position wins",
   rcf([value(13, 1), value(12, 5), value(13, 2), value(12, 6), value(14, 7)]),
   # 12 is found first (5), then 13 behind it (2), then 14 (7)
   fields(byte12=5, long13=2, word14=7))

ok("value_length_not_4", "a longer value record gives its first 4 bytes, a shorter one the default; "
   "both are skipped whole",
   rcf([value(12, 9, length=7), value(13, 0x11223344, length=2), value(14, 0xABCD, length=5), value(15, 0)]),
   fields(byte12=9, word14=0xABCD))

ok("zero_length_records", "records of length 0 with unknown tags, and missing tags, end the search",
   rcf([raw(1, 0, b""), raw(2, 0, b""), text(10, b""), raw(3, 0, b""), value(13, 77)]),
   fields(long13=77))

ok("record_past_end", "a first record whose length runs past the end: every lookup ends",
   rcf([raw(10, 1000, b"abc")]), fields(text10=b"abc"))

ok("only_truncated_records", "an unknown record running past the end hides nothing and loops not",
   rcf([raw(7, 0xFFFFFFFF, b"zz")]), fields())

ok("truncated_value", "a value record cut by the end of the file counts as missing",
   rcf([value(12, 4), value(13, 5), struct.pack("<HI", 14, 4) + b"\x01\x02"]),
   fields(byte12=4, long13=5))

ok("truncated_text", "a text record cut by the end of the file keeps the bytes that arrived",
   rcf([value(15, 1), value(100, 1), raw(105, 9, b"abcd")]),
   fields(items=[item(b0=1, t5=b"abcd")]))

ok("trailing_bytes", "fewer than 6 bytes behind the last record end a walk",
   rcf([value(12, 3)]) + b"\x0f\x00\x04", fields(byte12=3))

ok("text_with_zero", "a text record holding a zero: its bytes are copied, the text ends at the zero",
   rcf([text(10, b"ab\0cd"), value(12, 2)]), fields(text10=b"ab\0cd", byte12=2))

ok("text_not_gbk", "texts are carried as bytes, whether or not they are valid GBK",
   rcf([text(10, b"\xff\xfe\x81"), value(15, 1), text(105, b"\xd6")]),
   fields(text10=b"\xff\xfe\x81", items=[item(t5=b"\xd6")]))

bad("bad_signature", "signature characters differ", rcf([]).replace(b"File", b"Fil3"), "unknown-format")
bad("signature_17th_nonzero", "16 signature characters without the zero",
    b"ZI-516 Test File " + struct.pack("<I", 200), "unknown-format")
bad("short_file", "shorter than the signature", b"ZI-516 T", "unknown-format")
bad("empty_file", "no bytes at all", b"", "unknown-format")
bad("wrong_version", "version 201", rcf(canonical_records(TWO), version=201), "wrong-version")
bad("version_cut_short", "the file ends inside the version", SIGNATURE + b"\xc8\x00", "wrong-version")


def main():
    for f in os.listdir(HERE):
        if f.endswith((".rcf", ".image")):
            os.remove(os.path.join(HERE, f))
    for name, title, data, expected in CASES:
        with open(os.path.join(HERE, name + ".rcf"), "wb") as out:
            out.write(data)
        with open(os.path.join(HERE, name + ".image"), "w") as out:
            if isinstance(expected, str):
                out.write("# %s\nresult %s\n" % (title, expected))
            else:
                out.write(image_text(title, image(expected)))
                with open(os.path.join(HERE, name + ".rewrite.rcf"), "wb") as rw:
                    rw.write(rcf(canonical_records(expected)))


if __name__ == "__main__":
    main()
