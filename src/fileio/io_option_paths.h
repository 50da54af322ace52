/*
 * Gives fixed names to text paths in the IO settings tree, so that code which reads or sets an
 * option need not spell out its path. A '|' separates the levels: "Export|AdvOptGrp|Ozm|Material"
 * names Material, three levels below Export. The constants are inline, so the files that include
 * them share one definition of each.
 */
#pragma once
// Option paths of the IO-settings tree used by the native writer.

inline constexpr const char* IOSROOT = "IOSRoot";

// The last part of a path follows no single spelling: "COLLAPSE EXTERNALS" has a space,
// "Compress_Level" an underscore and "EMBEDDED" is in capitals. A path therefore cannot be worked
// out from the name of its constant.
inline constexpr const char* EXP_OZM_ANIMATION = "Export|AdvOptGrp|Ozm|Animation";
inline constexpr const char* EXP_OZM_CHARACTER = "Export|AdvOptGrp|Ozm|Character";
inline constexpr const char* EXP_OZM_COLLAPSE_EXTERNALS = "Export|AdvOptGrp|Ozm|COLLAPSE EXTERNALS";
inline constexpr const char* EXP_OZM_COMPRESS_ARRAYS = "Export|AdvOptGrp|Ozm|Compress_Arrays";
inline constexpr const char* EXP_OZM_COMPRESS_LEVEL = "Export|AdvOptGrp|Ozm|Compress_Level";
inline constexpr const char* EXP_OZM_COMPRESS_MINSIZE = "Export|AdvOptGrp|Ozm|Compress_Minsize";
inline constexpr const char* EXP_OZM_CONSTRAINT = "Export|AdvOptGrp|Ozm|Constraint";
inline constexpr const char* EXP_OZM_EMBEDDED = "Export|AdvOptGrp|Ozm|EMBEDDED";
inline constexpr const char* EXP_OZM_EMBEDDED_PROPERTIES_SKIP = "Export|AdvOptGrp|Ozm|Embedded_Skipped_Properties";
inline constexpr const char* EXP_OZM_EXPORT_FILE_VERSION = "Export|AdvOptGrp|Ozm|ExportFileVersion";
inline constexpr const char* EXP_OZM_GLOBAL_SETTINGS = "Export|AdvOptGrp|Ozm|Global_Settings";
inline constexpr const char* EXP_OZM_GOBO = "Export|AdvOptGrp|Ozm|Gobo";
inline constexpr const char* EXP_OZM_MATERIAL = "Export|AdvOptGrp|Ozm|Material";
inline constexpr const char* EXP_OZM_MODEL = "Export|AdvOptGrp|Ozm|Model";
inline constexpr const char* EXP_OZM_PASSWORD = "Export|AdvOptGrp|Ozm|Password";
inline constexpr const char* EXP_OZM_PASSWORD_ENABLE = "Export|AdvOptGrp|Ozm|Password_Enable";
inline constexpr const char* EXP_OZM_PIVOT = "Export|AdvOptGrp|Ozm|Pivot";
inline constexpr const char* EXP_OZM_SHAPE = "Export|AdvOptGrp|Ozm|Shape";
inline constexpr const char* EXP_OZM_TEMPLATE = "Export|AdvOptGrp|Ozm|Template";
inline constexpr const char* EXP_OZM_TEXTURE = "Export|AdvOptGrp|Ozm|Texture";
