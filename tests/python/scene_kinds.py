"""Scenes the file tests share: builders that each add one family of object
kinds to a scene, a scene that holds every kind the SDK has, and a
snapshot of everything an object keeps in its properties and connections."""

import ozm
from ozm import (
    OzmAnimCurve,
    OzmAnimCurveDef,
    OzmAnimLayer,
    OzmAnimStack,
    OzmAudio,
    OzmAudioLayer,
    OzmCamera,
    OzmCameraStereo,
    OzmCameraSwitcher,
    OzmDisplayLayer,
    OzmDistance,
    OzmDocument,
    OzmDocumentInfo,
    OzmLight,
    OzmLODGroup,
    OzmMarker,
    OzmMatrix,
    OzmMesh,
    OzmNode,
    OzmNull,
    OzmPose,
    OzmScene,
    OzmSelectionNode,
    OzmSelectionSet,
    OzmSkeleton,
    OzmSurfacePhong,
    OzmTime,
    OzmTimeSpan,
)
from ozm import OzmLayerElement as Element

SECOND = 46186158000
SOUND = b"RIFF\x10\x00\x00\x00WAVEfmt sound bytes \x01\x02\x03"


def t(seconds):
    return OzmTime(int(seconds * SECOND))


def seconds(value):
    time = OzmTime()
    time.SetSecondDouble(value)
    return time


def members(scene):
    """The scene's objects by (class name, name), the first of each."""
    found = {}
    for i in range(scene.GetSrcObjectCount()):
        obj = scene.GetSrcObject(i)
        found.setdefault((obj.GetClassId().GetName(), obj.GetName()), obj)
    return found


def add_node(scene, parent, name, attribute=None):
    node = OzmNode.Create(scene, name)
    parent.AddChild(node)
    if attribute is not None:
        node.SetNodeAttribute(attribute)
    return node


def matrix(offset):
    m = OzmMatrix()
    for row in range(4):
        for column in range(4):
            m.Set(row, column, offset + row * 4 + column * 0.5)
    return m


def add_scene_content(scene):
    """Every node attribute, two poses, a selection, a blend shape, a
    position constraint, a character and a display layer."""
    root = scene.GetRootNode()
    add_node(scene, root, "nullNode", OzmNull.Create(scene, "null"))

    parent = root
    skeleton_nodes = []
    for kind in (OzmSkeleton.EType.eRoot, OzmSkeleton.EType.eLimb, OzmSkeleton.EType.eLimbNode,
                 OzmSkeleton.EType.eEffector):
        bone = OzmSkeleton.Create(scene, f"bone{kind.name}")
        bone.SetSkeletonType(kind)
        bone.Size.Set(12.5)
        parent = add_node(scene, parent, f"joint{kind.name}", bone)
        skeleton_nodes.append(parent)

    camera = OzmCamera.Create(scene, "camera")
    camera.SetApertureMode(OzmCamera.EApertureMode.eFocalLength)
    camera.SetApertureWidth(1.25)
    camera.SetApertureHeight(0.75)
    camera.SetFormat(OzmCamera.EFormat.eHD)
    camera.Position.Set(ozm.OzmDouble3(1, 2, 3))
    camera.OrthoZoom.Set(2.5)
    camera.ShowAudio.Set(True)
    add_node(scene, root, "cameraNode", camera)

    stereo = OzmCameraStereo.Create(scene, "stereo")
    stereo_node = add_node(scene, root, "stereoNode", stereo)
    for side in ("Left", "Right"):
        eye = OzmCamera.Create(scene, f"eye{side}")
        add_node(scene, stereo_node, f"eye{side}Node", eye)
        getattr(stereo, f"Set{side}Camera")(eye)

    switcher = OzmCameraSwitcher.Create(scene, "switcher")
    switcher.SetDefaultCameraIndex(2)
    add_node(scene, root, "switcherNode", switcher)

    for kind in (OzmLight.EType.ePoint, OzmLight.EType.eDirectional, OzmLight.EType.eSpot, OzmLight.EType.eArea,
                 OzmLight.EType.eVolume):
        light = OzmLight.Create(scene, f"light{kind.name}")
        light.LightType.Set(kind.value)
        light.InnerAngle.Set(20.0)
        light.OuterAngle.Set(40.0)
        add_node(scene, root, f"light{kind.name}Node", light)

    for kind in (OzmMarker.EType.eStandard, OzmMarker.EType.eOptical, OzmMarker.EType.eEffectorFK,
                 OzmMarker.EType.eEffectorIK):
        marker = OzmMarker.Create(scene, f"marker{kind.name}")
        marker.SetType(kind)
        marker.Size.Set(3.0)
        add_node(scene, root, f"marker{kind.name}Node", marker)

    lod = OzmLODGroup.Create(scene, "lod")
    lod.AddThreshold(OzmDistance(10.0, "cm"))
    lod.AddDisplayLevel(OzmLODGroup.EDisplayLevel.eShow)
    lod_node = add_node(scene, root, "lodNode", lod)
    add_node(scene, lod_node, "lodLevel0")

    bind = OzmPose.Create(scene, "bind")
    bind.SetIsBindPose(True)
    rest = OzmPose.Create(scene, "rest")
    for index, node in enumerate(skeleton_nodes):
        assert bind.Add(node, matrix(index)) == index
        assert rest.Add(node, matrix(10 + index), index % 2 == 1) == index

    selected = OzmSelectionNode.Create(scene, "partial")
    selected.SetSelectionObject(lod_node)
    selected.mIsTheNodeInSet = True
    for values, attribute in (((1, 2, 3), "mVertexIndexArray"), ((4,), "mEdgeIndexArray"),
                              ((5, 6), "mPolygonIndexArray")):
        for value in values:
            getattr(selected, attribute).Add(value)
    selection = OzmSelectionSet.Create(scene, "selection")
    selection.SelectionSetAnnotation.Set(ozm.OzmString("picked"))
    selection.AddMember(selected)
    selection.AddMember(skeleton_nodes[0])

    geometry = ozm.OzmGeometry.Create(scene, "geometry")
    add_node(scene, root, "geometryNode", geometry)
    blend_shape = ozm.OzmBlendShape.Create(scene, "blendShape")
    geometry.AddDeformer(blend_shape)
    channel = ozm.OzmBlendShapeChannel.Create(scene, "channel")
    blend_shape.AddBlendShapeChannel(channel)
    channel.AddTargetShape(ozm.OzmShape.Create(scene, "smile"))
    channel.DeformPercent.Set(40.0)

    constraint = ozm.OzmConstraintPosition.Create(scene, "follow")
    constraint.SetConstrainedObject(members(scene)[("OzmNode", "nullNode")])
    constraint.AddConstraintSource(members(scene)[("OzmNode", "cameraNode")])

    ozm.OzmCharacter.Create(scene, "hero").LeftLegRoll.Set(30.0)

    layer = OzmDisplayLayer.Create(scene, "layer")
    layer.AddMember(skeleton_nodes[1])
    return scene


