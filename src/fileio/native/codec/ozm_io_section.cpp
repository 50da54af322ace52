// OzmIO: sections, their footers and the section table.

#include <climits>
#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/codec/ozm_io_impl.h"

// Ends a section with 16 identity bytes, zeros up to the next multiple of 16, a block holding the
// distance back to the section's start and its version, and the marker that ReadFooter looks for.
bool OzmIOImpl::WriteFooter(int section, int version)
{
    OzmInt64 sectionStart = section > 0 ? mSectionStarts.GetAt(section) : 0;
    unsigned char code[16];
    OzmIO::ComputeIdentityCode(mCreationTime, code);
    if (!Write(code, 16)) return false;
    OzmInt64 position = Tell();
    if (position < 0)
    {
        ReportWriteError("the stream position cannot be read", 0, 0);
        return false;
    }
    // Between 1 and 16 zeros: at position 1000 it writes 8 and the block starts at 1008, at 1008
    // it writes 16 and the block starts at 1024.
    if (!WriteZeros(size_t(16 - position % 16))) return false;
    OzmInt64 blockPosition = position + (16 - position % 16);
    // Section 0's footer says so with a distance of 0.
    OzmInt64 distance = section == 0 ? 0 : blockPosition - sectionStart;
    if (distance < 0 || distance > OzmInt64(UINT32_MAX))
    {
        mStatus->SetCode(OzmStatus::eFailure, "Write error: a section of '%s' is too large for its footer",
                         mFullPath.Buffer());
        return false;
    }
    unsigned char block[kFooterBlockSize + 16] = {};
    uint32_t fields[2] = {uint32_t(distance), uint32_t(version)};
    for (int i = 0; i < 2; ++i)
    {
        if (mBigEndian) fields[i] = __builtin_bswap32(fields[i]);
        std::memcpy(block + 4 * i, &fields[i], 4);
    }
    std::memcpy(block + kFooterBlockSize, kOzmIOFooterMarker, 16);
    return Write(block, sizeof(block));
}

// Looks for a footer whose marker ends at end rounded down to a multiple of 16, and tells its
// section's start and version. They are set only when one is found, and the stream is sent back to
// end either way.
bool OzmIOImpl::ReadFooter(OzmInt64 end, OzmInt64& start, int& version)
{
    OzmInt64 blockPosition = end - end % 16 - kFooterBlockSize - 16;
    bool found = false;
    unsigned char block[kFooterBlockSize + 16];
    if (blockPosition >= 0 && Seek(blockPosition) && ReadExact(block, sizeof(block)) &&
        std::memcmp(block + kFooterBlockSize, kOzmIOFooterMarker, 16) == 0)
    {
        OzmUInt64 distance = OzmLoadUnsigned(block, 4, mBigEndian);
        version = int(OzmLoadUnsigned(block + 4, 4, mBigEndian));
        start = distance == 0 ? 0 : blockPosition - OzmInt64(distance);
        found = true;
    }
    Seek(end);
    return found;
}

// Finds the sections by walking back from the end of the file, each footer giving the start of its
// section, which is the end of the one before. The stream must stand at the start of section 0
// when this is called, and is put back there.
void OzmIOImpl::BuildSectionTable()
{
    mSectionStarts.Clear();
    mSectionVersions.Clear();
    OzmInt64 first = Tell();
    mSectionStarts.Add(first);
    mSectionVersions.Add(mFileVersion);
    mMainFooterFound = false;
    OzmInt64 end = mFileSize;
    for (;;)
    {
        OzmInt64 start = 0;
        int version = 0;
        // A start at or past end would not move the walk back, so it stops there and the loop is
        // bound to end.
        if (!ReadFooter(end, start, version) || start >= end) break;
        if (start == 0)
        {
            mMainFooterFound = true;
            if (version != 0) mSectionVersions.SetAt(0, version);
            break;
        }
        // A later section starts after section 0; anything else is noise.
        if (start <= first) break;
        // Sections are met last first, so each goes right behind section 0: with later sections at
        // 5000 and 9000, 9000 is inserted first and 5000 then lands before it.
        mSectionStarts.InsertAt(1, start);
        mSectionVersions.InsertAt(1, version == 0 ? 4000 : version);
        end = start;
    }
    Seek(first);
}

