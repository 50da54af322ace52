#!/usr/bin/env python3
"""Writes the static tables of OzmCharacter from their compact row rules.

Outputs (all committed; the build does not run this script):
- src/animation/character/character_tables.inc: the node-id group table,
  the 320 solver property rows with their enumeration names, and the 243
  legacy parameter rows;
- src/animation/character/character_property_members.inc: the typed
  property members, one per solver property, in creation order;
- the block of property attributes in python/sip/animation/character.sip
  (between the "generated attributes" markers).

Each row below stands for a run of properties or entries that share their
shape; the expansions (limbs, digits, sides, roll leaves) are made here, so
the long tables are never written out by hand.

Run:  python3 scripts/gen_character_tables.py [--check NOTES]
--check takes a text holding the tables' source rows and verifies that every
quoted name in it appears in the generated output.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ROLL_LIMBS = ["LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg", "LeftArm", "LeftForeArm", "RightArm", "RightForeArm"]
DIGITS = ["Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"]
HAND_DIGITS = DIGITS[:5]

# ---------------------------------------------------------------------------
# Node-id groups: (group enumerator, [(version, [(id, name), ...]), ...]).


def hand(side, first_old, first_new):
    old = []
    node = first_old
    for digit in HAND_DIGITS:
        for k in (1, 2, 3):
            old.append((node, f"{side}Hand{digit}{k}"))
            node += 1
    new = []
    node = first_new
    for digit in HAND_DIGITS:
        new.append((node, f"{side}InHand{digit}"))
        new.append((node + 1, f"{side}Hand{digit}4"))
        node += 2
    new.append((node, f"{side}InHandExtraFinger"))
    node += 1
    for k in (1, 2, 3, 4):
        new.append((node, f"{side}HandExtraFinger{k}"))
        node += 1
    return [(4000, old), (4500, new)]


def foot(side, first):
    entries = []
    node = first
    for digit in DIGITS:
        entries.append((node, f"{side}InFoot{digit}"))
        node += 1
        for k in (1, 2, 3, 4):
            entries.append((node, f"{side}Foot{digit}{k}"))
            node += 1
    return [(4500, entries)]


def groups():
    roll_old = [(21 + i, f"{limb}Roll") for i, limb in enumerate(ROLL_LIMBS)]
    # The Ex rolls list the fore arm before the arm on both sides.
    ex_ids = [88, 89, 90, 91, 93, 92, 95, 94]
    ex_limbs = ["LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg", "LeftForeArm", "LeftArm", "RightForeArm", "RightArm"]
    roll_ex = [(node, f"{limb}RollEx") for node, limb in zip(ex_ids, ex_limbs)]
    leaves = []
    node = 201
    for k in range(1, 6):
        for limb in ROLL_LIMBS:
            leaves.append((node, f"Leaf{limb}Roll{k}"))
            node += 1
    return [
        ("eGroupBase", [(4000, [(0, "Hips"), (1, "LeftUpLeg"), (2, "LeftLeg"), (3, "LeftFoot"), (5, "RightUpLeg"),
                                (6, "RightLeg"), (7, "RightFoot"), (9, "Spine"), (12, "LeftArm"), (13, "LeftForeArm"),
                                (14, "LeftHand"), (16, "RightArm"), (17, "RightForeArm"), (18, "RightHand"),
                                (20, "Head")])]),
        ("eGroupAuxiliary", [(4000, [(4, "LeftToeBase"), (8, "RightToeBase"), (11, "LeftShoulder"),
                                     (15, "RightShoulder"), (19, "Neck")]),
                             (4500, [(98, "LeftFingerBase"), (99, "RightFingerBase"), (199, "LeftShoulderExtra"),
                                     (200, "RightShoulderExtra")])]),
        ("eGroupSpine", [(4000, [(10, "Spine1")] + [(27 + k, f"Spine{k}") for k in range(2, 10)])]),
        ("eGroupRoll", [(4000, roll_old), (4600, roll_ex), (2016500, leaves)]),
        ("eGroupSpecial", [(4000, [(70, "HipsTranslation")])]),
        ("eGroupLeftHand", hand("Left", 37, 109)),
        ("eGroupRightHand", hand("Right", 52, 124)),
        ("eGroupProps", [(4000, [(71 + k, f"Props{k}") for k in range(5)])]),
        ("eGroupGameModeParent", [(4000, [(76 + i, "GameModeParent" + n) for i, n in enumerate(
            ["LeftHipRoll", "LeftKnee", "LeftKneeRoll", "RightHipRoll", "RightKnee", "RightKneeRoll",
             "LeftShoulderRoll", "LeftElbow", "LeftElbowRoll", "RightShoulderRoll", "RightElbow",
             "RightElbowRoll"])])]),
        ("eGroupNeck", [(4500, [(99 + k, f"Neck{k}") for k in range(1, 10)])]),
        ("eGroupLeftFoot", foot("Left", 139)),
        ("eGroupRightFoot", foot("Right", 169)),
        ("eGroupFloorContact", [(4000, [(68, "LeftFloorContact"), (69, "RightFloorContact"),
                                        (96, "LeftHandFloorContact"), (97, "RightHandFloorContact")])]),
    ]


GROUP_COUNTS = [15, 9, 9, 56, 1, 30, 30, 5, 12, 9, 30, 30, 4]

# ---------------------------------------------------------------------------
# Solver properties. Types: Bool, Integer, Number, Vector, Enum, Object.

ENUMS = {
    "EPostureMode": ["Biped", "Quadruped"],
    "EOffAutoUser": ["Off", "Auto", "User"],
    "EAutoUser": ["Auto", "User"],
    "ERollExtractionMode": ["Relative", "Absolute"],
    "EFloorPivot": ["Auto", "Ankle", "Toes"],
    "EFootContactType": ["Normal", "Ankle", "ToeBase", "Hoof"],
    "EHandContactType": ["Normal", "Wrist", "FingerBase", "Hoof"],
    "EFingerContactMode": ["Sticky", "Spread", "Sticky & Spread"],
    "EContactBehaviour": ["Never Sync", "Sync On Key", "Always Sync"],
    "EHipsTranslationMode": ["World Rigid", "Body Rigid"],
}

# Flag names: "" (eStatic only), "animatable", "hidden", "notsavable".


def P(name, kind, default, flags="", enum=None):
    return {"name": name, "kind": kind, "default": default, "flags": flags, "enum": enum}


def numbers(names, default, flags="animatable"):
    return [P(n, "Number", default, flags) for n in names]


def listed(items, fallback, flags="animatable"):
    """Names with their own defaults: "Name" or ("Name", value)."""
    out = []
    for item in items:
        name, value = item if isinstance(item, tuple) else (item, fallback)
        out.append(P(name, "Number", value, flags))
    return out


def number_then_mode(names, mode_default, enum):
    out = []
    for name in names:
        out.append(P(name, "Number", 0, "animatable"))
        out.append(P(name + "Mode", "Enum", mode_default, "", enum))
    return out


def properties():
    rows = []
    rows += [P(n, "Object", None) for n in ["SourceObject", "DestinationObject", "Actor", "Character", "ControlSet"]]
    rows.append(P("PullIterationCount", "Integer", 10))
    rows.append(P("Posture", "Enum", 0, "", "EPostureMode"))
    rows.append(P("ForceActorSpace", "Bool", False))
    for name, value in [("ScaleCompensation", 100), ("HipsHeightCompensation", 0), ("AnkleHeightCompensation", 0),
                        ("AnkleProximityCompensation", 0)]:
        rows.append(P(name, "Number", value, "animatable"))
        rows.append(P(name + "Mode", "Enum", 1, "", "EOffAutoUser"))
    rows.append(P("MassCenterCompensation", "Number", 80, "animatable"))
    rows.append(P("ApplyLimits", "Bool", False))
    rows += numbers(["ChestReduction", "CollarReduction", "NeckReduction", "HeadReduction"], 0)
    rows += numbers(["ReachActorLeftAnkle", "ReachActorRightAnkle"], 100)
    rows += numbers(["ReachActorLeftKnee", "ReachActorRightKnee", "ReachActorChest", "ReachActorHead",
                     "ReachActorLeftWrist", "ReachActorRightWrist", "ReachActorLeftElbow", "ReachActorRightElbow",
                     "ReachActorLeftFingerBase", "ReachActorRightFingerBase", "ReachActorLeftToesBase",
                     "ReachActorRightToesBase", "ReachActorLeftFingerBaseRotation",
                     "ReachActorRightFingerBaseRotation", "ReachActorLeftToesBaseRotation",
                     "ReachActorRightToesBaseRotation"], 0)
    rows += numbers(["ReachActorLeftAnkleRotation", "ReachActorRightAnkleRotation"], 100)
    rows += numbers(["ReachActorHeadRotation", "ReachActorLeftWristRotation", "ReachActorRightWristRotation",
                     "ReachActorChestRotation", "ReachActorLowerChestRotation"], 0)
    rows += [P(n, "Vector", (0, 0, 0), "animatable") for n in ["HipsTOffset", "ChestTOffset"]]
    for limb in ROLL_LIMBS:
        rows.append(P(limb + "Roll", "Number", 60 if limb in ("LeftLeg", "RightLeg") else 0, "animatable"))
        rows.append(P(limb + "RollMode", "Bool", True))
    for limb in ROLL_LIMBS:
        rows.append(P(limb + "RollEx", "Number", 80 if limb in ("LeftLeg", "RightLeg") else 40, "animatable"))
        rows.append(P(limb + "RollExMode", "Bool", True))
    for k in range(1, 6):
        for limb in ROLL_LIMBS:
            rows.append(P(f"Leaf{limb}Roll{k}", "Number", 50, "animatable"))
            rows.append(P(f"Leaf{limb}Roll{k}Mode", "Bool", True))
    rows += numbers(["LeftLegFullRollExtraction", "RightLegFullRollExtraction", "LeftArmFullRollExtraction",
                     "RightArmFullRollExtraction"], 0)
    rows.append(P("RollExtractionMode", "Enum", 0, "", "ERollExtractionMode"))
    rows += [P(n, "Bool", False) for n in ["FootFloorContact", "FootAutomaticToes"]]
    rows.append(P("FootFloorPivot", "Enum", 0, "", "EFloorPivot"))
    rows += listed([("FootBottomToAnkle", 0), ("FootBackToAnkle", 4.5), ("FootMiddleToAnkle", 13),
                    ("FootFrontToMiddle", 7), ("FootInToAnkle", 5), ("FootOutToAnkle", 5), ("FootContactSize", 100)],
                   0, "")
    rows += numbers(["FootContactStiffness", "FootFingerContactRollStiffness"], 0)
    rows += [P(n, "Bool", False) for n in ["HandFloorContact", "HandAutomaticFingers"]]
    rows.append(P("HandFloorPivot", "Enum", 0, "", "EFloorPivot"))
    rows += listed([("HandBottomToWrist", 0), ("HandBackToWrist", 4.5), ("HandMiddleToWrist", 13),
                    ("HandFrontToMiddle", 7), ("HandInToWrist", 5), ("HandOutToWrist", 5), ("HandContactSize", 100)],
                   0, "")
    rows += numbers(["HandContactStiffness", "HandFingerContactRollStiffness"], 0)
    rows += listed(CTRL_PULLS, 0)
    rows += numbers(CTRL_RESISTS, 50)
    rows += numbers(["CtrlSpineStiffness", "CtrlNeckStiffness"], 0)
    rows.append(P("MirrorMode", "Bool", False))
    rows.append(P("ShoulderCorrection", "Number", 0, "animatable"))
    rows += [P(n, "Bool", False) for n in ["LeftKneeKillPitch", "RightKneeKillPitch", "LeftElbowKillPitch",
                                             "RightElbowKillPitch"]]
    rows.append(P("HipsTranslationMode", "Enum", 0, "", "EHipsTranslationMode"))
    rows.append(P("WriteReference", "Bool", False))
    rows.append(P("SyncMode", "Bool", False, "hidden"))
    rows += numbers(["Damping", "OrientationDamping"], 0)
    rows.append(P("OrientationDampingMode", "Enum", 1, "", "EOffAutoUser"))
    rows.append(P("DisplacementDamping", "Number", 0, "animatable"))
    rows.append(P("DisplacementDampingMode", "Enum", 1, "", "EOffAutoUser"))
    rows += number_then_mode(["DisplacementMemory", "HipsDisplacementDamping", "AnkleDisplacementDamping",
                              "WristDisplacementDamping"], 0, "EAutoUser")
    rows.append(P("Stabilization", "Number", 0, "animatable"))
    rows += number_then_mode(["AnkleStabilizationTime", "AnkleStabilizationPerimeter"], 0, "EAutoUser")
    rows += number_then_mode(["AnkleStabilizationAngularPerimeter", "AnkleStabilizationFloorProximity"], 1,
                             "EOffAutoUser")
    rows += number_then_mode(["AnkleStabilizationDamping"], 0, "EOffAutoUser")
    rows += number_then_mode(["AnkleStabilizationRecoveryTime"], 1, "EOffAutoUser")
    rows += [P(n, "Number", 0.5, "") for n in TIPS]
    rows.append(P("FingerSolving", "Bool", True))
    rows.append(P("FootFingerContact", "Bool", False))
    rows.append(P("FootContactType", "Enum", 0, "", "EFootContactType"))
    rows.append(P("FootFingerContactMode", "Enum", 1, "", "EFingerContactMode"))
    rows.append(P("HandFingerContact", "Bool", False))
    rows.append(P("HandContactType", "Enum", 0, "", "EHandContactType"))
    rows.append(P("HandFingerContactMode", "Enum", 1, "", "EFingerContactMode"))
    rows.append(P("ContactBehaviour", "Enum", 0, "", "EContactBehaviour"))
    rows.append(P("QivVersion", "Number", 1.0, ""))
    rows.append(P("Characterize", "Bool", True))
    rows += [P(n, "Bool", False, "notsavable") for n in ["LockXForm", "LockPick"]]
    rows += numbers(["RealisticShoulder", "CollarStiffnessX", "CollarStiffnessY", "CollarStiffnessZ"], 0)
    rows.append(P("ExtraCollarRatio", "Number", 50, "animatable"))
    rows += numbers(["LeftLegMaxExtensionAngle", "RightLegMaxExtensionAngle", "LeftArmMaxExtensionAngle",
                     "RightArmMaxExtensionAngle"], 180)
    rows += listed([("StretchStartArmsAndLegs", 90), ("StretchStopArmsAndLegs", 110)], 0)
    rows += listed(SNS, 0)
    return rows


CTRL_PULLS = ["CtrlPullLeftToeBase", "CtrlPullLeftFoot", "CtrlPullLeftKnee", "CtrlPullRightToeBase",
              "CtrlPullRightFoot", "CtrlPullRightKnee", "CtrlPullLeftFingerBase", ("CtrlPullLeftHand", 100),
              "CtrlPullLeftElbow", "CtrlPullRightFingerBase", ("CtrlPullRightHand", 100), "CtrlPullRightElbow",
              "CtrlChestPullLeftHand", "CtrlChestPullRightHand", "CtrlPullHead", "CtrlResistHipsPosition",
              ("CtrlEnforceGravity", 60), "CtrlResistHipsOrientation", "CtrlResistChestPosition",
              "CtrlResistChestOrientation"]
CTRL_RESISTS = ["CtrlResistLeftCollar", "CtrlResistRightCollar", "CtrlResistLeftKnee",
                "CtrlResistMaximumExtensionLeftKnee", "CtrlResistCompressionFactorLeftKnee", "CtrlResistRightKnee",
                "CtrlResistMaximumExtensionRightKnee", "CtrlResistCompressionFactorRightKnee", "CtrlResistLeftElbow",
                "CtrlResistMaximumExtensionLeftElbow", "CtrlResistCompressionFactorLeftElbow",
                "CtrlResistRightElbow", "CtrlResistMaximumExtensionRightElbow",
                "CtrlResistCompressionFactorRightElbow"]
TIPS = [f"{side}{part}{digit}Tip" for part in ("Hand", "Foot") for side in ("Left", "Right") for digit in DIGITS]
SNS = ["SnSScaleArmsAndLegs", "SnSReachLeftWrist", "SnSReachRightWrist", "SnSReachLeftAnkle", "SnSReachRightAnkle",
       "SnSScaleSpine", "SnSScaleSpineChildren", ("SnSSpineFreedom", 10), "SnSReachChestEnd", "SnSScaleNeck",
       ("SnSNeckFreedom", 10), "SnSReachHead"]

# The members that carry no Python attribute, and the one attribute whose
# name differs from its property's.
NO_ATTRIBUTE = re.compile(r"^Leaf.*Roll\d(Mode)?$|FullRollExtraction$")
ATTRIBUTE_NAMES = {"RightForeArmRollEx": "RightForeArmExRoll"}

# ---------------------------------------------------------------------------
# Legacy parameters: (legacy, mode property, value property, component, unit).

UNITS = ["ePropertyNoUnit", "ePropertyPercent", "ePropertySecond", "ePropertyCentimeter", "ePropertyDegree",
         "ePropertyEnum", "ePropertyReal"]


def legacy():
    rows = []

    def plain(unit, *names):
        rows.extend((n, None, n, 0, unit) for n in names)

    def with_mode(unit, *names):
        rows.extend((n, n + "Mode", n, 0, unit) for n in names)

    def switch(unit, *names):
        rows.extend((n, n, None, 0, unit) for n in names)

    def value_only(unit, legacy_name, value, component=0):
        rows.append((legacy_name, None, value, component, unit))

    def mode_only(unit, legacy_name, mode):
        rows.append((legacy_name, mode, None, 0, unit))

    def mode_and_value(unit, legacy_name, mode, value):
        rows.append((legacy_name, mode, value, 0, unit))

    plain("Real", "PullIterationCount")
    plain("Enum", "Posture")
    switch("NoUnit", "ForceActorSpace")
    with_mode("Real", "ScaleCompensation")
    with_mode("Centimeter", "HipsHeightCompensation", "AnkleHeightCompensation", "AnkleProximityCompensation")
    plain("Real", "MassCenterCompensation")
    switch("NoUnit", "ApplyLimits")
    plain("Percent", "ChestReduction", "CollarReduction", "NeckReduction", "HeadReduction")
    for name in ["FootContactStiffness", "HandContactStiffness", "FootFingerContactRollStiffness",
                 "HandFingerContactRollStiffness"]:
        value_only("Percent", "Param" + name, name)
    plain("Percent", "ReachActorLeftAnkle", "ReachActorRightAnkle", "ReachActorLeftKnee", "ReachActorRightKnee",
          "ReachActorChest", "ReachActorHead", "ReachActorLeftWrist", "ReachActorRightWrist", "ReachActorLeftElbow",
          "ReachActorRightElbow", "ReachActorRightFingerBase", "ReachActorLeftFingerBase", "ReachActorRightToesBase",
          "ReachActorLeftToesBase", "ReachActorRightFingerBaseRotation", "ReachActorLeftFingerBaseRotation",
          "ReachActorRightToesBaseRotation", "ReachActorLeftToesBaseRotation")
    # Files carry this name with its repeated "Rotation".
    value_only("Percent", "ReachActorLeftAnkleRotationRotation", "ReachActorLeftAnkleRotation")
    plain("Percent", "ReachActorRightAnkleRotation", "ReachActorHeadRotation", "ReachActorLeftWristRotation",
          "ReachActorRightWristRotation", "ReachActorChestRotation", "ReachActorLowerChestRotation")
    for vector in ("HipsTOffset", "ChestTOffset"):
        for component, axis in enumerate("XYZ"):
            value_only("Centimeter", vector + axis, vector, component)
    with_mode("Percent", *[limb + "RollEx" for limb in ROLL_LIMBS])
    with_mode("Percent", *[limb + "Roll" for limb in ROLL_LIMBS])
    mode_and_value("NoUnit", "FloorContact", "FootFloorContact", "FootFloorContact")
    mode_only("NoUnit", "AutomaticToes", "FootAutomaticToes")
    plain("Enum", "RollExtractionMode")
    value_only("Enum", "FloorPivot", "FootFloorPivot")
    plain("Centimeter", "FootBottomToAnkle", "FootBackToAnkle", "FootMiddleToAnkle", "FootFrontToMiddle",
          "FootInToAnkle", "FootOutToAnkle")
    value_only("Real", "ContactSize", "FootContactSize")
    mode_and_value("NoUnit", "HandFloorContact", "HandFloorContact", "HandFloorContact")
    mode_only("NoUnit", "AutomaticFingers", "HandAutomaticFingers")
    plain("Enum", "HandFloorPivot")
    plain("Centimeter", "HandBottomToWrist", "HandBackToWrist", "HandMiddleToWrist", "HandFrontToMiddle",
          "HandInToWrist", "HandOutToWrist", "HandContactSize", *TIPS)
    switch("NoUnit", "FingerSolving")
    mode_and_value("NoUnit", "FootFingerContact", "FootFingerContact", "FootFingerContact")
    plain("Enum", "FootContactType", "FootFingerContactMode")
    mode_and_value("NoUnit", "HandFingerContact", "HandFingerContact", "HandFingerContact")
    plain("Enum", "HandContactType", "HandFingerContactMode")
    plain("Percent", *[n if isinstance(n, str) else n[0] for n in CTRL_PULLS], *CTRL_RESISTS)
    value_only("Percent", "ParamCtrlSpineStiffness", "CtrlSpineStiffness")
    value_only("Percent", "ParamCtrlNeckStiffness", "CtrlNeckStiffness")
    mode_only("NoUnit", "Mirror", "MirrorMode")
    plain("Percent", "ShoulderCorrection")
    switch("NoUnit", "LeftKneeKillPitch", "RightKneeKillPitch", "LeftElbowKillPitch", "RightElbowKillPitch")
    plain("Enum", "HipsTranslationMode")
    switch("NoUnit", "WriteReference", "SyncMode")
    plain("Real", "Damping")
    mode_and_value("Second", "Orientation", "OrientationDampingMode", "OrientationDamping")
    mode_and_value("Real", "Displacement", "DisplacementDampingMode", "DisplacementDamping")
    with_mode("Second", "DisplacementMemory")
    with_mode("Real", "HipsDisplacementDamping", "AnkleDisplacementDamping", "WristDisplacementDamping")
    plain("Real", "Stabilization")
    with_mode("Second", "AnkleStabilizationTime")
    with_mode("Centimeter", "AnkleStabilizationPerimeter")
    with_mode("Degree", "AnkleStabilizationAngularPerimeter")
    with_mode("Centimeter", "AnkleStabilizationFloorProximity")
    with_mode("Second", "AnkleStabilizationDamping", "AnkleStabilizationRecoveryTime")
    plain("NoUnit", "ContactBehaviour")
    # A second block of this legacy name, kept as files carry it.
    value_only("Real", "ShoulderCorrection", "RealisticShoulder")
    plain("Real", "CollarStiffnessX", "CollarStiffnessY", "CollarStiffnessZ")
    plain("Percent", "ExtraCollarRatio")
    plain("Real", "LeftLegMaxExtensionAngle", "RightLegMaxExtensionAngle", "LeftArmMaxExtensionAngle",
          "RightArmMaxExtensionAngle", "StretchStartArmsAndLegs", "StretchStopArmsAndLegs")
    plain("Percent", *[n if isinstance(n, str) else n[0] for n in SNS])
    with_mode("Percent", *[f"Leaf{limb}Roll{k}" for k in range(1, 6) for limb in ROLL_LIMBS])
    plain("Percent", "LeftLegFullRollExtraction", "RightLegFullRollExtraction", "LeftArmFullRollExtraction",
          "RightArmFullRollExtraction")
    return rows


# ---------------------------------------------------------------------------
# Output.

KIND_ENUM = {"Bool": "eBool", "Integer": "eInteger", "Number": "eNumber", "Vector": "eVector", "Enum": "eEnum",
             "Object": "eObject"}
FLAG_ENUM = {"": "0", "animatable": "OzmPropertyFlags::eAnimatable", "hidden": "OzmPropertyFlags::eHidden",
             "notsavable": "OzmPropertyFlags::eNotSavable"}
HEADER = "// Generated by scripts/gen_character_tables.py; do not edit.\n"


def c_text(text):
    return "nullptr" if text is None else '"' + text + '"'


def c_number(value):
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def member_type(row):
    kind = row["kind"]
    if kind == "Enum":
        return f"OzmPropertyT<{row['enum']}>"
    return {"Bool": "OzmPropertyBool1", "Integer": "OzmPropertyInteger1", "Number": "OzmPropertyDouble1",
            "Vector": "OzmPropertyDouble3", "Object": "OzmPropertyOzmReference"}[kind]


def sip_type(row):
    if row["kind"] == "Enum":
        return "OzmPropertyOzmCharacter" + row["enum"]
    return member_type(row)


def write_tables(group_list, props, legacy_rows):
    out = [HEADER]
    out.append("// Node-id groups: id, name, version.")
    for group, runs in group_list:
        out.append(f"constexpr GroupElement k{group[1:]}[] = {{")
        for version, entries in runs:
            for node, name in entries:
                out.append(f'    {{{node}, "{name}", {version}}},')
        out.append("};")
    out.append("constexpr const GroupElement* kGroups[] = {" +
               ", ".join(f"k{g[1:]}" for g, _ in group_list) + "};")
    out.append("constexpr int kGroupCounts[] = {" + ", ".join(
        f"int(std::size(k{g[1:]}))" for g, _ in group_list) + "};")
    out.append("")
    out.append("// Enumeration value names, each list ending in a null.")
    for name, values in ENUMS.items():
        out.append(f"constexpr const char* kEnum{name[1:]}[] = {{" + ", ".join(c_text(v) for v in values) +
                   ", nullptr};")
    out.append("")
    out.append("// Solver properties in creation order: name, kind, flag, default, value names, member.")
    out.append("#define OZM_CHARACTER_MEMBER(name) offsetof(OzmCharacterProperties, name)")
    out.append("constexpr PropertyRow kPropertyRows[] = {")
    for row in props:
        default = row["default"]
        if row["kind"] == "Object":
            values = (0, 0, 0)
        elif row["kind"] == "Vector":
            values = default
        else:
            values = (float(default), 0, 0)
        enum = f"kEnum{row['enum'][1:]}" if row["enum"] else "nullptr"
        out.append(f'    {{"{row["name"]}", PropertyKind::{KIND_ENUM[row["kind"]]}, {FLAG_ENUM[row["flags"]]}, '
                   f'{{{", ".join(c_number(v) for v in values)}}}, {enum}, OZM_CHARACTER_MEMBER({row["name"]})}},')
    out.append("};")
    out.append("#undef OZM_CHARACTER_MEMBER")
    out.append("")
    out.append("// Legacy parameters: legacy name, mode property, value property, component, unit.")
    out.append("constexpr LegacyRow kLegacyRows[] = {")
    for name, mode, value, component, unit in legacy_rows:
        out.append(f"    {{{c_text(name)}, {c_text(mode)}, {c_text(value)}, {component}, "
                   f"OzmCharacterProperties::{UNITS[['NoUnit', 'Percent', 'Second', 'Centimeter', 'Degree', 'Enum', 'Real'].index(unit)]}}},")
    out.append("};")
    return "\n".join(out) + "\n"


def write_members(props):
    out = [HEADER.rstrip(), "// The solver property members, in creation order (inside OzmCharacterProperties)."]
    for row in props:
        out.append(f"{member_type(row)} {row['name']};")
    return "\n".join(out) + "\n"


def sip_attributes(props):
    lines = []
    for row in props:
        if NO_ATTRIBUTE.search(row["name"]):
            continue
        name = row["name"]
        attribute = ATTRIBUTE_NAMES.get(name)
        annotation = f"/PyName={attribute}, NoSetter/" if attribute else "/NoSetter/"
        lines.append(f"    {sip_type(row)} {name} {annotation};")
    return lines


def replace_block(path, lines):
    begin = "    // ---- generated attributes (scripts/gen_character_tables.py)"
    end = "    // ---- end of generated attributes"
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    start = text.index(begin)
    stop = text.index(end)
    text = text[:start] + begin + "\n" + "\n".join(lines) + "\n" + text[stop:]
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def check(group_list, props, legacy_rows, notes_path):
    with open(notes_path, encoding="utf-8") as handle:
        notes = handle.read()
    known = {name for _, runs in group_list for _, entries in runs for _, name in entries}
    known |= {row["name"] for row in props}
    known |= {v for values in ENUMS.values() for v in values}
    known |= {text for row in legacy_rows for text in row[:3] if text}
    known |= {"Reference"}
    missing = sorted({q for q in re.findall(r'"([A-Za-z][A-Za-z0-9 &]*)"', notes)} - known)
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", help="text whose quoted names must all appear in the tables")
    args = parser.parse_args()

    group_list = groups()
    props = properties()
    legacy_rows = legacy()

    counts = [sum(len(e) for _, e in runs) for _, runs in group_list]
    assert counts == GROUP_COUNTS, counts
    ids = sorted(node for _, runs in group_list for _, entries in runs for node, _ in entries)
    assert ids == [i for i in range(241) if i != 67], "every id but 67 once"
    assert len(props) == 320, len(props)
    assert len({row["name"] for row in props}) == 320
    assert len(legacy_rows) == 243, len(legacy_rows)
    attributes = sip_attributes(props)
    assert len(attributes) == 236, len(attributes)

    folder = os.path.join(ROOT, "src", "animation", "character")
    with open(os.path.join(folder, "character_tables.inc"), "w", encoding="utf-8") as handle:
        handle.write(write_tables(group_list, props, legacy_rows))
    with open(os.path.join(folder, "character_property_members.inc"), "w", encoding="utf-8") as handle:
        handle.write(write_members(props))
    replace_block(os.path.join(ROOT, "python", "sip", "animation", "character.sip"), attributes)

    if args.check:
        missing = check(group_list, props, legacy_rows, args.check)
        if missing:
            print("not in the tables:", ", ".join(missing))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
