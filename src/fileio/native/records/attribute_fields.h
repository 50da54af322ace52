#pragma once
// The fields a native model or node-attribute record keeps beside its
// properties, shared by the readers and writers of every version: the
// attribute class of a type word, the node's shading and culling words,
// the older null, marker and skeleton blocks, camera, switcher and light
// fields, type flags, the pivot properties kept around a model write, and
// the opening of a model record.

#include "base/ozm_types.h"
#include "fileio/kept_property_value.h"
#include "objects/class_id.h"
#include "objects/property.h"

class OzmCamera;
class OzmCameraSwitcher;
class OzmIO;
class OzmLight;
class OzmManager;
class OzmMarker;
class OzmNode;
class OzmNull;
class OzmObject;
class OzmRecordWriter;
class OzmSkeleton;

// A node attribute's type word and the class it makes; mKind is the
// marker or skeleton type, -1 for other classes.
struct OzmAttributeTypeWord
{
    const char* mWord;
    const char* mClass;
    int mKind;
};
// The entry of word; null for a word no attribute class answers to.
const OzmAttributeTypeWord* OzmFindAttributeTypeWord(const char* word);
// The attribute class word names; an invalid id for a word that is not one
// of the SDK's own. "Light" makes the application's light class when one
// is registered.
OzmClassId OzmNodeAttributeClassForSubType(OzmManager& manager, const char* subType);

// "Version" (an older one marks the node for the skeleton fix-up),
// "Shading", "Culling", "PostTargetRotation" and "UpTargetRotation".
void OzmReadModelFields(OzmIO& io, OzmNode& node, int currentVersion);
// "Shading" (only when not hard shading) and "Culling".
void OzmWriteShadingAndCulling(OzmIO& io, const OzmNode& node);

// The older blocks of null, skeleton and marker records.
void OzmReadOlderNull(OzmIO& io, OzmNull& null);
void OzmReadOlderSkeleton(OzmIO& io, OzmSkeleton& skeleton, int kind);
void OzmReadOlderMarker(OzmIO& io, OzmMarker& marker);
// "Position", "Up", "LookAt", "ShowInfoOnMoving", "ShowAudio",
// "AudioColor" and "CameraOrthoZoom", with their defaults when absent.
void OzmReadCameraFields(OzmIO& io, OzmCamera& camera);
void OzmWriteCameraFields(OzmIO& io, OzmCamera& camera);
// "CameraId" and the "CameraIndexName" list, names without their prefix.
void OzmReadCameraSwitcherFields(OzmIO& io, OzmCameraSwitcher& switcher);
void OzmWriteCameraSwitcherFields(OzmIO& io, const OzmCameraSwitcher& switcher);
// The light fields of records before properties held them.
void OzmReadOlderLight(OzmIO& io, OzmLight& light);

// Skeleton nodes read from an older model layout whose inherit type is
// Rrs under a parent without skeleton become RSrs.
void OzmFixOlderSkeletonInheritType(OzmObject* document);

// "TypeFlags" with object's flags (nothing for null); "TypeFlags" "Null".
void OzmWriteTypeFlags(OzmIO& io, const OzmObject* object);
void OzmWriteNullTypeFlags(OzmIO& io);

// The node properties that the pivot and limit data are copied into for
// the record, kept and given back afterwards: the file holds the node's
// transform data, the scene keeps its properties as they were. A plain node
// that no handler listens to has each property kept as the sync is about
// to write it, which is all it changes; any other node could answer a
// write by changing more, so all are kept first.
class OzmPivotPropertiesKept
{
public:
    explicit OzmPivotPropertiesKept(OzmNode& node);
    OzmPivotPropertiesKept(const OzmPivotPropertiesKept&) = delete;
    OzmPivotPropertiesKept& operator=(const OzmPivotPropertiesKept&) = delete;
    ~OzmPivotPropertiesKept();

    // OzmNode::PivotPropertyWriteHook: keeps the property unless it was kept.
    static void BeforeWrite(void* context, const OzmProperty& property, EOzmType);

private:
    template <class T>
    struct Slot
    {
        Slot(const OzmProperty* property) : mProperty(property) {}
        void Keep(EOzmType type)
        {
            if (mTried) return;
            mTried = true;
            mValue.Keep(*mProperty, type);
        }
        const OzmProperty* mProperty;
        bool mTried = false;
        OzmKeptPropertyValue<T> mValue;
    };

    static constexpr int kTriples = 15;
    static constexpr int kSwitches = 22;
    static constexpr int kEnums = 2;
    Slot<OzmDouble3> mTriples[kTriples];
    Slot<OzmBool> mSwitches[kSwitches];
    Slot<OzmEnum> mEnums[kEnums];
};

// A "Model" record's head (with subType as the writer's head takes it),
// its "Version" and the node's properties with the pivot data copied into
// them for the write; false (the field ended) when the head could not be
// written whole. The caller writes the rest of the block, then ends it and
// the field.
bool OzmBeginModelRecord(OzmRecordWriter& writer, OzmNode& node, int version, const char* subType);