# (name, data type, value)
USER_PROPERTIES = [
    ("UserBool", ozm.OzmBoolDT, True),
    ("UserInt", ozm.OzmIntDT, -7),
    ("UserFloat", ozm.OzmFloatDT, 0.5),
    ("UserDouble", ozm.OzmDoubleDT, 1.0 / 3.0),
    ("UserDouble3", ozm.OzmDouble3DT, ozm.OzmDouble3(1.5, -2.25, 1e-12)),
    ("UserDouble4", ozm.OzmDouble4DT, ozm.OzmDouble4(1, 2, 3, 4)),
    ("UserMatrix", ozm.OzmDouble4x4DT, ozm.OzmAMatrix()),
    ("UserString", ozm.OzmStringDT, "a | \"quoted\", 3.5\nline"),
    ("UserTime", ozm.OzmTimeDT, ozm.OzmTime(123456789)),
    ("UserColor", ozm.OzmColor3DT, ozm.OzmDouble3(0.25, 0.5, 0.75)),
]


def add_rig_and_documents(manager, scene):
    """A two-bone skeleton and a null, user properties of every value kind
    on the spine, the scene's information with a thumbnail, a nested
    document with its own information and a member, and the current take."""
    hips = OzmNode.Create(scene, "hips")
    scene.GetRootNode().AddChild(hips)
    hips.SetNodeAttribute(OzmSkeleton.Create(scene, "hipsBone"))
    spine = OzmNode.Create(scene, "spine")
    hips.AddChild(spine)
    spine.SetNodeAttribute(OzmSkeleton.Create(scene, "spineBone"))
    locator = OzmNode.Create(scene, "locator")
    scene.GetRootNode().AddChild(locator)
    locator.SetNodeAttribute(OzmNull.Create(scene, "locatorNull"))
    locator.LclTranslation.Set(ozm.OzmDouble3(10.0, 20.5, -3.0))
    for name, data_type, value in USER_PROPERTIES:
        prop = ozm.OzmProperty.Create(spine, data_type, name)
        prop.ModifyFlag(ozm.OzmPropertyFlags.EFlags.eUserDefined, True)
        assert prop.Set(value), name
    info = OzmDocumentInfo.Create(manager, "")
    info.mTitle = ozm.OzmString("Harbour")
    info.mAuthor = ozm.OzmString("someone")
    info.mKeywords = ozm.OzmString("boats, water")
    info.mComment = ozm.OzmString("line one\nline two")
    preview = ozm.OzmThumbnail.Create(manager, "preview")
    preview.SetDataFormat(ozm.OzmThumbnail.EDataFormat.eRGBA_32)
    preview.SetSize(ozm.OzmThumbnail.EImageSize.e64x64)
    info.SetSceneThumbnail(preview)
    scene.SetDocumentInfo(info)
    scene.ActiveAnimStackName.Set("Take 001")
    library = OzmDocument.Create(scene, "Library")
    library_info = OzmDocumentInfo.Create(manager, "")
    library_info.mTitle = ozm.OzmString("Parts")
    library.SetDocumentInfo(library_info)
    OzmNode.Create(library, "mast")
    return scene


