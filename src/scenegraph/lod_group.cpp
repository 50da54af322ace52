/*
 * Stores a group's switching thresholds and display levels as two lists of child properties, named
 * Level0, Level1 and so on, under the compounds "Thresholds" and "DisplayLevels". Setters go
 * through WritableEntry, which finds an entry or appends the next one; getters go through
 * FindEntry, which creates nothing. Each list has a cached count in which 0 means not counted yet,
 * so whatever may bring in entries by another way resets it. The two lists are independent, and
 * nothing here keeps their lengths equal.
 */
#include "scenegraph/lod_group.h"

#include <cstdio>

#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmLODGroup::ClassId;

namespace {
struct LevelName
{
    explicit LevelName(int index) { std::snprintf(mText, sizeof(mText), "Level%d", index); }
    // Room for the longest name: "Level" takes 5 characters, an int at most 11 with its sign, and
    // the terminator 1, which makes 17.
    char mText[25];
};

int CountChildren(const OzmProperty& compound)
{
    int count = 0;
    // Counts the direct children whatever their names. Using the result as the next index relies
    // on the names running from Level0 without gaps.
    for (OzmProperty child = compound.GetChild(); child.IsValid(); child = child.GetSibling()) ++count;
    return count;
}

// The cache when it is set, else the number of entries.
int CachedCount(const OzmProperty& compound, int& cache)
{
    // An empty list is walked again on each call, since 0 also means not counted. A nonzero count
    // is not compared with the children again, so code that adds or removes them elsewhere must
    // set it back to 0.
    if (cache == 0 && compound.IsValid()) cache = CountChildren(compound);
    return cache;
}
}  // namespace

OzmLODGroup* OzmLODGroup::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmLODGroup*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmLODGroup* OzmLODGroup::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmLODGroup*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmLODGroup::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmLODGroup(manager, name), source);
}

void OzmLODGroup::InitializeFrom(const OzmObject* source)
{
    OzmNodeAttribute::InitializeFrom(source);
    // Zero makes the next access count the entries, including those a source may have brought.
    mNumThresholds = 0;
    mNumDisplayLevels = 0;
}

void OzmLODGroup::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    OzmDefineProperty(ThresholdsUsedAsPercentage, RootProperty, OzmBoolDT, "ThresholdsUsedAsPercentage", false,
                      eOzmBool, force);
    OzmDefineProperty(MinMaxDistance, RootProperty, OzmBoolDT, "MinMaxDistance", false, eOzmBool, force);
    OzmDefineProperty(MinDistance, RootProperty, OzmDoubleDT, "MinDistance", -100.0, eOzmDouble, force);
    OzmDefineProperty(MaxDistance, RootProperty, OzmDoubleDT, "MaxDistance", 100.0, eOzmDouble, force);
    OzmDefineProperty(WorldSpace, RootProperty, OzmBoolDT, "WorldSpace", false, eOzmBool, force);
    // Compounds carry no value and no flags of their own.
    mThresholds = OzmProperty::Create(RootProperty, OzmCompoundDT, "Thresholds", "");
    mDisplayLevels = OzmProperty::Create(RootProperty, OzmCompoundDT, "DisplayLevels", "");
}

OzmObject& OzmLODGroup::CopyFrom(const OzmObject& source)
{
    // The same object or a different class id leaves the group as it was, and the caller gets no
    // sign of it.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmNodeAttribute::CopyFrom(source);
    // The copy may have added entries.
    mNumThresholds = 0;
    mNumDisplayLevels = 0;
    return *this;
}

OzmStringList OzmLODGroup::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("LodGroup");
    return flags;
}

OzmProperty OzmLODGroup::WritableEntry(OzmProperty& compound, int& count, int index, const OzmDataType& dataType)
{
    // Has to come before the range check, which would otherwise take an uncounted list for an
    // empty one.
    CachedCount(compound, count);
    // An index equal to count is let through as the append position. With Level0 and Level1
    // present, index 2 creates Level2 and raises count to 3, while index 3 is refused because it
    // would leave a gap.
    if (!compound.IsValid() || index < 0 || index > count) return OzmProperty();
    const LevelName name(index);
    OzmProperty entry = compound.Find(name.mText);
    if (!entry.IsValid() && index == count)
    {
        entry = OzmProperty::Create(compound, dataType, name.mText, "");
        if (entry.IsValid()) ++count;
    }
    return entry;
}

