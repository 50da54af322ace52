/*
 * Builds the tree of named import or export options in a settings object, out of constant tables
 * with one row for each option. ConstructDefaults lays the general tree below the settings' root;
 * OzmBuildOptionGroup then hangs a format's rows below an option of that tree, so the tree has to
 * exist first. Both end in BuildRows, which turns row depths into parents, and AddRow, which makes
 * one option with its default, flags and items. Parents are looked up by path, the row names
 * joined with "|", so renaming a row on such a path cuts off what is built below it.
 */
#include "fileio/io_option_builders.h"

#include <span>

#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/system_unit.h"
#include "fileio/io_settings.h"
#include "fileio/native_writer_versions.h"
#include "objects/data_type.h"

namespace {
// The kind decides three things in step: the data type from DataTypeOf, which local of AddRow
// supplies the default, and whether mText is split into items. A new kind needs a case in the
// first two, or it is treated as text.
enum Kind : unsigned char
{
    // A group has the string data type but is given no value, because it is made with
    // AddPropertyGroup instead of AddProperty.
    kGroup,
    kBool,
    kInt,
    kNumber,
    kString,
    kEnum,
    // Takes its default index and its items just as kEnum does; only the data type differs.
    kAlias,
    kTime,
    kTextLine,
    kWarning,
    // Rows of this kind and of kStatistics carry fNoDefault, because AddRow would otherwise pass
    // the address of a string as their value.
    kPresets,
    kStatistics
};

// What a row sets besides its value: the first two through the visible and
// savable arguments, the next six with ModifyFlag, then how the default and
// the items are found.
enum RowFlag : unsigned
{
    // Passed on inverted, as the visible argument. A group placed directly below the settings'
    // root takes neither this flag nor fNotSavable, because it is made with the short overload
    // that has no such arguments.
    fHidden = 1u << 0,
    fNotSavable = 1u << 1,
    fDisabled = 1u << 2,
    fExpanded = 1u << 3,
    fPanel = 1u << 4,
    fBoolGroup = 1u << 5,
    fLeftLabel = 1u << 6,
    fNoCaption = 1u << 7,
    fNoDefault = 1u << 8,      // the data type's initial value is kept
    // Without this flag both limits are ignored, even when a row fills them in.
    fLimits = 1u << 9,         // mMin and mMax are set
    fGlobalRate = 1u << 10,    // default: the frame rate of the global time mode
    // The rate is read when the row is built and replaces mValue; a later change of the global
    // time mode does not reach an option already made.
    fUnitItems = 1u << 11,     // items: the plural names of the unit presets
    // A row needs one of the three version flags at most: AddItems takes the first that is set, in
    // the order names, labels, texts. Any of them, like fUnitItems, makes it ignore the items in
    // mText.
    fVersionNames = 1u << 12,  // items: the native writers' lists
    fVersionLabels = 1u << 13,
    fVersionTexts = 1u << 14
};

// One option. A row of depth 0 goes below the builder's parent; a row of
// depth n below the last row of depth n - 1 before it. mValue is the
// default of Bool (0 or 1), Integer, Number, Time (ticks), Enum and Alias
// (the selected index); mText the default of the text types, or an
// enumeration's items separated by "|".
struct OptionRow
{
    // From 0 to 7, and at most one more than the depth of the row before it; BuildRows tells what
    // a bigger jump would do.
    int mDepth;
    // One part of the option's path, so it must not change while code looks the option up, whereas
    // the label can.
    const char* mName;
    Kind mKind;
    const char* mLabel;
    // Held as a double for all kinds and converted in AddRow: a Bool is on for anything but 0.0,
    // and the whole-number kinds drop a fraction. Ticks stay exact up to 2 to the power of 53.
    double mValue;
    // Null counts as an empty default for the text kinds and as no items for an enumeration.
    const char* mText;
    unsigned mFlags;
    // Both limits are handed over by address, and only for rows with fLimits.
    double mMin = 0.0;
    double mMax = 0.0;
};

// Where a plug-in versions list would be looked up; none is published.
constexpr const char* kPluginVersionsUrl = "";

// clang-format off
const OptionRow kImportTree[] = {
    {0, "Import", kGroup, "Import", 0, nullptr, fNoCaption},
    {1, "FirstTimeRunNotice", kGroup, "Welcome!", 0, nullptr, fExpanded | fNotSavable},
    {2, "FirstTimeRunNotice", kWarning, "FirstTimeRunNotice", 0, "*** Welcome! ***", 0},
    {1, "PlugInGrp", kGroup, "Plugin Information", 0, nullptr, fHidden},
    {2, "PlugInUIWidth", kInt, "Plugin UI Width", 500, nullptr, fHidden},
    {2, "PlugInUIHeight", kInt, "Plugin UI Height", 500, nullptr, fHidden},
    {2, "PlugInUIXpos", kInt, "Plugin UI X Position", 100, nullptr, fHidden},
    {2, "PlugInUIYpos", kInt, "Plugin UI Y Position", 100, nullptr, fHidden},
    {2, "PresetSelected", kString, "Preset Selected", 0, "", fHidden},
    {2, "UILIndex", kEnum, "UI language", 0, "ENU|DEU|FRA|JPN|KOR|CHS|PTB", fHidden},
    {2, "PluginProductFamily", kString, "Plugin product family", 0, "", 0},
    {1, "PresetsGrp", kGroup, "Presets", 0, nullptr, fPanel},
    {2, "Presets", kPresets, "Current Preset", 0, nullptr, fNoDefault},
    {1, "StatisticsGrp", kGroup, "Statistics", 0, nullptr, fExpanded},
    {2, "Statistics", kStatistics, "Statistics", 0, nullptr, fNoDefault},
    {1, "IncludeGrp", kGroup, "Include", 0, nullptr, fExpanded},
    {2, "MergeMode", kEnum, "File content", 1, "Add|Add and update animation|Update animation", 0},
    {2, "MergeModeDescription", kTextLine, "MergeModeDescription", 0, "---", fNotSavable},
    {2, "OneClickMerge", kBool, "One Click Merge", 0, nullptr, fHidden | fNotSavable},
    {2, "OneClickMergeTexture", kBool, "One Click Merge for Texture only", 0, nullptr, fHidden | fNotSavable},
    {2, "Geometry", kGroup, "Geometry", 0, nullptr, 0},
    {2, "Animation", kBool, "Animation", 1, nullptr, fBoolGroup},
    {3, "ExtraGrp", kGroup, "Extra Options", 0, nullptr, 0},
    {4, "Take", kEnum, "Animation Take", -1, nullptr, 0},
    {4, "KeepFrameRate", kBool, "Keep file frame", 0, nullptr, fHidden | fNotSavable},
    {4, "TimeLine", kBool, "Fill Timeline", 0, nullptr, 0},
    {4, "TimeLineSpan", kBool, "Fill Timeline Span", 0, nullptr, fHidden | fNotSavable},
    {4, "BakeAnimationLayers", kBool, "Bake Animation Layers", 1, nullptr, 0},
    {4, "Markers", kBool, "Optical Markers", 0, nullptr, 0},
    {3, "Deformation", kBool, "Deformations", 1, nullptr, fBoolGroup},
    {4, "Skins", kBool, "Skins", 1, nullptr, 0},
    {4, "UseMatrixFromPose", kBool, "Use Matrix From Pose", 0, nullptr, fHidden | fNotSavable},
    {3, "SamplingPanel", kGroup, "Sampling Rate", 0, nullptr, fHidden | fNotSavable},
    {4, "SamplingRateSelector", kEnum, "Use sampling rate from", 0, "Scene|File|Custom", 0},
    {4, "CurveFilterSamplingRate", kNumber, "Convert Animation Curves At: (fps)", 30.0, nullptr, 0},
    {3, "CurveFilter", kBool, "Curve Filters", 0, nullptr, fBoolGroup | fHidden},
    {2, "CameraGrp", kGroup, "Cameras", 0, nullptr, 0},
    {3, "Camera", kBool, "Cameras", 1, nullptr, 0},
    {2, "LightGrp", kGroup, "Lights", 0, nullptr, 0},
    {3, "Light", kBool, "Lights", 1, nullptr, 0},
    {2, "Audio", kBool, "Audio", 1, nullptr, fBoolGroup},
    {2, "EmbedTexture", kGroup, "Embed Media", 0, nullptr, fHidden | fNotSavable},
    {3, "ExtractFolder", kString, "Extract Folder", 0, "", 0},
    {1, "AdvOptGrp", kGroup, "Advanced Options", 0, nullptr, 0},
    {2, "UnitsGrp", kGroup, "Units", 0, nullptr, 0},
    {3, "ScaleConversion", kBool, "Use Scale Conversion", 1, nullptr, fHidden | fNotSavable},
    {3, "TotalUnitsScale", kTextLine, "Total Units Scale", 0, nullptr, fNoDefault},
    {3, "DynamicScaleConversion", kBool, "Automatic", 1, nullptr, fLeftLabel},
    {3, "UnitsSelector", kEnum, "File units converted to", 0, nullptr, fDisabled | fUnitItems},
    {3, "MasterScale", kNumber, "Additional Scale Factor", 1.0, nullptr, fHidden | fNotSavable},
    {3, "UnitsScale", kNumber, "Units Conversion Factor", 1.0, nullptr, fHidden | fNotSavable},
    {2, "AxisConvGrp", kGroup, "Axis Conversion", 0, nullptr, fHidden | fNotSavable},
    {3, "AxisConversion", kBool, "Axis Conversion", 1, nullptr, 0},
    {3, "AutoAxis", kBool, "Auto Axis Conversion", 1, nullptr, fHidden | fNotSavable},
    {2, "UI", kGroup, "UI", 0, nullptr, 0},
    {3, "ShowWarningsManager", kBool, "Show Warning Manager", 1, nullptr, 0},
    {3, "GenerateLogData", kBool, "Generate Log Data", 1, nullptr, 0},
    {3, "PluginVersionsURL", kString, "Plugin Versions URL", 0, kPluginVersionsUrl, fHidden},
    {3, "ShowUIMode", kBool, "Show UI", 1, nullptr, fHidden | fNotSavable},
    {2, "Cache", kGroup, "Cache", 0, nullptr, fHidden | fNotSavable},
    {3, "CacheSize", kInt, "Cache size", 8, nullptr, fHidden | fNotSavable},
    {2, "FileFormat", kGroup, "File Format", 0, nullptr, fHidden | fNotSavable},
    {1, "OZMExtentionsSDK", kGroup, "OZM Extensions SDK", 0, nullptr, fHidden},
    {2, "OZMExtentionsSDKWarning", kWarning, "OZM Extensions SDK Warning", 0, "Add your custom properties here.", 0},
};

// Depth alone gives a row its place. CurveFilterCstKeyRedTPrec at depth 5 becomes
// Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec,
// while BindPose at depth 2 goes back up to IncludeGrp. Paths are not mirrored from the import
// tree: EmbedTexture is a Bool inside EmbedTextureGrp here, but a group there. AdvOptGrp and
// FileFormat have to keep their names and depths, because the format groups are attached to them
// by path.
const OptionRow kExportTree[] = {
    {0, "Export", kGroup, "Export", 0, nullptr, fNoCaption},
    {1, "FirstTimeRunNotice", kGroup, "Welcome!", 0, nullptr, fExpanded | fNotSavable},
    {2, "FirstTimeRunNotice", kWarning, "FirstTimeRunNotice", 0, "*** Welcome! ***", 0},
    {1, "PlugInGrp", kGroup, "Plugin Information", 0, nullptr, fHidden},
    {2, "PlugInUIWidth", kInt, "Plugin UI Width", 500, nullptr, fHidden},
    {2, "PlugInUIHeight", kInt, "Plugin UI Height", 500, nullptr, fHidden},
    {2, "PlugInUIXpos", kInt, "Plugin UI X Position", 100, nullptr, fHidden},
    {2, "PlugInUIYpos", kInt, "Plugin UI Y Position", 100, nullptr, fHidden},
    {2, "UILIndex", kEnum, "UI language", 0, "ENU|DEU|FRA|JPN|KOR|CHS|PTB", fHidden},
    {2, "PluginProductFamily", kString, "Plugin product family", 0, "", 0},
    {2, "PresetSelected", kString, "Preset Selected", 0, "", fHidden},
    {2, "UseTmpFilePeripheral", kBool, "Use Offload Peripheral", 0, nullptr, fHidden | fNotSavable},
    {1, "PresetsGrp", kGroup, "Presets", 0, nullptr, fPanel},
    {2, "Presets", kPresets, "Current Preset", 0, nullptr, fNoDefault},
    {1, "StatisticsGrp", kGroup, "Statistics", 0, nullptr, fExpanded | fHidden},
    {2, "Statistics", kStatistics, "Statistics", 0, nullptr, fNoDefault},
    {1, "IncludeGrp", kGroup, "Include", 0, nullptr, fExpanded},
    {2, "Geometry", kGroup, "Geometry", 0, nullptr, 0},
    {2, "Animation", kBool, "Animation", 1, nullptr, fBoolGroup},
    {3, "ExtraGrp", kGroup, "Extra Options", 0, nullptr, 0},
    {4, "UseSceneName", kBool, "Use scene name", 0, nullptr, 0},
    {4, "RemoveSingleKey", kBool, "Remove single key", 0, nullptr, 0},
    {3, "BakeComplexAnimation", kBool, "Bake Animation", 0, nullptr, fBoolGroup},
    {4, "BakeFrameStart", kInt, "Start", 1, nullptr, 0},
    {4, "BakeFrameEnd", kInt, "End", 200, nullptr, 0},
    {4, "BakeFrameStep", kInt, "Step", 1, nullptr, 0},
    {4, "ResampleAnimationCurves", kBool, "Resample All", 0, nullptr, 0},
    {4, "BakeFrameStartNoReset", kBool, "Bake Frame Start No Reset", 0, nullptr, fHidden | fNotSavable},
    {4, "BakeFrameEndNoReset", kBool, "Bake Frame End No Reset", 0, nullptr, fHidden | fNotSavable},
    {4, "BakeFrameStepNoReset", kBool, "Bake Frame Step No Reset", 0, nullptr, fHidden | fNotSavable},
    {3, "Deformation", kBool, "Deformations", 1, nullptr, fBoolGroup},
    {4, "Skins", kBool, "Skins", 1, nullptr, 0},
    {3, "CurveFilter", kBool, "Curve Filters", 0, nullptr, fBoolGroup},
    {4, "CurveFilterApplyCstKeyRed", kBool, "Constant Key Reducer", 0, nullptr, fBoolGroup},
    {5, "CurveFilterSamplingRate", kNumber, "Resampling Rate (fps)", 30.0, nullptr, fHidden | fNotSavable},
    {5, "CurveFilterCstKeyRedTPrec", kNumber, "Translation Precision", 0.00009, nullptr, fLimits, 0.0, 1.0},
    {5, "CurveFilterCstKeyRedRPrec", kNumber, "Rotation Precision", 0.009, nullptr, fLimits, 0.0, 1.0},
    {5, "CurveFilterCstKeyRedSPrec", kNumber, "Scaling Precision", 0.004, nullptr, fLimits, 0.0, 1.0},
    {5, "CurveFilterCstKeyRedOPrec", kNumber, "Other Precision", 0.009, nullptr, fLimits, 0.0, 1.0},
    {5, "AutoTangentsOnly", kBool, "Auto tangents only", 1, nullptr, 0},
    {2, "CameraGrp", kGroup, "Cameras", 0, nullptr, 0},
    {3, "Camera", kBool, "Cameras", 1, nullptr, 0},
    {2, "LightGrp", kGroup, "Lights", 0, nullptr, 0},
    {3, "Light", kBool, "Lights", 1, nullptr, 0},
    {2, "Audio", kBool, "Audio", 1, nullptr, fBoolGroup},
    {2, "EmbedTextureGrp", kGroup, "Embed Media", 0, nullptr, 0},
    {3, "EmbedTexture", kBool, "Embed Media", 0, nullptr, 0},
    {2, "BindPose", kBool, "Bind Pose", 1, nullptr, fHidden},
    {2, "PivotToNulls", kBool, "Pivot To Null", 0, nullptr, fHidden},
    {1, "AdvOptGrp", kGroup, "Advanced Options", 0, nullptr, 0},
    {2, "UnitsGrp", kGroup, "Units", 0, nullptr, 0},
    {3, "TotalUnitsScale", kTextLine, "Total Units Scale", 0, nullptr, fNoDefault},
    {3, "DynamicScaleConversion", kBool, "Automatic", 1, nullptr, fLeftLabel},
    {3, "UnitsSelector", kEnum, "Scene units converted to", 0, nullptr, fDisabled},
    {3, "UnitsScale", kNumber, "Unit Scale Factor", 1.0, nullptr, fHidden | fNotSavable},
    {3, "MasterScale", kNumber, "Additional Scale Factor", 1.0, nullptr, fHidden | fNotSavable},
    {2, "AxisConvGrp", kGroup, "Axis Conversion", 0, nullptr, 0},
    {2, "UI", kGroup, "UI", 0, nullptr, 0},
    {3, "ShowWarningsManager", kBool, "Show Warning Manager", 1, nullptr, 0},
    {3, "GenerateLogData", kBool, "Generate Log Data", 1, nullptr, 0},
    {3, "PluginVersionsURL", kString, "Plugin Versions URL", 0, kPluginVersionsUrl, fHidden},
    {3, "ShowUIMode", kBool, "Show UI", 1, nullptr, fHidden | fNotSavable},
    {2, "Cache", kGroup, "Cache", 0, nullptr, fHidden | fNotSavable},
    {3, "CacheSize", kInt, "Cache size", 8, nullptr, fHidden | fNotSavable},
    {2, "FileFormat", kGroup, "File Format", 0, nullptr, fHidden | fNotSavable},
    {1, "OZMExtentionsSDK", kGroup, "OZM Extensions SDK", 0, nullptr, fHidden},
    {2, "OZMExtentionsSDKWarning", kWarning, "OZM Extensions SDK Warning", 0, "Add your custom properties here.", 0},
};

// All rows below the group are hidden and not savable, so they are there for code to set and start
// from these defaults in new settings. The first row's name is also the end of the own-group path
// in kOzmReaderOptions; both have to change together, or the check for an existing group no longer
// finds it.
const OptionRow kOzmReader[] = {
    {0, "Ozm", kGroup, "Ozm", 0, nullptr, 0},
    {1, "Current_Take_Name", kString, "Current Take Name", 0, "", fHidden | fNotSavable},
    {1, "Model", kBool, "Model", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementNormal", kBool, "LayerElement Normal", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementBinormal", kBool, "LayerElement Binormal", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementTangent", kBool, "LayerElement Tangent", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementVertexColor", kBool, "LayerElement Vertex Color", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementPolygroup", kBool, "LayerElement Polygon Groups", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementSmoothing", kBool, "LayerElement Smoothing Groups", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementUserData", kBool, "LayerElement User Data", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementVisibility", kBool, "LayerElement Visibility", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementEdgeCrease", kBool, "LayerElement Edges Crease", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementVertexCrease", kBool, "LayerElement Vertices Crease", 1, nullptr, fHidden | fNotSavable},
    {1, "LayerElementHole", kBool, "LayerElement Holes", 1, nullptr, fHidden | fNotSavable},
    {1, "Texture", kBool, "Texture", 1, nullptr, fHidden | fNotSavable},
    {1, "Material", kBool, "Material", 1, nullptr, fHidden | fNotSavable},
    {1, "Link", kBool, "Link", 1, nullptr, fHidden | fNotSavable},
    {1, "Shape", kBool, "Shape", 1, nullptr, fHidden | fNotSavable},
    {1, "Gobo", kBool, "Gobo", 1, nullptr, fHidden | fNotSavable},
    {1, "Audio", kBool, "Audio", 1, nullptr, fHidden | fNotSavable},
    {1, "Animation", kBool, "Animation", 1, nullptr, fHidden | fNotSavable},
    {1, "Character", kBool, "Character", 1, nullptr, fHidden | fNotSavable},
    {1, "Global_Settings", kBool, "Global Settings", 1, nullptr, fHidden | fNotSavable},
    {1, "Pivot", kBool, "Pivot", 1, nullptr, fHidden | fNotSavable},
    {1, "Merge_Layer_and_Timewarp", kBool, "Merge Layer and Timewarp", 0, nullptr, fHidden | fNotSavable},
    {1, "Template", kBool, "Template", 0, nullptr, fHidden | fNotSavable},
    {1, "Constraint", kBool, "Constraint", 1, nullptr, fHidden | fNotSavable},
    {1, "ExtractEmbeddedData", kBool, "ExtractEmbeddedData", 1, nullptr, fHidden | fNotSavable},
    {1, "CalculateLegacyShapeNormal", kBool, "CalculateLegacyShapeNormal", 1, nullptr, fHidden | fNotSavable},
    {1, "Password_Enable", kBool, "Password Enable", 0, nullptr, fHidden | fNotSavable},
    {1, "Password", kString, "Password", 0, "", fHidden | fNotSavable},
    {1, "Model_Count", kInt, "Model Count", 0, nullptr, fHidden | fNotSavable},
    {1, "Device_Count", kInt, "Device Count", 0, nullptr, fHidden | fNotSavable},
    {1, "Character_Count", kInt, "Character Count", 0, nullptr, fHidden | fNotSavable},
    {1, "Actor_Count", kInt, "Actor Count", 0, nullptr, fHidden | fNotSavable},
    {1, "Constraint_Count", kInt, "Constraint Count", 0, nullptr, fHidden | fNotSavable},
    {1, "Media_Count", kInt, "Media Count", 0, nullptr, fHidden | fNotSavable},
    {1, "RelaxedOzmCheck", kBool, "RelaxedOzmCheck", 0, nullptr, fHidden | fNotSavable},
    {1, "KeepProducerCamSrcObj", kBool, "KeepProducerCamSrcObj", 0, nullptr, fHidden | fNotSavable},
};

// Only the file type and the version are visible and savable here. Index 0 of AsciiOzm selects
// Binary. The version row and the two hidden rows after it have no items of their own: each one's
// flag picks a different list of the native writers, and all three start at index 0, which is the
// first entry AddItems puts in.
const OptionRow kOzmWriter[] = {
    {0, "Ozm", kGroup, "OZM File Format", 0, nullptr, 0},
    {1, "AsciiOzm", kEnum, "Type", 0, "Binary|ASCII", 0},
    {1, "ExportFileVersion", kAlias, "Version", 0, nullptr, fVersionNames},
    {1, "VersionsUIAlias", kEnum, "Labels", 0, nullptr, fHidden | fNotSavable | fVersionLabels},
    {1, "VersionsCompDescriptions", kEnum, "Desc", 0, nullptr, fHidden | fNotSavable | fVersionTexts},
    {1, "Model", kBool, "Model", 1, nullptr, fHidden | fNotSavable},
    {1, "Texture", kBool, "Texture", 1, nullptr, fHidden | fNotSavable},
    {1, "Material", kBool, "Material", 1, nullptr, fHidden | fNotSavable},
    {1, "Shape", kBool, "Shape", 1, nullptr, fHidden | fNotSavable},
    {1, "Gobo", kBool, "Gobo", 1, nullptr, fHidden | fNotSavable},
    {1, "Audio", kBool, "Audio", 1, nullptr, fHidden | fNotSavable},
    {1, "Animation", kBool, "Animation", 1, nullptr, fHidden | fNotSavable},
    {1, "Character", kBool, "Character", 1, nullptr, fHidden | fNotSavable},
    {1, "Global_Settings", kBool, "Global settings", 1, nullptr, fHidden | fNotSavable},
    {1, "Pivot", kBool, "Pivot", 1, nullptr, fHidden | fNotSavable},
    {1, "Template", kBool, "Template", 0, nullptr, fHidden | fNotSavable},
    {1, "Constraint", kBool, "Constraint", 1, nullptr, fHidden | fNotSavable},
    {1, "EMBEDDED", kBool, "Embedded", 0, nullptr, fHidden | fNotSavable},
    {1, "Password_Enable", kBool, "Password Enable", 0, nullptr, fHidden | fNotSavable},
    {1, "Password", kString, "Password", 0, "", fHidden | fNotSavable},
    {1, "COLLAPSE EXTERNALS", kBool, "Collapse Externals", 1, nullptr, fHidden | fNotSavable},
    {1, "Compress_Arrays", kBool, "Compress Arrays", 1, nullptr, fHidden | fNotSavable},
    {1, "Compress_Level", kInt, "Compress Level", 1, nullptr, fHidden | fNotSavable},
    {1, "Compress_Minsize", kInt, "Compress MinSize", 1024, nullptr, fHidden | fNotSavable},
    {1, "Embedded_Skipped_Properties", kString, "Skipped Properties", 0, "", fHidden | fNotSavable},
};

// The hidden flag is on the group alone; the rows inside are made visible and savable themselves.
// ObjectDerivation starts at index 0, By layer.
const OptionRow kDxfReader[] = {
    {0, "Dxf", kGroup, "Dxf", 0, nullptr, fHidden},
    {1, "WeldVertices", kBool, "Weld Vertices", 1, nullptr, 0},
    {1, "ObjectDerivation", kEnum, "Object Derivation", 0, "By layer|By entity|By block", 0},
    {1, "ReferenceNode", kBool, "Reference Node", 1, nullptr, 0},
};

// Shares the group name Dxf with the reader without a clash, because the one lies below Import and
// the other below Export.
const OptionRow kDxfWriter[] = {
    {0, "Dxf", kGroup, "Dxf", 0, nullptr, fHidden},
    {1, "Deformation", kBool, "Deformed Models", 1, nullptr, 0},
    {1, "Triangulate", kBool, "Triangulate", 1, nullptr, 0},
};

// A single option besides the group; with no flags set, both are visible and savable.
const OptionRow kObjReader[] = {
    {0, "Obj", kGroup, "Obj", 0, nullptr, 0},
    {1, "ReferenceNode", kBool, "Reference Node", 1, nullptr, 0},
};

// Triangulate and Deformation start on and UseDissolveFactor off, so a caller that wants the
// latter has to set it.
const OptionRow kObjWriter[] = {
    {0, "Obj", kGroup, "Obj", 0, nullptr, 0},
    {1, "Triangulate", kBool, "Triangulate", 1, nullptr, 0},
    {1, "Deformation", kBool, "Deformation", 1, nullptr, 0},
    {1, "UseDissolveFactor", kBool, "UseDissolveFactor", 0, nullptr, 0},
};

// The option path uses the group name Dexmo_3ds, not the label Dexmo. All options below it start
// on, so a caller narrows the import by switching some off.
const OptionRow k3dsReader[] = {
    {0, "Dexmo_3ds", kGroup, "Dexmo", 0, nullptr, 0},
    {1, "ReferenceNode", kBool, "Reference node", 1, nullptr, 0},
    {1, "Texture", kBool, "Texture", 1, nullptr, 0},
    {1, "Material", kBool, "Material", 1, nullptr, 0},
    {1, "Animation", kBool, "Animation", 1, nullptr, 0},
    {1, "Mesh", kBool, "Mesh", 1, nullptr, 0},
    {1, "Light", kBool, "Light", 1, nullptr, 0},
    {1, "Camera", kBool, "Camera", 1, nullptr, 0},
    {1, "AmbientLight", kBool, "Ambien light", 1, nullptr, 0},
    {1, "Rescaling", kBool, "Rescaling light", 1, nullptr, 0},
    {1, "Filter", kBool, "Filter", 1, nullptr, 0},
    {1, "Smoothgroup", kBool, "Smoothgroup", 1, nullptr, 0},
};

// FrameRate is a fixed 30.0 here and does not follow the global time mode, unlike the rate of the
// motion writers, whose row has fGlobalRate.
const OptionRow kColladaWriter[] = {
    {0, "Collada", kGroup, "Collada", 0, nullptr, fHidden},
    {1, "Triangulate", kBool, "Triangulate", 1, nullptr, 0},
    {1, "SingleMatrix", kBool, "Single Matrix", 1, nullptr, 0},
    {1, "FrameRate", kNumber, "Frame Rate", 30.0, nullptr, 0},
};

// Shared by the five motion readers below, which name it as their base. It is built once for a
// settings object, so a value set here holds for all of these formats. The start is a time in
// ticks, while the count is a plain integer, and start, count and rate all begin at 0.
const OptionRow kMotionBaseReader[] = {
    {0, "Motion_Base", kGroup, "Motion_Base", 0, nullptr, 0},
    {1, "MotionStart", kTime, "Frame Start", 0, nullptr, 0},
    {1, "MotionFrameCount", kInt, "Frame Count", 0, nullptr, 0},
    {1, "MotionFrameRate", kNumber, "Frame Rate", 0.0, nullptr, 0},
    {1, "MotionActorPrefix", kBool, "Actor Prefix", 1, nullptr, 0},
    {1, "MotionRenameDuplicateNames", kBool, "Rename Duplicate Names", 1, nullptr, 0},
    {1, "MotionExactZeroAsOccluded", kBool, "Exact Zero As Occluded", 1, nullptr, 0},
    {1, "MotionSetOccludedToLastValidPos", kBool, "Set Occluded To Last Valid Pos", 1, nullptr, 0},
    {1, "MotionAsOpticalSegments", kBool, "As Optical Segments", 1, nullptr, 0},
    {1, "MotionASFSceneOwned", kBool, "ASF Scene Owned", 1, nullptr, 0},
    {1, "MotionUpAxisUsedInFile", kInt, "Up Axis Used in File", 3, nullptr, 0},
};

const OptionRow kMotionBaseWriter[] = {
    {0, "Motion_Base", kGroup, "Motion_Base", 0, nullptr, 0},
    {1, "MotionStart", kTime, "Frame Start", 0, nullptr, 0},
    {1, "MotionFrameCount", kInt, "Frame Count", 0, nullptr, 0},
    {1, "MotionFromGlobalPosition", kBool, "From Global Position", 1, nullptr, 0},
    {1, "MotionFrameRate", kNumber, "Frame Rate", 0, nullptr, fGlobalRate},
    {1, "MotionGapsAsValidData", kBool, "Gaps As Valid Data", 0, nullptr, 0},
    {1, "MotionC3DRealFormat", kBool, "C3d Real Format", 0, nullptr, 0},
    {1, "MotionASFSceneOwned", kBool, "ASF Scene Owned", 1, nullptr, 0},
};

// Holds only what is particular to this format; start, count and rate come from the shared
// Motion_Base group. The group row is not savable, but that flag is not handed down: the rows
// inside are created as savable.
const OptionRow kAmcReader[] = {
    {0, "Acclaim_AMC", kGroup, "Acclaim .amc", 0, nullptr, fNotSavable},
    {1, "MotionCreateReferenceNode", kBool, "Create reference node", 1, nullptr, 0},
    {1, "MotionDummyNodes", kBool, "Dummy nodes", 1, nullptr, 0},
    {1, "MotionLimits", kBool, "Limits", 1, nullptr, 0},
    {1, "MotionBaseTInOffset", kBool, "Rename Base T in Offset", 1, nullptr, 0},
    {1, "MotionBaseRInPrerotation", kBool, "Rename Base R in Prerotation", 1, nullptr, 0},
};

// MotionWriteDefaultAsBaseTR is the one option here that starts off.
const OptionRow kAmcWriter[] = {
    {0, "Acclaim_AMC", kGroup, "Acclaim .amc", 0, nullptr, fNotSavable},
    {1, "MotionTranslation", kBool, "Translation", 1, nullptr, 0},
    {1, "MotionFrameRateUsed", kBool, "Frame rate used", 1, nullptr, 0},
    {1, "MotionFrameRange", kBool, "Frame range", 1, nullptr, 0},
    {1, "MotionWriteDefaultAsBaseTR", kBool, "Write default as base TR", 0, nullptr, 0},
};

// The same rows as for the .amc reader under another group name, so the two formats are set
// independently. A row added to one table does not appear in the other.
const OptionRow kAsfReader[] = {
    {0, "Acclaim_ASF", kGroup, "Acclaim .asf", 0, nullptr, fNotSavable},
    {1, "MotionCreateReferenceNode", kBool, "Create reference node", 1, nullptr, 0},
    {1, "MotionDummyNodes", kBool, "Dummy nodes", 1, nullptr, 0},
    {1, "MotionLimits", kBool, "Limits", 1, nullptr, 0},
    {1, "MotionBaseTInOffset", kBool, "Rename Base T in Offset", 1, nullptr, 0},
    {1, "MotionBaseRInPrerotation", kBool, "Rename Base R in Prerotation", 1, nullptr, 0},
};

// Repeats the rows of the .amc writer in a group of its own, with the same defaults.
const OptionRow kAsfWriter[] = {
    {0, "Acclaim_ASF", kGroup, "Acclaim .asf", 0, nullptr, fNotSavable},
    {1, "MotionTranslation", kBool, "Translation", 1, nullptr, 0},
    {1, "MotionFrameRateUsed", kBool, "Frame rate used", 1, nullptr, 0},
    {1, "MotionFrameRange", kBool, "Frame range", 1, nullptr, 0},
    {1, "MotionWriteDefaultAsBaseTR", kBool, "Write default as base TR", 0, nullptr, 0},
};

// The options for offsets and prerotation that the .amc, .asf and .htr readers have are left out
// here.
const OptionRow kBvhReader[] = {
    {0, "Biovision_BVH", kGroup, "Biovision .bvh", 0, nullptr, fNotSavable},
    {1, "MotionCreateReferenceNode", kBool, "Create Reference Node", 1, nullptr, 0},
};

// The one format option; range and rate are set in the shared Motion_Base group.
const OptionRow kBvhWriter[] = {
    {0, "Biovision_BVH", kGroup, "Biovision .bvh", 0, nullptr, fNotSavable},
    {1, "MotionTranslation", kBool, "Translation", 1, nullptr, 0},
};

// The .amc reader's rows without the dummy nodes and the limits.
const OptionRow kHtrReader[] = {
    {0, "MotionAnalysis_HTR", kGroup, "Motionanalysis .htr", 0, nullptr, fNotSavable},
    {1, "MotionCreateReferenceNode", kBool, "Create reference node", 1, nullptr, 0},
    {1, "MotionBaseTInOffset", kBool, "Rename Base T in Offset", 1, nullptr, 0},
    {1, "MotionBaseRInPrerotation", kBool, "Rename Base R in Prerotation", 1, nullptr, 0},
};

// A group with nothing in it: the path exists for callers that look the format up, and the usable
// options are those of the shared base group.
const OptionRow kHtrWriter[] = {
    {0, "MotionAnalysis_HTR", kGroup, "Motionanalysis .htr", 0, nullptr, fNotSavable},
};

// Like the .htr writer's table, only a group; the reader's options are the shared ones.
const OptionRow kTrcReader[] = {
    {0, "MotionAnalysis_TRC", kGroup, "Motionanalysis .trc", 0, nullptr, fNotSavable},
};

// Kept as a table of one row so that this format goes through the same building steps as the
// others.
const OptionRow kTrcWriter[] = {
    {0, "MotionAnalysis_TRC", kGroup, "Motionanalysis .trc", 0, nullptr, fNotSavable},
};
// clang-format on

const OzmDataType& DataTypeOf(Kind kind)
{
    // Has to agree with the switch in AddRow, since the default is passed as an untyped pointer: a
    // kind mapped to an integer type here must get the address of an int there. Groups and strings
    // share the fallback.
    switch (kind)
    {
    case kBool:
        return OzmBoolDT;
    case kInt:
        return OzmIntDT;
    case kNumber:
        return OzmDoubleDT;
    case kEnum:
        return OzmEnumDT;
    case kAlias:
        return OzmAliasDT;
    case kTime:
        return OzmTimeDT;
    case kTextLine:
        return OzmTextLineDT;
    case kWarning:
        return OzmWarningDT;
    case kPresets:
        return OzmPresetsDT;
    case kStatistics:
        return OzmStatisticsDT;
    case kGroup:
    case kString:
    default:
        return OzmStringDT;
    }
}

void AddItem(OzmIOSettings& settings, OzmProperty& option, const char* text)
{
    // A text already among the items is skipped, so item indices count distinct texts: A, B, A, C
    // gives A 0, B 1 and C 2. This also keeps a list from doubling when the same row is built
    // again on settings that have the option.
    if (!settings.IsEnumExist(option, OzmString(text))) option.AddEnumValue(text);
}

void AddItems(OzmIOSettings& settings, OzmProperty& option, const OptionRow& row)
{
    // Unit items follow the order of the predefined units, so the selected index is also an index
    // into sPredefinedUnits as long as no two units share a plural name.
    if (row.mFlags & fUnitItems)
    {
        for (int i = 0; i < OzmSystemUnit::kPredefinedUnitCount; ++i)
            AddItem(settings, option, OzmSystemUnit::sPredefinedUnits[i].GetScaleFactorAsString_Plurial().Buffer());
        return;
    }
    // Zero stands for no list, which relies on the list identifiers being nonzero.
    const int list = (row.mFlags & fVersionNames)    ? eOzmWriterVersionNames
                     : (row.mFlags & fVersionLabels) ? eOzmWriterVersionLabels
                     : (row.mFlags & fVersionTexts)  ? eOzmWriterCompatibilityTexts
                                                     : 0;
    // A version that both writers list appears once, at its place in the first list. The order of
    // the two numbers matters: the rows select index 0, which is the version-7 writer's first
    // entry if it has one.
    if (list)
    {
        // The version-7 writer's list, then the version-6 writer's.
        for (int major : {7, 6})
        {
            const char* const* items = OzmNativeWriterVersionList(major, list);
            // A list ends at a null pointer or at an empty text, whichever comes first, and a null
            // list adds nothing.
            for (; items && *items && **items; ++items) AddItem(settings, option, *items);
        }
        return;
    }
    // For the other kinds mText is the default value, so a string that contains "|" must not be
    // split into items.
    if (!row.mText || (row.mKind != kEnum && row.mKind != kAlias)) return;
    // With "Binary|ASCII", end stops at the separator, Binary is added and item moves on to the A;
    // then end stops at the terminator, ASCII is added and item stays there, which ends the loop.
    // A separator at the very end adds no empty item, but two in a row add one between them.
    for (const char* item = row.mText; *item;)
    {
        const char* end = item;
        while (*end && *end != '|') ++end;
        AddItem(settings, option, OzmString(item, size_t(end - item)).Buffer());
        item = *end ? end + 1 : end;
    }
}

OzmProperty AddRow(OzmIOSettings& settings, const OzmProperty& parent, const OptionRow& row)
{
    // Both flags are stated in the negative, so a row with flags 0 gives an option that is visible
    // and savable.
    const bool visible = !(row.mFlags & fHidden);
    const bool savable = !(row.mFlags & fNotSavable);
    OzmProperty option;
    if (row.mKind == kGroup)
    {
        // Below the root the short overload is used, which takes the name, type and label only.
        // The depth-0 rows of the two general trees therefore set nothing but fNoCaption, which is
        // applied afterwards through ModifyFlag.
        option = parent.IsRoot()
                     ? settings.AddPropertyGroup(row.mName, OzmStringDT, row.mLabel)
                     : settings.AddPropertyGroup(parent, row.mName, OzmStringDT, row.mLabel, visible, savable, true);
    }
    else
    {
        // One local for each value type, all filled from the row, so that value can point at the
        // one that fits the kind. They are declared outside the switch because the pointer is used
        // after it, and they end with this function.
        bool flag = row.mValue != 0.0;
        int integer = int(row.mValue);
        double number = row.mValue;
        OzmString text(row.mText ? row.mText : "");
        OzmTime time(OzmLongLong(row.mValue));
        const void* value = nullptr;
        switch (row.mKind)
        {
        case kBool:
            value = &flag;
            break;
        case kInt:
        // Enumerations and aliases pass the selected index, not a text. MergeMode passes 1, which
        // means Add and update animation, and Take passes -1, which selects nothing in its empty
        // list.
        case kEnum:
        case kAlias:
            value = &integer;
            break;
        case kNumber:
            // Has to come before the address is used below, because the rate overwrites the number
            // taken from the row.
            if (row.mFlags & fGlobalRate) number = OzmTime::GetFrameRate(OzmTime::GetGlobalTimeMode());
            value = &number;
            break;
        case kTime:
            value = &time;
            break;
        // Covers strings, text lines and warnings. Presets and statistics come through here as
        // well, and fNoDefault then takes the pointer away again.
        default:
            value = &text;
            break;
        }
        // Comes after the switch so that it overrides whatever the kind chose.
        if (row.mFlags & fNoDefault) value = nullptr;
        // The limits are passed as addresses inside the constant table, so unlike the default they
        // outlive this call.
        option = (row.mFlags & fLimits)
                     ? settings.AddPropertyMinMax(parent, row.mName, DataTypeOf(row.mKind), row.mLabel, value,
                                                  &row.mMin, &row.mMax, visible, savable, true)
                     : settings.AddProperty(parent, row.mName, DataTypeOf(row.mKind), row.mLabel, value, visible,
                                            savable, true);
    }
    // An option that could not be made is returned as it is, and BuildRows then sees that it is
    // not valid and leaves out the rows below it.
    if (!option.IsValid()) return option;
    struct FlagOfRow
    {
        unsigned mRowFlag;
        OzmPropertyFlags::EFlags mFlag;
    };
    // These flags are only ever switched on; a row without one leaves the option's own state
    // alone. A new flag of this sort needs a value in RowFlag and an entry here, otherwise it has
    // no effect.
    static const FlagOfRow kModified[] = {
        {fDisabled, OzmPropertyFlags::eUIDisabled},   {fExpanded, OzmPropertyFlags::eUIExpanded},
        {fPanel, OzmPropertyFlags::eUIPanel},         {fBoolGroup, OzmPropertyFlags::eUIBoolGroup},
        {fLeftLabel, OzmPropertyFlags::eUILeftLabel}, {fNoCaption, OzmPropertyFlags::eUINoCaption},
    };
    for (const FlagOfRow& entry : kModified)
        if (row.mFlags & entry.mRowFlag) option.ModifyFlag(entry.mFlag, true);
    // Items are added after the option was made with its default, so an enumeration's index is set
    // while its list is still empty.
    AddItems(settings, option, row);
    return option;
}

// Adds rows below parent; the rows below an option that could not be
// made are skipped.
void BuildRows(OzmIOSettings& settings, const OzmProperty& parent, const OptionRow* rows, size_t count)
{
    // Room for depths 0 to 7. The deepest rows in the tables are at depth 5, in the export tree's
    // curve filters.
    constexpr int kMaxDepth = 8;
    // The latest option made at each depth. Entries deeper than the current row are not cleared,
    // so they still belong to an earlier branch. A table that went from depth 1 straight to depth
    // 3 would thus hang its row below the previous branch's depth-2 option, which is why depths
    // may rise by one at a time only.
    OzmProperty made[kMaxDepth];
    for (const OptionRow& row : std::span(rows, count))
    {
        // Keeps the index into made within bounds; a row outside the range is dropped without a
        // message.
        if (row.mDepth < 0 || row.mDepth >= kMaxDepth) continue;
        // For the import tree's Camera at depth 3, this is made[2], which the row before it set to
        // CameraGrp; LightGrp at depth 2 then replaces that entry, so Light lands below LightGrp.
        const OzmProperty& above = row.mDepth == 0 ? parent : made[row.mDepth - 1];
        // A skipped row is stored as an invalid option as well, so a failure carries on through
        // all deeper levels until a row at the failed depth or above succeeds.
        made[row.mDepth] = above.IsValid() ? AddRow(settings, above, row) : OzmProperty();
    }
}

// Takes the row count from the array's type, so it cannot disagree with the table when rows are
// added.
template <size_t N>
void BuildRows(OzmIOSettings& settings, const OzmProperty& parent, const OptionRow (&rows)[N])
{
    BuildRows(settings, parent, rows, N);
}

// These paths are made of the names of the rows at depths 0, 1 and 2 in the general trees, not of
// their labels. If one of those rows is renamed, the formats attached here find no parent and get
// no options.
constexpr const char* kImportFormats = "Import|AdvOptGrp|FileFormat";
constexpr const char* kExportFormats = "Export|AdvOptGrp|FileFormat";
}  // namespace

