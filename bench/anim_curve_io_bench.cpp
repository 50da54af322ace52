// Keyed curves through the native codec: 1,000 curves of 10,000 keys written
// and read in memory (binary and ASCII key arrays at store version 4009, the
// binary key list at 4005), next to the same arrays written and read
// through the codec alone in the same run. Then key arrays of 250,000 and
// 1,000,000 keys that all share one time (all but the first are dropped),
// to show that dropping bad keys is linear. Prints the best of three
// processor-time measurements and the ratios.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "animation/curve/vf_curve_pools.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/curve_storage.h"
#include "support/memory_user_stream.h"

namespace {

// Measures what storing and retrieving curves costs on top of the codec that carries the data. One
// curve is built in memory and also flattened into plain arrays; Compare then writes each form a
// thousand times into a memory stream and reads it back. Write and Read own the project and the
// block around each curve, and take the content as a callable, so both sides pay for the same
// framing. The bad-key test stands apart, with its own single-curve stream and a wall clock. Pools
// and curve storage must be set up before the first curve is made.
constexpr int kCurves = 1000;
constexpr int kKeys = 10000;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MakeCurve(VFCurve& curve)
{
    curve.ResizeKeyBuffer(kKeys, true);
    for (int i = 0; i < kKeys; ++i)
    {
        VFCurveKey key;
        key.mTime = OzmInt64(i) * 1539538600;
        key.mValue = float(i % 97) * 0.5f;
        // Flags switch every eight keys: keys 0 to 7 get 0x2108, keys 8 to 15 get 0x0408. That
        // gives 10000 / 8 = 1250 runs of equal attributes.
        key.mFlags = (i / 8) % 2 ? 0x0408u : 0x2108u;
        key.SetDataFloat(0, 0.25f);
        key.SetDataShort(0, 3333);
        key.SetDataShort(1, 3333);
        curve.KeyAdd(OzmTime(key.mTime), key);
    }
    // ArraysOf finds runs by comparing attribute pointers, so equal neighbours have to share one
    // attribute object before it is called.
    curve.ShareEqualKeyAttrs(0, kKeys - 1);
}

// The arrays a curve's key-array store writes, for the codec-only baseline.
struct Arrays
{
    std::vector<OzmInt64> times;
    std::vector<float> values;
    std::vector<unsigned> flags, counts;
    std::vector<float> words;
};

Arrays ArraysOf(const VFCurve& curve)
{
    Arrays a;
    const VFCurveKeyAttr* last = nullptr;
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        const VFCurveKeyRecord* r = curve.KeyGetRecord(i);
        a.times.push_back(r->mTime);
        a.values.push_back(r->mValue);
        // A new run starts where the attribute pointer changes. The test for i == 0 guarantees
        // that counts has an entry before it is incremented below. Eight keys sharing one
        // attribute yield one flags entry, four data words and a count of 8.
        if (i == 0 || r->mAttr != last)
        {
            a.flags.push_back(r->mAttr->mFlags);
            // Copies the bits, not the numeric value, because some words hold packed shorts rather
            // than a float.
            for (int w = 0; w < 4; ++w) a.words.push_back(__builtin_bit_cast(float, r->mAttr->mData[w]));
            a.counts.push_back(0);
        }
        ++a.counts.back();
        last = r->mAttr;
    }
    return a;
}

template <class Body>
std::string Write(bool binary, Body body)
{
    OzmStatus status;
    OzmTestMemoryStream stream;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    OzmIOFileHeaderInfo info;
    info.mFileVersion = 7700;
    io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info);
    for (int c = 0; c < kCurves; ++c)
    {
        io.BeginFieldWrite("Curve");
        io.BeginBlockWrite();
        body(io, status);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    // The project is closed before the stream's data is returned, and the status is checked only
    // after that, so errors raised while closing are reported too.
    io.CloseProject();
    if (status.Error()) std::printf("write failed: %s\n", status.GetErrorString());
    return stream.data;
}

