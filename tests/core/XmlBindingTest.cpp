// The settings-document run time: its number, Boolean and text forms, its paged reader across page
// boundaries, and the errors it records (message and position) for what it cannot read.
#include "core/XmlBinding.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Context = xmlBFileContext<std::u16string>;

// Writes the low byte first whatever the byte order of the machine, so 0x20AC becomes AC 20.
std::string Utf16Bytes(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

class XmlBindingTest : public ::testing::Test {
protected:
    std::u16string Write(const std::string& bytes)
    {
        const std::filesystem::path path = m_dir.path() / ("doc" + std::to_string(m_files++) + ".xml");
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.u16string();
    }
    /// Opens a context on the text.
    void Open(Context& context, const std::u16string& text) { ASSERT_TRUE(context.Open(Write(Utf16Bytes(text)))); }

    orquil::test::ScopedTempDir m_dir;
    // Numbers the files, so that a test writing several documents does not overwrite one that is
    // still open.
    int m_files = 0;
};

std::u16string Written(double value)
{
    xmlBStringBuffer buffer;
    buffer.WriteDouble(value);
    // Copied into a string because the view points into a buffer that ends with this function.
    return std::u16string(buffer.View());
}

} // namespace

TEST_F(XmlBindingTest, NumbersAreWrittenInTheCLocaleWithTheirShortestTail)
{
    const std::pair<double, std::u16string> cases[] = {
        {1.0, u"1.0"}, {2.5, u"2.5"}, {0, u"0.0"}, {0.25, u"0.25"}, {-3, u"-3.0"}, {1234.5, u"1234.5"}, {10, u"10.0"},
    };
    // A locale with a decimal comma must not change what is written.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A copy is needed, since a later setlocale call may overwrite the string behind the returned
    // pointer.
    const std::string saved = previous ? previous : "C";
    // Where this locale is not installed the call changes nothing, and the rows are checked under
    // the locale already set.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Written(value), text) << value;
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(XmlBindingTest, NumbersReadWithPointOrCommaAndTheirExponent)
{
    // The closing quote ends each number and must stay unread. No digits at all read as 0, a comma
    // counts as a decimal point, and exponents beyond the range of a double give infinity or 0
    // without an error.
    const std::pair<std::u16string, double> cases[] = {
        {u"1.0'", 1.0},        {u"2,5'", 2.5},   {u"'", 0},   {u"-0.25'", -0.25},
        {u"3e3'", 3000},       {u"4E-2'", 0.04}, {u"+7'", 7}, {u"1e999999999'", INFINITY},
        {u"1e-999999999'", 0},
    };
    for (const auto& [text, value] : cases) {
        Context context;
        Open(context, text);
        EXPECT_DOUBLE_EQ(context.ReadDouble(), value) << std::string(text.begin(), text.end());
        EXPECT_EQ(context.Current(), u'\'');
        EXPECT_FALSE(context.HasError());
    }
}

TEST_F(XmlBindingTest, BooleansReadInTheirSpellingsAndFailWithTheirMessages)
{
    // The text is matched unit by unit. "tru'" fails at 1, where the awaited "rue" begins, and not
    // at the unit that differs. "YEX'" is no error: reading stops at 2, before the X, with true.
    struct Case {
        std::u16string text;
        bool value;
        std::u16string error; // empty: read without error
        int position;         // where the reading stops, or where the error is recorded
    };
    const Case cases[] = {
        {u"1'", true, u"", 1},
        {u"0'", false, u"", 1},
        {u"true'", true, u"", 4},
        {u"TRUE'", true, u"", 4},
        {u"True'", true, u"", 4},
        {u"false'", false, u"", 5},
        {u"FALSE'", false, u"", 5},
        {u"False'", false, u"", 5},
        {u"Y'", true, u"", 1},
        {u"YE'", true, u"", 2},
        {u"YES'", true, u"", 3},
        {u"YEX'", true, u"", 2},
        {u"yes'", true, u"", 3},
        {u"no'", false, u"", 2},
        {u"NO'", false, u"", 2},
        {u"on'", true, u"", 2},
        {u"off'", false, u"", 3},
        {u"ON'", true, u"", 2},
        {u"On'", true, u"", 2},
        {u"OFF'", false, u"", 3},
        {u"tru'", true, u"String expected: rue\n", 1},
        {u"Tx'", true, u"Other character expected (122)", 1},
        {u"TRx'", true, u"String expected: UE\n", 2},
        {u"fals'", false, u"String expected: alse\n", 1},
        {u"Fx'", false, u"Other character expected (134)", 1},
        {u"FALx'", false, u"String expected: LSE\n", 2},
        {u"FAL", false, u"Unexpected end of file", 2},
        {u"ox'", false, u"Other character expected (113)", 1},
        {u"Ox'", false, u"Other character expected (128)", 1},
        {u"x'", false, u"Other character expected (137)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Context context;
        Open(context, c.text);
        const bool value = context.ReadBoolean();
        if (c.error.empty()) {
            EXPECT_FALSE(context.HasError())
                << std::string(context.GetErrorMessage().begin(), context.GetErrorMessage().end());
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(context.GetPosition(), c.position);
        } else {
            // With an error the returned value means nothing, so only the message and the position
            // are compared.
            EXPECT_EQ(context.GetErrorMessage(), c.error);
            EXPECT_EQ(context.GetErrorPosition(), c.position);
        }
    }
}

TEST_F(XmlBindingTest, TextDecodesItsEntitiesAndTakesCdataVerbatim)
{
    struct Case {
        std::u16string text;
        std::u16string value; // what is read; empty with an error
        std::u16string error;
    };
    // Named entities are decoded, numeric ones such as &#38; are refused. In a CDATA section
    // markup and ampersands are plain text and join the text around it, giving "a<b> & cd".
    const Case cases[] = {
        {u"Tom &amp; Jerry<", u"Tom & Jerry", u""},          {u"&lt;&gt;&quot;&apos;&nbsp;<", u"<>\"' ", u""},
        {u" two  blanks <", u" two  blanks ", u""},          {u"a<![CDATA[<b> & c]]>d<", u"a<b> & cd", u""},
        {u"&#38;<", u"", u"Other character expected (146)"}, {u"&ax;<", u"", u"Other character expected (145)"},
        {u"&amx;<", u"", u"String expected: p;\n"},          {u"&quox;<", u"", u"String expected: uot;\n"},
        {u"no end", u"", u"Unexpected end of file"},         {u"<![CDATA[never closed", u"", u"Unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Context context;
        Open(context, c.text);
        const std::optional<std::u16string> text = context.ReadText();
        EXPECT_EQ(context.GetErrorMessage(), c.error);
        if (c.error.empty()) {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.value);
            // The text ends at the next tag, whose opening bracket is left for the caller.
            EXPECT_EQ(context.Current(), u'<');
        } else {
            EXPECT_FALSE(text.has_value());
        }
    }
}

TEST_F(XmlBindingTest, BlanksSkipTheSignatureDeclarationsCommentsAndNestedSubsets)
{
    // The inner declarations of the DOCTYPE have closing brackets of their own, which must not end
    // the skipping early. The empty prolog shows that having nothing to skip is no error.
    const std::u16string prologs[] = {
        u"",
        u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n",
        u"<!-- a comment - with -- dashes -->\n<!DOCTYPE root [ <!ELEMENT root (#PCDATA)> <!ATTLIST root a CDATA "
        u"#IMPLIED> ]>\n<?pi data?>",
    };
    for (const std::u16string& prolog : prologs) {
        Context context;
        Open(context, prolog + u"<root/>");
        context.SkipBlanks();
        EXPECT_FALSE(context.HasError());
        EXPECT_TRUE(context.Match(u"<root/>"));
    }
    // Running out of input while skipping is an error even after plain blanks. The position equals
    // the length of the text, 3 for three blanks.
    const std::pair<std::u16string, int> truncated[] = {
        {u"   ", 3}, {u"<!-- never closed", 17}, {u"<!DOCTYPE x [ <!ELEMENT", 23}};
    for (const auto& [text, position] : truncated) {
        Context context;
        Open(context, text);
        context.SkipBlanks();
        EXPECT_EQ(context.GetErrorMessage(), u"Unexpected end of file");
        EXPECT_EQ(context.GetErrorPosition(), position);
    }
}

TEST_F(XmlBindingTest, TagsMatchOnlyWholeNames)
{
    // The unit after the name decides: a blank, a slash or a bracket ends it, while a letter or
    // digit makes it a longer name.
    const std::pair<std::u16string, bool> cases[] = {
        {u"<Group>", true},   {u"<Group x", true},  {u"<Group/>", true}, {u"<Group<", true},
        {u"<Groups>", false}, {u"<Group1>", false}, {u"<Grou>", false},
    };
    for (const auto& [text, matches] : cases) {
        Context context;
        Open(context, text);
        EXPECT_EQ(context.MatchTag(u"<Group"), matches) << std::string(text.begin(), text.end());
        // A match moves past the 6 units of "<Group"; a mismatch moves nothing, so the caller can
        // try another tag at the same place.
        EXPECT_EQ(context.GetPosition(), matches ? 6 : 0);
    }
}

TEST_F(XmlBindingTest, AttributeValuesKeepTheirTextAndTheirLimit)
{
    {
        Context context;
        Open(context, u"'a &amp; \"b\"'/>");
        const char16_t quote = context.ReadQuote();
        // A limit of -1 means none. Entities stay undecoded here, unlike in ReadText, and the
        // double quotes are ordinary text because the value was opened with a single one.
        EXPECT_EQ(context.ReadAttributeValue(-1, quote), u"a &amp; \"b\"");
        EXPECT_TRUE(context.ExpectChar(quote));
        EXPECT_FALSE(context.HasError());
    }
    {
        Context context;
        Open(context, u"\"abcdef\"");
        context.ReadQuote();
        // A value over its limit is still returned whole; the error tells of the 6 units found
        // against the 4 allowed.
        EXPECT_EQ(context.ReadAttributeValue(4, u'"'), u"abcdef");
        EXPECT_EQ(context.GetErrorMessage(), u"Maximum attribute length exceeded:  6 > 4\n");
    }
    {
        Context context;
        Open(context, u"value");
        // Without a quote the method answers a blank and records the error at the place it looked.
        EXPECT_EQ(context.ReadQuote(), u' ');
        EXPECT_EQ(context.GetErrorMessage(), u"Quote expected");
        EXPECT_EQ(context.GetErrorPosition(), 0);
    }
}

TEST_F(XmlBindingTest, AttributesAreWrittenBetweenQuotesTheyDoNotHold)
{
    // Double quotes are the default, and single ones are used when the value holds a double quote.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"plain", u" a=\"plain\""},
        {u"say \"hi\"", u" a='say \"hi\"'"},
        {u"it's", u" a=\"it's\""},
    };
    for (const auto& [value, written] : cases) {
        xmlBStringBuffer buffer;
        EXPECT_TRUE(buffer.WriteAttribute(u"a", value));
        EXPECT_EQ(buffer.View(), written);
    }
    xmlBStringBuffer buffer;
    // A value with both kinds fits between neither. The call fails before writing anything, which
    // the length of 0 confirms.
    EXPECT_FALSE(buffer.WriteAttribute(u"a", u"both \" and '"));
    EXPECT_EQ(buffer.GetLength(), 0);
}

TEST_F(XmlBindingTest, EscapedTextReplacesTheFiveCharactersOnly)
{
    xmlBStringBuffer buffer;
    // The carriage return and the accented letter show that other units pass through unchanged.
    buffer.WriteEscaped(u"a\"&'<>\r\u00E9");
    EXPECT_EQ(buffer.View(), u"a&quot;&amp;&apos;&lt;&gt;\r\u00E9");
}

TEST_F(XmlBindingTest, TheFileBufferWritesLittleEndianUnits)
{
    const std::filesystem::path path = m_dir.path() / "out.bin";
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    xmlBFileBuffer buffer(stream);
    buffer.WriteChar(0xFEFF);
    buffer.WriteString(u"A\u20AC\n");
    // Closing flushes the stream, so the bytes are in the file before it is read back.
    std::fclose(stream);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four units make 8 bytes. The length is given because the data holds zero bytes, and the
    // literal is split so that the A is not taken as part of the hex escape before it.
    EXPECT_EQ(bytes, std::string("\xFF\xFE"
                                 "A\0\xAC\x20\n\0",
                                 8));
    // No stream: nothing happens.
    xmlBFileBuffer none(nullptr);
    none.WriteString(u"ignored");
}

TEST_F(XmlBindingTest, ALongFileReadsAcrossPagesWithValuesSplitAtTheirBoundaries)
{
    // Values and names of varying lengths, so that page boundaries (every 16384 units) fall inside
    // names, values and quotes alike; 100,000 units and more.
    std::u16string text;
    std::vector<std::u16string> values;
    for (int i = 0; text.size() < 100000; ++i) {
        // Lengths run from 7 to 59 units before the number is added, so each line shifts the next
        // one against the page boundaries. The number makes every value distinct.
        std::u16string value(static_cast<std::size_t>(7 + i % 53), static_cast<char16_t>(u'a' + i % 26));
        const std::string number = std::to_string(i);
        value += std::u16string(number.begin(), number.end());
        values.push_back(value);
        text += u"<Item v='" + value + u"'/>\n";
    }
    text += u"<End/>";
    Context context;
    Open(context, text);
    for (const std::u16string& value : values) {
        context.SkipBlanks();
        // An assertion stops at the first wrong item; going on would report every later one as
        // well.
        ASSERT_TRUE(context.MatchTag(u"<Item")) << context.GetPosition();
        context.SkipBlanks();
        ASSERT_TRUE(context.Match(u"v="));
        const char16_t quote = context.ReadQuote();
        ASSERT_EQ(context.ReadAttributeValue(-1, quote), value);
        ASSERT_TRUE(context.ExpectChar(quote));
        ASSERT_TRUE(context.ExpectChar(u'/'));
        ASSERT_TRUE(context.ExpectChar(u'>'));
    }
    context.SkipBlanks();
    EXPECT_TRUE(context.Match(u"<End/>"));
    EXPECT_FALSE(context.HasError());
    // A base above zero proves that the window has moved on from the first page.
    EXPECT_GT(context.GetWindowBase(), 0);
    // Past the end nothing is read, however far.
    EXPECT_EQ(context.CharAt(context.GetPosition() + 100000), 0);
}

TEST_F(XmlBindingTest, AValueStartingOutsideTheWindowIsRejected)
{
    for (const bool attribute : {true, false}) {
        SCOPED_TRACE(attribute ? "attribute" : "text");
        // Three pages of one value: the window has to move past the start of the value before its
        // end is found.
        const std::u16string huge(3 * xmlBPage::kUnits, u'x');
        Context context;
        Open(context, attribute ? u"'" + huge + u"'" : huge + u"<");
        if (attribute) {
            context.ReadAttributeValue(-1, context.ReadQuote());
        } else {
            EXPECT_FALSE(context.ReadText().has_value());
        }
        EXPECT_EQ(context.GetErrorMessage(), u"Value too long");
    }
}

TEST_F(XmlBindingTest, BrokenStreamsAreRejectedAndTheProcessGoesOn)
{
    {
        // A unit cut in half.
        Context context;
        // Open succeeds because the file exists; the odd ninth byte after four whole units is
        // reported as an error of the context.
        ASSERT_TRUE(context.Open(Write(Utf16Bytes(u"<a/>") + "x")));
        EXPECT_EQ(context.GetErrorMessage(), u"Unexpected end of file");
    }
    {
        // A folder opens as a stream whose reads fail.
        Context context;
        ASSERT_TRUE(context.Open(m_dir.path().u16string()));
        EXPECT_EQ(context.GetErrorMessage(), u"Unexpected error");
        // Reading on after an error must neither crash nor clear it.
        context.SkipBlanks();
        EXPECT_TRUE(context.HasError());
    }
    {
        Context context;
        // A file that cannot be opened is reported by the return value alone, without a recorded
        // error.
        EXPECT_FALSE(context.Open((m_dir.path() / "missing.xml").u16string()));
        EXPECT_FALSE(context.HasError());
    }
}

TEST_F(XmlBindingTest, TheFirstErrorWinsUntilTheNextOpen)
{
    Context context;
    Open(context, u"ab");
    context.ExpectChar(u'x');
    context.Next();
    // This fails too, one unit further on, but the message and position of the first failure are
    // kept.
    context.ExpectChar(u'y');
    EXPECT_EQ(context.GetErrorMessage(), u"Char expected: x\n");
    EXPECT_EQ(context.GetErrorPosition(), 0);
    Open(context, u"ab");
    EXPECT_FALSE(context.HasError());
    // Opening again clears the error, and -1 stands for no position.
    EXPECT_EQ(context.GetErrorPosition(), -1);
}

TEST_F(XmlBindingTest, TheStringBufferGrowsAndStaysTerminated)
{
    xmlBStringBuffer buffer;
    std::u16string expected;
    for (int i = 0; i < 5000; ++i) {
        buffer.WriteChar(static_cast<char16_t>(u'a' + i % 26));
        expected.push_back(static_cast<char16_t>(u'a' + i % 26));
    }
    // WriteString returns the start of the buffer's text, not the place where the new part begins.
    EXPECT_EQ(buffer.WriteString(u"!"), buffer.GetData());
    expected += u"!";
    // Built from the bare pointer, so it matches only if a terminator follows the 5001 units.
    EXPECT_EQ(std::u16string(buffer.GetData()), expected);
}
