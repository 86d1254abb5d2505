/*
 * Runs xbase expressions against small tables in temporary folders and checks the texts, truths,
 * index keys and error codes they give. An Expr4 is parsed once against a Data4 and then reads
 * whichever record is current, so moving to another record or assigning a field changes its next
 * answer without a new parse. Two routes lead to an answer: Evaluate fills a Value, which KeyOf
 * can turn into key bytes, while True and Key answer directly. Several tests take the first route
 * as the reference and require the second to agree, with a few literal results to anchor both. The
 * date conversions are tested last, without a table.
 */
#include "platform/xbase/Data4.h"
#include "platform/xbase/Date4.h"
#include "platform/xbase/Expr4.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace orquil::xbase;

namespace {

// Gives each test its own table with one live record holding a value in every field. googletest
// builds a new fixture object per test, so a test may delete the record, overwrite fields or
// change settings in code without affecting the others.
class ExprTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // DTOC and CTOD cases in the tests write dates in this order, so changing the format
        // changes what they expect.
        code.dateFormat = "YYYY/MM/DD";
        // The file name also serves as the table's alias: the case e->NAME resolves because the
        // table is called e. A failed ASSERT here stops the set-up, and googletest then skips the
        // test body.
        ASSERT_EQ(0, data.Create(dir.path() / "e",
                                 {{"NAME", 'C', 10}, {"ID", 'B'}, {"N", 'I'}, {"D", 'D'}, {"T", '7'}, {"L", 'L'}}));
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("NAME").Assign("abc");
        data.Field("ID").AssignDouble(345);
        data.Field("N").AssignLong(-12);
        data.Field("D").Assign("20240105");
        data.Field("T").Assign("2024010512:30:15.250");
        data.Field("L").AssignLogical(true);
        ASSERT_EQ(0, data.Flush());
        ASSERT_EQ(0, data.Go(1));
    }
    // Returns the text of an expression for the current record. The checks are EXPECT because
    // ASSERT returns without a value and so compiles only in void functions. After a failed parse
    // the helper therefore still goes on to Evaluate, and one bad expression can report several
    // failures.
    std::string Text(const std::string& source)
    {
        Expr4 e;
        EXPECT_EQ(0, e.Parse(data, source)) << source;
        Value v;
        EXPECT_EQ(0, e.Evaluate(v)) << source;
        return v.text;
    }
    // Returns True's answer, or the negative parse error. A case that fails to parse thus shows
    // its error code in the comparison and cannot pass for a 0.
    int Truth(const std::string& source)
    {
        Expr4 e;
        int rc = e.Parse(data, source);
        return rc < 0 ? rc : e.True();
    }
    // The order of these members matters: data is built from code, so code must come before it.
    // Destruction runs the other way, so the table goes first, then code, and the folder that
    // holds its files last.
    orquil::test::ScopedTempDir dir;
    Code4 code;
    Data4 data{code};
};

// Expected texts include padding, since a character field keeps its full width: UPPER(NAME) is ABC
// and seven blanks. STRZERO moves the sign in front of the zeros, so -12 in width 5 is -0012. A
// number too wide for STR becomes stars, and the minus operator moves the left side's trailing
// blanks to the end, which turns 'ab  ' - 'cd' into abcd and two blanks.
TEST_F(ExprTest, CharacterResults)
{
    struct Case {
        const char* expr;
        std::string want;
    } cases[] = {
        {"UPPER(NAME)", "ABC       "},
        {"LEFT(UPPER(NAME), 2)", "AB"},
        {"STRZERO(ID, 10) + STRZERO(12, 10)", "00000003450000000012"},
        {"STRZERO(N, 5)", "-0012"},
        {"STR(ID, 6)", "   345"},
        {"STR(3.14159, 6, 2)", "  3.14"},
        {"STR(123456, 3)", "***"},
        {"DTOS(D)", "20240105"},
        {"DTOC(D)", "2024/01/05"},
        {"TTOC(T, 1)", "20240105123015"},
        {"SUBSTR(NAME, 2, 2)", "bc"},
        {"RIGHT(TRIM(NAME), 2)", "bc"},
        {"PADR(TRIM(NAME), 5, '*')", "abc**"},
        {"PADL('x', 3)", "  x"},
        {"ALLTRIM('  a b  ')", "a b"},
        {"LTRIM('  a ')", "a "},
        {"IIF(L, 'yes', 'no ')", "yes"},
        {"'a' + \"b\" + [c]", "abc"},
        {"'ab  ' - 'cd'", "abcd  "},
        {"BINTOC(1, 2)", std::string("\x80\x01", 2)},
        {"UPPER('grüße')", "GRÜSSE"}, // ß becomes SS in the same number of bytes
        {"UPPER('xŉ')", "Xʼ"},        // a longer upper case is cut to the source's byte length
    };
    for (auto& c : cases)
        EXPECT_EQ(c.want, Text(c.expr)) << c.expr;
}