template <class Body>
void Read(const std::string& data, Body body)
{
    OzmStatus status;
    OzmTestMemoryStream stream(data);
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    io.OpenProjectOnStream(&stream, nullptr, nullptr);
    // Runs once per "Curve" field and stops at the first failed lookup. EndFieldRead pairs with
    // the successful BeginFieldRead even when the block does not open.
    while (io.BeginFieldRead("Curve"))
    {
        if (io.BeginBlockRead())
        {
            body(io, status);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    io.CloseProject();
}

void WriteArrays(OzmIO& io, const Arrays& a, bool binary)
{
    io.WriteFieldDouble("Default", 0.0);
    // The baseline uses this array layout in every row, so the 4005 key list is also compared with
    // 4009 arrays.
    io.WriteFieldInt("KeyVer", 4009);
    io.BeginFieldWrite("KeyTime");
    io.WriteArrayInt64(int(a.times.size()), a.times.data());
    io.EndFieldWrite();
    io.BeginFieldWrite("KeyValueFloat");
    io.WriteArrayFloat(int(a.values.size()), a.values.data());
    io.EndFieldWrite();
    io.BeginFieldWrite("KeyAttrFlags");
    io.WriteArrayUInt(int(a.flags.size()), a.flags.data());
    io.EndFieldWrite();
    io.BeginFieldWrite("KeyAttrDataFloat");
    // In ASCII the words go out as integers, so the exact bits survive the text form: 0.25f is
    // written as 1048576000. Binary stores the same bits as floats.
    if (binary)
        io.WriteArrayFloat(int(a.words.size()), a.words.data());
    else
        io.WriteArrayInt(int(a.words.size()), reinterpret_cast<const int*>(a.words.data()));
    io.EndFieldWrite();
    io.BeginFieldWrite("KeyAttrRefCount");
    io.WriteArrayUInt(int(a.counts.size()), a.counts.data());
    io.EndFieldWrite();
}

double g_sink = 0.0;

template <class T>
double Sum(const T* data, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += double(data[i]);
    return sum;
}

void ReadArrays(OzmIO& io, bool binary)
{
    int n = 0;
    io.ReadFieldDouble("Default");
    io.ReadFieldInt("KeyVer");
    for (const char* name : {"KeyTime", "KeyValueFloat", "KeyAttrFlags", "KeyAttrDataFloat", "KeyAttrRefCount"})
    {
        // A field that was not found is skipped without EndFieldRead, since nothing was opened.
        // The letters tested below tell the names apart: index 3 is T or V for times and values,
        // and index 7 is D for the attribute data, F for flags and R for counts.
        if (!io.BeginFieldRead(name)) continue;
        // Every element is touched, as a consumer of the arrays would.
        if (name[3] == 'T')
            g_sink += Sum(io.ReadArrayInt64(n), n);
        else if (name[3] == 'V' || (binary && name[7] == 'D'))
            g_sink += Sum(io.ReadArrayFloat(n), n);
        else if (name[7] == 'D')
            g_sink += Sum(io.ReadArrayInt(n), n);
        else
            g_sink += Sum(io.ReadArrayUInt(n), n);
        io.EndFieldRead();
    }
}

// Each side is timed kRounds times in processor time (this process has one
// thread) and its best time kept: the machine is shared, and the ratio
// should not follow whoever else is busy.
constexpr int kRounds = 3;

template <class Body>
double Best(Body body)
{
    // Larger than any real measurement, so the first round always replaces it.
    double best = 1e30;
    for (int r = 0; r < kRounds; ++r)
    {
        std::clock_t start = std::clock();
        body();
        double s = double(std::clock() - start) / CLOCKS_PER_SEC;
        if (s < best) best = s;
    }
    return best;
}

void Compare(const char* label, bool binary, int version, const VFCurve& curve, const Arrays& arrays)
{
    std::string ours, base;
    double writeOurs = Best([&] {
        // Each round overwrites the string, and the one left by the last round is the input of the
        // read test below.
        ours = Write(binary, [&](OzmIO& io, OzmStatus& status) {
            OzmIOAnimFields fields(io, status);
            const_cast<VFCurve&>(curve).Store(fields, false, false, version);
        });
    });
    double writeBase =
        Best([&] { base = Write(binary, [&](OzmIO& io, OzmStatus&) { WriteArrays(io, arrays, binary); }); });

    // Lives outside the timed body, so every Retrieve of every round goes into this same curve.
    // Its key count in the printed row shows what the last one left.
    VFCurve back;
    double readOurs = Best([&] {
        Read(ours, [&](OzmIO& io, OzmStatus& status) {
            OzmIOAnimFields fields(io, status);
            back.Retrieve(fields, false, false);
        });
    });
    double readBase = Best([&] { Read(base, [&](OzmIO& io, OzmStatus&) { ReadArrays(io, binary); }); });
    std::printf(
        "%-28s write %6.3f s (codec alone %6.3f s, x%.2f)  read %6.3f s (codec alone %6.3f s, x%.2f)  keys %d\n", label,
        writeOurs, writeBase, writeOurs / writeBase, readOurs, readBase, readOurs / readBase, back.KeyGetCount());
}

double BadKeys(int n)
{
    std::vector<OzmInt64> times(size_t(n), 5);
    std::vector<float> values(size_t(n), 1.0f);
    // All n keys refer to a single attribute: one flags entry, four data words and one reference
    // count equal to n.
    unsigned flags = 0x108, count = unsigned(n);
    float words[4] = {0, 0, 0, 0};
    OzmStatus status;
    OzmTestMemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        io.CreateProjectOnStream(&stream, nullptr, nullptr, true, false, &info);
        // Unlike Write, this puts the fields straight into the project with no "Curve" block, so
        // Retrieve can run right after opening.
        io.WriteFieldDouble("Default", 0.0);
        io.WriteFieldInt("KeyVer", 4009);
        io.BeginFieldWrite("KeyTime");
        io.WriteArrayInt64(n, times.data());
        io.EndFieldWrite();
        io.BeginFieldWrite("KeyValueFloat");
        io.WriteArrayFloat(n, values.data());
        io.EndFieldWrite();
        io.BeginFieldWrite("KeyAttrFlags");
        io.WriteArrayUInt(1, &flags);
        io.EndFieldWrite();
        io.BeginFieldWrite("KeyAttrDataFloat");
        io.WriteArrayFloat(4, words);
        io.EndFieldWrite();
        io.BeginFieldWrite("KeyAttrRefCount");
        io.WriteArrayUInt(1, &count);
        io.EndFieldWrite();
        io.CloseProject();
    }
    OzmStatus readStatus;
    OzmTestMemoryStream in(stream.data);
    OzmIO io(OzmIO::BinaryLarge, readStatus);
    io.SetVersion7Mode(true);
    io.OpenProjectOnStream(&in, nullptr, nullptr);
    OzmIOAnimFields fields(io, readStatus);
    VFCurve curve;
    // Only Retrieve is timed, once and in wall time; building and opening the stream are left out.
    auto start = std::chrono::steady_clock::now();
    curve.Retrieve(fields, false, false);
    double s = Seconds(start);
    std::printf("%9d keys at one time: %.4f s, %d left, \"%s\"\n", n, s, curve.KeyGetCount(),
                readStatus.GetErrorString());
    return s;
}

}  // namespace

// With arguments, only the named parts run: binary, ascii, list, bad.
int main(int argc, char** argv)
{
    // With no arguments every part runs; otherwise a part needs an exact match with one of them.
    auto wanted = [&](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == part) return true;
        return false;
    };
    VFCurvePoolsInit();
    OzmInstallNativeCurveStorage();
    VFCurve curve;
    MakeCurve(curve);
    Arrays arrays = ArraysOf(curve);
    std::printf("%d curves of %d keys (%zu attribute runs each)\n", kCurves, kKeys, arrays.flags.size());
    if (wanted("binary")) Compare("binary arrays 4009", true, 4009, curve, arrays);
    if (wanted("ascii")) Compare("ascii arrays 4009", false, 4009, curve, arrays);
    if (wanted("list")) Compare("binary key list 4005", true, 4005, curve, arrays);
    if (wanted("bad"))
    {
        double small = BadKeys(250000);
        double large = BadKeys(1000000);
        // Linear work gives about x4 here, while quadratic work would give about x16.
        std::printf("bad keys: 4x the keys took x%.2f the time\n", large / small);
    }
    // Using the sum in the exit code keeps the reads from being optimised away.
    return g_sink < 0.0;
}
