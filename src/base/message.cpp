/*
 * Stores message values as base64 text in a map and expands log messages into finished text. The
 * class, raw text and id are ordinary values under reserved keys, so formatting, class tests and
 * label lookup go through GetValue. Because a key keeps its first value, the class set by the
 * constructor cannot be replaced later. Kind labels live apart from the messages, in one
 * process-wide map keyed by the full class text.
 */
#include "base/message.h"

#include <cstring>

#include "base/alloc.h"
#include "base/base64.h"
#include "base/xliff_table.h"

namespace {
constexpr const char* kClassKey = "OzmMessageClass";
constexpr const char* kRawKey = "OzmLogMsgRawMessage";
constexpr const char* kIdKey = "OzmLogMsgID";

// clang-format off
const char* const kBuiltInKinds[][2] = {
    {"OzmLogMsg", "LOG"},
    {"OzmLogMsg:Debug", "DEBUG"},
    {"OzmLogMsg:Info", "INFO"},
    {"OzmLogMsg:Warning", "WARNING"},
    {"OzmLogMsg:Fatal", "FATAL"},
    {"OzmLogMsg:Error", "ERROR"},
    {"OzmLogMsg:Progress", "PROGRESS"},
    {"OzmLogMsg:BeginOp", "BEGIN-OP"},
    {"OzmLogMsg:EndOp", "END-OP"},
    {"OzmLogMsg:Journal", "JOURNAL"},
};
// clang-format on

OzmMap<OzmString, OzmString>& Registry()
{
    static OzmMap<OzmString, OzmString> registry;
    return registry;
}

// A block from the allocation hooks, freed when it goes out of scope.
struct HookBuffer
{
    explicit HookBuffer(size_t size) : mData(static_cast<char*>(OzmMemAlloc(size))) {}
    ~HookBuffer() { OzmMemFree(mData); }
    HookBuffer(const HookBuffer&) = delete;
    HookBuffer& operator=(const HookBuffer&) = delete;
    char* mData;
};

// Copies count bytes of text into the output while room lasts.
void CopyCut(char*& out, int32_t& room, const char* text, size_t count)
{
    const size_t n = count < size_t(room) ? count : size_t(room);
    std::memcpy(out, text, n);
    out += n;
    room -= int32_t(n);
}

OzmLogMsg* NewLogMsg(const char* messageClass, const char* rawText, const char* id)
{
    OzmLogMsg* message = new OzmLogMsg(messageClass);
    // Filing a value allocates and may throw; the half-filled message has no owner yet, so it is
    // destroyed here.
    try
    {
        message->SetValue(kRawKey, rawText).SetValue(kIdKey, id);
    }
    catch (...)
    {
        message->Destroy();
        throw;
    }
    return message;
}
}  // namespace

OzmMessage::OzmMessage(const char* messageClass)
{
    SetValue(kClassKey, messageClass);
}

OzmMessage& OzmMessage::SetValue(const char* key, const char* value)
{
    const OzmString name(key ? key : "");
    if (mValues.Find(name)) return *this;
    const char* text = value ? value : "";
    // The NUL is encoded too, so even an empty value yields some base64 text.
    const size_t length = std::strlen(text) + 1;
    if (length > size_t(INT32_MAX)) return *this;
    OzmString encoded;
    OzmBase64Encode(text, int32_t(length), encoded);
    mValues.Insert(name, encoded);
    return *this;
}

bool OzmMessage::GetValue(const char* key, OzmString& value) const
{
    const char* probe = key ? key : "";
    // The sign is turned to give the order of the probe relative to the node's key, not the
    // reverse.
    auto* node = mValues.FindBy([probe](const OzmString& k) { return -k.Compare(probe); });
    if (!node) return false;
    const OzmString& encoded = node->GetValue();
    const int32_t length = int32_t(encoded.Size());
    // Four base64 characters hold at most three bytes: "Error" with its NUL is 6 bytes, encoded as
    // 8 characters, and 8 / 4 * 3 gives 6.
    const int32_t room = length / 4 * 3;
    if (room <= 0)
    {
        value.Clear();
        return true;
    }
    HookBuffer decoded{size_t(room)};
    const int32_t count = OzmBase64Decode(encoded.Buffer(), length, decoded.mData, room);
    // A count of 0 or less gives an empty value, still reported as found.
    value.Copy(decoded.mData, count > 0 ? size_t(count) : 0);
    return true;
}

