/*
 * Checks CString, a UTF-16 string class, largely through tables of cases that a loop runs one by
 * one. Positions and lengths count UTF-16 units, so a character outside the basic plane takes two,
 * while conversion, case mapping and reversal treat such a pair as one character. Positions out of
 * range and null text give clamped, empty or -1 results instead of errors. The tests share no
 * state, only the helpers that turn a string into UTF-8 for failure messages.
 */
#include "platform/base/CString.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

// Readable failure messages.
static void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.ToUtf8() << '"';
}

namespace {

// The failure messages are streams of narrow characters, so UTF-16 text has to become UTF-8 before
// it can be added to one.
std::string Show(const CString& s)
{
    return s.ToUtf8();
}

} // namespace

TEST(CString, ConvertsEveryWayIncludingCharactersOutsideTheBasicPlane)
{
    // The smiling face takes two UTF-16 units but four UTF-8 bytes, so with " smile" the string is
    // 8 units and 10 bytes long. The UTF-8 literal with the umlaut is split before its last "e"
    // because a hex escape would otherwise take that letter as another digit.
    struct Case {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"Gr\u00FC\u00DFe", "Gr\xC3\xBC\xC3\x9F"
                             "e"},
        {u"\U0001F600 smile", "\xF0\x9F\x98\x80 smile"},
        {u"clef \U0001D11E\U00020B9F", "clef \xF0\x9D\x84\x9E\xF0\xA0\xAE\x9F"},
    };
    for (const Case& c : cases) {
        const CString fromUtf16(c.utf16.c_str());
        // Narrow text is read as UTF-8, so this constructor and FromUtf8 must give the same
        // string.
        const CString fromUtf8(c.utf8.c_str());
        EXPECT_EQ(fromUtf16, fromUtf8) << c.utf8;
        EXPECT_EQ(CString::FromUtf8(c.utf8), fromUtf16) << c.utf8;
        EXPECT_EQ(fromUtf16.ToUtf8(), c.utf8);
        EXPECT_EQ(fromUtf16.GetLength(), static_cast<int>(c.utf16.size())) << "length counts UTF-16 units";
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(fromUtf16)), c.utf16);
        EXPECT_EQ(CString(std::u16string_view(c.utf16)), fromUtf16);
    }
    EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    // A count after a text takes that many units from its start, and a count after a character
    // repeats it. A negative count is treated as zero.
    EXPECT_EQ(CString(u"abcdef", 3), u"abc");
    EXPECT_TRUE(CString(u"abc", -2).IsEmpty());
    EXPECT_EQ(CString(u'x', 3), u"xxx");
    EXPECT_TRUE(CString(u'x', 0).IsEmpty());
}

