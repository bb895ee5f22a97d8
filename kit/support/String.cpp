/*
 * Implements a growable byte string kept in one heap buffer with a NUL after the last byte, its
 * length and capacity tracked beside the bytes. Most edits clamp their offsets and lengths and
 * then call Splice, which copies aliased input out, grows the buffer through Reserve and shifts
 * the tail. In-place edits such as Replace, RemoveSet or the case changes write the buffer
 * directly. An empty string may have no buffer at all, which String, Truncate and Splice all allow
 * for. Comparisons and searches go through CompareBytes, which folds only ASCII letters when case
 * is ignored.
 */
#include <String.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Lets the pointer overloads treat a null text as empty.
const char* SafeText(const char* text)
{
    return text != nullptr ? text : "";
}

// Null counts as empty. The length is capped at INT32_MAX - 1 so it fits an int32 and still leaves
// room for the terminating NUL.
int32 TextLength(const char* text)
{
    if (text == nullptr)
        return 0;
    return static_cast<int32>(std::min<size_t>(strlen(text), INT32_MAX - 1));
}

// Length of at most maxLength bytes of text; never reads past maxLength, so the text need
// not be terminated within that range.
int32 BoundedLength(const char* text, int32 maxLength)
{
    if (text == nullptr || maxLength <= 0)
        return 0;
    return static_cast<int32>(strnlen(text, static_cast<size_t>(maxLength)));
}

// Only the ASCII letters fold: the comparison must leave UTF-8 sequences and other
// encodings' bytes exactly as they are.
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char RaiseCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Compares at most limit bytes as unsigned values and returns -1, 0 or 1. A NUL in both texts at
// the same place ends the comparison as equal, so bytes after it are never read.
int CompareBytes(const char* a, const char* b, size_t limit, bool ignoreCase)
{
    for (size_t i = 0; i < limit; i++) {
        unsigned char left = static_cast<unsigned char>(ignoreCase ? FoldCase(a[i]) : a[i]);
        unsigned char right = static_cast<unsigned char>(ignoreCase ? FoldCase(b[i]) : b[i]);
        if (left != right)
            return left < right ? -1 : 1;
        if (left == 0)
            return 0;
    }
    return 0;
}

} // namespace

BString::BString() = default;

BString::BString(const char* string)
{
    SetTo(string);
}

BString::BString(const char* string, int32 maxLength)
{
    SetTo(string, maxLength);
}

BString::BString(const BString& string)
{
    SetTo(string);
}

// Takes over the other string's buffer. The source is left empty with no buffer, which String
// still reports as an empty text.
BString::BString(BString&& string) noexcept
    : fData(string.fData)
    , fLength(string.fLength)
    , fCapacity(string.fCapacity)
{
    string.fData = nullptr;
    string.fLength = 0;
    string.fCapacity = 0;
}

BString::~BString()
{
    free(fData);
}

const char* BString::String() const
{
    return fData != nullptr ? fData : "";
}

// Counts UTF-8 characters by skipping continuation bytes (those of the form 10xxxxxx), so the two
// bytes of an accented letter count once.
int32 BString::CountChars() const
{
    int32 count = 0;
    for (int32 i = 0; i < fLength; i++) {
        if ((static_cast<unsigned char>(fData[i]) & 0xC0) != 0x80)
            count++;
    }
    return count;
}

BString& BString::operator=(const BString& string)
{
    return SetTo(string);
}

// Frees the current buffer, takes the other's and leaves the other empty. Self-assignment is
// skipped so the buffer is not freed and then kept.
BString& BString::operator=(BString&& string) noexcept
{
    if (this != &string) {
        free(fData);
        fData = string.fData;
        fLength = string.fLength;
        fCapacity = string.fCapacity;
        string.fData = nullptr;
        string.fLength = 0;
        string.fCapacity = 0;
    }
    return *this;
}

BString& BString::operator=(const char* string)
{
    return SetTo(string);
}

BString& BString::operator=(char c)
{
    return SetTo(c, 1);
}

// The whole content is replaced through Splice, so a text that points into this string's own
// buffer still works.
BString& BString::SetTo(const char* string)
{
    return Splice(0, fLength, string, TextLength(string));
}

