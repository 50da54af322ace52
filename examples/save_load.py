"""Build a small scene (nodes, a material, a keyed translation curve), save
it as a binary and as an ASCII OZM file, load both back into a fresh manager
and print what was loaded."""

import shutil
import tempfile
from pathlib import Path

from ozm import (OzmAnimLayer, OzmAnimStack, OzmDouble3, OzmDoubleDT, OzmExporter, OzmImporter, OzmManager, OzmNode,
                 OzmNull, OzmProperty, OzmPropertyDouble1, OzmPropertyFlags, OzmScene, OzmSurfacePhong, OzmTime)

BINARY, ASCII = 0, 1  # the native writer formats of a manager's registry


def build(manager):
    scene = OzmScene.Create(manager, "Example")
    arm = OzmNode.Create(scene, "Arm")
    arm.LclTranslation.Set(OzmDouble3(0.0, 5.0, 0.0))
    scene.GetRootNode().AddChild(arm)
    hand = OzmNode.Create(scene, "Hand")
    hand.SetNodeAttribute(OzmNull.Create(scene, "HandMarker"))
    arm.AddChild(hand)
    weight = OzmProperty.Create(hand, OzmDoubleDT, "Weight")
    weight.ModifyFlag(OzmPropertyFlags.EFlags.eUserDefined, True)
    weight.Set(0.75)
    hand.AddMaterial(OzmSurfacePhong.Create(scene, "Skin"))

    # The arm slides along X over two seconds.
    stack = OzmAnimStack.Create(scene, "Take 001")
    layer = OzmAnimLayer.Create(scene, "Base Layer")
    stack.AddMember(layer)
    curve = arm.LclTranslation.GetCurve(layer, "X", True)
    curve.KeyModifyBegin()
    for second, value in ((0.0, 0.0), (2.0, 8.0)):
        time = OzmTime()
        time.SetSecondDouble(second)
        index, _ = curve.KeyAdd(time)
        curve.KeySetValue(index, value)
    curve.KeyModifyEnd()
    return scene


def show(node, depth=0):
    t = node.LclTranslation.Get()
    print("  " * depth + "%s  translation (%g, %g, %g)" % (node.GetName(), t[0], t[1], t[2]))
    for i in range(node.GetChildCount()):
        show(node.GetChild(i), depth + 1)


folder = Path(tempfile.mkdtemp(prefix="ozm-example-"))
try:
    manager = OzmManager.Create()
    scene = build(manager)
    for form, name in ((BINARY, "binary"), (ASCII, "ascii")):
        path = folder / ("scene-%s.ozm" % name)
        exporter = OzmExporter.Create(manager, "")
        exporter.Initialize(str(path), form)
        if not exporter.Export(scene):
            raise SystemExit("save failed: " + exporter.GetStatus().GetErrorString())
        print("saved %s (%d bytes)" % (path.name, path.stat().st_size))
    manager.Destroy()

    for name in ("binary", "ascii"):
        path = folder / ("scene-%s.ozm" % name)
        manager = OzmManager.Create()
        loaded = OzmScene.Create(manager, "")
        importer = OzmImporter.Create(manager, "")
        if not (importer.Initialize(str(path)) and importer.Import(loaded)):
            raise SystemExit("load failed: " + importer.GetStatus().GetErrorString())
        major, minor, revision = importer.GetFileVersion()
        print("loaded %s, file version %d.%d.%d:" % (path.name, major, minor, revision))
        show(loaded.GetRootNode(), 1)
        hand = loaded.FindNodeByName("Hand")
        print("    Hand.Weight =", OzmPropertyDouble1(hand.FindProperty("Weight")).Get())
        print("    Hand material:", hand.GetMaterial(0).GetName(), "of", loaded.GetMaterialCount(), "in the scene")
        arm = loaded.FindNodeByName("Arm")
        layer = loaded.GetCurrentAnimationStack().GetMember(0)
        print("    Arm.X keys:", arm.LclTranslation.GetCurve(layer, "X").KeyGetCount())
        halfway = OzmTime()
        halfway.SetSecondDouble(1.0)
        print("    Arm.X at 1 s = %g" % arm.EvaluateLocalTranslation(halfway)[0])
        manager.Destroy()
finally:
    shutil.rmtree(folder)