TEST(CString, AccessOutsideTheStringIsHarmless)
{
    CString s(u"ab");
    EXPECT_EQ(s.GetAt(1), u'b');
    EXPECT_EQ(s[0], u'a');
    // Index 2 equals the length and already counts as outside, so it reads as 0, just like a
    // negative index.
    EXPECT_EQ(s.GetAt(2), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    // Writes outside the string are ignored and do not lengthen it: of the three calls only the
    // one at index 1 has an effect, turning "ab" into "ac".
    s.SetAt(5, u'z');
    s.SetAt(-1, u'z');
    s.SetAt(1, u'c');
    EXPECT_EQ(s, u"ac");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    // An empty string still hands out a pointer to a terminator and not a null pointer, so it can
    // be read without a check.
    EXPECT_EQ(*s.GetString(), 0);
}

TEST(CString, ComparesExactlyAndWithoutCase)
{
    // Results are exactly -1, 0 or 1, not just a sign. Ignoring case folds the sharp s to "ss", so
    // strings of 6 and 7 units compare equal. U+FFFF sorts after the face by code unit, since
    // 0xFFFF is above 0xD83D, but before it by code point. Null text compares as empty.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int exact;
        int noCase;
    } cases[] = {
        {u"abc", u"abc", 0, 0},
        {u"ab", u"abc", -1, -1},
        {u"abc", u"aa", 1, 1},
        {u"ABC", u"abc", -1, 0},
        {u"\u00C4rger", u"\u00E4RGER", -1, 0},
        {u"stra\u00DFe", u"STRASSE", 1, 0},
        {u"\U00010400", u"\U00010428", -1, 0}, // Deseret capital and small letter
        {u"\uFFFF", u"\U0001F600", 1, -1},     // exact: code units; without case: code points
        {u"", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const CString a(c.a);
        EXPECT_EQ(a.Compare(c.b), c.exact) << Show(a);
        EXPECT_EQ(a.CompareNoCase(c.b), c.noCase) << Show(a);
        // The operators have to agree with Compare, also when the right side is null.
        EXPECT_EQ(a == c.b, c.exact == 0) << Show(a);
        EXPECT_EQ(a < CString(c.b), c.exact < 0) << Show(a);
        EXPECT_EQ(a != CString(c.b), c.exact != 0) << Show(a);
    }
    EXPECT_TRUE(CString(u"x") == u'x');
    EXPECT_TRUE(u"abc" == CString(u"abc"));
}

TEST(CString, Searches)
{
    // The units are a at 0, the face at 1 and 2, b at 3, the comma at 4, a at 5, the semicolon at
    // 6 and b at 7, which makes a length of 8.
    const CString s(u"a\U0001F600b,a;b");
    // Empty text is found at the start position as long as that is not past the end, so 8 works
    // and 9 gives -1. FindOneOf returns the earliest match in the string, whatever the order of
    // the set: the comma at 4 wins although the semicolon is listed first.
    struct Case {
        std::function<int()> search;
        int expected;
        const char* what;
    } cases[] = {
        {[&] { return s.Find(u'b'); }, 3, "char"},
        {[&] { return s.Find(u'b', 4); }, 7, "char from start"},
        {[&] { return s.Find(u'b', 8); }, -1, "char start past end"},
        {[&] { return s.Find(u'a', -1); }, -1, "negative start"},
        {[&] { return s.Find(u"a;"); }, 5, "text"},
        {[&] { return s.Find(u"\U0001F600"); }, 1, "surrogate pair"},
        {[&] { return s.Find(u"", 8); }, 8, "empty text at end"},
        {[&] { return s.Find(u"", 9); }, -1, "empty text past end"},
        {[&] { return s.Find(static_cast<const char16_t*>(nullptr)); }, -1, "null text"},
        {[&] { return s.ReverseFind(u'a'); }, 5, "reverse"},
        {[&] { return s.ReverseFind(u'z'); }, -1, "reverse missing"},
        {[&] { return s.FindOneOf(u";,"); }, 4, "one of"},
        {[&] { return s.FindOneOf(u""); }, -1, "one of nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.search(), c.expected) << c.what;
}

TEST(CString, ExtractsWithClampedPositions)
{
    const CString s(u"abcdef");
    // A negative start counts as 0 and a count past the end stops there, while a negative count
    // gives nothing. The Span calls look only at the beginning of the string: with "dx" excluded
    // the run stops at d and gives "abc", and a null set excludes nothing.
    struct Case {
        CString result;
        const char16_t* expected;
    } cases[] = {
        {s.Left(2), u"ab"},
        {s.Left(-1), u""},
        {s.Left(99), u"abcdef"},
        {s.Right(2), u"ef"},
        {s.Right(99), u"abcdef"},
        {s.Right(-3), u""},
        {s.Mid(4), u"ef"},
        {s.Mid(-2), u"abcdef"},
        {s.Mid(9), u""},
        {s.Mid(1, 2), u"bc"},
        {s.Mid(4, 99), u"ef"},
        {s.Mid(2, -1), u""},
        {s.SpanIncluding(u"cba"), u"abc"},
        {s.SpanIncluding(u"x"), u""},
        {s.SpanExcluding(u"dx"), u"abc"},
        {s.SpanExcluding(u"xyz"), u"abcdef"},
        {s.SpanExcluding(nullptr), u"abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << Show(c.result);
}

TEST(CString, Tokenizes)
{
    // Runs of delimiters are skipped, so no empty tokens appear: ";;a;bc;;d;" gives a, bc and d,
    // and a text of delimiters alone gives none.
    struct Case {
        const char16_t* text;
        const char16_t* delimiters;
        std::vector<std::u16string> tokens;
    } cases[] = {
        {u";;a;bc;;d;", u";", {u"a", u"bc", u"d"}},
        {u"a b,c", u" ,", {u"a", u"b", u"c"}},
        {u";;;", u";", {}},
        {u"", u";", {}},
        {u"a;b", u"", {u"a;b"}}, // no delimiters: the rest is one token, and the loop ends
    };
    for (const Case& c : cases) {
        const CString s(c.text);
        std::vector<std::u16string> tokens;
        // Tokenize takes the position by reference, moves it on with each token and sets it to -1
        // once none is left.
        int start = 0;
        // The limit of ten calls turns a position that never reaches -1 into a failed check below
        // instead of an endless loop.
        for (int guard = 0; guard < 10; ++guard) {
            CString token = s.Tokenize(c.delimiters, start);
            // The position is tested before the token is stored, because the call that ends the
            // loop returns an empty string that is not a token.
            if (start == -1) {
                EXPECT_TRUE(token.IsEmpty());
                break;
            }
            tokens.push_back(token.Str());
        }
        EXPECT_EQ(start, -1) << Show(s);
        EXPECT_EQ(tokens, c.tokens) << Show(s);
    }
    // A negative start means the search is already over, so the "a" is not returned and the
    // position becomes -1.
    int negative = -5;
    EXPECT_TRUE(CString(u"a").Tokenize(u";", negative).IsEmpty());
    EXPECT_EQ(negative, -1);
}

TEST(CString, ChangesInPlace)
{
    // The result is what the call returns: Replace and Remove give the number of changes, Insert
    // and Delete the new length, and lambdas around calls without a useful result return 0.
    // Replacing goes on after each match, so "aaa" with "aa" replaced by "b" gives "ba" and 1.
    // Replacing a character by itself counts as no change.
    struct Case {
        const char16_t* text;
        std::function<int(CString&)> change;
        const char16_t* expected;
        int result;
        const char* what;
    } cases[] = {
        {u" \t a b \u00A0\n",
         [](CString& s) {
             // Without an argument, white space includes the no-break space U+00A0 as well as tabs
             // and line ends.
             s.Trim();
             return 0;
         },
         u"a b", 0, "trim white space"},
        {u"  a ",
         [](CString& s) {
             s.TrimLeft();
             return 0;
         },
         u"a ", 0, "trim left"},
        {u"  a ",
         [](CString& s) {
             s.TrimRight();
             return 0;
         },
         u"  a", 0, "trim right"},
        {u"xxaxx",
         [](CString& s) {
             s.Trim(u'x');
             return 0;
         },
         u"a", 0, "trim char"},
        {u", a ,",
         [](CString& s) {
             s.Trim(u" ,");
             return 0;
         },
         u"a", 0, "trim set"},
        {u",a,",
         [](CString& s) {
             s.TrimLeft(u',');
             return 0;
         },
         u"a,", 0, "trim left char"},
        {u",a,",
         [](CString& s) {
             s.TrimRight(u",;");
             return 0;
         },
         u",a", 0, "trim right set"},
        {u"abab", [](CString& s) { return s.Replace(u"ab", u"x"); }, u"xx", 2, "replace text"},
        {u"aaa", [](CString& s) { return s.Replace(u"aa", u"b"); }, u"ba", 1, "replace without overlap"},
        {u"ba", [](CString& s) { return s.Replace(u"ab", u"x"); }, u"ba", 0, "replace nothing found"},
        {u"ab", [](CString& s) { return s.Replace(u"", u"x"); }, u"ab", 0, "replace empty"},
        {u"a.b.c", [](CString& s) { return s.Replace(u".", nullptr); }, u"abc", 2, "replace by null"},
        {u"a\U0001F600a", [](CString& s) { return s.Replace(u"\U0001F600", u"\U0001F601\U0001F602"); },
         u"a\U0001F601\U0001F602a", 1, "replace pairs"},
        {u"a/b/c", [](CString& s) { return s.Replace(u'/', u'\\'); }, u"a\\b\\c", 2, "replace char"},
        {u"aaa", [](CString& s) { return s.Replace(u'a', u'a'); }, u"aaa", 0, "replace char by itself"},
        {u"a-b-c", [](CString& s) { return s.Remove(u'-'); }, u"abc", 2, "remove"},
        {u"ac", [](CString& s) { return s.Insert(1, u'b'); }, u"abc", 3, "insert char"},
        {u"ac", [](CString& s) { return s.Insert(99, u"de"); }, u"acde", 4, "insert past end"},
        {u"ac", [](CString& s) { return s.Insert(-3, u"x"); }, u"xac", 3, "insert before start"},
        {u"abcdef", [](CString& s) { return s.Delete(1, 2); }, u"adef", 4, "delete"},
        {u"abcdef", [](CString& s) { return s.Delete(4, 99); }, u"abcd", 4, "delete past end"},
        {u"abc", [](CString& s) { return s.Delete(9); }, u"abc", 3, "delete outside"},
        {u"abc", [](CString& s) { return s.Delete(-1, -1); }, u"abc", 3, "delete negative"},
        {u"stra\u00DFe \U00010428",
         [](CString& s) {
             // Upper case can lengthen the text: the sharp s becomes "SS", so a word of 6 units
             // grows to 7.
             s.MakeUpper();
             return 0;
         },
         u"STRASSE \U00010400", 0, "upper"},
        {u"\u00C9T\u00C9 \U00010400",
         [](CString& s) {
             s.MakeLower();
             return 0;
         },
         u"\u00E9t\u00E9 \U00010428", 0, "lower"},
        {u"ab\U0001F600c",
         [](CString& s) {
             // Turning round single units would put the low half of a pair before the high half,
             // which is no valid character.
             s.MakeReverse();
             return 0;
         },
         u"c\U0001F600ba", 0, "reverse keeps pairs"},
        {u"abc",
         [](CString& s) {
             s.Truncate(1);
             return 0;
         },
         u"a", 0, "truncate"},
        {u"ab",
         [](CString& s) {
             // Appends a text, a single character and a CString made from narrow text, one after
             // another.
             s += u"cd";
             s += u'e';
             s += CString("f");
             return 0;
         },
         u"abcdef", 0, "append"},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        // The change happens inside this check, and the next one looks at the string it left
        // behind, so the two cannot be swapped.
        EXPECT_EQ(c.change(s), c.result) << c.what;
        EXPECT_EQ(s, c.expected) << c.what << ": " << Show(s);
    }
}

TEST(CString, Concatenates)
{
    const CString a(u"ab");
    EXPECT_EQ(a + CString(u"cd"), u"abcd");
    EXPECT_EQ(a + u"\U0001F600", u"ab\U0001F600");
    EXPECT_EQ(u"x" + a, u"xab");
    EXPECT_EQ(a + u'!', u"ab!");
    EXPECT_EQ(u'!' + a, u"!ab");
    EXPECT_EQ(a + static_cast<const char16_t*>(nullptr), u"ab");
    CString self(u"ab");
    // The source lies in the string's own buffer, which may move or be overwritten while it grows,
    // so the text has to survive that.
    self += self.GetString(); // appending its own text
    EXPECT_EQ(self, u"abab");
}

TEST(CString, DirectBufferAccess)
{
    CString s(u"ab");
    // Asks for room for 10 units and keeps the present text, so writing can go on behind "ab".
    char16_t* buffer = s.GetBuffer(10);
    EXPECT_EQ(buffer[0], u'a');
    buffer[2] = u'c';
    // ReleaseBuffer without a length finds the end by looking for the terminator, so it has to be
    // written first. Here that gives a length of 3.
    buffer[3] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"abc");

    // The pointer is fetched again because getting a buffer may move the text, and the old one
    // must not be used after that.
    buffer = s.GetBufferSetLength(5);
    for (int i = 0; i < 5; ++i)
        buffer[i] = static_cast<char16_t>(u'0' + i);
    buffer[5] = 0; // the terminator's slot is writable too
    // A length given here counts instead of the terminator: five digits were written and four are
    // kept.
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, u"0123");

    s.GetBuffer();
    s.ReleaseBuffer(99); // longer than the room: clamped
    EXPECT_EQ(s, u"0123");
    // A negative length is treated as zero, which empties the string.
    s.GetBufferSetLength(-1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, HashesByContent)
{
    // The face is put in twice, once from UTF-16 and once from UTF-8, so three entries leave two.
    // Equal strings must hash alike however they were made, or the set would keep both.
    std::unordered_set<CString> set{CString(u"a"), CString(u"\U0001F600"), CString("\xF0\x9F\x98\x80")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.count(CString(u"a")));
    EXPECT_EQ(std::hash<CString>{}(CString(u"k")), std::hash<CString>{}(CString("k")));
}