// Copies at most maxLength bytes, stopping early at a NUL.
BString& BString::SetTo(const char* string, int32 maxLength)
{
    return Splice(0, fLength, string, BoundedLength(string, maxLength));
}

// Assigning a string to itself returns at once. Every other case replaces the whole content
// through Splice.
BString& BString::SetTo(const BString& string)
{
    if (this == &string)
        return *this;
    return Splice(0, fLength, string.fData, string.fLength);
}

// maxLength is clamped to the range from 0 to the other string's length, so a negative value
// empties this string.
BString& BString::SetTo(const BString& string, int32 maxLength)
{
    int32 length = std::clamp(maxLength, int32(0), string.fLength);
    return Splice(0, fLength, string.fData, length);
}

// Emptying first lets Append reuse the existing buffer for the run of count bytes. A count of zero
// or less leaves the string empty.
BString& BString::SetTo(char c, int32 count)
{
    Truncate(0);
    return Append(c, count);
}

// Moves the other string's buffer over, so from is left empty afterwards.
BString& BString::Adopt(BString& from)
{
    if (this != &from)
        *this = static_cast<BString&&>(from);
    return *this;
}

BString& BString::Adopt(BString& from, int32 maxLength)
{
    Adopt(from);
    return Truncate(maxLength);
}

// A negative offset shortens the range by the same amount: offset -2 with length 5 copies bytes 0
// to 2. The length is then clamped to what lies after the offset, and an offset past the end
// copies nothing.
BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
    if (fromOffset < 0) {
        length += fromOffset;
        fromOffset = 0;
    }
    length = std::clamp(length, int32(0), std::max(fLength - fromOffset, int32(0)));
    into.SetTo(String() + std::min(fromOffset, fLength), length);
    return into;
}

// Writes only the selected bytes into the given buffer, without a terminating NUL. The range is
// clamped as in the BString form, so the buffer must hold at least that many bytes.
void BString::CopyInto(char* into, int32 fromOffset, int32 length) const
{
    if (into == nullptr)
        return;
    if (fromOffset < 0) {
        length += fromOffset;
        fromOffset = 0;
    }
    length = std::clamp(length, int32(0), std::max(fLength - fromOffset, int32(0)));
    if (length > 0)
        memcpy(into, fData + fromOffset, static_cast<size_t>(length));
}

// When into is this string, CopyInto has already replaced the whole content, so nothing is removed
// afterwards.
BString& BString::MoveInto(BString& into, int32 fromOffset, int32 length)
{
    CopyInto(into, fromOffset, length);
    if (&into != this)
        Remove(fromOffset, length);
    return into;
}

void BString::MoveInto(char* into, int32 fromOffset, int32 length)
{
    CopyInto(into, fromOffset, length);
    Remove(fromOffset, length);
}

BString& BString::operator+=(const BString& string)
{
    return Append(string);
}

BString& BString::operator+=(const char* string)
{
    return Append(string);
}

BString& BString::operator+=(char c)
{
    return Append(c, 1);
}

// The Append, Prepend and Insert forms all reduce to Splice at the end, at 0 or at a clamped
// position. A null text or a negative length adds nothing.
BString& BString::Append(const BString& string)
{
    return Splice(fLength, 0, string.fData, string.fLength);
}

BString& BString::Append(const char* string)
{
    return Splice(fLength, 0, string, TextLength(string));
}

BString& BString::Append(const BString& string, int32 length)
{
    return Splice(fLength, 0, string.fData, std::clamp(length, int32(0), string.fLength));
}

BString& BString::Append(const char* string, int32 length)
{
    return Splice(fLength, 0, string, BoundedLength(string, length));
}

// Grows the buffer once for all count bytes, fills them and restores the NUL. A count of zero or
// less, or a failed Reserve, leaves the string unchanged.
BString& BString::Append(char c, int32 count)
{
    if (count <= 0 || !Reserve(fLength + count))
        return *this;
    memset(fData + fLength, c, static_cast<size_t>(count));
    fLength += count;
    fData[fLength] = '\0';
    return *this;
}

BString& BString::Prepend(const BString& string)
{
    return Splice(0, 0, string.fData, string.fLength);
}