// Drops the selected section but keeps the main block, rewound, so that LoadSection can hand it
// out again without reading section 0 a second time.
void OzmIOImpl::ReleaseBlocks()
{
    if (mSectionBlock && mSectionBlock != mMainBlock) OzmHookDelete(mSectionBlock);
    if (mMainBlock) mMainBlock->Rewind();
    mSectionBlock = nullptr;
    mCurrentBlock = nullptr;
    // A current section of -1 is what SelectSection and BeginSection ask for before they start
    // another.
    mCurrentSection = -1;
    mSectionWriting = false;
    mPasswordProtected = false;
    mPasswordText.Clear();
    mDepth = 0;
    mValueCount = 0;
    mRawPending = 0;
    std::memset(mRecords, 0, sizeof(mRecords));
}

bool OzmIOImpl::LoadSection(int index)
{
    OzmInt64 start = mSectionStarts.GetAt(index);
    // A section reaches up to the start of the next one, and the last up to the end of the file.
    OzmInt64 limit = index + 1 < mSectionStarts.GetCount() ? mSectionStarts.GetAt(index + 1) : mFileSize;
    if (index == 0 && mMainBlock && mMainBlock->IsLoaded())
    {
        mMainBlock->Rewind();
        mSectionBlock = mMainBlock;
        return true;
    }
    OzmIOFieldBlock* block = OzmHookNew<OzmIOFieldBlock>(*this, start, limit, nullptr);
    if (!block->Load())
    {
        OzmHookDelete(block);
        return false;
    }
    if (index == 0)
    {
        // A main block still here was not loaded, else it would have been reused above.
        OzmHookDelete(mMainBlock);
        mMainBlock = block;
    }
    mSectionBlock = block;
    return true;
}

void OzmIOImpl::ReportCorrupted()
{
    mStatus->SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mFileNamePart.Buffer());
}

bool OzmIO::SelectSection(int index)
{
    OzmIOImpl& impl = *mImpl;
    if (impl.mCurrentSection != -1 || !IsOpen() || impl.mOpenMode == 1) return false;
    if (index < 0 || index >= impl.mSectionStarts.GetCount())
    {
        impl.mStatus->SetCode(OzmStatus::eFailure);
        return false;
    }
    impl.mCurrentSection = index;
    bool ok = impl.LoadSection(index);
    if (ok)
    {
        impl.mCurrentBlock = impl.mSectionBlock;
        // Text files carry no identity fields and no password.
        if (!impl.mBinary)
        {
            impl.mSectionWriting = false;
            return true;
        }
        ok = ReadIdentityFields();
    }
    if (!ok)
    {
        // This also sets the current section back to -1, so another section can be selected after
        // the failure.
        impl.ReleaseBlocks();
        impl.ReportCorrupted();
        return false;
    }
    impl.ReadPasswordField();
    // The identity and password fields were read through the same block, so it is rewound for the
    // caller to start at the first field.
    impl.mSectionBlock->Rewind();
    impl.mSectionWriting = false;
    return true;
}

int OzmIO::GetCurrentSection() const
{
    return mImpl->mCurrentSection;
}

int OzmIO::GetSectionVersion(int index) const
{
    // An index of -1, no section selected, gives 0 too; WriteValueTime then takes the file's
    // version instead.
    if (index < 0 || index >= mImpl->mSectionVersions.GetCount()) return 0;
    return mImpl->mSectionVersions.GetAt(index);
}

int OzmIO::GetCurrentSectionVersion() const
{
    return GetSectionVersion(mImpl->mCurrentSection);
}

