/*
 * Turns version-5 "Model" records into nodes with their attribute, display state, targets, limits,
 * pivots and channel values, and makes generic nodes from their own object records. ReadModels
 * (legacy fields) and ReadModelObject (one object record) both create a node, run it through
 * ReadModel and hand it to KeepRecordNode. ReadModel's order carries meaning: the attribute comes
 * before the property block that depends on it, limits and pivots come after that block, and
 * channels come last. Limits, null sizes and channels are first tried on the block's bytes where
 * they lie and otherwise read through the codec, so both routes must give the same values.
 * Repeated fields are walked in order, which is why some readers clear the block's position before
 * or after their work.
 */
#include "fileio/native/v5/model_records.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "base/color.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/block_view.h"
#include "fileio/native/v5/camera_records.h"
#include "fileio/native/v5/geometry_fields.h"
#include "fileio/native/v5/light_records.h"
#include "fileio/native/v5/model_fields.h"
#include "fileio/native/v5/plain_attributes.h"
#include "fileio/native/v5/property_block_reader.h"
#include "fileio/native/v5/reader_ozm5_impl.h"
#include "fileio/native/v5/scene_objects.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/patch.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "objects/simple_objects.h"
#include "objects/status.h"
#include "objects/type_helpers.h"
#include "objects/user_notification.h"
#include "platform/text_case.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
// Below this record "Version" a node is taken as loaded from an old record.
constexpr int kOldRecordVersion = 232;

// Set takes an untyped address and a type tag, so the tag here has to match the variable's C++
// type; the wrapper keeps the two together.
void SetDouble(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

void SetDouble3(OzmProperty& property, const OzmDouble3& value)
{
    property.Set(&value, eOzmDouble3);
}

bool IsUserProperty(const OzmProperty& property)
{
    return property.GetFlag(OzmPropertyFlags::eUserDefined);
}
}  // namespace

// Cuts one trailing type word in brackets off a user property's name. "Speed (Number)" has 14
// characters and its suffix 9, so the first 5, "Speed", are returned. Only the five listed words
// count, in exactly this case and with the space before the bracket; another name comes back
// whole, and null gives an empty text.
OzmString OzmDecorateUserPropertyName(const char* name)
{
    static const char* const kTypes[] = {"Bool", "Number", "Color", "Integer", "Vector"};
    OzmString text(name ? name : "");
    const size_t length = std::strlen(text.Buffer());
    for (const char* type : kTypes)
    {
        const size_t suffix = std::strlen(type) + 3;  // " (" type ")"
        // Both lengths are unsigned: without this test a name shorter than the suffix would wrap
        // the subtraction below and point far outside the text.
        if (length < suffix) continue;
        const char* tail = text.Buffer() + length - suffix;
        if (tail[0] == ' ' && tail[1] == '(' && std::strncmp(tail + 2, type, suffix - 3) == 0 &&
            tail[suffix - 1] == ')')
            return OzmString(text.Buffer(), length - suffix);
    }
    return text;
}

// Looks at the node's current attribute for a light, then for a camera, and returns that one's
// colour property. For other attributes the result is a default-constructed property and listName
// is left as the caller set it, so the caller must give it a value beforehand. listName itself may
// be null.
OzmProperty OzmTakeAttributeProperty(OzmNode& node, const char** listName)
{
    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    if (OzmLight* light = OzmCast<OzmLight>(attribute))
    {
        if (listName) *listName = "mLightColor";
        return light->Color;
    }
    if (OzmCamera* camera = OzmCast<OzmCamera>(attribute))
    {
        if (listName) *listName = "mBackColorProperty";
        return camera->BackgroundColor;
    }
    return OzmProperty();
}

// ---- Reading --------------------------------------------------------------------------

namespace {
// Adds one detail line to the user notification. With no notification, or one not initialized, the
// message is dropped and reading goes on as before.
void Notify(OzmRecordReader& reader, const char* what, const OzmNode& node)
{
    OzmUserNotification* notification = reader.GetManager().GetUserNotification();
    if (!notification || !notification->IsInitialized()) return;
    OzmString text("Node '");
    text += node.GetName();
    text += "': ";
    text += what;
    notification->AddDetail(OzmUserNotification::eFileIONotify, text.Buffer());
}
}  // namespace

bool OzmVersion5Records::ReadModels(OzmRecordReader& reader)
{
    OzmIO& io = reader.GetIO();
    // The count is taken before the walk; each BeginFieldRead then moves on to the next "Model",
    // so i only bounds the number of tries.
    const int count = io.GetFieldInstanceCount("Model");
    for (int i = 0; i < count; ++i)
    {
        if (!io.BeginFieldRead("Model")) continue;
        const char* value = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
        OzmNode* node = OzmNode::Create(&reader.GetManager(), OzmObject::StripPrefix(value));
        if (!node)
        {
            // The field is closed on this path too, since the next BeginFieldRead has to start
            // from the enclosing block and not from inside this record.
            io.EndFieldRead();
            continue;
        }
        // Stays null when the record has no block. The node is still handed over below, with its
        // name only and marked as holding no mesh.
        OzmNodeAttribute* made = nullptr;
        if (io.BeginBlockRead())
        {
            made = ReadModel(reader, *node);
            io.EndBlockRead();
        }
        reader.KeepRecordNode(*node, OzmCast<OzmMesh>(made) != nullptr);
        io.EndFieldRead();
    }
    // Records skipped above do not make the result false; only the invalid-file status does,
    // whatever set it during the reading.
    return reader.GetStatus().GetCode() != OzmStatus::eInvalidFile;
}

