"""A small writer of Ogawa-container Alembic archives for test fixtures.

It writes the layout the reader expects (time samplings, objects with their
property trees, scalar and array samples with first/last-changed indices)
and lets a test break it on purpose. Only what the fixtures need is here.
"""

import struct

POD = {"bool": 0, "uint8": 1, "int8": 2, "uint16": 3, "int16": 4, "uint32": 5, "int32": 6,
       "uint64": 7, "int64": 8, "float16": 9, "float32": 10, "float64": 11, "string": 12, "wstring": 13}
FMT = {"bool": "B", "uint8": "B", "int8": "b", "uint16": "H", "int16": "h", "uint32": "I", "int32": "i",
       "uint64": "Q", "int64": "q", "float32": "f", "float64": "d"}
DATA_BIT = 1 << 63
KEY = b"\x5a" * 16


def pack(pod, values):
    """Bytes of a flat list of values of a plain type (strings NUL-terminated)."""
    if pod == "string":
        return b"".join(v.encode() + b"\0" for v in values)
    if pod == "wstring":
        return b"".join(v.encode("utf-32-le") + b"\0\0\0\0" for v in values)
    return struct.pack("<%d%s" % (len(values), FMT[pod]), *values)


class Property:
    def __init__(self, name, kind, pod=None, extent=1, samples=(), ts=0, meta="", dims=None):
        self.name, self.kind, self.pod, self.extent = name, kind, pod, extent
        self.samples = list(samples)  # bytes per sample
        self.ts, self.meta, self.dims = ts, meta, dims
        self.children = []  # compound


class Compound(Property):
    def __init__(self, name="", meta=""):
        super().__init__(name, 0, meta=meta)

    def compound(self, name, meta=""):
        c = Compound(name, meta)
        self.children.append(c)
        return c

    def scalar(self, name, pod, values_per_sample, extent=1, ts=0, meta=""):
        p = Property(name, 1, pod, extent, [pack(pod, v) for v in values_per_sample], ts, meta)
        self.children.append(p)
        return p

    def array(self, name, pod, values_per_sample, extent=1, ts=0, meta="", dims=None):
        p = Property(name, 2, pod, extent, [pack(pod, v) for v in values_per_sample], ts, meta, dims)
        self.children.append(p)
        return p


class Object:
    def __init__(self, name, meta=""):
        self.name, self.meta = name, meta
        self.props = Compound()
        self.children = []

    def child(self, name, meta=""):
        o = Object(name, meta)
        self.children.append(o)
        return o

    # --- schemas -------------------------------------------------------------------
    def xform(self, name, vals_per_sample, ops=None, ts=0):
        """A transform; ops default to one matrix op; vals: list of value lists."""
        o = self.child(name, "schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform")
        x = o.props.compound(".xform", "schema=AbcGeom_Xform_v3")
        n = len(vals_per_sample)
        x.scalar(".inherits", "bool", [[1]] * n, ts=ts)
        ops = ops if ops is not None else [0x30]
        x.scalar(".ops", "uint8", [ops], extent=len(ops))
        width = len(vals_per_sample[0]) if vals_per_sample else 0
        if width:
            x.scalar(".vals", "float64", vals_per_sample, extent=width, ts=ts)
        return o

    def polymesh(self, name, points, indices, counts, normals=None, uvs=None, ts=0):
        """points: list of samples, each a flat xyz list; normals/uvs: dicts
        with 'values', 'scope' and optional 'indices'."""
        o = self.child(name, "schema=AbcGeom_PolyMesh_v1;schemaBaseType=AbcGeom_GeomBase_v1;"
                             "schemaObjTitle=AbcGeom_PolyMesh_v1:.geom")
        g = o.props.compound(".geom", "schema=AbcGeom_PolyMesh_v1;schemaBaseType=AbcGeom_GeomBase_v1")
        g.scalar(".selfBnds", "float64", [[0, 0, 0, 1, 1, 1]] * len(points), extent=6, ts=ts)
        g.array("P", "float32", points, extent=3, ts=ts, meta="geoScope=vtx;interpretation=point")
        g.array(".faceIndices", "int32", indices if isinstance(indices[0], list) else [indices], ts=ts)
        g.array(".faceCounts", "int32", counts if isinstance(counts[0], list) else [counts], ts=ts)
        for pname, param, extent in (("N", normals, 3), ("uv", uvs, 2)):
            if param is None:
                continue
            meta = "geoScope=%s;isGeomParam=true;podExtent=%d" % (param["scope"], extent)
            if "indices" in param:
                c = g.compound(pname, meta)
                c.array(".vals", "float32", [param["values"]], extent=extent)
                c.array(".indices", "uint32", [param["indices"]])
            else:
                g.array(pname, "float32", [param["values"]], extent=extent, meta=meta)
        return o

    def material(self, name, nodes):
        """nodes: list of (node name, type, params dict name -> (pod, extent, values), connections)."""
        o = self.child(name, "schema=AbcMaterial_Material_v1;schemaObjTitle=AbcMaterial_Material_v1:.material")
        m = o.props.compound(".material", "schema=AbcMaterial_Material_v1")
        ns = m.compound(".nodes")
        for node_name, node_type, params, connections in nodes:
            n = ns.compound(node_name)
            n.scalar(".type", "string", [[node_type]])
            p = n.compound(".params")
            for pname, (pod, extent, values) in params.items():
                p.scalar(pname, pod, [values], extent=extent)
            if connections:
                flat = [s for pair in connections for s in pair]
                n.scalar(".connections", "string", [flat], extent=len(flat))
        return o

    def assign(self, material_path):
        self.props.scalar(".material.assign", "string", [[material_path]])


