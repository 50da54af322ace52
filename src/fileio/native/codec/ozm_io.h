#pragma once
// OzmIO: the field-level codec of the native scene format. Writers begin
// named fields, write typed values and arrays into them and nest blocks of
// further fields; readers walk the same tree by name. The codec hides the
// record-header width, the byte order and array compression.
//
// Failures go into the OzmStatus given at construction. Once it holds an
// error every later write does nothing, so a writer runs on and checks the
// status at the end. Reads answer a neutral value (0, false, "", an empty
// array) or the caller's default when a field or value is missing.
//
// Files come in a binary and a text (ASCII) form.
//
// Encrypted files and passwords hide content from casual viewing; they do
// not protect it. An encrypted file carries its own key (the key block that
// follows the header extension) and a password is stored reversibly
// scrambled: anyone with this codec can read both. Peers rely on that form.

#include <cstddef>

#include "base/hook_new.h"
#include "base/local_time.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/ozm_types.h"
#include "base/time_span.h"
#include "base/vector4.h"
#include "fileio/ozm_io_header_info.h"
#include "fileio/read/read_limits.h"
#include "objects/status.h"

class OzmDiskFile;
class OzmEmbeddedFileCallback;
class OzmObject;
class OzmUserStream;
class OzmXRefManager;
class OzmReader;
class OzmWriter;
class OzmIOImpl;

class OzmIO : public OzmHookAllocated
{
public:
    // Record-header width: 32-bit fields (versions up to 7400) or 64-bit
    // fields (from 7500).
    enum BinaryType : int
    {
        BinaryNormal = 0,
        BinaryLarge = 1
    };

    // Arrays hold at most this many elements.
    static constexpr OzmInt64 kMaxArrayElements = OzmInt64(OzmReadLimits::kMaxArrayElements);

    OzmIO(BinaryType type, OzmStatus& status);
    virtual ~OzmIO();
    static OzmIO* Create(BinaryType type, OzmStatus& status);

    // --- Versions and settings -------------------------------------------
    static bool IsSupportedVersion(int version);
    // The version a file asked to be of is written as.
    static int NormalizeWriteVersion(int version);
    // Export version names ("OZM202000", ...) to their numbers; -1 unknown.
    static int VersionFromName(const char* name);
    static void SplitVersion(int version, int& major, int& minor, int& revision);

    BinaryType GetBinaryType() const;
    void SetVersion7Mode(bool on);
    bool IsVersion7Mode() const;
    // Cache size in KiB for files opened by name; 0 means unbuffered.
    void SetCacheSize(int kib);
    int GetCacheSize() const;
    void SetCompressArrays(bool on);
    void SetCompressionMinSize(OzmInt64 bytes);
    // 0 to 9 take effect; anything else leaves the current level.
    void SetCompressionLevel(int level);
    bool GetCompressArrays() const;
    OzmInt64 GetCompressionMinSize() const;
    int GetCompressionLevel() const;
    OzmInt64 GetMaxRawDataSize() const;

    // --- Files ------------------------------------------------------------
    bool OpenProjectOnFile(OzmDiskFile* file, OzmReader* reader, bool checkCrc = false, bool selectMainSection = true,
                           OzmIOFileHeaderInfo* headerInfo = nullptr);
    bool OpenProjectOnStream(OzmUserStream* stream, void* streamData, OzmReader* reader, bool checkCrc = false,
                             bool selectMainSection = true, OzmIOFileHeaderInfo* headerInfo = nullptr);
    bool OpenProject(const char* fileName, OzmReader* reader, bool checkCrc = false, bool selectMainSection = true,
                     OzmIOFileHeaderInfo* headerInfo = nullptr);
    // The next OpenProject reads file, which the caller opened for reading
    // (mode 1) on the name it is given, from its start instead of opening
    // the name again; the file stays the caller's and open after the codec
    // closes. Used once; null forgets it. A name with a project folder
    // beside it opens the folder's file as ever.
    void LendFile(OzmDiskFile* file);
    bool OpenAuxiliaryFile(const char* fileName, OzmReader* reader, bool checkCrc = false,
                           bool selectMainSection = true, OzmIOFileHeaderInfo* headerInfo = nullptr);
    // The same on a file the caller opened (for reading), which stays the
    // caller's.
    bool OpenAuxiliaryFileOnFile(OzmDiskFile* file, OzmReader* reader, bool checkCrc = false,
                                 bool selectMainSection = true, OzmIOFileHeaderInfo* headerInfo = nullptr);
    bool CreateProjectOnStream(OzmUserStream* stream, void* streamData, OzmWriter* writer, bool binary = true,
                               bool encrypted = false, OzmIOFileHeaderInfo* headerInfo = nullptr);
    bool CreateProjectFile(const char* fileName, OzmWriter* writer, bool binary = true, bool encrypted = false,
                           OzmIOFileHeaderInfo* headerInfo = nullptr);
    // With deferred start on, the create entry points open the target and
    // write nothing yet: StartFile then writes the header, its extension
    // and the start of the body, so that a writer can fill the extension
    // from the document it writes.
    void SetDeferredStart(bool on);
    bool StartFile(OzmIOFileHeaderInfo* headerInfo);
    // Small writes gather in the codec before they reach the stream: this
    // writes them out. False, with the status set, when the stream fails;
    // a writer calls it before it tells whether its write succeeded.
    bool Flush();
    // Finishes the section being written and closes the stream; the two
    // values go to a memory stream. Always true.
    bool CloseProject(void** streamBuffer = nullptr, size_t* streamSize = nullptr);
    void Reset();

