#pragma once
// OzmCameraSwitcher: the node attribute of a scene's camera switcher, a
// node that stands for whichever camera is current. The index of that
// camera is an animatable property; the camera names are a list the file
// readers and writers keep beside it.

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "scenegraph/node_attribute.h"

class OzmCameraSwitcher : public OzmNodeAttribute
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCameraSwitcher* Create(OzmManager* manager, const char* name);
    static OzmCameraSwitcher* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // From another switcher: its properties and a copy of its names, which
    // replace this switcher's.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;
    EType GetAttributeType() const override { return eCameraSwitcher; }

    int GetDefaultCameraIndex() const { return CameraIndex.Get(); }
    void SetDefaultCameraIndex(int index);

    // Appends a copy of name (null as ""); returns its index.
    int AppendCameraName(const char* name);
    int GetCameraNameListCount() const { return mNames.GetCount(); }
    // Null outside [0, count).
    const char* GetCameraNameAt(int index) const;
    void ClearCameraNameList();

    // Makes next the switcher held in slot. The node of the switcher it
    // replaces is destroyed, and the switcher with it when no other node
    // uses it, unless next is that switcher or is used by that node: the
    // slot never ends up pointing at a destroyed switcher.
    static void Replace(OzmCameraSwitcher*& slot, OzmCameraSwitcher* next);

    OzmPropertyInteger1 CameraIndex;

protected:
    OzmCameraSwitcher(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
    ~OzmCameraSwitcher() override;

private:
    OzmArray<OzmString*> mNames;
};
