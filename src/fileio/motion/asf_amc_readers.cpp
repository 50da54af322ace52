/*
 * Builds scene nodes from an Acclaim skeleton and puts its motion on them as curves. The ASF
 * reader parses the skeleton, makes limb nodes for its bones and leaves the skeleton in the import
 * record of the IO settings. The AMC reader fetches it from there, so the ASF file has to be read
 * first with the same settings; it fills the bones with keys and adds a take. Both go through
 * OzmAsfBindOrBuildNodes, which walks the bones and either reuses a node found by name or builds
 * one. MakeCurves then turns held keys into curves and empties the bones.
 */
#include "fileio/motion/asf_amc_readers.h"

#include <cstring>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/euler.h"
#include "base/path_utils.h"
#include "fileio/assemble/skeleton_scene_builder.h"
#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"
#include "fileio/read/read_report.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
constexpr const char* kNoSkeleton = "No ASF skeleton: import the .asf file first with the same IO settings";

// The options of one Acclaim reader group ("Acclaim_ASF" or "Acclaim_AMC").
struct AcclaimOptions
{
    bool mReferenceNode;
    bool mDummies;
    bool mLimits;
    // Where the rest pose lives: with mBaseT the rest offset is in the node's rotation offset,
    // with mBaseR the rest orientation is in its pre-rotation. Otherwise they are part of the
    // local translation and rotation.
    bool mBaseT;
    bool mBaseR;
};

std::string OptionPath(const char* group, const char* name)
{
    return std::string("Import|AdvOptGrp|FileFormat|") + group + "|" + name;
}

AcclaimOptions ReadOptions(const OzmIOSettings* settings, const char* group)
{
    // Every option is on when there are no settings or the property is not there. That differs
    // from the option step below, which turns dummies and limits off.
    AcclaimOptions options{true, true, true, true, true};
    if (!settings) return options;
    options.mReferenceNode = settings->GetBoolProp(OptionPath(group, "MotionCreateReferenceNode").c_str(), true);
    options.mDummies = settings->GetBoolProp(OptionPath(group, "MotionDummyNodes").c_str(), true);
    options.mLimits = settings->GetBoolProp(OptionPath(group, "MotionLimits").c_str(), true);
    options.mBaseT = settings->GetBoolProp(OptionPath(group, "MotionBaseTInOffset").c_str(), true);
    options.mBaseR = settings->GetBoolProp(OptionPath(group, "MotionBaseRInPrerotation").c_str(), true);
    return options;
}

// What the option steps of both readers choose.
void WriteOptionStepChoices(OzmIOSettings* settings, const char* group)
{
    // Overwrites what was set before, so a caller who wants other choices has to set them after
    // the option step.
    if (!settings) return;
    settings->SetBoolProp(OptionPath(group, "MotionCreateReferenceNode").c_str(), true);
    settings->SetBoolProp(OptionPath(group, "MotionDummyNodes").c_str(), false);
    settings->SetBoolProp(OptionPath(group, "MotionLimits").c_str(), false);
    settings->SetBoolProp(OptionPath(group, "MotionBaseTInOffset").c_str(), true);
    settings->SetBoolProp(OptionPath(group, "MotionBaseRInPrerotation").c_str(), true);
}

void SetDouble3(OzmPropertyDouble3& property, const OzmVector4& v)
{
    OzmDouble3 value(v[0], v[1], v[2]);
    property.Set(&value, eOzmDouble3);
}

// The AMC reader finds the ASF reader's reference node by this name, so both have to form it here.
// A skeleton without a name gives "ASF:reference".
std::string ReferenceName(const OzmAsfSkeleton& skeleton)
{
    return (skeleton.mName.empty() ? std::string("ASF") : skeleton.mName) + ":reference";
}

OzmNode* NewLimbNode(OzmScene& scene, const char* name)
{
    OzmNode* node = OzmNode::Create(&scene, name);
    if (!node) return nullptr;
    // FindBoneChild accepts only nodes with a skeleton attribute, so this attribute is what lets a
    // later motion bind to the node.
    if (OzmSkeleton* skeleton = OzmSkeleton::Create(&scene, ""))
    {
        skeleton->SetSkeletonType(OzmSkeleton::eLimbNode);
        node->SetNodeAttribute(skeleton);
    }
    return node;
}