    // The name with its extension changed to ".ozc" and a final '/'.
    static OzmString GetDataFolder(const char* fileName);

    bool IsOpen() const;
    bool IsBinary() const;
    bool IsEncrypted() const;
    bool IsBigEndian() const;
    bool IsPasswordProtected() const;
    bool IsVersion2000OrLater() const;
    void SetLegacyLayout(bool on);
    bool IsLegacyLayout() const;
    int GetFileVersion() const;
    // The bytes of the file being read, as found when it was opened; what a
    // count the file claims can at most cover.
    OzmInt64 GetFileSize() const;
    int GetTimeCodeDefinition() const;
    bool NeedsTimeConversion() const;
    // The name with extension, without folder.
    const char* GetFileName() const;
    const char* GetFullPath() const;
    // ": <path>: <reason>" when a write to the file created by name failed
    // (the system's reason, and "byte N: " before it when known); empty
    // otherwise. Writers add it to their status text.
    OzmString GetWriteFailureCause() const;
    // The file's folder joined with name; valid until the next call.
    const char* GetFullPathOf(const char* name);
    OzmReader* GetReader() const;
    OzmWriter* GetWriter() const;

    // --- Sections -----------------------------------------------------------
    bool BeginSection(bool replaceLast = false);
    void FinishSection();
    bool SelectSection(int index);
    bool SelectMainSection() { return SelectSection(0); }
    bool SelectNextSection(int index) { return SelectSection(index + 1); }
    int GetCurrentSection() const;
    int GetSectionVersion(int index) const;
    int GetCurrentSectionVersion() const;
    int GetLastSectionIndex() const;
    // False for a binary file opened for reading whose main section ends
    // without its footer (a file cut short).
    bool IsMainSectionComplete() const;
    // True for a text file read so far in which a block runs to the end of
    // the file without its closing brace (a file cut short): it is read as
    // ending there.
    bool IsTextCut() const;

    // --- Header extension and identity ------------------------------------
    void WriteHeaderExtension(OzmIOFileHeaderInfo* headerInfo);
    bool ReadHeaderExtension(OzmInt64& position, OzmIOFileHeaderInfo* headerInfo);
    bool WriteIdentityFields();
    bool ReadIdentityFields();
    static OzmString GetCreatorString(bool withBuild);
    static OzmString FormatCreationTime(const OzmLocalTime& time);
    // Always 16 characters.
    static OzmString FormatCompactTimeStamp(const OzmLocalTime& time);
    static bool ParseCreationTime(const char* text, OzmLocalTime& time);
    static void ComputeIdentityCode(const OzmLocalTime& time, unsigned char code[16]);
    static bool CheckIdentityCode(const OzmLocalTime& time, const unsigned char footerCode[16],
                                  const unsigned char identity[16]);
    const OzmLocalTime& GetCreationTime() const;
    bool CheckCrc();