M = Element.EMappingMode
R = Element.EReferenceMode


def add_skinned_mesh(scene):
    """A quad and a triangle with normals and UVs, skinned to one bone and
    with one blend-shape target that moves point 3."""
    mesh = OzmMesh.Create(scene, "shapeMesh")
    node = OzmNode.Create(scene, "shape")
    node.SetNodeAttribute(mesh)
    scene.GetRootNode().AddChild(node)
    mesh.InitControlPoints(5)
    for i in range(5):
        mesh.SetControlPointAt(ozm.OzmVector4(i, i * i, -i, 0), i)
    for polygon in ((0, 1, 2, 3), (3, 2, 4)):
        mesh.BeginPolygon()
        for corner in polygon:
            mesh.AddPolygon(corner)
        mesh.EndPolygon()
    layer = mesh.GetLayer(mesh.CreateLayer())
    normals = ozm.OzmLayerElementNormal.Create(mesh, "normals")
    normals.SetMappingMode(M.eByControlPoint)
    for i in range(5):
        normals.GetDirectArray().Add(ozm.OzmVector4(0, 0, 1, 0))
    layer.SetNormals(normals)
    uvs = ozm.OzmLayerElementUV.Create(mesh, "map1")
    uvs.SetMappingMode(M.eByPolygonVertex)
    uvs.SetReferenceMode(R.eIndexToDirect)
    uvs.GetDirectArray().Add(ozm.OzmVector2(0.5, 0.25))
    for _ in range(7):
        uvs.GetIndexArray().Add(0)
    layer.SetUVs(uvs)

    bone = OzmNode.Create(scene, "bone")
    scene.GetRootNode().AddChild(bone)
    skin = ozm.OzmSkin.Create(scene, "skin")
    mesh.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(scene, "cluster")
    cluster.SetLink(bone)
    cluster.AddControlPointIndex(4, 0.5)
    skin.AddCluster(cluster)

    blend = ozm.OzmBlendShape.Create(scene, "blend")
    mesh.AddDeformer(blend)
    target = ozm.OzmShape.Create(scene, "raised")
    target.SetLegacyStyle(False)
    target.InitControlPoints(5)
    for i in range(5):
        target.SetControlPointAt(mesh.GetControlPointAt(i), i)
    target.SetControlPointAt(ozm.OzmVector4(3, 9, 7, 0), 3)
    channel = ozm.OzmBlendShapeChannel.Create(scene, "raise")
    channel.AddTargetShape(target)
    blend.AddBlendShapeChannel(channel)
    return mesh


