/*
 * Checks that an entry's metadata is written as an exact XML document and that reading such a
 * document applies the right values. FixtureEntry plays both sides: its getters feed Write from
 * plain maps, and its setters add a line to a log when Read calls them. The log therefore shows
 * the order of the calls as well as their values, with commit as the last line. Further tests feed
 * damaged or unusual documents and check that a refused one leaves the log empty.
 */
#include "online/model/COnlineMetadataXml.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <map>

namespace online_metadata_xml_test {

// Converts to real UTF-8, for the log lines as well as for comparisons that print readable text on
// failure.
std::string Narrow(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text);
}

// An entry with fixed values, which records what a document applies to it.
class FixtureEntry : public IOnlineMetadataEntry {
public:
    std::u16string GetName() override { return name; }
    int GetRating() override { return rating; }
    std::u16string GetCatalogCaption() override { return caption; }
    std::u16string GetDisplayText(int field) override
    {
        const auto it = displays.find(field);
        return it == displays.end() ? std::u16string() : it->second;
    }
    std::vector<std::u16string> GetItems(int field) override
    {
        const auto it = items.find(field);
        return it == items.end() ? std::vector<std::u16string>() : it->second;
    }
    // Returns false and leaves the output alone when the field has no value.
    bool GetValue(int field, OnlineMetadataValue& value) override
    {
        const auto it = values.find(field);
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    // The setters only log. The rating field keeps its old value, so an entry that was read into
    // cannot be written out again to see the result.
    void SetRating(int r) override { log.push_back("rating " + std::to_string(r)); }
    void AssignCategoryPath(const std::vector<std::u16string>& levels) override { log.push_back("category " + Join(levels)); }
    void AssignKeywordPath(const std::vector<std::u16string>& levels) override { log.push_back("keyword " + Join(levels)); }
    // Fields without a kind of their own report 5, so a test that needs a lookup field has to set
    // kind 8 first.
    int GetFieldKind(int field) override { return kinds.count(field) ? kinds[field] : 5; }
    // Every text except "unknown" counts as a listed item, whatever the field.
    bool IsInLookupList(int, const std::u16string& item) override { return item != u"unknown"; }
    void SetValue(int field, const OnlineMetadataValue& value) override
    {
        // Display text and lookup key are joined without a mark, so a log line does not tell which
        // of the two was set.
        std::string line = "field " + std::to_string(field) + " " + Narrow(value.Display) + Narrow(value.LookupKey);
        if (value.Year)
            line += std::to_string(value.Year) + "-" + std::to_string(value.Month) + "-" + std::to_string(value.Day) + " "
                + std::to_string(value.Hour) + ":" + std::to_string(value.Minute) + ":" + std::to_string(value.Second);
        // A zero is left out, so a value of 0 and no number at all give the same line.
        if (value.Int)
            line += std::to_string(value.Int);
        for (const std::u16string& item : value.Items)
            line += "[" + Narrow(item) + "]";
        log.push_back(line);
    }
    void Commit() override { log.push_back("commit"); }

    // Puts ">" between levels, so {"Places", "Coast"} becomes "Places>Coast" and a path that was
    // not split would show. An empty first level leaves no trace.
    static std::string Join(const std::vector<std::u16string>& levels)
    {
        std::string text;
        for (const std::u16string& level : levels)
            text += (text.empty() ? "" : ">") + Narrow(level);
        return text;
    }

    std::u16string name = u"Tom & Jerry.jpg";
    int rating = 0;
    std::u16string caption;
    std::map<int, std::u16string> displays;
    std::map<int, std::vector<std::u16string>> items;
    std::map<int, OnlineMetadataValue> values;
    std::map<int, int> kinds;
    std::vector<std::string> log;
};

FixtureEntry MakeFixture()
{
    FixtureEntry entry;
    entry.rating = 2;
    entry.caption = u"At the \"beach\"";
    // The four texts cover a space, an ampersand, a leading space and a level separator. The
    // document turns them into a quoted "Summer trip", a quoted "Sea Sun", an unquoted " lead" and
    // Places:Coast.
    entry.items[22] = {u"Summer trip", u"Sea&Sun", u" lead", u"Places|Coast"};
    // This second source is added to the keywords of field 22. "Summer trip" is already there and
    // is dropped, "summer trip" differs in case and stays, which gives the count of 5.
    entry.items[488] = {u"Summer trip", u"summer trip"};
    entry.displays[23] = u"Places:Coast:North,People";
    OnlineMetadataValue lat;
    // 52 + 31/60 + 12/3600 is 52.52. The reference "S" in field 141 makes the written number
    // negative, while the display text stays as it is.
    lat.Display = u"52 deg 31' 12.00\"";
    entry.values[142] = lat;
    entry.items[141] = {u"S"};
    OnlineMetadataValue lon;
    // 13 + 24/60 is 13.4, and the "W" in field 143 turns it into -13.4.
    lon.Display = u"13 deg 24' 0.00\"";
    entry.values[144] = lon;
    entry.items[143] = {u"W"};
    OnlineMetadataValue exposure;
    // The kind decides which members are written: here the two integers give "1/250", below Real
    // gives "5.600000" with six decimals.
    exposure.Kind = 10;
    exposure.Numerator = 1;
    exposure.Denominator = 250;
    exposure.Display = u"1/250 s";
    entry.values[70] = exposure;
    OnlineMetadataValue fnumber;
    fnumber.Kind = 2;
    fnumber.Real = 5.6;
    fnumber.Display = u"f/5.6";
    entry.values[71] = fnumber;
    OnlineMetadataValue date;
    // The parts are padded to two digits and joined, so 2012-7-4 9:5:1 becomes 20120704090501.
    date.Kind = 4;
    date.Year = 2012;
    date.Month = 7;
    date.Day = 4;
    date.Hour = 9;
    date.Minute = 5;
    date.Second = 1;
    date.Display = u"04.07.2012 09:05";
    entry.values[18] = date;
    OnlineMetadataValue label;
    label.Kind = 8;
    label.LookupItems = 1;
    // The key goes into the value attribute and Display becomes the text. The quotes in the key
    // show that attributes are escaped too.
    label.LookupKey = u"say \"red\"";
    label.Display = u"Red";
    entry.values[31] = label;
    return entry;
}

// The whole text is compared, so the order of the elements, the line ends and the three-digit
// character references are all part of the format. A change here means that written documents
// change.
const char16_t kGolden[] =
    u"<?xml version=\"1.0\"?>\n"
    u"<online-metadata version='2.0'>\n"
    u"<file name=\"Tom &#038; Jerry.jpg\">\n"
    u"<MDSF_DB_RATING type=\"int\" value=\"2\">2</MDSF_DB_RATING>\n"
    u"<MDSF_DB_CAPTION type=\"str\" value=\"\">At the &#034;beach&#034;</MDSF_DB_CAPTION>\n"
    u"<MDSF_DB_KEYWORDS type=\"strlist\" value=\"5\">&#034;Summer trip&#034;,&#034;Sea Sun&#034;, lead,Places:Coast,&#034;summer trip&#034;</MDSF_DB_KEYWORDS>\n"
    u"<MDSF_DB_CATEGORIES type=\"strlist\" value=\"1\">Places:Coast:North,People</MDSF_DB_CATEGORIES>\n"
    u"<MDSF_DB_DATE type=\"date\" value=\"20120704090501\">04.07.2012 09:05</MDSF_DB_DATE>\n"
    u"<MDSF_DB_LABEL type=\"lookup\" value=\"say &#034;red&#034;\">Red</MDSF_DB_LABEL>\n"
    u"<MDSF_EXIF_EXPOSURETIME type=\"rational\" value=\"1/250\">1/250 s</MDSF_EXIF_EXPOSURETIME>\n"
    u"<MDSF_EXIF_FNUMBER type=\"double\" value=\"5.600000\">f/5.6</MDSF_EXIF_FNUMBER>\n"
    u"<MDSF_EXIF_GPSLATITUDE type=\"double\" value=\"-52.520000\">52 deg 31&#039; 12.00&#034;</MDSF_EXIF_GPSLATITUDE>\n"
    u"<MDSF_EXIF_GPSLONGITUDE type=\"double\" value=\"-13.400000\">13 deg 24&#039; 0.00&#034;</MDSF_EXIF_GPSLONGITUDE>\n"
    u"</file>\n"
    u"</online-metadata>\n";

// Numbers in the program's locale use a decimal comma.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(OnlineMetadataXml, FixtureEntryGivesTheGoldenDocumentInAnyLocale)
{
    FixtureEntry entry = MakeFixture();
    const COnlineMetadataXml xml(1);
    std::u16string text;
    EXPECT_EQ(xml.Write(entry, text), 1);
    EXPECT_EQ(Narrow(text), Narrow(kGolden));

    // The locale object takes ownership of the new facet and deletes it. Streams created from now
    // on print a decimal comma by default.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // Copied into a string because the returned pointer may be overwritten by the next setlocale
    // call.
    const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
    // Covers the C formatting functions, which follow this setting and not the stream locale. On a
    // system without this locale the call returns null and changes nothing, so only the stream
    // part is tested.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    std::u16string localised;
    xml.Write(entry, localised);
    // Both settings are put back before the check, so a failed comparison does not leave a comma
    // locale to later tests.
    std::setlocale(LC_NUMERIC, cLocale.c_str());
    std::locale::global(previous);
    EXPECT_EQ(Narrow(localised), Narrow(kGolden)) << (german ? "German C locale" : "comma decimals");

    // An entry with nothing but a name must give no field elements, not even one for the rating 0.
    FixtureEntry bare;
    bare.name = u"a.jpg";
    std::u16string minimal;
    xml.Write(bare, minimal);
    EXPECT_EQ(minimal, u"<?xml version=\"1.0\"?>\n<online-metadata version='2.0'>\n<file name=\"a.jpg\">\n</file>\n</online-metadata>\n");
}

TEST(OnlineMetadataXml, ReadingBackRestoresTheValues)
{
    FixtureEntry entry = MakeFixture();
    entry.kinds[31] = 8;
    const COnlineMetadataXml xml(1);
    std::u16string text;
    xml.Write(entry, text);
    FixtureEntry back;
    // The reading entry needs the lookup kind as well, since Read asks the entry it fills.
    back.kinds[31] = 8;
    ASSERT_TRUE(xml.Read(text, back));
    // Exposure, f-number and coordinates are in the document but not in this log, so reading does
    // not set them. The "&" of "Sea&Sun" was written as a space and does not come back.
    EXPECT_EQ(back.log, (std::vector<std::string>{
                            "rating 2",
                            "field 19 At the \"beach\"",
                            "keyword Summer trip",
                            "keyword Sea Sun",
                            "keyword  lead",
                            "keyword Places>Coast",
                            "keyword summer trip",
                            "category Places>Coast>North",
                            "category People",
                            "field 18 2012-7-4 9:5:1",
                            "field 31 say \"red\"",
                            "commit",
                        }));
}

TEST(OnlineMetadataXml, RatingsAndHostileDocuments)
{
    struct RatingCase {
        int conversion;
        int rating;
        const char* written;
        const char* document;
        const char* read;
    };
    // The last two columns are independent of the first: the value read is not the one just
    // written. With conversion 0 the scale is turned round, so 2 is written as 4 and 4 reads as 2.
    // Out-of-range input is clamped: 9 gives 5 with conversion 1, but 0 with conversion 0, which
    // fits 6 - 9 = -3.
    const RatingCase ratings[] = {
        {0, 2, "value=\"4\"", "4", "rating 2"},
        {1, 5, "value=\"5\"", "9", "rating 5"},
        {0, 1, "value=\"5\"", "9", "rating 0"},
        {1, 3, "value=\"3\"", "-4", "rating 0"},
    };
    for (const RatingCase& c : ratings) {
        const COnlineMetadataXml xml(c.conversion);
        FixtureEntry entry;
        entry.rating = c.rating;
        std::u16string text;
        xml.Write(entry, text);
        EXPECT_NE(Narrow(text).find(c.written), std::string::npos) << c.rating;
        FixtureEntry back;
        const std::string document = std::string("<online-metadata version=\"2.0\"><file><MDSF_DB_RATING type=\"int\" value=\"")
            + c.document + "\"/></file></online-metadata>";
        ASSERT_TRUE(xml.Read(orquil::text::Utf8ToUtf16(document), back));
        EXPECT_EQ(back.log.front(), c.read) << c.document;
    }

    struct DocumentCase {
        const char* name;
        std::string document;
        bool accepted;
        std::vector<std::string> log;
    };
    // Unknown or unusable fields are skipped and the rest is still committed, but a document
    // without a file element is accepted without a commit. The bad date holds year 1969, month 13,
    // day 99 and time 25:61:61, and ends as 2000-1-1 0:0:0. A date of four digits is skipped
    // altogether. &#038; is decoded while &#065; stays as text.
    const DocumentCase documents[] = {
        {"version 1.0", "<online-metadata version='1.0'><file/></online-metadata>", false, {}},
        {"no version", "<online-metadata><file/></online-metadata>", false, {}},
        {"another root", "<metadata version='2.0'/>", false, {}},
        {"not XML", "<online-metadata version='2.0'><file>", false, {}},
        {"no file", "<online-metadata version='2.0'/>", true, {}},
        {"unknown field, unknown type, not settable",
         "<online-metadata version='2.0'><file><MDSF_NOPE type='str'>x</MDSF_NOPE>"
         "<MDSF_DB_AUTHOR type='blob'>x</MDSF_DB_AUTHOR><MDSF_EXIF_FNUMBER type='double' value='2.8'/></file></online-metadata>",
         true, {"commit"}},
        {"bad date clamps", "<online-metadata version='2.0'><file><MDSF_DB_DATE type='date' value='19691399256161'/></file></online-metadata>",
         true, {"field 18 2000-1-1 0:0:0", "commit"}},
        {"short date skipped", "<online-metadata version='2.0'><file><MDSF_DB_DATE type='date' value='2012'/></file></online-metadata>",
         true, {"commit"}},
        {"unknown references stay", "<online-metadata version='2.0'><file><MDSF_DB_AUTHOR type='str'>A &#065; &#038; B</MDSF_DB_AUTHOR></file></online-metadata>",
         true, {"field 17 A &#065; & B", "commit"}},
        {"quoted keyword unquoted", "<online-metadata version='2.0'><file><MDSF_DB_KEYWORDS type='strlist' value='1'>&#034;New York&#034;:&#034;Central Park&#034;</MDSF_DB_KEYWORDS></file></online-metadata>",
         true, {"keyword New York>Central Park", "commit"}},
        {"document type refused", "<!DOCTYPE x [<!ENTITY e 'x'>]><online-metadata version='2.0'><file/></online-metadata>", false, {}},
    };
    const COnlineMetadataXml xml(1);
    for (const DocumentCase& c : documents) {
        FixtureEntry back;
        EXPECT_EQ(xml.Read(orquil::text::Utf8ToUtf16(c.document), back), c.accepted) << c.name;
        EXPECT_EQ(back.log, c.log) << c.name;
    }

    // A huge text is read like any other.
    FixtureEntry huge;
    const std::string big = "<online-metadata version='2.0'><file><MDSF_DB_AUTHOR type='str'>" + std::string(1 << 20, 'a')
        + "</MDSF_DB_AUTHOR></file></online-metadata>";
    EXPECT_TRUE(xml.Read(orquil::text::Utf8ToUtf16(big), huge));
    // The author field and the commit make two lines; a text lost for its size would leave one.
    EXPECT_EQ(huge.log.size(), 2u);
}

TEST(OnlineMetadataXml, KeywordListLimitAndFieldNames)
{
    FixtureEntry entry;
    // The letters repeat after 26 keywords, so the last 14 are equal to the first ones.
    for (int i = 0; i < 40; ++i)
        entry.items[22].push_back(std::u16string(30, static_cast<char16_t>(u'a' + i % 26)));
    const COnlineMetadataXml xml(1);
    std::u16string text;
    EXPECT_EQ(xml.Write(entry, text), -1);
    // 33 keywords of 30 letters with 32 commas take 1022 characters, and a 34th would make 1053.
    // The list is cut at a whole keyword, and repeats within field 22 are counted.
    EXPECT_NE(Narrow(text).find("value=\"33\""), std::string::npos);
    // Despite the result -1 the document is finished and closed.
    EXPECT_NE(Narrow(text).find("</online-metadata>"), std::string::npos);

    ASSERT_TRUE(xml.FindField(u"MDSF_DB_RATING"));
    EXPECT_EQ(xml.FindField(u"MDSF_DB_RATING")->Id, 21);
    // Names must match in case, and an overlong name that starts with a known one finds nothing.
    EXPECT_FALSE(xml.FindField(u"mdsf_db_rating"));
    EXPECT_FALSE(xml.FindField(u"MDSF_DB_RATING" + std::u16string(60, u'X')));
    EXPECT_DOUBLE_EQ(COnlineMetadataXml::ParseCoordinate(u"52 deg 31' 12.00\""), 52.52);
}

} // namespace online_metadata_xml_test
