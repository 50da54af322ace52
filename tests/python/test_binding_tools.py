"""The binding generator's guards: SIP runtime patches apply only to the text
they were written for, and the property family refuses names it cannot
resolve."""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "python", "tools"))
import generate_bindings  # noqa: E402
import property_family  # noqa: E402

RUNTIME = "int f(int a)\n{\n    if (a)\n        return 1;\n\n    return 0;\n}\n"
PATCH = """Why the mend is needed.

--- a/rt.c
+++ b/rt.c
@@ -1,6 +1,6 @@
 int f(int a)
 {
-    if (a)
+    if (a > 0)
         return 1;
 
     return 0;
"""


@pytest.fixture
def runtime(tmp_path):
    generated = tmp_path / "generated"
    patches = tmp_path / "patches"
    generated.mkdir()
    patches.mkdir()
    (patches / "0001-mend.patch").write_text(PATCH)
    return generated, patches


def test_patch_applies_to_the_text_it_was_written_for(runtime):
    generated, patches = runtime
    (generated / "rt.c").write_text(RUNTIME)
    generate_bindings.patch_runtime(str(generated), str(patches))
    assert (generated / "rt.c").read_text() == RUNTIME.replace("if (a)", "if (a > 0)")


@pytest.mark.parametrize("text", [RUNTIME.replace("return 1", "return 2"), RUNTIME + RUNTIME, ""],
                         ids=["changed", "twice", "missing"])
def test_patch_stops_on_other_text(runtime, text):
    generated, patches = runtime
    (generated / "rt.c").write_text(text)
    with pytest.raises(SystemExit, match="0001-mend.patch, hunk 1"):
        generate_bindings.patch_runtime(str(generated), str(patches))
    assert (generated / "rt.c").read_text() == text


def test_every_runtime_patch_reads():
    for name in sorted(os.listdir(generate_bindings.PATCH_DIR)):
        hunks = generate_bindings.read_patch(os.path.join(generate_bindings.PATCH_DIR, name))
        assert hunks and all(old != new for _, old, new in hunks), name


OWNER = "class OzmTransform\n{\npublic:\n    enum EInheritType { eA };\n};\n"
BASICS = ["class OzmDouble2 {};", "class OzmDouble3 {};", "class OzmDouble4 {};", "class OzmAMatrix {};",
          "class OzmString {};", "class OzmBlob {};", "class OzmDateTime {};", "class OzmTime {};",
          "class OzmReference {};", "enum EOzmQuatInterpMode { eQ };\nenum EOzmRotationOrder { eR };\n",
          "class OzmCamera\n{\n" + "".join(f"    enum {e} {{ eC }};\n" for e in (
              "EAntialiasingMethod", "EApertureFormat", "EApertureMode", "EAspectRatioMode", "EFilmRollOrder",
              "EFocusDistanceSource", "EFormat", "EFrontBackPlaneDisplayMode", "EFrontBackPlaneDistanceMode",
              "EGateFit", "EProjectionType", "ESafeAreaStyle", "ESamplingType")) + "};\n",
          "class OzmCameraStereo\n{\n    enum EStereoType { eS };\n};\n",
          "class OzmLight\n{\n    enum EType { eT };\n    enum EDecayType { eD };\n    enum EAreaLightShape { eA };\n};\n",
          "class OzmMarker\n{\n    enum ELook { eL };\n};\n",
          "class OzmControlSet\n{\n    enum class EType { eNone };\n};\n",
          "class OzmNull\n{\n    enum ELook { eL };\n};\n",
          "class OzmMediaClip\n{\n    enum EAccessMode { eDisk };\n};\n",
          "class OzmVideo\n{\n    enum EInterlaceMode { eNone };\n};\n",
          "class OzmVertexCacheDeformer\n{\n    enum ECacheChannelType { ePositions };\n};\n",
          "class OzmTexture\n{\n" + "".join(f"    enum {e} {{ eX }};\n" for e in (
              "EBlendMode", "ETextureUse6", "EUnifiedMappingType", "EWrapMode")) + "};\n",
          "class OzmCharacter\n{\n" + "".join(f"    enum class {e} {{ eX }};\n" for e in (
              "EAutoUser", "EContactBehaviour", "EFingerContactMode", "EFloorPivot", "EFootContactType",
              "EHandContactType", "EHipsTranslationMode", "EOffAutoUser", "EPostureMode",
              "ERollExtractionMode")) + "};\n"]


