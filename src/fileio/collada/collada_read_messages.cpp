/*
 * Words each message as a notice at the line being read, and also records skipped parts and
 * corrupt structures in the status.
 */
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

void OzmColladaStatusMessages::Skipped(const char* text)
{
    Warning(text);
    mStatus.AddWarning(text);
}

void OzmColladaStatusMessages::Corrupt(const char* text)
{
    Error(text);
    // An error already in the status stays; later ones are only told.
    if (!mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure, kOzmColladaCorrupted);
}
