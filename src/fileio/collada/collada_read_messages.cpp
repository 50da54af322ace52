#include "fileio/collada/collada_read_messages.h"

#include "base/ozm_string.h"
#include "fileio/read/read_report.h"
#include "objects/status.h"

void OzmColladaReadMessages::Tell(const char* prefix, const char* text)
{
    OzmString notice(prefix);
    notice += text ? text : "";
    mReport.NoticeAtLine(Line(), notice.Buffer());
}

void OzmColladaReadMessages::Error(const char* text)
{
    Tell("ERROR: ", text);
}

void OzmColladaReadMessages::Warning(const char* text)
{
    Tell("Warning: ", text);
}

void OzmColladaReadMessages::Skipped(const char* text)
{
    Warning(text);
    mStatus.AddWarning(text);
}

void OzmColladaReadMessages::Corrupt(const char* text)
{
    Error(text);
    if (!mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure, kOzmColladaCorrupted);
}
