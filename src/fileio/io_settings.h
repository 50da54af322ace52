#pragma once
// OzmIOSettings: the tree of import and export options. Every option is a
// property below the object's root property, addressed by the names from
// the root down joined with "|" ("Export|IncludeGrp|Animation"). Readers
// and writers read options through the typed getters, always with a
// default, so a missing option never fails an import or export.
//
// A new settings object holds the default import and export trees and the
// options of every known file format. Each object holds its own option
// definitions: labels, limits and enumeration items edited on one tree
// never show in another.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "fileio/motion_frame_rate.h"
#include "objects/object.h"

class OzmIOSettings;

// The per-language labels of one option, kept in the option's user-data
// slot. The settings object that made a record owns it.
class OzmOptionInfo : public OzmHookAllocated
{
public:
    // The user-interface languages, in the order of the "UILIndex" items.
    enum ELanguage : int
    {
        eENU,
        eDEU,
        eFRA,
        eJPN,
        eKOR,
        eCHS,
        ePTB,
        eLanguageCount
    };

    // Empty for a language outside the table.
    const OzmString& GetLabel(int language) const;
    void SetLabel(int language, const char* text);

    OzmIOSettings* GetOwner() const { return mOwner; }

private:
    friend class OzmIOSettings;
    explicit OzmOptionInfo(OzmIOSettings* owner) : mOwner(owner) {}

    OzmString mLabels[eLanguageCount];
    OzmIOSettings* mOwner;
    // Place in the owner's list of records.
    int mSlot = -1;
};

class OzmIOSettings : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmIOSettings* Create(OzmManager* manager, const char* name);
    static OzmIOSettings* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;

    // The default "Import" (import true) or "Export" tree below the root of
    // settings; run again, it resets those options to their defaults.
    static void ConstructDefaults(OzmManager* manager, OzmIOSettings& settings, bool import);

    // ---- Preset files (XML) ----------------------------------------------

    // Applies a preset to the options that exist; never creates one. False
    // for a missing, unreadable or empty file. The file is parsed without
    // network, external DTDs or entity expansion.
    virtual bool ReadXMLFile(const char* path);
    // Writes the whole tree; false when the file cannot be written.
    virtual bool WriteXMLFile(const char* path);
    // Writes the branch at optionPath; false, and no file, when the path
    // names no option.
    bool WriteXmlPropToFile(const char* path, const char* optionPath);

    // ---- Adding options ----------------------------------------------------
    // An existing child of that name is returned with its type and label,
    // but gets the default, the flags and a fresh label record again. An
    // invalid parent or data type gives an invalid property.

    // A group directly below the root.
    OzmProperty AddPropertyGroup(const char* name, const OzmDataType& dataType = OzmDataType(), const char* label = "");
    OzmProperty AddPropertyGroup(const OzmProperty& parent, const char* name,
                                 const OzmDataType& dataType = OzmDataType(), const char* label = "",
                                 bool visible = true, bool savable = true, bool enabled = true);
    // value, when given, holds a value of dataType's value type; it is
    // converted into the option's own.
    OzmProperty AddProperty(const OzmProperty& parent, const char* name, const OzmDataType& dataType = OzmDataType(),
                            const char* label = "", const void* value = nullptr, bool visible = true,
                            bool savable = true, bool enabled = true);
    // The limits describe the option; values are never clamped to them.
    OzmProperty AddPropertyMinMax(const OzmProperty& parent, const char* name,
                                  const OzmDataType& dataType = OzmDataType(), const char* label = "",
                                  const void* value = nullptr, const double* minimum = nullptr,
                                  const double* maximum = nullptr, bool visible = true, bool savable = true,
                                  bool enabled = true);

    // ---- Lookup --------------------------------------------------------------

    // "IOSRoot" is the root; "IOSRoot|" followed by a path is that path.
    // Segments are matched case-sensitively. Invalid when nothing matches.
    OzmProperty GetProperty(const char* path) const;
    OzmProperty GetProperty(const OzmProperty& parent, const char* path) const;

    // ---- Typed access by path ----------------------------------------------
    // Getters answer their default for a path that names no option; setters
    // do nothing there and answer false.

    bool GetBoolProp(const char* path, bool defaultValue) const;
    bool SetBoolProp(const char* path, bool value);
    int GetIntProp(const char* path, int defaultValue) const;
    bool SetIntProp(const char* path, int value);
    double GetDoubleProp(const char* path, double defaultValue) const;
    bool SetDoubleProp(const char* path, double value);
    OzmTime GetTimeProp(const char* path, const OzmTime& defaultValue) const;
    bool SetTimeProp(const char* path, const OzmTime& value);
    OzmString GetStringProp(const char* path, const OzmString& defaultValue) const;
    void SetStringProp(const char* path, const OzmString& value);

    // The selected item's text; the default when the option is missing or
    // selects nothing (-1); "" when its value names no item.
    OzmString GetEnumProp(const char* path, const OzmString& defaultValue) const;
    // The selected index, as GetIntProp.
    int GetEnumProp(const char* path, int defaultValue) const;
    // Selects the first item equal to text ignoring case; nothing when none.
    void SetEnumProp(const char* path, const OzmString& text);
    // Stores the index as SetIntProp does, unchecked.
    void SetEnumProp(const char* path, int index);
    // The first item equal to text (exact); -1 when none or no option.
    int GetEnumIndex(const char* path, const OzmString& text) const;
    int GetEnumIndex(const OzmProperty& option, const OzmString& text, bool ignoreCase = false) const;
    // An item equals text ignoring case.
    bool IsEnumExist(const OzmProperty& option, const OzmString& text) const;
    // Removes the first item equal to text ignoring case; the value becomes
    // 0 when that item was selected, any other index is kept.
    void RemoveEnumPropValue(const char* path, const OzmString& text);
    // Removes every item and sets the value to 0.
    void EmptyEnumProp(const char* path);
    // False when the path names no option.
    bool SetFlag(const char* path, OzmPropertyFlags::EFlags flag, bool value);

    // The label record of an option; null when it has none.
    static OzmOptionInfo* GetOptionInfo(const OzmProperty& option);

    // The user-interface language (an OzmOptionInfo::ELanguage).
    int mUILanguage = 0;
    OzmMotionFrameRate mImportMotion;
    OzmMotionFrameRate mExportMotion;

protected:
    OzmIOSettings(OzmManager* manager, const char* name);
    ~OzmIOSettings() override;

private:
    // Flags, default value and a fresh label record on option.
    void ApplyOption(OzmProperty& option, const OzmDataType& dataType, const char* name, const char* label,
                     const void* value, bool visible, bool savable, bool enabled, bool group);
    void AttachOptionInfo(OzmProperty& option, const char* name, const char* label);
    void DeleteOptionInfo(OzmOptionInfo* info);
    // Builds the default trees and the formats' options.
    void BuildTree();

    // The label records this object made; a slot is null once its record
    // was replaced.
    OzmArray<OzmOptionInfo*> mOptionInfos;
    bool mTreeBuilt = false;
};