BString& BString::Prepend(const char* string)
{
    return Splice(0, 0, string, TextLength(string));
}

BString& BString::Prepend(const BString& string, int32 length)
{
    return Splice(0, 0, string.fData, std::clamp(length, int32(0), string.fLength));
}

BString& BString::Prepend(const char* string, int32 length)
{
    return Splice(0, 0, string, BoundedLength(string, length));
}

BString& BString::Prepend(char c, int32 count)
{
    return Insert(c, count, 0);
}

BString& BString::Insert(const char* string, int32 position)
{
    return Splice(std::clamp(position, int32(0), fLength), 0, string, TextLength(string));
}

BString& BString::Insert(const char* string, int32 length, int32 position)
{
    return Splice(
        std::clamp(position, int32(0), fLength), 0, string, BoundedLength(string, length));
}

// fromOffset is clamped to the text's length and length to what follows it, so an out-of-range
// slice inserts fewer bytes or none.
BString& BString::Insert(const char* string, int32 fromOffset, int32 length, int32 position)
{
    int32 available = TextLength(string);
    fromOffset = std::clamp(fromOffset, int32(0), available);
    length = std::clamp(length, int32(0), available - fromOffset);
    return Splice(
        std::clamp(position, int32(0), fLength), 0, SafeText(string) + fromOffset, length);
}

BString& BString::Insert(const BString& string, int32 position)
{
    return Splice(std::clamp(position, int32(0), fLength), 0, string.fData, string.fLength);
}

BString& BString::Insert(const BString& string, int32 length, int32 position)
{
    return Splice(std::clamp(position, int32(0), fLength), 0, string.fData,
        std::clamp(length, int32(0), string.fLength));
}

BString& BString::Insert(const BString& string, int32 fromOffset, int32 length, int32 position)
{
    fromOffset = std::clamp(fromOffset, int32(0), string.fLength);
    length = std::clamp(length, int32(0), string.fLength - fromOffset);
    return Splice(std::clamp(position, int32(0), fLength), 0, string.String() + fromOffset, length);
}

// Builds the run in a temporary so the shared Splice path can insert it at the clamped position.
BString& BString::Insert(char c, int32 count, int32 position)
{
    if (count <= 0)
        return *this;
    std::string run(static_cast<size_t>(count), c);
    return Splice(std::clamp(position, int32(0), fLength), 0, run.data(), count);
}

// Only shortens: a longer or equal length is ignored, and the buffer keeps its capacity. The
// length check also keeps the NUL write away from an empty string that has no buffer.
BString& BString::Truncate(int32 newLength, bool /*lazy*/)
{
    newLength = std::max(newLength, int32(0));
    if (newLength < fLength) {
        fLength = newLength;
        fData[fLength] = '\0';
    }
    return *this;
}

// A negative start shortens the range as in CopyInto. A range that starts at or past the end, or
// is empty, changes nothing, and one that runs past the end is cut at it.
BString& BString::Remove(int32 from, int32 length)
{
    if (from < 0) {
        length += from;
        from = 0;
    }
    if (from >= fLength || length <= 0)
        return *this;
    return Splice(from, std::min(length, fLength - from), nullptr, 0);
}

// The Remove forms replace matches with empty text, so a null or empty pattern removes nothing.
BString& BString::RemoveFirst(const BString& string)
{
    return ReplaceMatches(string.String(), "", 1, 0, false, false);
}

BString& BString::RemoveFirst(const char* string)
{
    return ReplaceMatches(SafeText(string), "", 1, 0, false, false);
}

BString& BString::RemoveLast(const BString& string)
{
    return ReplaceMatches(string.String(), "", 1, 0, false, true);
}

BString& BString::RemoveLast(const char* string)
{
    return ReplaceMatches(SafeText(string), "", 1, 0, false, true);
}

BString& BString::RemoveAll(const BString& string)
{
    return ReplaceMatches(string.String(), "", INT32_MAX, 0, false, false);
}

BString& BString::RemoveAll(const char* string)
{
    return ReplaceMatches(SafeText(string), "", INT32_MAX, 0, false, false);
}

