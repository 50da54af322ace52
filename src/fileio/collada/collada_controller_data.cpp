/*
 * Turns the <morph> or <skin> below a <controller> into plain structs and checks the influence
 * lists on the way. References are resolved in two hops: Input picks an <input> by its semantic,
 * and SourceOf follows the id it names to a <source> of the same owner. A null element passes
 * through both when something is absent. A skin is read in stages: ReadInfluences fills the tuple
 * layout and the lists, CheckTuples relies on them, and the joints and matrices come last. A fault
 * in either of the first two stages stores its reason and leaves the later members at their
 * defaults.
 */
#include "fileio/collada/collada_controller_data.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {
// The <input> of a semantic among parent's children.
OzmXmlElement Input(OzmXmlElement parent, const char* semantic)
{
    for (OzmXmlElement input = parent ? parent.FirstChild("input") : OzmXmlElement(); input;
         input = input.Next("input"))
        if (std::strcmp(OzmColladaAttr(input, "semantic"), semantic) == 0) return input;
    return OzmXmlElement();
}

// The <source> child of owner that an input's "source" names.
OzmXmlElement SourceOf(OzmXmlElement owner, OzmXmlElement input)
{
    // A null input gives a null source, so callers nest Input and SourceOf without a test in
    // between.
    if (!input) return OzmXmlElement();
    const OzmString id = OzmColladaUrlId(OzmColladaAttr(input, "source"));
    for (OzmXmlElement source = owner.FirstChild("source"); source; source = source.Next("source"))
        if (id == OzmColladaAttr(source, "id")) return source;
    return OzmXmlElement();
}

// A matrix of 16 numbers, rows first with the translation last: stored
// transposed. p moves past them; false when fewer than 16 remain.
bool NextMatrix(const char*& p, const char* end, OzmAMatrix& matrix)
{
    double values[16];
    for (double& value : values)
    {
        const char* next = OzmColladaReadReal(p, end, value);
        if (!next || !std::isfinite(value)) return false;
        // p advances one number at a time, so after a failure it stands behind the last good
        // number, not back at the start.
        p = next;
    }
    // Number k goes to matrix[k % 4][k / 4]: number 7, the last of the second written row, lands
    // in matrix[3][1]. The copy waits until 16 finite numbers are read, so a failure leaves the
    // caller's matrix as it was.
    for (int k = 0; k < 16; ++k) matrix[k % 4][k / 4] = values[k];
    return true;
}

// Reads the influences of skin into out; false, with why, at the first
// fault found before the vertex count is compared with the geometry.
bool ReadInfluences(OzmXmlElement skin, OzmColladaSkinData& out, OzmString& why)
{
    const OzmXmlElement weightsElement = skin.FirstChild("vertex_weights");
    const OzmXmlElement jointInput = Input(weightsElement, "JOINT");
    const OzmXmlElement weightInput = Input(weightsElement, "WEIGHT");
    bool bad = false;
    if (weightsElement) OzmColladaAttributeInt(weightsElement, "count", out.mVertexCount, &bad);
    if (bad || out.mVertexCount < 0)
    {
        why = "its <vertex_weights> count is not a count";
        return false;
    }
    // Inputs are required only when there are vertices to weigh; a skin without <vertex_weights>
    // keeps a count of 0 and passes with no influences.
    if (weightsElement && out.mVertexCount > 0 && (!jointInput || !weightInput))
    {
        why = "its <vertex_weights> lack a JOINT or WEIGHT input";
        return false;
    }
    if ((jointInput && !OzmColladaAttributeInt(jointInput, "offset", out.mJointOffset)) ||
        (weightInput && !OzmColladaAttributeInt(weightInput, "offset", out.mWeightOffset)) || out.mJointOffset < 0 ||
        out.mWeightOffset < 0 || out.mJointOffset > 255 || out.mWeightOffset > 255)
    {
        why = "an input of its <vertex_weights> has no valid offset";
        return false;
    }
    for (OzmXmlElement input = weightsElement ? weightsElement.FirstChild("input") : OzmXmlElement(); input;
         input = input.Next("input"))
    {
        int offset = 0;
        // The tuple width is the largest offset plus one, taken over the inputs of every semantic:
        // offsets 0, 1 and 2 give 3, and two inputs sharing offset 0 still take one integer.
        // Missing this for an extra input would shift the reading of all later tuples in <v>.
        if (OzmColladaAttributeInt(input, "offset", offset) && offset >= 0 && offset < 256 && offset + 1 > out.mWidth)
            out.mWidth = offset + 1;
    }
    if (const OzmXmlElement source = SourceOf(skin, weightInput))
    {
        if (!OzmColladaReadSource(source, out.mWeights, why)) return false;
    }
    else if (out.mVertexCount > 0)
    {
        why = "its WEIGHT source is missing";
        return false;
    }
    if (out.mVertexCount > 0)
    {
        const OzmXmlElement vcountElement = weightsElement.FirstChild("vcount");
        const OzmXmlElement vElement = weightsElement.FirstChild("v");
        // A missing <vcount> or <v> is read as empty text here.
        if (!OzmColladaReadInts(vcountElement ? vcountElement.Text() : std::string_view(), out.mVCount, why) ||
            !OzmColladaReadInts(vElement ? vElement.Text() : std::string_view(), out.mV, why))
            return false;
    }
    // CheckTuples indexes mVCount up to mVertexCount and depends on this test. Surplus <vcount>
    // entries are accepted and left unused.
    if (out.mVertexCount > out.mVCount.GetCount())
    {
        why = "its <vertex_weights> count ";
        why += out.mVertexCount;
        why += " is above the ";
        why += out.mVCount.GetCount();
        why += " <vcount> entries";
        return false;
    }
    return true;
}

