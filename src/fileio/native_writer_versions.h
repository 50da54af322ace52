#pragma once
// The export versions that the two native writers offer: the lists their
// information callbacks answer and that fill the version enumerations of
// the export options.

// What a native writer's information callback is asked for.
enum EOzmNativeWriterList : int
{
    eOzmWriterVersionNames = 2,
    eOzmWriterCompatibilityTexts = 3,
    eOzmWriterVersionLabels = 4
};

// The list of the writer of the given major file version (7 or 6), ending
// in a null; null for another version or list. The three lists of a writer
// run in parallel: the n-th label and text describe the n-th version name.
const char* const* OzmNativeWriterVersionList(int majorVersion, int list);
