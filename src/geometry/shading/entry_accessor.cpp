/*
 * Reads and writes one side of a binding entry according to the kind text stored there. An
 * accessor holds only the entry pointer and the side, so the kind lives in the entry and any
 * accessor on that side sees a change.
 */
#include "geometry/shading/entry_accessor.h"

#include <cstring>

#include "geometry/shading/binding_table_entry.h"

const char* const OzmEntryAccessor::sKind = "OzmUnknownEntry";
const char* const OzmSemanticEntry::sKind = "OzmSemanticEntry";
const char* const OzmPropertyEntry::sKind = "OzmPropertyEntry";
const char* const OzmConstantEntry::sKind = "OzmConstantEntry";
const char* const OzmOperatorEntry::sKind = "OzmOperatorEntry";
const char* const OzmBindingsEntry::sKind = "OzmBindingsEntry";

OzmEntryAccessor::OzmEntryAccessor(OzmBindingTableEntry* entry, bool asSource, bool create)
    : mEntry(entry), mAsSource(asSource)
{
    if (create && mEntry) mEntry->SetEntryType(sKind, mAsSource);
}

bool OzmEntryAccessor::IsValid() const
{
    // Compares text, not pointers, because the entry keeps its own copy of the kind.
    return mEntry && std::strcmp(mEntry->GetEntryType(mAsSource), GetEntryTypeName()) == 0;
}

bool OzmEntryAccessor::MarkEntry()
{
    if (!mEntry) return false;
    mEntry->SetEntryType(GetEntryTypeName(), mAsSource);
    return true;
}

void OzmEntryAccessor::SetText(const char* text)
{
    // A side of another kind keeps its name unchanged.
    if (!IsValid()) return;
    if (mAsSource)
        mEntry->SetSource(text);
    else
        mEntry->SetDestination(text);
}

void OzmEntryAccessor::StampOwnKind(bool create)
{
    // A side already of this kind is not written again.
    if (create && !IsValid()) MarkEntry();
}

void OzmSemanticEntry::SetSemantic(const char* text)
{
    // Unlike SetText, this needs only an entry and does not check the kind.
    if (!mEntry) return;
    if (mAsSource)
        mEntry->SetSource(text);
    else
        mEntry->SetDestination(text);
}