OzmProperty OzmLODGroup::FindEntry(const OzmProperty& compound, int count, int index) const
{
    // Unlike WritableEntry this does not count, so callers pass the result of the matching GetNum
    // method; a raw cache of 0 would hide existing entries.
    if (!compound.IsValid() || index < 0 || index >= count) return OzmProperty();
    const LevelName name(index);
    return compound.Find(name.mText);
}

int OzmLODGroup::GetNumThresholds() const
{
    return CachedCount(mThresholds, mNumThresholds);
}

bool OzmLODGroup::AddThreshold(const OzmDistance& distance)
{
    // The current count is the append index that WritableEntry accepts. The overload must fit the
    // mode, or SetThreshold refuses it and adds nothing.
    return SetThreshold(GetNumThresholds(), distance);
}

bool OzmLODGroup::AddThreshold(double percentage)
{
    return SetThreshold(GetNumThresholds(), percentage);
}

bool OzmLODGroup::SetThreshold(int index, const OzmDistance& distance)
{
    if (IsPercentage()) return false;
    int count = mNumThresholds;
    OzmProperty entry = WritableEntry(mThresholds, count, index, OzmDistanceDT);
    // Stored before the validity check, so a count made by WritableEntry is kept even when the
    // index is refused.
    mNumThresholds = count;
    if (!entry.IsValid()) return false;
    OzmSetIfChanged(entry, distance, eOzmDistance);
    return true;
}

bool OzmLODGroup::SetThreshold(int index, double percentage)
{
    if (!IsPercentage()) return false;
    int count = mNumThresholds;
    // Both modes use the same names and data type, so switching the mode converts nothing: an
    // entry set as 50 percent reads as 50 cm afterwards.
    OzmProperty entry = WritableEntry(mThresholds, count, index, OzmDistanceDT);
    mNumThresholds = count;
    if (!entry.IsValid()) return false;
    // Stored as a distance in centimetres whose value is the percentage.
    OzmSetIfChanged(entry, OzmDistance(float(percentage), OzmSystemUnit::cm), eOzmDistance);
    return true;
}

bool OzmLODGroup::GetThreshold(int index, OzmDistance& out) const
{
    const OzmProperty entry = FindEntry(mThresholds, GetNumThresholds(), index);
    if (!entry.IsValid()) return false;
    out = entry.GetDistance();
    // By now out is written. In percentage mode the call returns false, yet out holds the stored
    // distance; only a missing entry leaves it alone.
    return !IsPercentage();
}

bool OzmLODGroup::GetThreshold(int index, double& out) const
{
    const OzmProperty entry = FindEntry(mThresholds, GetNumThresholds(), index);
    if (!entry.IsValid()) return false;
    // The percentage went through a float, so 0.1 comes back as about 0.1000000015; compare with a
    // tolerance.
    out = double(entry.GetDistance().value());
    return IsPercentage();
}

int OzmLODGroup::GetNumDisplayLevels() const
{
    return CachedCount(mDisplayLevels, mNumDisplayLevels);
}

bool OzmLODGroup::AddDisplayLevel(EDisplayLevel level)
{
    return SetDisplayLevel(GetNumDisplayLevels(), level);
}

bool OzmLODGroup::SetDisplayLevel(int index, EDisplayLevel level)
{
    // The same steps as for thresholds, but with no mode to check.
    int count = mNumDisplayLevels;
    OzmProperty entry = WritableEntry(mDisplayLevels, count, index, OzmEnumDT);
    mNumDisplayLevels = count;
    if (!entry.IsValid()) return false;
    OzmSetIfChanged(entry, int(level), eOzmEnum);
    return true;
}

bool OzmLODGroup::GetDisplayLevel(int index, EDisplayLevel& out) const
{
    const OzmProperty entry = FindEntry(mDisplayLevels, GetNumDisplayLevels(), index);
    if (!entry.IsValid()) return false;
    // Read into an int, the form SetDisplayLevel stored; out changes only once the read has
    // succeeded.
    int value = 0;
    if (!entry.Get(&value, eOzmEnum)) return false;
    out = EDisplayLevel(value);
    return true;
}
