// Preset files: the settings tree, or one branch of it, as XML. One element
// per savable option, named after it, with its flags, English label, data
// type and value in attributes. Reading only updates options that exist.

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "base/disk_file.h"
#include "base/file_utils.h"
#include "base/number_text.h"
#include "base/xml_reader.h"
#include "fileio/io_settings.h"

namespace {
// How "v" is written and read, chosen by the data type's name.
enum class ValueKind
{
    eBool,
    eInteger,
    eNumber,
    eTime,
    eText,  // KString, Warning
    eEnum,  // Enum, Alias
    eNone,  // Presets, Statistics, Units: no value
    eOther  // TextLine and every other type: not written, read as text
};

ValueKind KindOfTypeName(const char* name)
{
    struct Entry
    {
        const char* mName;
        ValueKind mKind;
    };
    static const Entry kKinds[] = {
        {"Bool", ValueKind::eBool},       {"Integer", ValueKind::eInteger}, {"Number", ValueKind::eNumber},
        {"Time", ValueKind::eTime},       {"KString", ValueKind::eText},    {"Warning", ValueKind::eText},
        {"Enum", ValueKind::eEnum},       {"Alias", ValueKind::eEnum},      {"Presets", ValueKind::eNone},
        {"Statistics", ValueKind::eNone}, {"Units", ValueKind::eNone},
    };
    if (!name) return ValueKind::eOther;
    for (const Entry& entry : kKinds)
        if (std::strcmp(entry.mName, name) == 0) return entry.mKind;
    return ValueKind::eOther;
}

const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

void InitXmlLibrary()
{
    static std::mutex sLock;
    std::lock_guard<std::mutex> lock(sLock);
    xmlInitParser();
}

bool ContainsNoCase(const char* text, const char* word)
{
    const size_t length = std::strlen(word);
    for (; *text; ++text)
    {
        size_t i = 0;
        while (i < length && text[i] && (text[i] | 0x20) == (word[i] | 0x20)) ++i;
        if (i == length) return true;
    }
    return false;
}

// A password's text never goes into a preset, whatever its flags say.
bool IsSecret(const OzmProperty& option, ValueKind kind)
{
    return kind == ValueKind::eText && ContainsNoCase(option.GetName().Buffer(), "password");
}

// ---- Writing -----------------------------------------------------------------

void SetAttribute(xmlNode* node, const char* name, const char* value)
{
    xmlNewProp(node, X(name), X(value));
}

void SetFlagAttribute(xmlNode* node, const char* name, const OzmProperty& option, OzmPropertyFlags::EFlags flag)
{
    SetAttribute(node, name, option.GetFlag(flag) ? "1" : "0");
}

// The shortest "%g" form that reads back as the same double: 6, 15 or 17
// significant digits.
void FormatNumber(char* buffer, size_t size, double value)
{
    if (size == 0) return;
    char text[kOzmNumberRoom + 1];
    for (int digits : {6, 15, 17})
    {
        text[OzmNumberFormatGeneral(text, value, digits)] = 0;
        if (std::isnan(value) || OzmNumberTextToReal(text) == value) break;
    }
    std::snprintf(buffer, size, "%s", text);
}

// The integer part of a limit, kept inside the range of int.
int IntegerPart(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(value);
}

// XML has no escape for element names: an option whose name is no XML
// name cannot be written without breaking the file or letting the name
// write markup of its own.
bool IsWritableName(const OzmString& name)
{
    return !name.IsEmpty() && xmlValidateNameValue(X(name.Buffer())) == 1;
}

// The element of option below parent (the document's root element when
// parent is null); null when the option is left out with its branch.
xmlNode* WriteElement(const OzmProperty& option, xmlNode* parent, xmlDoc* document)
{
    if (!option.IsValid() || option.GetFlag(OzmPropertyFlags::eNotSavable)) return nullptr;
    const OzmString name = option.GetName();
    if (!IsWritableName(name)) return nullptr;
    xmlNode* node = xmlNewNode(nullptr, X(name.Buffer()));
    if (!node) throw std::bad_alloc();
    if (parent)
        xmlAddChild(parent, node);
    else
        xmlDocSetRootElement(document, node);

    const bool group = option.GetFlag(OzmPropertyFlags::eUIGroup);
    const OzmDataType dataType = option.GetPropertyDataType();
    const ValueKind kind = KindOfTypeName(dataType.GetName());
    SetFlagAttribute(node, "UIH", option, OzmPropertyFlags::eUIHidden);
    SetFlagAttribute(node, "UID", option, OzmPropertyFlags::eUIDisabled);
    SetFlagAttribute(node, "UIG", option, OzmPropertyFlags::eUIGroup);
    if (kind == ValueKind::eBool) SetFlagAttribute(node, "UIBG", option, OzmPropertyFlags::eUIBoolGroup);
    if (group || option.GetFlag(OzmPropertyFlags::eUIBoolGroup))
        SetFlagAttribute(node, "UIX", option, OzmPropertyFlags::eUIExpanded);
    if (group) SetFlagAttribute(node, "UIP", option, OzmPropertyFlags::eUIPanel);
    const OzmOptionInfo* info = OzmIOSettings::GetOptionInfo(option);
    if (info && !info->GetLabel(OzmOptionInfo::eENU).IsEmpty())
        SetAttribute(node, "lbENU", info->GetLabel(OzmOptionInfo::eENU).Buffer());
    else
        SetAttribute(node, "lbENU", option.GetLabel(true).Buffer());
    if (group) return node;
    SetAttribute(node, "dt", dataType.GetName());

    char text[128];
    switch (kind)
    {
    case ValueKind::eBool:
    {
        bool value = false;
        option.Get(&value, eOzmBool);
        SetAttribute(node, "v", value ? "1" : "0");
        break;
    }
    case ValueKind::eInteger:
    case ValueKind::eNumber:
    {
        if (kind == ValueKind::eInteger)
        {
            int value = 0;
            option.Get(&value, eOzmInt);
            std::snprintf(text, sizeof(text), "%d", value);
        }
        else
        {
            double value = 0.0;
            option.Get(&value, eOzmDouble);
            FormatNumber(text, sizeof(text), value);
        }
        SetAttribute(node, "v", text);
        const bool integer = kind == ValueKind::eInteger;
        if (option.HasMinLimit())
        {
            if (integer)
                std::snprintf(text, sizeof(text), "%d", IntegerPart(option.GetMinLimit()));
            else
                FormatNumber(text, sizeof(text), option.GetMinLimit());
            SetAttribute(node, "min", text);
        }
        if (option.HasMaxLimit())
        {
            if (integer)
                std::snprintf(text, sizeof(text), "%d", IntegerPart(option.GetMaxLimit()));
            else
                FormatNumber(text, sizeof(text), option.GetMaxLimit());
            SetAttribute(node, "max", text);
        }
        break;
    }
    case ValueKind::eTime:
    {
        OzmTime value;
        option.Get(&value, eOzmTime);
        char timeText[101];
        value.GetTimeString(timeText, sizeof(timeText) - 1, 5, OzmTime::eDefaultMode, OzmTime::eSMPTE);
        timeText[sizeof(timeText) - 1] = 0;
        SetAttribute(node, "v", timeText);
        break;
    }
    case ValueKind::eText:
    {
        if (IsSecret(option, kind)) break;
        OzmString value;
        option.Get(&value, eOzmString);
        SetAttribute(node, "v", value.Buffer());
        break;
    }
    case ValueKind::eEnum:
    {
        int selected = -1;
        option.Get(&selected, eOzmInt);
        if (selected >= 0)
        {
            const char* item = option.GetEnumValue(selected);
            SetAttribute(node, "enumSelected", item ? item : "");
        }
        std::snprintf(text, sizeof(text), "%d", selected);
        SetAttribute(node, "v", text);
        const int count = option.GetEnumCount();
        for (int i = 0; i < count; ++i)
        {
            std::snprintf(text, sizeof(text), "enumItem_%d", i);
            const char* item = option.GetEnumValue(i);
            SetAttribute(node, text, item ? item : "");
        }
        break;
    }
    case ValueKind::eNone:
    case ValueKind::eOther:
        break;
    }
    return node;
}

// The branch at start, depth first without recursion: option trees made
// by scripts may be deep.
void WriteBranch(const OzmProperty& start, xmlDoc* document)
{
    xmlNode* node = WriteElement(start, nullptr, document);
    if (!node) return;
    OzmProperty current = start;
    OzmProperty next = current.GetChild();
    for (;;)
    {
        if (next.IsValid())
        {
            if (xmlNode* made = WriteElement(next, node, document))
            {
                current = next;
                node = made;
                next = current.GetChild();
            }
            else
                next = next.GetSibling();
            continue;
        }
        if (current == start) return;
        next = current.GetSibling();
        current = current.GetParent();
        node = node->parent;
    }
}

bool SaveDocument(xmlDoc* document, const char* path)
{
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document, &bytes, &size, "utf-8", 1);
    if (!bytes || size < 0)
    {
        xmlFree(bytes);
        return false;
    }
    // Beside the file there before, which it replaces only once whole.
    OzmDiskFile file;
    const bool written =
        file.OpenReplacing(path, 3, true) && file.Write(bytes, size_t(size)) == size_t(size) && file.Commit();
    xmlFree(bytes);
    return written;
}

