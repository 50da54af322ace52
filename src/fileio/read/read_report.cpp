#include "fileio/read/read_report.h"

#include <cstdio>
#include <cstring>
#include <string_view>

OzmReadReport::OzmReadReport(OzmStatus& status, const char* name, int repeats)
    : mStatus(status), mName(name ? name : ""), mRepeats(repeats < 1 ? 1 : repeats)
{}

OzmReadReport::~OzmReadReport()
{
    if (mPending) Finish();
}

void OzmReadReport::Compose(char* text, size_t room, Place place, OzmUInt64 at, const char* what) const
{
    const char* name = mName.Buffer();
    const bool named = *name != 0;
    if (!what) what = "";
    switch (place)
    {
    case eLine:
        if (named)
            std::snprintf(text, room, "%s:%lld: %s", name, static_cast<long long>(at), what);
        else
            std::snprintf(text, room, "line %lld: %s", static_cast<long long>(at), what);
        break;
    case eOffset:
        if (named)
            std::snprintf(text, room, "%s: byte %llu: %s", name, static_cast<unsigned long long>(at), what);
        else
            std::snprintf(text, room, "byte %llu: %s", static_cast<unsigned long long>(at), what);
        break;
    case eNowhere:
        if (named)
            std::snprintf(text, room, "%s: %s", name, what);
        else
            std::snprintf(text, room, "%s", what);
        break;
    }
}

void OzmReadReport::Fail(Place place, OzmUInt64 at, const char* what, OzmStatus::EStatusCode code)
{
    if (mFailed || mStatus.Error()) return;
    mFailed = true;
    char text[OzmStatus::kMaxErrorLength + 1];
    Compose(text, sizeof text, place, at, what);
    mStatus.SetCode(code == OzmStatus::eSuccess ? OzmStatus::eInvalidFile : code, text);
}

void OzmReadReport::Warn(Place place, OzmUInt64 at, const char* what)
{
    ++mWarnings;
    if (!what) what = "";
    Kind* kind = nullptr;
    for (int i = 0; i < mKindCount && !kind; ++i)
        if (std::strcmp(mKinds[i].mWhat.Buffer(), what) == 0) kind = &mKinds[i];
    if (!kind && mKindCount < kKinds)
    {
        kind = &mKinds[mKindCount++];
        kind->mWhat = what;
        kind->mCount = 0;
    }
    if (!kind)
    {
        ++mOthers;
        ++mHeldBack;
        mPending = true;
        return;
    }
    if (++kind->mCount > mRepeats)
    {
        ++mHeldBack;
        mPending = true;
        return;
    }
    char text[OzmStatus::kMaxErrorLength + 1];
    Compose(text, sizeof text, place, at, what);
    mStatus.AddWarning(text);
}

void OzmReadReport::ErrorAtLine(OzmInt64 line, const char* what, OzmStatus::EStatusCode code)
{
    Fail(eLine, OzmUInt64(line), what, code);
}

void OzmReadReport::ErrorAtOffset(OzmUInt64 offset, const char* what, OzmStatus::EStatusCode code)
{
    Fail(eOffset, offset, what, code);
}

void OzmReadReport::Error(const char* what, OzmStatus::EStatusCode code)
{
    Fail(eNowhere, 0, what, code);
}

void OzmReadReport::WarningAtLine(OzmInt64 line, const char* what)
{
    Warn(eLine, OzmUInt64(line), what);
}

void OzmReadReport::WarningAtOffset(OzmUInt64 offset, const char* what)
{
    Warn(eOffset, offset, what);
}

void OzmReadReport::Warning(const char* what)
{
    Warn(eNowhere, 0, what);
}

void OzmReadStop::AtLine(OzmInt64 line, const char* why)
{
    mPlace = line > 0 ? eLine : eNowhere;
    mAt = line > 0 ? OzmUInt64(line) : 0;
    mWhy = why ? why : "";
}

void OzmReadStop::AtOffset(OzmUInt64 offset, const char* why)
{
    mPlace = eOffset;
    mAt = offset;
    mWhy = why ? why : "";
}

void OzmReadReport::NameFile(OzmStatus& status, const char* name, const OzmReadStop& stop)
{
    if (!status.Error()) return;
    if (!name) name = "";
    const char* text = status.GetErrorString();
    const char* lineEnd = std::strchr(text, '\n');
    const size_t firstLength = lineEnd ? size_t(lineEnd - text) : std::strlen(text);
    const std::string_view first(text, firstLength);
    // The place goes with the name: a text naming the file in its own way
    // ("'scene.ozm'") still gets it, after the whole name.
    const bool named = !*name || first.find(name) != std::string_view::npos;
    OzmString added;
    char place[48] = "";
    if (stop.mPlace == OzmReadStop::eLine)
        std::snprintf(place, sizeof place, named ? ": line %llu" : ":%llu", static_cast<unsigned long long>(stop.mAt));
    else if (stop.mPlace == OzmReadStop::eOffset)
        std::snprintf(place, sizeof place, ": byte %llu", static_cast<unsigned long long>(stop.mAt));
    if (!named)
    {
        added += ": ";
        added += name;
    }
    added += place;
    // A reason the text gives already is not given twice.
    const char* why = stop.mWhy.Buffer();
    if (*why && first.find(why) == std::string_view::npos)
    {
        added += ": ";
        added += why;
    }
    // Named once: a text told before is not told again.
    if (added.IsEmpty() || first.find(added.Buffer()) != std::string_view::npos) return;
    OzmString whole(text, firstLength);
    whole += added;
    if (lineEnd) whole += lineEnd;
    status.SetCode(status.GetCode(), whole.Buffer());
}

void OzmReadReport::Finish()
{
    char what[OzmStatus::kMaxErrorLength + 1];
    char text[OzmStatus::kMaxErrorLength + 1];
    for (int i = 0; i < mKindCount; ++i)
    {
        const Kind& kind = mKinds[i];
        if (kind.mCount <= mRepeats) continue;
        std::snprintf(what, sizeof what, "%s (%d more like it)", kind.mWhat.Buffer(), kind.mCount - mRepeats);
        Compose(text, sizeof text, eNowhere, 0, what);
        mStatus.AddWarning(text);
    }
    if (mOthers > 0)
    {
        std::snprintf(what, sizeof what, "%d more warnings", mOthers);
        Compose(text, sizeof text, eNowhere, 0, what);
        mStatus.AddWarning(text);
    }
    for (int i = 0; i < mKindCount; ++i) mKinds[i].mCount = 0;
    mKindCount = 0;
    mOthers = 0;
    mPending = false;
}
