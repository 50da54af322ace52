/*
 * Casts a document to the scene that a transfer works on; each refusal sets the status and returns
 * at once, while success leaves whatever the status already held.
 */
#include "fileio/document_checks.h"

#include "objects/status.h"
#include "scenegraph/scene.h"

OzmScene* OzmSceneToTransfer(OzmDocument* document, bool fileOpen, OzmStatus& status)
{
    if (!document)
    {
        status.SetCode(OzmStatus::eFailure, "Invalid document handle");
        return nullptr;
    }
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (!scene)
    {
        status.SetCode(OzmStatus::eFailure, "Document not supported");
        return nullptr;
    }
    if (!fileOpen)
    {
        status.SetCode(OzmStatus::eFailure, "File not opened");
        return nullptr;
    }
    return scene;
}
