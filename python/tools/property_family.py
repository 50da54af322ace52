"""The typed property classes: one OzmProperty subclass per value type, each
with a `Get` that reads the property converted into that type.

The family is declared here as one table and written out as
objects/property_family.sip by generate_bindings.py. A member whose result
type is not declared in the .sip tree yet (a value class, or the class that
owns a named enumeration) is left out until it is, so members appear as their
owners' wrappers are built.
"""

import re

# (Python class, result type in .sip terms, classes the member needs).
# Scalar results need nothing; value classes need their wrapper.
VALUE_MEMBERS = [
    ("OzmPropertyBool1", "bool", []),
    ("OzmPropertyUChar1", "bytes", []),
    ("OzmPropertyInteger1", "int", []),
    ("OzmPropertyEnum", "int", []),
    ("OzmPropertyFloat1", "float", []),
    ("OzmPropertyDouble1", "double", []),
    ("OzmPropertyDouble2", "OzmDouble2", ["OzmDouble2"]),
    ("OzmPropertyDouble3", "OzmDouble3", ["OzmDouble3"]),
    ("OzmPropertyDouble4", "OzmDouble4", ["OzmDouble4"]),
    ("OzmPropertyXMatrix", "OzmAMatrix", ["OzmAMatrix"]),
    ("OzmPropertyString", "OzmString", ["OzmString"]),
    ("OzmPropertyBlob", "OzmBlob", ["OzmBlob"]),
    ("OzmPropertyDateTime", "OzmDateTime", ["OzmDateTime"]),
    ("OzmPropertyOzmTime", "OzmTime", ["OzmTime"]),
    ("OzmPropertyOzmReference", "OzmReference", ["OzmReference"]),
]

# (Python class, owner class or None for a module-level enumeration,
#  enumeration, header that declares it). A member needs its owner class
#  with that enumeration.
ENUM_MEMBERS = [
    ("OzmPropertyEAntialiasingMethod", "OzmCamera", "EAntialiasingMethod", "scenegraph/camera.h"),
    ("OzmPropertyEApertureFormat", "OzmCamera", "EApertureFormat", "scenegraph/camera.h"),
    ("OzmPropertyEApertureMode", "OzmCamera", "EApertureMode", "scenegraph/camera.h"),
    ("OzmPropertyEAreaLightShape", "OzmLight", "EAreaLightShape", "scenegraph/light.h"),
    ("OzmPropertyEAspectRatioMode", "OzmCamera", "EAspectRatioMode", "scenegraph/camera.h"),
    ("OzmPropertyEBlendMode", "OzmTexture", "EBlendMode", "geometry/texture.h"),
    ("OzmPropertyEDecayType", "OzmLight", "EDecayType", "scenegraph/light.h"),
    ("OzmPropertyEOzmQuatInterpMode", None, "EOzmQuatInterpMode", "base/ozm_types.h"),
    ("OzmPropertyEOzmRotationOrder", None, "EOzmRotationOrder", "base/ozm_types.h"),
    ("OzmPropertyEFilmRollOrder", "OzmCamera", "EFilmRollOrder", "scenegraph/camera.h"),
    ("OzmPropertyEFocusDistanceSource", "OzmCamera", "EFocusDistanceSource", "scenegraph/camera.h"),
    ("OzmPropertyEFormat", "OzmCamera", "EFormat", "scenegraph/camera.h"),
    ("OzmPropertyEFrontBackPlaneDisplayMode", "OzmCamera", "EFrontBackPlaneDisplayMode", "scenegraph/camera.h"),
    ("OzmPropertyEFrontBackPlaneDistanceMode", "OzmCamera", "EFrontBackPlaneDistanceMode", "scenegraph/camera.h"),
    ("OzmPropertyEGateFit", "OzmCamera", "EGateFit", "scenegraph/camera.h"),
    ("OzmPropertyELook", "OzmMarker", "ELook", "scenegraph/marker.h"),
    ("OzmPropertyEProjectionType", "OzmCamera", "EProjectionType", "scenegraph/camera.h"),
    ("OzmPropertyESafeAreaStyle", "OzmCamera", "ESafeAreaStyle", "scenegraph/camera.h"),
    ("OzmPropertyESamplingType", "OzmCamera", "ESamplingType", "scenegraph/camera.h"),
    ("OzmPropertyETextureUse6", "OzmTexture", "ETextureUse6", "geometry/texture.h"),
    ("OzmPropertyEType", "OzmLight", "EType", "scenegraph/light.h"),
    ("OzmPropertyEUnifiedMappingType", "OzmTexture", "EUnifiedMappingType", "geometry/texture.h"),
    ("OzmPropertyEWrapMode", "OzmTexture", "EWrapMode", "geometry/texture.h"),
    ("OzmPropertyOzmCameraStereoEStereoType", "OzmCameraStereo", "EStereoType", "scenegraph/camera_stereo.h"),
    ("OzmPropertyOzmCharacterEAutoUser", "OzmCharacter", "EAutoUser", "animation/character.h"),
    ("OzmPropertyOzmCharacterEContactBehaviour", "OzmCharacter", "EContactBehaviour", "animation/character.h"),
    ("OzmPropertyOzmCharacterEFingerContactMode", "OzmCharacter", "EFingerContactMode", "animation/character.h"),
    ("OzmPropertyOzmCharacterEFloorPivot", "OzmCharacter", "EFloorPivot", "animation/character.h"),
    ("OzmPropertyOzmCharacterEFootContactType", "OzmCharacter", "EFootContactType", "animation/character.h"),
    ("OzmPropertyOzmCharacterEHandContactType", "OzmCharacter", "EHandContactType", "animation/character.h"),
    ("OzmPropertyOzmCharacterEHipsTranslationMode", "OzmCharacter", "EHipsTranslationMode", "animation/character.h"),
    ("OzmPropertyOzmCharacterEOffAutoUser", "OzmCharacter", "EOffAutoUser", "animation/character.h"),
    ("OzmPropertyOzmCharacterEPostureMode", "OzmCharacter", "EPostureMode", "animation/character.h"),
    ("OzmPropertyOzmCharacterERollExtractionMode", "OzmCharacter", "ERollExtractionMode", "animation/character.h"),
    ("OzmPropertyOzmControlSetEType", "OzmControlSet", "EType", "animation/control_set.h"),
    ("OzmPropertyOzmMediaClipEAccessMode", "OzmMediaClip", "EAccessMode", "geometry/media_clip.h"),
    ("OzmPropertyOzmNullELook", "OzmNull", "ELook", "scenegraph/null.h"),
    ("OzmPropertyOzmTransformEInheritType", "OzmTransform", "EInheritType", "base/transform.h"),
    ("OzmPropertyOzmVertexCacheDeformerType", "OzmVertexCacheDeformer", "ECacheChannelType",
     "geometry/vertex_cache_deformer.h"),
    ("OzmPropertyOzmVideoEInterlaceMode", "OzmVideo", "EInterlaceMode", "geometry/video.h"),
]

