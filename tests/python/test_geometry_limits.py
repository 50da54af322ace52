"""Control points, normals, tangents and binormals at the edges of an int and
of memory, on every geometry class. Each case runs in a child interpreter:
the faults these cases guard against ended the process."""

import pytest

from child_process import child_output

GEOMETRIES = ["OzmGeometryBase", "OzmGeometry", "OzmMesh", "OzmLine", "OzmShape"]

# Each form of setter that may grow the points or the normals.
SETTERS = {
    "point": "geometry.SetControlPointAt(OzmVector4(9, 9, 9, 9), index)",
    "point-and-normal": "geometry.SetControlPointAt(OzmVector4(9, 9, 9, 9), OzmVector4(0, 1, 0), index, search)",
    "normal": "geometry.SetControlPointNormalAt(OzmVector4(0, 1, 0), index, search)",
}


@pytest.mark.parametrize("setter", SETTERS.values(), ids=SETTERS.keys())
@pytest.mark.parametrize("cls", GEOMETRIES)
def test_setters_refuse_indices_their_arrays_cannot_grow_to(cls, setter):
    # index + 1 must be an int: 2**31 - 1 wrapped to a negative count that
    # freed the points, and the store then went through a null pointer.
    output = child_output(f"""
        geometry = {cls}.Create(manager, "g")
        geometry.InitControlPoints(2)
        geometry.SetControlPointAt(OzmVector4(1, 2, 3, 4), 1)
        geometry.InitNormals()
        normals = geometry.GetElementNormal().GetDirectArray()
        normals.SetAt(1, OzmVector4(0, 0, 1, 0))
        for mode in (OzmLayerElement.EReferenceMode.eDirect, OzmLayerElement.EReferenceMode.eIndexToDirect):
            geometry.GetElementNormal().SetReferenceMode(mode)
            for index in (-1, -2**31, 2**31 - 1):
                for search in (False, True):
                    {setter}
                    print(geometry.GetControlPointsCount(), list(geometry.GetControlPointAt(1)),
                          normals.GetCount(), list(normals.GetAt(1)),
                          geometry.GetElementNormal().GetIndexArray().GetCount())
    """)
    assert output.splitlines() == ["2 [1.0, 2.0, 3.0, 4.0] 2 [0.0, 0.0, 1.0, 0.0] 0"] * 12


@pytest.mark.parametrize("method", ["InitNormals", "InitTangents", "InitBinormals"])
@pytest.mark.parametrize("cls", GEOMETRIES)
def test_a_count_beyond_memory_raises_memory_error(cls, method):
    # 2**31 - 1 vectors of 32 bytes are 64 GB, far above the room left; the
    # failed allocation used to escape the wrapper and abort the interpreter.
    output = child_output(f"""
        geometry = {cls}.Create(manager, "g")
        geometry.InitControlPoints(4)
        limit_address_space(1 << 30)
        try:
            geometry.{method}(2**31 - 1)
        except MemoryError:
            print("MemoryError")
        geometry.{method}(6)
        element = geometry.GetElement{method[4:-1]}()
        print(element.GetMappingMode() == OzmLayerElement.EMappingMode.eByPolygonVertex, element.GetDirectArray().GetCount())
    """)
    assert output.splitlines() == ["MemoryError", "True 6"]