def add_surfaces(scene):
    """NURBS geometry of every kind with its data: a curve, a surface with
    a 2D curve on it, an older-kind surface, a patch, a trimmed surface of
    two regions, a line with two pieces, and a weighted map between the
    two surfaces."""
    def weighted(geometry, count):
        for i in range(count):
            geometry.SetControlPointAt(ozm.OzmVector4(i % 3, i // 3, 0.5 * i, 1 + (i % 2) * 0.5), i)

    curve = ozm.OzmNurbsCurve.Create(scene, "nurbsCurve")
    curve.SetOrder(3)
    curve.InitControlPoints(4, ozm.OzmNurbsCurve.EType.eOpen)
    weighted(curve, 4)
    add_node(scene, scene.GetRootNode(), "nurbsCurveNode", curve)

    surface = ozm.OzmNurbsSurface.Create(scene, "nurbsSurface")
    surface.SetOrder(2, 2)
    surface.InitControlPoints(3, ozm.OzmNurbsSurface.EType.eOpen, 2, ozm.OzmNurbsSurface.EType.eOpen)
    weighted(surface, 6)
    add_node(scene, scene.GetRootNode(), "nurbsSurfaceNode", surface)
    trace = ozm.OzmNurbsCurve.Create(scene, "trace")
    trace.SetOrder(2)
    trace.SetDimension(ozm.OzmNurbsCurve.EDimension.e2D)
    trace.InitControlPoints(2, ozm.OzmNurbsCurve.EType.eOpen)
    weighted(trace, 2)
    surface.AddCurveOnSurface(add_node(scene, scene.GetRootNode(), "traceNode", trace))

    nurbs = ozm.OzmNurbs.Create(scene, "olderNurbs")
    nurbs.SetOrder(2, 1)
    nurbs.InitControlPoints(3, ozm.OzmNurbs.EType.eOpen, 2, ozm.OzmNurbs.EType.eClosed)
    weighted(nurbs, 6)
    nurbs.SetUKnotVector([0, 0, 1, 2, 2])
    nurbs.SetVKnotVector([0, 1, 2, 3])
    add_node(scene, scene.GetRootNode(), "olderNurbsNode", nurbs)

    patch = ozm.OzmPatch.Create(scene, "bezierPatch")
    patch.InitControlPoints(2, ozm.OzmPatch.EType.eBezier, 2, ozm.OzmPatch.EType.eBSpline)
    weighted(patch, 4)
    patch.SetVCapped(True, False)
    add_node(scene, scene.GetRootNode(), "bezierPatchNode", patch)

    trimmed = ozm.OzmTrimNurbsSurface.Create(scene, "trimmedSurface")
    base = ozm.OzmNurbsSurface.Create(scene, "trimmedBase")
    base.InitControlPoints(2, ozm.OzmNurbsSurface.EType.eOpen, 2, ozm.OzmNurbsSurface.EType.eOpen)
    weighted(base, 4)
    trimmed.SetNurbsSurface(base)
    for name in ("outerLoop", "holeLoop", "islandLoop"):
        boundary = ozm.OzmBoundary.Create(scene, name)
        loop = ozm.OzmNurbsCurve.Create(scene, name + "Curve")
        loop.SetOrder(2)
        loop.InitControlPoints(3, ozm.OzmNurbsCurve.EType.eOpen)
        weighted(loop, 3)
        boundary.AddCurve(loop)
        if name == "islandLoop":
            trimmed.EndTrimRegion()
        trimmed.AddBoundary(boundary)
    add_node(scene, scene.GetRootNode(), "trimmedSurfaceNode", trimmed)

    line = ozm.OzmLine.Create(scene, "polyline")
    line.InitControlPoints(3)
    for i in (0, 1, 2, 0):
        line.AddPointIndex(i)
    line.AddEndPoint(1)
    line.AddEndPoint(3)
    add_node(scene, scene.GetRootNode(), "polylineNode", line)

    mapping = ozm.OzmWeightedMapping(6, 6)
    mapping.Add(0, 5, 0.5)
    mapping.Add(3, 1, 1.0)
    weighted_map = ozm.OzmGeometryWeightedMap.Create(scene, "surfaceMap")
    weighted_map.SetValues(mapping)
    weighted_map.ConnectSrcObject(surface)
    weighted_map.ConnectDstObject(nurbs)


Interp = OzmAnimCurveDef.EInterpolationType
Tangent = OzmAnimCurveDef.ETangentMode
Weighted = OzmAnimCurveDef.EWeightedMode


def add_animation(scene, sound_path=""):
    """A take of two layers: translation keyed in the base layer, rotation
    and scaling in the top one, each channel with another tangent kind; a
    few curves outside any node; an audio layer with one clip. Answers the
    node and the curves by name."""
    node = OzmNode.Create(scene, "box")
    scene.GetRootNode().AddChild(node)
    stack = OzmAnimStack.Create(scene, "Take 1")
    stack.SetLocalTimeSpan(OzmTimeSpan(t(0), t(3)))
    layers = {}
    for name, weight in (("base", 100.0), ("top", 60.0)):
        layer = OzmAnimLayer.Create(scene, name)
        layer.Weight.Set(weight)
        stack.AddMember(layer)
        layers[name] = layer

    curves = {}
    kinds = {
        "constant": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationConstant),
        "linear": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationLinear),
        "auto": lambda c, i, v: c.KeySet(i, t(i), v),
        "user": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic, Tangent.eTangentUser, 0.5, -0.25,
                                         Weighted.eWeightedAll, 0.2, 0.6),
        "tcb": lambda c, i, v: c.KeySetTCB(i, t(i), v, 0.5, -0.25, 0.3),
        "break": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic, Tangent.eTangentBreak, 1.5, -2.0),
        "auto_break": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic, Tangent.eTangentAutoBreak),
        "clamp": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic, Tangent.eTangentGenericClamp),
        "time_independent": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic,
                                                     Tangent.eTangentGenericTimeIndependent),
        "clamp_progressive": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic,
                                                      Tangent.eTangentGenericClampProgressive),
    }
    for name, set_key in kinds.items():
        curve = OzmAnimCurve.Create(scene, name)
        curve.KeyModifyBegin()
        for i, value in enumerate([0.0, 2.0, -1.0, 3.0]):
            set_key(curve, i, value)
        curve.KeyModifyEnd()
        curves[name] = curve
    # A curve without keys still has a record, so it and its connections survive.
    curves["empty"] = OzmAnimCurve.Create(scene, "empty")
    channels = (
        ("base", node.LclTranslation, ["auto", "user", "tcb"]),
        ("top", node.LclRotation, ["constant", "break", "auto_break"]),
        ("top", node.LclScaling, ["clamp", "time_independent", "clamp_progressive"]),
    )
    for layer, prop, names in channels:
        curve_node = layers[layer].CreateCurveNode(prop)
        for channel, name in enumerate(names):
            curve_node.ConnectToChannel(curves[name], channel)

    music = OzmAudioLayer.Create(scene, "music")
    stack.AddMember(music)
    clip = OzmAudio.Create(scene, "beat")
    clip.SetFileName(str(sound_path))
    clip.SetClipIn(t(1))
    music.AddMember(clip)
    return node, curves


