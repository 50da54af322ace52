#pragma once
// Messages: a message is a bag of named text values with a message class (a
// ":"-separated path such as "OzmLogMsg:Error"). Log messages add a raw text
// with placeholders ("{name}"), an id for translation and a kind label that
// the process-wide log message registry holds for their class.
//
// Messages come from the allocation hooks and end through Destroy(); whoever
// is handed a message to post (OzmMessageEmitter::Emit) owns it.

#include <cstdint>

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "base/red_black_tree.h"

class OzmXliffTable;

class OzmMessage : public OzmHookAllocated
{
public:
    explicit OzmMessage(const char* messageClass);

    // Ends a message made with new.
    virtual void Destroy() { delete this; }
    virtual ~OzmMessage() = default;
    virtual const char* GetTypeName() const { return "OzmMessage"; }

    // Files value under key unless the key already has one: the first value
    // set for a key wins. Null texts count as "". Answers the message.
    OzmMessage& SetValue(const char* key, const char* value);
    // The value of key, up to its first NUL byte; false (value untouched)
    // when the key has none.
    bool GetValue(const char* key, OzmString& value) const;
    // True when the message class equals text or one of its ":"-separated
    // parts does.
    bool IsOfClass(const char* text) const;

private:
    OzmMessage(const OzmMessage&) = delete;
    OzmMessage& operator=(const OzmMessage&) = delete;

    // Values are kept base64-encoded with their terminating NUL.
    OzmMap<OzmString, OzmString> mValues;
};

class OzmLogMsg : public OzmMessage
{
public:
    explicit OzmLogMsg(const char* messageClass) : OzmMessage(messageClass) {}

    // New messages of class "OzmLogMsg:Error" and "OzmLogMsg:Info" with the
    // raw text and the id filed.
    static OzmLogMsg* CreateError(const char* rawText, const char* id);
    static OzmLogMsg* CreateInfo(const char* rawText, const char* id);

    const char* GetTypeName() const override { return "OzmLogMsg"; }

    // Expands the raw text (or its translation through table when one is
    // given) into destination: "{name}" becomes the value of name when the
    // message has one, "\{" an ordinary "{". The text is cut to size bytes
    // with its NUL. False when nothing could be written (null destination,
    // size below 1, no raw text) or when the text was cut.
    virtual bool Format(char* destination, int32_t size, const OzmXliffTable* table) const;
    // The registered label of the message class; "LOG" when there is none.
    virtual OzmString GetKindLabel() const;
};

// The log message registry: message class to kind label. Process-wide and
// not locked.
void OzmRegisterLogMsgType(const char* messageClass, const char* label);
void OzmUnregisterLogMsgType(const char* messageClass);
// The ten built-in kinds, from "OzmLogMsg" ("LOG") to "OzmLogMsg:Journal"
// ("JOURNAL"); the manager registers them with its first classes.
void OzmRegisterBuiltInLogMsgTypes();
void OzmUnregisterBuiltInLogMsgTypes();
