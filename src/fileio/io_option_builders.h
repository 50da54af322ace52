#pragma once
// The option builders of the IO settings tree: the default import and
// export trees, and one option group per file format that adds the
// format's options. The trees and groups are data (io_option_builders.cpp);
// the builders walk it. OzmIOSettings::ConstructDefaults builds the default
// trees from the same data.

class OzmIOSettings;

// One format's options (defined with their rows).
struct OzmOptionGroup;

// Adds group's options below its parent option; nothing when that option
// is missing. The native and motion base groups build once per tree (they
// return when they exist); the others reset their options to the defaults
// when built again. A format of a motion family builds the family's base
// group first.
void OzmBuildOptionGroup(OzmIOSettings& settings, const OzmOptionGroup& group);

// The option builder of a row of the built-in formats table.
template <const OzmOptionGroup& Group>
void OzmFillOptions(OzmIOSettings& settings)
{
    OzmBuildOptionGroup(settings, Group);
}

// The groups of the built-in formats.
extern const OzmOptionGroup kOzmReaderOptions;
extern const OzmOptionGroup kOzmWriterOptions;
extern const OzmOptionGroup kDxfReaderOptions;
extern const OzmOptionGroup kDxfWriterOptions;
extern const OzmOptionGroup kObjReaderOptions;
extern const OzmOptionGroup kObjWriterOptions;
extern const OzmOptionGroup k3dsReaderOptions;
extern const OzmOptionGroup kColladaWriterOptions;
extern const OzmOptionGroup kMotionBaseReaderOptions;
extern const OzmOptionGroup kMotionBaseWriterOptions;
extern const OzmOptionGroup kAmcReaderOptions;
extern const OzmOptionGroup kAmcWriterOptions;
extern const OzmOptionGroup kAsfReaderOptions;
extern const OzmOptionGroup kAsfWriterOptions;
extern const OzmOptionGroup kBvhReaderOptions;
extern const OzmOptionGroup kBvhWriterOptions;
extern const OzmOptionGroup kHtrReaderOptions;
extern const OzmOptionGroup kHtrWriterOptions;
extern const OzmOptionGroup kTrcReaderOptions;
extern const OzmOptionGroup kTrcWriterOptions;

// The native rows' builders, by name.
void FillOzmReaderIOSettings(OzmIOSettings& settings);
void FillOzmWriterIOSettings(OzmIOSettings& settings);
