/*
 * Reads and writes the XML description of a cache: its type, version, time range, extras and one
 * entry per channel. Read walks the root's children in whatever order they come, ignores elements
 * it does not know, and fails when a required attribute is absent or malformed. Write builds a
 * libxml2 tree from the same members, formats it in memory and then replaces the file in one
 * commit. The helpers at the top convert between attribute text and numbers, so both directions
 * agree on the format.
 */
#include "components/vu/vuCache/vu_cache_description.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>

#include "base/disk_file.h"
#include "base/number_text.h"
#include "base/xml_reader.h"
#include "components/vu/vuCache/vu_cache_channel.h"

namespace {

// Indexed by the data type enum, so the order must follow its values. These strings are also the
// ChannelType values in the file, and changing one stops existing descriptions from matching.
const char* const kTypeNames[] = {"UnknownData", "Double",     "DoubleArray",     "DoubleVectorArray",
                                  "Int32Array",  "FloatArray", "FloatVectorArray"};

const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// A whole attribute as one int32: blanks may lead, nothing may follow.
bool ReadInt32(const char* text, const char* end, int32_t& value, const char** rest = nullptr)
{
    OzmDecimal number;
    const char* after = OzmNumberReadDecimal(text, end, number);
    OzmInt64 fitted = 0;
    // A number outside the int32 range is refused, not clamped.
    if (!after || !OzmNumberFits(number, INT32_MIN, INT32_MAX, fitted)) return false;
    // A caller that passes rest takes over the text after the number; without it, any remaining
    // text fails the read, so "12x" is not accepted as 12.
    if (rest)
        *rest = after;
    else if (end ? after != end : *after != '\0')
        return false;
    value = static_cast<int32_t>(fitted);
    return true;
}

// "start-end", each a signed int32.
bool ReadRange(const char* text, int32_t& start, int32_t& end)
{
    const char* rest = nullptr;
    int32_t first = 0;
    int32_t second = 0;
    // The first number is read up to where its digits stop, so the dash after it is the separator
    // and a further dash is a sign: "-5-10" gives -5 and 10, and "1--5" gives 1 and -5. The
    // outputs are set only once both numbers have been read.
    if (!ReadInt32(text, nullptr, first, &rest) || *rest != '-' || !ReadInt32(rest + 1, nullptr, second)) return false;
    start = first;
    end = second;
    return true;
}

bool Attribute(const OzmXmlElement& element, const char* name, vuString& value)
{
    const char* text = element.Attribute(name);
    if (!text) return false;
    value = vuString(text, kVuEncodingUtf8);
    return true;
}

bool NumberAttribute(const OzmXmlElement& element, const char* name, int32_t& value)
{
    const char* text = element.Attribute(name);
    return text && ReadInt32(text, nullptr, value);
}

bool SetNumber(xmlNodePtr node, const char* name, int32_t value)
{
    // The longest value, "-2147483648", needs 11 characters and a terminator, so 16 bytes are
    // enough.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return xmlSetProp(node, X(name), X(text)) != nullptr;
}

// Taken by value so that asUTF8 is called on a local copy and not on the description's own member.
bool SetText(xmlNodePtr node, const char* name, vuString text)
{
    return xmlSetProp(node, X(name), X(text.asUTF8())) != nullptr;
}

}  // namespace

vuCacheDescription::vuCacheDescription(const vuString& path) : mPath(path), mFormat(u"mcc") {}

vuCacheDescription::~vuCacheDescription() = default;

// Also marks the range as present; without that mark Write leaves out the "time" element.
void vuCacheDescription::SetTimeRange(int32_t start, int32_t end)
{
    mStartTime = start;
    mEndTime = end;
    mHasTimeRange = true;
}

void vuCacheDescription::AddExtra(const vuString& text)
{
    mExtras.push_back(text);
}

const vuCacheChannelEntry* vuCacheDescription::GetChannel(size_t index) const
{
    return index < mChannels.size() ? &mChannels[index] : nullptr;
}

void vuCacheDescription::AddChannel(const vuString& name, int32_t dataType, const vuString& interpretation,
                                    int32_t samplingType, int32_t samplingRate, int32_t startTime, int32_t endTime)
{
    vuCacheChannelEntry entry;
    entry.name = name;
    entry.dataType = dataType;
    entry.interpretation = interpretation;
    entry.samplingType = samplingType;
    entry.samplingRate = samplingRate;
    entry.startTime = startTime;
    entry.endTime = endTime;
    mChannels.push_back(std::move(entry));
}

