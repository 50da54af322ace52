"""A plain Python IFF peer built on struct, for interop checks.

    iff_struct_peer.py write4 PATH   writes a FOR4 file of known content
    iff_struct_peer.py write8 PATH   the same as FOR8 (16-byte headers)
    iff_struct_peer.py read4 PATH    prints the tree: one line per chunk
    iff_struct_peer.py read8 PATH
"""

import struct
import sys


def chunk(tag, data, wide, align):
    pad = (-len(data)) % align
    if wide:
        head = struct.pack(">4sIQ", tag, 0, len(data))
    else:
        head = struct.pack(">4sI", tag, len(data))
    return head + data + b"\0" * pad


def group(tag, kind, members, wide):
    body = kind + b"".join(members)
    if wide:
        return struct.pack(">4sIQ", tag, 0, len(body)) + body
    return struct.pack(">4sI", tag, len(body)) + body


def write(path, wide):
    align = 8 if wide else 4
    form = b"FOR8" if wide else b"FOR4"
    inner = group(form, b"INNR", [chunk(b"NUMS", struct.pack(">3i", 1, -2, 3), wide, align)], wide)
    top = group(form, b"CACH", [chunk(b"NAME", b"peer\0", wide, align), inner, chunk(b"EMPT", b"", wide, align)], wide)
    with open(path, "wb") as out:
        out.write(top)


def read(path, wide):
    data = open(path, "rb").read()
    head = 16 if wide else 8
    groups = (b"FOR", b"CAT", b"LIS", b"PRO")

    def walk(start, end, depth, align):
        at = start
        while at < end:
            if wide:
                tag, _, size = struct.unpack_from(">4sIQ", data, at)
            else:
                tag, size = struct.unpack_from(">4sI", data, at)
            at += head
            if tag[:3] in groups:
                kind = data[at:at + 4]
                print("%s%s %s %d" % ("  " * depth, tag.decode(), kind.decode(), size))
                walk(at + 4, at + size, depth + 1, max(align, int(tag[3:]) if tag[3:].isdigit() else 2))
                at += size
            else:
                print("%s%s %d %s" % ("  " * depth, tag.decode(), size, data[at:at + size].hex()))
                at += size + (-size) % align

    walk(0, len(data), 0, 2)


if __name__ == "__main__":
    command, path = sys.argv[1], sys.argv[2]
    (write if command.startswith("write") else read)(path, command.endswith("8"))
