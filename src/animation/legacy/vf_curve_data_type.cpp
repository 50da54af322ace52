/*
 * Converts legacy curve values to and from text, supplies their defaults, and keeps the sorted
 * table through which a type is found by name. Values arrive as untyped memory, so each family
 * copies them with memcpy into local doubles or ticks, works on those and copies the result back.
 * The brace-and-comma families share ReadComponents for input and PutComponents for output, the
 * latter writing through TextOut. The built-in instances exist before any code runs, while the
 * registry that lists them is built by the first call that needs it. Types added later go through
 * the same sorted insertion, on which the binary search in Find depends.
 */
#include "animation/legacy/vf_curve_data_type.h"

#include <cstring>

#include "base/number_text.h"
#include "base/ozm_time.h"

namespace {

// Text output into the caller's buffer, cut at length - 1 characters and
// always terminated.
class TextOut
{
public:
    // One byte is held back for the terminator, so a length of 8 leaves room for 7 characters.
    // Callers check ValidBuffer first, because Put writes a terminator even when there is no room
    // for text.
    TextOut(char* buffer, int length) : mBuffer(buffer), mRoom(length > 0 ? length - 1 : 0), mUsed(0)
    {
        if (length > 0) mBuffer[0] = '\0';
    }
    void Put(const char* text, size_t n)
    {
        // mUsed never passes mRoom, so this unsigned subtraction cannot wrap. With room for 7 and
        // 5 used, a 4-character text is cut to 2.
        size_t take = n < mRoom - mUsed ? n : mRoom - mUsed;
        std::memcpy(mBuffer + mUsed, text, take);
        mUsed += take;
        mBuffer[mUsed] = '\0';
    }
    void Put(char c) { Put(&c, 1); }
    // Fixed notation with two decimals, whatever the locale: the largest
    // double takes 309 digits before the point.
    void PutNumber(double x)
    {
        char digits[kOzmNumberFixedRoom];
        // The formatter's return value is used as the number of characters to copy, so the text in
        // digits is not measured again.
        Put(digits, size_t(OzmNumberFormatFixed(digits, sizeof digits, x, 2)));
    }
    bool Full() const { return mUsed >= mRoom; }

private:
    char* mBuffer;
    size_t mRoom;
    size_t mUsed;
};

bool ValidBuffer(const char* buffer, int length)
{
    return buffer && length > 0;
}

// Once the buffer is full the loop ends and the closing brace is dropped as well. For 1, 2, 3 and
// a length of 8 the result is "{1.00,2": the brace takes 1 character, "1.00" 4, the comma 1, and
// one digit fills the seventh place. Nothing tells the caller that text was cut.
void PutComponents(char* buffer, int length, const double* x, int n)
{
    TextOut out(buffer, length);
    out.Put('{');
    for (int i = 0; i < n && !out.Full(); ++i)
    {
        if (i > 0) out.Put(',');
        out.PutNumber(x[i]);
    }
    out.Put('}');
}

// The leading decimal number of text after blanks; null when there is
// none, else just past it.
const char* ReadNumber(const char* text, double* x)
{
    return OzmNumberReadReal(text, nullptr, *x);
}

// n numbers separated by commas within braces; the first ones read stay
// written when a later one fails.
bool ReadComponents(const char* text, double* x, int n)
{
    // The brace must be the very first character; blanks are accepted only in front of a number.
    // So "{1, 2,3}" is read, while " {1,2,3}" and "{1 ,2,3}" are refused.
    if (!text || *text != '{') return false;
    const char* p = text + 1;
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        p = ReadNumber(p, &v);
        if (!p) return false;
        // The number is stored before its separator is checked. Reading "{1,2}" for three
        // components therefore stores both 1 and 2, then fails because a comma was expected where
        // the brace stands.
        x[i] = v;
        char expected = i < n - 1 ? ',' : '}';
        if (*p != expected) return false;
        ++p;
    }
    // Whatever follows the closing brace is not looked at.
    return true;
}

// A negative index also gives "?", so the result is never null as long as the table holds no null.
const char* NameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : "?";
}

}  // namespace

// ---------------------------------------------------------------------------
// Base type: every operation fails.

bool VFCurveDataType::SetDefault(void*) const
{
    return false;
}

bool VFCurveDataType::FromString(const char*, void*) const
{
    return false;
}

