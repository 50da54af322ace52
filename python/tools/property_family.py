"""The typed property classes: one OzmProperty subclass per value type, each
with a `Get` that reads the property converted into that type.

The family is declared here as one table and written out as
objects/property_family.sip by generate_bindings.py. Every class a member
needs must be declared in the .sip tree, with the enumeration the member
names; a member whose class is listed in NOT_WRAPPED_YET is left out until
that class's wrapper is built. Anything else that does not resolve stops the
build, so a renamed class or enumeration cannot drop members silently.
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
#  enumeration). A member needs its owner class with that enumeration, and
#  includes the headers that the owner's .sip file includes.
ENUM_MEMBERS = [
    ("OzmPropertyEAntialiasingMethod", "OzmCamera", "EAntialiasingMethod"),
    ("OzmPropertyEApertureFormat", "OzmCamera", "EApertureFormat"),
    ("OzmPropertyEApertureMode", "OzmCamera", "EApertureMode"),
    ("OzmPropertyEAreaLightShape", "OzmLight", "EAreaLightShape"),
    ("OzmPropertyEAspectRatioMode", "OzmCamera", "EAspectRatioMode"),
    ("OzmPropertyEBlendMode", "OzmTexture", "EBlendMode"),
    ("OzmPropertyEDecayType", "OzmLight", "EDecayType"),
    ("OzmPropertyEOzmQuatInterpMode", None, "EOzmQuatInterpMode"),
    ("OzmPropertyEOzmRotationOrder", None, "EOzmRotationOrder"),
    ("OzmPropertyEFilmRollOrder", "OzmCamera", "EFilmRollOrder"),
    ("OzmPropertyEFocusDistanceSource", "OzmCamera", "EFocusDistanceSource"),
    ("OzmPropertyEFormat", "OzmCamera", "EFormat"),
    ("OzmPropertyEFrontBackPlaneDisplayMode", "OzmCamera", "EFrontBackPlaneDisplayMode"),
    ("OzmPropertyEFrontBackPlaneDistanceMode", "OzmCamera", "EFrontBackPlaneDistanceMode"),
    ("OzmPropertyEGateFit", "OzmCamera", "EGateFit"),
    ("OzmPropertyELook", "OzmMarker", "ELook"),
    ("OzmPropertyEProjectionType", "OzmCamera", "EProjectionType"),
    ("OzmPropertyESafeAreaStyle", "OzmCamera", "ESafeAreaStyle"),
    ("OzmPropertyESamplingType", "OzmCamera", "ESamplingType"),
    ("OzmPropertyETextureUse6", "OzmTexture", "ETextureUse6"),
    ("OzmPropertyEType", "OzmLight", "EType"),
    ("OzmPropertyEUnifiedMappingType", "OzmTexture", "EUnifiedMappingType"),
    ("OzmPropertyEWrapMode", "OzmTexture", "EWrapMode"),
    ("OzmPropertyOzmCameraStereoEStereoType", "OzmCameraStereo", "EStereoType"),
    ("OzmPropertyOzmCharacterEAutoUser", "OzmCharacter", "EAutoUser"),
    ("OzmPropertyOzmCharacterEContactBehaviour", "OzmCharacter", "EContactBehaviour"),
    ("OzmPropertyOzmCharacterEFingerContactMode", "OzmCharacter", "EFingerContactMode"),
    ("OzmPropertyOzmCharacterEFloorPivot", "OzmCharacter", "EFloorPivot"),
    ("OzmPropertyOzmCharacterEFootContactType", "OzmCharacter", "EFootContactType"),
    ("OzmPropertyOzmCharacterEHandContactType", "OzmCharacter", "EHandContactType"),
    ("OzmPropertyOzmCharacterEHipsTranslationMode", "OzmCharacter", "EHipsTranslationMode"),
    ("OzmPropertyOzmCharacterEOffAutoUser", "OzmCharacter", "EOffAutoUser"),
    ("OzmPropertyOzmCharacterEPostureMode", "OzmCharacter", "EPostureMode"),
    ("OzmPropertyOzmCharacterERollExtractionMode", "OzmCharacter", "ERollExtractionMode"),
    ("OzmPropertyOzmControlSetEType", "OzmControlSet", "EType"),
    ("OzmPropertyOzmMediaClipEAccessMode", "OzmMediaClip", "EAccessMode"),
    ("OzmPropertyOzmNullELook", "OzmNull", "ELook"),
    ("OzmPropertyOzmTransformEInheritType", "OzmTransform", "EInheritType"),
    ("OzmPropertyOzmVertexCacheDeformerType", "OzmVertexCacheDeformer", "ECacheChannelType"),
    ("OzmPropertyOzmVideoEInterlaceMode", "OzmVideo", "EInterlaceMode"),
]

# Classes that own members of the family but have no wrapper yet. Remove a
# class from here once its .sip file exists.
NOT_WRAPPED_YET = set()


class UnresolvedError(Exception):
    """A member of the family names a class or enumeration that no .sip
    file declares."""


CLASS_RE = re.compile(r"^[ \t]*class[ \t]+([A-Za-z_]\w*)", re.MULTILINE)
INCLUDE_RE = re.compile(r'^#include[ \t]+"([^"]+)"', re.MULTILINE)
ENUM_RE = re.compile(r"^[ \t]*enum(?:[ \t]+class)?[ \t]+([A-Za-z_]\w*)", re.MULTILINE)


def declared_names(sources):
    """Classes declared in the .sip texts, each with the enumerations and the
    headers of the files that declare it, and the module-level enumerations."""
    classes = {}
    headers = {}
    module_enums = set()
    for text in sources:
        enums = set(ENUM_RE.findall(text))
        includes = INCLUDE_RE.findall(text)
        for name in CLASS_RE.findall(text):
            classes.setdefault(name, set()).update(enums)
            headers.setdefault(name, [])
            headers[name] += [h for h in includes if h not in headers[name]]
        module_enums.update(m.group(1) for m in re.finditer(r"^enum(?:[ \t]+class)?[ \t]+([A-Za-z_]\w*)", text,
                                                            re.MULTILINE))
    return classes, headers, module_enums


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


def _unresolved(member, what, hint=None):
    hint = hint or "declare it, or add the class to NOT_WRAPPED_YET in python/tools/property_family.py"
    return UnresolvedError(f"{member} needs {what}, which no .sip file declares; {hint}")


def generate(sources):
    """The .sip text of every member whose classes are wrapped. Raises
    UnresolvedError for a class or enumeration that does not resolve."""
    classes, headers, module_enums = declared_names(sources)
    parts = ["// Generated by python/tools/property_family.py: the typed property classes.", ""]
    for name, result, needs in VALUE_MEMBERS:
        missing = [need for need in needs if need not in classes]
        if any(need not in NOT_WRAPPED_YET for need in missing):
            raise _unresolved(name, f"class {missing[0]}")
        if missing:
            continue
        if result == "bytes":
            parts.append(_member(name, "SIP_PYOBJECT", [], None, UCHAR_CODE))
        else:
            parts.append(_member(name, result, [], None))
    for name, owner, enum in ENUM_MEMBERS:
        if owner is None:
            if enum not in module_enums:
                raise _unresolved(name, f"enumeration {enum}", "declare it at module level")
            parts.append(_member(name, enum, ["base/ozm_types.h"], None))
        else:
            if owner not in classes:
                if owner in NOT_WRAPPED_YET:
                    continue
                raise _unresolved(name, f"class {owner}")
            if enum not in classes[owner]:
                raise _unresolved(name, f"enumeration {owner}::{enum}", f"declare it in {owner}'s .sip file")
            # Repeating the owner's typedef is harmless and keeps the member
            # complete on its own.
            typedef = f"typedef OzmPropertyT<{owner}::{enum}> {name};"
            parts.append(_member(name, f"{owner}::{enum}", headers[owner], typedef))
    return "\n".join(parts)


def member_names():
    return [row[0] for row in VALUE_MEMBERS] + [row[0] for row in ENUM_MEMBERS]