// The checks after the vertex count: every <vcount> entry a count, and
// <v> long enough for them all.
bool CheckTuples(const OzmColladaSkinData& skin, OzmString& why)
{
    // Summed in 64 bits, as counts that each fit an int can add up to more than one holds.
    OzmInt64 influences = 0;
    for (int i = 0; i < skin.mVertexCount; ++i)
    {
        // A negative entry would lower the sum and let a <v> that is too short pass the test
        // below.
        if (skin.mVCount.GetAt(i) < 0)
        {
            why = "a <vcount> entry is negative";
            return false;
        }
        influences += skin.mVCount.GetAt(i);
    }
    // Counts of 2 and 3 with a width of 2 ask for 10 integers; more than that is accepted, fewer
    // is a fault.
    if (influences * skin.mWidth > skin.mV.GetCount())
    {
        why = "its <v> holds ";
        why += skin.mV.GetCount();
        why += " integers where <vcount> asks for ";
        why += influences * skin.mWidth > INT32_MAX ? INT32_MAX : int(influences * skin.mWidth);
        return false;
    }
    return true;
}
}  // namespace

bool OzmColladaSourceNames(OzmXmlElement source, OzmColladaNames& names)
{
    names.Clear();
    OzmXmlElement list = source ? source.FirstChild("Name_array") : OzmXmlElement();
    // Taken before the fallback below, so it stays false for an IDREF_array and also when neither
    // list exists.
    const bool byName = bool(list);
    if (!list && source) list = source.FirstChild("IDREF_array");
    if (list) names.Read(list.Text());
    return byName;
}

void OzmColladaParseMorph(OzmXmlElement morph, OzmColladaMorphData& out)
{
    out.mSource = OzmColladaUrlId(OzmColladaAttr(morph, "source"));
    const OzmXmlElement targets = morph.FirstChild("targets");
    const OzmXmlElement weights = SourceOf(morph, Input(targets, "MORPH_WEIGHT"));
    out.mHasWeights = bool(weights);
    if (weights)
    {
        out.mWeightsId = OzmColladaAttr(weights, "id");
        // Unreadable weights are only noted; the targets are still read after them.
        out.mWeightsBroken = !OzmColladaReadSource(weights, out.mWeights, out.mWhy);
    }
    OzmColladaSourceNames(SourceOf(morph, Input(targets, "MORPH_TARGET")), out.mTargets);
}

void OzmColladaParseSkin(OzmXmlElement skin, OzmColladaSkinData& out)
{
    if (const OzmXmlElement controller = skin.Parent())
    {
        out.mControllerId = OzmColladaAttr(controller, "id");
        out.mControllerName = OzmColladaAttr(controller, "name");
    }
    out.mSource = OzmColladaUrlId(OzmColladaAttr(skin, "source"));
    if (!ReadInfluences(skin, out, out.mWhy))
    {
        out.mBroken = true;
        return;
    }
    out.mLateBroken = !CheckTuples(out, out.mLateWhy);
    if (out.mLateBroken) return;

    const OzmXmlElement joints = skin.FirstChild("joints");
    if (const OzmXmlElement matrix = skin.FirstChild("bind_shape_matrix"))
    {
        const std::string_view text = matrix.Text();
        const char* p = text.data();
        OzmAMatrix read;
        // Read into a local first, so a short or non-finite matrix leaves mBindShape at its
        // default.
        if (NextMatrix(p, p + text.size(), read)) out.mBindShape = read;
    }
    const OzmXmlElement inverses = SourceOf(skin, Input(joints, "INV_BIND_MATRIX"));
    const OzmXmlElement inverseArray = inverses ? inverses.FirstChild("float_array") : OzmXmlElement();
    out.mHasInverseBinds = bool(inverseArray);
    if (inverseArray)
    {
        // Matrices are taken until fewer than 16 good numbers follow: 40 numbers give two matrices
        // and the last 8 are dropped.
        const std::string_view text = inverseArray.Text();
        const char* p = text.data();
        OzmAMatrix matrix;
        while (NextMatrix(p, text.data() + text.size(), matrix)) out.mInverseBinds.Add(matrix);
    }
    // One matrix a joint is kept.
    const OzmXmlElement jointNames = SourceOf(skin, Input(joints, "JOINT"));
    out.mJointsBySid = OzmColladaSourceNames(jointNames, out.mJoints);
    // The names have to be read before this cut. Five matrices for three joints become three,
    // while two matrices stay two and leave the third joint without one.
    if (out.mInverseBinds.GetCount() > out.mJoints.GetCount()) out.mInverseBinds.Resize(out.mJoints.GetCount());
}

void OzmColladaParseController(OzmXmlElement controller, OzmColladaControllerData& out)
{
    out.mId = OzmColladaAttr(controller, "id");
    if (const OzmXmlElement morph = controller.FirstChild("morph"))
    {
        out.mKind = OzmColladaControllerData::eMorph;
        OzmColladaParseMorph(morph, out.mMorph);
    }
    else if (const OzmXmlElement skin = controller.FirstChild("skin"))
    {
        out.mKind = OzmColladaControllerData::eSkin;
        // Only the id is taken here; the influences wait for OzmColladaParseSkin.
        out.mSkinSource = OzmColladaUrlId(OzmColladaAttr(skin, "source"));
    }
}