class Archive:
    def __init__(self):
        self.top = Object("ABC")
        self.time_samplings = [(1.0, [0.0])]
        self.metadata = []  # indexed metadata entries (index 1 upwards)

    def sampling(self, time_per_cycle, times):
        self.time_samplings.append((time_per_cycle, list(times)))
        return len(self.time_samplings) - 1

    def uniform(self, fps, start=0.0):
        return self.sampling(1.0 / fps, [start])

    # --- encoding -------------------------------------------------------------------
    def bytes(self, frozen=True):
        self.out = bytearray(b"Ogawa" + (b"\xff" if frozen else b"\0") + b"\x00\x01" + b"\0" * 8)
        top = self._object(self.top)
        ts = b""
        for tpc, times in self.time_samplings:
            ts += struct.pack("<IdI", 0, tpc, len(times)) + struct.pack("<%dd" % len(times), *times)
        meta = b"".join(bytes([len(m)]) + m.encode() for m in self.metadata)
        root = self._group([self._data(struct.pack("<i", 1)), self._data(struct.pack("<i", 10803)), top,
                            self._data(b"_ai_Application=abc_writer"), self._data(ts), self._data(meta)])
        self.out[8:16] = struct.pack("<Q", root)
        return bytes(self.out)

    def write(self, path, **kw):
        with open(path, "wb") as f:
            f.write(self.bytes(**kw))
        return path

    def _data(self, payload):
        if not payload:
            return DATA_BIT
        at = len(self.out)
        self.out += struct.pack("<Q", len(payload)) + payload
        return at | DATA_BIT

    def _group(self, children):
        if not children:
            return 0
        at = len(self.out)
        self.out += struct.pack("<Q", len(children)) + struct.pack("<%dQ" % len(children), *children)
        return at

    def _object(self, obj):
        kids = [self._compound(obj.props)] + [self._object(c) for c in obj.children]
        headers = b""
        for c in obj.children:
            name, meta = c.name.encode(), c.meta.encode()
            headers += struct.pack("<I", len(name)) + name + b"\xff" + struct.pack("<I", len(meta)) + meta
        kids.append(self._data(headers + b"\0" * 32))
        return self._group(kids)

    def _compound(self, comp):
        kids, headers = [], b""
        for p in comp.children:
            if p.kind == 0:
                kids.append(self._compound(p))
                info = 0
            else:
                kids.append(self._samples(p))
                info = p.kind | (POD[p.pod] << 4) | ((p.extent & 0xff) << 12)
            info |= 2 << 2  # sizes are 32-bit
            meta = p.meta.encode()
            info |= (0xff << 20) if meta else 0
            head = b""
            if p.kind != 0:
                n = len(p.samples)
                first, last = self._changed(p.samples)
                if first == 0:
                    info |= 1 << 11  # constant
                elif not (first == 1 and last == n - 1):
                    info |= 1 << 9
                if p.ts:
                    info |= 1 << 8
                head += struct.pack("<I", n)
                if info & (1 << 9):
                    head += struct.pack("<II", first, last)
                if p.ts:
                    head += struct.pack("<I", p.ts)
            name = p.name.encode()
            head += struct.pack("<I", len(name)) + name
            if meta:
                head += struct.pack("<I", len(meta)) + meta
            headers += struct.pack("<I", info) + head
        kids.append(self._data(headers))
        return self._group(kids)

    @staticmethod
    def _changed(samples):
        changed = [i for i in range(1, len(samples)) if samples[i] != samples[i - 1]]
        return (changed[0], changed[-1]) if changed else (0, 0)

    def _samples(self, p):
        first, last = self._changed(p.samples)
        stored = p.samples[:1] + (p.samples[first:last + 1] if first else [])
        kids = []
        for s in stored:
            kids.append(self._data(KEY + s))
            if p.kind == 2:
                dims = b"" if p.dims is None else struct.pack("<%dQ" % len(p.dims), *p.dims)
                kids.append(self._data(dims))
        return self._group(kids)