// The node's place and orientation at rest: in its rotation offset and
// pre-rotation, or (without them) in the rest values ApplyToNode writes.
void SetNodeTransform(OzmAsfBone& bone, OzmNode& node, bool baseT, bool baseR)
{
    const OzmAMatrix& toParent = bone.mParent ? bone.mParentAxisInverse : OzmAMatrix::sIdentity;
    // The root's place is its position. It is stored in the bone as the offset, so the line below
    // handles root and child bones alike.
    if (!bone.mParent && baseT) bone.mOffset = OzmVector4(bone.mPosition[0], bone.mPosition[1], bone.mPosition[2], 0.0);
    const OzmVector4 offset = toParent.MultT(OzmVector4(bone.mOffset[0], bone.mOffset[1], bone.mOffset[2], 0.0));
    OzmVector4 orientation;
    // The rest orientation relative to the parent: a bone turned 90 degrees about z under a parent
    // turned 30 gives 60. It is split in XYZ order whatever the bone's own order, which is set on
    // the node for its rotation channels.
    OzmMatrixToEuler(toParent * bone.mAxisMatrix, orientation, OzmEuler::eOrderXYZ);
    node.SetRotationActive(true);
    node.SetRotationOrder(OzmNode::eSourcePivot, EOzmRotationOrder(bone.GetRotationOrder()));
    if (baseT) node.SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(offset[0], offset[1], offset[2], 0.0));
    if (baseR)
        node.SetPreRotation(OzmNode::eSourcePivot, OzmVector4(orientation[0], orientation[1], orientation[2], 0.0));
}

// The file's limits as node limits (translation with the base translation
// in the offset, rotation with the base rotation in the pre-rotation).
void SetNodeLimits(const OzmAsfBone& bone, OzmNode& node, bool baseT, bool baseR)
{
    OzmNodeLimitsEditor editor(&node);
    const int kinds[2] = {OzmNodeLimitsEditor::eTranslation, OzmNodeLimitsEditor::eRotation};
    // Dof codes of x, y, z per kind.
    const int codes[2][3] = {{eAsfTx, eAsfTy, eAsfTz}, {eAsfRx, eAsfRy, eAsfRz}};
    // The file's limits count from the rest pose. They fit the local channels only when the rest
    // value is kept out of them, so a kind without its base option gets no limits.
    const bool wanted[2] = {baseT, baseR};
    for (int kind = 0; kind < 2; ++kind)
    {
        if (!wanted[kind]) continue;
        bool any = false;
        for (int axis = 0; axis < 3; ++axis)
            any = any || bone.mMinSet[codes[kind][axis]] || bone.mMaxSet[codes[kind][axis]];
        // A kind with no bound in the file leaves the node's limits untouched and inactive.
        if (!any) continue;
        OzmLimits& limits = kind == 0 ? node.GetTranslationLimits() : node.GetRotationLimits();
        // Active, and no more: the editor's switch would also keep the
        // pre-rotation, which holds the bone's base rotation, for the
        // limits alone.
        limits.SetActive(true);
        OzmVector4 low;
        OzmVector4 high;
        for (int axis = 0; axis < 3; ++axis)
        {
            const int code = codes[kind][axis];
            low[axis] = bone.mMin[code];
            high[axis] = bone.mMax[code];
        }
        // Each bound is switched by itself. If the file gives only a minimum for rx, the x minimum
        // is active and the x maximum is not, although a value is stored for both.
        limits.SetMinActive(bone.mMinSet[codes[kind][0]], bone.mMinSet[codes[kind][1]], bone.mMinSet[codes[kind][2]]);
        limits.SetMaxActive(bone.mMaxSet[codes[kind][0]], bone.mMaxSet[codes[kind][1]], bone.mMaxSet[codes[kind][2]]);
        editor.SetMin(kinds[kind], low);
        editor.SetMax(kinds[kind], high);
    }
}

bool Increasing(const std::vector<OzmTime>& times)
{
    // Strict: two equal times fail, while an empty list or a single time passes.
    for (size_t k = 1; k < times.size(); ++k)
        if (!(times[k - 1] < times[k])) return false;
    return true;
}