bool VFCurveDataType::ToString(char*, int, const void*) const
{
    return false;
}

const char* VFCurveDataType::GetComponentName(int) const
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// Families

bool VFCurveNumberDataType::SetDefault(void* value) const
{
    if (!value) return false;
    double zero = 0.0;
    std::memcpy(value, &zero, sizeof zero);
    return true;
}

bool VFCurveNumberDataType::FromString(const char* text, void* value) const
{
    if (!value) return false;
    double x = 0.0;
    // Missing or unreadable text counts as 0.0 and still succeeds, unlike in the vector, matrix
    // and time families. Only a null value pointer makes this fail.
    if (!text || !ReadNumber(text, &x)) x = 0.0;
    std::memcpy(value, &x, sizeof x);
    return true;
}

bool VFCurveNumberDataType::ToString(char* buffer, int length, const void* value) const
{
    // The checks come before TextOut is built, since its constructor and Put write to the buffer
    // without testing the pointer. A true result means the arguments were usable, not that the
    // whole text fitted.
    if (!ValidBuffer(buffer, length) || !value) return false;
    double x;
    std::memcpy(&x, value, sizeof x);
    TextOut out(buffer, length);
    out.PutNumber(x);
    return true;
}

const char* VFCurveNumberDataType::GetComponentName(int) const
{
    return nullptr;
}

bool VFCurveVectorDataType::SetDefault(void* value) const
{
    if (!value) return false;
    // 24 bytes are three doubles and must agree with the size the constructor passes to SetLayout.
    // All bits zero is 0.0 for a double.
    std::memset(value, 0, 24);
    return true;
}

bool VFCurveVectorDataType::FromString(const char* text, void* value) const
{
    if (!value) return false;
    double x[3];
    // The current value is loaded first so that components the text does not reach keep what they
    // had.
    std::memcpy(x, value, sizeof x);
    bool ok = ReadComponents(text, x, 3);
    // Copied back even after a failure. With 7, 8, 9 stored, the text "{1,2}" leaves 1, 2, 9 and
    // returns false, so a caller that needs the old value after a failure must keep its own copy.
    std::memcpy(value, x, sizeof x);
    return ok;
}

bool VFCurveVectorDataType::ToString(char* buffer, int length, const void* value) const
{
    if (!ValidBuffer(buffer, length) || !value) return false;
    double x[3];
    std::memcpy(x, value, sizeof x);
    PutComponents(buffer, length, x, 3);
    return true;
}

const char* VFCurveVectorDataType::GetComponentName(int index) const
{
    static const char* const kNames[] = {"x", "y", "z"};
    return NameAt(kNames, 3, index);
}

// Only the component names differ from the vector family; layout, default and text form are
// inherited. The same holds for the HSB and UV types below.
const char* VFCurveColorDataType::GetComponentName(int index) const
{
    static const char* const kNames[] = {"r", "g", "b"};
    return NameAt(kNames, 3, index);
}

const char* VFCurveHsbDataType::GetComponentName(int index) const
{
    static const char* const kNames[] = {"H", "S", "B"};
    return NameAt(kNames, 3, index);
}

// There are two names, but the inherited layout still has three components. Index 2 therefore
// answers "?", and the text form still carries three numbers.
const char* VFCurveUvDataType::GetComponentName(int index) const
{
    static const char* const kNames[] = {"U", "V"};
    return NameAt(kNames, 2, index);
}

bool VFCurveVector4DataType::SetDefault(void* value) const
{
    if (!value) return false;
    std::memset(value, 0, 32);
    return true;
}

bool VFCurveVector4DataType::FromString(const char* text, void* value) const
{
    if (!value) return false;
    double x[4];
    // As with three components, the old value is the starting point and a partly read one is
    // written back on failure.
    std::memcpy(x, value, sizeof x);
    bool ok = ReadComponents(text, x, 4);
    std::memcpy(value, x, sizeof x);
    return ok;
}

bool VFCurveVector4DataType::ToString(char* buffer, int length, const void* value) const
{
    if (!ValidBuffer(buffer, length) || !value) return false;
    double x[4];
    std::memcpy(x, value, sizeof x);
    PutComponents(buffer, length, x, 4);
    return true;
}