const char* vuCacheDescription::DataTypeName(int32_t type)
{
    return type >= 1 && type <= 6 ? kTypeNames[type] : kTypeNames[0];
}

// The search starts at 1, so "UnknownData", a null name and any unlisted name all give 0.
int32_t vuCacheDescription::DataTypeFromName(const char* name)
{
    if (!name) return 0;
    for (int32_t type = 1; type <= 6; ++type)
    {
        if (std::strcmp(name, kTypeNames[type]) == 0) return type;
    }
    return 0;
}

// Fills the members while parsing, and channels and extras are appended to those already held.
// Call it on a fresh object, and do not use the contents after false, since part of the file may
// already have been taken over.
bool vuCacheDescription::Read()
{
    OzmXmlReader reader;
    vuString path(mPath);
    if (!reader.ParseFile(path.asUTF8())) return false;
    OzmXmlElement root = reader.Root();
    // Either root name is accepted, while Write produces only the first.
    if (!root || !(root.Is("Plumaret_Cache_File") || root.Is("Tolva_Cache_File"))) return false;

    for (OzmXmlElement child = root.FirstChild(); child; child = child.Next())
    {
        if (child.Is("cacheType"))
        {
            const char* type = child.Attribute("Type");
            if (!type) return false;
            if (std::strcmp(type, "OneFilePerFrame") == 0)
                mCacheType = kVuCacheOneFilePerFrame;
            else if (std::strcmp(type, "OneFile") == 0)
                mCacheType = kVuCacheOneFile;
            else
                return false;
            // Format is optional and falls back to the constructor's default, unlike Type, whose
            // absence or unknown value fails the read.
            if (!Attribute(child, "Format", mFormat)) mFormat = vuString(u"mcc");
        }
        else if (child.Is("cacheVersion"))
        {
            if (!Attribute(child, "Version", mVersion)) return false;
        }
        else if (child.Is("Channels"))
        {
            // Every element under "Channels" is a channel, whatever its name.
            for (OzmXmlElement channel = child.FirstChild(); channel; channel = channel.Next())
            {
                const char* typeName = channel.Attribute("ChannelType");
                if (!typeName) return false;
                // An unknown type name does not fail the read; the channel is kept with type 0.
                int32_t dataType = DataTypeFromName(typeName);
                vuString interpretation;
                vuString name;
                vuString sampling;
                int32_t rate = 0;
                int32_t start = 0;
                int32_t end = 0;
                if (!Attribute(channel, "ChannelInterpretation", interpretation) ||
                    !Attribute(channel, "ChannelName", name) || !Attribute(channel, "SamplingType", sampling) ||
                    !NumberAttribute(channel, "SamplingRate", rate) || !NumberAttribute(channel, "StartTime", start) ||
                    !NumberAttribute(channel, "EndTime", end))
                    return false;
                // Any text other than "Regular" counts as irregular, including misspellings.
                int32_t samplingType = sampling == vuString(u"Regular") ? kVuSamplingRegular : kVuSamplingIrregular;
                // A grid without a step has no times to compute: the data
                // files give them.
                if (samplingType == kVuSamplingRegular && rate <= 0 && start != end)
                    samplingType = kVuSamplingIrregular;
                AddChannel(name, dataType, interpretation, samplingType, rate, start, end);
            }
        }
        else if (child.Is("time"))
        {
            const char* range = child.Attribute("Range");
            int32_t start = 0;
            int32_t end = 0;
            if (!range || !ReadRange(range, start, end)) return false;
            SetTimeRange(start, end);
        }
        else if (child.Is("cacheTimePerFrame"))
        {
            if (!NumberAttribute(child, "TimePerFrame", mTimePerFrame)) return false;
        }
        else if (child.Is("extra"))
        {
            std::string_view text = child.Text();
            mExtras.push_back(vuString(text, kVuEncodingUtf8));
        }
    }
    return true;
}

