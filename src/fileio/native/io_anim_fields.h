/*
 * Passes the animation layer's field, block, value and array calls straight to the native codec,
 * with no buffering, checks or conversion of its own. What a caller reads or writes therefore
 * happens at the codec's current position, and begin and end calls must be paired by the caller
 * just as on the codec itself. Failures the animation layer finds take another path: they go into
 * the status, not through the codec.
 */
#pragma once
// OzmIOAnimFields: the animation layer's field interface over the native
// codec, so curves and curve nodes store themselves in native files.

#include "animation/anim_field_io.h"
#include "fileio/native/ozm_io.h"

class OzmIOAnimFields : public OzmAnimFieldIO
{
public:
    // status is the one the codec reports into.
    OzmIOAnimFields(OzmIO& io, OzmStatus& status) : mIO(io), mStatus(status) {}

    // These answers are asked of the codec at each call rather than kept, so they follow whatever
    // it is handling at that moment.
    bool IsBinary() const override { return mIO.IsBinary(); }
    bool NeedsTimeConversion() const override { return mIO.NeedsTimeConversion(); }
    int GetCurrentSectionVersion() const override { return mIO.GetCurrentSectionVersion(); }
    // Writes to the status directly, so code that checks the codec's status after a read or write
    // also sees a failure found in the curve data.
    void ReportFailure(const char* text) override { mStatus.SetCode(OzmStatus::eFailure, text); }

    void BeginFieldWrite(const char* name) override { mIO.BeginFieldWrite(name); }
    void EndFieldWrite() override { mIO.EndFieldWrite(); }
    void BeginBlockWrite() override { mIO.BeginBlockWrite(); }
    void EndBlockWrite() override { mIO.EndBlockWrite(); }
    void WriteComment(const char* text) override { mIO.WriteComment(text); }
    void WriteValueChar(char value) override { mIO.WriteValueChar(value); }
    void WriteValueInt(int value) override { mIO.WriteValueInt(value); }
    void WriteValueDouble(double value) override { mIO.WriteValueDouble(value); }
    void WriteValueString(const char* text) override { mIO.WriteValueString(text); }
    void WriteValueTime(const OzmTime& time) override { mIO.WriteValueTime(time); }
    void WriteArrayInt(int count, const int* data) override { mIO.WriteArrayInt(count, data); }
    void WriteArrayUInt(int count, const unsigned int* data) override { mIO.WriteArrayUInt(count, data); }
    void WriteArrayInt64(int count, const OzmInt64* data) override { mIO.WriteArrayInt64(count, data); }
    void WriteArrayFloat(int count, const float* data) override { mIO.WriteArrayFloat(count, data); }

    bool BeginFieldRead(const char* name) override { return mIO.BeginFieldRead(name); }
    void EndFieldRead() override { mIO.EndFieldRead(); }
    int GetRemainingValueCount() override { return mIO.GetRemainingValueCount(); }
    char GetNextValueType() override { return mIO.GetNextValueType(); }
    bool BeginBlockRead() override { return mIO.BeginBlockRead(); }
    void EndBlockRead() override { mIO.EndBlockRead(); }
    char ReadValueChar() override { return mIO.ReadValueChar(); }
    int ReadValueInt() override { return mIO.ReadValueInt(); }
    double ReadValueDouble() override { return mIO.ReadValueDouble(); }
    const char* ReadValueString() override { return mIO.ReadValueString(); }
    OzmTime ReadValueTime() override { return mIO.ReadValueTime(); }
    // The array reads hand on the codec's own pointer and let it fill count; nothing is copied
    // here, so the codec decides how long the data stays valid.
    const int* ReadArrayInt(int& count) override { return mIO.ReadArrayInt(count); }
    const unsigned int* ReadArrayUInt(int& count) override { return mIO.ReadArrayUInt(count); }
    const OzmInt64* ReadArrayInt64(int& count) override { return mIO.ReadArrayInt64(count); }
    const float* ReadArrayFloat(int& count) override { return mIO.ReadArrayFloat(count); }
    const double* ReadArrayDouble(int& count) override { return mIO.ReadArrayDouble(count); }

private:
    // Neither reference is owned: the codec and the status must both outlive this object.
    OzmIO& mIO;
    OzmStatus& mStatus;
};
