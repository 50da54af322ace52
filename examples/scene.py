"""Build a small scene through the ozm module and evaluate its transforms."""

import ozm
from ozm import OzmDouble3, OzmManager, OzmNode, OzmNull, OzmScene

manager = OzmManager.Create()
scene = OzmScene.Create(manager, "Example")
root = scene.GetRootNode()

# A three-level arm: each joint is moved and turned relative to its parent.
parent = root
for level, name in enumerate(["Shoulder", "Elbow", "Wrist"]):
    joint = OzmNode.Create(scene, name)
    joint.LclTranslation.Set(OzmDouble3(10.0, 0.0, 0.0) if level else OzmDouble3(0.0, 5.0, 0.0))
    joint.LclRotation.Set(OzmDouble3(0.0, 0.0, 30.0))
    joint.SetNodeAttribute(OzmNull.Create(scene, name + "Marker"))
    parent.AddChild(joint)
    parent = joint

wrist = scene.FindNodeByName("Wrist")
world = wrist.EvaluateGlobalTransform()
print("scene '%s' holds %d nodes" % (scene.GetName(), scene.GetNodeCount()))
print("wrist in world space: (%.3f, %.3f, %.3f)" % tuple(world.GetT()[i] for i in range(3)))
print("wrist attribute:", type(wrist.GetNodeAttribute()).__name__)

settings = scene.GetGlobalSettings()
print("scene unit:", settings.GetSystemUnit().GetScaleFactorAsString(), "| time mode:", settings.GetTimeMode())

manager.Destroy()
print("ozm on SIP", ozm.SIP_VERSION_STR)