const char* VFCurveVector4DataType::GetComponentName(int index) const
{
    static const char* const kNames[] = {"x", "y", "z", "w"};
    return NameAt(kNames, 4, index);
}

const char* VFCurveColorAlphaDataType::GetComponentName(int index) const
{
    static const char* const kNames[] = {"r", "g", "b", "a"};
    return NameAt(kNames, 4, index);
}

bool VFCurveMatrixDataType::SetDefault(void* value) const
{
    if (!value) return false;
    // The default is sixteen zeros, not an identity matrix.
    std::memset(value, 0, 128);
    return true;
}

bool VFCurveMatrixDataType::FromString(const char* text, void* value) const
{
    if (!value) return false;
    double x[16];
    // Preloading matters most here: text that breaks off after five numbers replaces the first
    // five entries and leaves the other eleven as they were.
    std::memcpy(x, value, sizeof x);
    bool ok = ReadComponents(text, x, 16);
    std::memcpy(value, x, sizeof x);
    return ok;
}

bool VFCurveMatrixDataType::ToString(char* buffer, int length, const void* value) const
{
    if (!ValidBuffer(buffer, length) || !value) return false;
    double x[16];
    std::memcpy(x, value, sizeof x);
    PutComponents(buffer, length, x, 16);
    return true;
}

const char* VFCurveMatrixDataType::GetComponentName(int) const
{
    // Null rather than "?": the sixteen entries have no names, so callers must be ready for a null
    // pointer.
    return nullptr;
}

bool VFCurveTimeDataType::SetDefault(void* value) const
{
    if (!value) return false;
    OzmInt64 zero = 0;
    std::memcpy(value, &zero, sizeof zero);
    return true;
}

bool VFCurveTimeDataType::FromString(const char* text, void* value) const
{
    // Null text is refused here, whereas the number family reads it as zero.
    if (!text || !value) return false;
    OzmInt64 ticks;
    std::memcpy(&ticks, value, sizeof ticks);
    OzmTime time(ticks);
    // Returning before the copy back leaves the stored ticks untouched when the text is refused;
    // the vector and matrix families may leave a partly changed value instead.
    if (!time.SetTimeString(text)) return false;
    ticks = time.Get();
    std::memcpy(value, &ticks, sizeof ticks);
    return true;
}

bool VFCurveTimeDataType::ToString(char* buffer, int length, const void* value) const
{
    if (!ValidBuffer(buffer, length) || !value) return false;
    OzmInt64 ticks;
    std::memcpy(&ticks, value, sizeof ticks);
    // The size parameter has 16 bits, so larger lengths are capped. Without the cap a length of
    // 70000 would wrap to 4464.
    OzmUShort size = length > 0xFFFF ? OzmUShort(0xFFFF) : OzmUShort(length);
    OzmTime(ticks).GetTimeString(buffer, size, 5);
    // Forces a terminator into the last byte of the caller's buffer. For lengths up to 65535 that
    // is also the last byte GetTimeString was given.
    buffer[length - 1] = '\0';
    return true;
}

const char* VFCurveTimeDataType::GetComponentName(int) const
{
    // Every index gives "?", although the type reports no components; the number and matrix
    // families answer null instead.
    return "?";
}

// ---------------------------------------------------------------------------
// The built-in instances, constant-initialised: none of them depends on the
// order in which other files' static objects are built.