bool WriteXml(const char* path, const OzmProperty& start)
{
    if (!path || !*path) return false;
    // A savable start that cannot be an element would leave an empty preset
    // behind a success.
    if (!start.GetFlag(OzmPropertyFlags::eNotSavable) && !IsWritableName(start.GetName())) return false;
    InitXmlLibrary();
    xmlDoc* document = xmlNewDoc(X("1.0"));
    if (!document) throw std::bad_alloc();
    bool saved = false;
    try
    {
        WriteBranch(start, document);
        saved = SaveDocument(document, path);
    }
    catch (...)
    {
        xmlFreeDoc(document);
        throw;
    }
    xmlFreeDoc(document);
    return saved;
}

// ---- Reading -----------------------------------------------------------------

using HookString = std::basic_string<char, std::char_traits<char>, OzmHookAllocator<char>>;

// An attribute's text as the document spells it. Entity references are
// not expanded: a preset cannot make one attribute grow without bound.
void AttributeText(const OzmXmlAttribute& attribute, HookString& value)
{
    value.assign(attribute.Value());
}

bool GetAttribute(const OzmXmlElement& node, const char* name, HookString& value)
{
    const char* text = node.Attribute(name);
    if (!text) return false;
    value.assign(text);
    return true;
}

int ParseInt(const char* text)
{
    return int(OzmNumberTextToInteger(text, INT_MIN, INT_MAX));
}

