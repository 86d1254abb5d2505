/*
 * Saves and loads CSettings and compares the resulting XML, byte for byte, with a golden file in
 * ALBUM_GOLDEN_DIR. Filled() supplies the object that the golden file must correspond to, and
 * Edited() makes damaged or unusual variants of that file in memory, which the tests write to
 * their own folder and load. A change to a value in Filled(), or to what Save writes, therefore
 * needs a new golden file, and the expected numbers in the tests have to follow. Failed loads and
 * saves are told apart by the message id in CSettings::CException.
 */
#include "tests/output/album/AlbumTestSupport.h"

#include <cstdlib>

using namespace albumtest;

namespace {

/// A settings object with every field away from its default.
CSettings Filled()
{
    CSettings s;
    s.Version = 1;
    // The angle brackets and the ampersand have to be escaped in XML, and the accented letter in
    // the logo path below has to survive the encoding, so these strings expose a writer that
    // copies text as it is.
    s.TitleBarText = u"Holiday <2024> & friends";
    s.IncludeHeader = 1;
    s.IncludeFooter = 1;
    s.Header.UseImage = 1;
    s.Header.UseInfo = 1;
    s.Header.ImagePath = u"/pictures/logo é.gif";
    s.Header.Text = u"Header text";
    s.Header.Author = u"Ann Author";
    s.Header.Email = u"ann@example.com";
    // Both 32-bit halves are non-zero. Copying a header sets IncludeDate to 1 only in that case,
    // as the last test here checks, so the flag set below agrees with the date.
    s.Header.Date = 0x01DB12345678ABCDull;
    s.Header.IncludeText = s.Header.IncludeAuthor = s.Header.IncludeEmail = s.Header.IncludeDate = 1;
    s.Footer.UseImage = 0;
    s.Footer.UseInfo = 1;
    s.Footer.Text = u"Footer";
    s.Footer.IncludeText = 1;
    s.Footer.Date = 0; // no date: no "Date" element
    s.OutputFolder = u"/albums/out";
    s.SlideshowDelay = 5;
    s.Rows = 3;
    s.Columns = 4;
    s.ThumbnailFormatId = kPng;
    // The first four bytes are a length word, low byte first, that counts the whole block
    // including itself: 12 here for twelve bytes, and 8 for the image block further down. Load
    // rejects a block whose length word exceeds its data.
    s.ThumbnailEncodeParams = {12, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    s.ThumbnailWidth = 150;
    s.ThumbnailHeight = 100;
    s.SquareThumbnails = 0;
    // The negative and the large value show that tags are stored as full signed 32-bit numbers.
    s.ThumbnailTags = {4, 21, -7, 0x12345678};
    s.ConvertToJpeg = 0;
    s.Reduce = 1;
    s.IncludeFullSizeImages = 0;
    s.ImageWidth = 1024;
    s.ImageHeight = 768;
    s.ImageEncodeParams = {8, 0, 0, 0, 0xFF, 0xFE, 0xFD, 0xFC};
    s.ImageTags = {47};
    // A description id other than -1 is saved as "#10811" and the text beside it is dropped, hence
    // "ignored". With -1 the text itself is saved.
    s.Colors = {{u"Background", u"ignored", 10811, RGB(0x12, 0xAB, 0xEF)}, {u"Text", u"Text colour", -1, RGB(1, 2, 3)}};
    s.Fonts = {{u"Title", u"Title font", -1, u"DejaVu Sans", 18, RGB(0xFF, 0, 0x80)}};
    return s;
}

std::filesystem::path Golden()
{
    return std::filesystem::path(ALBUM_GOLDEN_DIR) / "settings.xml";
}

/// The golden file with one element's text replaced (or removed with an empty replacement).
std::string Edited(const std::string& element, const std::string& replacement)
{
    std::string bytes = ReadBytes(Golden());
    const std::string open = "<" + element + ">";
    const std::string close = "</" + element + ">";
    // Finds the first element of that name only. ColorValue occurs three times in the golden file,
    // under two colours and one font, and an edit touches just one of them.
    const std::size_t start = bytes.find(open);
    const std::size_t end = bytes.find(close, start);
    // An element that is not found leaves the golden text unchanged, so a misspelt name makes the
    // caller load a good file.
    if (start == std::string::npos || end == std::string::npos)
        return bytes;
    // A replacement of "-" takes the element out together with both its tags. Other text replaces
    // only what stands between them, so Edited("Rows", "7") turns the 3 into a 7 and keeps the
    // tags.
    if (replacement == "-")
        bytes.erase(start, end + close.size() - start);
    else
        bytes.replace(start + open.size(), end - start - open.size(), replacement);
    return bytes;
}

} // namespace

class AlbumSettingsFile : public AlbumTest {};

TEST_F(AlbumSettingsFile, SavesEveryFieldAsTheGoldenFileAndReadsItBack)
{
    const CSettings settings = Filled();
    const auto path = Folder() / "Named.xml";
    settings.Save(path);
    // With this variable set, the golden file is rewritten from what was just saved, so the
    // comparison that follows compares equal content. The remaining checks then run against the
    // new file.
    if (std::getenv("ORQUIL_WRITE_GOLDEN"))
        WriteBytes(Golden(), ReadBytes(path));
    EXPECT_EQ(ReadBytes(path), ReadBytes(Golden()));

    CSettings read;
    read.Load(Golden());
    // Filled() sets no Name, and the copy saved as Named.xml has the same bytes as the golden
    // file. The name expected here is the stem of the file that was loaded.
    EXPECT_EQ(read.Name, u"settings");
    EXPECT_EQ(read.TitleBarText, settings.TitleBarText);
    EXPECT_EQ(read.Header.ImagePath, settings.Header.ImagePath);
    EXPECT_EQ(read.Header.Date, settings.Header.Date);
    EXPECT_EQ(read.Header.IncludeDate, 1);
    EXPECT_EQ(read.Footer.Date, 0u);
    // A zero date writes no element, and a header read without one has its flag cleared.
    EXPECT_EQ(read.Footer.IncludeDate, 0);
    EXPECT_EQ(read.Footer.UseImage, 0);
    EXPECT_EQ(read.OutputFolder, settings.OutputFolder);
    EXPECT_EQ(read.SlideshowDelay, 5);
    EXPECT_EQ(read.Rows, 3);
    EXPECT_EQ(read.Columns, 4);
    EXPECT_EQ(read.ThumbnailFormatId, kPng);
    EXPECT_EQ(read.ThumbnailEncodeParams, settings.ThumbnailEncodeParams);
    EXPECT_EQ(read.ImageEncodeParams, settings.ImageEncodeParams);
    EXPECT_EQ(read.ThumbnailTags, settings.ThumbnailTags);
    EXPECT_EQ(read.ImageTags, settings.ImageTags);
    EXPECT_EQ(read.ThumbnailWidth, 150);
    EXPECT_EQ(read.ThumbnailHeight, 100);
    EXPECT_EQ(read.SquareThumbnails, 0);
    EXPECT_EQ(read.ConvertToJpeg, 0);
    EXPECT_EQ(read.IncludeFullSizeImages, 0);
    // The size is asserted rather than expected, because the lines below index into the vector.
    ASSERT_EQ(read.Colors.size(), 2u);
    // "#id" descriptions come back as the bundle's text with their id, and are stored as "#id".
    EXPECT_EQ(read.Colors[0].DescriptionId, 10811);
    EXPECT_EQ(read.Colors[0].Description, orquil::lang::LoadString(10811));
    EXPECT_EQ(read.Colors[0].ColorValue, RGB(0x12, 0xAB, 0xEF));
    EXPECT_EQ(read.Colors[1].DescriptionId, -1);
    EXPECT_EQ(read.Colors[1].Description, u"Text colour");
    ASSERT_EQ(read.Fonts.size(), 1u);
    EXPECT_EQ(read.Fonts[0].Family, u"DejaVu Sans");
    EXPECT_EQ(read.Fonts[0].Size, 18);
    EXPECT_EQ(read.Fonts[0].ColorValue, RGB(0xFF, 0, 0x80));
    EXPECT_NE(ReadBytes(Golden()).find("<Description>#10811</Description>"), std::string::npos);
    // Colours are written as six hex digits with red first: 0x12, 0xAB, 0xEF gives 12ABEF.
    EXPECT_NE(ReadBytes(Golden()).find("<ColorValue>12ABEF</ColorValue>"), std::string::npos);
    EXPECT_NE(ReadBytes(Golden()).find("\r\n"), std::string::npos);
    // A reverse search limited to position 0 matches only at the very start, so nothing may
    // precede the root element, neither an XML declaration nor a byte order mark.
    EXPECT_NE(ReadBytes(Golden()).rfind("<Doc>", 0), std::string::npos);

    const auto again = Folder() / "Again.xml";
    // Saving what was loaded must give the same bytes again. This needs a path that does not exist
    // yet, since Save refuses to overwrite.
    read.Save(again);
    EXPECT_EQ(ReadBytes(again), ReadBytes(Golden()));
}

TEST_F(AlbumSettingsFile, SavingOntoAnExistingFileFailsAndLeavesItUntouched)
{
    const auto path = Folder() / "Taken.xml";
    WriteBytes(path, "precious");
    try {
        Filled().Save(path);
        // FAIL leaves the test at once, so the check of the file's content runs only after the
        // expected exception.
        FAIL() << "saved over an existing file";
    } catch (const CSettings::CException& error) {
        EXPECT_EQ(error.Id(), 10805u);
        EXPECT_EQ(error.Message(), orquil::lang::LoadString(10805));
    }
    EXPECT_EQ(ReadBytes(path), "precious");
}

TEST_F(AlbumSettingsFile, LineBrokenBase64AndLenientNumbersRead)
{
    // A block long enough for the codec to break its Base64 into 76-column lines.
    CSettings settings = Filled();
    // The block stays valid because its length word is set to 200 to match its size. 200 bytes
    // make 268 Base64 characters, which fill three lines of 76 and part of a fourth.
    settings.ImageEncodeParams.assign(200, 0x5A);
    settings.ImageEncodeParams[0] = 200;
    settings.ImageEncodeParams[1] = settings.ImageEncodeParams[2] = settings.ImageEncodeParams[3] = 0;
    const auto path = Folder() / "Long.xml";
    settings.Save(path);
    std::string bytes = ReadBytes(path);
    const std::size_t start = bytes.find("<ImageEncodeParams>");
    std::string text = bytes.substr(start, bytes.find("</ImageEncodeParams>") - start);
    // The opening tag is 19 characters long and is kept whole, and only the text after it is cut
    // into lines. The closing tag lies outside the replaced range.
    if (text.find('\n') == std::string::npos) {
        // Put the line breaks in by hand when this codec writes one line.
        std::string broken = text.substr(0, 19);
        const std::string body = text.substr(19);
        for (std::size_t i = 0; i < body.size(); i += 76)
            broken += body.substr(i, 76) + "\r\n";
        bytes.replace(start, text.size(), broken);
        WriteBytes(path, bytes);
    }
    CSettings read;
    read.Load(path);
    EXPECT_EQ(read.ImageEncodeParams, settings.ImageEncodeParams);

    // Leading blanks and a plus sign are skipped and reading stops at the first character that is
    // no digit, so "  +12abc" gives 12. Text without a leading number, zero and negative values
    // give 1, except -1, which is kept. Values too large end at 1000.
    struct Case {
        const char* text;
        std::int32_t rows;
    } cases[] = {{"7", 7}, {"  +12abc", 12}, {"x9", 1}, {"", 1}, {"-1", -1}, {"0", 1}, {"-5", 1},
                 {"99999999999999", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = Folder() / "Rows.xml";
        std::filesystem::remove(file);
        // For a string without characters the element is given an XML comment instead, so it has
        // content but no text.
        WriteBytes(file, Edited("Rows", *c.text ? c.text : "<!-- -->"));
        CSettings lenient;
        lenient.Load(file);
        EXPECT_EQ(lenient.Rows, c.rows);
    }
}

// Load has to be all or nothing: after a failure the object still holds its earlier values. Damage
// to the document, its required fields or its Base64 blocks reports 10804, while an incomplete or
// unreadable colour or font reports 10806.
TEST_F(AlbumSettingsFile, BadFilesFailWithTheirMessageAndChangeNothing)
{
    struct Case {
        const char* name;
        std::string bytes;
        UINT id;
    };
    const std::string golden = ReadBytes(Golden());
    const Case cases[] = {
        {"truncated", golden.substr(0, golden.size() / 2), 10804},
        {"not xml", "garbage", 10804},
        {"wrong root, no values", "<Settings><Name>x</Name></Settings>", 10804},
        {"no output folder", Edited("OutputFolder", "-"), 10804},
        {"no version", Edited("Version", "-"), 10804},
        {"date of nine bytes", Edited("Date", "AQIDBAUGBwgJ"), 10804},
        {"date not base64", Edited("Date", "@@@@"), 10804},
        {"block longer than its data", Edited("ThumbnailEncodeParams", "/wAAAAECAwQ="), 10804},
        {"block shorter than its length word", Edited("ThumbnailEncodeParams", "AQ=="), 10804},
        {"tags not base64", Edited("ThumbnailTags", "!!"), 10804},
        {"colour without value", Edited("ColorValue", "-"), 10806},
        {"colour value not hex", Edited("ColorValue", "GGHHII"), 10806},
        {"font without size", Edited("Size", "-"), 10806},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Folder() / "Bad.xml";
        std::filesystem::remove(path);
        WriteBytes(path, c.bytes);
        CSettings settings = Filled();
        // A successful load replaces Name with the file's stem, so "Bad" here would show that Load
        // had begun to change the object.
        settings.Name = u"Before";
        try {
            settings.Load(path);
            // ADD_FAILURE does not leave the function, so the checks below and the remaining cases
            // still run.
            ADD_FAILURE() << "loaded";
        } catch (const CSettings::CException& error) {
            EXPECT_EQ(error.Id(), c.id);
        }
        EXPECT_EQ(settings.Name, u"Before");
        EXPECT_EQ(settings.Rows, 3);
        EXPECT_EQ(settings.Colors.size(), 2u);
    }
    CSettings settings;
    EXPECT_THROW(settings.Load(Folder() / "missing.xml"), CSettings::CException);
}

TEST_F(AlbumSettingsFile, EmptyOptionalValuesKeepWhatWasThere)
{
    CSettings settings = Filled();
    settings.ThumbnailTags.clear();
    const auto path = Folder() / "NoTags.xml";
    settings.Save(path);
    // An empty tag list is saved as no element at all, rather than as an empty one.
    EXPECT_EQ(ReadBytes(path).find("ThumbnailTags"), std::string::npos);

    const auto edited = Folder() / "EmptyBlock.xml";
    WriteBytes(edited, Edited("ThumbnailEncodeParams", "<!-- -->"));
    CSettings read = Filled();
    // This is the smallest valid block, a length word of 4 and nothing more. It differs from the
    // golden file's twelve bytes, so an overwrite would be noticed.
    read.ThumbnailEncodeParams = {4, 0, 0, 0};
    read.Load(edited);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(read.ThumbnailEncodeParams, (std::vector<std::uint8_t>{4, 0, 0, 0}));
}

// The copy constructor does not copy the flags but derives them from the content. A text must be
// non-empty, and a date must have both its 32-bit halves non-zero: 0x0000000100000001 counts as a
// date, 0x0000000100000000 and 0x00000000FFFFFFFF do not.
TEST_F(AlbumSettingsFile, CopyingAHeaderWorksOutItsIncludeFlags)
{
    struct Case {
        std::u16string text;
        std::uint64_t date;
        std::int32_t includeText;
        std::int32_t includeDate;
    } cases[] = {{u"x", 0x0000000100000001ull, 1, 1},
                 {u"", 0x0000000100000000ull, 0, 0},
                 {u"y", 0x00000000FFFFFFFFull, 1, 0}};
    for (const Case& c : cases) {
        CHeaderFooterSetting block;
        block.Text = c.text;
        block.Date = c.date;
        // The source gets the opposite of the expected flag, so a plain member-by-member copy
        // would fail.
        block.IncludeText = 1 - c.includeText;
        const CHeaderFooterSetting copy = block;
        EXPECT_EQ(copy.IncludeText, c.includeText);
        EXPECT_EQ(copy.IncludeDate, c.includeDate);
        EXPECT_EQ(copy.IncludeAuthor, 0);
    }
}
