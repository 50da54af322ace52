#pragma once
// Files for targets that read from disk: a folder of the target's own and a
// way to put bytes into a file inside it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_input.h"

// A folder of our own under the system's temporary folder, removed at exit.
class OzmFuzzScratch
{
public:
    OzmFuzzScratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ozm-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) OzmFuzzFail("mkdtemp", pattern.c_str());
        mPath = pattern;
    }
    ~OzmFuzzScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

inline std::string OzmFuzzReadFile(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

inline void OzmFuzzWriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) OzmFuzzFail("cannot write", path.c_str());
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
