// Importing a generated Collada file through OzmImporter: by default
// 1,000,000 triangles (positions, normals, one UV set, one node); "skin": a
// mesh of 200,000 vertices skinned to 100 joints with 4 influences each;
// "anim": 1,000 nodes with 3 animated translation channels of 1,000 keys.
// Beside it, in the same
// run and on the same file: a raw read of the file's bytes with every
// number in it parsed (the floor any reader stands on), pycollada's
// collada.Collada(path) and Assimp's "assimp info". Each is run in a
// process of its own, so each shows its own peak memory (its maximum
// resident set); times are wall times, the best of the repeats: pycollada's
// as it measures itself (without the interpreter's start), Assimp's of the
// whole command. A peer
// that is not installed is shown as missing. The file goes to $BENCH_DIR
// (else the temporary folder) and is removed unless $BENCH_KEEP is set.
// Run by hand:
//   build/dev/bench/collada_import_bench [TRIANGLES|skin|anim [REPEATS]]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "base/number_text.h"
#include "collada_samples.h"
#include "fileio/importer.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

// Writes a Collada file of the chosen kind, then times several readers on it and prints a row for
// each. main sets gKind first; it selects the generator, the label and the checks in OurImport,
// and forked children inherit it. InChild runs a reader from this program in a fork, Spawned
// starts an external program, and both fill a Run. The best of the repeats goes to Row, which
// compares it with the raw read. The sizes main passes to the generators must agree with the
// counts OurImport expects.
extern char** environ;

namespace fs = std::filesystem;

