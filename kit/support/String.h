// BString: a growable, NUL-terminated byte string that owns its buffer. Positions and
// lengths count bytes; a null `const char*` argument always reads as the empty string.
#pragma once

#include <SupportDefs.h>

class BString {
public:
    BString();
    BString(const char* string);
    BString(const char* string, int32 maxLength);
    BString(const BString& string);
    BString(BString&& string) noexcept;
    ~BString();

    // Never null: an empty string gives "".
    const char* String() const;
    int32 Length() const { return fLength; }
    // Characters, counting each UTF-8 sequence once.
    int32 CountChars() const;

    BString& operator=(const BString& string);
    BString& operator=(BString&& string) noexcept;
    BString& operator=(const char* string);
    BString& operator=(char c);

    BString& SetTo(const char* string);
    BString& SetTo(const char* string, int32 maxLength);
    BString& SetTo(const BString& string);
    BString& SetTo(const BString& string, int32 maxLength);
    BString& SetTo(char c, int32 count);
    // Takes the other string's buffer; `from` is left empty.
    BString& Adopt(BString& from);
    BString& Adopt(BString& from, int32 maxLength);

    // Copy `length` bytes from `fromOffset` into another string or a caller's buffer (no NUL
    // is written into a caller's buffer). The range is clipped to this string.
    BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;
    void CopyInto(char* into, int32 fromOffset, int32 length) const;
    // As CopyInto, then removes the range from this string.
    BString& MoveInto(BString& into, int32 fromOffset, int32 length);
    void MoveInto(char* into, int32 fromOffset, int32 length);

    BString& operator+=(const BString& string);
    BString& operator+=(const char* string);
    BString& operator+=(char c);

    BString& Append(const BString& string);
    BString& Append(const char* string);
    BString& Append(const BString& string, int32 length);
    BString& Append(const char* string, int32 length);
    BString& Append(char c, int32 count);

    BString& Prepend(const BString& string);
    BString& Prepend(const char* string);
    BString& Prepend(const BString& string, int32 length);
    BString& Prepend(const char* string, int32 length);
    BString& Prepend(char c, int32 count);

    // Insert at byte position `position` (clipped to 0..Length()).
    BString& Insert(const char* string, int32 position);
    BString& Insert(const char* string, int32 length, int32 position);
    BString& Insert(const char* string, int32 fromOffset, int32 length, int32 position);
    BString& Insert(const BString& string, int32 position);
    BString& Insert(const BString& string, int32 length, int32 position);
    BString& Insert(const BString& string, int32 fromOffset, int32 length, int32 position);
    BString& Insert(char c, int32 count, int32 position);

    // Shortens the string to newLength bytes; a longer newLength changes nothing. The lazy
    // flag is accepted for compatibility: the buffer is always kept.
    BString& Truncate(int32 newLength, bool lazy = true);
    BString& Remove(int32 from, int32 length);
    BString& RemoveFirst(const BString& string);
    BString& RemoveFirst(const char* string);
    BString& RemoveLast(const BString& string);
    BString& RemoveLast(const char* string);
    BString& RemoveAll(const BString& string);
    BString& RemoveAll(const char* string);
    // Removes every byte that occurs in the set.
    BString& RemoveSet(const char* setOfBytesToRemove);

    // strcmp order (bytes as unsigned); the counted forms compare the first `length` bytes.
    int Compare(const BString& string) const;
    int Compare(const char* string) const;
    int Compare(const BString& string, int32 length) const;
    int Compare(const char* string, int32 length) const;
    // As Compare with ASCII letters folded to lower case; other bytes compare as they are.
    int ICompare(const BString& string) const;
    int ICompare(const char* string) const;
    int ICompare(const BString& string, int32 length) const;
    int ICompare(const char* string, int32 length) const;

    bool operator<(const BString& string) const { return Compare(string) < 0; }
    bool operator<=(const BString& string) const { return Compare(string) <= 0; }
    bool operator==(const BString& string) const;
    bool operator>=(const BString& string) const { return Compare(string) >= 0; }
    bool operator>(const BString& string) const { return Compare(string) > 0; }
    bool operator!=(const BString& string) const { return !(*this == string); }

    bool operator<(const char* string) const { return Compare(string) < 0; }
    bool operator<=(const char* string) const { return Compare(string) <= 0; }
    bool operator==(const char* string) const { return Compare(string) == 0; }
    bool operator>=(const char* string) const { return Compare(string) >= 0; }
    bool operator>(const char* string) const { return Compare(string) > 0; }
    bool operator!=(const char* string) const { return Compare(string) != 0; }

    // Searches return the byte offset of the match, or B_ERROR when there is none. An empty
    // needle matches at the starting offset. FindFirst starts at fromOffset; FindLast finds
    // the last match that starts before beforeOffset.
    int32 FindFirst(const BString& string) const;
    int32 FindFirst(const char* string) const;
    int32 FindFirst(const BString& string, int32 fromOffset) const;
    int32 FindFirst(const char* string, int32 fromOffset) const;
    int32 FindFirst(char c) const;
    int32 FindFirst(char c, int32 fromOffset) const;

