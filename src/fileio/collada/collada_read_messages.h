#pragma once
// The messages of a Collada read, told through the read report: errors
// and warnings are notices ("ERROR: ", "Warning: ") that name the file and
// the line being read. The status keeps the words callers compare: a part
// skipped is a status warning in its own text, and a corrupt structure
// fails the read with kOzmColladaCorrupted.

#include "fileio/collada/collada_parser.h"

class OzmReadReport;
class OzmStatus;

// Messages that reach the status too: a part skipped is a status warning in
// its own words, and a corrupt structure fails with kOzmColladaCorrupted
// (the first failure kept). Subclasses say where the texts go.
class OzmColladaStatusMessages : public OzmColladaMessages
{
public:
    explicit OzmColladaStatusMessages(OzmStatus& status) : mStatus(status) {}
    void Error(const char* text) override { Tell("ERROR: ", text); }
    void Warning(const char* text) override { Tell("Warning: ", text); }
    void Skipped(const char* text) override;
    void Corrupt(const char* text) override;

protected:
    virtual void Tell(const char* prefix, const char* text) = 0;

private:
    OzmStatus& mStatus;
};

class OzmColladaReadMessages : public OzmColladaStatusMessages
{
public:
    OzmColladaReadMessages(OzmReadReport& report, OzmStatus& status) : OzmColladaStatusMessages(status), mReport(report)
    {}

private:
    void Tell(const char* prefix, const char* text) override;

    OzmReadReport& mReport;
};
