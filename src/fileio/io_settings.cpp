#include "fileio/io_settings.h"

#include <cstring>

#include "fileio/builtin_format_table.h"
#include "fileio/io_option_builders.h"
#include "fileio/io_plugin_registry.h"
#include "objects/object_manager_link.h"

namespace {
constexpr const char kRootKeyword[] = "IOSRoot";
constexpr size_t kRootPrefixLength = sizeof(kRootKeyword);  // "IOSRoot|"

bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

int FindItem(const OzmProperty& option, const char* text, bool ignoreCase)
{
    if (!option.IsValid() || !text) return -1;
    const int count = option.GetEnumCount();
    for (int i = 0; i < count; ++i)
    {
        const char* item = option.GetEnumValue(i);
        if (item && (ignoreCase ? EqualNoCase(item, text) : std::strcmp(item, text) == 0)) return i;
    }
    return -1;
}

const OzmString& EmptyText()
{
    static const OzmString sEmpty;
    return sEmpty;
}
}  // namespace

// ---- OzmOptionInfo -----------------------------------------------------------

const OzmString& OzmOptionInfo::GetLabel(int language) const
{
    return language >= 0 && language < eLanguageCount ? mLabels[language] : EmptyText();
}

void OzmOptionInfo::SetLabel(int language, const char* text)
{
    if (language >= 0 && language < eLanguageCount) mLabels[language] = text ? text : "";
}

// ---- Creation ----------------------------------------------------------------

OzmClassId OzmIOSettings::ClassId;

OzmIOSettings::OzmIOSettings(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

OzmIOSettings::~OzmIOSettings()
{
    // TearDown normally ran; an object that never got that far still frees
    // what it made.
    for (int i = 0; i < mOptionInfos.GetCount(); ++i) delete mOptionInfos.GetAt(i);
}

OzmIOSettings* OzmIOSettings::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmIOSettings*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmIOSettings* OzmIOSettings::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmIOSettings*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmIOSettings::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmIOSettings(manager, name), source);
}

void OzmIOSettings::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // The first object of the class was asked to define the class's shared
    // properties, which a settings object leaves empty: its tree is built
    // here, in its own table.
    if (!mTreeBuilt && RootProperty.IsValid())
    {
        RootProperty.BeginCreateOrFindProperty();
        DefineProperties(false);
        RootProperty.EndCreateOrFindProperty();
    }
    SetObjectFlags(eSystem, true);
    mUILanguage = 0;
    mImportMotion.mDirection = 0;
    mImportMotion.mSettings = this;
    mExportMotion.mDirection = 1;
    mExportMotion.mSettings = this;
}

void OzmIOSettings::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    // Options defined for the class would be shared by every settings
    // object, labels, limits and items included.
    if (force) return;
    BuildTree();
}

void OzmIOSettings::BuildTree()
{
    mTreeBuilt = true;
    RootProperty.ModifyFlag(OzmPropertyFlags::eUIGroup, true);
    RootProperty.ModifyFlag(OzmPropertyFlags::eUIHidden, true);
    ConstructDefaults(GetManager(), *this, true);
    ConstructDefaults(GetManager(), *this, false);
    // Every format adds its options: the readers first, then the writers,
    // each in registry order (the built-in formats come first there).
    if (OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager()))
    {
        registry->FillIOSettingsForReadersRegistered(*this);
        registry->FillIOSettingsForWritersRegistered(*this);
        return;
    }
    // Without a manager's registry the built-in formats alone.
    int count = 0;
    const OzmBuiltInFormat* formats = OzmGetBuiltInFormats(&count);
    for (int i = 0; i < count; ++i)
        if (formats[i].mCreateReader && formats[i].mReaderFill) formats[i].mReaderFill(*this);
    for (int i = 0; i < count; ++i)
        if (formats[i].mCreateWriter && formats[i].mWriterFill) formats[i].mWriterFill(*this);
}

void OzmIOSettings::TearDown(bool recursive)
{
    // Clear the slots that hold our records before the records go.
    auto release = [this](OzmProperty option) {
        OzmOptionInfo* info = GetOptionInfo(option);
        if (info && info->mOwner == this) option.SetUserDataPtr(nullptr);
    };
    if (RootProperty.IsValid())
    {
        release(RootProperty);
        for (OzmProperty option = RootProperty.GetFirstDescendent(); option.IsValid();
             option = RootProperty.GetNextDescendent(option))
            release(option);
    }
    for (int i = 0; i < mOptionInfos.GetCount(); ++i) delete mOptionInfos.GetAt(i);
    mOptionInfos.Clear();
    OzmObject::TearDown(recursive);
}

