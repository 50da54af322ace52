#pragma once
// OzmStringList: an ordered list of (text, reference) items, handed out
// wherever the SDK lists names (type flags, enumeration values, options).
// Items keep insertion order; the reference is a pointer or number that the
// owner attaches (0 when none). The list owns its items, each allocated
// singly through the hooks. The text form joins the items with "~".

#include <cstdint>

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"

struct OzmStringListItem
{
    OzmStringListItem(const char* text, intptr_t reference) : mString(text), mReference(reference) {}

    OzmString mString;
    intptr_t mReference;
};

template <class Item>
class OzmStringListT
{
public:
    OzmStringListT() {}
    OzmStringListT(const OzmStringListT& other) { CopyFrom(other); }
    OzmStringListT& operator=(const OzmStringListT& other)
    {
        CopyFrom(other);
        return *this;
    }
    virtual ~OzmStringListT() { ReleaseItems(); }

    // Replaces the text of item index; false when there is no such item.
    virtual bool SetStringAt(int index, const char* text)
    {
        if (index < 0 || index >= mList.GetCount()) return false;
        mList.GetAt(index)->mString = text;
        return true;
    }

    // Inserts a new item before index (an index past the end appends) and
    // returns its position; -1 for a negative index. A null text gives the
    // empty text.
    virtual int InsertAt(int index, const char* text, intptr_t reference = 0)
    {
        if (index < 0) return -1;
        Item* item = OzmHookNew<Item>(text, reference);
        try
        {
            return mList.InsertAt(index, item, false);
        }
        catch (...)
        {
            OzmHookDelete(item);
            throw;
        }
    }

    // Removes item index; the caller keeps the index within [0, count).
    virtual void RemoveAt(int index) { OzmHookDelete(mList.RemoveAt(index)); }

    virtual void Clear() { ReleaseItems(); }

    // Appends the item texts to text, "~" between two items. text is not
    // emptied first.
    virtual void GetText(OzmString& text) const
    {
        int count = mList.GetCount();
        for (int i = 0; i < count; ++i)
        {
            if (i > 0) text += '~';
            text += mList.GetAt(i)->mString;
        }
    }

    // Clears the list, then adds each "~"-separated piece of text with
    // reference 0. Pieces between separators may be empty; the piece after
    // the last separator is added only when it is not. Returns the index of
    // the last item added, 0 when none.
    virtual int SetText(const char* text)
    {
        Clear();
        int last = 0;
        if (!text) return last;
        const char* start = text;
        for (const char* p = text;; ++p)
        {
            if (*p == '~' || *p == 0)
            {
                if (*p == '~' || p > start)
                {
                    OzmString piece(start, size_t(p - start));
                    last = Add(piece.Buffer());
                }
                if (*p == 0) break;
                start = p + 1;
            }
        }
        return last;
    }

    int Add(const char* text, intptr_t reference = 0) { return InsertAt(mList.GetCount(), text, reference); }

    // Index of the first item whose text equals text, -1 when none.
    int Find(const char* text) const
    {
        int count = mList.GetCount();
        for (int i = 0; i < count; ++i)
            if (mList.GetAt(i)->mString == text) return i;
        return -1;
    }

    // Empties this list, then adds a copy of each item of other.
    void CopyFrom(const OzmStringListT& other)
    {
        if (this == &other) return;
        Clear();
        int count = other.mList.GetCount();
        for (int i = 0; i < count; ++i)
        {
            const Item* item = other.mList.GetAt(i);
            InsertAt(mList.GetCount(), item->mString.Buffer(), item->mReference);
        }
    }

    // Direct reads; the caller keeps index within [0, count).
    int GetCount() const { return mList.GetCount(); }
    const char* GetStringAt(int index) const { return mList.GetAt(index)->mString.Buffer(); }
    intptr_t GetReferenceAt(int index) const { return mList.GetAt(index)->mReference; }

protected:
    void ReleaseItems()
    {
        int count = mList.GetCount();
        for (int i = 0; i < count; ++i) OzmHookDelete(mList.GetAt(i));
        mList.Clear();
    }

    OzmArray<Item*> mList;
};

typedef OzmStringListT<OzmStringListItem> OzmStringList;