struct NoCaseHash
{
    size_t operator()(std::string_view text) const
    {
        size_t hash = 1469598103934665603ull;
        for (char c : text)
        {
            const unsigned char u = static_cast<unsigned char>(c);
            hash = (hash ^ (u >= 'A' && u <= 'Z' ? u + 32 : u)) * 1099511628211ull;
        }
        return hash;
    }
};

struct NoCaseEqual
{
    bool operator()(std::string_view a, std::string_view b) const
    {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
        {
            unsigned char x = static_cast<unsigned char>(a[i]);
            unsigned char y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
            if (x != y) return false;
        }
        return true;
    }
};

// Adds the items "enumItem_0", "enumItem_1", ... up to the first number
// the element lacks, each unless an item of that text (ignoring case)
// exists. One pass over the attributes, so a long list reads in linear time.
void ReadEnumItems(const OzmXmlElement& node, OzmProperty& option)
{
    constexpr std::string_view kPrefix = "enumItem_";
    int count = 0;
    for (OzmXmlAttribute attribute = node.FirstAttribute(); attribute; attribute = attribute.Next()) ++count;
    OzmArray<OzmXmlAttribute> byNumber;
    byNumber.Resize(count);
    for (int i = 0; i < count; ++i) byNumber.SetAt(i, OzmXmlAttribute());
    for (OzmXmlAttribute attribute = node.FirstAttribute(); attribute; attribute = attribute.Next())
    {
        std::string_view name(attribute.Name());
        if (name.substr(0, kPrefix.size()) != kPrefix) continue;
        std::string_view digits = name.substr(kPrefix.size());
        // Only the spelling "%d" writes: no sign, no leading zero.
        if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) continue;
        int number = 0;
        bool valid = true;
        for (char c : digits)
        {
            if (c < '0' || c > '9')
            {
                valid = false;
                break;
            }
            number = number * 10 + (c - '0');
        }
        if (valid && number < count) byNumber.SetAt(number, attribute);
    }

    using Set = std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual, OzmHookAllocator<std::string_view>>;
    Set known;
    const int existing = option.GetEnumCount();
    for (int i = 0; i < existing; ++i)
        if (const char* item = option.GetEnumValue(i)) known.insert(item);
    HookString text;
    for (int i = 0; i < count && byNumber.GetAt(i); ++i)
    {
        AttributeText(byNumber.GetAt(i), text);
        if (known.count(text)) continue;
        const int index = option.AddEnumValue(text.c_str());
        if (index >= 0)
            if (const char* item = option.GetEnumValue(index)) known.insert(item);
    }
}

void SetEnglishLabel(const OzmProperty& option, const OzmXmlElement& node, HookString& text)
{
    if (!GetAttribute(node, "lbENU", text)) return;
    if (OzmOptionInfo* info = OzmIOSettings::GetOptionInfo(option)) info->SetLabel(OzmOptionInfo::eENU, text.c_str());
}