def test_family_leaves_out_only_classes_not_wrapped_yet():
    text = property_family.generate(BASICS + [OWNER])
    assert "class OzmPropertyOzmTransformEInheritType" in text
    assert "class OzmPropertyEFormat" in text
    assert "class OzmPropertyOzmMediaClipEAccessMode" in text
    assert "class OzmPropertyOzmVideoEInterlaceMode" in text
    assert "class OzmPropertyOzmVertexCacheDeformerType" in text


@pytest.mark.parametrize("sources, missing", [
    (BASICS, "class OzmTransform"),
    (BASICS + [OWNER.replace("EInheritType", "EInheritKind")], "enumeration OzmTransform::EInheritType"),
    ([s for s in BASICS if "OzmBlob" not in s] + [OWNER], "class OzmBlob"),
    ([s for s in BASICS if "EOzmQuat" not in s] + [OWNER], "enumeration EOzmQuatInterpMode"),
], ids=["owner", "owner_enum", "value_class", "module_enum"])
def test_family_refuses_what_it_cannot_resolve(sources, missing):
    with pytest.raises(property_family.UnresolvedError, match=missing):
        property_family.generate(sources)


# (declaration, block, body, what the catch does after raising or None when
# the block is left as it is)
HANDWRITTEN_BLOCKS = {
    "method": ("    void f(int);", "MethodCode", "        sipCpp->f(a0);", "sipIsErr = 1;"),
    "method-after-docstring": ("    void f(int);\n%Docstring\nf(self, int)\n%End", "MethodCode",
                               "        sipCpp->f(a0);", "sipIsErr = 1;"),
    "own-parser": ("    SIP_PYOBJECT f(...)\n        /NoArgParser, TypeHint=\"int\"/;", "MethodCode",
                   "        return PyLong_FromLong(sipCpp->f());", "return SIP_NULLPTR;"),
    "error-state": ("    void f(int); // /NoArgParser/ in a comment", "MethodCode",
                    "        if (a0 < 0)\n            sipError = sipErrorFail;", "sipError = sipErrorFail;"),
    "getter": ("    int m {", "GetCode", "        sipPy = PyLong_FromLong(sipCpp->m);", "sipPy = SIP_NULLPTR;"),
    "setter": ("    int m {", "SetCode", "        sipCpp->m = PyLong_AsLong(sipPy);", "sipErr = 1;"),
    "convert-to": ("%MappedType T\n{", "ConvertToTypeCode", "    *sipCppPtr = new T(sipPy);",
                   "if (sipIsErr)\n            *sipIsErr = 1;\n        return 0;"),
    "convert-from": ("%MappedType T\n{", "ConvertFromTypeCode", "    return sipCpp->Text();", "return SIP_NULLPTR;"),
    "virtual-catcher": ("    virtual void f();", "VirtualCatcherCode", "        sipCallMethod(0, sipMethod, \"\");", None),
    "type-code": ("class T\n{", "TypeHeaderCode", "#include \"t.h\"", None),
}


@pytest.mark.parametrize("declaration, block, body, failure", HANDWRITTEN_BLOCKS.values(),
                         ids=HANDWRITTEN_BLOCKS.keys())
def test_handwritten_code_reports_a_cpp_exception_as_its_block_does(declaration, block, body, failure):
    text = f"{declaration}\n%{block}\n{body}\n%End\n    int after;\n"
    guarded = generate_bindings.guard_handwritten_code(text)
    if failure is None:
        assert guarded == text
    else:
        assert guarded == (f"{declaration}\n%{block}\n    try\n    {{\n{body}\n    }}\n    catch (...)\n    {{\n"
                           f"        ozmRaiseCaughtException();\n        {failure}\n    }}\n%End\n    int after;\n")
