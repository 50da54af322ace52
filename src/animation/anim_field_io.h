#pragma once
// OzmAnimFieldIO: the field-level reads and writes that curve and
// curve-node storage needs from a scene codec. The native codec sits above
// animation and implements this over its own field reader and writer, so
// curves store themselves without reaching up a layer.
//
// Semantics follow the native codec: named fields hold lists of typed
// values and may open a sub-block; reads answer a neutral value or the
// caller's default when something is missing.

#include "base/ozm_time.h"
#include "base/ozm_types.h"

class OzmAnimFieldIO
{
public:
    virtual ~OzmAnimFieldIO() = default;

    virtual bool IsBinary() const = 0;
    virtual bool NeedsTimeConversion() const = 0;
    virtual int GetCurrentSectionVersion() const = 0;
    // Reports a data problem with the codec's status (eFailure, text).
    virtual void ReportFailure(const char* text) = 0;

    virtual void BeginFieldWrite(const char* name) = 0;
    virtual void EndFieldWrite() = 0;
    virtual void BeginBlockWrite() = 0;
    virtual void EndBlockWrite() = 0;
    virtual void WriteComment(const char* text) = 0;
    virtual void WriteValueChar(char value) = 0;
    virtual void WriteValueInt(int value) = 0;
    virtual void WriteValueDouble(double value) = 0;
    virtual void WriteValueString(const char* text) = 0;
    virtual void WriteValueTime(const OzmTime& time) = 0;
    virtual void WriteArrayInt(int count, const int* data) = 0;
    virtual void WriteArrayUInt(int count, const unsigned int* data) = 0;
    virtual void WriteArrayInt64(int count, const OzmInt64* data) = 0;
    virtual void WriteArrayFloat(int count, const float* data) = 0;

    virtual bool BeginFieldRead(const char* name) = 0;
    virtual void EndFieldRead() = 0;
    virtual int GetRemainingValueCount() = 0;
    virtual char GetNextValueType() = 0;
    virtual bool BeginBlockRead() = 0;
    virtual void EndBlockRead() = 0;
    virtual char ReadValueChar() = 0;
    virtual int ReadValueInt() = 0;
    virtual double ReadValueDouble() = 0;
    virtual const char* ReadValueString() = 0;
    virtual OzmTime ReadValueTime() = 0;
    virtual const int* ReadArrayInt(int& count) = 0;
    virtual const unsigned int* ReadArrayUInt(int& count) = 0;
    virtual const OzmInt64* ReadArrayInt64(int& count) = 0;
    virtual const float* ReadArrayFloat(int& count) = 0;
    virtual const double* ReadArrayDouble(int& count) = 0;

    // Whole fields built on the above.
    void WriteFieldInt(const char* name, int value)
    {
        BeginFieldWrite(name);
        WriteValueInt(value);
        EndFieldWrite();
    }
    void WriteFieldDouble(const char* name, double value)
    {
        BeginFieldWrite(name);
        WriteValueDouble(value);
        EndFieldWrite();
    }
    void WriteFieldString(const char* name, const char* text)
    {
        BeginFieldWrite(name);
        WriteValueString(text);
        EndFieldWrite();
    }
    int ReadFieldInt(const char* name, int defaultValue = 0)
    {
        if (!BeginFieldRead(name)) return defaultValue;
        int v = GetRemainingValueCount() > 0 ? ReadValueInt() : defaultValue;
        EndFieldRead();
        return v;
    }
    char ReadFieldChar(const char* name, char defaultValue = 0)
    {
        if (!BeginFieldRead(name)) return defaultValue;
        char v = GetRemainingValueCount() > 0 ? ReadValueChar() : defaultValue;
        EndFieldRead();
        return v;
    }
};