// Compacts in place: each byte not found in the set is copied down to the next kept slot, so one
// pass suffices.
BString& BString::RemoveSet(const char* setOfBytesToRemove)
{
    if (setOfBytesToRemove == nullptr || *setOfBytesToRemove == '\0' || fLength == 0)
        return *this;
    int32 kept = 0;
    for (int32 i = 0; i < fLength; i++) {
        if (strchr(setOfBytesToRemove, fData[i]) == nullptr)
            fData[kept++] = fData[i];
    }
    fLength = kept;
    fData[fLength] = '\0';
    return *this;
}

// Orders by unsigned byte value, stopping at the first NUL.
int BString::Compare(const BString& string) const
{
    return CompareBytes(String(), string.String(), SIZE_MAX, false);
}

int BString::Compare(const char* string) const
{
    return CompareBytes(String(), SafeText(string), SIZE_MAX, false);
}

// Compares only the first length bytes. A negative length compares nothing and gives 0.
int BString::Compare(const BString& string, int32 length) const
{
    return CompareBytes(String(), string.String(), static_cast<size_t>(std::max(length, 0)), false);
}

int BString::Compare(const char* string, int32 length) const
{
    return CompareBytes(
        String(), SafeText(string), static_cast<size_t>(std::max(length, 0)), false);
}

// As Compare, but ASCII letters are folded to lower case first, so ABC and abc compare equal.
int BString::ICompare(const BString& string) const
{
    return CompareBytes(String(), string.String(), SIZE_MAX, true);
}

int BString::ICompare(const char* string) const
{
    return CompareBytes(String(), SafeText(string), SIZE_MAX, true);
}

int BString::ICompare(const BString& string, int32 length) const
{
    return CompareBytes(String(), string.String(), static_cast<size_t>(std::max(length, 0)), true);
}

int BString::ICompare(const char* string, int32 length) const
{
    return CompareBytes(String(), SafeText(string), static_cast<size_t>(std::max(length, 0)), true);
}

// Unlike Compare, this tests the lengths first and then every byte with memcmp, so bytes after an
// embedded NUL also count.
bool BString::operator==(const BString& string) const
{
    return fLength == string.fLength
        && memcmp(String(), string.String(), static_cast<size_t>(fLength)) == 0;
}

// Forward, tries each start from offset (a negative offset means 0) up to the last place the
// needle still fits, so a needle longer than the rest gives B_ERROR. Backward, offset is an
// exclusive limit on the start: in abcabc, searching for bc before 4 tries 3, then 2, and matches
// at 1.
int32 BString::Search(
    const char* needle, int32 needleLength, int32 offset, bool ignoreCase, bool backwards) const
{
    const char* haystack = String();
    if (!backwards) {
        offset = std::max(offset, int32(0));
        for (int32 i = offset; i <= fLength - needleLength; i++) {
            if (CompareBytes(haystack + i, needle, static_cast<size_t>(needleLength), ignoreCase)
                == 0)
                return i;
        }
        return B_ERROR;
    }
    if (offset < 0)
        return B_ERROR;
    // An empty needle matches at once, at offset capped to the length.
    if (needleLength == 0)
        return std::min(offset, fLength);
    // A match must start before `offset` and fit in the string.
    for (int32 i = std::min(offset - 1, fLength - needleLength); i >= 0; i--) {
        if (CompareBytes(haystack + i, needle, static_cast<size_t>(needleLength), ignoreCase) == 0)
            return i;
    }
    return B_ERROR;
}

int32 BString::FindFirst(const BString& string) const
{
    return Search(string.String(), string.fLength, 0, false, false);
}

int32 BString::FindFirst(const char* string) const
{
    return Search(SafeText(string), TextLength(string), 0, false, false);
}

int32 BString::FindFirst(const BString& string, int32 fromOffset) const
{
    return Search(string.String(), string.fLength, fromOffset, false, false);
}

int32 BString::FindFirst(const char* string, int32 fromOffset) const
{
    return Search(SafeText(string), TextLength(string), fromOffset, false, false);
}

int32 BString::FindFirst(char c) const
{
    return Search(&c, 1, 0, false, false);
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
    return Search(&c, 1, fromOffset, false, false);
}

