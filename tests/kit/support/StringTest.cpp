/*
 * Tests BString searching, replacing, editing, comparing, case changing, number formatting and
 * buffer locking through Qt Test slots. The search and replace checks are table-driven: each _data
 * slot registers row indices into kSearchCases or kReplaceCases, and the test slot looks its case
 * up by that index. Apply maps a replace row's operation name to the BString method of that name.
 * Other slots cover ASCII-only case folding, null arguments, clipped ranges and edits that read
 * from the string's own text.
 */
#include <String.h>

#include <QtTest>

#include <cstring>

namespace {

// Selects which of the four search methods a row calls.
enum class Search {
    First,
    Last,
    IFirst,
    ILast
};

// With an offset, the first-match forms start at it inclusively, while the last-match forms look
// only before it. For example, "bc" in "abcabc" from 4 is found at 4 going forward but at 1 going
// back.
struct SearchCase {
    const char* label;
    const char* haystack;
    const char* needle;
    Search kind;
    int32 offset; // -1: the form without an offset
    // The byte index of the match, or B_ERROR when there is none.
    int32 expected;
};

// UTF-8 "É" is C3 89 and "é" is C3 A9; in Latin-1 they are the single bytes C9 and E9.
constexpr SearchCase kSearchCases[] = {
    { "first", "abcabc", "bc", Search::First, -1, 1 },
    { "first from offset", "abcabc", "bc", Search::First, 2, 4 },
    { "first from a match", "abcabc", "bc", Search::First, 4, 4 },
    { "first past the end", "abcabc", "bc", Search::First, 7, B_ERROR },
    { "first missing", "abcabc", "cb", Search::First, -1, B_ERROR },
    { "first is case-sensitive", "Hotline", "hot", Search::First, -1, B_ERROR },
    { "needle longer than text", "ab", "abc", Search::First, -1, B_ERROR },
    { "last", "abcabc", "bc", Search::Last, -1, 4 },
    { "last before offset", "abcabc", "bc", Search::Last, 4, 1 },
    { "last at the very start", "abcabc", "ab", Search::Last, -1, 3 },
    { "last before offset zero", "abcabc", "ab", Search::Last, 0, B_ERROR },
    { "ignoring ASCII case", "my HOTLINE server", "hotline", Search::IFirst, -1, 3 },
    { "ignoring case from offset", "Den den DEN", "den", Search::IFirst, 1, 4 },
    { "ignoring case, last", "Den den DEN", "den", Search::ILast, -1, 8 },
    { "ignoring case, last before offset", "Den den DEN", "DEN", Search::ILast, 8, 4 },
    // Bytes outside ASCII are never folded: neither UTF-8 sequences nor Latin-1 letters.
    { "UTF-8 letters keep their case", "CAF\xC3\x89", "caf\xC3\xA9", Search::IFirst, -1, B_ERROR },
    { "UTF-8 bytes match exactly", "CAF\xC3\xA9", "caf\xC3\xA9", Search::IFirst, -1, 0 },
    { "Latin-1 letters keep their case", "\xC9t\xC9", "\xE9", Search::IFirst, -1, B_ERROR },
    // Only A-Z fold: punctuation that sits 0x20 apart must stay distinct.
    { "brackets are not braces", "a[b", "{", Search::IFirst, -1, B_ERROR },
    { "at sign is not backquote", "a@b", "`", Search::IFirst, -1, B_ERROR },
};

struct ReplaceCase {
    const char* label;
    const char* text;
    const char* operation;
    const char* from;
    const char* to;
    const char* expected;
};

// Matches are taken left to right without overlap: in "aaaa", "aa" matches at 0 and 2, giving
// "bb".
constexpr ReplaceCase kReplaceCases[] = {
    { "first", "a-b-c", "ReplaceFirst", "-", "+", "a+b-c" },
    { "last", "a-b-c", "ReplaceLast", "-", "+", "a-b+c" },
    { "all", "a-b-c", "ReplaceAll", "-", "+", "a+b+c" },
    { "longer replacement", "a-b", "ReplaceAll", "-", "---", "a---b" },
    // The inserted text is not searched again.
    { "replacement contains needle", "aaa", "ReplaceAll", "a", "aa", "aaaaaa" },
    { "overlapping matches", "aaaa", "ReplaceAll", "aa", "b", "bb" },
    { "empty needle changes nothing", "abc", "ReplaceAll", "", "x", "abc" },
    { "missing needle", "abc", "ReplaceAll", "z", "x", "abc" },
    { "all ignoring case", "Den den DEN", "IReplaceAll", "den", "x", "x x x" },
    { "first ignoring case", "Den den DEN", "IReplaceFirst", "dEn", "x", "x den DEN" },
    { "last ignoring case", "Den den DEN", "IReplaceLast", "den", "x", "Den den x" },
    { "remove first", "--a--b--", "RemoveFirst", "--", "", "a--b--" },
    { "remove last", "--a--b--", "RemoveLast", "--", "", "--a--b" },
    { "remove all", "--a--b--", "RemoveAll", "--", "", "ab" },
};

// Dispatches on the operation's text; the Remove forms ignore to. An unknown name records a
// failure through QFAIL, which returns from Apply only.
void Apply(BString& string, const char* operation, const char* from, const char* to)
{
    const QByteArray name(operation);
    if (name == "ReplaceFirst")
        string.ReplaceFirst(from, to);
    else if (name == "ReplaceLast")
        string.ReplaceLast(from, to);
    else if (name == "ReplaceAll")
        string.ReplaceAll(from, to);
    else if (name == "IReplaceAll")
        string.IReplaceAll(from, to);
    else if (name == "IReplaceFirst")
        string.IReplaceFirst(from, to);
    else if (name == "IReplaceLast")
        string.IReplaceLast(from, to);
    else if (name == "RemoveFirst")
        string.RemoveFirst(from);
    else if (name == "RemoveLast")
        string.RemoveLast(from);
    else if (name == "RemoveAll")
        string.RemoveAll(from);
    else
        QFAIL("unknown operation");
}

} // namespace

class StringTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsSubstrings_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(std::size(kSearchCases)); row++)
            QTest::newRow(kSearchCases[row].label) << row;
    }

    void findsSubstrings()
    {
        QFETCH(int, row);
        const SearchCase& test = kSearchCases[row];
        const BString text(test.haystack);
        const BString needle(test.needle);
        int32 found = B_ERROR;
        int32 foundByString = B_ERROR;
        // A negative offset selects the overload without one. Both the const char* and the BString
        // overloads must give the expected index.
        const bool whole = test.offset < 0;
        switch (test.kind) {
        case Search::First:
            found = whole ? text.FindFirst(test.needle) : text.FindFirst(test.needle, test.offset);
            foundByString = whole ? text.FindFirst(needle) : text.FindFirst(needle, test.offset);
            break;
        case Search::Last:
            found = whole ? text.FindLast(test.needle) : text.FindLast(test.needle, test.offset);
            foundByString = whole ? text.FindLast(needle) : text.FindLast(needle, test.offset);
            break;
        case Search::IFirst:
            found
                = whole ? text.IFindFirst(test.needle) : text.IFindFirst(test.needle, test.offset);
            foundByString = whole ? text.IFindFirst(needle) : text.IFindFirst(needle, test.offset);
            break;
        case Search::ILast:
            found = whole ? text.IFindLast(test.needle) : text.IFindLast(test.needle, test.offset);
            foundByString = whole ? text.IFindLast(needle) : text.IFindLast(needle, test.offset);
            break;
        }
        QCOMPARE(found, test.expected);
        QCOMPARE(foundByString, test.expected);
    }

    void findsSingleBytes()
    {
        const BString text("a.b.c");
        QCOMPARE(text.FindFirst('.'), 1);
        QCOMPARE(text.FindFirst('.', 2), 3);
        QCOMPARE(text.FindLast('.'), 3);
        // FindLast with an offset looks only before it: the dot at 3 is skipped and the one at 1
        // is found.
        QCOMPARE(text.FindLast('.', 3), 1);
        QCOMPARE(text.FindFirst('x'), int32(B_ERROR));
    }

    void replacesAndRemoves_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(std::size(kReplaceCases)); row++)
            QTest::newRow(kReplaceCases[row].label) << row;
    }

    void replacesAndRemoves()
    {
        QFETCH(int, row);
        const ReplaceCase& test = kReplaceCases[row];
        BString string(test.text);
        Apply(string, test.operation, test.from, test.to);
        QCOMPARE(string.String(), test.expected);
        // Length is checked too, so the stored length must stay in step with the bytes after every
        // edit.
        QCOMPARE(string.Length(), int32(strlen(test.expected)));
    }

    void replacesBytes()
    {
        BString string("a.b.c.d");
        string.ReplaceFirst('.', '-');
        QCOMPARE(string.String(), "a-b.c.d");
        string.ReplaceLast('.', '+');
        QCOMPARE(string.String(), "a-b.c+d");
        string.ReplaceAll('.', '_');
        QCOMPARE(string.String(), "a-b_c+d");
        // SetTo returns the string, so calls chain; IReplaceAll changes 'a' and 'A' alike.
        string.SetTo("AaBb").IReplaceAll('a', 'x');
        QCOMPARE(string.String(), "xxBb");
        // ReplaceSet swaps each byte found in the set for the replacement.
        string.SetTo("a,b;c").ReplaceSet(",;", " ");
        QCOMPARE(string.String(), "a b c");
        string.RemoveSet(" ");
        QCOMPARE(string.String(), "abc");
    }

    void treatsNullAsEmpty()
    {
        BString string(nullptr);
        QCOMPARE(string.String(), "");
        QCOMPARE(string.Length(), 0);
        // Null sources passed to each appending and inserting form add nothing, even with a count
        // of 4.
        string << static_cast<const char*>(nullptr);
        string.Append(static_cast<const char*>(nullptr), 4)
            .Prepend(static_cast<const char*>(nullptr));
        string.Insert(static_cast<const char*>(nullptr), 0);
        QCOMPARE(string.String(), "");
        // Comparing with null compares with the empty string.
        QVERIFY(string == static_cast<const char*>(nullptr));
        // ByteAt on an empty string gives a NUL.
        QCOMPARE(string.ByteAt(0), '\0');
    }

    void editsInPlace()
    {
        BString string("world");
        // Append with a count takes only the first byte of "!!".
        string.Prepend("hello ").Append("!!", 1).Insert("big ", 6);
        QCOMPARE(string.String(), "hello big world!");
        string.Remove(5, 4);
        QCOMPARE(string.String(), "hello world!");
        // A range past either end is clipped.
        string.Remove(-2, 3).Remove(9, 100);
        // Remove(-2, 3) covers -2..0 and is clipped to the "h" at 0, giving "ello world!".
        // Remove(9, 100) then cuts from index 9 to the end.
        QCOMPARE(string.String(), "ello worl");
        string.Truncate(3);
        QCOMPARE(string.String(), "ell");
        // Truncating to more than the length changes nothing.
        string.Truncate(10);
        QCOMPARE(string.Length(), 3);
        // Inserts two dashes at position 100, which is clipped to the end.
        string.Insert('-', 2, 100);
        QCOMPARE(string.String(), "ell--");
        string.SetTo("abcdef", 3);
        QCOMPARE(string.String(), "abc");
        // A bound longer than the text reads no further than its end.
        string.SetTo("xy", 50);
        QCOMPARE(string.String(), "xy");
    }

    void editsWithItsOwnText()
    {
        BString string("ab");
        string.Append(string);
        QCOMPARE(string.String(), "abab");
        // The source points into the string being changed: "abab" + 3 is "b".
        string.Prepend(string.String() + 3);
        QCOMPARE(string.String(), "babab");
        // Each of the three b's in "babab" becomes "babab", giving 3*5 + 2 = 17 bytes. The text is
        // read as it was before the replacement started.
        string.ReplaceAll("b", string.String());
        QCOMPARE(string.String(), "babababababababab");
        // Keeps the last 3 of those 17 bytes.
        string.SetTo(string.String() + 14);
        QCOMPARE(string.String(), "bab");
        // Copying into itself replaces the whole string with the one-byte range at 1.
        string.CopyInto(string, 1, 1);
        QCOMPARE(string.String(), "a");
    }

    void copiesAndMovesRanges()
    {
        BString source("0123456789");
        BString target;
        source.CopyInto(target, 2, 3);
        QCOMPARE(target.String(), "234");
        // The range is clipped to the two bytes left, and MoveInto removes them from source.
        source.MoveInto(target, 8, 10);
        QCOMPARE(target.String(), "89");
        QCOMPARE(source.String(), "01234567");
        char buffer[4] = { 'x', 'x', 'x', 'x' };
        // Only the two available bytes are copied and no terminator is written, so the last two
        // x's remain.
        source.CopyInto(buffer, 6, 4);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("67xx"));

        BString adopted;
        // Adopt takes source's text and leaves source empty.
        adopted.Adopt(source);
        QCOMPARE(adopted.String(), "01234567");
        QCOMPARE(source.String(), "");
    }

    void comparesBytesAndIgnoringCase()
    {
        const BString apple("apple");
        // Byte order puts lowercase after uppercase, so "apple" sorts after "Banana" until case is
        // ignored.
        QVERIFY(apple.Compare("Banana") > 0);
        QVERIFY(apple.ICompare("Banana") < 0);
        QCOMPARE(apple.ICompare("APPLE"), 0);
        // With a count, only the first 5 bytes are compared.
        QCOMPARE(apple.Compare("applesauce", 5), 0);
        QVERIFY(apple.Compare("applesauce") < 0);
        QCOMPARE(apple.ICompare("APPlet", 5), 0);
        // Bytes above 0x7F sort after ASCII, as unsigned values.
        QVERIFY(BString("\xC3\xA9").Compare("z") > 0);
        QVERIFY(BString("\xC3\x89").ICompare("\xC3\xA9") != 0);

        QVERIFY(apple == "apple");
        QVERIFY("apple" == apple);
        QVERIFY(apple != BString("Apple"));
        QVERIFY("banana" > apple);
        QVERIFY(apple < BString("banana"));
        QVERIFY(apple >= "apple" && apple <= "apple");
        QVERIFY(Compare(BString("a"), BString("b")) < 0);
        const BString upper("A");
        const BString lower("a");
        QCOMPARE(ICompare(&upper, &lower), 0);
    }

    void changesCaseOfAsciiOnly()
    {
        BString string("h\xC3\xA9llo W\xC3\x89RLD");
        string.ToUpper();
        // Only ASCII letters change case; the UTF-8 sequences stay as they were.
        QCOMPARE(string.String(), "H\xC3\xA9LLO W\xC3\x89RLD");
        string.ToLower();
        QCOMPARE(string.String(), "h\xC3\xA9llo w\xC3\x89rld");
        string.SetTo("hELLO wORLD").Capitalize();
        QCOMPARE(string.String(), "Hello world");
        // A hyphen starts a new word, so "again" is capitalized too.
        string.SetTo("hELLO wORLD-again").CapitalizeEachWord();
        QCOMPARE(string.String(), "Hello World-Again");
        // CountChars counts UTF-8 characters: the two-byte sequence counts once, giving 3 for 4
        // bytes.
        QCOMPARE(BString("a\xC3\xA9z").CountChars(), 3);
    }

    void formatsNumbers()
    {
        BString string;
        // A float is written with two decimals, as the expected "1.50" shows.
        string << int32(-5) << ' ' << uint32(4000000000u) << ' ' << int64(-9000000000LL) << ' '
               << uint64(18000000000000000000ULL) << ' ' << 1.5f << ' ' << BString("end");
        QCOMPARE(string.String(), "-5 4000000000 -9000000000 18000000000000000000 1.50 end");
    }

    void writesThroughLockedBuffer()
    {
        BString string("ab");
        char* buffer = string.LockBuffer(10);
        QVERIFY(buffer != nullptr);
        QCOMPARE(buffer, "ab");
        strcpy(buffer, "0123456789");
        // Without a length, UnlockBuffer measures the text up to its terminator, giving 10.
        string.UnlockBuffer();
        QCOMPARE(string.String(), "0123456789");
        QCOMPARE(string.Length(), 10);
        buffer = string.LockBuffer(20);
        memcpy(buffer, "xyz", 3);
        // An explicit length of 3 ends the text there, although the buffer still holds "3456789"
        // after it.
        string.UnlockBuffer(3);
        QCOMPARE(string.String(), "xyz");
    }

    void escapesAndDeescapes()
    {
        BString string("a \"b\" \\c");
        // Each byte in the set gets the escape byte before it; deescaping undoes this exactly.
        string.CharacterEscape("\"\\", '\\');
        QCOMPARE(string.String(), "a \\\"b\\\" \\\\c");
        string.CharacterDeescape('\\');
        QCOMPARE(string.String(), "a \"b\" \\c");
    }

    void growsAcrossManyAppends()
    {
        BString string;
        QByteArray expected;
        for (int i = 0; i < 1000; i++) {
            string << int32(i) << ',';
            expected += QByteArray::number(i) + ',';
        }
        QCOMPARE(QByteArray(string.String()), expected);
        QCOMPARE(string.Length(), int32(expected.size()));
        BString copy(string);
        // The copy must keep its length after the original is cut to nothing.
        string.Truncate(0);
        QCOMPARE(copy.Length(), int32(expected.size()));
    }
};

// Runs the slots without a Qt application object; the .moc include provides Q_OBJECT's meta-object
// code for this .cpp file.
QTEST_APPLESS_MAIN(StringTest)
#include "StringTest.moc"