namespace {
// The steady clock doesn't jump when the system time is set. Its starting point has no meaning, so
// only differences between two calls are of use.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A grid of quads split in two: (side+1)^2 points, one normal and one UV
// per point, triangles naming point, normal and UV by their own offsets.
void Generate(const std::string& path, int triangles)
{
    // The stream closes when the function returns, so the file is complete before main reads its
    // size; the other generators rely on the same.
    std::ofstream out(path);
    char number[kOzmNumberRoom];
    OzmBenchWriteColladaGrid(out, triangles, false, [&](double value) {
        out.write(number, OzmNumberFormatShortest(number, value));
        out.put(' ');
    });
}

// A strip of triangles over 200,000 points, skinned to 100 flat joints:
// every vertex has 4 influences, each with its own weight.
void GenerateSkin(const std::string& path, int vertices, int joints)
{
    std::ofstream out(path);
    char number[kOzmNumberRoom];
    auto put = [&](double value) {
        out.write(number, OzmNumberFormatShortest(number, value));
        out.put(' ');
    };
    out << "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\">\n<library_geometries><geometry id=\"g\" name=\"Skinned\"><mesh>\n"
        << "<source id=\"p\"><float_array id=\"pa\" count=\"" << vertices * 3 << "\">";
    // Z cycles through 0, 0.5 and 1, so the three points of a triangle don't fall on one line.
    for (int i = 0; i < vertices; ++i)
    {
        put(i * 0.01);
        put(std::sin(i * 0.001));
        put((i % 3) * 0.5);
    }
    // The division drops a remainder: 200,000 vertices make 66,666 triangles over 199,998 points.
    // The last two points belong to no triangle but still get their weights below.
    const int triangles = vertices / 3;
    out << "</float_array><technique_common><accessor source=\"#pa\" count=\"" << vertices
        << "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
           "type=\"float\"/></accessor></technique_common></source>\n<vertices id=\"v\"><input semantic=\"POSITION\" "
           "source=\"#p\"/></vertices><triangles count=\""
        << triangles << "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>";
    for (int i = 0; i < triangles * 3; ++i) out << i << ' ';
    out << "</p></triangles></mesh></geometry></library_geometries>\n<library_controllers><controller id=\"sk\">"
           "<skin source=\"#g\"><bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>"
           "<source id=\"j\"><Name_array id=\"ja\" count=\""
        << joints << "\">";
    // These names must equal the sid values of the joint nodes written at the end, since that is
    // how a Collada skin finds its joints.
    for (int j = 0; j < joints; ++j) out << 'J' << j << ' ';
    out << "</Name_array><technique_common><accessor source=\"#ja\" count=\"" << joints
        << "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source><source "
           "id=\"m\"><float_array id=\"ma\" count=\""
        << joints * 16 << "\">";
    // Collada writes matrices row by row, so the fourth number is the X translation. Joint 3
    // stands at X = 3 and its inverse bind matrix moves by -3, so the two cancel and the skin
    // rests in its bind pose.
    for (int j = 0; j < joints; ++j) out << "1 0 0 " << -j << " 0 1 0 0 0 0 1 0 0 0 0 1 ";
    out << "</float_array><technique_common><accessor source=\"#ma\" count=\"" << joints
        << "\" stride=\"16\"><param name=\"TRANSFORM\" "
           "type=\"float4x4\"/></accessor></technique_common></source><source id=\"w\"><float_array id=\"wa\" count=\""
        << vertices * 4 << "\">";
    // The weights of a vertex are 0.1, 0.2, 0.3 and 0.4, which add up to 1. Each influence has an
    // entry of its own, though the values repeat.
    for (int i = 0; i < vertices * 4; ++i) put(0.1 + 0.1 * (i % 4));
    out << "</float_array><technique_common><accessor source=\"#wa\" count=\"" << vertices * 4
        << "\"><param name=\"WEIGHT\" type=\"float\"/></accessor></technique_common></source><joints><input "
           "semantic=\"JOINT\" source=\"#j\"/>"
           "<input semantic=\"INV_BIND_MATRIX\" source=\"#m\"/></joints><vertex_weights count=\""
        << vertices
        << "\"><input semantic=\"JOINT\" source=\"#j\" offset=\"0\"/><input semantic=\"WEIGHT\" "
           "source=\"#w\" offset=\"1\"/><vcount>";
    // Tells the reader to take four pairs from the v list for each vertex.
    for (int i = 0; i < vertices; ++i) out << "4 ";
    out << "</vcount><v>";
    // Each pair is a joint index and a weight index. With 100 joints, vertex 98 gets joints 98, 5,
    // 12 and 19 with weights 392 to 395; the step of 7 keeps its four joints distinct.
    for (int i = 0; i < vertices; ++i)
        for (int k = 0; k < 4; ++k) out << (i + k * 7) % joints << ' ' << i * 4 + k << ' ';
    out << "</v></vertex_weights></skin></controller></library_controllers>\n"
           "<library_visual_scenes><visual_scene id=\"s\">";
    // The joints are siblings rather than a chain, so each translation is also the joint's
    // position in the scene.
    for (int j = 0; j < joints; ++j)
        out << "<node id=\"j" << j << "\" sid=\"J" << j << "\" name=\"J" << j << "\" type=\"JOINT\"><translate>" << j
            << " 0 0</translate></node>";
    // OurImport looks the mesh up by the name GridNode, so the name has to stay the same in both
    // places.
    out << "<node id=\"grid-node\" name=\"GridNode\"><instance_controller url=\"#sk\"/></node>"
           "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
}

// nodes nodes, each with its translation X, Y and Z animated by keys keys.
void GenerateAnimation(const std::string& path, int nodes, int keys)
{
    std::ofstream out(path);
    char number[kOzmNumberRoom];
    auto put = [&](double value) {
        out.write(number, OzmNumberFormatShortest(number, value));
        out.put(' ');
    };
    out << "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\">\n<library_animations>\n";
    const char axes[3] = {'X', 'Y', 'Z'};
    // Each axis gets an animation element of its own, so 1,000 nodes give the 3,000 curves that
    // OurImport checks for.
    for (int n = 0; n < nodes; ++n)
        for (int a = 0; a < 3; ++a)
        {
            // The base for the ids of one channel: node 12 and axis Y give n12Y, with -i for
            // times, -o for values, -l for interpolation and -s for the sampler.
            const std::string id = "n" + std::to_string(n) + axes[a];
            out << "<animation id=\"" << id << "\"><source id=\"" << id << "-i\"><float_array id=\"" << id
                << "-ia\" count=\"" << keys << "\">";
            for (int k = 0; k < keys; ++k) put(k / 30.0);
            out << "</float_array><technique_common><accessor source=\"#" << id << "-ia\" count=\"" << keys
                << "\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>"
                << "<source id=\"" << id << "-o\"><float_array id=\"" << id << "-oa\" count=\"" << keys << "\">";
            for (int k = 0; k < keys; ++k) put(std::sin(k * 0.01 + n + a));
            out << "</float_array><technique_common><accessor source=\"#" << id << "-oa\" count=\"" << keys
                << "\"><param name=\"X\" type=\"float\"/></accessor></technique_common></source>"
                << "<source id=\"" << id << "-l\"><Name_array id=\"" << id << "-la\" count=\"" << keys << "\">";
            // One word per key, as the sampler pairs times, values and interpolations by position.
            for (int k = 0; k < keys; ++k) out << "LINEAR ";
            // The channel's target, such as n12/translate.Y, is a node id, a transform sid and a
            // component. It resolves only because the nodes written below carry the same id and
            // sid.
            out << "</Name_array><technique_common><accessor source=\"#" << id << "-la\" count=\"" << keys
                << "\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor></technique_common></source>"
                << "<sampler id=\"" << id << "-s\"><input semantic=\"INPUT\" source=\"#" << id
                << "-i\"/><input semantic=\"OUTPUT\" source=\"#" << id
                << "-o\"/><input semantic=\"INTERPOLATION\" source=\"#" << id << "-l\"/></sampler><channel source=\"#"
                << id << "-s\" target=\"n" << n << "/translate." << axes[a] << "\"/></animation>\n";
        }
    // One small mesh, for the peers that refuse a scene without one.
    out << "</library_animations>\n<library_geometries><geometry id=\"tri\"><mesh><source id=\"tp\">"
           "<float_array id=\"tpa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array><technique_common>"
           "<accessor source=\"#tpa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
           "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common>"
           "</source><vertices id=\"tv\"><input semantic=\"POSITION\" source=\"#tp\"/></vertices>"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#tv\" offset=\"0\"/><p>0 1 2</p>"
           "</triangles></mesh></geometry></library_geometries>\n<library_visual_scenes><visual_scene id=\"s\">";
    for (int n = 0; n < nodes; ++n)
        out << "<node id=\"n" << n << "\" name=\"" << (n == 0 ? "GridNode" : "N") << n
            << "\"><translate sid=\"translate\">0 0 0</translate>"
            << (n == 0 ? "<instance_geometry url=\"#tri\"/>" : "") << "</node>";
    out << "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene>\n"
           "</COLLADA>\n";
}

// The outcome of one measurement. ran starts out false, so a function that returns early reports a
// failure without filling anything in, and the other fields count only when ran is true.
struct Run
{
    bool ran = false;
    double seconds = 0;
    double peakMegabytes = 0;
    // Filled by InChild alone, with the child's whole message: seconds, then ok or failed, then
    // the reader's own note.
    std::string note;
};

// Runs work in a forked child, which writes its seconds and a note to the
// parent; the child's own peak memory comes from wait4.
template <class F>
Run InChild(F work)
{
    Run run;
    int ends[2];
    if (pipe(ends) != 0) return run;
    // Empties the output buffer first, so the child doesn't start with a copy of text still
    // waiting to be printed.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
    {
        close(ends[0]);
        std::string note;
        // The clock starts inside the child, so the cost of the fork is left out.
        const double start = Now();
        const bool ok = work(note);
        // The seconds come first because the parent reads them with atof, which stops at the
        // space.
        const std::string text = std::to_string(Now() - start) + " " + (ok ? "ok " : "failed ") + note;
        if (write(ends[1], text.data(), text.size()) < 0) _exit(2);
        // _exit ends the child here without running exit handlers or flushing buffers copied from
        // the parent, and keeps it from going on into the parent's code.
        _exit(0);
    }
    // The parent must close its own writing end, or the read loop below would never see the end of
    // the pipe.
    close(ends[1]);
    std::string text;
    char piece[256];
    // Reads until the child closes the pipe, and tries again when a signal interrupts the call.
    // Reading comes before wait4, so a long message can't leave the child stuck on a full pipe.
    for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0) text.append(piece, size_t(got));
    close(ends[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // The exit status alone isn't enough: a reader that returns false still exits with 0 and says
    // so only in its text. If fork fails, no text arrives and ran stays false too.
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.find(" ok") != std::string::npos;
    run.seconds = std::atof(text.c_str());
    // Linux gives ru_maxrss in kilobytes.
    run.peakMegabytes = usage.ru_maxrss / 1024.0;
    run.note = text;
    return run;
}

// A program of the path, timed from outside, or by itself when ownTime
// (the seconds it prints, without its start-up); its peak memory from wait4.
Run Spawned(std::vector<std::string> arguments, bool ownTime = false)
{
    Run run;
    // The pointers lead into the strings of arguments, which is taken by value so that data() can
    // be written to and outlives the spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child: standard output goes to the pipe, the unused reading end is
    // closed, and error messages go to /dev/null so they don't break up the table.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    pid_t child = 0;
    const double start = Now();
    // Looks the program up in PATH and returns an error number instead of setting errno. If a
    // missing program is reported by the child instead, its nonzero exit status leaves ran false
    // just the same.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string text;
    char piece[4096];
    // The output is drained even when only the outside time is wanted, since a program that fills
    // the pipe would otherwise wait forever.
    for (ssize_t got; spawned == 0 && ((got = read(ends[0], piece, sizeof piece)) > 0 || (got < 0 && errno == EINTR));)
        if (got > 0) text.append(piece, size_t(got));
    close(ends[0]);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // The outside time is taken after wait4, so it covers the program's start, its work and its
    // exit.
    run.seconds = ownTime ? std::atof(text.c_str()) : Now() - start;
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMegabytes = usage.ru_maxrss / 1024.0;
    return run;
}

// The file's bytes read whole, every number in it parsed.
bool RawRead(const std::string& path, std::string& note)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double sum = 0;
    long long numbers = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Digits inside tags and ids are parsed too, so the count is higher than that of the data
        // values alone.
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
        {
            double value = 0;
            const char* next = OzmNumberReadReal(p, end, value);
            // On success the scan goes on after the number; on a null result it moves a single
            // character and tries again.
            if (next)
            {
                sum += value;
                ++numbers;
                p = next;
                continue;
            }
        }
        ++p;
    }
    note = std::to_string(numbers) + " numbers (sum " + std::to_string(sum) + ")";
    // A file that can't be opened gives no bytes and so no numbers, which counts as a failure.
    return numbers > 0;
}