// Passing the length as the limit lets every start position be tried.
int32 BString::FindLast(const BString& string) const
{
    return Search(string.String(), string.fLength, fLength, false, true);
}

int32 BString::FindLast(const char* string) const
{
    return Search(SafeText(string), TextLength(string), fLength, false, true);
}

int32 BString::FindLast(const BString& string, int32 beforeOffset) const
{
    return Search(string.String(), string.fLength, beforeOffset, false, true);
}

int32 BString::FindLast(const char* string, int32 beforeOffset) const
{
    return Search(SafeText(string), TextLength(string), beforeOffset, false, true);
}

int32 BString::FindLast(char c) const
{
    return Search(&c, 1, fLength, false, true);
}

int32 BString::FindLast(char c, int32 beforeOffset) const
{
    return Search(&c, 1, beforeOffset, false, true);
}

int32 BString::IFindFirst(const BString& string) const
{
    return Search(string.String(), string.fLength, 0, true, false);
}

int32 BString::IFindFirst(const char* string) const
{
    return Search(SafeText(string), TextLength(string), 0, true, false);
}

int32 BString::IFindFirst(const BString& string, int32 fromOffset) const
{
    return Search(string.String(), string.fLength, fromOffset, true, false);
}

int32 BString::IFindFirst(const char* string, int32 fromOffset) const
{
    return Search(SafeText(string), TextLength(string), fromOffset, true, false);
}

int32 BString::IFindLast(const BString& string) const
{
    return Search(string.String(), string.fLength, fLength, true, true);
}

int32 BString::IFindLast(const char* string) const
{
    return Search(SafeText(string), TextLength(string), fLength, true, true);
}

int32 BString::IFindLast(const BString& string, int32 beforeOffset) const
{
    return Search(string.String(), string.fLength, beforeOffset, true, true);
}

int32 BString::IFindLast(const char* string, int32 beforeOffset) const
{
    return Search(SafeText(string), TextLength(string), beforeOffset, true, true);
}

// Replaces up to maxCount matches at or after fromOffset. With fromEnd, at most one match is
// replaced: the last one in the whole string, and only when it starts at or after fromOffset. In
// that case maxCount only has to be positive.
BString& BString::ReplaceMatches(const char* replaceThis, const char* withThis, int32 maxCount,
    int32 fromOffset, bool ignoreCase, bool fromEnd)
{
    // Own copies: either text may point into this string's buffer, which the first
    // replacement may move.
    const std::string needle(SafeText(replaceThis));
    const std::string replacement(SafeText(withThis));
    const int32 needleLength = static_cast<int32>(needle.size());
    const int32 replacementLength = static_cast<int32>(replacement.size());
    // An empty needle would match everywhere and never advance.
    if (needleLength == 0)
        return *this;

    if (fromEnd) {
        int32 at = Search(needle.data(), needleLength, fLength, ignoreCase, true);
        if (at >= 0 && at >= fromOffset && maxCount > 0)
            Splice(at, needleLength, replacement.data(), replacementLength);
        return *this;
    }

    int32 position = std::max(fromOffset, int32(0));
    for (int32 count = 0; count < maxCount; count++) {
        int32 at = Search(needle.data(), needleLength, position, ignoreCase, false);
        if (at < 0)
            break;
        // In aaa, replacing a with aa gives aaaa and resumes at 2, then aaaaa resuming at 4, then
        // aaaaaa. Each original a is replaced exactly once.
        Splice(at, needleLength, replacement.data(), replacementLength);
        // Go on after the inserted text, so a replacement that contains the needle is not
        // replaced again.
        position = at + replacementLength;
    }
    return *this;
}

BString& BString::ReplaceFirst(char replaceThis, char withThis)
{
    return Replace(replaceThis, withThis, 1, 0);
}

// Writes the byte in place at the last exact match, so the length never changes.
BString& BString::ReplaceLast(char replaceThis, char withThis)
{
    int32 at = FindLast(replaceThis);
    if (at >= 0)
        fData[at] = withThis;
    return *this;
}

BString& BString::ReplaceAll(char replaceThis, char withThis, int32 fromOffset)
{
    return Replace(replaceThis, withThis, INT32_MAX, fromOffset);
}

