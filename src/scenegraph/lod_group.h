#pragma once
// OzmLODGroup: the node attribute of a level-of-detail switch. The node's
// children are the levels; the attribute keeps the thresholds at which one
// level gives way to the next and a display rule per level, as the children
// "Level0", "Level1", ... of the compound properties "Thresholds" and
// "DisplayLevels", so they travel through files like any property.

#include "objects/distance.h"
#include "scenegraph/node_attribute.h"

class OzmLODGroup : public OzmNodeAttribute
{
public:
    enum EDisplayLevel : int
    {
        eUseLOD,
        eShow,
        eHide
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmLODGroup* Create(OzmManager* manager, const char* name);
    static OzmLODGroup* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The level entries come with the property copy; the counts are
    // recounted on next use.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eLODGroup; }

    int GetNumThresholds() const;
    // Distances in distance mode, percentages in percentage mode
    // ("ThresholdsUsedAsPercentage"); the other form is refused.
    bool AddThreshold(const OzmDistance& distance);
    bool AddThreshold(double percentage);
    // index may be the count, which appends.
    bool SetThreshold(int index, const OzmDistance& distance);
    bool SetThreshold(int index, double percentage);
    // out receives an existing entry in either mode; true only when the
    // form matches the mode.
    bool GetThreshold(int index, OzmDistance& out) const;
    bool GetThreshold(int index, double& out) const;

    int GetNumDisplayLevels() const;
    bool AddDisplayLevel(EDisplayLevel level);
    bool SetDisplayLevel(int index, EDisplayLevel level);
    bool GetDisplayLevel(int index, EDisplayLevel& out) const;

    OzmPropertyBool1 ThresholdsUsedAsPercentage;
    OzmPropertyBool1 MinMaxDistance;
    OzmPropertyDouble1 MinDistance;
    OzmPropertyDouble1 MaxDistance;
    OzmPropertyBool1 WorldSpace;

protected:
    OzmLODGroup(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}

private:
    // The entry of index under compound (created when index is the count);
    // invalid when there is none.
    OzmProperty WritableEntry(OzmProperty& compound, int& count, int index, const OzmDataType& dataType);
    OzmProperty FindEntry(const OzmProperty& compound, int count, int index) const;
    bool IsPercentage() const { return ThresholdsUsedAsPercentage.Get(); }

    mutable int mNumThresholds = 0;
    OzmProperty mThresholds;
    mutable int mNumDisplayLevels = 0;
    OzmProperty mDisplayLevels;
};