WORKFLOW_KEYS = ((0.0, 0.0), (1.0, 10.0), (2.0, 4.0))


def add_material_workflow(scene):
    """A mesh with normals and UVs on a node, a Phong material on the node
    and a keyed translation curve made through the property."""
    mesh = OzmMesh.Create(scene, "quadMesh")
    mesh.InitControlPoints(4)
    for index, (x, y) in enumerate(((0, 0), (1, 0), (1, 1), (0, 1))):
        mesh.SetControlPointAt(ozm.OzmVector4(x, y, 0, 1), index)
    mesh.BeginPolygon()
    for corner in range(4):
        mesh.AddPolygon(corner)
    mesh.EndPolygon()
    layer = mesh.GetLayer(mesh.CreateLayer())
    normals = ozm.OzmLayerElementNormal.Create(mesh, "normals")
    normals.SetMappingMode(M.eByControlPoint)
    for _ in range(4):
        normals.GetDirectArray().Add(ozm.OzmVector4(0, 0, 1, 0))
    layer.SetNormals(normals)
    uvs = ozm.OzmLayerElementUV.Create(mesh, "map1")
    uvs.SetMappingMode(M.eByPolygonVertex)
    for u, v in ((0, 0), (1, 0), (1, 1), (0, 1)):
        uvs.GetDirectArray().Add(ozm.OzmVector2(u, v))
    layer.SetUVs(uvs)

    node = OzmNode.Create(scene, "quad")
    node.SetNodeAttribute(mesh)
    scene.GetRootNode().AddChild(node)
    material = OzmSurfacePhong.Create(scene, "shiny")
    material.Shininess.Set(42.0)
    assert node.AddMaterial(material) == 0

    stack = OzmAnimStack.Create(scene, "take")
    anim_layer = OzmAnimLayer.Create(scene, "base")
    stack.AddMember(anim_layer)
    curve = node.LclTranslation.GetCurve(anim_layer, "X", True)
    assert curve is not None
    curve.KeyModifyBegin()
    for time, value in WORKFLOW_KEYS:
        index, _ = curve.KeyAdd(seconds(time))
        curve.KeySetValue(index, value)
    curve.KeyModifyEnd()
    return node


# Classes the SDK registers without a wrapper of their own, made through the
# manager by name; each still lands in a file as its kind allows.
UNWRAPPED_KINDS = ["OzmGenericNode", "OzmContainer", "OzmContainerTemplate", "OzmSceneReference",
                   "OzmEnvironment", "OzmObjectMetaData"]
# Wrapped classes the every-kind scene need not hold: the IO machinery,
# evaluators and abstract bases.
NOT_SCENE_KINDS = {"OzmExporter", "OzmImporter", "OzmIOBase", "OzmIOSettings", "OzmAnimEvaluator",
                   "OzmAnimEvalClassic", "OzmAnimCurveBase", "OzmMediaClip", "OzmBindingTableBase", "OzmScene"}
# One value per element kind, stored once for the whole mesh.
ELEMENT_VALUES = {
    Element.EType.eBiNormal: ozm.OzmVector4(1, 0, 0, 0),
    Element.EType.eTangent: ozm.OzmVector4(0, 1, 0, 0),
    Element.EType.ePolygonGroup: 3,
    Element.EType.eVertexColor: ozm.OzmColor(0.25, 0.5, 0.75, 1.0),
    Element.EType.eSmoothing: 1,
    Element.EType.eVertexCrease: 0.5,
    Element.EType.eEdgeCrease: 0.25,
    Element.EType.eVisibility: True,
}


