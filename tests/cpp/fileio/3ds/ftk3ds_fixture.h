#pragma once
// Each test holds the toolkit's lock and starts and ends with no errors and
// no open files; bytes packed by the builder are read from a file of the
// test's own folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_database.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"
#include "support/chunk_builder_3ds.h"
#include "support/temp_folder.h"

class Ftk3dsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ftk3dsClearErrors();
        Ftk3dsCloseAllFiles();
    }
    void TearDown() override
    {
        Ftk3dsReleaseDatabase(&mDatabase);
        Ftk3dsCloseAllFiles();
        Ftk3dsClearErrors();
        Ftk3dsSetStatus(nullptr);
    }

    std::string Write(const std::string& bytes, const std::string& name = "in.3ds")
    {
        const std::string path = mFolder / name;
        WriteBytes(path, bytes);
        return path;
    }
    Ftk3dsFile* Open(const std::string& bytes)
    {
        Ftk3dsFile* file = Ftk3dsOpenFile(Write(bytes).c_str(), "rb");
        EXPECT_NE(file, nullptr);
        return file;
    }
    // The database of a file holding bytes.
    Ftk3dsDatabase* Read(const std::string& bytes)
    {
        Ftk3dsFile* file = Open(bytes);
        Ftk3dsInitDatabase(&mDatabase);
        Ftk3dsCreateDatabase(file, mDatabase);
        return mDatabase;
    }
    static std::vector<int> Errors()
    {
        std::vector<int> codes;
        for (int i = 0; i < Ftk3dsErrorCount(); ++i) codes.push_back(Ftk3dsErrorCodeAt(i));
        return codes;
    }
    static Ftk3dsChunk* Find(Ftk3dsChunk* start, int32_t tag)
    {
        Ftk3dsChunk* found = nullptr;
        Ftk3dsFindChunk(start, tag, &found);
        return found;
    }
    static std::vector<int32_t> ChildTags(const Ftk3dsChunk* parent)
    {
        std::vector<int32_t> tags;
        for (const Ftk3dsChunk* c = parent->children; c; c = c->next) tags.push_back(c->tag);
        return tags;
    }

    Ftk3dsLock mLock;
    TempFolder mFolder;
    Ftk3dsDatabase* mDatabase = nullptr;
};