// The values also index the labels in main, so the two must keep the same order.
enum EKind
{
    eTriangles,
    eSkin,
    eAnimation
};
EKind gKind = eTriangles;

// Runs inside a forked child and checks the content as well as the return values, so an import
// that loses data isn't reported as a time.
bool OurImport(const std::string& path, std::string& note)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmImporter* importer = OzmImporter::Create(manager, "");
    const bool ok = importer->Initialize(path.c_str()) && importer->Import(scene);
    if (gKind == eAnimation)
    {
        // 3,000 is 1,000 nodes times 3 axes, from the sizes main gives to GenerateAnimation; a
        // change there needs one here.
        const int curves = scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurve::ClassId));
        const bool animated = curves == 3000;
        note = std::to_string(curves) + " curves";
        return ok && animated;
    }
    OzmNode* node = scene->GetRootNode()->FindChild("GridNode");
    OzmMesh* mesh = node ? node->GetMesh() : nullptr;
    note = mesh ? std::to_string(mesh->GetPolygonCount()) + " polygons" : "no mesh";
    if (gKind == eSkin)
    {
        // The count is tested before the deformer is fetched and cast. 100 is the number of joints
        // main passes to GenerateSkin.
        const bool skinned = mesh && mesh->GetDeformerCount(OzmDeformer::eSkin) == 1 &&
                             static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin))->GetClusterCount() == 100;
        return ok && skinned;
    }
    // The process ends here: tearing the scene down is not part of an import.
    return ok && mesh;
}