def scene_kinds():
    """The wrapped classes of objects a scene can hold."""
    kinds = []
    for name in dir(ozm):
        cls = getattr(ozm, name)
        if (isinstance(cls, type) and issubclass(cls, ozm.OzmObject) and hasattr(cls, "Create")
                and name not in NOT_SCENE_KINDS):
            kinds.append(cls)
    return kinds


def build_every_kind_scene(manager, sound_path=""):
    """One scene holding an object of every kind: the families above, and
    on top of them every layer element, materials and a texture, every
    constraint, a characterised skeleton with a character pose and a
    control-set plug, animated light angles, user properties with and
    without limits, an object of another document referenced from the
    scene, a hidden object, and the kinds no other builder makes."""
    scene = OzmScene.Create(manager, "EveryKind")
    add_scene_content(scene)
    add_rig_and_documents(manager, scene)
    add_skinned_mesh(scene)
    box, _ = add_animation(scene, sound_path)
    quad = add_material_workflow(scene)
    add_surfaces(scene)
    found = members(scene)
    stack = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(OzmAnimStack.ClassId), 0)
    base = stack.GetMember(OzmAnimLayer.ClassId, 0)

    # Every layer element on the quad; its materials are connected to the
    # node already, so what the elements imply is in the scene.
    mesh = quad.GetNodeAttribute()
    layer = mesh.GetLayer(0)
    for kind, value in ELEMENT_VALUES.items():
        element = layer.CreateLayerElementOfType(kind)
        element.SetMappingMode(M.eAllSame)
        element.GetDirectArray().Add(value)
    lambert = ozm.OzmSurfaceLambert.Create(scene, "matte")
    plain = ozm.OzmSurfaceMaterial.Create(scene, "plain")
    for material in (lambert, plain):
        quad.AddMaterial(material)
    materials = layer.CreateLayerElementOfType(Element.EType.eMaterial)
    materials.SetMappingMode(M.eAllSame)
    materials.SetReferenceMode(R.eIndexToDirect)
    materials.GetIndexArray().Add(1)
    for kind in (Element.EType.eTextureDiffuse, Element.EType.eTextureBump):
        layer.CreateLayerElementOfType(kind).SetMappingMode(M.eAllSame)
    texture = ozm.OzmTexture.Create(scene, "wood")
    found[("OzmSurfacePhong", "shiny")].Diffuse.ConnectSrcObject(texture)

    # Constraints of every kind around the rig.
    hips, spine = found[("OzmNode", "hips")], found[("OzmNode", "spine")]
    locator, box_node = found[("OzmNode", "locator")], box
    for cls in (ozm.OzmConstraintRotation, ozm.OzmConstraintScale, ozm.OzmConstraintParent, ozm.OzmConstraintAim):
        constraint = cls.Create(scene, cls.__name__)
        constraint.SetConstrainedObject(locator)
        constraint.AddConstraintSource(box_node)
    ik = ozm.OzmConstraintSingleChainIK.Create(scene, "ik")
    ik.SetFirstJointObject(hips)
    ik.SetEndJointObject(spine)
    ik.SetEffectorObject(locator)
    ozm.OzmConstraint.Create(scene, "plainConstraint")

    # A character on the rig, with a pose of its own and a plug.
    character = found[("OzmCharacter", "hero")]
    Node = ozm.OzmCharacter.ENodeId
    for node_id, node in ((Node.eHips, hips), (Node.eSpine2, spine)):
        link = ozm.OzmCharacterLink()
        link.mNode = node
        link.mTemplateName = node.GetName()
        assert character.SetCharacterLink(node_id, link)
    pose = scene.GetCharacterPose(scene.CreateCharacterPose("stance"))
    pose_scene = pose.GetRootNode().GetScene()
    pose_hips = OzmNode.Create(pose_scene, "Hips")
    pose.GetRootNode().AddChild(pose_hips)
    pose_hips.LclTranslation.Set(ozm.OzmDouble3(0, 90, 0))
    link = ozm.OzmCharacterLink()
    link.mNode = pose_hips
    pose.GetCharacter().SetCharacterLink(Node.eHips, link)
    scene.CreateControlSetPlug("plug")

    # Light angles and a blend-shape weight keyed in the first layer, which
    # the older versions carry under other names.
    spot = found[("OzmLight", "lighteSpot")]
    for prop in (spot.InnerAngle, spot.OuterAngle):
        curve = prop.GetCurve(base, True)
        curve.KeyAdd(t(0))
        curve.KeyAdd(t(1))
    channel = found[("OzmBlendShapeChannel", "channel")]
    weight = channel.DeformPercent.GetCurve(base, True)
    weight.KeyAdd(t(0))

    # User properties: animatable ones with and without limits, one hidden
    # from files, one with locked and muted members.
    flags = ozm.OzmPropertyFlags.EFlags
    for name, data_type, limits in (("Loose", ozm.OzmDoubleDT, None), ("Bounded", ozm.OzmIntDT, (0, 10)),
                                    ("Count", ozm.OzmIntDT, None)):
        prop = ozm.OzmProperty.Create(spine, data_type, name)
        prop.ModifyFlag(flags.eUserDefined, True)
        prop.ModifyFlag(flags.eAnimatable, True)
        prop.Set(5.0)
        if limits:
            prop.SetLimits(*limits)
    kept = ozm.OzmProperty.Create(spine, ozm.OzmStringDT, "SceneOnly")
    kept.ModifyFlag(flags.eNotSavable, True)
    spine.LclTranslation.ModifyFlag(flags.eLockedMember0, True)
    spine.LclRotation.ModifyFlag(flags.eMutedMember1, True)
    spine.LclScaling.ModifyFlag(flags.eHidden, True)

    # An object of another document, used through a reference clone.
    other = OzmDocument.Create(manager, "Other")
    shared = OzmNode.Create(other, "shared")
    shared.LclTranslation.Set(ozm.OzmDouble3(0.0, 7.0, 0.0))
    instance = shared.Clone(ozm.OzmObject.ECloneType.eReferenceClone, scene)
    instance.SetName("instance")

    hidden = OzmNode.Create(scene, "hidden")
    hidden.SetObjectFlags(ozm.OzmObject.EObjectFlag.eSavable, False)
    scene.GetRootNode().AddChild(hidden)

    # The kinds left: made by class, each in the scene.
    present = {type(obj) for obj in reachable_objects(scene)}
    for cls in scene_kinds():
        if cls not in present:
            cls.Create(scene, f"some{cls.__name__[3:]}")
    for name in UNWRAPPED_KINDS:
        class_id = manager.FindClass(name)
        assert class_id.IsValid(), name
        manager.CreateNewObjectFromClassId(class_id, f"some{name[3:]}", scene)
    return scene


