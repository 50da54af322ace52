/*
 * Words what a reader met in its input and passes it to the caller's status and the user
 * notification. The public calls only choose a place; Fail, Warn and Tell then decide whether a
 * text is told, and Compose or ComposeAfter builds it. The first error wins, warnings are counted
 * per text in a small table, and notices are remembered in a set. Finish turns the counts into
 * closing warnings and empties the table. NameFile is static and extends an error that a status
 * already holds.
 */
#include "fileio/read/read_report.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "objects/user_notification.h"

OzmReadReport::OzmReadReport(OzmStatus& status, const char* name, int repeats)
    : OzmReadReport(status, name, nullptr, repeats)
{}

// A repeats below 1 becomes 1, so at least one warning of a kind is told.
OzmReadReport::OzmReadReport(OzmStatus& status, const char* name, OzmUserNotification* notices, int repeats)
    : mStatus(status), mNotification(notices), mName(name ? name : ""), mRepeats(repeats < 1 ? 1 : repeats)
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
    case eHere:
        if (named)
            std::snprintf(text, room, "%s: %s", name, what);
        else
            std::snprintf(text, room, "%s", what);
        break;
    }
}

void OzmReadReport::Fail(Place place, OzmUInt64 at, const char* what, OzmStatus::EStatusCode code)
{
    // An error that was put into the status elsewhere stays too. mFailed is not set then, so
    // Failed() speaks only of a failure this report has told.
    if (mFailed || mStatus.Error()) return;
    mFailed = true;
    // snprintf cuts a longer text to this size and still ends it with a zero.
    char text[OzmStatus::kMaxErrorLength + 1];
    Compose(text, sizeof text, place, at, what);
    mStatus.SetCode(code == OzmStatus::eSuccess ? OzmStatus::eInvalidFile : code, text);
}

OzmString OzmReadReport::ComposeAfter(const char* what, const char* extra, Place place, OzmUInt64 at,
                                      const char* why) const
{
    if (!what) what = "";
    const char* lineEnd = std::strchr(what, '\n');
    const size_t firstLength = lineEnd ? size_t(lineEnd - what) : std::strlen(what);
    char where[48] = "";
    const bool named = !mName.IsEmpty();
    if (place == eLine)
        std::snprintf(where, sizeof where, named ? ":%llu" : "line %llu", static_cast<unsigned long long>(at));
    else if (place == eOffset)
        std::snprintf(where, sizeof where, named ? ": byte %llu" : "byte %llu", static_cast<unsigned long long>(at));
    OzmString text(what, firstLength);
    if (extra) text += extra;
    const bool placed = named || *where;
    // A first line that ends in a colon leads into the file already.
    const char* separator = firstLength > 0 && what[firstLength - 1] == ':' && !extra ? " " : ": ";
    if (placed)
    {
        text += separator;
        text += mName;
        text += where;
    }
    if (why && *why)
    {
        // With no name and no place, why comes straight after the text, so it takes over the
        // separator that allows for a closing colon.
        text += placed ? ": " : separator;
        text += why;
    }
    if (lineEnd) text += lineEnd;
    return text;
}

// Texts are compared whole, lines after the first included. Once the table is full, the kinds in
// it are still counted, and only new texts get null.
OzmReadReport::Kind* OzmReadReport::Count(const char* what)
{
    Kind* kind = nullptr;
    for (int i = 0; i < mKindCount && !kind; ++i)
        if (std::strcmp(mKinds[i].mWhat.Buffer(), what) == 0) kind = &mKinds[i];
    if (!kind && mKindCount < kKinds)
    {
        kind = &mKinds[mKindCount++];
        kind->mWhat = what;
        kind->mCount = 0;
    }
    if (kind) ++kind->mCount;
    return kind;
}

void OzmReadReport::FindHere(Place& place, OzmUInt64& at) const
{
    if (place != eHere) return;
    // OzmReadStop's places are a separate enum, so they are mapped by hand. Without a finder the
    // place is eNowhere, which also keeps the call below from using a null mFind.
    place = !mFind || mHerePlace == OzmReadStop::eNowhere ? eNowhere
            : mHerePlace == OzmReadStop::eLine            ? eLine
                                                          : eOffset;
    at = place != eNowhere ? mFind(mFindContext) : 0;
}