// Curves of the bone's held keys on node in layer, filtered as the legacy
// curve settings ask; a channel the filters leave empty gives its first
// value to the rest value instead. The bone lets go of its keys.
bool MakeCurves(OzmAsfBone& bone, OzmNode& node, OzmAnimLayer& layer)
{
    const size_t count = bone.mKeyTimes.size();
    // Bones without dofs and motions of fewer than two frames end here, which is no failure.
    if (count == 0) return true;
    unsigned channels = 0;
    // The x values speak for the group, since AddFrameKeys adds x, y and z together.
    if (!bone.mKeyValues[0].empty()) channels |= OzmNodeChannelCurves::kTranslation;
    if (!bone.mKeyValues[3].empty()) channels |= OzmNodeChannelCurves::kRotation;
    OzmNodeChannelCurves curves;
    // A failed Begin does not stop the work: the keys are still let go at the end, and the failure
    // is returned there.
    const bool made = curves.Begin(node, layer, channels, 0);
    // The order follows mKeyValues, translation in 0 to 2 and rotation in 3 to 5; the suffixes
    // below and the group * 3 indexing depend on it.
    static const OzmNodeChannelCurves::EChannel kChannels[6] = {
        OzmNodeChannelCurves::eTranslationX, OzmNodeChannelCurves::eTranslationY, OzmNodeChannelCurves::eTranslationZ,
        OzmNodeChannelCurves::eRotationX,    OzmNodeChannelCurves::eRotationY,    OzmNodeChannelCurves::eRotationZ};
    static const char* const kSuffixes[6] = {"_tx", "_ty", "_tz", "_rx", "_ry", "_rz"};
    // Unrolled here on the held values, which is what the unroll filter
    // does to fresh curves keyed at increasing times.
    const bool unrolled = VFCurveSettings::GetRotationFilter() == 2 &&
                          curves.IsFresh(OzmNodeChannelCurves::kRotation) && bone.mKeyValues[3].size() == count &&
                          bone.mKeyValues[4].size() == count && bone.mKeyValues[5].size() == count &&
                          Increasing(bone.mKeyTimes);
    // Changes the held angles in place before they become keys. The size tests above matter
    // because count values are read from each of the three arrays.
    if (unrolled)
        OzmUnrollKeyValues(bone.mKeyValues[3].data(), bone.mKeyValues[4].data(), bone.mKeyValues[5].data(), count,
                           bone.GetRotationOrder());
    // Each channel goes in as one run (the curves then fill their key
    // blocks straight from the held values).
    std::vector<OzmInt64> times(count);
    for (size_t k = 0; k < count; ++k) times[k] = bone.mKeyTimes[k].Get();
    // A group the bone has no dofs for is empty, so its size differs from count and it is passed
    // over.
    for (int c = 0; c < 6; ++c)
        if (bone.mKeyValues[c].size() == count)
            curves.AddKeys(kChannels[c], int(count), times.data(), bone.mKeyValues[c].data());
    curves.End();
    for (int c = 0; c < 6; ++c)
        if (OzmAnimCurve* curve = curves.GetCurve(kChannels[c])) curve->SetName((bone.mName + kSuffixes[c]).c_str());

    for (int group = 0; group < 2; ++group)
    {
        OzmAnimCurve* three[3] = {curves.GetCurve(kChannels[group * 3]), curves.GetCurve(kChannels[group * 3 + 1]),
                                  curves.GetCurve(kChannels[group * 3 + 2])};
        // The filters work on three axes together, so a group without all its curves is left as it
        // is.
        if (!three[0] || !three[1] || !three[2]) continue;
        if (group == 1)
        {
            const int filter = VFCurveSettings::GetRotationFilter();
            // The slower way, for curves that were not fresh or for times that do not increase,
            // such as a frame number that appears twice.
            if (filter == 2 && !unrolled)
            {
                OzmAnimCurveFilterUnroll unroll;
                unroll.SetRotationOrder(bone.GetRotationOrder());
                unroll.Apply(three, 3);
            }
        }
        if (!VFCurveSettings::GetConstantKeyReduction()) continue;
        float first[3];
        // Taken before the reducer runs, because a curve it empties has no key left to ask. A
        // rotation x held at 5 throughout then ends up as rest value 5.
        for (int axis = 0; axis < 3; ++axis) first[axis] = three[axis]->KeyGetValue(0);
        // The first and last frames keep their keys, as in the other
        // motion readers.
        OzmAnimCurveFilterConstantKeyReducer reducer;
        reducer.SetKeepFirstAndLastKeys(true);
        reducer.Apply(three, 3);
        OzmVector4& rest = group == 0 ? bone.mRestTranslation : bone.mRestRotation;
        for (int axis = 0; axis < 3; ++axis)
            if (three[axis]->KeyGetCount() == 0) rest[axis] = first[axis];
    }
    // The skeleton stays in the import record after this read, so the keys would otherwise stay
    // with it.
    bone.mKeyTimes.clear();
    for (auto& values : bone.mKeyValues) values.clear();
    return made;
}

