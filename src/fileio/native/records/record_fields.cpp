/*
 * Reads and writes the fields that several kinds of record have in common, on top of the field and
 * block calls of OzmIO. Number lists take one of two ways: in version-7 mode they go through one
 * typed array value, otherwise through the plain values of the field, which are gathered in a
 * buffer kept per thread. The matrix helpers are built on the double list helpers. A list helper
 * expects its field to be open already, whereas the matrix and fixed-count helpers open and close
 * it themselves; a record that was entered stays open until OzmLeaveRecord.
 */
#include "fileio/native/records/record_fields.h"

#include "base/alloc.h"
#include "fileio/native/codec/ozm_io.h"
#include "objects/object.h"

namespace {
constexpr int kMatrixValues = 16;

// One buffer per kind of number and thread, grown and kept: reading a
// field takes no allocation once the largest field was met.
template <class T>
struct Scratch
{
    ~Scratch() { OzmMemFreeIfSet(mData); }
    T* Get(int count)
    {
        // The old contents are dropped when the buffer grows, which is fine as a caller fills it
        // anew. A failed allocation leaves a null pointer with capacity 0, so the next call tries
        // again.
        if (count <= mCapacity) return mData;
        OzmMemFreeIfSet(mData);
        mData = static_cast<T*>(OzmMemAlloc(size_t(count) * sizeof(T)));
        mCapacity = mData ? count : 0;
        return mData;
    }
    T* mData = nullptr;
    int mCapacity = 0;
};

template <class T, class Read>
const T* ReadValues(OzmIO& io, int& count, Read read)
{
    // The buffer belongs to one instantiation and one thread, so the returned numbers last until
    // the next call through the same reader on that thread. A caller that needs them longer copies
    // them.
    thread_local Scratch<T> buffer;
    count = io.GetRemainingValueCount();
    if (count <= 0)
    {
        count = 0;
        return nullptr;
    }
    T* out = buffer.Get(count);
    if (!out)
    {
        count = 0;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) out[i] = read();
    return out;
}

// As ReadValues, the values read as one run.
template <class T, class ReadAll>
const T* ReadRun(OzmIO& io, int& count, ReadAll readAll)
{
    thread_local Scratch<T> buffer;
    count = io.GetRemainingValueCount();
    // An empty field and a failed allocation end alike, with null and a count of 0.
    T* out = count > 0 ? buffer.Get(count) : nullptr;
    if (!out)
    {
        count = 0;
        return nullptr;
    }
    readAll(out, count);
    return out;
}
}  // namespace

bool OzmNextIsNumber(OzmIO& io)
{
    if (io.GetRemainingValueCount() < 1) return false;
    if (!io.IsBinary()) return true;
    switch (io.GetNextValueType())
    {
    case 'D':
    case 'F':
    case 'I':
    case 'L':
    case 'Y':
        return true;
    default:
        return false;
    }
}

bool OzmNextIsString(OzmIO& io)
{
    return io.GetRemainingValueCount() >= 1 && (!io.IsBinary() || io.GetNextValueType() == 'S');
}

bool OzmReadFieldNumbers(OzmIO& io, const char* field, double* values, int count)
{
    if (!io.BeginFieldRead(field)) return false;
    // Read aside first: a field cut short leaves values as they were.
    double read[kOzmMaxFieldNumbers];
    // A negative count, one above the local array or a field too short fails before the first
    // read. With D, D, S stored in a binary file and count 3, the third test fails and the two
    // numbers read go no further than the local array.
    bool whole = count >= 0 && count <= kOzmMaxFieldNumbers && io.GetRemainingValueCount() >= count;
    for (int i = 0; i < count && whole; ++i)
    {
        whole = OzmNextIsNumber(io);
        if (whole) read[i] = io.ReadValueDouble();
    }
    io.EndFieldRead();
    if (!whole) return false;
    for (int i = 0; i < count; ++i) values[i] = read[i];
    return true;
}

void OzmWriteFieldMatrix(OzmIO& io, const char* field, const double* values)
{
    io.BeginFieldWrite(field);
    OzmWriteFieldArray(io, kMatrixValues, values);
    io.EndFieldWrite();
}