CLASS_RE = re.compile(r"^[ \t]*class[ \t]+([A-Za-z_]\w*)", re.MULTILINE)
ENUM_RE = re.compile(r"^[ \t]*enum(?:[ \t]+class)?[ \t]+([A-Za-z_]\w*)", re.MULTILINE)


def declared_names(sources):
    """Classes declared in the .sip texts, each with the enumerations
    declared in the files that declare it, and the module-level enumerations."""
    classes = {}
    module_enums = set()
    for text in sources:
        enums = set(ENUM_RE.findall(text))
        for name in CLASS_RE.findall(text):
            classes.setdefault(name, set()).update(enums)
        module_enums.update(m.group(1) for m in re.finditer(r"^enum(?:[ \t]+class)?[ \t]+([A-Za-z_]\w*)", text,
                                                            re.MULTILINE))
    return classes, module_enums


def _member(name, result, includes, typedef, method_code=None):
    lines = [f"class {name} : OzmProperty", "{", "%TypeHeaderCode", '#include "objects/property.h"']
    lines += [f'#include "{header}"' for header in includes]
    if typedef:
        lines.append(typedef)
    lines += ["%End", "", "public:", f"    {name}();", f"    {name}(const OzmProperty&);", f"    {name}(const {name}&);"]
    if method_code:
        lines.append(f"    {result} Get() const{method_code[0]};")
        lines += ["%MethodCode", method_code[1], "%End"]
    else:
        lines.append(f"    {result} Get() const;")
    lines += ["};", ""]
    return "\n".join(lines)


UCHAR_CODE = (' /TypeHint="bytes"/',
              "        char byte = char(sipCpp->Get());\n"
              "        sipRes = PyBytes_FromStringAndSize(&byte, 1);")


def generate(sources):
    """The .sip text of every member whose result type is declared."""
    classes, module_enums = declared_names(sources)
    parts = ["// Generated by python/tools/property_family.py: the typed property classes.", ""]
    for name, result, needs in VALUE_MEMBERS:
        if any(need not in classes for need in needs):
            continue
        if result == "bytes":
            parts.append(_member(name, "SIP_PYOBJECT", [], None, UCHAR_CODE))
        else:
            parts.append(_member(name, result, [], None))
    for name, owner, enum, header in ENUM_MEMBERS:
        if owner is None:
            if enum not in module_enums:
                continue
            parts.append(_member(name, enum, [header], None))
        else:
            if enum not in classes.get(owner, ()):
                continue
            # Repeating the owner's typedef is harmless and keeps the member
            # complete on its own.
            typedef = f"typedef OzmPropertyT<{owner}::{enum}> {name};"
            parts.append(_member(name, f"{owner}::{enum}", [header], typedef))
    return "\n".join(parts)


def member_names():
    return [row[0] for row in VALUE_MEMBERS] + [row[0] for row in ENUM_MEMBERS]