// Cases run with code.exact at its initial setting, where = looks only at as many bytes as the
// right side has. NAME holds abc and seven blanks, so it equals 'ab' but not 'abcd'. The seventh
// argument of DATETIME is milliseconds: 250 matches the .250 stored in T, which makes >= and <=
// true together and > false.
TEST_F(ExprTest, LogicalResultsAndStringComparison)
{
    struct Case {
        const char* expr;
        int want;
    } cases[] = {
        {".NOT. DELETED()", 1},
        {"DELETED()", 0},
        {"ID = 345 .AND. N < 0", 1},
        {"N>0 .AND. .NOT. DELETED()", 0},
        {"NAME = 'ab'", 1}, // compares the right side's length
        {"NAME = 'abcd'", 0},
        {"NAME == 'abc'", 0}, // exact: the field keeps its blanks
        {"TRIM(NAME) == 'abc'", 1},
        {"(UPPER(NAME) = PADR(\"ABC\",10)) .AND. .NOT. DELETED()", 1},
        {"'bc' $ NAME", 1},
        {"T >= DATETIME( 2024, 1, 5, 12, 30, 15, 250) .AND. T <= DATETIME(2024,1,5,12,30,15,250)", 1},
        {"T > DATETIME( 2024, 1, 5, 12, 30, 15, 250)", 0},
        {"D = CTOD('2024/01/05')", 1},
        {"D + 1 > D", 1},
        {"(PADR(LTRIM(NAME),1) <> ' ') .AND. .NOT. DELETED()", 1},
        {"RECNO() = 1 .OR. .F.", 1},
        {"!L", 0},
        {"YEAR(D) = 2024 .AND. MONTH(T) = 1 .AND. DAY(D) = 5", 1},
        {"VAL('12.5') * 2 = 25", 1},
        {"EMPTY('   ') .AND. .NOT. EMPTY(NAME)", 1},
        {"e->NAME = 'abc'", 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.want, Truth(c.expr)) << c.expr;
    // Switched on only after the table of cases, because NAME = 'ab' is expected to be true there
    // and false from here on.
    code.exact = true;
    EXPECT_EQ(0, Truth("NAME = 'ab'"));
    EXPECT_EQ(1, Truth("NAME = 'abc'")); // blanks pad the shorter side
}

TEST_F(ExprTest, DeletedMarksAnswerAsTheEvaluatorReadsThem)
{
    // Filters on the mark alone are answered without the evaluator: under any number of .NOT.s,
    // in brackets, and the shapes around them that still need it.
    struct Case {
        const char* expr;
        int live, deleted;
    } cases[] = {
        {"DELETED()", 0, 1},
        {".NOT. DELETED()", 1, 0},
        {"!DELETED()", 1, 0},
        {".NOT. .NOT. DELETED()", 0, 1},
        {"(.NOT. (DELETED()))", 1, 0},
        {"! ! !DELETED()", 1, 0},
        {".NOT. DELETED() .AND. L", 1, 0},
        {"DELETED() .OR. .NOT. L", 0, 1},
        {".NOT. L", 0, 0},
    };
    // The live pass must come first: the mark is set only in the second pass and taken off again
    // by Recall at the end of each, so the checks after the loop see a live record.
    for (const bool deleted : {false, true}) {
        ASSERT_EQ(0, data.Go(1));
        if (deleted)
            data.Delete();
        for (const Case& c : cases) {
            Expr4 e;
            ASSERT_EQ(0, e.Parse(data, c.expr)) << c.expr;
            Value v;
            ASSERT_EQ(0, e.Evaluate(v)) << c.expr;
            EXPECT_EQ(deleted ? c.deleted : c.live, e.True()) << c.expr << (deleted ? " deleted" : " live");
            // The literal expectation above catches both routes being wrong together, and this one
            // catches them drifting apart.
            EXPECT_EQ(v.logical ? 1 : 0, e.True()) << c.expr;
        }
        data.Recall();
    }
    // A parse that fails leaves no answer of the expression before it.
    Expr4 e;
    ASSERT_EQ(0, e.Parse(data, ".NOT. DELETED()"));
    EXPECT_EQ(1, e.True());
    EXPECT_LT(e.Parse(data, ".NOT. DELETED("), 0);
    EXPECT_LT(e.True(), 0);
}

TEST_F(ExprTest, NumberComparisonFiltersAnswerAsTheEvaluatorReadsThem)
{
    // Comparisons of a binary number field with a constant, joined by .AND. with the deleted mark,
    // are answered from the record; the shapes around them still go through the evaluator.
    const char* filters[] = {
        "N > 0 .AND. .NOT. DELETED()", "N = 0",         "ID = 0",   "ID # 345",          "ID <> 345",
        "N >= -12",                   "N < 1 .AND. ID > 1", "ID <= 0.5 .AND. DELETED()", "N == 1",
        "ID != 0 .AND. N <= 1 .AND. .NOT. DELETED()", "(N > 0) .AND. (ID < 400)", "N > 0 .OR. DELETED()",
        "0 < N",                      ".NOT. N = 0",   "N = 1 .AND. L",
    };
    // Values where a direct comparison could part from the evaluator: negative zero equals zero,
    // NaN is unordered against every constant, and 1e300 lies far outside any integer type.
    const double ids[] = {0, -0.0, 345, 0.5, std::nan(""), 1e300, -1e300};
    const long numbers[] = {0, -12, 1, 2147483647, -2147483647};
    ASSERT_EQ(0, data.Go(1));
    for (const bool deleted : {false, true}) {
        if (deleted)
            data.Delete();
        for (const double id : ids) {
            for (const long n : numbers) {
                data.Field("ID").AssignDouble(id);
                data.Field("N").AssignLong(n);
                // Each filter is parsed anew for every pair of values, and True is compared with
                // Evaluate on the same unflushed record. No expected results are listed, so a new
                // filter needs only a line in the array.
                for (const char* filter : filters) {
                    Expr4 e;
                    ASSERT_EQ(0, e.Parse(data, filter)) << filter;
                    Value v;
                    ASSERT_EQ(0, e.Evaluate(v)) << filter;
                    EXPECT_EQ(v.logical ? 1 : 0, e.True())
                        << filter << " ID " << id << " N " << n << (deleted ? " deleted" : " live");
                }
            }
        }
    }
    data.Recall();
    // Agreement alone would hold even if both routes gave the same wrong answer, so two literal
    // results follow. They need the live record that Recall restores.
    data.Field("N").AssignLong(1);
    EXPECT_EQ(1, Truth("N > 0 .AND. .NOT. DELETED()"));
    EXPECT_EQ(0, Truth("N = 0"));
}

TEST_F(ExprTest, UpperCaseKeysOfAnAsciiHeadAreTheEvaluatedOnesWhateverFollows)
{
    // The key keeps the first bytes only: bytes past ASCII after them, broken UTF-8 included, change
    // none of its bytes; before them or across the cut they send the text through the case mapping.
    orquil::test::ScopedTempDir folder;
    Data4 names{code};
    ASSERT_EQ(0, names.Create(folder.path() / "n", {{"NAME", 'C', 20}}));
    // "\xC3\xA4" "bcd" is split so that the b, c and d are not read as more hex digits.
    const char* texts[] = {"abcd\xC3\xA4xyz",
                           "abc\xC3\xA4",
                           "ab\xC3\xA4",
                           "abcd\xFF\xFE",
                           "abcdefgh\xE6\x97\xA5",
                           "\xC3\xA4"
                           "bcd",
                           "ab  ",
                           "a",
                           "abcdefghijklmnopqrst"};
    for (const char* text : texts) {
        ASSERT_EQ(0, names.AppendBlank());
        names.Field("NAME").Assign(text);
    }
    ASSERT_EQ(0, names.Flush());
    // The field is 20 bytes wide, so 20 takes all of it and 30 asks for more than there is.
    for (const int count : {1, 3, 4, 5, 8, 9, 20, 30}) {
        const std::string source = "LEFT(UPPER(NAME), " + std::to_string(count) + ")";
        Expr4 e;
        ASSERT_EQ(0, e.Parse(names, source));
        // Records were appended to an empty table in array order, so record number recno holds
        // texts[recno - 1]. The expression is parsed once and follows Go from record to record.
        for (long recno = 1; recno <= long(std::size(texts)); ++recno) {
            ASSERT_EQ(0, names.Go(recno));
            Value v;
            ASSERT_EQ(0, e.Evaluate(v));
            std::string want, key;
            // KeyOf builds the reference key from the evaluated value, whereas Key makes its own
            // from the current record.
            e.KeyOf(v, want);
            ASSERT_EQ(0, e.Key(key));
            EXPECT_EQ(want, key) << source << " " << texts[recno - 1];
        }
    }
}

TEST_F(ExprTest, WholeNumbersFormatAsPrintfWould)
{
    // STR and STRZERO of whole numbers skip printf: both paths must give the same text.
    const char* numbers[] = {"0",
                             "7",
                             "-7",
                             "12345",
                             "-12345",
                             "0.4",
                             "-0.4",
                             "0.5",
                             "-0.5",
                             "2.5",
                             "-2.5",
                             "99999.5",
                             "100000000000000",
                             "-100000000000000",
                             "999999999999999",
                             "1000000000000000",
                             "123456789012345678",
                             "-0.0"};
    for (const char* number : numbers) {
        for (int width : {1, 3, 6, 10, 16, 20}) {
            std::string source = std::string("STR(") + number + ", " + std::to_string(width) + ")";
            Expr4 e;
            ASSERT_EQ(0, e.Parse(data, number)) << number;
            Value v;
            ASSERT_EQ(0, e.Evaluate(v));
            // Rounds halves away from zero before printing, because printf itself would take an
            // exact half to the even neighbour: 2.5 must give 3, not 2. -0.4 rounds to negative
            // zero, which prints as -0, so the sign is expected to stay.
            double rounded = std::round(v.number);
            char buf[128];
            int n = std::snprintf(buf, sizeof buf, "%*.0f", width, rounded);
            // The width in printf is only a minimum, so a longer result means overflow, and the
            // whole field is then filled with stars: 12345 in width 3 gives three stars.
            std::string want = n > width ? std::string(std::size_t(width), '*') : std::string(buf, std::size_t(n));
            EXPECT_EQ(want, Text(source)) << source;
            // Derives the STRZERO text from the STR text: blanks and the sign become zeros, then
            // the sign goes to the front. -12345 in width 10 goes from four blanks and -12345 to
            // -000012345. An overflowed negative holds only stars, so no sign is found and the
            // stars stay.
            std::string zeroes = want;
            bool negative = zeroes.find('-') != std::string::npos;
            std::replace(zeroes.begin(), zeroes.end(), ' ', '0');
            std::replace(zeroes.begin(), zeroes.end(), '-', '0');
            if (negative)
                zeroes[0] = '-';
            EXPECT_EQ(zeroes, Text(std::string("STRZERO(") + number + ", " + std::to_string(width) + ")")) << source;
        }
    }
}

TEST_F(ExprTest, JoinedNumberKeysAreTheEvaluatedOnes)
{
    // Keys of STR and STRZERO of fields joined by + are made straight from the record: they must
    // be the bytes the evaluator gives, for every value and width (overflow stars, signs, fractions).
    const char* sources[] = {"STRZERO(ID, 17) + STRZERO(N, 17) + STRZERO(ID, 3)",
                             "STR(ID, 8, 2) + STRZERO(N, 4)",
                             "STRZERO(ID)",
                             "STR(N) + STR(ID, 5) + STRZERO(ID, 20, 3)",
                             "STRZERO(ID, 10) + NAME"}; // not all numbers: evaluated as before
    // Several values overflow only through rounding: 999.5 becomes 1000 and -99.5 becomes -100,
    // both four characters and too wide for STRZERO(ID, 3).
    const double ids[] = {0,    345,   -7,  2.5, -2.5, 0.4, -0.4, 99999.5, 1e20, -0.0, 123456789012345678.0,
                          999999999999999.0, -99999999999999.0, 999.5, -99.5};
    const long ns[] = {0, -12, 99999, -2147483647};
    for (const char* source : sources) {
        Expr4 e;
        ASSERT_EQ(0, e.Parse(data, source)) << source;
        for (double id : ids) {
            for (long n : ns) {
                data.Field("ID").AssignDouble(id);
                data.Field("N").AssignLong(n);
                Value v;
                ASSERT_EQ(0, e.Evaluate(v)) << source;
                std::string want;
                e.KeyOf(v, want);
                std::string key;
                ASSERT_EQ(0, e.Key(key)) << source;
                EXPECT_EQ(want, key) << source << " " << id << " " << n;
                // The length announced by KeyLen must hold for every value, overflow and signs
                // included.
                EXPECT_EQ(std::size_t(e.KeyLen()), key.size()) << source;
            }
        }
    }
    Expr4 e;
    ASSERT_EQ(0, e.Parse(data, "STRZERO(ID, 17) + STRZERO(N, 3)"));
    data.Field("ID").AssignDouble(345);
    data.Field("N").AssignLong(-12);
    std::string key;
    ASSERT_EQ(0, e.Key(key));
    // The literal result pins the layout: 345 is filled to 17 characters, and -12 exactly fills
    // its 3, leaving no room for a zero.
    EXPECT_EQ("00000000000000345-12", key);
}

// Tag keys as the catalogue's tags make them, for every shape they use, over values at the edges:
// each key must be the evaluator's bytes, and the whole set must stay the bytes stored indexes hold.
TEST(KeyBytesTest, CatalogueShapesGiveTheEvaluatedKeysAndTheStoredBytes)
{
    orquil::test::ScopedTempDir dir;
    Code4 code;
    Data4 data{code};
    ASSERT_EQ(0, data.Create(dir.path() / "k", {{"NAME", 'C', 10},
                                                {"WIDE", 'C', 254},
                                                {"ID", 'B'},
                                                {"N", 'I'},
                                                {"T", '7'},
                                                {"D", 'D'},
                                                {"L", 'L'}}));
    struct Row {
        std::string name, wide;
        double id;
        long n;
        std::int32_t julian, ms;
        const char* date;
    };
    const std::string full(254, 'w');
    // 239 letters, a two-byte character and 13 more letters make 254 bytes, the full field width.
    // A cut at 240 keeps only the first byte of the two-byte character.
    const std::string pastAscii = std::string(239, 'a') + "\xC3\xA9" + std::string(13, 'z'); // cut at 240
    // Edge values for all fields at once. 45015250 ms is 12:30:15.250 and 86399999 is the last
    // millisecond of a day. The last two rows differ in letter case, so their upper-case keys
    // match while their plain ones do not, and their times lie one millisecond apart. The order of
    // the rows feeds the hash below.
    const Row rows[] = {
        {"", "", 0, 0, 0, 0, ""}, // left blank
        {"abc", "Holiday word7 place3", 345, -12, 2460315, 45015250, "20240105"},
        {"abcdefghij", full, -7, 2147483647, 2460315, 86399999, "19991231"},
        {"\xC3\xA4" "b\xC3\x87", pastAscii, 1e20, -2147483647, 1, 0, "00010101"},
        {"  lead", std::string(240, 'q') + "tail", -0.0, 1, 2299161, 1, "15821015"},
        {"Mixed Case", "\xE6\x97\xA5\xE6\x9C\xAC", 123456789012345678.0, -1, 5373484, 500, "99991231"},
        {"zz~{}", " x", -1e300, 99999, 2440588, 0, "19700101"},
        {"a\x7F" "b", "mixed Case TEXT", 4e9, 0, 2460315, 1000, "20240229"},
        {"Q", "Q", 2.5, 7, 2460315, 2, "20240105"},
        {"q", "q", -99999999999999.0, -7, 2460315, 3, "20240105"},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(0, data.AppendBlank());
        // Works by address because r refers to the array element itself. Skipping the assignments
        // leaves the first record exactly as AppendBlank made it.
        if (&r == &rows[0])
            continue;
        data.Field("NAME").Assign(r.name);
        data.Field("WIDE").Assign(r.wide);
        data.Field("ID").AssignDouble(r.id);
        data.Field("N").AssignLong(r.n);
        data.Field("T").AssignDateTime(r.julian, r.ms);
        data.Field("D").Assign(r.date);
        // Compared with 0 rather than 1, because the remainder of a negative odd number is -1 in
        // C++.
        data.Field("L").AssignLogical(r.n % 2 != 0);
    }
    ASSERT_EQ(0, data.Flush());
    const char* sources[] = {"NAME",
                             "WIDE",
                             "ID",
                             "N",
                             "T",
                             "D",
                             "L",
                             "LEFT(UPPER(NAME), 4)",
                             "LEFT(UPPER(NAME), 20)",
                             "LEFT(UPPER(WIDE), 240)",
                             "LEFT(UPPER(WIDE), 254)",
                             "LEFT(WIDE, 40)",
                             "UPPER(NAME)",
                             "STRZERO(ID, 10) + STRZERO(N, 10)",
                             "STRZERO(ID,17)+STRZERO(N,17)",
                             "STRZERO(ID,17)+STRZERO(N,17)+STRZERO(ID,17)",
                             "STR(ID, 8, 2) + STRZERO(N, 4)",
                             "STR(N) + STR(ID, 5)",
                             "STRZERO(N, 3)",
                             "STRZERO(ID, 10) + NAME"};
    struct Form {
        bool integerKey, nullPrefix;
    } forms[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // The result depends on this starting value and on the order of sources, forms and rows.
    // Adding or moving any of them changes the expected hash even when no key has changed, so make
    // sure the existing keys are the same before replacing the constant.
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a over every key, in order
    // Each byte is made unsigned before the xor. Where char is signed, a byte such as 0xC3 would
    // otherwise be widened with ones in its upper bits and give another hash.
    auto mix = [&hash](std::string_view bytes) {
        for (char c : bytes)
            hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    };
    for (const char* source : sources) {
        for (const Form& form : forms) {
            Expr4 e;
            ASSERT_EQ(0, e.Parse(data, source)) << source;
            // Tags take 4-byte keys only on an Integer field: the other expressions in that form
            // must still give the evaluator's bytes, but no stored index holds them.
            const bool stored = !form.integerKey || e.IsIntegerField();
            e.SetKeyForm(form.integerKey, form.nullPrefix);
            // Starts with unrelated text and is reused for every row, so Key has to replace what
            // the string holds, not append to it or leave a tail behind.
            std::string key = "left over from another key";
            for (long recno = 1; recno <= long(std::size(rows)); ++recno) {
                ASSERT_EQ(0, data.Go(recno));
                Value v;
                ASSERT_EQ(0, e.Evaluate(v)) << source;
                std::string want;
                e.KeyOf(v, want);
                ASSERT_EQ(0, e.Key(key)) << source;
                EXPECT_EQ(want, key) << source << " row " << recno << " form " << form.integerKey
                                     << form.nullPrefix;
                EXPECT_EQ(std::size_t(e.KeyLen()), key.size()) << source;
                if (stored) {
                    mix(key);
                    // The separator makes key boundaries count: without it, ab followed by c would
                    // hash like a followed by bc.
                    mix("|");
                }
            }
        }
    }
    // If the key comparisons above pass and this one fails, both routes have changed together, and
    // the new keys no longer match the bytes in existing indexes.
    EXPECT_EQ(0xa9a6aa36f2f2fbc9ull, hash) << std::hex << hash;
}

TEST_F(ExprTest, QuotedDoubleQuoteReadsBackAsTheSameText)
{
    // The catalogue splices a double quote in as a one-character literal in apostrophes.
    EXPECT_EQ("say \"hi\"", Text("\"say \" + '\"' + \"hi\" + '\"' + \"\""));
}

// Parse itself must find these errors, including wrong types and a width that is not a constant,
// since Evaluate is never called. The exact code is compared, and the expression must then report
// itself invalid.
TEST_F(ExprTest, BadExpressionsGiveErrorCodes)
{
    struct Case {
        const char* expr;
        int want;
    } cases[] = {
        {"NOSUCH = 1", e4unrecValue},  {"FOO(1)", e4unrecFunction},
        {"NAME + 1", e4typeSub},       {"(NAME", e4rightMissing},
        {"LEFT(NAME)", e4numParms},    {"'open", e4complete},
        {"NAME = ", e4complete},       {"ID @ 2", e4unrecOperator},
        {"STR(ID, N)", e4notConstant}, {"nosuch->NAME = 'a'", e4dataName},
        {".NOT. NAME", e4typeSub},     {"LEFT(NAME 2)", e4commaExpected},
    };
    for (auto& c : cases) {
        Expr4 e;
        EXPECT_EQ(c.want, e.Parse(data, c.expr)) << c.expr;
        EXPECT_FALSE(e.IsValid());
    }
    // The innermost expression is a plain 1 and the brackets balance, so depth alone is the reason
    // for refusal. The parser has to stop at a limit with an error code rather than run out of
    // stack.
    Expr4 deep;
    EXPECT_EQ(e4overflow, deep.Parse(data, std::string(5000, '(') + "1" + std::string(5000, ')')));
}

// Day numbers follow the Gregorian rules back to year 1. A date that does not exist, such as 29
// February 2023, gives 0, so 0 stands for no date.
TEST(DateTest, JulianDaysAndTexts)
{
    EXPECT_EQ(1721426, JulianFromDate(1, 1, 1));
    EXPECT_EQ(2451545, JulianFromDate(2000, 1, 1));
    EXPECT_EQ(0, JulianFromDate(2023, 2, 29));
    DateParts p = DateFromJulian(2460315);
    EXPECT_EQ(2024, p.year);
    EXPECT_EQ(1, p.month);
    EXPECT_EQ(5, p.day);
    // Left unset on purpose of the call that fills them: their values are read only after a parse
    // that returned true.
    std::int32_t j, ms;
    ASSERT_TRUE(ParseDateTimeText("3000123124:00:00.000", j, ms)); // hour 24 is the next midnight
    EXPECT_EQ(JulianFromDate(3001, 1, 1), j);
    EXPECT_EQ(0, ms);
    EXPECT_FALSE(ParseDateTimeText("2024013112:61:00.000", j, ms));
    EXPECT_EQ("2024/01/05", FormatDate(JulianFromDate(2024, 1, 5), "YYYY/MM/DD"));
    EXPECT_EQ("01/05/24", FormatDate(JulianFromDate(2024, 1, 5), "MM/DD/YY"));
    EXPECT_EQ(JulianFromDate(2024, 1, 5), ParseDate("2024/01/05", "YYYY/MM/DD"));
}

} // namespace
