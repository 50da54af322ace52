// The byte cursor: a program of reads over any bytes never reads outside
// them, gives the values a plain decoding gives, and once a read does not
// fit, fails every later read without moving.
//
// Input: a byte for the byte order, a byte n, n bytes of program (an
// operation and its argument per pair), then the data.

#include <cstring>
#include <memory>
#include <string>

#include "fileio/read/byte_cursor.h"
#include "fuzz_input.h"

namespace {
// Builds the value one byte at a time as the reference the cursor is judged against. Bytes 01 02
// at width 2 give 0x0102 (258) big-endian, since byte 0 is shifted by 8 and byte 1 by 0, and
// 0x0201 (513) little-endian. The caller must make sure that at + width stays inside data and that
// width is at most 8.
OzmUInt64 Plain(const std::string& data, size_t at, int width, bool bigEndian)
{
    OzmUInt64 value = 0;
    for (int i = 0; i < width; ++i)
    {
        // Without the unsigned char cast, a byte of 0x80 or more could sign-extend where char is
        // signed and set all the higher bits.
        const OzmUInt64 byte = (unsigned char)data[at + size_t(i)];
        value |= byte << (8 * (bigEndian ? width - 1 - i : i));
    }
    return value;
}

// Runs the program over cursor, whose bytes are data from its position
// on; sub-cursors run the rest of the program.
void Run(OzmFuzzInput& program, OzmByteCursor& cursor, const std::string& data, int depth)
{
    // The model of the sticky failure: once true it stays true, and the cursor's Ok() is compared
    // with its inverse.
    bool failed = !cursor.Ok();
    // The program is shared by reference, so a nested Run uses it up and this loop then ends too.
    while (!program.AtEnd())
    {
        const uint8_t op = program.TakeByte();
        const uint8_t argument = program.TakeByte();
        // Kept at or below data.size() by the checks of the previous step, so data.size() - before
        // below cannot wrap.
        const size_t before = cursor.Position();
        const bool fits = !failed;
        OzmUInt64 got = 0, expected = 0;
        bool ok = false;
        size_t moved = 0;
        switch (op % 9)
        {
        case 0:
        case 1:
        case 2:
        {
            // The variable width runs from 0 to 9, so the unsupported widths 0 and 9 are tried as
            // well; an argument of 19 gives 9.
            const int width = op % 9 == 0 ? 1 : op % 9 == 1 ? 2 : argument % 10;
            got = op % 9 == 2 ? cursor.Unsigned(width) : width == 1 ? cursor.U8() : cursor.U16();
            ok = fits && width >= 1 && width <= 8 && size_t(width) <= data.size() - before;
            // When the read does not fit, expected stays 0, so the shared value check also
            // requires a failed read to return 0.
            if (ok) expected = Plain(data, before, width, cursor.BigEndian());
            moved = ok ? size_t(width) : 0;
            break;
        }
        case 3:
        {
            const unsigned char* at = cursor.Take(argument);
            ok = fits && argument <= data.size() - before;
            // A take that fits must give a pointer, even for zero bytes. A zero-byte take on a
            // failed cursor may return either null or a pointer.
            OZM_FUZZ_CHECK((at != nullptr) == ok || (argument == 0 && !ok), "take");
            if (at && argument) OZM_FUZZ_CHECK(std::memcmp(at, data.data() + before, argument) == 0, "taken bytes");
            moved = ok ? argument : 0;
            break;
        }
        case 4:
            ok = cursor.Skip(argument);
            OZM_FUZZ_CHECK(ok == (fits && argument <= data.size() - before), "skip");
            moved = ok ? argument : 0;
            break;
        case 5:
        {
            ok = cursor.Seek(argument);
            OZM_FUZZ_CHECK(ok == (fits && argument <= data.size()), "seek");
            if (ok) OZM_FUZZ_CHECK(cursor.Position() == argument, "seek position");
            if (!ok) OZM_FUZZ_CHECK(cursor.Position() == before, "a failed seek moved");
            failed = failed || !ok;
            // A seek may go backwards, which before + moved cannot express, so it is checked here
            // and bypasses the shared checks after the switch.
            continue;
        }
        case 6:
        {
            const std::string_view text = cursor.TextToNul();
            // The text ends before the NUL but the cursor moves past it: with "ab", NUL, "c" from
            // position 0, zero is 2, the text is "ab" and moved is 3. With no NUL left the read
            // must fail and stay put.
            const size_t zero = fits ? data.find('\0', before) : std::string::npos;
            ok = zero != std::string::npos;
            if (ok) OZM_FUZZ_CHECK(text == std::string_view(data.data() + before, zero - before), "text");
            moved = ok ? zero - before + 1 : 0;
            break;
        }
        case 7:
        {
            const std::string_view text = cursor.Text(argument);
            ok = fits && argument <= data.size() - before;
            if (ok) OZM_FUZZ_CHECK(text == std::string_view(data.data() + before, argument), "text of a length");
            moved = ok ? argument : 0;
            break;
        }
        default:
        {
            OzmByteCursor sub = cursor.Sub(argument);
            ok = fits && argument <= data.size() - before;
            OZM_FUZZ_CHECK(sub.Ok() == ok, "part");
            if (ok)
            {
                // The parent has already moved past the part, so its length is taken off again: if
                // the parent's Offset() is now 1012 after a part of 8 bytes, the part's must be
                // 1004.
                OZM_FUZZ_CHECK(sub.Size() == argument && sub.Offset() == cursor.Offset() - argument, "part size");
                // Bounds the recursion. At depth 4 the part is still created and checked, but the
                // program goes on with the current cursor.
                if (depth < 4)
                {
                    // The part's model data starts at its own first byte, so positions inside it
                    // count from 0.
                    Run(program, sub, data.substr(before, argument), depth + 1);
                    OZM_FUZZ_CHECK(sub.Position() <= sub.Size(), "part position");
                }
            }
            moved = ok ? argument : 0;
            break;
        }
        }
        // Only the outcome of creating the part counts here. A read that fails inside a nested run
        // must leave the parent Ok() and exactly argument bytes further on.
        failed = failed || !ok;
        OZM_FUZZ_CHECK(cursor.Ok() == !failed, "failure did not stick");
        OZM_FUZZ_CHECK(cursor.Position() == before + moved, "position");
        OZM_FUZZ_CHECK(got == expected, "value");
        OZM_FUZZ_CHECK(cursor.Position() <= cursor.Size(), "past the end");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OzmFuzzInput in(data, size);
    const bool bigEndian = in.TakeByte() & 1;
    // The count byte is in pairs, so 3 asks for 6 program bytes. If the input ends sooner, the
    // program is cut short and the data is empty.
    const size_t programSize = size_t(in.TakeByte()) * 2;
    std::string program;
    for (size_t i = 0; i < programSize && !in.AtEnd(); ++i) program += char(in.TakeByte());
    const std::string bytes = in.TakeRest();
    // An exactly sized copy: a read past the data is caught by the sanitizer.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() ? bytes.size() : 1]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    OzmByteCursor cursor(copy.get(), bytes.size(), bigEndian, 1000);
    OzmFuzzInput steps(reinterpret_cast<const uint8_t*>(program.data()), program.size());
    Run(steps, cursor, bytes, 0);
    return 0;
}
