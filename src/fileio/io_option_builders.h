#pragma once
// The option builders of the IO settings tree: the default import and
// export trees, and one builder per file format that adds the format's
// options. The trees are data (io_option_builders.cpp); the builders walk
// it. OzmIOSettings::ConstructDefaults builds the default trees from the
// same data.

class OzmIOSettings;

// Builders of the built-in formats, named by their rows of the built-in
// formats table. The native and motion base builders build once per tree
// (they return when their group exists); the others reset their options to
// the defaults when run again. A builder adds nothing when its parent group
// is missing.
void FillOzmReaderIOSettings(OzmIOSettings& settings);
void FillOzmWriterIOSettings(OzmIOSettings& settings);
void FillDxfReaderIOSettings(OzmIOSettings& settings);
void FillDxfWriterIOSettings(OzmIOSettings& settings);
void FillObjReaderIOSettings(OzmIOSettings& settings);
void FillObjWriterIOSettings(OzmIOSettings& settings);
void Fill3dsReaderIOSettings(OzmIOSettings& settings);
void FillColladaWriterIOSettings(OzmIOSettings& settings);
void FillMotionBaseReaderIOSettings(OzmIOSettings& settings);
void FillMotionBaseWriterIOSettings(OzmIOSettings& settings);
void FillAmcReaderIOSettings(OzmIOSettings& settings);
void FillAmcWriterIOSettings(OzmIOSettings& settings);
void FillAsfReaderIOSettings(OzmIOSettings& settings);
void FillAsfWriterIOSettings(OzmIOSettings& settings);
void FillBvhReaderIOSettings(OzmIOSettings& settings);
void FillBvhWriterIOSettings(OzmIOSettings& settings);
void FillHtrReaderIOSettings(OzmIOSettings& settings);
void FillHtrWriterIOSettings(OzmIOSettings& settings);
void FillTrcReaderIOSettings(OzmIOSettings& settings);
void FillTrcWriterIOSettings(OzmIOSettings& settings);