void ReadValue(OzmProperty& option, const OzmXmlElement& node, ValueKind kind, HookString& text)
{
    if (kind == ValueKind::eNone) return;
    HookString value;
    if (!GetAttribute(node, "v", value)) return;
    switch (kind)
    {
    case ValueKind::eBool:
    {
        bool flag = value == "1";
        option.Set(&flag, eOzmBool, true);
        break;
    }
    case ValueKind::eInteger:
    {
        int number = ParseInt(value.c_str());
        option.Set(&number, eOzmInt, true);
        if (GetAttribute(node, "min", text)) option.SetMinLimit(ParseInt(text.c_str()));
        if (GetAttribute(node, "max", text)) option.SetMaxLimit(ParseInt(text.c_str()));
        break;
    }
    case ValueKind::eNumber:
    {
        double number = OzmNumberTextToReal(value.c_str());
        option.Set(&number, eOzmDouble, true);
        if (GetAttribute(node, "min", text)) option.SetMinLimit(OzmNumberTextToReal(text.c_str()));
        if (GetAttribute(node, "max", text)) option.SetMaxLimit(OzmNumberTextToReal(text.c_str()));
        break;
    }
    case ValueKind::eTime:
    {
        OzmTime time;
        if (time.SetTimeString(value.c_str(), OzmTime::eDefaultMode, OzmTime::eSMPTE))
            option.Set(&time, eOzmTime, true);
        break;
    }
    case ValueKind::eEnum:
    {
        ReadEnumItems(node, option);
        int index = 0;
        option.Set(&index, eOzmInt, true);
        index = ParseInt(value.c_str());
        option.Set(&index, eOzmInt, true);
        if (GetAttribute(node, "enumSelected", text))
        {
            const int count = option.GetEnumCount();
            for (int i = 0; i < count; ++i)
            {
                const char* item = option.GetEnumValue(i);
                if (item && text == item)
                {
                    option.Set(&i, eOzmInt, true);
                    break;
                }
            }
        }
        break;
    }
    case ValueKind::eText:
    case ValueKind::eOther:
    case ValueKind::eNone:
    {
        OzmString string(value.c_str());
        option.Set(&string, eOzmString, true);
        break;
    }
    }
}

// Applies the element to the child of parent that it names, then its
// children to that child's. Depth is bounded by the parser's nesting limit.
void ReadElement(const OzmXmlElement& node, const OzmProperty& parent)
{
    OzmProperty option = parent.Find(node.Name(), true);
    if (!option.IsValid()) return;
    HookString text;
    SetEnglishLabel(option, node, text);
    const ValueKind kind = GetAttribute(node, "dt", text) ? KindOfTypeName(text.c_str()) : ValueKind::eText;
    struct FlagAttribute
    {
        const char* mName;
        OzmPropertyFlags::EFlags mFlag;
    };
    static const FlagAttribute kFlags[] = {
        {"UIG", OzmPropertyFlags::eUIGroup},    {"UIBG", OzmPropertyFlags::eUIBoolGroup},
        {"UID", OzmPropertyFlags::eUIDisabled}, {"UIH", OzmPropertyFlags::eUIHidden},
        {"UIX", OzmPropertyFlags::eUIExpanded}, {"UIP", OzmPropertyFlags::eUIPanel},
    };
    for (const FlagAttribute& entry : kFlags)
        if (GetAttribute(node, entry.mName, text)) option.ModifyFlag(entry.mFlag, text == "1");
    ReadValue(option, node, kind, text);
    for (OzmXmlElement child = node.FirstChild(); child; child = child.Next()) ReadElement(child, option);
}
}  // namespace

bool OzmIOSettings::WriteXMLFile(const char* path)
{
    return WriteXml(path, RootProperty);
}

bool OzmIOSettings::WriteXmlPropToFile(const char* path, const char* optionPath)
{
    OzmProperty start = GetProperty(optionPath);
    if (!start.IsValid()) return false;
    return WriteXml(path, start);
}

bool OzmIOSettings::ReadXMLFile(const char* path)
{
    if (!path || !OzmFileExists(path)) return false;
    // No network, no DTD, no entity substitution (see OzmXmlReader).
    OzmXmlReader document;
    if (!document.ParseFile(path)) return false;
    const OzmXmlElement root = document.Root();
    if (!root) return false;
    OzmProperty start = GetProperty(root.Name());
    if (start.IsValid())
    {
        HookString text;
        SetEnglishLabel(start, root, text);
        for (OzmXmlElement child = root.FirstChild(); child; child = child.Next()) ReadElement(child, start);
    }
    return true;
}
