// DXF import and export.
//
// Import: a file of 200,000 3DFACEs on 20 layers and a polyface of 200,000
// triangles, read by layer with welding on; beside it, in the same run and
// on the same file, the group pairs alone read through the same pair
// reader (the floor the import stands on), and ezdxf (Python) reading the
// file and welding each layer's faces with MeshVertexMerger.
//
// Export: a mesh of about 1,000,000 triangles written as a polyface;
// beside it ezdxf writing the same polyface (MeshVertexMerger rendered as a
// POLYLINE) in the same run.
//
// ezdxf runs in a process of its own (python3, or $OZM_BENCH_PYTHON) and
// reports the time of its own work, without the interpreter's start; it is
// shown as missing when it is not installed.
//   dxf_bench [faces per part [grid side]]   (defaults 200000 and 708)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/dxf/dxf_pairs.h"
#include "fileio/dxf/dxf_reader.h"
#include "fileio/dxf/dxf_writer.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

// Builds a DXF text and a grid mesh, times this library's reader and writer on them, and sets the
// results beside a bare pair loop and Python peers. The import text goes to disk first, so the
// reader, the pair loop and the Python process open the same file. The Python scripts are strings
// handed to a child interpreter, which prints its seconds on standard output; a result that is not
// positive turns the peer's row into a notice. The grid formula stands both in C++ and in the
// export script, and the two must stay alike for the comparison to hold.
extern char** environ;