OzmNodeAttribute* OzmVersion5Records::ReadModel(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    // A record without "Version" counts as 100 and so as old. Version 231 is still old, 232 is
    // not.
    node.SetLoadedFromFile(io.ReadFieldInt("Version", 100) < kOldRecordVersion);
    ReadModelDisplay(reader, node);
    ReadModelCulling(reader, node);
    ReadModelTarget(reader, node);
    ReadModelChildren(reader, node);
    // Has to come before the property block: ReadNodePropertyBlock needs the attribute to tell
    // whether the first "Properties" belongs to it, and passes it on to be filled.
    OzmNodeAttribute* made = ReadModelAttribute(reader, node);
    if (io.IsLegacyLayout())
    {
        // Before the limits and pivots, which the block's values do not
        // override.
        OzmPivotSyncMemo memo;
        // The cast leaves null for a mesh, so only a null made by this record is passed as such.
        // The memo goes from here to the sync at the end of this branch, so both must use the same
        // object.
        reader.ReadNodePropertyBlock(node, OzmCast<OzmNull>(made), memo);
        ReadModelLimits(reader, node);
        if (reader.ReadsPivots()) ReadModelPivots(reader, node);
        // The fields fill the node's pivot data; its properties follow them.
        node.SyncPropertiesFromPivotData(nullptr, nullptr, &memo);
    }
    else
        node.SyncPivotDataFromProperties();
    // Last, because channels look up properties by name, including user properties the property
    // block may have made, and their defaults are written over what was read before.
    reader.ReadNodeChannels(node);
    return made;
}

void OzmReaderOzm5Impl::ReadNodePropertyBlock(OzmNode& node, OzmNull* madeNull, OzmPivotSyncMemo& memo)
{
    // The node's block follows the one a null, marker or skeleton record
    // holds: it is the record's last "Properties", when there is one more.
    // A null the record attached to the new node is its only attribute,
    // the default one unless the attaching failed.
    OzmNodeAttribute* attribute = madeNull && node.GetDefaultNodeAttributeIndex() == 0
                                      ? static_cast<OzmNodeAttribute*>(madeNull)
                                      : node.GetNodeAttribute();
    // Says how many "Properties" blocks belong to the attribute. A null with a single block has
    // own 1 and count 1, so the node has none and the function returns; with two blocks the second
    // is the node's. A mesh has own 0, so its single block is the node's.
    const int own =
        attribute && (OzmCast<OzmNull>(attribute) || OzmCast<OzmMarker>(attribute) || OzmCast<OzmSkeleton>(attribute))
            ? 1
            : 0;
    const int count = GetIO().GetFieldInstanceCount("Properties");
    if (count <= own) return;
    // The attribute's reader may already have moved past the first "Properties", so the walk is
    // restarted before blocks are counted off.
    GetIO().ClearCurrentBlock();
    // Steps over all blocks but the last by opening and closing them. With a count of 2 one is
    // passed, and ReadProperties then meets the second; with a count of 1 the loop does nothing.
    for (int i = 0; i + 1 < count; ++i)
        if (GetIO().BeginFieldRead("Properties")) GetIO().EndFieldRead();
    // The record's inline attribute decides the attribute index, and a
    // marker's record its colour (clamped as the record writes it).
    const int attributeIndex = node.GetDefaultNodeAttributeIndex();
    OzmMarker* marker = OzmCast<OzmMarker>(attribute);
    // Copied before ReadProperties, which may change both the index and the colour; they are put
    // back after it.
    const OzmDouble3 markerColor = marker ? marker->Color.Get() : OzmDouble3();
    mPropertyBlocks.ReadProperties(node, attribute);
    OzmSetUnlessInherited5(node.DefaultAttributeIndex, &attributeIndex, eOzmInt);
    if (marker) marker->Color.Set(&markerColor, eOzmDouble3);
    // Runs after the two values are restored and fills the memo that ReadModel later gives to the
    // sync in the other direction.
    node.SyncPivotDataFromProperties(&memo);
    // Later readers of the record start again at each field's first one.
    GetIO().ClearCurrentBlock();
}

void OzmVersion5Records::ReadModelDisplay(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    bool visible = true;
    // Only the word "True", in any case, hides the node. A missing field, one without a value or
    // another word leaves it visible.
    if (io.BeginFieldRead("Hidden"))
    {
        if (io.GetRemainingValueCount() > 0 && OzmPlatformCompareNoCase(io.ReadValueString(), "True") == 0)
            visible = false;
        io.EndFieldRead();
    }
    // The state is kept in two places, the node's own visibility and its Show property, and both
    // are set even for the default so that they agree.
    node.SetVisibility(visible);
    node.Show.Set(&visible, eOzmBool);
    OzmNode::EShadingMode mode = OzmNode::eHardShading;
    if (io.BeginFieldRead("Shading"))
    {
        // The first character alone decides. A field without a value gives 0, which falls to the
        // default and keeps hard shading, as does an unknown letter.
        switch (io.GetRemainingValueCount() > 0 ? io.ReadValueChar() : 0)
        {
        case 'W':
            mode = OzmNode::eWireFrame;
            break;
        case 'F':
            mode = OzmNode::eFlatShading;
            break;
        case 'Y':
            mode = OzmNode::eLightShading;
            break;
        case 'T':
            mode = OzmNode::eTextureShading;
            break;
        case 'U':
            mode = OzmNode::eFullShading;
            break;
        default:
            break;
        }
        io.EndFieldRead();
    }
    node.SetShadingMode(mode);
}

// The two words are compared with exact case. A missing field or another word turns culling off,
// so the type is set for each node.
void OzmVersion5Records::ReadModelCulling(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    const char* culling = io.ReadFieldString("Culling", "");
    OzmNode::ECullingType type = OzmNode::eCullingOff;
    if (std::strcmp(culling, "CullingOnCCW") == 0)
        type = OzmNode::eCullingOnCCW;
    else if (std::strcmp(culling, "CullingOnCW") == 0)
        type = OzmNode::eCullingOnCW;
    node.SetCullingType(type);
}

