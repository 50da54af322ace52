#pragma once
// Peripherals keep the off-loadable content of objects somewhere else and
// give it back on demand. OzmPeripheral is the interface; the process has
// two of its own while any manager lives: OzmGetTempFilePeripheral() (one
// temporary file for all content) and OzmGetNullPeripheral() (keeps
// nothing). Not locked: used from the thread that uses the managers.

#include <cstdio>

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ptr_pair_set.h"
#include "base/user_stream.h"

class OzmObject;

class OzmPeripheral
{
public:
    virtual ~OzmPeripheral() = default;
    // Forgets everything stored.
    virtual void Reset() = 0;
    // Stores the object's content; true when it was stored.
    virtual bool UnloadContentOf(OzmObject* object) = 0;
    // Gives the stored content back to the object.
    virtual bool LoadContentOf(OzmObject* object) = 0;
    virtual bool CanUnloadContentOf(OzmObject* object) = 0;
    virtual bool CanLoadContentOf(OzmObject* object) = 0;
    virtual void InitializeConnectionsOf(OzmObject* object) = 0;
    virtual void UninitializeConnectionsOf(OzmObject* object) = 0;
};

// Keeps nothing: unloading "succeeds", loading never does.
class OzmNullPeripheral : public OzmPeripheral
{
public:
    void Reset() override {}
    bool UnloadContentOf(OzmObject*) override { return true; }
    bool LoadContentOf(OzmObject*) override { return false; }
    bool CanUnloadContentOf(OzmObject* object) override { return object != nullptr; }
    bool CanLoadContentOf(OzmObject*) override { return false; }
    void InitializeConnectionsOf(OzmObject*) override {}
    void UninitializeConnectionsOf(OzmObject*) override {}
};

// A stream on a new temporary file, named "tolp" and random characters in
// the temporary folder, created exclusively and readable only by us.
class OzmTempFileStream : public OzmUserStream
{
public:
    OzmTempFileStream() = default;
    ~OzmTempFileStream() override;

    EState GetState() override;
    // Makes the file when none is open; true when one is open.
    bool Open(void* streamData) override;
    bool Close() override;
    // Closes and deletes the file; the next Open makes a new one.
    bool Discard() override;
    size_t Write(const void* data, size_t size) override;
    size_t Read(void* buffer, size_t size) override;
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override;
    OzmInt64 GetPosition() const override;
    void SetPosition(OzmInt64 position) override;
    int GetError() const override { return 0; }
    void ClearError() override {}

    void Flush();
    // The file's path; "" when there is none.
    const OzmString& GetPath() const { return mPath; }

private:
    OzmTempFileStream(const OzmTempFileStream&) = delete;
    OzmTempFileStream& operator=(const OzmTempFileStream&) = delete;

    FILE* mFile = nullptr;
    bool mClosed = false;
    OzmString mPath;
};

// Appends each object's content to one temporary file: a marker byte (0xFF
// current, 0xFE replaced by a later copy) and what the object wrote. Stale
// copies stay until Reset.
class OzmTempFilePeripheral : public OzmPeripheral
{
public:
    OzmTempFilePeripheral();
    ~OzmTempFilePeripheral() override;

    // Deletes the file, forgets every object and starts a new file.
    void Reset() override;
    bool UnloadContentOf(OzmObject* object) override;
    bool LoadContentOf(OzmObject* object) override;
    bool CanUnloadContentOf(OzmObject* object) override { return object != nullptr; }
    bool CanLoadContentOf(OzmObject* object) override { return object != nullptr; }
    void InitializeConnectionsOf(OzmObject*) override {}
    void UninitializeConnectionsOf(OzmObject*) override {}

    // The file in use; "" before the first use and after destruction.
    const OzmString& GetFilePath() const { return mStream.GetPath(); }

private:
    struct Record
    {
        OzmObject* mObject;
        OzmInt64 mReserved;
        OzmInt64 mOffset;  // -1: no stored copy
    };

    void FreeRecords();
    Record* FindRecord(OzmObject* object);

    OzmTempFileStream mStream;
    OzmArray<Record*> mRecords;
    OzmPtrPairSet mIndex;
};

// Make and destroy the process's two peripherals; the first and the last
// manager call them.
void OzmCreatePeripherals();
void OzmDestroyPeripherals();
// Null while no manager lives.
OzmPeripheral* OzmGetTempFilePeripheral();
OzmPeripheral* OzmGetNullPeripheral();
// The variables behind the two getters, for callers that must read the
// current peripheral at each use (the Python module's two instances).
extern OzmPeripheral* gOzmTempFilePeripheral;
extern OzmPeripheral* gOzmNullPeripheral;
