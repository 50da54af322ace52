#pragma once
// OzmProcessorXRefCopy: gathers the files that objects reference into one
// output folder. Every XRef URL property of a visited object ("|"-separated
// URLs) is resolved through the manager's external references; each file
// found is copied into "OutputDirectory" when needed, and the property is
// rewritten to name the copies. OzmProcessorXRefCopyUserLibrary decides per
// property, by the library the object lives in or references, whether its
// assets are copied at all.
//
// Nothing is ever written outside the output folder: a relative URL keeps
// its folders below it, while a URL that climbs out ("..") or is absolute
// is copied under its file name; the folders and the file are made inside
// the output folder without following a symbolic link, and a copy is
// written aside and renamed into place.

#include "base/ozm_string.h"
#include "base/red_black_tree.h"
#include "scenegraph/processor.h"

// Told about every URL that cannot be resolved.
class OzmMissingUrlHandler
{
public:
    virtual ~OzmMissingUrlHandler() = default;
    virtual void OnMissingUrl(const OzmString& url, const OzmProperty& property) = 0;
};

class OzmProcessorXRefCopy : public OzmProcessor
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmProcessorXRefCopy* Create(OzmManager* manager, const char* name);
    static OzmProcessorXRefCopy* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;

    // Creates "OutputDirectory" with the folders above it; false when it
    // cannot be made.
    bool StartRun() override;
    // Every accepted property of the object, in property-tree order, goes
    // through CopyUrlProperty. True.
    bool VisitObject(OzmObject* object) override;
    // An XRef URL property with a value.
    virtual bool AcceptsProperty(const OzmObject& object, const OzmProperty& property) const;

    // Copies the files of property's URLs and, with "UpdateProperties",
    // rewrites it to name them (unresolved URLs keep their text). A copy
    // that fails is reported by an error message. True.
    bool CopyUrlProperty(OzmProperty& property);

    // Not owned; null for none.
    void SetMissingUrlHandler(OzmMissingUrlHandler* handler) { mMissingUrlHandler = handler; }
    OzmMissingUrlHandler* GetMissingUrlHandler() const { return mMissingUrlHandler; }

    // With "TrackUpdatedProperties": the value property held before its
    // first rewrite by this processor; false when it was not rewritten.
    bool GetTrackedValue(const OzmObject* object, const OzmProperty& property, OzmString& previous) const;
    int GetTrackedCount(const OzmObject* object) const;

    OzmPropertyString OutputDirectory;
    OzmPropertyBool1 UpdateProperties;
    OzmPropertyBool1 TrackUpdatedProperties;
    OzmPropertyBool1 ForceCopy;
    OzmPropertyBool1 CopyFileTimes;

protected:
    OzmProcessorXRefCopy(OzmManager* manager, const char* name) : OzmProcessor(manager, name) {}
    ~OzmProcessorXRefCopy() override;

    // Whether src must be copied over dest: always with "ForceCopy";
    // otherwise unless dest has src's time (whole seconds) and size.
    bool NeedsCopy(const char* dest, const char* src) const;

private:
    struct Tracked
    {
        OzmProperty mProperty;
        OzmString mPrevious;
    };
    // Per property, by hierarchical name.
    typedef OzmStringMap<Tracked> TrackedSet;

    // src copied to name below "OutputDirectory"; false when name would
    // leave the folder or the copy failed.
    bool CopyInto(const OzmString& name, const OzmString& src) const;
    void ReportFailure(const OzmProperty& property, const OzmString& src, const OzmString& dest) const;
    void Track(const OzmProperty& property, const OzmString& previous);

    OzmMissingUrlHandler* mMissingUrlHandler = nullptr;
    OzmMap<const OzmObject*, TrackedSet*> mTracked;
};

class OzmProcessorXRefCopyUserLibrary : public OzmProcessorXRefCopy
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmProcessorXRefCopyUserLibrary* Create(OzmManager* manager, const char* name);
    static OzmProcessorXRefCopyUserLibrary* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;
    // The base rule, then: every property with "CopyAllAssets"; an absolute
    // value as "CopyAbsoluteUrlAssets" says; a relative one, without
    // "CopyExternalAssets", only when it resolves beside the object's
    // document; with it, unless the object lives in a system library or
    // the first object up its reference chain with this property lives in
    // a system library where the value resolves.
    bool AcceptsProperty(const OzmObject& object, const OzmProperty& property) const override;

    OzmPropertyBool1 CopyAllAssets;
    OzmPropertyBool1 CopyExternalAssets;
    OzmPropertyBool1 CopyAbsoluteUrlAssets;

protected:
    OzmProcessorXRefCopyUserLibrary(OzmManager* manager, const char* name) : OzmProcessorXRefCopy(manager, name) {}
};
