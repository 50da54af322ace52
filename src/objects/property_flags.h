#pragma once
// OzmPropertyFlags: the flag word of one property table entry and the mask of
// the bits that entry holds itself ("local"). A bit outside the mask is read
// from the table the entry's table is an instance of.

#include <cstdint>

class OzmPropertyFlags
{
public:
    enum EFlags : int
    {
        eNone = 0,
        eStatic = 1 << 0,
        eAnimatable = 1 << 1,
        eAnimated = 1 << 2,
        eImported = 1 << 3,
        eUserDefined = 1 << 4,
        eHidden = 1 << 5,
        eNotSavable = 1 << 6,
        eLockedMember0 = 1 << 7,
        eLockedMember1 = 1 << 8,
        eLockedMember2 = 1 << 9,
        eLockedMember3 = 1 << 10,
        eLockedAll = eLockedMember0 | eLockedMember1 | eLockedMember2 | eLockedMember3,
        eMutedMember0 = 1 << 11,
        eMutedMember1 = 1 << 12,
        eMutedMember2 = 1 << 13,
        eMutedMember3 = 1 << 14,
        eMutedAll = eMutedMember0 | eMutedMember1 | eMutedMember2 | eMutedMember3,
        eUIDisabled = 1 << 15,
        eUIGroup = 1 << 16,
        eUIBoolGroup = 1 << 17,
        eUIExpanded = 1 << 18,
        eUINoCaption = 1 << 19,
        eUIPanel = 1 << 20,
        eUILeftLabel = 1 << 21,
        eUIHidden = 1 << 22,
        eCtrlFlags = eStatic | eAnimatable | eAnimated | eImported | eUserDefined | eHidden | eNotSavable | eLockedAll |
                     eMutedAll,
        eUIFlags =
            eUIDisabled | eUIGroup | eUIBoolGroup | eUIExpanded | eUINoCaption | eUIPanel | eUILeftLabel | eUIHidden,
        eAllFlags = eCtrlFlags | eUIFlags,
        eFlagCount = 23
    };

    // Where a value or flag of an instance comes from.
    enum EInheritType : int
    {
        eOverride,
        eInherit,
        eDeleted
    };

    // The given bits set and local; every other bit clear and inherited.
    OzmPropertyFlags(uint32_t flags = eNone) : mFlags(flags), mMask(flags) {}

    // No bit set, no bit local.
    static OzmPropertyFlags MakeInherited() { return OzmPropertyFlags(); }

    // Marks bits local, then sets (on) or clears them.
    bool SetFlags(uint32_t bits, bool on)
    {
        mMask |= bits;
        mFlags = on ? (mFlags | bits) : (mFlags & ~bits);
        return true;
    }

    // Replaces bits by word (whose set bits lie inside bits) and marks them local.
    bool SetFlagsWord(uint32_t bits, uint32_t word)
    {
        mFlags = (mFlags & ~bits) | word;
        mMask |= bits;
        return true;
    }

    bool SetMask(uint32_t bits)
    {
        mMask |= bits;
        return true;
    }

    bool UnsetMask(uint32_t bits)
    {
        mMask &= ~bits;
        return true;
    }

    // True when none of bits is local.
    bool IsInherited(uint32_t bits) const { return (mMask & bits) == 0; }

    // The local bits over the word inherited from the parent table.
    uint32_t GetMergedFlags(uint32_t inherited) const { return mFlags | (inherited & ~mMask); }

    bool Equal(const OzmPropertyFlags& other, uint32_t bits) const { return (mFlags & bits) == (other.mFlags & bits); }

    uint32_t GetFlags() const { return mFlags; }
    uint32_t GetMask() const { return mMask; }

    // Both words zero.
    void Reset()
    {
        mFlags = 0;
        mMask = 0;
    }

private:
    uint32_t mFlags;
    uint32_t mMask;
};