// Writes in place, counting replacements up to maxReplaceCount. A negative fromOffset starts at 0.
BString& BString::Replace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset)
{
    int32 count = 0;
    for (int32 i = std::max(fromOffset, int32(0)); i < fLength && count < maxReplaceCount; i++) {
        if (fData[i] == replaceThis) {
            fData[i] = withThis;
            count++;
        }
    }
    return *this;
}

BString& BString::ReplaceFirst(const char* replaceThis, const char* withThis)
{
    return ReplaceMatches(replaceThis, withThis, 1, 0, false, false);
}

BString& BString::ReplaceLast(const char* replaceThis, const char* withThis)
{
    return ReplaceMatches(replaceThis, withThis, 1, 0, false, true);
}

BString& BString::ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
    return ReplaceMatches(replaceThis, withThis, INT32_MAX, fromOffset, false, false);
}

BString& BString::Replace(
    const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset)
{
    return ReplaceMatches(replaceThis, withThis, maxReplaceCount, fromOffset, false, false);
}

BString& BString::IReplaceFirst(char replaceThis, char withThis)
{
    return IReplace(replaceThis, withThis, 1, 0);
}

// Scans from the end and writes withThis, unchanged, at the first byte whose ASCII-folded value
// matches.
BString& BString::IReplaceLast(char replaceThis, char withThis)
{
    for (int32 i = fLength - 1; i >= 0; i--) {
        if (FoldCase(fData[i]) == FoldCase(replaceThis)) {
            fData[i] = withThis;
            break;
        }
    }
    return *this;
}

BString& BString::IReplaceAll(char replaceThis, char withThis, int32 fromOffset)
{
    return IReplace(replaceThis, withThis, INT32_MAX, fromOffset);
}

// Matching ignores ASCII case, but withThis is written as given: replacing a with X in aA gives
// XX.
BString& BString::IReplace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset)
{
    int32 count = 0;
    for (int32 i = std::max(fromOffset, int32(0)); i < fLength && count < maxReplaceCount; i++) {
        if (FoldCase(fData[i]) == FoldCase(replaceThis)) {
            fData[i] = withThis;
            count++;
        }
    }
    return *this;
}

BString& BString::IReplaceFirst(const char* replaceThis, const char* withThis)
{
    return ReplaceMatches(replaceThis, withThis, 1, 0, true, false);
}

BString& BString::IReplaceLast(const char* replaceThis, const char* withThis)
{
    return ReplaceMatches(replaceThis, withThis, 1, 0, true, true);
}

BString& BString::IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
    return ReplaceMatches(replaceThis, withThis, INT32_MAX, fromOffset, true, false);
}

BString& BString::IReplace(
    const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset)
{
    return ReplaceMatches(replaceThis, withThis, maxReplaceCount, fromOffset, true, false);
}

// Swaps each byte found in the set for with, in place. A null or empty set changes nothing.
BString& BString::ReplaceSet(const char* setOfBytes, char with)
{
    if (setOfBytes == nullptr || *setOfBytes == '\0')
        return *this;
    for (int32 i = 0; i < fLength; i++) {
        if (strchr(setOfBytes, fData[i]) != nullptr)
            fData[i] = with;
    }
    return *this;
}

// Each byte in the set becomes the whole with text, so the result is built apart and spliced in
// once. For example, a-b with the set - and the text :: gives a::b, and a null with removes those
// bytes.
BString& BString::ReplaceSet(const char* setOfBytes, const char* with)
{
    if (setOfBytes == nullptr || *setOfBytes == '\0' || fLength == 0)
        return *this;
    std::string result;
    for (int32 i = 0; i < fLength; i++) {
        if (strchr(setOfBytes, fData[i]) != nullptr)
            result += SafeText(with);
        else
            result += fData[i];
    }
    return Splice(0, fLength, result.data(), static_cast<int32>(result.size()));
}

char& BString::operator[](int32 index)
{
    // An empty string has no buffer yet; give it one so that index 0 (the NUL) exists.
    Reserve(fLength);
    return fData[index];
}

// Out-of-range indexes, including any index on an empty string, give NUL instead of reading the
// buffer.
char BString::ByteAt(int32 index) const
{
    if (index < 0 || index >= fLength)
        return '\0';
    return fData[index];
}

