"""The Python way to write and read an IFF file: struct for the headers and
readinto for the data. Run by iff_bench with a path, the chunk count, the
chunk size and the variant (4 or 8); prints the write and read processor seconds.
"""

import struct
import sys
import time


def main():
    path, count, size, variant = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    wide = variant == "8"
    head = struct.Struct(">4sIQ" if wide else ">4sI")
    data = bytearray(size)
    for i in range(0, size, 4096):
        data[i] = i & 0xFF

    def pack(tag, length):
        return head.pack(tag, 0, length) if wide else head.pack(tag, length)

    start = time.process_time()
    with open(path, "wb") as out:
        group = b"FOR8" if wide else b"FOR4"
        body = 4 + count * (head.size + size)
        out.write(pack(group, body) + b"BNCH")
        chunk_head = pack(b"DATA", size)
        for _ in range(count):
            out.write(chunk_head)
            out.write(data)
    written = time.process_time() - start

    start = time.process_time()
    buffer = bytearray(size)
    view = memoryview(buffer)
    total = 0
    with open(path, "rb", buffering=0) as inp:
        inp.readinto(bytearray(head.size + 4))
        header = bytearray(head.size)
        while inp.readinto(header) == head.size:
            fields = head.unpack(header)
            length = fields[-1]
            got = inp.readinto(view[:length])
            total += got
    read = time.process_time() - start
    if total != count * size:
        sys.exit("read %d bytes, wanted %d" % (total, count * size))
    print("%.6f %.6f" % (written, read))


if __name__ == "__main__":
    main()
