/*
 * Checks that ParseStringTable gives the same answer as ParseStringTableWithXmlReader, which
 * serves as the reference. One test feeds both parsers a list of small documents, well formed and
 * broken, and another feeds them the strings.xml files under the source tree's resources folder.
 * Both tests pass the results through Flat, so a refusal, the language and the texts are compared
 * as one value. A third test compares ParseStringTable with texts spelled out by hand, so it does
 * not depend on the reference at all.
 */
#include "platform/lang/StringTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using orquil::lang::ParseStringTable;
using orquil::lang::ParseStringTableWithXmlReader;
using orquil::lang::StringTable;

namespace {

// Ordered, so a difference prints readably.
std::optional<std::pair<LANGID, std::map<UINT, std::u16string>>> Flat(const std::optional<StringTable>& table)
{
    // A refused document stays nullopt rather than becoming an empty table. Two refusals then
    // compare equal, while a refusal against a table with no strings still shows as a difference.
    if (!table)
        return std::nullopt;
    return std::make_pair(table->language, std::map<UINT, std::u16string>(table->strings.begin(), table->strings.end()));
}

// Wraps the body in a well-formed root with language 1033, so a case built with it varies only
// what stands inside the root. Cases about the root, the declaration or the end of the document
// are mostly written out in full instead.
QByteArray Table(const std::string& body)
{
    return QByteArray::fromStdString("<strings language=\"1033\">" + body + "</strings>");
}

TEST(StringTable, EveryTableReadsAsTheXmlReaderReadsIt)
{
    struct Case {
        const char* what;
        QByteArray xml;
    };
    // No expected result is listed, because the reference parser supplies it; a new case needs
    // only a label and its bytes. The bytes go in raw, so \xC3\xB6 is the UTF-8 form of one
    // letter. The literal is split before "e" in the "UTF-8 text" case because a hex escape takes
    // every hex digit that follows, and \x9Fe would be read as one escape.
    const Case cases[] = {
        {"plain", Table("<string id=\"1\">One</string><string id=\"2\">Two</string>")},
        {"declaration, comments and line breaks",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a table -->\n<strings language=\"1031\">\n"
         "  <!-- group - one -->\n  <string id=\"7\">Sieben</string>\n</strings>\n"},
        {"named entities", Table("<string id=\"1\">Save &amp;As... &lt;b&gt; &quot;q&quot; &apos;a&apos;</string>")},
        {"character references", Table("<string id=\"1\">a&#10;b&#x41;&#x3b1;&#128512;&#13;</string>")},
        {"capital X reference", Table("<string id=\"1\">&#X41;</string>")},
        {"empty reference", Table("<string id=\"1\">&#;</string>")},
        {"reference to NUL", Table("<string id=\"1\">&#0;</string>")},
        {"reference to a surrogate", Table("<string id=\"1\">&#xD800;</string>")},
        {"reference past Unicode", Table("<string id=\"1\">&#1114112;</string>")},
        {"last code point", Table("<string id=\"1\">&#x10FFFF;</string>")},
        {"unknown entity", Table("<string id=\"1\">&nbsp;</string>")},
        {"bare ampersand", Table("<string id=\"1\">a & b</string>")},
        {"UTF-8 text", Table("<string id=\"1\">Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x94 \xF0\x9F\x98\x80</string>")},
        {"bad UTF-8", Table("<string id=\"1\">a\xC3(</string>")},
        {"overlong UTF-8", Table("<string id=\"1\">\xC0\xAF</string>")},
        {"encoded surrogate", Table("<string id=\"1\">\xED\xA0\x80</string>")},
        {"U+FFFE", Table("<string id=\"1\">\xEF\xBF\xBE</string>")},
        {"UTF-8 in a comment", Table("<!-- \xC3\xA9 --><string id=\"1\">x</string>")},
        {"double dash in a comment", Table("<!-- a -- b --><string id=\"1\">x</string>")},
        {"comment ending in three dashes", Table("<!-- a ---><string id=\"1\">x</string>")},
        {"tab and line break in text", Table("<string id=\"1\">a\tb\nc</string>")},
        {"carriage returns in text", Table("<string id=\"1\">a\r\nb\rc</string>")},
        {"carriage returns between elements", "<strings language=\"1\">\r\n<string id=\"1\">x</string>\r\n</strings>\r\n"},
        {"control character", Table("<string id=\"1\">a\x01</string>")},
        {"CDATA", Table("<string id=\"1\">a<![CDATA[<b>&amp;]]>c</string>")},
        {"]]> in text", Table("<string id=\"1\">a]]>b</string>")},
        {"> and ]] in text", Table("<string id=\"1\">a>b]]c</string>")},
        {"empty text", Table("<string id=\"1\"></string>")},
        {"empty element", Table("<string id=\"1\"/>")},
        {"element in text", Table("<string id=\"1\">a<b>c</b></string>")},
        {"single quotes and spaces", "<strings language='1033' ><string id='5' >x</string ></strings >"},
        {"spaces around =", Table("<string id = \"5\">x</string>")},
        {"other attribute", Table("<string id=\"5\" lang=\"x\">x</string>")},
        {"attribute before id", Table("<string note=\"x\" id=\"5\">x</string>")},
        {"leading zeros", Table("<string id=\"0042\">x</string>")},
        {"largest id", Table("<string id=\"65535\">x</string>")},
        {"id too large", Table("<string id=\"65536\">x</string>")},
        {"id far too large", Table("<string id=\"99999999999999999999\">x</string>")},
        {"empty id", Table("<string id=\"\">x</string>")},
        {"id not a number", Table("<string id=\"4a\">x</string>")},
        {"signed id", Table("<string id=\"+4\">x</string>")},
        {"no id", Table("<string>x</string>")},
        {"id given twice", Table("<string id=\"1\">a</string><string id=\"1\">b</string>")},
        {"language 0", "<strings language=\"0\"><string id=\"1\">x</string></strings>"},
        {"language too large", "<strings language=\"65536\"></strings>"},
        {"no language", "<strings><string id=\"1\">x</string></strings>"},
        {"no strings", Table("")},
        {"self-closed table", "<strings language=\"1033\"/>"},
        {"other root", "<texts language=\"1033\"><string id=\"1\">x</string></texts>"},
        {"root with a longer name", "<stringsx language=\"1033\"></stringsx>"},
        {"other element inside", Table("<text id=\"1\">x</text>")},
        {"text between strings", Table("junk<string id=\"1\">x</string>")},
        {"processing instruction inside", Table("<?pi x?><string id=\"1\">x</string>")},
        {"mismatched end tag", Table("<string id=\"1\">x</strin>")},
        {"unclosed", "<strings language=\"1033\"><string id=\"1\">x</string>"},
        {"cut inside a text", "<strings language=\"1033\"><string id=\"1\">x"},
        {"after the table", Table("<string id=\"1\">x</string>") + "<more/> junk"},
        {"byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><strings language=\"1\"><string id=\"1\">x</string></strings>"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><strings language=\"1\"><string id=\"1\">\xE9</string></strings>"},
        {"declaration without encoding", "<?xml version=\"1.0\"?><strings language=\"1\"><string id=\"1\">x</string></strings>"},
        {"space before the declaration", " <?xml version=\"1.0\" encoding=\"UTF-8\"?><strings language=\"1\"></strings>"},
        {"doctype", "<!DOCTYPE strings [<!ENTITY e \"E\">]><strings language=\"1\"><string id=\"1\">&e;</string></strings>"},
        {"not XML", "hello"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // The cases share one EXPECT line, so the label is what tells a failure's case apart.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flat(ParseStringTable(c.xml)), Flat(ParseStringTableWithXmlReader(c.xml)));
    }
}

TEST(StringTable, PlainTablesHoldTheirTextsAsWritten)
{
    // The ids stand in falling order, the middle text mixes a character reference, named entities
    // and raw UTF-8, and the last text is empty.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- x -->\n<strings language=\"1031\">\n"
                           "  <string id=\"42127\">Save &amp;As...</string>\n"
                           "  <string id=\"2\">a&#10;b &lt;&gt;&quot;&apos; \xC3\xA9\xF0\x9F\x98\x80</string>\n"
                           "  <string id=\"0\"></string>\n</strings>\n";
    const std::optional<StringTable> table = ParseStringTable(xml);
    // Stops here on a refusal, since the lines below dereference the optional.
    ASSERT_TRUE(table);
    EXPECT_EQ(table->language, 1031);
    // For id 2, &#10; becomes a line feed, the bytes C3 A9 become U+00E9, and F0 9F 98 80 become
    // U+1F600, which takes two UTF-16 units. Id 0 must be present with an empty text, not left
    // out.
    const std::map<UINT, std::u16string> expected{
        {42127, u"Save &As..."}, {2, u"a\nb <>\"' \u00E9\U0001F600"}, {0, u""}};
    const std::map<UINT, std::u16string> read(table->strings.begin(), table->strings.end());
    EXPECT_EQ(read, expected);
}

TEST(StringTable, OurOwnTablesReadAsTheXmlReaderReadsThem)
{
    const fs::path resources = fs::path(ORQUIL_SOURCE_DIR) / "resources";
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(resources)) {
        const fs::path strings = entry.path() / "strings.xml";
        // Entries without a strings.xml are passed over, so other folders and plain files may lie
        // beside the tables.
        if (!fs::exists(strings))
            continue;
        SCOPED_TRACE(strings.string());
        ++tables;
        const std::string bytes = orquil::test::ReadFile(strings);
        const QByteArray xml = QByteArray::fromStdString(bytes);
        const auto byReader = Flat(ParseStringTableWithXmlReader(xml));
        // Without this check, a file that both parsers refuse would pass, because two nullopt
        // values compare equal.
        ASSERT_TRUE(byReader);
        // A table shipped with the sources must hold more than 1000 strings, so agreement on a
        // nearly empty result does not count as a pass.
        EXPECT_GT(byReader->second.size(), 1000u);
        EXPECT_EQ(Flat(ParseStringTable(xml)), byReader);
    }
    // A wrong or empty resources folder would otherwise pass without comparing a single table.
    EXPECT_GT(tables, 0);
}

} // namespace
