#pragma once
// The field helpers every record family of the native file shares: whether
// the next value of a field is a number or a string, a field of a fixed
// number of values, a matrix field, and which objects get records at all.

class OzmIO;
class OzmObject;

// The next value of the current field can be read as a number: there is
// one and, in a binary file, it is stored as a number ('D', 'F', 'I', 'L'
// or 'Y'). A character ('C'), a byte ('Z'), a string, raw bytes or an
// array are not numbers. A text file's values carry no type, so any value
// counts.
bool OzmNextIsNumber(OzmIO& io);
// The next value of the current field is a string (any value of a text file).
bool OzmNextIsString(OzmIO& io);

// Reads count numbers (at most kOzmMaxFieldNumbers) of the field into
// values. False, with values untouched, when the field is absent or holds
// fewer numbers.
inline constexpr int kOzmMaxFieldNumbers = 16;
bool OzmReadFieldNumbers(OzmIO& io, const char* field, double* values, int count);

// A matrix field: 16 doubles as one array value.
void OzmWriteFieldMatrix(OzmIO& io, const char* field, const double* values);
// The field's array into values, missing values 0. False, with values
// untouched, when the field is absent.
bool OzmReadFieldMatrix(OzmIO& io, const char* field, double* values);

// Enters the block of the next field of name; false (nothing entered)
// without one, or when the field has no block. OzmLeaveRecord leaves it.
bool OzmEnterRecord(OzmIO& io, const char* name);
void OzmLeaveRecord(OzmIO& io);

// The object is to have a record (its savable flag); false for null.
bool OzmIsSavable(const OzmObject* object);

// Lists of numbers: one typed array value in version-7 mode, the field's
// values one by one in older files. rows of valuesPerRow numbers, stride
// bytes from a row to the next (0: packed).
void OzmWriteFieldArray(OzmIO& io, int rows, const bool* data, int valuesPerRow = 1, int stride = 0);
void OzmWriteFieldArray(OzmIO& io, int rows, const int* data, int valuesPerRow = 1, int stride = 0);
void OzmWriteFieldArray(OzmIO& io, int rows, const float* data, int valuesPerRow = 1, int stride = 0);
void OzmWriteFieldArray(OzmIO& io, int rows, const double* data, int valuesPerRow = 1, int stride = 0);
// The numbers of the current field and their count (0 and null when there
// are none). Valid until the next read of the same kind of numbers; in an
// older file as many as the field holds, so a claimed count costs nothing.
const bool* OzmReadFieldArrayBool(OzmIO& io, int& count);
const int* OzmReadFieldArrayInt(OzmIO& io, int& count);
const float* OzmReadFieldArrayFloat(OzmIO& io, int& count);
const double* OzmReadFieldArrayDouble(OzmIO& io, int& count);

// Lists a record keeps as one value each in every file mode (the "Link"
// fields of the older layout, which version-7 files embed too): the rest
// of the current field's values, or, when that is one array value (as
// files of ours written before into version-7 files hold them), the
// array. Count and lifetime as above.
const int* OzmReadFieldValuesInt(OzmIO& io, int& count);
const double* OzmReadFieldValuesDouble(OzmIO& io, int& count);