# A node's limit properties are written from its transform limits, not read
# from the properties; a node made by a script has no limits set (nothing
# active, every bound 0), so a file gives back these values whatever the
# properties held (ScalingMax is (1, 1, 1) by default).
UNSET_LIMITS = {
    f"{kind}{part}": (0.0, 0.0, 0.0) if part in ("Min", "Max") else False
    for kind in ("Translation", "Rotation", "Scaling")
    for part in ("Active", "Min", "Max", "MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ")
}


def read_back_as(obj, prop):
    """What a file gives back for the property: the unset limits for a
    node's limit properties, else the property's own value (None). A
    scene's root node has no record: it keeps its properties."""
    scene = obj.GetScene() if isinstance(obj, OzmNode) else None
    if scene is None or scene.GetRootNode() == obj:
        return None
    return UNSET_LIMITS.get(str(prop.GetHierarchicalName()))


# ---- Snapshots ---------------------------------------------------------------

T = ozm.EOzmType
VALUE_READERS = {
    T.eOzmBool: ozm.OzmPropertyBool1,
    T.eOzmEnum: ozm.OzmPropertyEnum,
    T.eOzmFloat: ozm.OzmPropertyFloat1,
    T.eOzmHalfFloat: ozm.OzmPropertyFloat1,
    T.eOzmString: ozm.OzmPropertyString,
    T.eOzmTime: ozm.OzmPropertyOzmTime,
    T.eOzmDateTime: ozm.OzmPropertyDateTime,
    T.eOzmBlob: ozm.OzmPropertyBlob,
    T.eOzmDouble2: ozm.OzmPropertyDouble2,
    T.eOzmDouble3: ozm.OzmPropertyDouble3,
    T.eOzmDouble4: ozm.OzmPropertyDouble4,
    T.eOzmDouble4x4: ozm.OzmPropertyXMatrix,
}
SIZES = {T.eOzmDouble2: 2, T.eOzmDouble3: 3, T.eOzmDouble4: 4}
FLAGS = [flag for flag in ozm.OzmPropertyFlags.EFlags
         if flag.value and flag.value & (flag.value - 1) == 0]


def value_of(prop):
    kind = prop.GetPropertyDataType().GetType()
    if kind in (T.eOzmReference, T.eOzmUndefined):
        return None  # what a reference holds is a connection
    reader = VALUE_READERS.get(kind, ozm.OzmPropertyDouble1)
    value = reader(prop).Get()
    if kind in SIZES:
        return tuple(value[i] for i in range(SIZES[kind]))
    if kind == T.eOzmDouble4x4:
        return tuple(value.Get(row, column) for row in range(4) for column in range(4))
    if kind == T.eOzmTime:
        return value.Get()
    if kind == T.eOzmBlob:
        return (value.Size(), value.Access())
    if kind in (T.eOzmString, T.eOzmDateTime):
        return str(value) if kind == T.eOzmString else value.toString()
    return value