bool vuCacheDescription::Write()
{
    // These checks come before anything is allocated or opened, so a refused description leaves no
    // tree to free and the file on disk untouched. Values outside the known ones have no name in
    // the format.
    if (mCacheType != kVuCacheOneFile && mCacheType != kVuCacheOneFilePerFrame) return false;
    for (const vuCacheChannelEntry& channel : mChannels)
    {
        if (channel.samplingType != kVuSamplingRegular && channel.samplingType != kVuSamplingIrregular) return false;
    }

    xmlDocPtr document = xmlNewDoc(X("1.0"));
    if (!document) return false;
    bool ok = true;
    xmlNodePtr root = xmlNewDocNode(document, nullptr, X("Plumaret_Cache_File"), nullptr);
    ok = root != nullptr;
    if (ok) xmlDocSetRootElement(document, root);

    // Once ok is false this returns null without calling libxml2, so a failure anywhere, even in
    // creating the root, makes the later steps do nothing and the function falls through to the
    // cleanup.
    auto child = [&](xmlNodePtr parent, const char* name) -> xmlNodePtr {
        if (!ok) return nullptr;
        xmlNodePtr node = xmlNewChild(parent, nullptr, X(name), nullptr);
        ok = node != nullptr;
        return node;
    };

    xmlNodePtr node = child(root, "cacheType");
    if (ok)
        ok = xmlSetProp(node, X("Type"), X(mCacheType == kVuCacheOneFile ? "OneFile" : "OneFilePerFrame")) &&
             SetText(node, "Format", mFormat);
    if (ok && mHasTimeRange)
    {
        node = child(root, "time");
        char range[32];
        // Two int32 values of up to 11 characters, the dash and the terminator need 24 bytes at
        // most.
        std::snprintf(range, sizeof(range), "%d-%d", static_cast<int>(mStartTime), static_cast<int>(mEndTime));
        if (ok) ok = xmlSetProp(node, X("Range"), X(range)) != nullptr;
    }
    node = child(root, "cacheTimePerFrame");
    if (ok) ok = SetNumber(node, "TimePerFrame", mTimePerFrame);
    node = child(root, "cacheVersion");
    if (ok) ok = SetText(node, "Version", mVersion);
    for (const vuString& extra : mExtras)
    {
        if (!ok) break;
        vuString text(extra);
        // xmlNewTextChild escapes the text.
        ok = xmlNewTextChild(root, nullptr, X("extra"), X(text.asUTF8())) != nullptr;
    }
    xmlNodePtr channels = child(root, "Channels");
    for (size_t i = 0; ok && i < mChannels.size(); ++i)
    {
        const vuCacheChannelEntry& channel = mChannels[i];
        char name[32];
        // The element name carries the index only for readability, as Read accepts any name under
        // "Channels". Seven letters, up to 20 digits and the terminator fit in 32 bytes.
        std::snprintf(name, sizeof(name), "channel%zu", i);
        node = child(channels, name);
        if (!ok) break;
        // The chain stops at the first attribute that cannot be set. Read requires all of these
        // attributes, so one left out here would make the written file unreadable to it.
        ok = SetText(node, "ChannelName", channel.name) &&
             xmlSetProp(node, X("ChannelType"), X(DataTypeName(channel.dataType))) &&
             SetText(node, "ChannelInterpretation", channel.interpretation) &&
             xmlSetProp(node, X("SamplingType"),
                        X(channel.samplingType == kVuSamplingRegular ? "Regular" : "Irregular")) &&
             SetNumber(node, "SamplingRate", channel.samplingRate) && SetNumber(node, "StartTime", channel.startTime) &&
             SetNumber(node, "EndTime", channel.endTime);
    }
    if (ok)
    {
        // Formatted in memory and written through our own handle, so that
        // libxml2 neither prints nor interprets the path.
        xmlChar* text = nullptr;
        int size = 0;
        xmlIndentTreeOutput = 1;
        xmlDocDumpFormatMemoryEnc(document, &text, &size, "UTF-8", 1);
        // The dump function returns nothing, so failure shows only in a null buffer or a zero
        // size.
        ok = text != nullptr && size > 0;
        if (ok)
        {
            // Beside the description there before, which it replaces only
            // once whole.
            vuString path(mPath);
            OzmDiskFile file;
            // Commit is reached only after every byte has been written; a short write ends the
            // chain before it.
            ok = file.OpenReplacing(path.asUTF8(), 3, true) &&
                 file.Write(text, static_cast<size_t>(size)) == static_cast<size_t>(size) && file.Commit();
        }
        // The buffer was allocated by libxml2 and has to go back through its own xmlFree.
        if (text) xmlFree(text);
    }
    // Frees the nodes along with the document, on success and failure alike, as they are all
    // attached to its tree.
    xmlFreeDoc(document);
    return ok;
}