// Builds one side only, so settings meant for both directions need a call for each. It has to come
// before any format's options are added, since these are attached to the groups made here. The
// manager is not used.
void OzmIOSettings::ConstructDefaults(OzmManager*, OzmIOSettings& settings, bool import)
{
    if (import)
        BuildRows(settings, settings.RootProperty, kImportTree);
    else
        BuildRows(settings, settings.RootProperty, kExportTree);
}

// One format's options: its rows go below the option at mParent. With
// mOwnGroup, nothing happens when that group exists already; mBase, a group
// several formats share, is built first.
struct OzmOptionGroup
{
    // Path of an option that must exist already; when it is not found, the group's rows are left
    // out silently.
    const char* mParent;
    const OptionRow* mRows;
    size_t mCount;
    // The full path of the group that the first row makes, that is mParent, "|" and that row's
    // name. Null means the rows go through AddRow on each call.
    const char* mOwnGroup = nullptr;
    // Held by address, so it must live as long as this group does; the bases used here are
    // constants of this file.
    const OzmOptionGroup* mBase = nullptr;
};

namespace {
// Being constexpr and given only constants and addresses of static tables, it lets the groups
// below be set up at compile time, so code that runs during static initialisation can already use
// them.
template <size_t N>
constexpr OzmOptionGroup Group(const char* parent, const OptionRow (&rows)[N], const char* ownGroup = nullptr,
                               const OzmOptionGroup* base = nullptr)
{
    return {parent, rows, N, ownGroup, base};
}
}  // namespace