    int32 FindLast(const BString& string) const;
    int32 FindLast(const char* string) const;
    int32 FindLast(const BString& string, int32 beforeOffset) const;
    int32 FindLast(const char* string, int32 beforeOffset) const;
    int32 FindLast(char c) const;
    int32 FindLast(char c, int32 beforeOffset) const;

    // Case-insensitive for the ASCII letters A-Z only; every other byte (UTF-8 sequences
    // included) must match exactly.
    int32 IFindFirst(const BString& string) const;
    int32 IFindFirst(const char* string) const;
    int32 IFindFirst(const BString& string, int32 fromOffset) const;
    int32 IFindFirst(const char* string, int32 fromOffset) const;

    int32 IFindLast(const BString& string) const;
    int32 IFindLast(const char* string) const;
    int32 IFindLast(const BString& string, int32 beforeOffset) const;
    int32 IFindLast(const char* string, int32 beforeOffset) const;

    BString& ReplaceFirst(char replaceThis, char withThis);
    BString& ReplaceLast(char replaceThis, char withThis);
    BString& ReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
    BString& Replace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset = 0);
    BString& ReplaceFirst(const char* replaceThis, const char* withThis);
    BString& ReplaceLast(const char* replaceThis, const char* withThis);
    BString& ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
    BString& Replace(
        const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset = 0);

    BString& IReplaceFirst(char replaceThis, char withThis);
    BString& IReplaceLast(char replaceThis, char withThis);
    BString& IReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
    BString& IReplace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset = 0);
    BString& IReplaceFirst(const char* replaceThis, const char* withThis);
    BString& IReplaceLast(const char* replaceThis, const char* withThis);
    BString& IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
    BString& IReplace(
        const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset = 0);

    // Replaces every byte that occurs in the set with `with` (a byte or a string).
    BString& ReplaceSet(const char* setOfBytes, char with);
    BString& ReplaceSet(const char* setOfBytes, const char* with);

    // Unchecked access to byte `index`, as the platform gives it; ByteAt returns 0 outside
    // the string.
    char operator[](int32 index) const { return String()[index]; }
    char& operator[](int32 index);
    char ByteAt(int32 index) const;

    // Hands out the buffer for direct writing, with room for maxLength bytes and a NUL (at
    // least the current contents). UnlockBuffer ends the writing and sets the length: the
    // given one, or strlen of the buffer when -1. No other call may come in between.
    char* LockBuffer(int32 maxLength);
    BString& UnlockBuffer(int32 length = -1);

    // Letter case changes touch ASCII letters only.
    BString& ToLower();
    BString& ToUpper();
    // First letter upper case, the rest lower case.
    BString& Capitalize();
    // Each run of letters starts upper case and goes on lower case.
    BString& CapitalizeEachWord();

    // Puts `escapeWith` before every byte of the set (taking `original` as the new text
    // first for the three-argument form).
    BString& CharacterEscape(const char* original, const char* setOfBytesToEscape, char escapeWith);
    BString& CharacterEscape(const char* setOfBytesToEscape, char escapeWith);
    // Drops every `escapeChar` and keeps the byte after it as it is.
    BString& CharacterDeescape(const char* original, char escapeChar);
    BString& CharacterDeescape(char escapeChar);

    BString& operator<<(const char* string);
    BString& operator<<(const BString& string);
    BString& operator<<(char c);
    BString& operator<<(int32 value);
    BString& operator<<(uint32 value);
    BString& operator<<(int64 value);
    BString& operator<<(uint64 value);
    // Two decimals, as the platform prints a float.
    BString& operator<<(float value);
    BString& operator<<(double value);

private:
    // Makes room for `length` bytes plus the NUL; keeps the contents.
    bool Reserve(int32 length);
    // Replaces bytes [offset, offset + removeLength) with `length` bytes of `data`.
    BString& Splice(int32 offset, int32 removeLength, const char* data, int32 length);
    int32 Search(const char* needle, int32 needleLength, int32 fromOffset, bool ignoreCase,
        bool backwards) const;
    BString& ReplaceMatches(const char* replaceThis, const char* withThis, int32 maxCount,
        int32 fromOffset, bool ignoreCase, bool fromEnd);

    char* fData = nullptr;
    int32 fLength = 0;
    int32 fCapacity = 0;
};

bool operator<(const char* left, const BString& right);
bool operator<=(const char* left, const BString& right);
bool operator==(const char* left, const BString& right);
bool operator>(const char* left, const BString& right);
bool operator>=(const char* left, const BString& right);
bool operator!=(const char* left, const BString& right);

// Three-way comparisons for sorting strings, by value or through pointers.
int Compare(const BString& left, const BString& right);
int ICompare(const BString& left, const BString& right);
int Compare(const BString* left, const BString* right);
int ICompare(const BString* left, const BString* right);