bool OzmMessage::IsOfClass(const char* text) const
{
    if (!text) return false;
    OzmString messageClass;
    if (!GetValue(kClassKey, messageClass)) return false;
    if (messageClass == text) return true;
    const size_t wanted = std::strlen(text);
    const char* part = messageClass.Buffer();
    for (;;)
    {
        const char* end = std::strchr(part, ':');
        const size_t length = end ? size_t(end - part) : std::strlen(part);
        // Lengths are compared first, so "Err" does not match the part "Error"; a text that itself
        // holds a colon can match only the whole class, tested above.
        if (length == wanted && std::memcmp(part, text, length) == 0) return true;
        if (!end) return false;
        part = end + 1;
    }
}

OzmLogMsg* OzmLogMsg::CreateError(const char* rawText, const char* id)
{
    return NewLogMsg("OzmLogMsg:Error", rawText, id);
}

OzmLogMsg* OzmLogMsg::CreateInfo(const char* rawText, const char* id)
{
    return NewLogMsg("OzmLogMsg:Info", rawText, id);
}

bool OzmLogMsg::Format(char* destination, int32_t size, const OzmXliffTable* table) const
{
    OzmString raw;
    if (!destination || size < 1 || !GetValue(kRawKey, raw) || raw.IsEmpty()) return false;

    const char* text = raw.Buffer();
    if (table)
    {
        OzmString id;
        GetValue(kIdKey, id);
        const char* translated = table->Translate(id.Buffer());
        // The same pointer back means the id has no translation; the raw text is then tried as the
        // key.
        text = translated != id.Buffer() ? translated : table->Translate(raw.Buffer());
    }

    char* out = destination;
    int32_t room = size;
    OzmString value;
    for (const char* p = text; *p && room > 0;)
    {
        if (p[0] == '\\' && p[1] == '{')
        {
            *out++ = '{';
            --room;
            p += 2;
            continue;
        }
        // An opening brace with no closing one after it is copied as an ordinary character.
        const char* close = p[0] == '{' ? std::strchr(p + 1, '}') : nullptr;
        if (!close)
        {
            *out++ = *p++;
            --room;
            continue;
        }
        const OzmString name(p + 1, size_t(close - p - 1));
        if (GetValue(name.Buffer(), value))
        {
            const char* expanded = table ? table->Translate(value.Buffer()) : value.Buffer();
            CopyCut(out, room, expanded, std::strlen(expanded));
        }
        else
        {
            CopyCut(out, room, p, size_t(close - p + 1));
        }
        p = close + 1;
    }

    // Room left means the NUL still fits. With size 4, "abc" leaves 1 and succeeds, while "abcd"
    // fills all 4, so the d gives way to the NUL and the result is false.
    if (room > 0)
    {
        *out = '\0';
        return true;
    }
    out[-1] = '\0';
    return false;
}

OzmString OzmLogMsg::GetKindLabel() const
{
    OzmString messageClass;
    GetValue(kClassKey, messageClass);
    // Only the exact class counts: an unregistered subclass does not take its parent's label.
    auto* node = Registry().Find(messageClass);
    return node ? node->GetValue() : OzmString("LOG");
}

void OzmRegisterLogMsgType(const char* messageClass, const char* label)
{
    const OzmString name(messageClass ? messageClass : "");
    const OzmString text(label ? label : "");
    auto result = Registry().Insert(name, text);
    // Insert leaves an existing entry alone, so its label is replaced here: the last registration
    // wins.
    if (!result.mSecond) result.mFirst->SetValue(text);
}

void OzmUnregisterLogMsgType(const char* messageClass)
{
    Registry().Remove(OzmString(messageClass ? messageClass : ""));
}

void OzmRegisterBuiltInLogMsgTypes()
{
    for (const auto& kind : kBuiltInKinds) OzmRegisterLogMsgType(kind[0], kind[1]);
}

void OzmUnregisterBuiltInLogMsgTypes()
{
    // Removal goes by class alone, so a label that replaced a built-in one goes too.
    for (const auto& kind : kBuiltInKinds) OzmUnregisterLogMsgType(kind[0]);
}