// Works from the shared base to the format's own rows. Building the .amc reader's options on fresh
// import settings adds Motion_Base and then Acclaim_AMC; building the .asf reader's options next
// finds Motion_Base in place and adds only Acclaim_ASF.
void OzmBuildOptionGroup(OzmIOSettings& settings, const OzmOptionGroup& group)
{
    if (group.mBase) OzmBuildOptionGroup(settings, *group.mBase);
    // Values already set in an existing group stay as they are. Inside the call for a base this
    // return ends that call alone, so the format's own rows are still added.
    if (group.mOwnGroup && settings.GetProperty(group.mOwnGroup).IsValid()) return;
    const OzmProperty parent = settings.GetProperty(group.mParent);
    if (parent.IsValid()) BuildRows(settings, parent, group.mRows, group.mCount);
}

// clang-format off
const OzmOptionGroup kOzmReaderOptions = Group(kImportFormats, kOzmReader, "Import|AdvOptGrp|FileFormat|Ozm");
// Attached to AdvOptGrp itself and not to FileFormat as the reader's options are, so the paths
// differ in shape: Export|AdvOptGrp|Ozm|AsciiOzm, but Import|AdvOptGrp|FileFormat|Ozm|Model.
const OzmOptionGroup kOzmWriterOptions = Group("Export|AdvOptGrp", kOzmWriter, "Export|AdvOptGrp|Ozm");
// Names no group of its own, so a second call on the same settings runs all its rows again.
const OzmOptionGroup kDxfReaderOptions = Group("Import|AdvOptGrp", kDxfReader);
const OzmOptionGroup kDxfWriterOptions = Group("Export|AdvOptGrp", kDxfWriter);
const OzmOptionGroup kObjReaderOptions = Group(kImportFormats, kObjReader);
const OzmOptionGroup kObjWriterOptions = Group(kExportFormats, kObjWriter);
const OzmOptionGroup k3dsReaderOptions = Group(kImportFormats, k3dsReader);
const OzmOptionGroup kColladaWriterOptions = Group("Export|AdvOptGrp", kColladaWriter);
// Has its own group path because five readers build it as their base; without that, each of them
// would run the shared rows again.
const OzmOptionGroup kMotionBaseReaderOptions =
    Group(kImportFormats, kMotionBaseReader, "Import|AdvOptGrp|FileFormat|Motion_Base");
