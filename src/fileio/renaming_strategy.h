#pragma once
// Renaming strategies: each renames one name at a time through an
// OzmNameHandler and says whether it changed it. OzmRenamingStrategy marks
// clashes on the way into the native form and removes the marks on the way
// back out, so a round trip gives the original names.

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/name_handler.h"
#include "base/ozm_string.h"

class OzmNode;

class OzmRenamingStrategyInterface
{
public:
    OzmRenamingStrategyInterface() = default;
    OzmRenamingStrategyInterface(const OzmRenamingStrategyInterface&) = default;
    OzmRenamingStrategyInterface& operator=(const OzmRenamingStrategyInterface&) = default;
    virtual ~OzmRenamingStrategyInterface() = default;

    virtual void Clear() = 0;
    // True when the handler's current name was changed.
    virtual bool Rename(OzmNameHandler& name) = 0;
    // A new strategy of the same kind (the caller owns it), or null.
    virtual OzmRenamingStrategyInterface* Clone() = 0;
};

// Numbers repeated names: A, A, A become A, A1, A2. New names are not
// recorded, so a later object really named A1 keeps its name.
class OzmRenamingStrategyNumber : public OzmRenamingStrategyInterface
{
public:
    OzmRenamingStrategyNumber() = default;
    OzmRenamingStrategyNumber(const OzmRenamingStrategyNumber& other) = default;
    OzmRenamingStrategyNumber& operator=(const OzmRenamingStrategyNumber& other) = default;
    ~OzmRenamingStrategyNumber() override = default;

    void Clear() override;
    bool Rename(OzmNameHandler& name) override;
    OzmRenamingStrategyInterface* Clone() override;

private:
    std::unordered_map<std::string, int> mCounts;
};

class OzmRenamingStrategy : public OzmRenamingStrategyInterface
{
public:
    enum EDirection
    {
        eToOZM,
        eFromOZM
    };

    // The flag is kept for callers that pass it; it changes no result.
    explicit OzmRenamingStrategy(EDirection direction, bool flag = false);
    // A copy owns its own name set and records.
    OzmRenamingStrategy(const OzmRenamingStrategy& other);
    OzmRenamingStrategy& operator=(const OzmRenamingStrategy& other);
    ~OzmRenamingStrategy() override;

    void Clear() override {}
    bool Rename(OzmNameHandler& name) override;
    OzmRenamingStrategyInterface* Clone() override { return nullptr; }

    virtual const char* GetNameSpace() const { return mNameSpace.Buffer(); }
    virtual void SetSourceSeparator(const OzmString& separator) { mSourceSeparator = separator; }
    virtual void SetTargetSeparator(const OzmString& separator) { mTargetSeparator = separator; }
    virtual void SetNoCaseClash(bool value) { mNoCaseClash = value; }
    virtual void SetReplaceNonAlphaNum(bool value) { mReplaceNonAlphaNum = value; }
    virtual void SetFirstNotDigit(bool value) { mFirstNotDigit = value; }
    // Gives a name-space component that is reused in another branch of the
    // node tree a "_NSclash" n mark, in the node's name and its subtree.
    virtual bool ResolveNameSpaceClashes(OzmNode* node, bool reset);
    virtual bool RemoveNameSpaceClashMarkers(OzmNode* node);
    // Adds each name-space component of the node's ancestors once.
    virtual void CollectParentNameSpaces(OzmNode* node, std::vector<OzmString>& components);
    virtual bool ReplaceNameSpacePrefix(OzmNode* node, const OzmString& oldPrefix, const OzmString& newPrefix);
    virtual bool RenameToOzm(OzmNameHandler& name);
    virtual bool RenameFromOzm(OzmNameHandler& name);
    // Replaces every character other than an ASCII letter, digit or the
    // target separator by the first character of replacement. Without
    // keepNameSpace the part before the last separator is split off into
    // the name space field (sanitised too) and the rest returned.
    virtual OzmString SanitizeName(const OzmString& name, const OzmString& replacement, bool keepNameSpace);

    EDirection GetDirection() const { return mDirection; }
    bool GetFlag() const { return mFlag; }
    int GetPass() const { return mPass; }
    // Changing the pass forgets the names seen so far.
    void SetPass(int pass);

private:
    struct Record
    {
        OzmString mName;
        int mCount = 0;
        // The name with ASCII case folded (the key of the folded look-up).
        std::string mFolded;
    };

    void ClearNames();
    void AddName(const Record& record);
    void CopyNames(const OzmRenamingStrategy& other);
    char SeparatorChar() const { return mTargetSeparator.IsEmpty() ? 0 : mTargetSeparator[0]; }
    OzmString ReplaceSeparators(const OzmString& name) const;
    void SetNameAndNameSpace(OzmNode* node, const OzmString& name) const;

    EDirection mDirection;
    bool mFlag;
    int mPass = 0;
    // The names met in this pass, in order, and the latest record under
    // each name and under each name with ASCII case folded: hashed, so
    // that renaming a scene grows with its size.
    std::deque<Record> mRecords;
    std::unordered_map<std::string_view, Record*> mExactNames;
    std::unordered_map<std::string_view, Record*> mFoldedNames;
    std::string mFoldScratch;
    std::unordered_map<std::string, int> mNameSpaceCounts;
    bool mNoCaseClash = false;
    bool mReplaceNonAlphaNum = true;
    bool mFirstNotDigit = false;
    OzmString mNameSpace;
    OzmString mSourceSeparator{":"};
    OzmString mTargetSeparator{":"};
};
