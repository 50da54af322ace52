#pragma once
// Version-5 camera records for the model records and the writer driver: a
// camera's fields inline in its node's record, the switcher's small
// attribute record and the top-level "Switcher" block that names the
// scene's cameras.

#include "fileio/native/records/record_families.h"

class OzmCamera;
class OzmCameraSwitcher;
class OzmScene;

namespace OzmVersion5Records {
// omitType: without the leading "Type" (the producer cameras' blocks).
void WriteCamera(OzmRecordWriter& writer, OzmCamera& camera, bool omitType);
void WriteCameraSwitcher(OzmRecordWriter& writer, const OzmCameraSwitcher& switcher);
// The scene's cameras by name; nothing when the scene has no camera.
void WriteSwitcher(OzmRecordWriter& writer, OzmScene& scene);
// The camera's fields; the model's "Version" and "Type" are read. In the
// legacy layout a background file name goes to the reader's
// KeepCameraBackground.
void ReadCamera(OzmRecordReader& reader, OzmCamera& camera);
// One producer camera's block of "Settings": its camera record, read by
// reader (an OzmRecordReader; the context of an OzmProducerCameraHook).
void ReadProducerCamera(void* reader, OzmCamera& camera);
}  // namespace OzmVersion5Records
