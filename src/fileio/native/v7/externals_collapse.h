#pragma once
// OzmExternalsCollapse: for the time of one write, the objects that a
// document refers to but that live in other documents are moved into local
// copies of their documents below one "Externals" document inside the
// written one, so that the file holds everything it refers to. Restore()
// (or the destructor) puts every object back into its own document and
// removes what the collapse made.

#include <unordered_map>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"

class OzmDocument;
class OzmObject;

class OzmExternalsCollapse
{
public:
    OzmExternalsCollapse() = default;
    ~OzmExternalsCollapse() { Restore(); }
    OzmExternalsCollapse(const OzmExternalsCollapse&) = delete;
    OzmExternalsCollapse& operator=(const OzmExternalsCollapse&) = delete;

    // False for a null document, when a collapse is already in place, or
    // when a local copy cannot be made (what was moved stays moved until
    // Restore). Nothing moved leaves no "Externals" document.
    bool Collapse(OzmDocument* document);
    void Restore();

    OzmDocument* GetExternals() const { return mExternals; }
    int GetMovedCount() const { return mMoved.GetCount(); }

private:
    struct Moved
    {
        OzmObject* mObject;
        OzmDocument* mHome;
        // The object's position among its home document's members.
        int mIndex;
    };
    template <class K, class V>
    using Map = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, OzmHookAllocator<std::pair<const K, V>>>;

    // "Externals" inside the written document, made on first use; null
    // when it cannot be made.
    OzmDocument* Externals();
    bool CollapseDocument(OzmDocument* document, OzmArray<OzmDocument*>& walked);
    // Moves the implementations and the unowned primary destinations of the
    // objects moved since the last call.
    bool CollapseForeign();
    // Whether the object's documents, up to the root, include the written one.
    bool InWritten(const OzmObject* object) const;
    // The copy standing for external (null: "Externals" itself); null
    // when it cannot be made.
    OzmDocument* LocalCopy(OzmDocument* external);
    // Whether object is the written document or a document around it.
    bool HoldsWritten(const OzmObject* object) const;
    bool IsCopy(const OzmObject* object) const;
    // Moves object, and what hangs below it, into target, noting where
    // each came from.
    void Move(OzmObject* object, OzmDocument* target);
    int MemberIndex(OzmDocument* home, OzmObject* object);

    OzmDocument* mWritten = nullptr;
    OzmDocument* mExternals = nullptr;
    OzmArray<Moved> mMoved;
    Map<OzmObject*, int> mMovedIndex;
    int mForeignDone = 0;
    // Copies in the order made, and which external document each stands for.
    OzmArray<OzmDocument*> mCopies;
    Map<OzmDocument*, OzmDocument*> mCopyOf;
    // Members' positions in the home documents met, made once per document.
    Map<OzmDocument*, Map<OzmObject*, int>> mPositions;
};
