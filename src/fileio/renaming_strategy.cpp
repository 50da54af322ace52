/*
 * Turns names into a form without clashes, and back, around a set of names already met. On the way
 * in a name is cleaned, looked up in that set, marked if it clashes and stored in its final form;
 * the way back decodes the marks from the text alone. SetPass chooses what is marked: 2 for case
 * clashes, 1 for exact duplicates, 0 for both. The name-space methods work on the node tree
 * instead and split names at the first character of the target separator.
 */
#include "fileio/renaming_strategy.h"

#include <cstring>

#include "fileio/name_marks.h"
#include "scenegraph/node.h"

namespace {
bool IsAsciiAlnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
char AsciiLower(char c)
{
    return IsAsciiUpper(c) ? char(c - 'A' + 'a') : c;
}
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The decimal number at text (0 when there is none), as a 32-bit mask.
uint32_t ReadMask(const char* text)
{
    // The value is cut to 32 bits after each digit, so the 64-bit product cannot overflow however
    // many digits follow; 4294967296 reads as 0. Reading ends at the first other character, which
    // lets "ul1lu4" hold two masks in a row.
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = (value * 10 + uint64_t(*text - '0')) & 0xFFFFFFFFull;
    return uint32_t(value);
}
}  // namespace

void OzmRenamingStrategyNumber::Clear()
{
    mCounts.clear();
}

bool OzmRenamingStrategyNumber::Rename(OzmNameHandler& name)
{
    // try_emplace leaves an existing count alone, so one look-up tells a first meeting from a
    // repeat. The count is raised before it is appended: the second A takes it from 0 to 1 and
    // becomes A1.
    auto [entry, added] = mCounts.try_emplace(name.GetCurrentName(), 0);
    if (added) return false;
    OzmString numbered(entry->first.c_str());
    numbered += ++entry->second;
    name.SetCurrentName(numbered);
    return true;
}

OzmRenamingStrategyInterface* OzmRenamingStrategyNumber::Clone()
{
    return new OzmRenamingStrategyNumber();
}

OzmRenamingStrategy::OzmRenamingStrategy(EDirection direction, bool flag) : mDirection(direction), mFlag(flag) {}

OzmRenamingStrategy::OzmRenamingStrategy(const OzmRenamingStrategy& other)
    : OzmRenamingStrategyInterface(other), mDirection(other.mDirection), mFlag(other.mFlag), mPass(other.mPass),
      mNameSpaceCounts(other.mNameSpaceCounts), mNoCaseClash(other.mNoCaseClash),
      mReplaceNonAlphaNum(other.mReplaceNonAlphaNum), mFirstNotDigit(other.mFirstNotDigit),
      mNameSpace(other.mNameSpace), mSourceSeparator(other.mSourceSeparator), mTargetSeparator(other.mTargetSeparator)
{
    // The maps are rebuilt rather than copied: their keys and pointers refer to records inside
    // other and would dangle once it is cleared or destroyed.
    CopyNames(other);
}

OzmRenamingStrategy& OzmRenamingStrategy::operator=(const OzmRenamingStrategy& other)
{
    // Without this check ClearNames would empty the very records that CopyNames is about to read.
    if (this == &other) return *this;
    mDirection = other.mDirection;
    mFlag = other.mFlag;
    mPass = other.mPass;
    mNoCaseClash = other.mNoCaseClash;
    mReplaceNonAlphaNum = other.mReplaceNonAlphaNum;
    mFirstNotDigit = other.mFirstNotDigit;
    mNameSpace = other.mNameSpace;
    mSourceSeparator = other.mSourceSeparator;
    mTargetSeparator = other.mTargetSeparator;
    mNameSpaceCounts = other.mNameSpaceCounts;
    ClearNames();
    CopyNames(other);
    return *this;
}

OzmRenamingStrategy::~OzmRenamingStrategy()
{
    ClearNames();
}

void OzmRenamingStrategy::ClearNames()
{
    mExactNames.clear();
    mFoldedNames.clear();
    mRecords.clear();
}

void OzmRenamingStrategy::AddName(const Record& record)
{
    // Records never move in the deque: the keys are views of their names.
    mRecords.push_back(record);
    // The views must come from the stored copy, as the argument may be a temporary. When a name is
    // met again, operator[] keeps the older key, whose record is still in the deque, and moves
    // only the pointer to the newest record.
    Record* stored = &mRecords.back();
    stored->mFolded.assign(stored->mName.Buffer(), stored->mName.GetLen());
    for (char& c : stored->mFolded) c = AsciiLower(c);
    mExactNames[std::string_view(stored->mName.Buffer(), stored->mName.GetLen())] = stored;
    mFoldedNames[std::string_view(stored->mFolded)] = stored;
}