// The rest values and the held keys onto node.
bool ApplyToNode(OzmAsfBone& bone, OzmNode& node, OzmAnimLayer* layer)
{
    bool ok = true;
    // Has to come before the rest values are written, since MakeCurves may replace them for
    // channels whose curves were emptied. The ASF reader passes no layer and gets the rest pose
    // alone.
    if (layer) ok = MakeCurves(bone, node, *layer);
    SetDouble3(node.LclTranslation, bone.mRestTranslation);
    SetDouble3(node.LclRotation, bone.mRestRotation);
    // The curve nodes start from the rest values too.
    OzmAnimCurveNode* curveNodes[2] = {layer ? node.LclTranslation.GetCurveNode(layer, false) : nullptr,
                                       layer ? node.LclRotation.GetCurveNode(layer, false) : nullptr};
    const OzmVector4* rest[2] = {&bone.mRestTranslation, &bone.mRestRotation};
    // The false above asks for existing curve nodes only; a property without one in this layer is
    // skipped.
    for (int group = 0; group < 2; ++group)
        if (curveNodes[group])
            for (int axis = 0; axis < 3; ++axis) curveNodes[group]->SetChannelValue(axis, (*rest[group])[axis]);
    return ok;
}

// A node for bone below parent with its transform, limits and keys; an end
// node below a leaf of some length.
OzmNode* BuildNode(OzmAsfBone& bone, OzmScene& scene, OzmNode& parent, OzmAnimLayer* layer, bool limits, bool baseT,
                   bool baseR, bool& ok)
{
    OzmNode* node = NewLimbNode(scene, bone.mName.c_str());
    // The caller gets null and does not go on to this bone's children.
    if (!node)
    {
        ok = false;
        return nullptr;
    }
    SetNodeTransform(bone, *node, baseT, baseR);
    if (limits) SetNodeLimits(bone, *node, baseT, baseR);
    // Follows the offset, pre-rotation and limits, so that the properties take over their final
    // values.
    node->SyncPropertiesFromPivotData();
    if (!ApplyToNode(bone, *node, layer)) ok = false;
    parent.AddChild(node);
    // A leaf has no child node to show where it ends, so an extra node marks its tip.
    if (bone.mChildren.empty() && bone.mLength > 0.0)
    {
        const std::string endName = bone.mName + "_End";
        if (OzmNode* end = NewLimbNode(scene, endName.c_str()))
        {
            // The position is turned into the bone's own axes, in which its child node is placed.
            // With the bone turned 90 degrees about z, (0, 5, 0) becomes (5, 0, 0).
            const OzmVector4 tip =
                bone.mAxisInverse.MultT(OzmVector4(bone.mPosition[0], bone.mPosition[1], bone.mPosition[2], 0.0));
            // The same choice of place as for the bones in SetNodeTransform.
            if (baseT)
            {
                end->SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(tip[0], tip[1], tip[2], 0.0));
                end->SyncPropertiesFromPivotData();
            }
            else
                SetDouble3(end->LclTranslation, tip);
            node->AddChild(end);
        }
        else
            ok = false;
    }
    return node;
}

// The direct child of parent named name that has a skeleton attribute.
OzmNode* FindBoneChild(OzmNode& parent, const std::string& name)
{
    // The first match in child order wins, and the name has to agree in letter case. A node of
    // that name without a skeleton attribute is passed over.
    const int count = parent.GetChildCount();
    for (int i = 0; i < count; ++i)
    {
        OzmNode* child = parent.GetChild(i);
        if (child && name == child->GetName() && child->GetSkeleton()) return child;
    }
    return nullptr;
}
}  // namespace

