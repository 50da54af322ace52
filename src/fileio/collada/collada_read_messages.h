#pragma once
// The messages of a Collada read, told through the read report: errors
// and warnings are notices ("ERROR: ", "Warning: ") that name the file and
// the line being read. The status keeps the words callers compare: a part
// skipped is a status warning in its own text, and a corrupt structure
// fails the read with kOzmColladaCorrupted.

#include "fileio/collada/collada_parser.h"

class OzmReadReport;
class OzmStatus;

class OzmColladaReadMessages : public OzmColladaMessages
{
public:
    OzmColladaReadMessages(OzmReadReport& report, OzmStatus& status) : mReport(report), mStatus(status) {}
    void Error(const char* text) override;
    void Warning(const char* text) override;
    // A warning in the status too.
    void Skipped(const char* text) override;
    // The first failure is kept.
    void Corrupt(const char* text) override;

private:
    void Tell(const char* prefix, const char* text);

    OzmReadReport& mReport;
    OzmStatus& mStatus;
};