// Targets are passed on by name because the model they name may come in a later record. The last
// argument of KeepTargetName tells the two apart: false for the look-at model, true for the
// up-vector model. Both rotations are set even when their fields are missing, then to zero.
void OzmVersion5Records::ReadModelTarget(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    if (io.BeginFieldRead("LookAtModel"))
    {
        if (io.GetRemainingValueCount() > 0)
        {
            reader.KeepTargetName(node, OzmObject::StripPrefix(io.ReadValueString()), false);
        }
        io.EndFieldRead();
    }
    OzmVector4 vector;
    io.ReadFieldVector3("PostTargetRotation", vector, OzmVector4(0, 0, 0));
    node.SetPostTargetRotation(vector);
    io.ReadFieldVector3("UpTargetRotation", vector, OzmVector4(0, 0, 0));
    node.SetTargetUpVector(vector);
    if (io.BeginFieldRead("UpVectorModel"))
    {
        if (io.GetRemainingValueCount() > 0)
        {
            reader.KeepTargetName(node, OzmObject::StripPrefix(io.ReadValueString()), true);
        }
        io.EndFieldRead();
    }
}

void OzmVersion5Records::ReadModelChildren(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    if (!io.BeginFieldRead("Children")) return;
    while (io.GetRemainingValueCount() > 0)
    {
        const char* name = io.ReadValueString();
        // An empty name ends the list, so names after it are not taken. The loop is left by break
        // so that the field is still closed.
        if (!name || !*name) break;
        node.AddChildName(OzmObject::StripPrefix(name));
    }
    io.EndFieldRead();
}