// Reserves room for at least maxLength bytes plus the NUL, never less than the current content,
// and returns nullptr if that fails. The length stays as it was until UnlockBuffer sets it, so the
// two are called as a pair.
char* BString::LockBuffer(int32 maxLength)
{
    if (!Reserve(std::max(maxLength, fLength)))
        return nullptr;
    return fData;
}

// A negative length means the bytes up to the first NUL the caller wrote. Any length is capped at
// capacity - 1, so the NUL written after it stays inside the buffer.
BString& BString::UnlockBuffer(int32 length)
{
    if (fData == nullptr)
        return *this;
    int32 limit = fCapacity - 1;
    if (length < 0)
        length = static_cast<int32>(strnlen(fData, static_cast<size_t>(limit)));
    fLength = std::min(length, limit);
    fData[fLength] = '\0';
    return *this;
}

// Changes only ASCII letters, so UTF-8 bytes are kept as they are.
BString& BString::ToLower()
{
    for (int32 i = 0; i < fLength; i++)
        fData[i] = FoldCase(fData[i]);
    return *this;
}

BString& BString::ToUpper()
{
    for (int32 i = 0; i < fLength; i++)
        fData[i] = RaiseCase(fData[i]);
    return *this;
}

// Lower-cases everything and then raises the first byte, which changes only if it is an ASCII
// letter.
BString& BString::Capitalize()
{
    ToLower();
    if (fLength > 0)
        fData[0] = RaiseCase(fData[0]);
    return *this;
}