    // --- Encryption and password --------------------------------------------
    // The 160-byte key block at the current position of the plain stream;
    // key receives the 16 cipher-key bytes it holds.
    bool WriteCipherKeyBlock(unsigned char key[16]);
    bool ReadCipherKeyBlock(unsigned char key[16]);
    // Writes the "NodeId" field: binary files being written, at the top
    // level of a section, once per section. The text is never logged.
    bool SetPassword(const char* text);
    // True when the selected section has no password or text matches it
    // (which clears the mark); false otherwise. Readers report the refusal.
    bool CheckPassword(const char* text);
    // count bytes of in to out (which may be in); reversible, not secret.
    static void ScramblePassword(const char* in, size_t count, char* out);
    static void UnscramblePassword(const char* in, size_t count, char* out);

    // --- Media folders and embedded files -------------------------------------
    // Embedded media are extracted only inside the chosen folder, under the
    // base name of their stored path (folders, drive letters and ".." are
    // dropped), and never over a file this codec did not create for the
    // file being read.
    void SetMediaFolder(const char* path);
    // The media folder; with create, set up first when none is.
    OzmString GetMediaFolder(bool create, const char* baseFolder = nullptr);
    bool ResolveMediaFolder(OzmXRefManager* xrefManager, OzmString& out, const char* baseFolder = nullptr);
    // Where the embedded files of the file read go: the media folder
    // chosen already; else "<file>.ozd" inside extractFolder when one is
    // given (the import option); else, with create, the file's own media
    // folder.
    OzmString GetExtractionFolder(bool create, const char* extractFolder);
    bool UseMediaFolder(const char* folder, OzmString& out);
    bool UseMediaFolderNextToFile(OzmString& out);
    bool UseMediaFolderInProject(const char* projectFolder, OzmString& out);
    // Adler-32 of text in upper-case hexadecimal.
    static OzmString MediaFolderNameChecksum(const char* text);
    // The file name with its extension changed, as a folder ("/" at the end).
    OzmString GetSideFolder(bool create, const char* extension);
    // media folder/templates/first/.../second-to-last part of dottedName.
    OzmString GetTemplatesFolder(const char* dottedName, bool create);
    // path relative to the file's folder; valid until the next call.
    const char* GetRelativePath(const char* path);
    // folder + name, or folder + "N/" + name for the first N whose path no
    // earlier media of this file took.
    void MakeUniqueMediaPath(const char* folder, const char* name, OzmString& out, bool create);
    // The media file's bytes as one raw value of the open field, once per
    // file and path.
    bool EmbedFile(const char* path, const char* alternativePath, OzmObject* owner);
    // The raw values of the current field to a file; path and relativePath
    // become those of the file written (or reused). written tells whether
    // this call wrote one.
    virtual bool ExtractEmbeddedFile(OzmString& path, OzmString& relativePath, const char* folder, bool& written,
                                     OzmObject* owner);
    void SetXRefManager(OzmXRefManager* manager);
    OzmXRefManager* GetXRefManager() const;
    void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback);
    bool HasEmbeddedFileCallback() const;

    // --- Text form --------------------------------------------------------------
    // The three comment lines that start a text file ("; OZM 7.7.0 project file").
    void WriteAsciiHeader();
    // Reads the first line, puts the stream back; true and the file version
    // taken from it when it is a text header.
    bool ReadAsciiHeader();
    // A text file has one section, starting at the current position.
    void BuildAsciiSectionTable();

    // --- Writing --------------------------------------------------------------
    void BeginFieldWrite(const char* name);
    void EndFieldWrite();
    void BeginBlockWrite();
    void EndBlockWrite();
    void WriteComment(const char* text);

    void WriteValueBool(bool value);
    void WriteValueByte(char value);
    void WriteValueUByte(unsigned char value);
    void WriteValueChar(char value);
    void WriteValueShort(short value);
    void WriteValueUShort(unsigned short value);
    void WriteValueInt(int value);
    void WriteValueUInt(unsigned int value);
    void WriteValueInt64(OzmInt64 value);
    void WriteValueUInt64(OzmUInt64 value);
    void WriteValueFloat(float value);
    void WriteValueDouble(double value);
    void WriteValueString(const char* text);
    void WriteValueText(const char* text) { WriteValueString(text); }
    void WriteValueOzmString(const OzmString& text) { WriteValueString(text.Buffer()); }
    void WriteValueBinary(const void* data, OzmInt64 size);
    void WriteValueTime(const OzmTime& time);
    void WriteValueTimeSpan(const OzmTimeSpan& span);
    void WriteValueDoubles(const double* values, int count);
    // rows of valuesPerRow elements written as that many single values
    // (the bytes WriteValueBool, WriteValueInt, WriteValueFloat or
    // WriteValueDouble give one by one), in large pieces; stride as for
    // the arrays below.
    void WriteValueRun(int rows, const bool* data, int valuesPerRow = 1, int stride = 0);
    void WriteValueRun(int rows, const int* data, int valuesPerRow = 1, int stride = 0);
    void WriteValueRun(int rows, const float* data, int valuesPerRow = 1, int stride = 0);
    void WriteValueRun(int rows, const double* data, int valuesPerRow = 1, int stride = 0);
    // count typed values already in their binary form (each a type code,
    // then the value in the file's byte order), size bytes in all, in one
    // piece: for rows whose values differ in type. Binary files only.
    void WriteEncodedValues(const void* data, size_t size, int count);
    // Whole records without blocks, which the caller writes in their binary
    // form (header of FieldWidthForRecords() bytes per field, name, values)
    // straight into the write buffer: at least least bytes of room, room
    // set to all there is, position to the file offset of the answer.
    // EndEncodedRecords(used) keeps the first used bytes; no other call may
    // come between. Null where that does not apply (a text or big-endian
    // file, a field still open, an error).
    unsigned char* BeginEncodedRecords(size_t least, size_t& room, OzmUInt64& position);
    void EndEncodedRecords(size_t used);
    // The width of one record-header field: 4, or 8 in large files.
    int FieldWidthForRecords() const;
    // A string value as a little-endian binary file holds it (WriteValueString's
    // bytes), into out, which has room for 5 + length bytes.
    static void EncodeStringValue(const char* text, size_t length, unsigned char* out);
    void WriteValueVector3(const OzmVector4& value);
    void WriteValueVector4(const OzmVector4& value);

    // A raw value written in pieces whose sizes add up to size.
    bool BeginRawValue(OzmInt64 size);
    bool WriteRawBytes(const void* data, OzmInt64 size);

    void WriteFieldBool(const char* name, bool value);
    void WriteFieldChar(const char* name, char value);
    void WriteFieldInt(const char* name, int value);
    void WriteFieldInt64(const char* name, OzmInt64 value);
    void WriteFieldDouble(const char* name, double value);
    void WriteFieldDoubles(const char* name, const double* values, int count);
    void WriteFieldVector3(const char* name, const OzmVector4& value);
    void WriteFieldString(const char* name, const char* text);
    void WriteFieldText(const char* name, const char* text) { WriteFieldString(name, text); }
    void WriteFieldOzmString(const char* name, const OzmString& text) { WriteFieldString(name, text.Buffer()); }
    void WriteFieldBinary(const char* name, const void* data, OzmInt64 size);
    void WriteFieldTime(const char* name, const OzmTime& time);
    void WriteFieldTimeSpan(const char* name, const OzmTimeSpan& span);

    // rows of valuesPerRow elements; stride is the distance in bytes from a
    // row to the next, 0 for packed rows.
    void WriteArrayBool(int rows, const bool* data, int valuesPerRow = 1, int stride = 0);
    void WriteArrayByte(int rows, const char* data, int valuesPerRow = 1, int stride = 0);
    void WriteArrayInt(int rows, const int* data, int valuesPerRow = 1, int stride = 0);
    void WriteArrayUInt(int rows, const unsigned int* data, int valuesPerRow = 1, int stride = 0);
    void WriteArrayInt64(int rows, const OzmInt64* data, int valuesPerRow = 1, int stride = 0);
    void WriteArrayFloat(int rows, const float* data, int valuesPerRow = 1, int stride = 0);
    void WriteArrayDouble(int rows, const double* data, int valuesPerRow = 1, int stride = 0);

    // --- Reading --------------------------------------------------------------
    bool BeginFieldRead(const char* name);
    bool BeginFieldReadAt(const char* name, int index);
    // After EndFieldRead, the next occurrence of the field last begun in
    // the current block, as BeginFieldRead of its name gives it without
    // looking the name up; false when there is none.
    bool BeginFieldReadAgain();
    void EndFieldRead();
    int GetFieldInstanceCount(const char* name);
    // The current block's field names in the order of their first records,
    // and BeginFieldRead of the name at such a place: a reader that knows
    // the order its writer keeps spares the lookups by name.
    int GetFieldNameCount();
    const char* GetFieldName(int index);  // "" out of range
    bool BeginFieldReadIndex(int index);
    int GetValueCount();
    int GetRemainingValueCount();
    char GetNextValueType();
    bool BeginBlockRead();
    void EndBlockRead();
    void ClearCurrentBlock();

    bool ReadValueBool();
    char ReadValueByte();
    char ReadValueChar();
    short ReadValueShort();
    int ReadValueInt();
    unsigned int ReadValueUInt();
    OzmInt64 ReadValueInt64();
    OzmUInt64 ReadValueUInt64();
    float ReadValueFloat();
    double ReadValueDouble();
    // count values at once, as that many single reads give them; one
    // lookup of the field for the whole run.
    void ReadValueDoubles(double* values, int count);
    void ReadValueInts(int* values, int count);
    void ReadValueVector3(OzmVector4& value);
    void ReadValueVector4(OzmVector4& value);
    // Valid until the next string, raw or array read of the same field
    // occurrence, or until its block is left.
    const char* ReadValueString();
    const char* ReadValueText() { return ReadValueString(); }
    // The same string copied into out (size bytes, at least 1), cut to
    // size - 1 characters and NUL-ended; answers its length. Keeps nothing
    // in the occurrence, so strings read in a row stay valid.
    size_t ReadValueString(char* out, size_t size);
    // A string value where the record holds it: its characters, no NUL
    // at the end.
    struct StringView
    {
        const char* mText;
        size_t mLength;
    };
    // The next count values of a binary file as views, each the string
    // ReadValueString gives, when all are plain strings (no zero byte
    // inside); they live as the record's list. False, the cursor unmoved,
    // for anything else: read those values one by one.
    bool ReadValueStringViews(StringView* views, int count);
    const void* ReadValueBinary(OzmInt64* size);
    OzmTime ReadValueTime();
    // The values from the cursor to the end of the field in their binary
    // form (each a type code, then the value in the file's byte order):
    // size bytes holding count values, for rows whose values differ in type
    // to be parsed in place. The cursor stays. Null (size and count 0) in a
    // text file or at the end.
    const unsigned char* PeekEncodedValues(size_t& size, int& count);

    bool ReadFieldBool(const char* name, bool defaultValue = false);
    char ReadFieldChar(const char* name, char defaultValue = 0);
    int ReadFieldInt(const char* name, int defaultValue = 0);
    OzmInt64 ReadFieldInt64(const char* name, OzmInt64 defaultValue = 0);
    double ReadFieldDouble(const char* name, double defaultValue = 0.0);
    const char* ReadFieldString(const char* name, const char* defaultValue = "");
    const char* ReadFieldText(const char* name, const char* defaultValue = "")
    {
        return ReadFieldString(name, defaultValue);
    }
    OzmTime ReadFieldTime(const char* name, const OzmTime& defaultValue = OzmTime(0));
    OzmTimeSpan ReadFieldTimeSpan(const char* name);
    void ReadFieldVector3(const char* name, OzmVector4& value, const OzmVector4& defaultValue = OzmVector4());
    void ReadFieldDoubles(const char* name, double* values, const double* defaults, int count);

    // Each gives the elements and their count (0 and null on any failure);
    // the elements live as the strings above.
    const bool* ReadArrayBool(int& count);
    const char* ReadArrayByte(int& count);
    const int* ReadArrayInt(int& count);
    const unsigned int* ReadArrayUInt(int& count);
    const OzmInt64* ReadArrayInt64(int& count);
    const float* ReadArrayFloat(int& count);
    const double* ReadArrayDouble(int& count);

    // The bytes of the current record's nested block, its records up to the
    // record's end, where the loaded block holds them in memory; position
    // is the file offset of the first. For readers that parse small blocks
    // in place. Null (size 0) in a text file, for a record without a block,
    // or for one the block read from the stream.
    const unsigned char* PeekNestedBlock(size_t& size, OzmInt64& position);

private:
    OzmIO(const OzmIO&) = delete;
    OzmIO& operator=(const OzmIO&) = delete;

    friend class OzmIOImpl;
    OzmIOImpl* mImpl;
};
