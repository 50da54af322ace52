// Collada imports beside Assimp in processor time, in the same process and
// the same rounds: a skeleton of 500 joints with 300 frames of sampled
// matrices on each, and a mesh of 200,000 triangles (positions, normals,
// UVs). Each round imports the file once through OzmImporter and once
// through Assimp::Importer::ReadFile (no post-processing), in turn; the
// row shows each side's median time and the median of the per-round ratios
// Assimp / ours (above 1: ours is faster), with their range.
//   collada_peer_bench [skeleton|mesh|both] [ROUNDS] [--keep]
//   collada_peer_bench --import file.dae [N]   (N imports of ours, 1 unless
//   given: for perf, whose later rounds reuse the heap as the rows do)
// Files go to a new temporary folder, removed unless --keep is given.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "bench_timer.h"
#include "collada_samples.h"
#include "fileio/importer.h"
#include "objects/manager.h"
#include "scenegraph/scene.h"

#ifdef OZM_BENCH_ASSIMP
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif

namespace {
const char* kHead = "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                    "version=\"1.4.1\">\n<asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n";

// Numbers as exporters print them: six significant digits.
struct Printer
{
    std::ofstream& out;
    char number[kOzmNumberRoom];
    void operator()(double value)
    {
        out.write(number, OzmNumberFormatGeneral6(number, value));
        out.put(' ');
    }
};

// joints joints in a tree (four children each), each with a matrix that
// one animation samples at every frame.
void WriteSkeleton(const std::string& path, int joints, int frames)
{
    std::ofstream out(path);
    Printer put{out, {}};
    out << kHead << "<library_animations>\n";
    for (int j = 0; j < joints; ++j)
    {
        const std::string id = "j" + std::to_string(j);
        out << "<animation id=\"" << id << "-anim\"><source id=\"" << id << "-in\"><float_array id=\"" << id
            << "-in-a\" count=\"" << frames << "\">";
        for (int f = 0; f < frames; ++f) put(f / 30.0);
        out << "</float_array><technique_common><accessor source=\"#" << id << "-in-a\" count=\"" << frames
            << "\" stride=\"1\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>\n";
        out << "<source id=\"" << id << "-out\"><float_array id=\"" << id << "-out-a\" count=\"" << frames * 16
            << "\">";
        for (int f = 0; f < frames; ++f)
        {
            const double a = 0.01 * f + 0.1 * j, c = std::cos(a), s = std::sin(a);
            const double m[16] = {c, -s, 0, 0.5 + 0.001 * f, s, c, 0, 1.0, 0, 0, 1, 0.25 * (j % 7), 0, 0, 0, 1};
            for (double v : m) put(v);
        }
        out << "</float_array><technique_common><accessor source=\"#" << id << "-out-a\" count=\"" << frames
            << "\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common>"
               "</source>\n";
        out << "<source id=\"" << id << "-interp\"><Name_array id=\"" << id << "-interp-a\" count=\"" << frames
            << "\">";
        for (int f = 0; f < frames; ++f) out << "LINEAR ";
        out << "</Name_array><technique_common><accessor source=\"#" << id << "-interp-a\" count=\"" << frames
            << "\" stride=\"1\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor></technique_common>"
               "</source>\n";
        out << "<sampler id=\"" << id << "-s\"><input semantic=\"INPUT\" source=\"#" << id
            << "-in\"/><input semantic=\"OUTPUT\" source=\"#" << id
            << "-out\"/><input semantic=\"INTERPOLATION\" source=\"#" << id << "-interp\"/></sampler>"
            << "<channel source=\"#" << id << "-s\" target=\"" << id << "/transform\"/></animation>\n";
    }
    out << "</library_animations>\n<library_visual_scenes><visual_scene id=\"s\">\n";
    // Depth first: joint j's children are 4j+1 .. 4j+4.
    std::vector<int> stack{0};
    std::vector<int> open;
    auto openJoint = [&](int j) {
        out << "<node id=\"j" << j << "\" name=\"j" << j << "\" sid=\"j" << j
            << "\" type=\"JOINT\"><matrix sid=\"transform\">1 0 0 0.5 0 1 0 1 0 0 1 0 0 0 0 1</matrix>\n";
    };
    auto emit = [&](auto& self, int j) -> void {
        openJoint(j);
        for (int c = 4 * j + 1; c <= 4 * j + 4 && c < joints; ++c) self(self, c);
        out << "</node>\n";
    };
    emit(emit, 0);
    out << "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene>\n"
           "</COLLADA>\n";
}

// A grid of quads split in two: one normal and one UV per point, each
// triangle naming point, normal and UV by offsets of their own.
void WriteMesh(const std::string& path, int triangles)
{
    std::ofstream out(path);
    Printer put{out, {}};
    OzmBenchWriteColladaGrid(out, triangles, true, put);
}

void ImportOurs(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmImporter* importer = OzmImporter::Create(manager, "");
    if (!importer->Initialize(path.c_str()) || !importer->Import(scene))
    {
        std::fprintf(stderr, "import of %s failed\n", path.c_str());
        std::exit(1);
    }
    manager->Destroy();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void Compare(const char* what, const std::string& path, int rounds)
{
    std::printf("-- %s: %.1f MB (%s)\n", what, double(std::filesystem::file_size(path)) / 1e6, path.c_str());
#ifdef OZM_BENCH_ASSIMP
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round)
    {
        double start = OzmBenchCpuSeconds();
        ImportOurs(path);
        const double a = OzmBenchCpuSeconds() - start;
        start = OzmBenchCpuSeconds();
        {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(path, 0);
            if (!scene)
            {
                std::fprintf(stderr, "Assimp: %s\n", importer.GetErrorString());
                std::exit(1);
            }
        }
        const double b = OzmBenchCpuSeconds() - start;
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(b / a);
    }
    std::printf("%-18s processor time  ours %8.1f ms  Assimp ReadFile %8.1f ms  Assimp/ours median %5.2f "
                "(range %.2f-%.2f, %d rounds)\n",
                what, Median(ours) * 1e3, Median(theirs) * 1e3, Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                rounds);
#else
    std::vector<double> ours;
    for (int round = 0; round < rounds; ++round)
    {
        const double start = OzmBenchCpuSeconds();
        ImportOurs(path);
        ours.push_back(OzmBenchCpuSeconds() - start);
    }
    std::printf("%-18s processor time  ours %8.1f ms  (built without Assimp: no peer row)\n", what, Median(ours) * 1e3);
#endif
}
}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--import") == 0)
    {
        const int imports = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
        for (int i = 0; i < imports; ++i) ImportOurs(argv[2]);
        return 0;
    }
    std::string which = "both";
    int rounds = 7;
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else if (std::atoi(argv[i]) > 0)
            rounds = std::atoi(argv[i]);
        else
            which = argv[i];
    std::string folder = (std::filesystem::temp_directory_path() / "ozm-collada-peer-XXXXXX").string();
    if (!mkdtemp(folder.data()))
    {
        std::perror("mkdtemp");
        return 1;
    }
    if (which == "skeleton" || which == "both")
    {
        const std::string path = folder + "/skeleton.dae";
        WriteSkeleton(path, 500, 300);
        Compare("skeleton 500x300", path, rounds);
    }
    if (which == "mesh" || which == "both")
    {
        const std::string path = folder + "/mesh.dae";
        WriteMesh(path, 200000);
        Compare("mesh 200k", path, rounds);
    }
    if (keep)
        std::printf("folder: %s\n", folder.c_str());
    else
        std::filesystem::remove_all(folder);
    return 0;
}