// ---- Adding options ----------------------------------------------------------

OzmOptionInfo* OzmIOSettings::GetOptionInfo(const OzmProperty& option)
{
    return option.IsValid() ? static_cast<OzmOptionInfo*>(option.GetUserDataPtr()) : nullptr;
}

void OzmIOSettings::DeleteOptionInfo(OzmOptionInfo* info)
{
    if (!info || info->mOwner != this) return;
    mOptionInfos.SetAt(info->mSlot, nullptr);
    delete info;
}

void OzmIOSettings::AttachOptionInfo(OzmProperty& option, const char* name, const char* label)
{
    OzmOptionInfo* info = new OzmOptionInfo(this);
    info->mSlot = mOptionInfos.Add(info);
    info->SetLabel(OzmOptionInfo::eENU, label && *label ? label : name);
    OzmOptionInfo* previous = GetOptionInfo(option);
    option.SetUserDataPtr(info);
    DeleteOptionInfo(previous);
}

void OzmIOSettings::ApplyOption(OzmProperty& option, const OzmDataType& dataType, const char* name, const char* label,
                                const void* value, bool visible, bool savable, bool enabled, bool group)
{
    if (group) option.ModifyFlag(OzmPropertyFlags::eUIGroup, true);
    // The value is of the type the caller named; the option converts it.
    if (value) option.Set(value, dataType.GetType(), true);
    option.ModifyFlag(OzmPropertyFlags::eUIHidden, !visible);
    option.ModifyFlag(OzmPropertyFlags::eNotSavable, !savable);
    option.ModifyFlag(OzmPropertyFlags::eUIDisabled, !enabled);
    AttachOptionInfo(option, name, label);
}

OzmProperty OzmIOSettings::AddPropertyGroup(const char* name, const OzmDataType& dataType, const char* label)
{
    if (!name) return OzmProperty();
    OzmProperty group = OzmProperty::Create(RootProperty, dataType, name, label, true);
    if (!group.IsValid()) return group;
    group.ModifyFlag(OzmPropertyFlags::eUIGroup, true);
    AttachOptionInfo(group, name, label);
    return group;
}

OzmProperty OzmIOSettings::AddPropertyGroup(const OzmProperty& parent, const char* name, const OzmDataType& dataType,
                                            const char* label, bool visible, bool savable, bool enabled)
{
    if (!name || !parent.IsValid() || parent.GetOzmObject() != this) return OzmProperty();
    OzmProperty group = OzmProperty::Create(parent, dataType, name, label, true);
    if (group.IsValid()) ApplyOption(group, dataType, name, label, nullptr, visible, savable, enabled, true);
    return group;
}

OzmProperty OzmIOSettings::AddProperty(const OzmProperty& parent, const char* name, const OzmDataType& dataType,
                                       const char* label, const void* value, bool visible, bool savable, bool enabled)
{
    if (!name || !parent.IsValid() || parent.GetOzmObject() != this) return OzmProperty();
    OzmProperty option = OzmProperty::Create(parent, dataType, name, label, true);
    if (option.IsValid()) ApplyOption(option, dataType, name, label, value, visible, savable, enabled, false);
    return option;
}

OzmProperty OzmIOSettings::AddPropertyMinMax(const OzmProperty& parent, const char* name, const OzmDataType& dataType,
                                             const char* label, const void* value, const double* minimum,
                                             const double* maximum, bool visible, bool savable, bool enabled)
{
    OzmProperty option = AddProperty(parent, name, dataType, label, value, visible, savable, enabled);
    if (!option.IsValid()) return option;
    if (minimum) option.SetMinLimit(*minimum);
    if (maximum) option.SetMaxLimit(*maximum);
    return option;
}

// ---- Lookup ------------------------------------------------------------------

OzmProperty OzmIOSettings::GetProperty(const char* path) const
{
    if (!path || !RootProperty.IsValid()) return OzmProperty();
    if (std::strcmp(path, kRootKeyword) == 0) return RootProperty;
    if (std::strlen(path) > kRootPrefixLength && std::strncmp(path, "IOSRoot|", kRootPrefixLength) == 0)
        path += kRootPrefixLength;
    return RootProperty.FindHierarchical(path, true);
}

OzmProperty OzmIOSettings::GetProperty(const OzmProperty& parent, const char* path) const
{
    if (!path || !parent.IsValid()) return OzmProperty();
    return parent.FindHierarchical(path, true);
}

// ---- Typed access ------------------------------------------------------------

