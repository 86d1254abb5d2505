/*
 * Pins down the text rules of the import with tables of inputs and expected results: path limits,
 * free names, rename templates, date folders, rotation, camera paths and extension codes. The
 * functions work on strings and numbers, and where existence matters the test passes in a
 * predicate, so no files are needed. Most tables sit on both sides of a limit, so a changed limit
 * shows up as one named case.
 */
#include "ImportTestSupport.h"

#include "core/LocaleFormat.h"
#include "import/CMediaExtensionTable.h"
#include "import/ImportNaming.h"

#include <QString>
#include <gtest/gtest.h>

#include <set>

using namespace orquil::import;

namespace {

TEST(ImportNaming, AppendPathKeepsTheFolderAndFileLimits)
{
    struct Case {
        std::size_t pathLength;
        std::size_t partLength;
        bool isFile;
        bool ok;
    };
    // The path is "/" plus (pathLength - 1) letters; the join adds one "/".
    const Case cases[] = {
        {10, 0, true, true},      {259, 0, true, true},    {260, 0, true, false},   {247, 0, false, true},
        {248, 0, false, false},   {200, 58, true, true},   {200, 59, true, false},  {200, 46, false, true},
        {200, 47, false, false},
    };
    for (const Case& c : cases) {
        std::u16string path = u"/" + std::u16string(c.pathLength - 1, u'p');
        const std::u16string before = path;
        EXPECT_EQ(AppendPathChecked(path, std::u16string(c.partLength, u'n'), c.isFile), c.ok)
            << c.pathLength << " + " << c.partLength << (c.isFile ? " file" : " folder");
        if (c.ok && c.partLength > 0) {
            EXPECT_EQ(path.size(), before.size() + 1 + c.partLength);
        }
    }
    // A slash already at the end is not doubled.
    std::u16string folder = u"/dest/";
    ASSERT_TRUE(AppendPathChecked(folder, u"a.jpg", true));
    EXPECT_EQ(folder, u"/dest/a.jpg");
}

TEST(ImportNaming, TakenNamesGetTheNextFreeNumber)
{
    orquil::test::LoadImportStrings();
    const std::set<std::u16string> taken = {u"/d/Trip_001.JPG", u"/d/Trip_001_2.JPG", u"/d/noext"};
    const auto exists = [&taken](const std::u16string& path) { return taken.count(path) != 0; };
    std::u16string free = u"/d/Other.JPG";
    ASSERT_TRUE(MakeUniqueName(free, exists));
    EXPECT_EQ(free, u"/d/Other.JPG");
    // Numbering starts at 2 and goes before the extension. Trip_001.JPG and Trip_001_2.JPG are
    // taken, so the result is Trip_001_3.JPG; the name's own 001 is not counted up.
    std::u16string twice = u"/d/Trip_001.JPG";
    ASSERT_TRUE(MakeUniqueName(twice, exists));
    EXPECT_EQ(twice, u"/d/Trip_001_3.JPG");
    std::u16string bare = u"/d/noext";
    ASSERT_TRUE(MakeUniqueName(bare, exists));
    EXPECT_EQ(bare, u"/d/noext_2");
    // Near the limit every candidate is too long: the name is refused, not cut.
    std::u16string longName = u"/" + std::u16string(253, u'x') + u".JPG";
    EXPECT_FALSE(MakeUniqueName(longName, [](const std::u16string&) { return true; }));
}

TEST(ImportNaming, RenameTemplatesExpand)
{
    struct Case {
        const char16_t* templateText;
        const char16_t* fileName;
        int sequence;
        const char16_t* expected;
    };
    // A run of # is the sequence number padded with zeros to the run's length, and a longer number
    // is not cut: ## with 123 gives 123. Separate runs each get the number. The * is the file name
    // without its last extension, and / : ? become hyphens. Blank templates come back unchanged,
    // so a caller must deal with an empty name.
    const Case cases[] = {
        {u"Trip_###", u"IMG_0001.CR2", 1, u"Trip_001"},
        {u"Holiday*###", u"IMG_0042.JPG", 7, u"HolidayIMG_0042007"},
        {u"##", u"a.jpg", 123, u"123"},
        {u"*", u"clip.final.MOV", 1, u"clip.final"},
        {u"a/b:c?d", u"x.jpg", 1, u"a-b-c-d"},
        {u"#-#", u"x.jpg", 5, u"5-5"},
        {u"   ", u"x.jpg", 1, u"   "},
        {u"", u"x.jpg", 1, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandRenameTemplate(c.templateText, c.fileName, c.sequence), c.expected)
            << QString::fromStdU16String(c.templateText).toStdString();
    // The 259-character cut comes before the counters: a cut run loses its cut part.
    const std::u16string longTemplate = std::u16string(257, u'a') + u"####";
    EXPECT_EQ(ExpandRenameTemplate(longTemplate, u"x.jpg", 3), std::u16string(257, u'a') + u"03");
}

TEST(ImportNaming, DatePicturesMeanMonthsAndTakeUpperCaseYearsAndDays)
{
    EXPECT_EQ(ToDatePicture(u"YYYY-MM-DD"), u"yyyy-MM-dd");
    EXPECT_EQ(ToDatePicture(u"yyyy-mm-dd"), u"yyyy-MM-dd");
    // Text in single quotes is literal, so its m must not turn into a month.
    EXPECT_EQ(ToDatePicture(u"'mD' yyyy"), u"'mD' yyyy");
    // Sets a default-constructed locale first, so the folder name does not depend on settings made
    // elsewhere.
    orquil::locale::SetUserLocale(orquil::locale::LocaleData{});
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 9;
    time.wHour = 17;
    // Differs from the month on purpose: if mm were read as minutes, the folder would be
    // 2026-45-09.
    time.wMinute = 45;
    EXPECT_EQ(FormatDateFolder(u"yyyy-mm-dd", time), u"2026-03-09");
}

TEST(ImportNaming, OnlyTurnedStillPicturesAreTurned)
{
    struct Case {
        int orientation;
        bool exifRotate;
        bool isImage;
        std::optional<int> angle;
    };
    // No value means the picture is left alone, which is different from an angle of 0. With
    // exifRotate the turned orientations give 0; without it 3, 6 and 8 give 180, 90 and 270, while
    // the mirrored 2 and 5 give nothing. Files that are not images never get an angle here.
    const Case cases[] = {
        {0, true, true, std::nullopt}, {1, true, true, std::nullopt}, {2, true, true, 0},
        {3, true, true, 0},            {6, true, true, 0},            {8, true, true, 0},
        {9, true, true, std::nullopt}, {6, true, false, std::nullopt}, {0, false, true, std::nullopt},
        {3, false, true, 180},         {6, false, true, 90},          {8, false, true, 270},
        {2, false, true, std::nullopt}, {5, false, true, std::nullopt}, {3, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportRotation(c.orientation, c.exifRotate, c.isImage), c.angle)
            << "orientation " << c.orientation << " exif " << c.exifRotate << " image " << c.isImage;
}

TEST(ImportNaming, CameraPathsAreRecognised)
{
    struct Case {
        const char16_t* path;
        bool dcf;
    };
    // Each refused row breaks one rule: file number 0000, folder number below 100, four characters
    // after the folder number instead of five, a four-letter extension, a parent that merely ends
    // in DCIM, a hyphen in the folder name. Case does not matter, and DCIM may start the path.
    const Case cases[] = {
        {u"/media/card/DCIM/100ABCDE/IMG_0001.JPG", true},
        {u"/media/card/dcim/100abcde/img_0001.jpg", true},
        {u"/media/card/DCIM/999_____/ABCD9999.CR2", true},
        {u"/media/card/DCIM/100ABCDE/IMG_0000.JPG", false},
        {u"/media/card/DCIM/099ABCDE/IMG_0001.JPG", false},
        {u"/media/card/DCIM/100ABCD/IMG_0001.JPG", false},
        {u"/media/card/DCIM/100ABCDE/IMG_0001.JPEG", false},
        {u"/media/card/XDCIM/100ABCDE/IMG_0001.JPG", false},
        {u"/media/card/DCIM/100AB-DE/IMG_0001.JPG", false},
        {u"DCIM/100ABCDE/IMG_0001.JPG", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDcfImagePath(c.path), c.dcf) << QString::fromStdU16String(c.path).toStdString();
}

TEST(ImportNaming, NamesFromCardsAndDevicesStayOneComponent)
{
    // Only the whole names "." and ".." are refused for their dots, so "..jpg" passes. The
    // backslash is refused although POSIX allows it in names.
    const std::pair<const char16_t*, bool> names[] = {
        {u"IMG_0001.JPG", true}, {u"", false},         {u".", false},      {u"..", false},
        {u"a/b.jpg", false},     {u"a\\b.jpg", false}, {u"a:b", false},    {u"what?.jpg", false},
        {u"..jpg", true},        {u"tab\t.jpg", false},
    };
    for (const auto& [name, safe] : names)
        EXPECT_EQ(IsSafeNameComponent(name), safe) << QString::fromStdU16String(name).toStdString();
    // The result starts with a slash, or is empty for a file directly in the source, so it can be
    // appended to a folder as it is. A slash at the end of the source makes no difference.
    EXPECT_EQ(SourceSubfolder(u"/media/card/DCIM/100ABCDE/IMG_0001.JPG", u"/media/card"), u"/DCIM/100ABCDE");
    EXPECT_EQ(SourceSubfolder(u"/media/card/IMG_0001.JPG", u"/media/card/"), u"");
    // No ".." survives in the result, so appending it to a folder cannot climb out of that folder.
    EXPECT_EQ(SourceSubfolder(u"/media/card/../../etc/x.jpg", u"/media/card"), u"/etc");
}

} // namespace

namespace {

TEST(MediaExtensionTable, CodesMatchTwoToFourCharactersWithAtMostOneLeadingDot)
{
    const CMediaExtensionTable& table = CMediaExtensionTable::Get();
    struct Case {
        const char16_t* extension;
        bool image;
        bool video;
        bool audio;
    };
    // One leading dot is dropped and case is ignored. A second dot, a dot in the middle, or a
    // length outside two to four characters matches nothing.
    const Case cases[] = {
        {u"JPG", true, false, false},   {u".jpg", true, false, false},  {u"..jpg", false, false, false},
        {u"jpeg", true, false, false},  {u"J", false, false, false},    {u"JPEGS", false, false, false},
        {u"tiff", true, false, false},  {u"tif", false, false, false},  {u"tif0", true, false, false},
        {u".mov", false, true, false},  {u"QT", false, true, false},    {u"m2ts", false, true, false},
        {u"ra", false, false, true},    {u".WAV", false, false, true},  {u"", false, false, false},
        {u"cr2", true, false, false},   {u"jp.g", false, false, false},
    };
    for (const Case& c : cases) {
        const std::string name = QString::fromStdU16String(c.extension).toStdString();
        EXPECT_EQ(table.IsImageExtension(c.extension), c.image) << name;
        EXPECT_EQ(table.IsVideoExtension(c.extension), c.video) << name;
        EXPECT_EQ(table.IsAudioExtension(c.extension), c.audio) << name;
    }
    // 1 is the answer for a text that is too short or too long.
    EXPECT_EQ(CMediaExtensionTable::ExtensionCode(u"J"), 1u);
    EXPECT_EQ(CMediaExtensionTable::ExtensionCode(u"ABCDE"), 1u);
    // Characters are upper-cased and packed with the first one in the lowest byte: J is 0x4A, P is
    // 0x50, G is 0x47.
    EXPECT_EQ(CMediaExtensionTable::ExtensionCode(u"jpg"), 0x47504Au);
    const auto videos = table.GetVideoExtensions();
    // The sizes and positions are exact, so adding an extension to the table means updating them
    // here. This one is asserted because index 26 is read below.
    ASSERT_EQ(videos.size(), 31u);
    EXPECT_EQ(videos.front(), u".3g2");
    EXPECT_EQ(videos[26], u".ts");
    EXPECT_EQ(table.GetImageExtensions().size(), 73u);
    EXPECT_EQ(table.GetAudioExtensions().size(), 10u);
}

} // namespace
