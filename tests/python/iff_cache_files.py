"""A small reader and writer of channel-cache data files, written from the
file layout alone (IFF groups and chunks, big-endian numbers), so that tests
check our files against an independent reading and feed us files we did
not write."""

import struct

ARRAYS = {"DBLA": (">f8", 1), "DVCA": (">f8", 3), "FBCA": (">f4", 1), "FVCA": (">f4", 3), "INTA": (">i4", 1)}


def layout(wide):
    """(header bytes, padding unit) of the 4-byte and the 8-byte variant."""
    return (16, 8) if wide else (8, 4)


def padded(size, unit):
    return (size + unit - 1) // unit * unit


def parse(data, wide, start=0, end=None):
    """Top-down list of ("FOR4"/"FOR8", type, children) and (tag, bytes),
    checking that padding bytes are zero."""
    header, unit = layout(wide)
    end = len(data) if end is None else end
    items, at = [], start
    while at < end:
        tag = data[at:at + 4].decode("ascii")
        size = struct.unpack(">Q", data[at + 8:at + 16])[0] if wide else struct.unpack(">I", data[at + 4:at + 8])[0]
        if wide:
            assert data[at + 4:at + 8] == b"\0" * 4
        body = at + header
        if tag in ("FOR4", "FOR8"):
            items.append((tag, data[body:body + 4].decode("ascii"), parse(data, wide, body + 4, body + size)))
            at = body + size
        else:
            items.append((tag, data[body:body + size]))
            assert data[body + size:body + padded(size, unit)] == b"\0" * (padded(size, unit) - size)
            at = body + padded(size, unit)
    assert at == end
    return items


def chunk(tag, payload, wide):
    header, unit = layout(wide)
    size = struct.pack(">I", 0) + struct.pack(">Q", len(payload)) if wide else struct.pack(">I", len(payload))
    return tag.encode() + size + payload + b"\0" * (padded(len(payload), unit) - len(payload))


def group(kind, children, wide):
    body = kind.encode() + b"".join(children)
    form = "FOR8" if wide else "FOR4"
    size = struct.pack(">I", 0) + struct.pack(">Q", len(body)) if wide else struct.pack(">I", len(body))
    return form.encode() + size + body


def header(start, end, wide, version=b"0.1\0"):
    return group("CACH", [chunk("VRSN", version, wide), chunk("STIM", struct.pack(">i", start), wide),
                          chunk("ETIM", struct.pack(">i", end), wide)], wide)


def block(name, tag, values, wide, count=None):
    """One channel block; values a flat numpy array already of the tag's type."""
    dtype, per = ARRAYS[tag]
    n = len(values) // per if count is None else count
    return [chunk("CHNM", name.encode() + b"\0", wide), chunk("SIZE", struct.pack(">I", n), wide),
            chunk(tag, values.astype(dtype).tobytes(), wide)]


def time_group(blocks, wide, time=None):
    children = [] if time is None else [chunk("TIME", struct.pack(">i", time), wide)]
    for b in blocks:
        children += b
    return group("MYCH", children, wide)
