#pragma once
// The checks every reader makes before a read and every writer before a
// write, with the texts callers compare.

class OzmDocument;
class OzmScene;
class OzmStatus;

// The scene the document is, or null with the status set to
// "Invalid document handle" (no document), "Document not supported" (a
// document that is not a scene) or "File not opened", in that order.
OzmScene* OzmSceneToTransfer(OzmDocument* document, bool fileOpen, OzmStatus& status);
