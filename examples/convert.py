"""Import any file a reader takes, print its node tree, export it in the
format the output's extension names:

    python3 examples/convert.py [input [output]]

Without arguments it converts a small Collada cube to OBJ in a temporary
folder. A warning is a success whose status still carries a text."""

import sys
import tempfile
from pathlib import Path

from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmManager, OzmScene

here = Path(__file__).resolve().parent
source = Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent / "tests/data/collada/cube_polylist.dae"
target = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(tempfile.mkdtemp(prefix="ozm-convert-")) / "cube.obj"


def report(call, status):
    text = status.GetErrorString()
    if text:
        print("%s: %s" % (call, text))


def show(node, depth=0):
    attribute = node.GetNodeAttribute()
    kind = type(attribute).__name__ if attribute else "-"
    print("  " * depth + "%s (%s)" % (node.GetName(), kind))
    for i in range(node.GetChildCount()):
        show(node.GetChild(i), depth + 1)


manager = OzmManager.Create()
settings = OzmIOSettings.Create(manager, "IOSRoot")
scene = OzmScene.Create(manager, "Converted")

importer = OzmImporter.Create(manager, "")
if not (importer.Initialize(str(source), -1, settings) and importer.Import(scene)):
    raise SystemExit("import failed: " + importer.GetStatus().GetErrorString())
report("import", importer.GetStatus())
print("%s holds %d nodes:" % (source.name, scene.GetNodeCount()))
show(scene.GetRootNode())

writer = manager.GetIOPluginRegistry().FindWriterIDByExtension(target.suffix.lstrip("."))
if writer < 0:
    raise SystemExit("no writer for '%s'" % target.suffix)
exporter = OzmExporter.Create(manager, "")
if not (exporter.Initialize(str(target), writer, settings) and exporter.Export(scene)):
    raise SystemExit("export failed: " + exporter.GetStatus().GetErrorString())
report("export", exporter.GetStatus())
written = Path(str(exporter.GetFileName()))
print("wrote %s (%d bytes)" % (written, written.stat().st_size))
manager.Destroy()