namespace {
// Builds the whole file as one string. The faces value sets both parts: that many 3DFACEs, and
// half as many polyface cells of two triangles, so an odd value gives the polyface one triangle
// fewer.
std::string MakeImportFile(int faces)
{
    std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n20\n";
    for (int l = 0; l < 20; ++l)
        text +=
            "0\nLAYER\n2\nLayer" + std::to_string(l) + "\n70\n0\n62\n" + std::to_string(l + 1) + "\n6\nCONTINUOUS\n";
    text += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    char line[512];
    // Strips of quads sharing edges: the welding has work to do.
    const int side = 500;
    // Faces fill rows of 500, and row j goes to layer j % 20. Face 0 ends at x 0.5, where face 1
    // starts, with equal coordinates on that edge, so neighbours in a row weld. The next row lies
    // on another layer.
    for (int f = 0; f < faces; ++f)
    {
        const int i = f % side, j = f / side;
        const double x = i * 0.5, y = j * 0.5;
        std::snprintf(line, sizeof line,
                      "0\n3DFACE\n8\nLayer%d\n62\n%d\n10\n%.3f\n20\n%.3f\n30\n0.0\n11\n%.3f\n21\n%.3f\n31\n0.0\n"
                      "12\n%.3f\n22\n%.3f\n32\n0.25\n13\n%.3f\n23\n%.3f\n33\n0.25\n",
                      j % 20, f % 7, x, y, x + 0.5, y, x + 0.5, y + 0.5, x, y + 0.5);
        text += line;
    }
    // The polyface: a grid of points, two triangles per cell.
    const int cells = faces / 2;
    // The division rounds up so that a part-filled last row still has points above it. 200000
    // faces give 100000 cells, 250 cell rows, 251 point rows and 401 * 251 = 100651 points.
    const int width = 400, rows = (cells + width - 1) / width + 1;
    const int points = (width + 1) * rows;
    text += "0\nPOLYLINE\n8\nMesh\n66\n1\n70\n64\n71\n" + std::to_string(points) + "\n72\n" +
            std::to_string(cells * 2) + "\n";
    for (int p = 0; p < points; ++p)
    {
        std::snprintf(line, sizeof line, "0\nVERTEX\n8\nMesh\n10\n%.3f\n20\n%.3f\n30\n%.3f\n70\n192\n",
                      (p % (width + 1)) * 0.1, (p / (width + 1)) * 0.1, 0.01 * (p % 13));
        text += line;
    }
    for (int c = 0; c < cells; ++c)
    {
        // Face records count vertices from 1, hence the + 1. Cell 0 gives a = 1, b = 2, d = 402, e
        // = 403 and the triangles 1 2 403 and 1 403 402. Cell 400 starts the next row at 402,
        // since point 401 only closes the first row.
        const int a = (c / width) * (width + 1) + c % width + 1, b = a + 1, d = a + width + 1, e = d + 1;
        std::snprintf(line, sizeof line,
                      "0\nVERTEX\n8\nMesh\n10\n0\n20\n0\n30\n0\n70\n128\n71\n%d\n72\n%d\n73\n%d\n"
                      "0\nVERTEX\n8\nMesh\n10\n0\n20\n0\n30\n0\n70\n128\n71\n%d\n72\n%d\n73\n%d\n",
                      a, b, e, a, e, d);
        text += line;
    }
    text += "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    return text;
}

// A peer in a process of its own: the seconds it printed, or -1.
double Spawned(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The spawn call finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    // The child's error output is dropped, so a missing module leaves no traceback among the
    // benchmark rows.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end before reading: while it stays open, read would never
    // report the end of the output.
    close(ends[1]);
    std::string text;
    char piece[4096];
    // Reads until the child closes its output, retrying when a signal interrupts. Draining the
    // pipe before waitpid keeps a child with much output from blocking on a full pipe while the
    // parent waits for it.
    for (ssize_t got; spawned == 0 && ((got = read(ends[0], piece, sizeof piece)) > 0 || (got < 0 && errno == EINTR));)
        if (got > 0) text.append(piece, size_t(got));
    close(ends[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // A failed import in Python ends with a nonzero status, so a missing package is reported in
    // the same way as a missing interpreter.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
    return std::atof(text.c_str());
}

// The clock starts after the imports. Each layer gets one merger, so faces weld within a layer and
// not across layers. A 3DFACE whose last two corners coincide is a triangle and loses one corner;
// in a polyface face the last item is the face record, not a corner, and is cut off.
const char* kEzdxfRead = R"(
import sys, time
import ezdxf
from ezdxf.render import MeshVertexMerger
start = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
meshes = {}
for entity in doc.modelspace():
    if entity.dxftype() == "3DFACE":
        merger = meshes.setdefault(entity.dxf.layer, MeshVertexMerger())
        corners = [entity.dxf.vtx0, entity.dxf.vtx1, entity.dxf.vtx2, entity.dxf.vtx3]
        if corners[2].isclose(corners[3]):
            corners.pop()
        merger.add_face(corners)
    elif entity.dxftype() == "POLYLINE" and entity.is_poly_face_mesh:
        merger = meshes.setdefault(entity.dxf.layer, MeshVertexMerger())
        for face in entity.faces():
            merger.add_face([v.dxf.location for v in face[:-1]])
print(time.perf_counter() - start)
)";

// Points and faces are built before the clock starts, as the C++ mesh is built outside its timed
// lambda. The timed part covers filling the merger, rendering the polyface and saving.
const char* kEzdxfWrite = R"(
import sys, time
import ezdxf
from ezdxf.render import MeshVertexMerger
side = int(sys.argv[2])
points = [(i * 0.01, j * 0.01, 0.001 * ((i * 7 + j * 13) % 100)) for j in range(side) for i in range(side)]
faces = []
for j in range(side - 1):
    for i in range(side - 1):
        a = j * side + i
        faces.append((a, a + 1, a + side + 1))
        faces.append((a, a + side + 1, a + side))
start = time.perf_counter()
doc = ezdxf.new("R12")
mesh = MeshVertexMerger()
mesh.vertices = points
mesh.faces = faces
mesh.render_polyface(doc.modelspace(), dxfattribs={"layer": "grid"})
doc.saveas(sys.argv[1])
print(time.perf_counter() - start)
)";

// Wraps a time measured elsewhere as a benchmark result; ops must equal the count used for our own
// run, or the rates would not compare.
OzmBenchResult Peer(double seconds, double ops)
{
    OzmBenchResult result;
    result.seconds = seconds;
    result.ops = ops;
    return result;
}
}  // namespace

