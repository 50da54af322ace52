#pragma once
// The grammar of Collada documents, turned into small plain structs: numbers
// and number lists, <source> elements with their accessors, and the
// geometry of one <mesh> (control points, polygons with per-corner layer
// indices, lines). Nothing here makes an SDK object, so every piece can be
// tested and fuzzed without a manager; collada_scene.h builds the scene.
//
// What a file claims is checked before it is used: a "count" never sizes an
// allocation beyond the numbers the text holds, every index is checked
// against the list it names, integers outside 32 bits are refused, and a
// non-finite coordinate is refused.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "base/xml_reader.h"

// The text of a status that fails a read on a broken structure.
constexpr const char* kOzmColladaCorrupted = "Corrupted data structure";

// Where problems go: an error or a warning text for the user, and whether
// the read as a whole fails on a corrupt structure.
class OzmColladaMessages
{
public:
    virtual ~OzmColladaMessages() = default;
    virtual void Error(const char* text) = 0;
    virtual void Warning(const char* text) = 0;
    // Part of the file that is not imported, which the caller of the read
    // must learn of: a warning here.
    virtual void Skipped(const char* text) { Warning(text); }
    // A structure that cannot be read: the read fails with
    // kOzmColladaCorrupted; text says where, as an error.
    virtual void Corrupt(const char* text) = 0;

    // The line of the file where what is being read starts, 0 when not
    // known: messages may tell it.
    long Line() const { return mLine; }

private:
    friend class OzmColladaLineScope;
    long mLine = 0;
};

// Sets the line of messages while it lives, the previous one after.
class OzmColladaLineScope
{
public:
    OzmColladaLineScope(OzmColladaMessages& messages, long line) : mMessages(messages), mSaved(messages.mLine)
    {
        messages.mLine = line;
    }
    ~OzmColladaLineScope() { mMessages.mLine = mSaved; }
    OzmColladaLineScope(const OzmColladaLineScope&) = delete;
    OzmColladaLineScope& operator=(const OzmColladaLineScope&) = delete;

private:
    OzmColladaMessages& mMessages;
    long mSaved;
};

// ---- Texts ---------------------------------------------------------------------

// Names asked for at every source, sampler and node: each document looks
// them up once.
struct OzmColladaXmlNames
{
    static inline const OzmXmlName kId{"id"}, kName{"name"}, kSid{"sid"}, kUrl{"url"}, kSource{"source"},
        kInput{"input"}, kSemantic{"semantic"}, kTechniqueCommon{"technique_common"}, kAccessor{"accessor"},
        kCount{"count"}, kStride{"stride"}, kOffset{"offset"}, kFloatArray{"float_array"};
};

// An attribute's value, empty when the element has none.
// Valid until the next Attribute or Text of the same reader.
inline const char* OzmColladaAttr(OzmXmlElement element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? value : "";
}

