#include "fileio/renaming_strategy.h"

#include <cstring>

#include "fileio/name_marks.h"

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
      mNoCaseClash(other.mNoCaseClash), mReplaceNonAlphaNum(other.mReplaceNonAlphaNum),
      mFirstNotDigit(other.mFirstNotDigit), mNameSpace(other.mNameSpace), mSourceSeparator(other.mSourceSeparator),
      mTargetSeparator(other.mTargetSeparator)
{
    CopyNames(other);
}

OzmRenamingStrategy& OzmRenamingStrategy::operator=(const OzmRenamingStrategy& other)
{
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
    mNames.Clear();
    mRecords.clear();
}

void OzmRenamingStrategy::CopyNames(const OzmRenamingStrategy& other)
{
    mNames.SetCaseSensitive(other.mNames.IsCaseSensitive());
    for (int i = 0; i < other.mNames.GetCount(); ++i)
    {
        const char* key = nullptr;
        const auto* record = static_cast<const Record*>(other.mNames.GetFromIndex(i, &key));
        mRecords.push_back(record ? *record : Record{});
        mNames.Add(key, &mRecords.back());
    }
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

bool OzmRenamingStrategy::RenameToOzm(OzmNameHandler& handler)
{
    const OzmString before = handler.GetCurrentName();
    OzmString name = ReplaceSeparators(before);
    if (mReplaceNonAlphaNum) name = SanitizeName(name, "_", true);
    if (mFirstNotDigit && !name.IsEmpty() && name[0] >= '0' && name[0] <= '9') name = OzmString("_") + name;
    handler.SetCurrentName(name);

    mNames.SetCaseSensitive(true);
    auto* found = static_cast<Record*>(mNames.Find(name));
    bool marked = false;
    if (!mNoCaseClash && mPass != 1 && !found)
    {
        mNames.SetCaseSensitive(false);
        if (auto* clash = static_cast<Record*>(mNames.Find(name)))
        {
            // Positions past 31 have no bit: they are not restored rather
            // than flipping a character at another position.
            uint32_t upper = 0;
            uint32_t lower = 0;
            const char* stored = clash->mName.Buffer();
            const size_t length = std::strlen(stored);
            for (size_t i = 0; i < length && i < 32 && i < name.GetLen(); ++i)
            {
                if (stored[i] == name[int(i)]) continue;
                if (IsAsciiUpper(stored[i]))
                    upper |= uint32_t(1) << i;
                else
                    lower |= uint32_t(1) << i;
            }
            OzmString markedName = clash->mName + OzmNameMarks::kCaseMark;
            if (upper) markedName += (OzmString("ul") + OzmString(std::to_string(upper).c_str()));
            if (lower) markedName += (OzmString("lu") + OzmString(std::to_string(lower).c_str()));
            handler.SetCurrentName(markedName);
            marked = true;
        }
    }
    if (mPass != 2 && found)
    {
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
    mRecords.push_back(Record{current, 0});
    mNames.Add(current, &mRecords.back());
    return marked || current != before;
}

bool OzmRenamingStrategy::RenameFromOzm(OzmNameHandler& handler)
{
    const OzmString before = handler.GetCurrentName();
    OzmString name = ReplaceSeparators(before);

    int c = name.Find(OzmNameMarks::kDuplicateMark);
    if (c >= 0)
    {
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
        for (int i = 0; i < 32 && i < r; ++i)
        {
            if (upper & (uint32_t(1) << i)) restored[i] = AsciiLower(restored[i]);
            if (lower & (uint32_t(1) << i)) restored[i] = AsciiUpper(restored[i]);
        }
        name = restored;
    }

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