namespace {

// The first five types are roots: each is its own base type. All instances pass false because the
// registry collects them from kBuiltIns. constinit makes the build fail if a constructor stops
// being a constant expression. A new built-in type needs an entry here and in kBuiltIns, a new
// count in the assertion and, for direct access, a public pointer.
constinit VFCurveNumberDataType sNumber("Number", false);
constinit VFCurveVectorDataType sVector("Vector", false);
constinit VFCurveVector4DataType sVector4("Vector4", false);
constinit VFCurveTimeDataType sTime("Time", false);
constinit VFCurveMatrixDataType sMatrix("Matrix", false);
// From here on the third argument replaces the base type with the root of the same family, so
// GetBaseType on Real gives Number. The roots must be declared first, as their addresses are used
// here.
constinit VFCurveNumberDataType sReal("Real", false, &sNumber);
constinit VFCurveNumberDataType sInteger("Integer", false, &sNumber);
constinit VFCurveNumberDataType sAction("Action", false, &sNumber);
constinit VFCurveNumberDataType sIntensity("Intensity", false, &sNumber);
constinit VFCurveNumberDataType sConeAngle("Cone angle", false, &sNumber);
constinit VFCurveNumberDataType sFog("Fog", false, &sNumber);
constinit VFCurveNumberDataType sShape("Shape", false, &sNumber);
constinit VFCurveNumberDataType sFieldOfView("FieldOfView", false, &sNumber);
constinit VFCurveNumberDataType sFieldOfViewX("FieldOfViewX", false, &sNumber);
constinit VFCurveNumberDataType sFieldOfViewY("FieldOfViewY", false, &sNumber);
constinit VFCurveNumberDataType sOpticalCenterX("OpticalCenterX", false, &sNumber);
constinit VFCurveNumberDataType sOpticalCenterY("OpticalCenterY", false, &sNumber);
constinit VFCurveNumberDataType sRoll("Roll", false, &sNumber);
constinit VFCurveNumberDataType sCameraIndex("Camera Index", false, &sNumber);
constinit VFCurveNumberDataType sTimeWarp("TimeWarp", false, &sNumber);
constinit VFCurveNumberDataType sVisibility("Visibility", false, &sNumber);
constinit VFCurveNumberDataType sBool("Bool", false, &sNumber);
constinit VFCurveNumberDataType sFloat("Float", false, &sNumber);
constinit VFCurveNumberDataType sEnum("Enum", false, &sNumber);
constinit VFCurveColorDataType sColor("Color", false, &sVector);
constinit VFCurveColorAlphaDataType sColorAndAlpha("ColorAndAlpha", false, &sVector4);
constinit VFCurveUvDataType sTranslationUV("Translation UV", false, &sVector);
constinit VFCurveUvDataType sScalingUV("Scaling UV", false, &sVector);
constinit VFCurveHsbDataType sHSB("HSB", false, &sVector);
constinit VFCurveVectorDataType sTranslation("Translation", false, &sVector);
constinit VFCurveVectorDataType sRotation("Rotation", false, &sVector);
constinit VFCurveVectorDataType sScaling("Scaling", false, &sVector);
constinit VFCurveVectorDataType sLclTranslation("Lcl Translation", false, &sVector);
constinit VFCurveVectorDataType sLclRotation("Lcl Rotation", false, &sVector);
constinit VFCurveVectorDataType sLclScaling("Lcl Scaling", false, &sVector);
constinit VFCurveMatrixDataType sMatrixTranslation("Matrix Translation", false, &sMatrix);
constinit VFCurveMatrixDataType sMatrixScaling("Matrix Scaling", false, &sMatrix);
constinit VFCurveMatrixDataType sMatrixRotation("Matrix Rotation", false, &sMatrix);
constinit VFCurveMatrixDataType sMatrixTransformation("Matrix Transformation", false, &sMatrix);
constinit VFCurveVectorDataType sOrientation("Orientation", false, &sVector);
constinit VFCurveVectorDataType sLookAt("Look at", false, &sVector);
constinit VFCurveVector4DataType sQuaternion("Quaternion", false, &sVector4);
constinit VFCurveVector4DataType sLclQuaternion("Lcl Quaternion", false, &sVector4);
constinit VFCurveNumberDataType sOcclusion("Occlusion", false, &sNumber);
constinit VFCurveNumberDataType sWeight("Weight", false, &sNumber);
constinit VFCurveNumberDataType sIKReachTranslation("IK Reach Translation", false, &sNumber);
constinit VFCurveNumberDataType sIKReachRotation("IK Reach Rotation", false, &sNumber);

// The order here has no effect on lookups, as the registry sorts the entries by name while
// inserting them.
VFCurveDataType* const kBuiltIns[] = {&sNumber,
                                      &sVector,
                                      &sVector4,
                                      &sTime,
                                      &sMatrix,
                                      &sReal,
                                      &sInteger,
                                      &sAction,
                                      &sIntensity,
                                      &sConeAngle,
                                      &sFog,
                                      &sShape,
                                      &sFieldOfView,
                                      &sFieldOfViewX,
                                      &sFieldOfViewY,
                                      &sOpticalCenterX,
                                      &sOpticalCenterY,
                                      &sRoll,
                                      &sCameraIndex,
                                      &sTimeWarp,
                                      &sVisibility,
                                      &sBool,
                                      &sFloat,
                                      &sEnum,
                                      &sColor,
                                      &sColorAndAlpha,
                                      &sTranslationUV,
                                      &sScalingUV,
                                      &sHSB,
                                      &sTranslation,
                                      &sRotation,
                                      &sScaling,
                                      &sLclTranslation,
                                      &sLclRotation,
                                      &sLclScaling,
                                      &sMatrixTranslation,
                                      &sMatrixScaling,
                                      &sMatrixRotation,
                                      &sMatrixTransformation,
                                      &sOrientation,
                                      &sLookAt,
                                      &sQuaternion,
                                      &sLclQuaternion,
                                      &sOcclusion,
                                      &sWeight,
                                      &sIKReachTranslation,
                                      &sIKReachRotation};
// Catches an entry added or dropped without adjusting the count. With a capacity of 50, these 47
// leave three places for types registered at run time.
static_assert(sizeof kBuiltIns / sizeof kBuiltIns[0] == 47);

// Plain byte order, as unsigned characters.
int CompareNames(const char* a, const char* b)
{
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

// Holds pointers only: it neither copies nor deletes a type, and there is no way to take one out.
// A registered type and its name must therefore stay alive as long as the table is used.
struct Registry
{
    // Only the first mCount entries are set; the rest are uninitialised and must not be read.
    VFCurveDataType* mTable[VFCurveDataTypeRegistry::kCapacity];
    OzmInt mCount = 0;

    Registry()
    {
        for (VFCurveDataType* type : kBuiltIns) Insert(type);
    }
    bool Insert(VFCurveDataType* type)
    {
        // A type without a name is refused as well, because CompareNames passes names straight to
        // strcmp, which does not accept null.
        if (!type || !type->GetName() || mCount >= VFCurveDataTypeRegistry::kCapacity) return false;
        // Sorted insertion: the same order as re-sorting the whole table.
        int at = mCount;
        // Moves larger names up one place until the gap is right. Inserting "Enum" into Bool,
        // Color, Fog moves Fog to slot 3, stops at Color and stores Enum in slot 2. An equal name
        // does not move, so a duplicate lands behind the ones already there.
        while (at > 0 && CompareNames(mTable[at - 1]->GetName(), type->GetName()) > 0)
        {
            mTable[at] = mTable[at - 1];
            --at;
        }
        mTable[at] = type;
        ++mCount;
        return true;
    }
};

// Built on first use, so a type registered or looked up from another
// file's static initialisation finds the built-in ones already there.
Registry& TheRegistry()
{
    // The language guarantees that this is constructed once, on the first call, even if several
    // threads arrive together.
    static Registry registry;
    return registry;
}

}  // namespace

bool VFCurveDataTypeRegistry::Register(VFCurveDataType* type)
{
    return TheRegistry().Insert(type);
}

VFCurveDataType* VFCurveDataTypeRegistry::Find(const char* name)
{
    if (!name) return nullptr;
    // Resolved before the table is consulted, so a type registered under the name "Trigger" could
    // not be found by it. The alias has no entry of its own and does not show up in GetCount or
    // GetAt.
    if (std::strcmp(name, "Trigger") == 0) return &sAction;
    const Registry& r = TheRegistry();
    // The search covers the half-open range from lo up to but not including hi. With the 47
    // built-in types the first probe is slot 23; if its name sorts before the wanted one, lo
    // becomes 24 and the next probe is slot 35.
    int lo = 0, hi = r.mCount;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        // Must be the same comparison as the one used for inserting, otherwise the search could
        // turn into the wrong half.
        int c = CompareNames(r.mTable[mid]->GetName(), name);
        if (c == 0) return r.mTable[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

int VFCurveDataTypeRegistry::GetCount()
{
    return TheRegistry().mCount;
}

VFCurveDataType* VFCurveDataTypeRegistry::GetAt(int index)
{
    const Registry& r = TheRegistry();
    // Indices follow the byte order of the names, not the order of declaration. A later Register
    // can shift them, so an index should not be kept across registrations.
    return index >= 0 && index < r.mCount ? r.mTable[index] : nullptr;
}

// These pointers are constant-initialised too and can be used from another file's static
// initialisation without building the registry. They refer to the very objects the table lists, so
// a pointer returned by Find can be compared with them, provided no second type of that name was
// registered. The header's extern declarations give them external linkage, which a const at
// namespace scope would otherwise lack.
VFCurveDataType* const VFCurveDataTypeNumber = &sNumber;
VFCurveDataType* const VFCurveDataTypeVector = &sVector;
VFCurveDataType* const VFCurveDataTypeVector4 = &sVector4;
VFCurveDataType* const VFCurveDataTypeTime = &sTime;
VFCurveDataType* const VFCurveDataTypeMatrix = &sMatrix;
VFCurveDataType* const VFCurveDataTypeReal = &sReal;
VFCurveDataType* const VFCurveDataTypeInteger = &sInteger;
VFCurveDataType* const VFCurveDataTypeAction = &sAction;
VFCurveDataType* const VFCurveDataTypeIntensity = &sIntensity;
VFCurveDataType* const VFCurveDataTypeConeAngle = &sConeAngle;
VFCurveDataType* const VFCurveDataTypeFog = &sFog;
VFCurveDataType* const VFCurveDataTypeShape = &sShape;
VFCurveDataType* const VFCurveDataTypeFieldOfView = &sFieldOfView;
VFCurveDataType* const VFCurveDataTypeFieldOfViewX = &sFieldOfViewX;
VFCurveDataType* const VFCurveDataTypeFieldOfViewY = &sFieldOfViewY;
VFCurveDataType* const VFCurveDataTypeOpticalCenterX = &sOpticalCenterX;
VFCurveDataType* const VFCurveDataTypeOpticalCenterY = &sOpticalCenterY;
VFCurveDataType* const VFCurveDataTypeRoll = &sRoll;
VFCurveDataType* const VFCurveDataTypeCameraIndex = &sCameraIndex;
VFCurveDataType* const VFCurveDataTypeTimeWarp = &sTimeWarp;
VFCurveDataType* const VFCurveDataTypeVisibility = &sVisibility;
VFCurveDataType* const VFCurveDataTypeBool = &sBool;
VFCurveDataType* const VFCurveDataTypeFloat = &sFloat;
VFCurveDataType* const VFCurveDataTypeEnum = &sEnum;
VFCurveDataType* const VFCurveDataTypeColor = &sColor;
VFCurveDataType* const VFCurveDataTypeColorAndAlpha = &sColorAndAlpha;
VFCurveDataType* const VFCurveDataTypeTranslationUV = &sTranslationUV;
VFCurveDataType* const VFCurveDataTypeScalingUV = &sScalingUV;
VFCurveDataType* const VFCurveDataTypeHSB = &sHSB;
VFCurveDataType* const VFCurveDataTypeTranslation = &sTranslation;
VFCurveDataType* const VFCurveDataTypeRotation = &sRotation;
VFCurveDataType* const VFCurveDataTypeScaling = &sScaling;
VFCurveDataType* const VFCurveDataTypeLclTranslation = &sLclTranslation;
VFCurveDataType* const VFCurveDataTypeLclRotation = &sLclRotation;
VFCurveDataType* const VFCurveDataTypeLclScaling = &sLclScaling;
VFCurveDataType* const VFCurveDataTypeMatrixTranslation = &sMatrixTranslation;
VFCurveDataType* const VFCurveDataTypeMatrixScaling = &sMatrixScaling;
VFCurveDataType* const VFCurveDataTypeMatrixRotation = &sMatrixRotation;
VFCurveDataType* const VFCurveDataTypeMatrixTransformation = &sMatrixTransformation;
VFCurveDataType* const VFCurveDataTypeOrientation = &sOrientation;
VFCurveDataType* const VFCurveDataTypeLookAt = &sLookAt;
VFCurveDataType* const VFCurveDataTypeQuaternion = &sQuaternion;
VFCurveDataType* const VFCurveDataTypeLclQuaternion = &sLclQuaternion;
VFCurveDataType* const VFCurveDataTypeOcclusion = &sOcclusion;
VFCurveDataType* const VFCurveDataTypeWeight = &sWeight;
VFCurveDataType* const VFCurveDataTypeIKReachTranslation = &sIKReachTranslation;
VFCurveDataType* const VFCurveDataTypeIKReachRotation = &sIKReachRotation;