inline const char* OzmColladaAttr(OzmXmlElement element, const OzmXmlName& name)
{
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// text in double quotes, as messages name ids and targets.
inline OzmString OzmColladaQuoted(const char* text)
{
    OzmString quoted("\"");
    quoted += text ? text : "";
    quoted += "\"";
    return quoted;
}

// ---- Numbers ------------------------------------------------------------------

// One real at text, after blanks: a sign, digits with an optional point
// and fraction, an optional exponent. The nearest double, the sign kept:
// beyond the range of a double it is an infinity, below it a zero. "inf"
// and "nan" are no numbers here. The first byte after the number, or null
// (value 0) when there is none.
const char* OzmColladaReadReal(const char* text, const char* end, double& value);

// One decimal integer at text, after blanks, with an optional sign. Null
// when there is none; a number outside 32 bits sets overflow (value 0) and
// answers the byte after it.
const char* OzmColladaReadInt(const char* text, const char* end, int& value, bool& overflow);

// The first token of text between blanks, trimmed; empty when none.
std::string_view OzmColladaFirstToken(std::string_view text);
// text without blanks at either end.
std::string_view OzmColladaTrim(std::string_view text);

// Every number of text appended to values; at most maxCount of them
// (values beyond are an error). False, with why, at a token that is not a
// number or an integer outside 32 bits. Room is reserved for no more than
// the text can hold.
bool OzmColladaReadReals(std::string_view text, OzmArray<double>& values, int maxCount, OzmString& why);
bool OzmColladaReadInts(std::string_view text, OzmArray<int>& values, OzmString& why);

// An attribute as a 32-bit integer: false when absent; when present and
// not such an integer, false with bad set.
bool OzmColladaAttributeInt(OzmXmlElement element, const char* name, int& value, bool* bad = nullptr);
bool OzmColladaAttributeInt(OzmXmlElement element, const OzmXmlName& name, int& value, bool* bad = nullptr);

// Up to count finite numbers of the element's text into out, stopping at
// the first token that is none; how many were read.
int OzmColladaReadNumbers(OzmXmlElement element, double* out, int count);

// ---- References -----------------------------------------------------------------

// The part of a "#id" reference after its first '#', and the part before it
// in document; both empty when there is no '#'.
OzmString OzmColladaUrlId(const char* url, OzmString* document = nullptr);

// The %XX escapes of text decoded into out. False (out empty) on a broken
// escape or one that decodes to a NUL byte, which would cut the name short.
bool OzmColladaDecodeUri(std::string_view text, OzmString& out);

// ---- Sources ---------------------------------------------------------------------

// One <source>: the numbers of its <float_array> and how its accessor reads
// them. Item i, component c is value mOffset + i * mStride + c.
struct OzmColladaSource : public OzmHookAllocated
{
    OzmString mId;
    int mCount = 0;
    int mStride = 1;
    int mOffset = 0;
    // The array's own "count" divided by the accessor's differs from the
    // stride: the array holds more or fewer items than the accessor says.
    bool mMismatch = false;
    OzmArray<double> mValues;

    // components values of item i into out, then fill up to width.
    void Read(int item, int components, int width, double fill, double* out) const;
};

// Reads source into out. False, with why, when the structure is broken:
// an array "count" above the numbers present, a negative count or offset,
// a stride below 1, an accessor reaching past the numbers.
bool OzmColladaReadSource(OzmXmlElement source, OzmColladaSource& out, OzmString& why);

// Names between blanks, as views into a copy of their text: they hold as
// long as the list does, whatever the document is asked after.
class OzmColladaNames
{
public:
    OzmColladaNames() = default;
    OzmColladaNames(const OzmColladaNames&) = delete;
    OzmColladaNames& operator=(const OzmColladaNames&) = delete;

    // The names of text in place of those held; false, with the first
    // maxCount kept, when it holds more.
    bool Read(std::string_view text, OzmInt64 maxCount = INT32_MAX);
    void Clear();
    int GetCount() const { return mNames.GetCount(); }
    std::string_view GetAt(int index) const { return mNames.GetAt(index); }

private:
    OzmString mText;
    OzmArray<std::string_view> mNames;
};

// ---- Mesh geometry -------------------------------------------------------------

// What a layer input fills, with the components read per item.
enum EOzmColladaLayerKind
{
    eOzmColladaNormal,
    eOzmColladaColor,
    eOzmColladaUV,
    eOzmColladaTangent,
    eOzmColladaBinormal,
    eOzmColladaUnknown
};
// The kind of a semantic ("NORMAL", "UV" and "TEXCOORD", ...), compared
// exactly; components 0 for eOzmColladaUnknown.
EOzmColladaLayerKind OzmColladaSemanticKind(const char* semantic, int& components);

// The values of one layer element and, by polygon vertex, its indices.
struct OzmColladaLayerData : public OzmHookAllocated
{
    EOzmColladaLayerKind mKind = eOzmColladaUnknown;
    int mLayer = 0;            // the layer number ("set")
    bool mByPoint = false;     // from <vertices>: one item per control point
    int mWidth = 0;            // doubles per item: 2 or 4
    OzmArray<double> mValues;  // mWidth doubles per item
    OzmArray<int> mIndices;    // by polygon vertex: one per corner so far
    // The sources whose values were appended, and where each begins.
    OzmArray<const OzmColladaSource*> mSources;
    OzmArray<int> mSourceBases;

    int ItemCount() const { return mWidth ? mValues.GetCount() / mWidth : 0; }
};

// A polyline set read from <lines> or <linestrips>.
struct OzmColladaLineData
{
    OzmArray<int> mIndices;
    OzmArray<int> mEndPoints;  // positions in mIndices that end a polyline
    bool mPresent = false;
};

// The geometry of one <mesh>, ready to be built into a mesh and lines.
struct OzmColladaMeshData
{
    OzmColladaMeshData() = default;
    ~OzmColladaMeshData();
    OzmColladaMeshData(const OzmColladaMeshData&) = delete;
    OzmColladaMeshData& operator=(const OzmColladaMeshData&) = delete;

    OzmArray<double> mPoints;  // x, y, z per control point
    int PointCount() const { return mPoints.GetCount() / 3; }
    bool mHasPrimitives = false;

    // Polygons: the first corner of each, its material, and the control
    // point of every corner.
    OzmArray<int> mPolygonStarts;
    OzmArray<int> mPolygonMaterials;
    OzmArray<int> mCorners;
    int PolygonCount() const { return mPolygonStarts.GetCount(); }
    int PolygonSize(int polygon) const;

    // How the material element maps: none, one material for all, or by
    // polygon (mPolygonMaterials).
    enum EMaterials
    {
        eNoMaterials,
        eAllSame,
        eByPolygon
    };
    EMaterials mMaterialMapping = eNoMaterials;
    int mAllSameMaterial = 0;

    OzmArray<OzmColladaLayerData*> mLayers;  // owned
    int mLayerCount = 1;                     // layers the mesh needs

    OzmColladaLineData mLines;       // from <lines>
    OzmColladaLineData mLineStrips;  // from <linestrips>

    // The layer element of a kind in a layer, made when missing.
    OzmColladaLayerData* LayerData(EOzmColladaLayerKind kind, int layer, bool byPoint);
};

// Reads the <mesh> element of a geometry whose id is geometryId. symbols
// are the material symbols bound by the instance, in the node's material
// order. False when the mesh cannot be kept (the reason told through
// messages); lines read before the failure stay in out.
bool OzmColladaParseMesh(OzmXmlElement mesh, const char* geometryId, const OzmArray<const char*>& symbols,
                         OzmColladaMeshData& out, OzmColladaMessages& messages);

// ---- Nodes -------------------------------------------------------------------

// A material an instance binds: the symbol its geometry uses and the id
// of the material (the part after '#' of its target, when it has one).
struct OzmColladaBinding
{
    OzmString mSymbol, mTarget;
};

// One child of a node's <extra> <technique> that the scene acts on, in
// document order. Which ones depend on the technique's profile.
struct OzmColladaExtraItem
{
    enum EKind
    {
        eVisibility,  // mValue
        eTarget,      // the id of a look-at target node, in mText
        eUnsupported  // an element the profile does not hold, named by mText
    };
    EKind mKind = eUnsupported;
    double mValue = 0.0;
    OzmString mText;
};

// A <technique> of a node's <extra>: FCOLLADA and KRT visibility, OZM
// look-at targets; any other profile is not known and holds no items.
struct OzmColladaTechnique
{
    OzmString mProfile;
    bool mKnown = false;
    std::vector<OzmColladaExtraItem> mItems;
};

// One child element of a <node>, in document order, as the scene reads it.
struct OzmColladaNodeItem
{
    enum EKind
    {
        // Transforms, with their numbers.
        eTranslate,
        eRotate,
        eScale,
        eMatrix,
        eLookAt,
        eSkew,
        ePerspective,
        eInstanceGeometry,
        eInstanceController,
        eInstanceLight,
        eInstanceCamera,
        eInstanceNode,
        eNode,
        eExtra,
        eAsset,
        eBoundingBox,
        eUnknown
    };
    EKind mKind = eUnknown;
    // The element's name where the kind does not tell it (skew,
    // perspective, bounding box, unknown): messages name it.
    OzmString mName;
    OzmString mSid;  // transforms
    OzmString mUrl;  // instances
    // The numbers of a translate (3), rotate (axis and angle), scale (3),
    // matrix (16, by rows) or lookat (9), where the text holds none the
    // identity's: zeros, ones for a scale, the unit matrix. mValueCount of
    // them were in the text.
    double mValues[16] = {};
    int mValueCount = 0;
    // An instance of geometry or a controller: whether it has a
    // <bind_material> technique, and its bindings in order.
    bool mBindsMaterials = false;
    std::vector<OzmColladaBinding> mBindings;
    // An <extra>: its techniques in order.
    std::vector<OzmColladaTechnique> mTechniques;
    // A nested <node>: its index in the node's mChildren.
    int mChild = -1;
};

// A <node> with its subtree: its attributes and its children in order.
struct OzmColladaNodeData
{
    OzmString mName, mId, mSid, mLayer;
    long mLine = 0;       // where it starts in the file
    bool mJoint = false;  // type "JOINT"
    // Nested nodes below the depth the parse was given are left out: such
    // a node holds its attributes and no items.
    bool mCut = false;
    std::vector<OzmColladaNodeItem> mItems;
    std::vector<OzmColladaNodeData> mChildren;

    // The first <lookat>, or null.
    const OzmColladaNodeItem* LookAt() const;
};

// Reads node and its subtree into out (emptied first), nodes nested
// deeper than maxDepth below it cut.
void OzmColladaParseNode(OzmXmlElement node, OzmColladaNodeData& out, int maxDepth = 256);

// ---- Cameras and lights -------------------------------------------------------

// One parameter element: its sid and its first three numbers (zeros where
// the text holds none).
struct OzmColladaParam
{
    OzmString mName;  // the element's
    OzmString mSid;
    double mValues[3] = {};

    const char* Name() const { return mName.Buffer(); }
    bool Is(const char* name) const { return mName == name; }
};

// An element holding parameters, by its name, and each of its children.
struct OzmColladaParamGroup
{
    OzmString mName;
    std::vector<OzmColladaParam> mParams;

    const char* Name() const { return mName.Buffer(); }
    bool Is(const char* name) const { return mName == name; }
};

// A <camera>: its projections (the children of <optics>'s
// <technique_common>) and the parameters of every <technique> of <optics>.
struct OzmColladaCameraData
{
    OzmString mId, mName;
    bool mHasOptics = false;
    bool mHasCommon = false;
    std::vector<OzmColladaParamGroup> mProjections;
    std::vector<OzmColladaParam> mTechniqueParams;
};
void OzmColladaParseCamera(OzmXmlElement camera, OzmColladaCameraData& out);

// A <light>: its kinds (the children of <technique_common>) and the
// parameters of its first VASKO <technique>.
struct OzmColladaLightData
{
    OzmString mId, mName;
    bool mHasCommon = false;
    std::vector<OzmColladaParamGroup> mKinds;
    std::vector<OzmColladaParam> mVaskoParams;
};
void OzmColladaParseLight(OzmXmlElement light, OzmColladaLightData& out);