// Bound nodes receive only rest values and curves; their offset, pre-rotation and limits stay as
// they are. The held keys therefore have to be made with the base options those nodes were built
// with. A failure at one bone does not stop the others, but makes the result false.
bool OzmAsfBindOrBuildNodes(OzmAsfSkeleton& skeleton, OzmScene& scene, OzmNode& parent, OzmAnimLayer* layer,
                            bool limits, bool baseTInOffset, bool baseRInPreRotation, bool bind, OzmNode** rootNode)
{
    OzmAsfBone* root = skeleton.GetRoot();
    if (rootNode) *rootNode = nullptr;
    if (!root) return false;
    bool ok = true;
    // (bone, the node its node goes below, bound): parents first; a bone
    // below a built node is built too.
    struct Step
    {
        OzmAsfBone* mBone;
        OzmNode* mParent;
        bool mBind;
    };
    std::vector<Step> stack;
    OzmNode* found = bind ? parent.FindChild(root->mName.c_str(), true) : nullptr;
    // If the root is not found below parent, the whole skeleton is built new there.
    if (found && found->GetParent())
        stack.push_back({root, found->GetParent(), true});
    else
        stack.push_back({root, &parent, false});
    while (!stack.empty())
    {
        const Step step = stack.back();
        stack.pop_back();
        OzmAsfBone& bone = *step.mBone;
        // The root was already searched for above; the other bones are looked for only among the
        // direct children of their parent's node.
        OzmNode* node = step.mBind ? (&bone == root ? found : FindBoneChild(*step.mParent, bone.mName)) : nullptr;
        const bool bound = node != nullptr;
        // ApplyToNode stands before the && so that it still runs after an earlier bone has failed.
        if (bound)
            ok = ApplyToNode(bone, *node, layer) && ok;
        else
            node = BuildNode(bone, scene, *step.mParent, layer, limits, baseTInOffset, baseRInPreRotation, ok);
        // Without a node there is nothing to hang the children on, so this branch ends; ok is
        // already false.
        if (!node) continue;
        if (&bone == root && rootNode) *rootNode = node;
        // Pushed in reverse because the stack gives back the last one first: children A, B, C are
        // handled as A, B, C, which keeps their order below a built node.
        for (auto child = bone.mChildren.rbegin(); child != bone.mChildren.rend(); ++child)
            stack.push_back({*child, node, bound});
    }
    return ok;
}

// ---- Shared reader operations ------------------------------------------------------------

OzmMotionTextReader::~OzmMotionTextReader()
{
    // FileClose without an open file sets a failure status, hence the test here and in FileOpen.
    if (mFile) FileClose();
}