// A word is a run of ASCII letters, and any other byte starts a new one, so o'neil 2nd becomes
// O'Neil 2Nd.
BString& BString::CapitalizeEachWord()
{
    bool wordStart = true;
    for (int32 i = 0; i < fLength; i++) {
        if (IsLetter(fData[i])) {
            fData[i] = wordStart ? RaiseCase(fData[i]) : FoldCase(fData[i]);
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return *this;
}

BString& BString::CharacterEscape(
    const char* original, const char* setOfBytesToEscape, char escapeWith)
{
    SetTo(original);
    return CharacterEscape(setOfBytesToEscape, escapeWith);
}

// Puts escapeWith before each byte found in the set, building the result apart and splicing it in
// once: a.b with the set . and % gives a%.b.
BString& BString::CharacterEscape(const char* setOfBytesToEscape, char escapeWith)
{
    if (setOfBytesToEscape == nullptr || *setOfBytesToEscape == '\0' || fLength == 0)
        return *this;
    std::string result;
    for (int32 i = 0; i < fLength; i++) {
        if (strchr(setOfBytesToEscape, fData[i]) != nullptr)
            result += escapeWith;
        result += fData[i];
    }
    return Splice(0, fLength, result.data(), static_cast<int32>(result.size()));
}

BString& BString::CharacterDeescape(const char* original, char escapeChar)
{
    SetTo(original);
    return CharacterDeescape(escapeChar);
}

// Drops each escape byte and keeps the next byte, whatever it is, so a doubled escape leaves one
// and an escape at the end is dropped; a%%b% with % gives a%b. Compaction happens in place because
// the output never outgrows the input, and the null check covers an empty string with no buffer.
BString& BString::CharacterDeescape(char escapeChar)
{
    int32 kept = 0;
    for (int32 i = 0; i < fLength; i++) {
        if (fData[i] == escapeChar) {
            i++;
            if (i >= fLength)
                break;
        }
        fData[kept++] = fData[i];
    }
    if (fData != nullptr) {
        fLength = kept;
        fData[fLength] = '\0';
    }
    return *this;
}

BString& BString::operator<<(const char* string)
{
    return Append(string);
}

BString& BString::operator<<(const BString& string)
{
    return Append(string);
}

BString& BString::operator<<(char c)
{
    return Append(c, 1);
}

// Sixteen bytes hold any int32 in decimal with its sign and NUL, and 32 bytes do the same for the
// 64-bit forms.
BString& BString::operator<<(int32 value)
{
    char text[16];
    snprintf(text, sizeof(text), "%" PRId32, value);
    return Append(text);
}

BString& BString::operator<<(uint32 value)
{
    char text[16];
    snprintf(text, sizeof(text), "%" PRIu32, value);
    return Append(text);
}

BString& BString::operator<<(int64 value)
{
    char text[32];
    snprintf(text, sizeof(text), "%" PRId64, value);
    return Append(text);
}

BString& BString::operator<<(uint64 value)
{
    char text[32];
    snprintf(text, sizeof(text), "%" PRIu64, value);
    return Append(text);
}

BString& BString::operator<<(float value)
{
    return *this << static_cast<double>(value);
}

// Always uses two decimals: 3.14159 appends 3.14. The large buffer fits the widest %.2f text of
// any finite double.
BString& BString::operator<<(double value)
{
    char text[512];
    snprintf(text, sizeof(text), "%.2f", value);
    return Append(text);
}

// Makes room for length bytes plus the NUL. It returns false for a negative or oversized length,
// or for a failed realloc, which leaves the old buffer as it was. The buffer grows to the larger
// of length + 1 and one and a half times the capacity, with a floor of 16, so at capacity 16
// Reserve(16) grows to 24. A new buffer gets a NUL at once so Splice can shift it as the tail.
bool BString::Reserve(int32 length)
{
    if (length < 0 || length >= INT32_MAX)
        return false;
    if (length < fCapacity)
        return true;
    int64 capacity = std::max<int64>(int64(length) + 1, int64(fCapacity) + fCapacity / 2);
    capacity = std::min<int64>(std::max<int64>(capacity, 16), INT32_MAX);
    char* data = static_cast<char*>(realloc(fData, static_cast<size_t>(capacity)));
    if (data == nullptr)
        return false;
    if (fData == nullptr)
        data[0] = '\0';
    fData = data;
    fCapacity = static_cast<int32>(capacity);
    return true;
}

// Replaces removeLength bytes at offset with length bytes of data, and callers keep offset and
// removeLength within the string. The tail after the removed range is moved first, together with
// its NUL, and the new bytes are copied in after: hello with offset 1, remove 3 and EY becomes
// hEYo. An empty string without a buffer stays without one when nothing is added, and a failed
// Reserve leaves the string unchanged.
BString& BString::Splice(int32 offset, int32 removeLength, const char* data, int32 length)
{
    // The new bytes may come from this string's own buffer (s.Append(s), s.SetTo(s.String()
    // + 2)); copy them out before the buffer moves or shifts.
    std::string own;
    if (data != nullptr && fData != nullptr && data >= fData && data < fData + fCapacity) {
        own.assign(data, static_cast<size_t>(length));
        data = own.data();
    }
    if (fData == nullptr && length == 0)
        return *this;
    int64 newLength = int64(fLength) - removeLength + length;
    if (newLength >= INT32_MAX || !Reserve(static_cast<int32>(newLength)))
        return *this;
    int32 tail = fLength - offset - removeLength;
    memmove(fData + offset + length, fData + offset + removeLength, static_cast<size_t>(tail) + 1);
    if (length > 0)
        memcpy(fData + offset, data, static_cast<size_t>(length));
    fLength = static_cast<int32>(newLength);
    return *this;
}

// With the text on the left, each operator asks the BString for the reverse comparison, so text <
// s holds when s compares greater than text.
bool operator<(const char* left, const BString& right)
{
    return right.Compare(left) > 0;
}

bool operator<=(const char* left, const BString& right)
{
    return right.Compare(left) >= 0;
}

bool operator==(const char* left, const BString& right)
{
    return right.Compare(left) == 0;
}

bool operator>(const char* left, const BString& right)
{
    return right.Compare(left) < 0;
}

bool operator>=(const char* left, const BString& right)
{
    return right.Compare(left) <= 0;
}

bool operator!=(const char* left, const BString& right)
{
    return right.Compare(left) != 0;
}

int Compare(const BString& left, const BString& right)
{
    return left.Compare(right);
}

int ICompare(const BString& left, const BString& right)
{
    return left.ICompare(right);
}

// Compares the pointed-to strings, not the pointers.
int Compare(const BString* left, const BString* right)
{
    return left->Compare(*right);
}

int ICompare(const BString* left, const BString* right)
{
    return left->ICompare(*right);
}