def label(obj):
    return None if obj is None else f"{obj.GetClassId().GetName()} {obj.GetName()!r}"


def ends(holder):
    """Both connection lists of an object or a property, each end named."""
    def prop_name(prop):
        return f"{label(prop.GetOzmObject())}.{prop.GetHierarchicalName()}"
    return (
        [label(holder.GetSrcObject(i)) for i in range(holder.GetSrcObjectCount())],
        [label(holder.GetDstObject(i)) for i in range(holder.GetDstObjectCount())],
        [prop_name(holder.GetSrcProperty(i)) for i in range(holder.GetSrcPropertyCount())],
        [prop_name(holder.GetDstProperty(i)) for i in range(holder.GetDstPropertyCount())],
    )


def property_state(prop):
    limits = (prop.HasMinLimit(), prop.GetMinLimit(), prop.HasMaxLimit(), prop.GetMaxLimit())
    return {
        "type": prop.GetPropertyDataType().GetName(),
        "label": str(prop.GetLabel(False)),
        "value": value_of(prop),
        "inherit": prop.GetValueInheritType(),
        "flags": [flag.name for flag in FLAGS if prop.GetFlag(flag)],
        "limits": limits,
        "enum": [prop.GetEnumValue(i) for i in range(prop.GetEnumCount())],
        "connections": ends(prop),
    }


def reachable_objects(scene):
    """The scene and every object connected to it, to an object found or to
    one of their properties, recursively; with the documents of those found,
    the objects they reference and the insides of character poses."""
    seen = {}
    pending = [scene]
    while pending:
        obj = pending.pop()
        if obj is None or ozm.unwrapinstance(obj) in seen:
            continue
        seen[ozm.unwrapinstance(obj)] = obj
        holders = [obj]
        prop = obj.GetFirstProperty()
        while prop.IsValid():
            holders.append(prop)
            prop = obj.GetNextProperty(prop)
        pending.extend((obj.GetDocument(), obj.GetReferenceTo()))
        if isinstance(obj, OzmDocument):
            pending.append(obj.GetDocumentInfo())
        if isinstance(obj, ozm.OzmCharacterPose):
            pending.extend((obj.GetRootNode(), obj.GetCharacter()))
        for holder in holders:
            pending.extend(holder.GetSrcObject(i) for i in range(holder.GetSrcObjectCount()))
            pending.extend(holder.GetDstObject(i) for i in range(holder.GetDstObjectCount()))
            for i in range(holder.GetSrcPropertyCount()):
                pending.append(holder.GetSrcProperty(i).GetOzmObject())
            for i in range(holder.GetDstPropertyCount()):
                pending.append(holder.GetDstProperty(i).GetOzmObject())
    return list(seen.values())


def snapshot(scene):
    """Every reachable object's flags, connections and properties (value,
    flags, inheritance, limits, enumeration texts and connections), keyed
    by the object's address, which an export does not change."""
    state = {}
    for obj in reachable_objects(scene):
        properties = {}
        prop = obj.GetFirstProperty()
        while prop.IsValid():
            properties[str(prop.GetHierarchicalName())] = property_state(prop)
            prop = obj.GetNextProperty(prop)
        state[ozm.unwrapinstance(obj)] = {
            "object": label(obj),
            "flags": obj.GetAllObjectFlags(),
            "document": label(obj.GetDocument()),
            "connections": ends(obj),
            "properties": properties,
        }
    return state


def differences(before, after):
    """Readable lines for what changed between two snapshots."""
    lines = []
    for key in before.keys() - after.keys():
        lines.append(f"gone: {before[key]['object']}")
    for key in after.keys() - before.keys():
        lines.append(f"new: {after[key]['object']}")
    for key in before.keys() & after.keys():
        old, new = before[key], after[key]
        for field in ("flags", "document", "connections"):
            if old[field] != new[field]:
                lines.append(f"{old['object']} {field}: {old[field]} -> {new[field]}")
        for name in old["properties"].keys() | new["properties"].keys():
            a, b = old["properties"].get(name), new["properties"].get(name)
            if a is None or b is None:
                lines.append(f"{old['object']}.{name}: {'new' if a is None else 'gone'}")
                continue
            for field in a:
                if a[field] != b[field]:
                    lines.append(f"{old['object']}.{name} {field}: {a[field]} -> {b[field]}")
    return sorted(lines)
