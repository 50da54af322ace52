// The DXF entity parser alone, with no manager: any text reads to its
// entities or stops, and what it gives holds together (polyline faces name
// their own points, colours stay within the table, block contents lie in
// the text). Each block an INSERT names is read once where it is.
//
// Input: as for the dxf target (the first byte is passed over), so its
// seeds serve as they are.

#include <string>
#include <unordered_set>

#include "fileio/dxf/dxf_parser.h"
#include "fuzz_input.h"

namespace {
// Reads the entities at the parser's position up to their end; false when
// the text is cut.
bool ReadEntities(OzmDxfParser& parser, std::unordered_set<std::string>& visited, int depth)
{
    for (;;)
    {
        switch (parser.Next())
        {
        case OzmDxfParser::eEnd:
            return true;
        case OzmDxfParser::eTruncated:
            OZM_FUZZ_CHECK(parser.ReachedLine() >= 1, "a cut names no line");
            return false;
        case OzmDxfParser::eFace:
            OZM_FUZZ_CHECK(parser.ResolveColor(parser.Face().mColor, parser.Face().mLayer) >= 0, "a colour below 0");
            break;
        case OzmDxfParser::ePolyline:
        {
            const OzmDxfPolyline& polyline = parser.Polyline();
            const std::vector<int>& faces = polyline.mFaces;
            for (size_t at = 0; at < faces.size(); at += size_t(faces[at]) + 2)
            {
                OZM_FUZZ_CHECK(faces[at] == 3 || faces[at] == 4, "a face of neither three nor four corners");
                OZM_FUZZ_CHECK(at + 2 + size_t(faces[at]) <= faces.size(), "a face runs past the list");
                OZM_FUZZ_CHECK(faces[at + 1] >= 0 && faces[at + 1] <= 255, "a face colour outside the table");
                for (int i = 0; i < faces[at]; ++i)
                {
                    const int index = faces[at + 2 + size_t(i)];
                    OZM_FUZZ_CHECK(index >= 0 && size_t(index) < polyline.mPoints.size(),
                                   "a face names a point the polyline lacks");
                }
            }
            break;
        }
        case OzmDxfParser::eInsert:
        {
            const std::string name(parser.Insert().mBlock);
            const size_t resume = parser.Position();
            const OzmDxfBlock* block = parser.FindBlock(name);
            if (block && depth < 8 && visited.insert(name).second)
            {
                OZM_FUZZ_CHECK(block->mContent <= parser.Size(), "a block's content lies past the text");
                parser.Seek(block->mContent);
                ReadEntities(parser, visited, depth + 1);
            }
            parser.Seek(resume);
            break;
        }
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
    OzmDxfParser parser(text.data(), text.size());
    if (parser.ReadHead() != OzmDxfParser::eEntities) return 0;
    std::unordered_set<std::string> visited;
    ReadEntities(parser, visited, 0);
    return 0;
}