void OzmReadReport::Warn(Place place, OzmUInt64 at, const char* what, const char* why)
{
    ++mWarnings;
    if (!what) what = "";
    const Kind* kind = Count(what);
    // Count has already included this warning: with 3 repeats, the first three see mCount 1 to 3
    // and are told, the fourth sees 4 and is held back.
    if (!kind || kind->mCount > mRepeats)
    {
        if (!kind) ++mOthers;
        ++mHeldBack;
        mPending = true;
        return;
    }
    FindHere(place, at);
    mStatus.AddWarning(ComposeAfter(what, nullptr, place, at, why).Buffer());
}

void OzmReadReport::Tell(Place place, OzmUInt64 at, const char* what)
{
    ++mNotices;
    if (!mNotification) return;
    if (!what || !*what)
    {
        mNotification->AddDetail(OzmUserNotification::eFileIONotify);
        return;
    }
    if (mToldNotices.find(std::string_view(what)) != mToldNotices.end())
    {
        mNotification->AddDetail(OzmUserNotification::eFileIONotify);
        return;
    }
    mToldNotices.emplace(what);
    FindHere(place, at);
    mNotification->AddDetail(OzmUserNotification::eFileIONotify,
                             ComposeAfter(what, nullptr, place, at, nullptr).Buffer());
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

void OzmReadReport::WarningAtLine(OzmInt64 line, const char* what, const char* why)
{
    // A line before the first is no place.
    Warn(line > 0 ? eLine : eNowhere, line > 0 ? OzmUInt64(line) : 0, what, why);
}

void OzmReadReport::WarningAtOffset(OzmUInt64 offset, const char* what, const char* why)
{
    Warn(eOffset, offset, what, why);
}

void OzmReadReport::Warning(const char* what, const char* why)
{
    Warn(eNowhere, 0, what, why);
}

void OzmReadReport::WarningHere(const char* what, const char* why)
{
    Warn(eHere, 0, what, why);
}

void OzmReadReport::NoticeAtLine(OzmInt64 line, const char* what)
{
    Tell(line > 0 ? eLine : eNowhere, line > 0 ? OzmUInt64(line) : 0, what);
}

void OzmReadReport::NoticeAtOffset(OzmUInt64 offset, const char* what)
{
    Tell(eOffset, offset, what);
}

void OzmReadReport::Notice(const char* what)
{
    Tell(eNowhere, 0, what);
}

void OzmReadReport::NoticeHere(const char* what)
{
    Tell(eHere, 0, what);
}

void OzmReadReport::FindPlaceWith(OzmReadStop::EPlace place, FindPlace find, const void* context)
{
    // A null finder turns off places for the Here calls. context is kept as a pointer, so what it
    // points to must live as long as those calls may come.
    mHerePlace = find ? place : OzmReadStop::eNowhere;
    mFind = find;
    mFindContext = context;
}

// Replaces the reason along with the place: called without why, it clears what Because had set, so
// Because goes after it.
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
    // Only the first line grows; the rest of the text follows unchanged. The new text is put
    // together apart from the status, whose own string is still being read here.
    OzmString whole(text, firstLength);
    whole += added;
    if (lineEnd) whole += lineEnd;
    status.SetCode(status.GetCode(), whole.Buffer());
}

void OzmReadReport::Finish()
{
    char extra[48];
    for (int i = 0; i < mKindCount; ++i)
    {
        const Kind& kind = mKinds[i];
        if (kind.mCount <= mRepeats) continue;
        // Five equal warnings with 3 repeats: three were told, so this says 2 more. The places of
        // those held back were not kept, so the text gets the file name alone.
        std::snprintf(extra, sizeof extra, " (%d more like it)", kind.mCount - mRepeats);
        mStatus.AddWarning(ComposeAfter(kind.mWhat.Buffer(), extra, eNowhere, 0, nullptr).Buffer());
    }
    if (mOthers > 0)
    {
        std::snprintf(extra, sizeof extra, "%d more warnings", mOthers);
        mStatus.AddWarning(ComposeAfter(extra, nullptr, eNowhere, 0, nullptr).Buffer());
    }
    for (int i = 0; i < mKindCount; ++i) mKinds[i].mCount = 0;
    // With the count at 0 the old texts are no longer searched, and Count overwrites them as
    // entries are taken again. mWarnings and mHeldBack go on as totals.
    mKindCount = 0;
    mOthers = 0;
    mPending = false;
}
