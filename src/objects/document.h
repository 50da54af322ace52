#pragma once
// OzmDocument: the collection that owns content by connection. Every object
// of the document is a member (a source of the root property); the objects
// at the top of its content are also sources of "SourceObject". Documents
// nest, own their document info and borrow a peripheral that off-loads
// their members' content.

#include "base/ozm_array.h"
#include "objects/collection.h"

class OzmDocumentInfo;
class OzmStatus;
class OzmTakeInfo;

// Resets an animation stack from a take (its description and time spans).
// The stack class sits above this layer; installed at start-up. Without it
// SetTakeInfo stores the take and leaves the stack as it is.
using OzmTakeStackResetFunc = void (*)(OzmObject& stack, const OzmTakeInfo& take);
void OzmSetTakeStackResetHook(OzmTakeStackResetFunc hook);

class OzmDocument : public OzmCollection
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmDocument* Create(OzmManager* manager, const char* name);
    static OzmDocument* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // ---- Overridden operations -------------------------------------------

    OzmObject& CopyFrom(const OzmObject& source) override;
    void CompactMemory() override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;
    OzmPeripheral* GetPeripheral() override { return mPeripheral; }
    // Documents join and leave documents themselves only; their members
    // keep theirs.
    void SetDocument(OzmDocument* document) override;
    // Refuses connecting an object that is already a member a second time.
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;
    // Destroys the document info, then drops every member.
    void Clear() override;
    bool AddMember(OzmObject* member) override;

    virtual bool IsRootMember(const OzmObject* member) const;

    // ---- Root members ----------------------------------------------------

    // AddMember, then connects the object to "SourceObject"; answers the
    // latter connection.
    bool AddRootMember(OzmObject* member);
    // RemoveMember, then disconnects the object from "SourceObject";
    // answers the latter.
    bool RootRootRemoveMember(OzmObject* member);
    int GetRootMemberCount() const;
    int GetRootMemberCount(const OzmClassId& classId) const;
    int GetRootMemberCount(const OzmCriteria& criteria) const;
    OzmObject* GetRootMember(int index = 0) const;
    OzmObject* GetRootMember(const OzmClassId& classId, int index = 0) const;
    OzmObject* GetRootMember(const OzmCriteria& criteria, int index = 0) const;
    OzmObject* FindRootMember(const OzmClassId& classId, const char* name) const;

    // ---- Nesting ---------------------------------------------------------

    bool IsARootDocument() const { return GetDocument() == nullptr; }
    // Names of the containing documents down to this one, "::"-separated.
    OzmString GetPathToRootDocument() const;
    // Puts (root, ..., parent, this) at the end of whatever array holds;
    // with first, the array is emptied first.
    void GetDocumentPathToRootDocument(OzmArray<OzmDocument*>& documents, bool first = true) const;

    // ---- Document info and peripheral ------------------------------------

    OzmDocumentInfo* GetDocumentInfo() const { return mDocumentInfo; }
    // Destroys the info held before; the document owns the given one. An
    // info that another document holds moves here, and that document is
    // left without one, as after Clear().
    void SetDocumentInfo(OzmDocumentInfo* info);
    void SetPeripheral(OzmPeripheral* peripheral) { mPeripheral = peripheral; }

    // ---- Content ---------------------------------------------------------

    // The number of members whose content was loaded (unloaded).
    int LoadContent(OzmStatus* status = nullptr);
    int UnloadContent(OzmStatus* status = nullptr);

    // ---- References between documents ------------------------------------

    int GetReferencedDocuments(OzmArray<OzmObject*>& documents) const;
    int GetReferencedObjects(const OzmDocument* document, OzmArray<OzmObject*>& objects) const;
    int GetReferencingDocuments(OzmArray<OzmObject*>& documents) const;
    int GetReferencingObjects(const OzmDocument* document, OzmArray<OzmObject*>& objects) const;

    // ---- Animation stacks ------------------------------------------------

    // A new stack with one layer "Layer0"; false when a stack of that name
    // exists or the stack cannot be made.
    bool CreateAnimStack(const char* name, OzmStatus* status = nullptr);
    bool RemoveAnimStack(const char* name);
    // Destroys the strings held, then lists the stack names in order.
    void FillAnimStackNameArray(OzmArray<OzmString*>& names) const;
    bool HasAnimStack(const char* name) const;

    // ---- Take information ------------------------------------------------

    // The first take stored under exactly that name, or null. The document
    // owns it.
    OzmTakeInfo* GetTakeInfo(const char* name) const;
    // Stores a copy of take (or assigns the one stored under its name) and
    // resets the stack of that name from it; false when there is no such
    // stack.
    bool SetTakeInfo(const OzmTakeInfo& take);
    int GetTakeInfoCount() const { return mTakeInfos.GetCount(); }

    // Builds the video clips of the members that name media files: file
    // textures, lights with a gobo file and binding tables. Body in
    // geometry/document_videos.cpp.
    void ConnectVideos();

    OzmPropertyOzmReference SourceObject;
    OzmPropertyString ActiveAnimStackName;

protected:
    OzmDocument(OzmManager* manager, const char* name) : OzmCollection(manager, name) {}

private:
    friend class OzmDocumentInfo;
    // Holds info (may be null) without destroying what was held; the
    // caller deals with that.
    OzmDocumentInfo* TakeDocumentInfo(OzmDocumentInfo* info);
    // Called by an info that goes.
    void ForgetDocumentInfo(OzmDocumentInfo* info)
    {
        if (mDocumentInfo == info) mDocumentInfo = nullptr;
    }

    OzmPeripheral* mPeripheral = nullptr;
    OzmDocumentInfo* mDocumentInfo = nullptr;
    OzmArray<OzmTakeInfo*> mTakeInfos;
};
