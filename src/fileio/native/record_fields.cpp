/*
 * Checks the kind of the next value and moves numbers and matrices through named fields, where a
 * read that entered a field leaves it before returning, so a failed read does not strand the codec
 * inside.
 */
#include "fileio/native/record_fields.h"

#include "fileio/native/ozm_io.h"
#include "objects/object.h"

namespace {
constexpr int kMatrixValues = 16;
}  // namespace

bool OzmNextIsNumber(OzmIO& io)
{
    if (io.GetRemainingValueCount() < 1) return false;
    // Outside binary files no type is tested: any remaining value counts as a number.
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
    // A negative count, one beyond the buffer or a field with too few values fails before anything
    // is read. Surplus values are ignored.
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
    io.WriteArrayDouble(kMatrixValues, values);
    io.EndFieldWrite();
}

bool OzmReadFieldMatrix(OzmIO& io, const char* field, double* values)
{
    if (!io.BeginFieldRead(field)) return false;
    int count = 0;
    const double* read = io.ReadArrayDouble(count);
    if (!read) count = 0;
    // Missing values become zero: an array of 12 fills the first 12 and sets the last four to 0.0.
    // An empty field therefore still succeeds, with a zero matrix.
    for (int i = 0; i < kMatrixValues; ++i) values[i] = i < count ? read[i] : 0.0;
    io.EndFieldRead();
    return true;
}

bool OzmIsSavable(const OzmObject* object)
{
    return object && object->GetObjectFlags(OzmObject::eSavable);
}