namespace {
template <class T>
T ReadOption(const OzmProperty& option, EOzmType type, const T& defaultValue)
{
    if (!option.IsValid()) return defaultValue;
    T value{};
    return option.Get(&value, type) ? value : defaultValue;
}

template <class T>
bool WriteOption(OzmProperty option, EOzmType type, const T& value)
{
    return option.IsValid() && option.Set(&value, type, true);
}
}  // namespace

bool OzmIOSettings::GetBoolProp(const char* path, bool defaultValue) const
{
    return ReadOption<bool>(GetProperty(path), eOzmBool, defaultValue);
}

bool OzmIOSettings::SetBoolProp(const char* path, bool value)
{
    return WriteOption<bool>(GetProperty(path), eOzmBool, value);
}

int OzmIOSettings::GetIntProp(const char* path, int defaultValue) const
{
    return ReadOption<int>(GetProperty(path), eOzmInt, defaultValue);
}

bool OzmIOSettings::SetIntProp(const char* path, int value)
{
    return WriteOption<int>(GetProperty(path), eOzmInt, value);
}

double OzmIOSettings::GetDoubleProp(const char* path, double defaultValue) const
{
    return ReadOption<double>(GetProperty(path), eOzmDouble, defaultValue);
}

bool OzmIOSettings::SetDoubleProp(const char* path, double value)
{
    return WriteOption<double>(GetProperty(path), eOzmDouble, value);
}

OzmTime OzmIOSettings::GetTimeProp(const char* path, const OzmTime& defaultValue) const
{
    return ReadOption<OzmTime>(GetProperty(path), eOzmTime, defaultValue);
}

bool OzmIOSettings::SetTimeProp(const char* path, const OzmTime& value)
{
    return WriteOption<OzmTime>(GetProperty(path), eOzmTime, value);
}

OzmString OzmIOSettings::GetStringProp(const char* path, const OzmString& defaultValue) const
{
    return ReadOption<OzmString>(GetProperty(path), eOzmString, defaultValue);
}

void OzmIOSettings::SetStringProp(const char* path, const OzmString& value)
{
    WriteOption<OzmString>(GetProperty(path), eOzmString, value);
}

OzmString OzmIOSettings::GetEnumProp(const char* path, const OzmString& defaultValue) const
{
    OzmProperty option = GetProperty(path);
    if (!option.IsValid()) return defaultValue;
    const int index = ReadOption<int>(option, eOzmInt, -1);
    if (index == -1) return defaultValue;
    const char* item = option.GetEnumValue(index);
    return OzmString(item ? item : "");
}

int OzmIOSettings::GetEnumProp(const char* path, int defaultValue) const
{
    return GetIntProp(path, defaultValue);
}

void OzmIOSettings::SetEnumProp(const char* path, const OzmString& text)
{
    OzmProperty option = GetProperty(path);
    const int index = FindItem(option, text.Buffer(), true);
    if (index >= 0) WriteOption<int>(option, eOzmInt, index);
}

void OzmIOSettings::SetEnumProp(const char* path, int index)
{
    SetIntProp(path, index);
}

int OzmIOSettings::GetEnumIndex(const char* path, const OzmString& text) const
{
    return FindItem(GetProperty(path), text.Buffer(), false);
}

int OzmIOSettings::GetEnumIndex(const OzmProperty& option, const OzmString& text, bool ignoreCase) const
{
    return FindItem(option, text.Buffer(), ignoreCase);
}

bool OzmIOSettings::IsEnumExist(const OzmProperty& option, const OzmString& text) const
{
    return FindItem(option, text.Buffer(), true) >= 0;
}

void OzmIOSettings::RemoveEnumPropValue(const char* path, const OzmString& text)
{
    OzmProperty option = GetProperty(path);
    const int index = FindItem(option, text.Buffer(), true);
    if (index < 0) return;
    const int selected = ReadOption<int>(option, eOzmInt, -1);
    option.RemoveEnumValue(index);
    if (selected == index) WriteOption<int>(option, eOzmInt, 0);
}

void OzmIOSettings::EmptyEnumProp(const char* path)
{
    OzmProperty option = GetProperty(path);
    if (!option.IsValid()) return;
    for (int count = option.GetEnumCount(); count > 0; --count) option.RemoveEnumValue(count - 1);
    WriteOption<int>(option, eOzmInt, 0);
}

bool OzmIOSettings::SetFlag(const char* path, OzmPropertyFlags::EFlags flag, bool value)
{
    OzmProperty option = GetProperty(path);
    if (!option.IsValid()) return false;
    option.ModifyFlag(flag, value);
    return true;
}