// Picks the attribute by the record's type word, fills it and attaches it. Just two kinds are
// answered: the mesh of a record without the word, and the null of a "Null" record. The other
// kinds are attached as well but answered as null, so a null result does not mean that the node
// has no attribute.
OzmNodeAttribute* OzmVersion5Records::ReadModelAttribute(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    OzmManager& manager = reader.GetManager();
    if (!io.BeginFieldRead("Type"))
    {
        // A record without a type word holds a mesh; one that fails to read
        // leaves the node without attribute.
        OzmMesh* mesh = OzmMesh::Create(&manager, "");
        if (!mesh) return nullptr;
        // Read while the mesh is still unattached, so a failed one can be dropped without the node
        // having seen it. Its geometry objects are discarded first, as that call still needs the
        // mesh.
        if (!ReadMesh(reader, *mesh))
        {
            DiscardGeometryObjects(reader, *mesh);
            mesh->Destroy();
            Notify(reader, "its mesh is not read", node);
            return nullptr;
        }
        node.SetNodeAttribute(mesh);
        reader.ReadRecordUserProperties(node);
        return mesh;
    }
    // Copied before the field ends; a type word fits the buffer but for
    // an unknown long one.
    const char* read = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
    char word[32];
    OzmString longWord;
    const size_t length = std::strlen(read);
    // The strict comparison leaves room for the closing zero: a word of 31 characters fits the
    // buffer, one of 32 goes to longWord.
    if (length < sizeof(word))
        std::memcpy(word, read, length + 1);
    else
        longWord = read;
    io.EndFieldRead();
    const char* name = length < sizeof(word) ? word : longWord.Buffer();
    // Cleared below for camera switchers and unknown types; the other words go on to
    // ReadRecordUserProperties after the chain.
    bool withUserProperties = true;
    OzmNull* null = nullptr;
    if (std::strcmp(name, "Null") == 0)
    {
        null = OzmNull::Create(&manager, "");
        if (io.BeginFieldRead("Properties"))
        {
            // Its "Size" where the codec holds the block, unless a name
            // would read otherwise by name.
            static constexpr OzmBlockView5::Name kSize[1] = {{"Size", 4}};
            const OzmBlockView5 view(io);
            OzmRecordView5 records[8];
            int count = 0;
            const OzmRecordView5* size = nullptr;
            std::string text;
            // Parsing in place does not enter the block, so the codec route below can still begin
            // it when this one gives up.
            bool inPlace = view.ParseCurrent(io, records, 8, count);
            for (int r = 0; inPlace && r < count; ++r)
            {
                // Match answers the index of the name, or -2 when only the codec can compare the
                // name properly, which sends the whole block to the codec. Only the first "Size"
                // is kept, as a lookup by name would find that one.
                const int match = OzmBlockView5::Match(records[r], kSize, 1);
                if (match == -2)
                    inPlace = false;
                else if (match == 0 && !size)
                    size = &records[r];
            }
            if (inPlace)
            {
                // A "Size" without a value leaves the null's size as created, just as the codec
                // route does with its value count.
                if (size && size->mCount > 0)
                    SetDouble(null->Size, OzmValueCursor5(view, *size, false, text).ReadValueDouble());
            }
            else if (io.BeginBlockRead())
            {
                if (io.BeginFieldRead("Size"))
                {
                    if (io.GetRemainingValueCount() > 0) SetDouble(null->Size, io.ReadValueDouble());
                    io.EndFieldRead();
                }
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        node.SetNodeAttribute(null);
    }
    else if (std::strcmp(name, "Marker") == 0 || std::strcmp(name, "OpticalMarker") == 0 ||
             std::strcmp(name, "IKEffector") == 0 || std::strcmp(name, "FKEffector") == 0)
    {
        OzmMarker* marker = OzmMarker::Create(&manager, "");
        // The first letter is enough only because the condition above admits exactly four words,
        // each with its own initial. Another marker word would need a closer test here.
        marker->SetType(name[0] == 'M'   ? OzmMarker::eStandard
                        : name[0] == 'O' ? OzmMarker::eOptical
                        : name[0] == 'I' ? OzmMarker::eEffectorIK
                                         : OzmMarker::eEffectorFK);
        // Attached before its fields are read, since ReadMarker fetches the marker back from the
        // node.
        node.SetNodeAttribute(marker);
        ReadMarker(reader, node);
    }
    else if (std::strcmp(name, "Optical") == 0)
        node.SetNodeAttribute(OzmOpticalReference::Create(&manager, ""));
    else if (std::strcmp(name, "Root") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eRoot, name);
    else if (std::strcmp(name, "Limb") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eLimb, name);
    else if (std::strcmp(name, "LimbNode") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eLimbNode, name);
    else if (std::strcmp(name, "Effector") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eEffector, name);
    else if (std::strcmp(name, "Camera") == 0)
    {
        OzmCamera* camera = OzmCamera::Create(&manager, "");
        ReadCamera(reader, *camera);
        node.SetNodeAttribute(camera);
    }
    else if (std::strcmp(name, "CameraSwitcher") == 0)
    {
        OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(&manager, "");
        node.SetNodeAttribute(switcher);
        OzmReadCameraSwitcherFields(io, *switcher);
        withUserProperties = false;
    }
    else if (std::strcmp(name, "Light") == 0)
    {
        OzmLight* light = OzmLight::Create(&manager, "");
        node.SetNodeAttribute(light);
        OzmReadOlderLight(io, *light);
    }
    else if (std::strcmp(name, "Nurb") == 0)
    {
        // Attached only when the surface's data fit.
        OzmNurbs* nurbs = OzmNurbs::Create(&manager, "");
        if (ReadNurbs(reader, *nurbs))
            node.SetNodeAttribute(nurbs);
        else
        {
            // The objects read for the surface are discarded before the surface itself is
            // destroyed, in the same order as for a failed mesh.
            DiscardGeometryObjects(reader, *nurbs);
            nurbs->Destroy();
            Notify(reader, "its NURBS surface is not read", node);
        }
    }
    else if (std::strcmp(name, "Patch") == 0)
    {
        OzmPatch* patch = OzmPatch::Create(&manager, "");
        ReadPatch(reader, *patch);
        node.SetNodeAttribute(patch);
    }
    else
    {
        // The unknown word is quoted to the user. The node itself is kept and only goes without an
        // attribute.
        OzmString what("its attribute of type '");
        what += name;
        what += "' is not read";
        Notify(reader, what.Buffer(), node);
        withUserProperties = false;
    }
    if (withUserProperties) reader.ReadRecordUserProperties(node);
    // Non-null only for a "Null" record, which lets ReadNodePropertyBlock recognise the null made
    // here.
    return null;
}

// The node's attribute must already be a marker, as the pointer is used unchecked. The colour is
// built up in three layers: the marker's own, then "Color" of the "Properties" block, then the
// defaults of the "Color" channel; it is written once at the end.
void OzmVersion5Records::ReadMarker(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    OzmMarker& marker = *node.GetMarker();
    OzmColor color(marker.Color.Get());
    if (io.BeginFieldRead("Properties"))
    {
        if (io.BeginBlockRead())
        {
            // The marker's present values serve as the defaults here and below, so a missing field
            // changes nothing.
            const int look = io.ReadFieldInt("Look", int(marker.Look.Get()));
            marker.Look.Set(&look, eOzmInt);
            SetDouble(marker.Size, io.ReadFieldDouble("Size", marker.Size.Get()));
            double rgb[3];
            if (OzmReadFieldNumbers(io, "Color", rgb, 3)) color = OzmColor(rgb[0], rgb[1], rgb[2]);
            const bool label = io.ReadFieldInt("ShowLabel", marker.ShowLabel.Get() ? 1 : 0) != 0;
            marker.ShowLabel.Set(&label, eOzmBool);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    // Walks the record's channels until the one named "Color", passing over others. The walk stops
    // there even when that channel has no block, but only after the field is closed.
    while (io.BeginFieldRead("Channel"))
    {
        const bool isColor =
            io.GetRemainingValueCount() > 0 && std::strcmp(OzmObject::StripPrefix(io.ReadValueString()), "Color") == 0;
        if (isColor && io.BeginBlockRead())
        {
            while (io.BeginFieldRead("Channel"))
            {
                const char* component = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
                // X, Y and Z stand for red, green and blue. Other child channels get -1 and are
                // closed without being entered.
                const int index = std::strcmp(component, "X") == 0   ? 0
                                  : std::strcmp(component, "Y") == 0 ? 1
                                  : std::strcmp(component, "Z") == 0 ? 2
                                                                     : -1;
                if (index >= 0 && io.BeginBlockRead())
                {
                    const double current = index == 0 ? color.mRed : index == 1 ? color.mGreen : color.mBlue;
                    const double value = io.ReadFieldDouble("Default", current);
                    // Replaces one component and keeps the other two. With a colour of (0.2, 0.4,
                    // 0.6), a "Y" default of 1 gives (0.2, 1, 0.6).
                    color = OzmColor(index == 0 ? value : color.mRed, index == 1 ? value : color.mGreen,
                                     index == 2 ? value : color.mBlue);
                    io.EndBlockRead();
                }
                io.EndFieldRead();
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
        if (isColor) break;
    }
    // Later readers of the block start again at each field's first occurrence.
    io.ClearCurrentBlock();
    SetDouble3(marker.Color, OzmDouble3(color.mRed, color.mGreen, color.mBlue));
    // Only IK effectors have the reach values read below.
    if (marker.GetType() != OzmMarker::eEffectorIK) return;
    marker.SetDefaultIKReachTranslation(io.ReadFieldDouble("IKReachTranslation", 0.0));
    marker.SetDefaultIKReachRotation(io.ReadFieldDouble("IKReachRotation", 0.0));
    const OzmProperty root = marker.RootProperty;
    // The property is created only when the marker lacks it, so an existing one is neither doubled
    // nor has its flags touched.
    if (!root.Find("IK Reach Translation").IsValid())
        OzmProperty::Create(&marker, OzmIKReachTranslationDT, "IK Reach Translation")
            .ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    if (!root.Find("IK Reach Rotation").IsValid())
        OzmProperty::Create(&marker, OzmIKReachRotationDT, "IK Reach Rotation")
            .ModifyFlag(OzmPropertyFlags::eAnimatable, true);
}

// The skeleton is attached first and then filled, so missing fields leave it with the values it
// was created with. A limb's length stands at the top of the record; size and colour stand in the
// "Properties" block.
void OzmVersion5Records::ReadSkeleton(OzmRecordReader& reader, OzmNode& node, int type, const char* typeName)
{
    OzmIO& io = reader.GetIO();
    OzmSkeleton* skeleton = OzmSkeleton::Create(&reader.GetManager(), "");
    skeleton->SetSkeletonType(OzmSkeleton::EType(type));
    node.SetNodeAttribute(skeleton);
    if (type == OzmSkeleton::eLimb && io.BeginFieldRead("LimbLength"))
    {
        if (io.GetRemainingValueCount() > 0) SetDouble(skeleton->LimbLength, io.ReadValueDouble());
        io.EndFieldRead();
    }
    if (!io.BeginFieldRead("Properties"))
    {
        // Old bone records keep their size at the top, in hundredths.
        if (std::strcmp(typeName, "LimbNode") == 0 && io.BeginFieldRead("Size"))
        {
            // A stored 0.5 becomes a size of 50. Sizes inside a "Properties" block are taken as
            // they are.
            if (io.GetRemainingValueCount() > 0) SetDouble(skeleton->Size, io.ReadValueDouble() * 100.0);
            io.EndFieldRead();
        }
        return;
    }
    if (io.BeginBlockRead())
    {
        if (io.BeginFieldRead("Size"))
        {
            if (io.GetRemainingValueCount() > 0) SetDouble(skeleton->Size, io.ReadValueDouble());
            io.EndFieldRead();
        }
        double rgb[3];
        // Root and effector records have their "Color" passed over. For the limb kinds the alpha
        // is always 1, as only three numbers are read.
        if (type != OzmSkeleton::eRoot && type != OzmSkeleton::eEffector && OzmReadFieldNumbers(io, "Color", rgb, 3))
            skeleton->SetLimbNodeColor(OzmColor(rgb[0], rgb[1], rgb[2], 1.0));
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

namespace {
// Whether two names are equal without regard to ASCII case, as the
// codec's lookups compare them.
bool SameFieldName(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Taken as unsigned so that bytes above 127 compare the same whether or not char is
        // signed; only A to Z are folded.
        const unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        const unsigned char fx = x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x;
        const unsigned char fy = y >= 'A' && y <= 'Z' ? y + ('a' - 'A') : y;
        // Also ends the loop for names of different length: the shorter one's zero differs from
        // the other's character, so neither is read past its end.
        if (fx != fy) return false;
        if (!x) return true;
    }
}

// The places among the current block's fields of count names (-1 for a
// name the block lacks), found in one walk of the block's names: a block
// that holds few of many names spares a lookup for each missing one.
void PlaceFields(OzmIO& io, const char* const* names, int count, int* places)
{
    for (int n = 0; n < count; ++n) places[n] = -1;
    const int fields = io.GetFieldNameCount();
    for (int f = 0; f < fields; ++f)
    {
        const char* field = io.GetFieldName(f);
        // A place already taken is left alone, so the first field of a name wins over later ones.
        // With the names "TAuto" and "RAuto" and a block holding only "RAuto" as field 0, the
        // places become -1 and 0.
        for (int n = 0; n < count; ++n)
            if (places[n] < 0 && SameFieldName(field, names[n]))
            {
                places[n] = f;
                break;
            }
    }
}

// ReadFieldInt and ReadFieldDouble of the field at place (-1: none).
int ReadPlacedInt(OzmIO& io, int place, int defaultValue)
{
    // A field the block lacks and one that cannot be opened both give the default. The place
    // counts only within the block PlaceFields walked, so that block must still be the current
    // one.
    if (place < 0 || !io.BeginFieldReadIndex(place)) return defaultValue;
    const int value = io.ReadValueInt();
    io.EndFieldRead();
    return value;
}

double ReadPlacedDouble(OzmIO& io, int place, double defaultValue)
{
    if (place < 0 || !io.BeginFieldReadIndex(place)) return defaultValue;
    const double value = io.ReadValueDouble();
    io.EndFieldRead();
    return value;
}
}  // namespace

namespace {
// Kinds T, R, S: "Auto", "Enable", three "Default"s each; then "RType"
// and the post-rotation's three axes. The writer leaves most out.
constexpr OzmBlockView5::Name kLimitNames[] = {{"TAuto", 5},     {"RAuto", 5},     {"SAuto", 5},     {"TEnable", 7},
                                               {"REnable", 7},   {"SEnable", 7},   {"TXDefault", 9}, {"TYDefault", 9},
                                               {"TZDefault", 9}, {"RXDefault", 9}, {"RYDefault", 9}, {"RZDefault", 9},
                                               {"SXDefault", 9}, {"SYDefault", 9}, {"SZDefault", 9}, {"RType", 5},
                                               {"RXAxis", 6},    {"RYAxis", 6},    {"RZAxis", 6}};
// Comes to 19. ApplyLimits addresses the table by position: "TAuto" at 0, "TEnable" at 3,
// "TXDefault" at 6, "RType" at 15, "RXAxis" at 16. A name added or moved means changing its
// constants too.
constexpr int kLimitCount = int(sizeof(kLimitNames) / sizeof(kLimitNames[0]));
// The most records of a "Limits" block read in place.
constexpr int kLimitRecords = 32;

// The limits' fields of a block entered through the codec, at their places.
struct CodecLimitFields
{
    // Borrows the codec and the array of places; both must outlive this object, and the block must
    // stay entered while it is used.
    OzmIO& mIO;
    const int* mAt;
    int Int(int name, int defaultValue) { return ReadPlacedInt(mIO, mAt[name], defaultValue); }
    double Double(int name, double defaultValue) { return ReadPlacedDouble(mIO, mAt[name], defaultValue); }
};

// The same of a block read in place: the first record of each name.
struct PlacedLimitFields
{
    // Holds only references: the view, the table of first records and the text lent to each cursor
    // all belong to ReadModelLimits and must outlive this object.
    const OzmBlockView5& mView;
    const OzmRecordView5* const* mFirst;
    std::string& mText;
    int Int(int name, int defaultValue)
    {
        // A null entry means the block had no such name, which gives the default.
        return mFirst[name] ? OzmValueCursor5(mView, *mFirst[name], false, mText).ReadValueInt() : defaultValue;
    }
    double Double(int name, double defaultValue)
    {
        return mFirst[name] ? OzmValueCursor5(mView, *mFirst[name], false, mText).ReadValueDouble() : defaultValue;
    }
};

// One body for both ways of reading, so the defaults cannot drift apart. Every setting is written,
// not only those found: an empty "Limits" block gives auto on, enable off, defaults of 0 (1 for
// scaling), a non-zero "RType" and no post-rotation.
template <class Fields>
void ApplyLimits(OzmNode& node, Fields& fields)
{
    OzmNodeLimitsEditor editor(&node);
    // Positions in kLimitNames; the "Auto" names start at 0 and need no constant.
    constexpr int kEnable = 3, kDefault = 6, kRType = 15, kAxis = 16;
    for (int kind = 0; kind < 3; ++kind) editor.SetAuto(kind, fields.Int(kind, 1) != 0);
    for (int kind = 0; kind < 3; ++kind) editor.SetEnable(kind, fields.Int(kEnable + kind, 0) != 0);
    for (int kind = 0; kind < 3; ++kind)
    {
        // Kind 2 is scaling, whose neutral value is 1; translation and rotation rest at 0.
        const double base = kind == 2 ? 1.0 : 0.0;
        // Each kind takes three places in a row. Rotation, kind 1, starts at 6 + 3 = 9, which is
        // "RXDefault", with Y and Z at 10 and 11.
        const int place = kDefault + 3 * kind;
        editor.SetDefault(kind, OzmVector4(fields.Double(place, base), fields.Double(place + 1, base),
                                           fields.Double(place + 2, base)));
    }
    editor.SetEulerOrSpheric(fields.Int(kRType, 1) != 0);
    editor.SetPostRotation(
        OzmVector4(fields.Double(kAxis, 0.0), fields.Double(kAxis + 1, 0.0), fields.Double(kAxis + 2, 0.0)));
}
}  // namespace

void OzmVersion5Records::ReadModelLimits(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    // Without the block the node's limits are left alone; the defaults in ApplyLimits count only
    // for names missing from a block that is there.
    if (!io.BeginFieldRead("Limits")) return;
    // A block the codec holds is read where it lies, unless a name would
    // read otherwise by name (case, a zero byte).
    const OzmBlockView5 view(io);
    OzmRecordView5 records[kLimitRecords];
    int count = 0;
    bool inPlace = view.ParseCurrent(io, records, kLimitRecords, count);
    // Zeroed at the start, since a null entry is what marks a name as missing.
    const OzmRecordView5* first[kLimitCount] = {};
    for (int r = 0; inPlace && r < count; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kLimitNames, kLimitCount);
        // A single doubtful name drops the whole in-place attempt. Nothing has been written to the
        // node yet, so the codec route starts afresh.
        if (match == -2)
            inPlace = false;
        else if (match >= 0 && !first[match])
            first[match] = &records[r];
    }
    if (inPlace)
    {
        std::string text;
        PlacedLimitFields fields{view, first, text};
        ApplyLimits(node, fields);
    }
    else if (io.BeginBlockRead())
    {
        const char* names[kLimitCount];
        // PlaceFields wants plain names, so they are copied from the same table and keep the same
        // indices.
        for (int n = 0; n < kLimitCount; ++n) names[n] = kLimitNames[n].mText;
        int at[kLimitCount];
        PlaceFields(io, names, kLimitCount, at);
        CodecLimitFields fields{io, at};
        ApplyLimits(node, fields);
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

void OzmVersion5Records::ReadModelPivots(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    if (!io.BeginFieldRead("Pivots")) return;
    if (io.BeginBlockRead())
    {
        // The index is cast straight to EPivotSet below, so the order of these names has to follow
        // the enumerators.
        static const char* const kSets[2] = {"Package", "File"};
        for (int set = 0; set < 2; ++set)
        {
            // A missing set is passed over and its pivot data stays as it was; the other set is
            // still read.
            if (!io.BeginFieldRead(kSets[set])) continue;
            if (io.BeginBlockRead())
            {
                const OzmNode::EPivotSet pivots = OzmNode::EPivotSet(set);
                if (io.BeginFieldRead("PivotEnabled"))
                {
                    // A "PivotEnabled" without a value counts as 0 and gives the reference state.
                    // When the field itself is missing, the state is not touched.
                    const bool on = io.GetRemainingValueCount() > 0 && io.ReadValueInt() != 0;
                    node.SetPivotState(pivots, on ? OzmNode::ePivotActive : OzmNode::ePivotReference);
                    io.EndFieldRead();
                }
                // Shared by the five reads below; its contents are used only when a read succeeds,
                // so a missing field leaves that vector of the node unchanged.
                double v[3];
                // The names differ here: the field "TranslationOffset" sets the node's rotation
                // offset.
                if (OzmReadFieldNumbers(io, "TranslationOffset", v, 3))
                    node.SetRotationOffset(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "RotationPivot", v, 3))
                    node.SetRotationPivot(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "PreRotation", v, 3))
                    node.SetPreRotation(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "PostRotation", v, 3))
                    node.SetPostRotation(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "ScalingPivot", v, 3))
                    node.SetScalingPivot(pivots, OzmVector4(v[0], v[1], v[2]));
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

namespace {
// The most records a channel block is read in place with; more go
// through the codec.
constexpr int kChannelRecords = 24;
// The order is used by callers: a count of 1 matches "Default" alone, and starting one entry later
// matches "Channel" alone.
constexpr OzmBlockView5::Name kChannelNames[2] = {{"Default", 7}, {"Channel", 7}};

// ReadChannelValues on the block read in place; false when the blocks are
// to be read through the codec (values may then hold anything).
bool ChannelValuesInPlace(const OzmBlockView5& view, const unsigned char* bytes, OzmUInt64 size, OzmInt64 position,
                          double* values, int capacity, int& count)
{
    OzmRecordView5 records[kChannelRecords];
    int recordCount = 0;
    // Reset at once, as the caller's variable may hold something else. After a false answer it may
    // hold a partial count, and the caller sets it again.
    count = 0;
    if (!view.Parse(bytes, size, position, records, kChannelRecords, recordCount)) return false;
    double own = 0.0;
    bool ownRead = false;
    for (int r = 0; r < recordCount; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kChannelNames, 2);
        if (match == -2) return false;
        // Only the first "Default" of the channel itself is taken. It matters only if no child
        // channel turns up.
        if (match == 0 && !ownRead)
        {
            own = view.FirstDouble(records[r]);
            ownRead = true;
        }
        if (match != 1) continue;
        // Children beyond the capacity are counted but neither parsed nor stored, so the caller
        // can tell from the count that the values are not complete.
        if (count < capacity)
        {
            // A child without a block or without a "Default" still takes its place, with 0, so
            // that later components do not move up.
            values[count] = 0.0;
            if (records[r].mNested)
            {
                OzmRecordView5 inner[kChannelRecords];
                int innerCount = 0;
                if (!view.Parse(records[r].mNested, records[r].mNestedSize, records[r].mNestedPosition, inner,
                                kChannelRecords, innerCount))
                    return false;
                // Walked backwards so that the first "Default" is written last and wins: with
                // defaults 1 and then 2, the value is first 2 and ends as 1. Each record's name is
                // still checked on the way.
                for (int i = innerCount - 1; i >= 0; --i)
                {
                    const int innerMatch = OzmBlockView5::Match(inner[i], kChannelNames, 1);
                    if (innerMatch == -2) return false;
                    if (innerMatch == 0) values[count] = view.FirstDouble(inner[i]);
                }
            }
        }
        ++count;
    }
    if (count > 0) return true;
    // Reached only without child channels. The count is then 1 even when the block had no
    // "Default", the value being 0.
    if (capacity > 0) values[0] = own;
    count = 1;
    return true;
}

// The values of the current "Channel" field (its block not yet entered):
// the "Default" of each child channel in turn, or the channel's own
// "Default" when it has no child. Only the values are read: nothing is
// built of the channel tree. Answers the count of values, which may
// exceed capacity (the values beyond it are not stored).
int ReadChannelValues(OzmIO& io, const OzmBlockView5& view, double* values, int capacity)
{
    size_t size = 0;
    OzmInt64 position = 0;
    int count = 0;
    // Peeking leaves the block unentered, so when the bytes are not at hand or the in-place read
    // gives up, the codec can still begin it below.
    if (const unsigned char* bytes = io.PeekNestedBlock(size, position))
        if (ChannelValuesInPlace(view, bytes, size, position, values, capacity, count)) return count;
    // No block gives 0 values. Both callers take that count as nothing to set.
    if (!io.BeginBlockRead()) return 0;
    const double own = io.ReadFieldDouble("Default", 0.0);
    // Set back to zero because the in-place attempt may have counted children before it gave up.
    count = 0;
    while (io.BeginFieldRead("Channel"))
    {
        if (count < capacity)
        {
            values[count] = 0.0;
            if (io.BeginBlockRead())
            {
                values[count] = io.ReadFieldDouble("Default", 0.0);
                io.EndBlockRead();
            }
        }
        // Counted whether or not the child's block could be entered. Children with defaults 1, 2
        // and 3 give a count of 3 and those values in order.
        ++count;
        io.EndFieldRead();
    }
    io.EndBlockRead();
    if (count > 0) return count;
    if (capacity > 0) values[0] = own;
    return 1;
}

OzmPropertyDouble3* TransformPart(OzmNode& node, const char* part)
{
    // Takes "T", "R" or "S" in either case and points at the node's own property, valid as long as
    // the node; any other part gives null.
    return OzmPlatformCompareNoCase(part, "T") == 0   ? &node.LclTranslation
           : OzmPlatformCompareNoCase(part, "R") == 0 ? &node.LclRotation
           : OzmPlatformCompareNoCase(part, "S") == 0 ? &node.LclScaling
                                                      : nullptr;
}

// The "Transform" channel's block read in place: its parts' values into
// node. False, node untouched, when the blocks are to be read through the
// codec.
bool TransformInPlace(OzmIO& io, const OzmBlockView5& view, OzmNode& node)
{
    OzmRecordView5 records[kChannelRecords];
    int recordCount = 0;
    if (!view.ParseCurrent(io, records, kChannelRecords, recordCount)) return false;
    // Values wait here until the whole block has been read, which is what lets a false answer
    // leave the node untouched.
    struct Part
    {
        OzmPropertyDouble3* mTarget;
        OzmDouble3 mValue;
    };
    // Each record adds at most one part, so the array cannot overflow.
    Part parts[kChannelRecords];
    int partCount = 0;
    for (int r = 0; r < recordCount; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kChannelNames + 1, 1);
        if (match == -2) return false;
        if (match != 0) continue;
        const char* text = nullptr;
        OzmUInt64 length = 0;
        if (!view.FirstString(records[r], text, length)) return false;
        // One letter names a part.
        OzmPropertyDouble3* target = nullptr;
        if (length == 1)
        {
            // TransformPart compares zero-terminated strings, while the text read in place comes
            // with a length, so the letter gets a terminator of its own.
            const char letter[2] = {text[0], 0};
            target = TransformPart(node, letter);
        }
        // A part's block that is missing gives no values.
        if (!target || !records[r].mNested) continue;
        double values[16];
        int count = 0;
        if (!ChannelValuesInPlace(view, records[r].mNested, records[r].mNestedSize, records[r].mNestedPosition, values,
                                  16, count))
            return false;
        // A part needs exactly three components; with any other count the node's value stays.
        if (count == 3) parts[partCount++] = {target, OzmDouble3(values[0], values[1], values[2])};
    }
    // Written in file order, so of two blocks for the same part the later one is set last.
    for (int p = 0; p < partCount; ++p) OzmSetUnlessInherited5(*parts[p].mTarget, &parts[p].mValue, eOzmDouble3);
    return true;
}
}  // namespace

// Applies each channel's default values to the node. "Transform" goes to the local translation,
// rotation and scaling; another name is looked up as a property. The number of values alone picks
// the type they are set as.
void OzmReaderOzm5Impl::ReadNodeChannels(OzmNode& node)
{
    const OzmBlockView5 view(GetIO());
    double values[16];
    while (GetIO().BeginFieldRead("Channel"))
    {
        // Valid while this field is read: its block holds other fields.
        const char* name = GetIO().GetRemainingValueCount() > 0 ? GetIO().ReadValueString() : "";
        // Marks the status as failed but does not stop: the remaining channels are still read.
        if (!*name) GetStatus().SetCode(OzmStatus::eFailure, "Incomplete Animation data.");
        if (std::strcmp(name, "Transform") == 0)
        {
            // The codec route is tried only after the in-place one answered false, and then from
            // an unchanged node.
            if (!TransformInPlace(GetIO(), view, node) && GetIO().BeginBlockRead())
            {
                while (GetIO().BeginFieldRead("Channel"))
                {
                    const char* part = GetIO().GetRemainingValueCount() > 0 ? GetIO().ReadValueString() : "";
                    OzmPropertyDouble3* target = TransformPart(node, part);
                    // The target is tested first, so an unknown part is closed without its values
                    // being read.
                    if (target && ReadChannelValues(GetIO(), view, values, 16) == 3)
                    {
                        const OzmDouble3 value(values[0], values[1], values[2]);
                        OzmSetUnlessInherited5(*target, &value, eOzmDouble3);
                    }
                    GetIO().EndFieldRead();
                }
                GetIO().EndBlockRead();
            }
            GetIO().EndFieldRead();
            continue;
        }
        // A name with no property behind it gives an invalid one, and the channel is passed over
        // without reading its values.
        OzmProperty property = mPropertyBlocks.FindChannelProperty(node, name);
        // A user property the block set keeps its exact value: channels
        // hold single precision.
        if (property.IsValid() && !(IsUserProperty(property) && !property.GetFlag(OzmPropertyFlags::eAnimatable)))
        {
            const int count = ReadChannelValues(GetIO(), view, values, 16);
            // Indexed by the count of values: 3 gives eOzmDouble3. Sixteen is handled apart as a
            // matrix. A count above 16 stays undefined, so a truncated buffer is never set.
            static const EOzmType kTypes[5] = {eOzmUndefined, eOzmDouble, eOzmDouble2, eOzmDouble3, eOzmDouble4};
            // Any other count leaves the value as it was.
            const EOzmType type = count >= 1 && count <= 4 ? kTypes[count]
                                  : count == 16            ? eOzmDouble4x4
                                                           : eOzmUndefined;
            if (type != eOzmUndefined) OzmSetUnlessInherited5(property, values, type);
        }
        GetIO().EndFieldRead();
    }
    // Done after the last channel of this node, as FindChannelProperty is not asked again for it.
    mPropertyBlocks.ForgetMadeUserProperties();
}

// Makes its own node from the record's container and name, so the object handed in is not used.
// From there it goes the same way as ReadModels, through ReadModel to KeepRecordNode, and answers
// false only when the node cannot be created.
bool OzmVersion5Records::ReadModelObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmNode* node = OzmNode::Create(head.mContainer, head.mName);
    if (!node) return false;
    OzmNodeAttribute* made = ReadModel(reader, *node);
    reader.KeepRecordNode(*node, OzmCast<OzmMesh>(made) != nullptr);
    return true;
}

bool OzmVersion5Records::ReadGenericNodeObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    OzmScene* scene = reader.GetRecordScene();
    // Checked before creating the node, because without a scene there is nothing to connect it to.
    if (!scene) return false;
    OzmGenericNode* node = OzmGenericNode::Create(&reader.GetManager(), head.mName);
    if (!node) return false;
    // The value is read and not used; no step here depends on the version.
    io.ReadFieldInt("Version", 100);
    // Connects the node to the scene's root property before it goes to the reader, which keeps it
    // as an object and not as a record node.
    scene->RootProperty.ConnectSrcObject(node);
    reader.KeepRecordObject(node);
    return true;
}
