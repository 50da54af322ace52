#pragma once
// Application functions carried by objects. OzmCallback keeps a table of
// functions with one user-data pointer each and a context object (the
// object the next call concerns; not owned). OzmEmbeddedFileCallback picks
// an embed and an extract function from that table for the native codec,
// which asks it about every media file it embeds into or extracts from a
// scene file.

#include <cstddef>
#include <cstdint>

#include "base/ozm_array.h"
#include "objects/object.h"

// Any function of the table; each use casts back to its own shape.
typedef void (*OzmCallbackFunc)();

// Answers 0 to leave the file out, 1 to embed it from disk, 2 to embed the
// buffer and size it hands back.
typedef int32_t (*OzmEmbedFileFunc)(void* userData, OzmObject* context, const char* filePath, void** buffer,
                                    size_t* size);
// Answers 2 when it has handled the file, 1 when the codec writes the file
// into the media folder itself; any other answer writes nothing.
typedef int32_t (*OzmExtractFileFunc)(void* userData, OzmObject* context, const char* filePath, const void* data,
                                      size_t size);

class OzmCallback : public OzmObject
{
public:
    static OzmClassId ClassId;

    OzmClassId GetClassId() const override { return ClassId; }
    void TearDown(bool recursive) override;

    void SetContextObject(OzmObject* object) { mContext = object; }

protected:
    OzmCallback(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

    // Appends a function and its user data; answers its index.
    int AddFunction(OzmCallbackFunc function, void* userData);
    void SetFunction(int index, OzmCallbackFunc function, void* userData);
    void CopyTablesFrom(const OzmCallback& other);

    OzmArray<OzmCallbackFunc> mFunctions;
    OzmArray<void*> mUserData;
    OzmObject* mContext = nullptr;
};

class OzmEmbeddedFileCallback : public OzmCallback
{
public:
    static OzmClassId ClassId;

    static OzmEmbeddedFileCallback* Create(OzmManager* manager, const char* name);
    static OzmEmbeddedFileCallback* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmClassId GetClassId() const override { return ClassId; }
    // With an object of the same class: the object's copy, then the
    // function indices, the tables and the context object.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;

    // Chooses the functions; a null function leaves the codec's default
    // (embed nothing, extract nothing).
    void SetEmbedFunction(OzmEmbedFileFunc function, void* userData);
    void SetExtractFunction(OzmExtractFileFunc function, void* userData);

    // The chosen function's answer for the file; 0 without one.
    int32_t InvokeEmbed(const char* filePath, void** buffer, size_t* size);
    int32_t InvokeExtract(const char* filePath, const void* data, size_t size);

protected:
    OzmEmbeddedFileCallback(OzmManager* manager, const char* name) : OzmCallback(manager, name) {}

private:
    // Sets the function at index, or appends one when index is -1.
    void Choose(int& index, OzmCallbackFunc function, void* userData);

    int mExtractIndex = -1;
    int mEmbedIndex = -1;
};
