/*
 * Reads a line or a word byte by byte through the stream's own Read.
 */
#include "base/user_stream.h"

char* OzmUserStream::ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace)
{
    if (!buffer || size <= 0) return nullptr;
    int stored = 0;
    bool ended = false;  // a read returned nothing
    while (stored < size - 1)
    {
        char c;
        if (Read(&c, 1) != 1)
        {
            ended = true;
            break;
        }
        if (stopAtFirstWhiteSpace)
        {
            if (c == ' ' || (c >= 9 && c <= 13)) break;
            buffer[stored++] = c;
        }
        else
        {
            buffer[stored++] = c;
            // CR LF ends the line after the CR, so the next call returns the LF alone.
            if (c == '\r' || c == '\n') break;
        }
    }
    buffer[stored] = 0;
    // A word read that starts on a blank returns an empty string, not null.
    return (ended && stored == 0) ? nullptr : buffer;
}