bool OzmMotionTextReader::FileOpen(const char* fileName)
{
    if (mFile) FileClose();
    // Held locally until the open has worked. After a failed open mFile stays null, and the other
    // methods take a set mFile to mean an open file.
    std::unique_ptr<OzmMotionTextFile> file(NewFile());
    file->SetIOSettings(GetIOSettings());
    if (!fileName || !file->Open(fileName, "r"))
    {
        file->Close();
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mFile = std::move(file);
    mFileName = fileName;
    return true;
}

bool OzmMotionTextReader::FileClose()
{
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mFile->Close();
    mFile.reset();
    mFileName = "";
    return true;
}

void OzmMotionTextReader::GetReadStop(OzmReadStop& stop) const
{
    // The base reader's answer goes first; the place in the text file is used only when it knows
    // none.
    OzmReader::GetReadStop(stop);
    if (!stop.Known() && mFile) mFile->TellPlace(stop);
}

OzmMotionFrameRate* OzmMotionTextReader::ImportRecord() const
{
    // The record is part of the IO settings. That is how two readers with the same settings share
    // a skeleton, and why there is no record without settings.
    OzmIOSettings* settings = const_cast<OzmMotionTextReader*>(this)->GetIOSettings();
    return settings ? &settings->mImportMotion : nullptr;
}

void OzmMotionTextReader::TellDuplicates(OzmReadReport& report, const OzmString& names)
{
    OzmString text("Duplicate names found:");
    text += names;
    report.Notice(text.Buffer());
}

// ---- ASF ---------------------------------------------------------------------------------------

bool OzmReaderAsf::GetReadOptions(bool)
{
    // This step needs an open file but reads nothing from it; it only writes the option choices.
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    WriteOptionStepChoices(GetIOSettings(), "Acclaim_ASF");
    return true;
}

bool OzmReaderAsf::ReadInto(OzmScene& into)
{
    OzmScene* scene = &into;
    const AcclaimOptions options = ReadOptions(GetIOSettings(), "Acclaim_ASF");
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmMotionNoticeScope notices(*mFile, report);
    // Owned here until the record takes it at the end. An early return frees it and leaves a
    // skeleton the record already holds in place.
    std::unique_ptr<OzmAsfSkeleton> skeleton(new OzmAsfSkeleton());
    if (!static_cast<OzmAsfFile*>(mFile.get())->Parse(*skeleton, options.mDummies, options.mBaseT, options.mBaseR))
    {
        GetStatus().SetCode(OzmStatus::eInvalidFile, kCorrupted);
        return false;
    }
    OzmNode* sceneRoot = scene->GetRootNode();
    // Built below a holder node first, then moved where it belongs.
    OzmNode* holder = sceneRoot ? OzmNode::Create(scene, "") : nullptr;
    OzmNode* rootNode = nullptr;
    if (!holder ||
        !OzmAsfBindOrBuildNodes(*skeleton, *scene, *holder, nullptr, options.mLimits, options.mBaseT, options.mBaseR,
                                false, &rootNode) ||
        !rootNode)
    {
        if (holder) holder->Destroy(false);
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    OzmString duplicates;
    // True means every name is unique. Repeated names are refused, because the AMC reader finds
    // its nodes by name.
    if (!ListDuplicateNodeNames(rootNode, duplicates))
    {
        TellDuplicates(report, duplicates);
        holder->RemoveChild(rootNode);
        holder->Destroy(false);
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    OzmNode* target = sceneRoot;
    // If the reference node cannot be made, the skeleton goes directly below the scene root.
    if (options.mReferenceNode)
    {
        const std::string name = ReferenceName(*skeleton);
        if (OzmNode* reference = OzmNode::Create(scene, name.c_str()))
        {
            sceneRoot->AddChild(reference);
            target = reference;
        }
    }
    // The root moves to its target before the holder is destroyed.
    target->AddChild(rootNode);
    holder->Destroy(false);
    // Ownership passes to the record, where the AMC reader looks for it. Without IO settings the
    // skeleton is freed on return and no motion can be read onto it.
    if (OzmMotionFrameRate* record = ImportRecord()) record->SetSkeleton(skeleton.release(), true);
    return true;
}

// ---- AMC ---------------------------------------------------------------------------------------

bool OzmReaderAmc::FileOpen(const char* fileName)
{
    // The options belong to one file, so opening another makes ReadInto scan again.
    mOptionsRead = false;
    return OzmMotionTextReader::FileOpen(fileName);
}

bool OzmReaderAmc::GetReadOptions(bool)
{
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    OzmMotionFrameRate* record = ImportRecord();
    if (!record) return false;
    // The held skeleton is what this file animates: it stays.
    record->Init(0, true);
    WriteOptionStepChoices(GetIOSettings(), "Acclaim_AMC");
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmMotionNoticeScope notices(*mFile, report);
    // Puts the rate into the record and the start and frame count into the settings. It runs after
    // the record's Init so that the values found in the file are the ones that remain.
    if (!static_cast<OzmAmcFile*>(mFile.get())->ScanHeader(*record))
    {
        GetStatus().SetCode(OzmStatus::eInvalidFile, "File is corrupted");
        return false;
    }
    // Set only after a good scan; after a failed one ReadInto tries the step again.
    mOptionsRead = true;
    return true;
}

OzmString OzmReaderAmc::MakeTakeName(OzmScene& scene, const char* fileName)
{
    const OzmString base = OzmPathUtils::GetFileName(fileName ? fileName : "", false);
    OzmString name = base;
    // Counts up until the name is free: with takes "walk" and "walk 1" in the scene, the base
    // "walk" becomes "walk 2".
    for (int n = 1; scene.HasAnimStack(name.Buffer()); ++n)
    {
        name = base;
        name += " ";
        name += std::to_string(n).c_str();
    }
    return name;
}

bool OzmReaderAmc::ReadInto(OzmScene& into)
{
    OzmScene* scene = &into;
    // Runs the option step if the caller has not. If the caller has, options changed since then
    // are kept, as a second run would overwrite them.
    if (!mOptionsRead && !GetReadOptions(true)) return false;
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmMotionNoticeScope notices(*mFile, report);
    OzmMotionFrameRate* record = ImportRecord();
    // The record may hold no skeleton or one of another type; the cast gives null for both.
    OzmAsfSkeleton* skeleton = record ? dynamic_cast<OzmAsfSkeleton*>(record->GetSkeleton()) : nullptr;
    if (!skeleton)
    {
        GetStatus().SetCode(OzmStatus::eFailure, kNoSkeleton);
        // The missing skeleton is not tied to any line of this file.
        ReadStop().Placeless();
        return false;
    }
    OzmIOSettings* settings = GetIOSettings();
    const AcclaimOptions options = ReadOptions(settings, "Acclaim_AMC");
    OzmAmcFile& file = *static_cast<OzmAmcFile*>(mFile.get());
    if (!file.ReadMotion(*skeleton, *record, options.mBaseT, options.mBaseR))
    {
        GetStatus().SetCode(OzmStatus::eInvalidFile, kCorrupted);
        return false;
    }
    // A motion without frames is noted but is no error; the take is still made.
    if (file.GetFramesRead() == 0) NoteNothingRecognised("AMC motion");
    if (const OzmAmcFile::ShortLine& cut = file.GetFirstShortLine(); cut.mLine > 0)
    {
        // Read as the format reads it (the missing values as 0), and told.
        const std::string why = "bone \"" + cut.mBone + "\" has " + std::to_string(cut.mValues) + " of its " +
                                std::to_string(cut.mDofs) + " values";
        report.WarningAtLine(cut.mLine, "Values missing, the file may be cut short", why.c_str());
    }
    // The take is made only after the motion has been read, so a broken file does not leave an
    // empty one in the scene.
    const OzmString take = MakeTakeName(*scene, mFileName.Buffer());
    OzmAnimLayer* layer = OzmReadTakeLayer(*scene, take.Buffer());
    if (!layer)
    {
        // The record keeps the skeleton after this failure, so the keys just read have to be
        // dropped by hand.
        skeleton->ClearKeys();
        GetStatus().SetCode(OzmStatus::eFailure, "");
        return false;
    }
    OzmNode* sceneRoot = scene->GetRootNode();
    OzmNode* parent = sceneRoot;
    if (options.mReferenceNode && sceneRoot)
    {
        const std::string name = ReferenceName(*skeleton);
        // Normally the node the ASF reader made. A new one is made when it is missing, and if that
        // fails the scene root stays the parent.
        OzmNode* reference = sceneRoot->FindChild(name.c_str(), true);
        if (!reference)
        {
            reference = OzmNode::Create(scene, name.c_str());
            if (reference) sceneRoot->AddChild(reference);
        }
        if (reference) parent = reference;
    }
    // The last argument asks for binding, so nodes from the ASF import are reused and only missing
    // ones are built.
    if (!parent || !OzmAsfBindOrBuildNodes(*skeleton, *scene, *parent, layer, options.mLimits, options.mBaseT,
                                           options.mBaseR, true))
    {
        skeleton->ClearKeys();
        GetStatus().SetCode(OzmStatus::eFailure, "");
        return false;
    }
    const OzmTime start =
        settings ? settings->GetTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", OzmTime()) : OzmTime();
    // The count as ScanHeader left it, already cut to the file's frame range, unless the caller
    // has changed it.
    const int frames =
        settings ? settings->GetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0) : 0;
    OzmTime stop = start;
    // Frames mark points in time, so 120 of them span 119 periods. With no frames the take stops
    // where it starts.
    if (frames > 0) stop = start + record->GetFramePeriod() * (frames - 1);
    OzmSetReadTake(*scene, take, start, stop);
    return true;
}

// ---- Registry entries ------------------------------------------------------------------------