void OzmRenamingStrategy::CopyNames(const OzmRenamingStrategy& other)
{
    for (const Record& record : other.mRecords) AddName(record);
}

void OzmRenamingStrategy::SetPass(int pass)
{
    if (pass != mPass) ClearNames();
    mPass = pass;
}

bool OzmRenamingStrategy::Rename(OzmNameHandler& name)
{
    return mDirection == eToOZM ? RenameToOzm(name) : RenameFromOzm(name);
}

OzmString OzmRenamingStrategy::ReplaceSeparators(const OzmString& name) const
{
    // One left-to-right pass: a target that contains the source cannot
    // make the replacement run forever.
    OzmString result = name;
    if (!mSourceSeparator.IsEmpty() && mSourceSeparator != mTargetSeparator)
        result.ReplaceAll(mSourceSeparator.Buffer(), mTargetSeparator.Buffer());
    return result;
}

namespace {
// The components of a name space in their order, split at separator.
void SplitNameSpace(const char* nameSpace, char separator, std::vector<OzmString>& components)
{
    const char* start = nameSpace;
    for (const char* at = nameSpace;; ++at)
    {
        // The terminator is handled like a separator so that the last component is taken too.
        // Empty components are dropped: "a::b" gives a and b.
        if (*at == separator || *at == 0)
        {
            if (at > start) components.push_back(OzmString(start, size_t(at - start)));
            if (*at == 0) return;
            start = at + 1;
        }
    }
}

bool Holds(const std::vector<OzmString>& components, const OzmString& component)
{
    for (const OzmString& c : components)
        if (c == component) return true;
    return false;
}
}  // namespace

void OzmRenamingStrategy::SetNameAndNameSpace(OzmNode* node, const OzmString& name) const
{
    const char t = SeparatorChar();
    const int last = t ? name.ReverseFind(t) : -1;
    node->SetName(name);
    node->SetNameSpace(last >= 0 ? name.Left(size_t(last)) : OzmString());
}

void OzmRenamingStrategy::CollectParentNameSpaces(OzmNode* node, std::vector<OzmString>& components)
{
    const char t = SeparatorChar();
    for (OzmNode* parent = node ? node->GetParent() : nullptr; parent && t; parent = parent->GetParent())
    {
        std::vector<OzmString> own;
        SplitNameSpace(parent->GetNameSpaceOnly(), t, own);
        for (const OzmString& c : own)
            if (!Holds(components, c)) components.push_back(c);
    }
}

bool OzmRenamingStrategy::ReplaceNameSpacePrefix(OzmNode* node, const OzmString& oldPrefix, const OzmString& newPrefix)
{
    if (!node || oldPrefix.IsEmpty()) return false;
    bool changed = false;
    OzmString name(StripTypePrefix(node->GetName()));
    if (name.FindAndReplace(oldPrefix, newPrefix))
    {
        SetNameAndNameSpace(node, name);
        changed = true;
    }
    // The recursive call stands left of || so that it runs for each child even when changed is
    // already true.
    for (int i = 0; i < node->GetChildCount(); ++i)
        changed = ReplaceNameSpacePrefix(node->GetChild(i), oldPrefix, newPrefix) || changed;
    return changed;
}