// The writers' base lies below Export, so it is separate from the readers' one and both can exist
// in the same settings.
const OzmOptionGroup kMotionBaseWriterOptions =
    Group(kExportFormats, kMotionBaseWriter, "Export|AdvOptGrp|FileFormat|Motion_Base");
// Only the base is checked for existence; the null own group means the format's rows are run on
// each call.
const OzmOptionGroup kAmcReaderOptions = Group(kImportFormats, kAmcReader, nullptr, &kMotionBaseReaderOptions);
const OzmOptionGroup kAmcWriterOptions = Group(kExportFormats, kAmcWriter, nullptr, &kMotionBaseWriterOptions);
const OzmOptionGroup kAsfReaderOptions = Group(kImportFormats, kAsfReader, nullptr, &kMotionBaseReaderOptions);
const OzmOptionGroup kAsfWriterOptions = Group(kExportFormats, kAsfWriter, nullptr, &kMotionBaseWriterOptions);
const OzmOptionGroup kBvhReaderOptions = Group(kImportFormats, kBvhReader, nullptr, &kMotionBaseReaderOptions);
const OzmOptionGroup kBvhWriterOptions = Group(kExportFormats, kBvhWriter, nullptr, &kMotionBaseWriterOptions);
const OzmOptionGroup kHtrReaderOptions = Group(kImportFormats, kHtrReader, nullptr, &kMotionBaseReaderOptions);
const OzmOptionGroup kHtrWriterOptions = Group(kExportFormats, kHtrWriter, nullptr, &kMotionBaseWriterOptions);
const OzmOptionGroup kTrcReaderOptions = Group(kImportFormats, kTrcReader, nullptr, &kMotionBaseReaderOptions);
const OzmOptionGroup kTrcWriterOptions = Group(kExportFormats, kTrcWriter, nullptr, &kMotionBaseWriterOptions);
// clang-format on

void FillOzmReaderIOSettings(OzmIOSettings& settings)
{
    // Repeated calls change nothing, since the group is found by its own path. Settings without
    // the import tree get no options.
    OzmBuildOptionGroup(settings, kOzmReaderOptions);
}

void FillOzmWriterIOSettings(OzmIOSettings& settings)
{
    // Needs the export tree, and likewise does nothing when the group is there already.
    OzmBuildOptionGroup(settings, kOzmWriterOptions);
}
