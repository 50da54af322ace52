/*
 * Reads a list by skipping separators, checking for room, converting one number and storing it,
 * until the text ends or something stops it. Reals and Ints share that loop in Read and differ
 * only in the function that converts one number. The result tells how many values were stored, why
 * reading stopped and where.
 */
#pragma once
// What the list readers of base/number_text.h must answer, built from the
// one-number readers a number at a time: the tests and the fuzz target
// compare the one-loop readers with it.

#include <climits>

#include "base/number_text.h"

struct OzmNumberListModel
{
    // Held by reference, so the rules must outlive the model.
    const OzmNumberListRules& mRules;

    bool IsSeparator(char c) const
    {
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        if (mRules.mSeparators) return mRules.mSeparators[static_cast<unsigned char>(c)];
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    bool Ends(const char* next, const char* end) const
    {
        // With mSeparated, "12x" is refused because x follows the number directly; without it, 12
        // is accepted and reading goes on at x.
        return !mRules.mSeparated || next == end || IsSeparator(*next);
    }

    // Accepts "-.5" and " +7", but not "." or "inf", which have no digit where one is needed.
    static bool StartsWithDigits(const char* p, const char* end)
    {
        while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        return p != end && (digit(*p) || (*p == '.' && p + 1 != end && digit(p[1])));
    }

    // readOne must move p past the number and return eEnd on success; on any other result it
    // leaves p alone.
    template <class T, class ReadOne>
    OzmNumberList Read(const char* p, const char* end, T* out, int room, ReadOne readOne) const
    {
        OzmNumberList list;
        for (;;)
        {
            while (p != end && IsSeparator(*p)) ++p;
            if (p == end) break;
            // Tested only once another item is known to follow: with room for 2, "1 2 " is not
            // reported as full, while "1 2 3" stops with eFull at the 3.
            if (list.mCount >= room)
            {
                list.mStop = OzmNumberList::eFull;
                break;
            }
            T value{};
            const OzmNumberList::EStop stop = readOne(p, end, value);
            if (stop != OzmNumberList::eEnd)
            {
                list.mStop = stop;
                break;
            }
            out[list.mCount++] = value;
        }
        // After a refused number this is its first character, as the separators before it are
        // already skipped.
        list.mAt = p;
        return list;
    }

    OzmNumberList Reals(const char* text, const char* end, double* out, int room) const
    {
        // Gathered over accepted numbers only. An out-of-range real doesn't stop the list, unlike
        // an integer in Ints.
        bool anyOutOfRange = false;
        OzmNumberList list = Read(text, end, out, room, [&](const char*& p, const char* e, double& value) {
            if (mRules.mDigitsFirst && !StartsWithDigits(p, e)) return OzmNumberList::eNotANumber;
            bool outOfRange = false;
            const char* next = OzmNumberReadReal(p, e, value, &outOfRange);
            if (!next || !Ends(next, e)) return OzmNumberList::eNotANumber;
            anyOutOfRange |= outOfRange;
            p = next;
            return OzmNumberList::eEnd;
        });
        list.mOutOfRange = anyOutOfRange;
        return list;
    }

    OzmNumberList Ints(const char* text, const char* end, int* out, int room) const
    {
        return Read(text, end, out, room, [&](const char*& p, const char* e, int& value) {
            OzmDecimal number;
            const char* next = OzmNumberReadDecimal(p, e, number);
            if (!next || !Ends(next, e)) return OzmNumberList::eNotANumber;
            OzmInt64 wide = 0;
            // Comes after the check of what follows, so a huge number with a bad ending is
            // eNotANumber rather than eOutOfRange. Passing it makes the cast to int lossless.
            if (!OzmNumberFits(number, INT_MIN, INT_MAX, wide)) return OzmNumberList::eOutOfRange;
            value = int(wide);
            p = next;
            return OzmNumberList::eEnd;
        });
    }
};