// The clock starts after the imports and the only output is the elapsed time, which Spawned reads
// when ownTime is set. After -c, sys.argv[1] is the path that follows the script.
const char kPycollada[] = "import sys, time, collada\n"
                          "start = time.perf_counter()\n"
                          "document = collada.Collada(sys.argv[1])\n"
                          "print(time.perf_counter() - start)\n";

// floor is null for the raw read's own row. For the others the ratio is printed when the floor
// ran: 2.0 s over 0.5 s shows as x4.00.
void Row(const char* label, const Run& run, const Run* floor)
{
    if (!run.ran)
    {
        std::printf("  %-34s missing or failed\n", label);
        return;
    }
    std::printf("  %-34s %8.3f s   peak %8.1f MB", label, run.seconds, run.peakMegabytes);
    if (floor && floor->ran && floor->seconds > 0)
        std::printf("   x%.2f of the raw read", run.seconds / floor->seconds);
    std::printf("\n");
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    gKind = what == "skin" ? eSkin : what == "anim" ? eAnimation : eTriangles;
    // Only the triangle kind reads a count from the first argument; the other kinds have fixed
    // sizes.
    const int triangles = gKind == eTriangles && argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const char* folder = std::getenv("BENCH_DIR");
    // The process id keeps the files of runs made at the same time apart. The temporary path lives
    // until the end of this statement, so its c_str() stays valid while the new path is built.
    const std::string path = (fs::path(folder ? folder : fs::temp_directory_path().c_str()) /
                              ("ozm_collada_bench_" + std::to_string(getpid()) + ".dae"))
                                 .string();
    if (gKind == eSkin)
        GenerateSkin(path, 200000, 100);
    else if (gKind == eAnimation)
        GenerateAnimation(path, 1000, 1000);
    else
        Generate(path, triangles);
    const char* const labels[] = {"triangles", "skinned vertices (4 influences, 100 joints)",
                                  "nodes x 3 channels x 1,000 keys"};
    std::printf("Collada import of %d %s (%.1f MB file), best of %d\n",
                gKind == eSkin        ? 200000
                : gKind == eAnimation ? 1000
                                      : triangles,
                labels[gKind], double(fs::file_size(path)) / (1 << 20), repeats);

    // Keeps the fastest run, so 1.2, 0.9 and 1.0 s give 0.9, along with the peak memory of that
    // same run. The first failure is returned at once, which saves repeating a program that isn't
    // installed.
    auto best = [&](auto measure) {
        Run kept;
        for (int i = 0; i < repeats; ++i)
        {
            Run run = measure();
            if (run.ran && (!kept.ran || run.seconds < kept.seconds)) kept = run;
            if (!run.ran) return run;
        }
        return kept;
    };
    const Run raw = best([&] { return InChild([&](std::string& note) { return RawRead(path, note); }); });
    const Run ours = best([&] { return InChild([&](std::string& note) { return OurImport(path, note); }); });
    const Run pycollada = best([&] { return Spawned({"python3", "-c", kPycollada, path}, true); });
    const Run assimp = best([&] { return Spawned({"assimp", "info", path}); });
    Row("raw read, numbers parsed", raw, nullptr);
    Row("OzmImporter", ours, &raw);
    Row("pycollada collada.Collada(path)", pycollada, &raw);
    Row("assimp info", assimp, &raw);
    // Below 1 means our import was faster. The ratio needs both times, so it is left out when a
    // peer is missing.
    if (ours.ran && pycollada.ran) std::printf("  ours / pycollada: %.2f\n", ours.seconds / pycollada.seconds);
    if (ours.ran && assimp.ran) std::printf("  ours / assimp:    %.2f\n", ours.seconds / assimp.seconds);
    if (!ours.ran) std::printf("  our import failed: %s\n", ours.note.c_str());
    // BENCH_KEEP keeps the file to look at.
    if (!std::getenv("BENCH_KEEP")) fs::remove(path);
    // Only our own import decides the exit code; a missing peer doesn't make the run fail.
    return ours.ran ? 0 : 1;
}