bool OzmReadFieldMatrix(OzmIO& io, const char* field, double* values)
{
    if (!io.BeginFieldRead(field)) return false;
    int count = 0;
    const double* read = OzmReadFieldArrayDouble(io, count);
    if (!read) count = 0;
    // An array of 12 numbers fills values 0 to 11 and leaves 0.0 in 12 to 15; numbers past the
    // sixteenth are ignored. A field without numbers gives sixteen zeros and still counts as read.
    for (int i = 0; i < kMatrixValues; ++i) values[i] = i < count ? read[i] : 0.0;
    io.EndFieldRead();
    return true;
}

bool OzmEnterRecord(OzmIO& io, const char* name)
{
    if (!io.BeginFieldRead(name)) return false;
    // A field without a block is closed here, so a caller leaves the record only after true.
    if (io.BeginBlockRead()) return true;
    io.EndFieldRead();
    return false;
}

void OzmLeaveRecord(OzmIO& io)
{
    io.EndBlockRead();
    io.EndFieldRead();
}

bool OzmIsSavable(const OzmObject* object)
{
    return object && object->GetObjectFlags(OzmObject::eSavable);
}

void OzmWriteFieldArray(OzmIO& io, int rows, const bool* data, int valuesPerRow, int stride)
{
    if (io.IsVersion7Mode()) return io.WriteArrayBool(rows, data, valuesPerRow, stride);
    io.WriteValueRun(rows, data, valuesPerRow, stride);
}

void OzmWriteFieldArray(OzmIO& io, int rows, const int* data, int valuesPerRow, int stride)
{
    if (io.IsVersion7Mode()) return io.WriteArrayInt(rows, data, valuesPerRow, stride);
    io.WriteValueRun(rows, data, valuesPerRow, stride);
}

void OzmWriteFieldArray(OzmIO& io, int rows, const float* data, int valuesPerRow, int stride)
{
    if (io.IsVersion7Mode()) return io.WriteArrayFloat(rows, data, valuesPerRow, stride);
    io.WriteValueRun(rows, data, valuesPerRow, stride);
}

void OzmWriteFieldArray(OzmIO& io, int rows, const double* data, int valuesPerRow, int stride)
{
    if (io.IsVersion7Mode()) return io.WriteArrayDouble(rows, data, valuesPerRow, stride);
    io.WriteValueRun(rows, data, valuesPerRow, stride);
}

const bool* OzmReadFieldArrayBool(OzmIO& io, int& count)
{
    if (io.IsVersion7Mode()) return io.ReadArrayBool(count);
    return ReadValues<bool>(io, count, [&io] { return io.ReadValueBool(); });
}

const int* OzmReadFieldArrayInt(OzmIO& io, int& count)
{
    if (io.IsVersion7Mode()) return io.ReadArrayInt(count);
    return ReadRun<int>(io, count, [&io](int* out, int n) { io.ReadValueInts(out, n); });
}

const float* OzmReadFieldArrayFloat(OzmIO& io, int& count)
{
    if (io.IsVersion7Mode()) return io.ReadArrayFloat(count);
    return ReadValues<float>(io, count, [&io] { return io.ReadValueFloat(); });
}

const double* OzmReadFieldArrayDouble(OzmIO& io, int& count)
{
    if (io.IsVersion7Mode()) return io.ReadArrayDouble(count);
    return ReadRun<double>(io, count, [&io](double* out, int n) { io.ReadValueDoubles(out, n); });
}

namespace {
bool NextIsArray(OzmIO& io, char binaryCode)
{
    // A list may also consist of a single plain number, so the count alone does not decide: in a
    // binary file one value of type 'i' is an array of ints, one of type 'I' a run of length 1.
    if (io.GetRemainingValueCount() != 1) return false;
    return io.GetNextValueType() == (io.IsBinary() ? binaryCode : 'a');
}
}  // namespace

const int* OzmReadFieldValuesInt(OzmIO& io, int& count)
{
    if (NextIsArray(io, 'i')) return io.ReadArrayInt(count);
    return ReadRun<int>(io, count, [&io](int* out, int n) { io.ReadValueInts(out, n); });
}

const double* OzmReadFieldValuesDouble(OzmIO& io, int& count)
{
    if (NextIsArray(io, 'd')) return io.ReadArrayDouble(count);
    return ReadRun<double>(io, count, [&io](double* out, int n) { io.ReadValueDoubles(out, n); });
}