int OzmIO::GetLastSectionIndex() const
{
    int count = mImpl->mSectionStarts.GetCount();
    return count > 0 ? count - 1 : 0;
}

void OzmIO::FinishSection()
{
    OzmIOImpl& impl = *mImpl;
    if (impl.mBinary && impl.mCurrentSection >= 0 && impl.mSectionWriting && IsOpen() && !impl.mStatus->Error())
    {
        // Blocks a writer left open are closed so that the tree stays whole.
        while (impl.mDepth > 0 && !impl.mStatus->Error())
        {
            // WriteNullRecord closes the level mDepth names, so the depth goes down after it.
            impl.WriteNullRecord();
            --impl.mDepth;
        }
        // After an error the section is left without its footer: a reader
        // then refuses it instead of taking a partial file as whole.
        if (!impl.mStatus->Error() && impl.WriteNullRecord())
            impl.WriteFooter(impl.mCurrentSection, impl.mSectionVersions.GetAt(impl.mCurrentSection));
    }
    else if (!impl.mBinary && impl.mCurrentSection >= 0 && impl.mSectionWriting && IsOpen() && !impl.mStatus->Error())
    {
        impl.CloseTextSection();
    }
    // A finished section is on the stream: a failure shows now, not at close.
    if (IsOpen()) impl.FlushWrites();
    impl.ReleaseBlocks();
}

bool OzmIO::BeginSection(bool replaceLast)
{
    OzmIOImpl& impl = *mImpl;
    if (!IsOpen() || !impl.mBinary || impl.mCurrentSection != -1 || impl.mStatus->Error()) return false;
    if (impl.mOpenMode == 0 || (impl.mOpenMode == 2 && impl.mEncrypted)) return false;
    OzmInt64 start = impl.Tell();
    if (impl.mOpenMode == 2)
    {
        OzmInt64 size = impl.StreamSize();
        OzmInt64 lastStart = 0;
        int lastVersion = 0;
        // A footer at the end means a new section can follow it; without one the main section is
        // first closed with a footer of its own.
        if (impl.ReadFooter(size, lastStart, lastVersion))
        {
            int last = impl.mSectionStarts.GetCount() - 1;
            // Section 0 is never replaced, and the last table entry must be the section this
            // footer describes.
            if (replaceLast && last > 0 && impl.mSectionStarts.GetAt(last) == lastStart)
            {
                if (!impl.FlushWrites() || !impl.mTop->Truncate(lastStart) || !impl.Seek(lastStart))
                {
                    impl.ReportWriteError("cannot cut the file at its last section", 0, 0);
                    return false;
                }
                impl.mSectionStarts.RemoveLast();
                impl.mSectionVersions.RemoveLast();
                // The new section takes over the version of the one it replaces, since
                // mFileVersion is what the table gets below.
                impl.mFileVersion = lastVersion;
            }
            else if (!impl.Seek(size))
            {
                return false;
            }
        }
        else if (!impl.Seek(size) || !impl.WriteFooter(0, impl.mFileVersion))
        {
            return false;
        }
        start = impl.Tell();
    }
    impl.mSectionStarts.Add(start);
    impl.mSectionVersions.Add(impl.mFileVersion);
    impl.mCurrentSection = impl.mSectionStarts.GetCount() - 1;
    impl.mSectionWriting = true;
    impl.mDepth = 0;
    impl.mValueCount = 0;
    std::memset(impl.mRecords, 0, sizeof(impl.mRecords));
    if (!WriteIdentityFields())
    {
        impl.mSectionStarts.RemoveLast();
        impl.mSectionVersions.RemoveLast();
        impl.mCurrentSection = -1;
        impl.mSectionWriting = false;
        return false;
    }
    return true;
}

bool OzmIO::IsMainSectionComplete() const
{
    return !mImpl->mBinary || mImpl->mMainFooterFound;
}

bool OzmIO::IsTextCut() const
{
    return !mImpl->mBinary && mImpl->mTextCut;
}