int main(int argc, char** argv)
{
    const int faces = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int side = argc > 2 ? std::atoi(argv[2]) : 708;
    const char* python = std::getenv("OZM_BENCH_PYTHON") ? std::getenv("OZM_BENCH_PYTHON") : "python3";
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-dxf-bench").string();
    std::filesystem::create_directories(folder);

    // ---- Import ---------------------------------------------------------------
    const std::string path = folder + "/faces.dxf";
    {
        const std::string text = MakeImportFile(faces);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its size is taken. Binary mode keeps the newlines as built.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Both parts count: the 3DFACEs and about as many polyface triangles.
    const double importFaces = faces * 2.0;
    std::printf("-- import: %d 3DFACEs on 20 layers and a %d-triangle polyface, %.1f MB\n", faces, faces,
                double(std::filesystem::file_size(path)) / 1e6);
    OzmBenchRun run;
    run.ops = importFaces;
    run.unit = "face";
    run.repeats = 3;
    // One pass covers creating the manager and scene, reading, and destroying them. A failed read
    // ends the program, so no time is printed for an import that did not happen.
    auto import = [&] {
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(manager, "");
        OzmStatus status;
        OzmReaderDxf reader(*manager, 0, status);
        if (!reader.FileOpen(path.c_str()) || !reader.Read(scene)) std::exit(1);
        reader.FileClose();
        manager->Destroy();
    };
    auto pairs = [&] {
        // The file's bytes read whole, then every pair.
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        OzmDxfPairs reader;
        reader.Open(text.data(), text.size());
        int code;
        std::string_view value;
        size_t sum = 0;
        while (reader.Next(code, value)) sum += value.size() + size_t(code);
        // Using the sum keeps the compiler from dropping the loop that produced it.
        OzmBenchOpaque(sum);
    };
    OzmBenchCompare("Import by layer, welded", run, import, "pairs alone", pairs);
    const double ezdxfRead = Spawned({python, "-c", kEzdxfRead, path});
    if (ezdxfRead > 0)
        OzmBenchCompare("Import by layer, welded", run, import, "ezdxf readfile + merger",
                        Peer(ezdxfRead, importFaces));
    else
        std::printf("ezdxf is missing (%s): no ezdxf import row\n", python);

    // ---- Export ---------------------------------------------------------------
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmMesh* mesh = OzmMesh::Create(scene, "grid");
    // The points are set by index below, so their number is fixed first.
    mesh->InitControlPoints(side * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            mesh->SetControlPointAt(OzmVector4(i * 0.01, j * 0.01, 0.001 * ((i * 7 + j * 13) % 100), 1.0),
                                    j * side + i);
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
        {
            const int a = j * side + i;
            // Cell corners in the same order as in the export script. With side 3, cell 0 gives 0
            // 1 4 and 0 4 3.
            const int corners[2][3] = {{a, a + 1, a + side + 1}, {a, a + side + 1, a + side}};
            for (const auto& triangle : corners)
            {
                mesh->BeginPolygon();
                for (int corner : triangle) mesh->AddPolygon(corner);
                mesh->EndPolygon();
            }
        }
    OzmNode* node = OzmNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    // The default side of 708 gives 2 * 707 * 707 = 999698 triangles.
    const double triangles = 2.0 * (side - 1) * (side - 1);
    std::printf("-- export: %.0f triangles\n", triangles);
    OzmBenchRun exportRun;
    exportRun.ops = triangles;
    exportRun.unit = "triangle";
    exportRun.repeats = 3;
    const std::string out = folder + "/grid.dxf";
    // Writes the same scene on each pass, so the scene must outlive all measuring; the manager is
    // destroyed only at the end.
    auto write = [&] {
        OzmStatus status;
        OzmWriterDxf writer(*manager, 0, status);
        if (!writer.FileCreate(out.c_str()) || !writer.Write(scene)) std::exit(1);
        writer.FileClose();
    };
    const double ezdxfWrite = Spawned({python, "-c", kEzdxfWrite, folder + "/ezdxf.dxf", std::to_string(side)});
    if (ezdxfWrite > 0)
        OzmBenchCompare("Export polyface", exportRun, write, "ezdxf render_polyface+save", Peer(ezdxfWrite, triangles));
    else
    {
        std::printf("ezdxf is missing (%s): no ezdxf export row\n", python);
        // Without a peer the export is still measured and printed alone.
        OzmBenchPrint("Export polyface", exportRun, OzmBenchMeasure(exportRun, write));
    }
    manager->Destroy();
    return 0;
}