// The counts are shared by the whole walk: the outer call resets them and the recursion does not,
// so components of one branch are still known in the next. Take siblings "a:x:n" and "b:x:m" under
// a parent without a name space: the first records a and x, then b is new but x is found, its
// count goes from 0 to 1 and the second name becomes "b:x_NSclash1:m".
bool OzmRenamingStrategy::ResolveNameSpaceClashes(OzmNode* node, bool reset)
{
    if (!node) return false;
    if (reset) mNameSpaceCounts.clear();
    const char t = SeparatorChar();
    bool changed = false;
    if (t)
    {
        std::vector<OzmString> parents;
        CollectParentNameSpaces(node, parents);
        std::vector<OzmString> all;
        SplitNameSpace(node->GetNameSpaceOnly(), t, all);
        std::vector<OzmString> own;
        for (const OzmString& c : all)
            if (!Holds(parents, c)) own.push_back(c);
        size_t offset = own.empty() ? 0 : own[0].GetLen();
        for (size_t k = 0; k < own.size(); ++k)
        {
            const OzmString component = own[k];
            auto found = mNameSpaceCounts.find(component.Buffer());
            if (found == mNameSpaceCounts.end())
            {
                mNameSpaceCounts.emplace(component.Buffer(), 0);
                continue;
            }
            // The first component that no ancestor carries stays unmarked even when it was met
            // before; only those behind it are marked.
            if (k == 0) continue;
            // The count is copied out here because the emplace below may rehash the map and make
            // found invalid.
            const int count = ++found->second;
            OzmString marked = component + OzmNameMarks::kNameSpaceClashMark;
            marked += count;
            mNameSpaceCounts.emplace(marked.Buffer(), 0);
            OzmString name(node->GetName());
            if (name.FindAndReplace(component, marked, offset)) SetNameAndNameSpace(node, name);
            offset += marked.GetLen();
            // The subtree takes the marked component before the walk goes down. Otherwise a child
            // would still carry the unmarked one, not find it among its ancestors, and could count
            // it as a further clash.
            for (int i = 0; i < node->GetChildCount(); ++i)
                ReplaceNameSpacePrefix(node->GetChild(i), component, marked);
            changed = true;
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        changed = ResolveNameSpaceClashes(node->GetChild(i), false) || changed;
    if (reset) mNameSpaceCounts.clear();
    return changed;
}

bool OzmRenamingStrategy::RemoveNameSpaceClashMarkers(OzmNode* node)
{
    if (!node) return false;
    bool changed = false;
    OzmString name(node->GetName());
    // Each turn cuts from the mark up to the next target separator, number included: in
    // "b:x_NSclash1:n" the mark is at 3 and the separator at 12, which leaves "b:x:n".
    for (int r = name.Find(OzmNameMarks::kNameSpaceClashMark); r >= 0; r = name.Find(OzmNameMarks::kNameSpaceClashMark))
    {
        const int end = mTargetSeparator.IsEmpty() ? -1 : name.Find(mTargetSeparator.Buffer(), size_t(r));
        if (end < 0) return false;
        name = name.Left(size_t(r)) + name.Mid(size_t(end));
        changed = true;
    }
    if (changed) SetNameAndNameSpace(node, name);
    for (int i = 0; i < node->GetChildCount(); ++i) changed = RemoveNameSpaceClashMarkers(node->GetChild(i)) || changed;
    return changed;
}

bool OzmRenamingStrategy::RenameToOzm(OzmNameHandler& handler)
{
    const OzmString before = handler.GetCurrentName();
    OzmString name = ReplaceSeparators(before);
    if (mReplaceNonAlphaNum) name = SanitizeName(name, "_", true);
    if (mFirstNotDigit && !name.IsEmpty() && name[0] >= '0' && name[0] <= '9') name = OzmString("_") + name;
    handler.SetCurrentName(name);

    const auto exact = mExactNames.find(std::string_view(name.Buffer(), name.GetLen()));
    Record* found = exact == mExactNames.end() ? nullptr : exact->second;
    bool marked = false;
    // An exact match is not a case clash. Pass 2 therefore leaves an exact repeat as it is, for
    // pass 1 to mark.
    if (!mNoCaseClash && mPass != 1 && !found)
    {
        mFoldScratch.assign(name.Buffer(), name.GetLen());
        for (char& c : mFoldScratch) c = AsciiLower(c);
        const auto folded = mFoldedNames.find(std::string_view(mFoldScratch));
        if (Record* clash = folded == mFoldedNames.end() ? nullptr : folded->second)
        {
            // Positions past 31 have no bit: they are not restored rather
            // than flipping a character at another position.
            uint32_t upper = 0;
            uint32_t lower = 0;
            const char* stored = clash->mName.Buffer();
            const size_t length = std::strlen(stored);
            for (size_t i = 0; i < length && i < 32 && i < name.GetLen(); ++i)
            {
                // The folded texts are equal here, so a difference can only be the case of a
                // letter: a stored character that is not upper case must be lower case.
                if (stored[i] == name[int(i)]) continue;
                if (IsAsciiUpper(stored[i]))
                    upper |= uint32_t(1) << i;
                else
                    lower |= uint32_t(1) << i;
            }
            // The new name borrows the stored spelling and notes which letters to turn, "ul" for
            // upper to lower and "lu" for the reverse. With "ABc" stored, "aBC" differs at 0 and
            // 2, so upper is 1, lower is 4, and the result is "ABc", the case mark and "ul1lu4".
            OzmString markedName = clash->mName + OzmNameMarks::kCaseMark;
            if (upper) markedName += (OzmString("ul") + OzmString(std::to_string(upper).c_str()));
            if (lower) markedName += (OzmString("lu") + OzmString(std::to_string(lower).c_str()));
            handler.SetCurrentName(markedName);
            marked = true;
        }
    }
    if (mPass != 2 && found)
    {
        // The count stays with the record of the unmarked name, because the marked name is stored
        // under its own key. The second equal name gets 1, the third 2.
        ++found->mCount;
        OzmString markedName = found->mName;
        AppendDuplicateMark(markedName, found->mCount);
        handler.SetCurrentName(markedName);
        marked = true;
    }

    const OzmString current = handler.GetCurrentName();
    const char t = SeparatorChar();
    if (t)
    {
        const int last = current.ReverseFind(t);
        if (last >= 0) handler.SetNameSpace(current.Left(size_t(last)));
    }
    AddName(Record{current, 0, {}});
    return marked || current != before;
}

bool OzmRenamingStrategy::RenameFromOzm(OzmNameHandler& handler)
{
    const OzmString before = handler.GetCurrentName();
    OzmString name = ReplaceSeparators(before);

    int c = name.Find(OzmNameMarks::kDuplicateMark);
    if (c >= 0)
    {
        // The cut is made at the last '(' when there is one, and is dropped if anything but digits
        // stands between it and the last ')'. Without a '(' the cut is at the mark itself. A cut
        // at 0 is refused because it would leave an empty name.
        const int open = name.ReverseFind('(');
        const int close = name.ReverseFind(')');
        bool cut = true;
        if (open >= 0)
        {
            c = open;
            if (close >= 0 && open < close)
                for (int i = open + 1; i < close && cut; ++i) cut = name[i] >= '0' && name[i] <= '9';
        }
        if (cut && c > 0) name = name.Left(size_t(c));
    }

    const int r = name.Find(OzmNameMarks::kCaseMark);
    if (r >= 0)
    {
        const char* tail = name.Buffer() + r;
        const char* ul = std::strstr(tail, "ul");
        const char* lu = std::strstr(tail, "lu");
        const uint32_t upper = ul ? ReadMask(ul + 2) : 0;
        const uint32_t lower = lu ? ReadMask(lu + 2) : 0;
        OzmString restored = name.Left(size_t(r));
        // A bit in upper marks a letter that was upper case in the stored spelling, so it is
        // lowered here: "ABc" with masks 1 and 4 becomes "aBC" again.
        for (int i = 0; i < 32 && i < r; ++i)
        {
            if (upper & (uint32_t(1) << i)) restored[i] = AsciiLower(restored[i]);
            if (lower & (uint32_t(1) << i)) restored[i] = AsciiUpper(restored[i]);
        }
        name = restored;
    }

    // SanitizeName also moves the name space into mNameSpace, which is why it is joined on again
    // below. When this step is skipped, name still carries its own prefix.
    if (mReplaceNonAlphaNum) name = SanitizeName(name, "_", false);
    if (!mNameSpace.IsEmpty())
    {
        handler.SetCurrentName(mNameSpace + mTargetSeparator + name);
        handler.SetNameSpace(mNameSpace);
    }
    else
        handler.SetCurrentName(name);
    return OzmString(handler.GetCurrentName()) != before;
}

OzmString OzmRenamingStrategy::SanitizeName(const OzmString& name, const OzmString& replacement, bool keepNameSpace)
{
    const char t = SeparatorChar();
    OzmString text = name;
    if (!keepNameSpace)
    {
        const int last = t ? name.ReverseFind(t) : -1;
        if (last >= 0)
        {
            // The inner call keeps separators and so does not touch mNameSpace itself. With ':' as
            // separator, "a b:c:d" leaves "a_b:c" in the field and "d" as the text to clean.
            mNameSpace = SanitizeName(name.Left(size_t(last)), replacement, true);
            text = name.Mid(size_t(last) + 1);
        }
        else
            mNameSpace.Clear();
    }
    // An empty replacement drops the character rather than writing a NUL.
    const char with = replacement.IsEmpty() ? 0 : replacement[0];
    OzmString result;
    const char* source = text.Buffer();
    for (size_t i = 0, n = text.GetLen(); i < n; ++i)
    {
        const char c = source[i];
        if (IsAsciiAlnum((unsigned char)c) || (t && c == t))
            result += c;
        else if (with)
            result += with;
    }
    return result;
}
