// The batch format conversion over real files through the standard plug-in.

#include "batch/tools/CBatchConvert.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/RawOutputProfile.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CMetadataList.h"
#include "metadata/EmbeddedImport.h"
#include "metadata/MetadataValue.h"
#include "platform/base/FileAttributes.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/ScopedDefaultOutputSpace.h"
#include "tests/support/TestCatalogManager.h"

#ifdef ID_DCRAW_PLUGIN_PATH
#include "develop/page/DevelopedPicture.h"
#include "imageio/PictureDeveloper.h"
#include "imaging/FormatConversion.h"
#include "tests/support/DevelopedShot.h"
#endif

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using batchtest::kJpg;
using batchtest::kPng;
using batchtest::kTif;

/// The frame's side: entries made from paths, scripted answers to the four-answer question.
class FakeToolHost : public IBatchToolHost {
public:
    // Entries come from the fixture's static EntryOf, so the tool can be run on plain files
    // without a catalogue behind them.
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return batchtest::BatchFileTest::EntryOf(path);
    }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override { ++refreshed; }
    // Each question is recorded before an answer is looked up, so questions.size() also counts
    // those that fall back to 2 once the script has run out. Answers are used up front to back:
    // with {3}, the first question gets 3 and a second one would get 2.
    int AskYesNoAll(const std::u16string& text, const std::u16string&) override
    {
        questions.push_back(text);
        if (answers.empty())
            return 2;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    bool ShowMessage(unsigned, bool) override { return true; }

    std::vector<int> answers;
    std::vector<std::u16string> questions;
    int refreshed = 0;
};

// One tool works on five lists that the fixture owns. A test queues pictures with Add, sets the
// format and options on the tool, calls RunAll, and then looks at the files in the folder, the
// lists and the tool's error lines.
class BatchConvertTest : public batchtest::BatchFileTest {
protected:
    // The tool gets the address of the still empty entry list, so pictures that a test adds later
    // are seen by GetEntryCount. Keeping the time stamp is switched off here; the test that needs
    // it turns it on itself.
    void SetUp() override
    {
        BatchFileTest::SetUp();
        tool = std::make_unique<CBatchConvert>(&host, &changed, &added, &removed, u"help.chm", &replaced);
        tool->SetEntries(&entries);
        tool->keepTimeStamp = 0;
    }

    // Writes a picture 16 pixels high and queues it in one step. The check is an EXPECT because
    // gtest's ASSERT macros only work in functions returning void; after a failed write the entry
    // is still queued and the path returned.
    std::filesystem::path Add(const char* name, std::uint32_t format, int pages = 1, int width = 24)
    {
        const auto path = Folder() / name;
        EXPECT_TRUE(WriteImage(path, format, width, 16, pages));
        entries.Add(Entry(path));
        return path;
    }

    // Lets go of every entry before the fixture itself ends, for a test whose catalogue lives in a
    // local variable. The tool goes first since it was built with pointers to these lists; after
    // this call it is null and must not be used.
    void DropEntries()
    {
        tool.reset();
        for (CDirRefTable* list : {&entries, &changed, &added, &removed, &replaced})
            list->RemoveAll();
    }

    // Mirrors a whole run: a file that fails does not end the loop, since ConvertFile's result is
    // ignored and only the stop flag breaks out. EndRun follows in both cases, also after a stop,
    // so tests look at the outputs only when the run has been closed.
    void RunAll()
    {
        for (int i = 0; i < tool->GetEntryCount(); ++i) {
            bool stop = false;
            tool->ConvertFile(i, &stop);
            if (stop)
                break;
        }
        tool->EndRun();
    }

    // Declaration order matters: members are destroyed in reverse, so the tool goes before the
    // lists and the host whose addresses it was given.
    FakeToolHost host;
    CDirRefTable entries, changed, added, removed, replaced;
    std::unique_ptr<CBatchConvert> tool;
};

// Three pages give _p1 to _p3 and three entries in the added list. The source is read back first,
// so that a fault in writing the TIFF is not mistaken for one in the conversion.
TEST_F(BatchConvertTest, PagesOfATiffBecomeNumberedFiles)
{
    Add("name.tif", kTif, 3);
    ASSERT_EQ(Read(Folder() / "name.tif").pages, 3);
    tool->SetFormatCode(kPng);
    RunAll();
    for (const char* name : {"name_p1.png", "name_p2.png", "name_p3.png"})
        EXPECT_EQ(Read(Folder() / name).width, 24) << name;
    EXPECT_EQ(added.GetCount(), 3);
    EXPECT_TRUE(tool->GetErrorList().empty());

    // First page only: one file without a suffix.
    std::filesystem::remove(Folder() / "name_p1.png");
    // A second tool over the same lists, differing only in its page choice. name_p1.png was
    // deleted just before, so its absence at the end shows that this run wrote the plain name and
    // not the numbered one.
    CBatchConvert first(&host, &changed, &added, &removed, u"help.chm", &replaced);
    first.SetEntries(&entries);
    first.SetFormatCode(kPng);
    first.pageChoice = CBatchConvert::FIRST_PAGE;
    first.ConvertFile(0);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "name.png"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "name_p1.png"));
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

// The merged file takes its name from the first entry and its time from the newest one. The newest
// is put in the middle, so taking the time of the first or the last source would fail here.
TEST_F(BatchConvertTest, ModeThreeGathersAllPagesWithTheLatestTime)
{
    const auto one = Add("one.png", kPng);
    const auto two = Add("two.png", kPng);
    const auto three = Add("three.png", kPng);
    // The epoch of file_time_type depends on the standard library, so these numbers need not be
    // the calendar dates they resemble. Only their order counts: 1'600'000'000 < 1'650'000'000 <
    // 1'700'000'000.
    auto stamp = [](const std::filesystem::path& path, std::int64_t seconds) {
        const auto time = std::filesystem::file_time_type(std::chrono::seconds(seconds));
        std::filesystem::last_write_time(path, time);
    };
    stamp(one, 1'600'000'000);
    stamp(two, 1'700'000'000);
    stamp(three, 1'650'000'000);
    tool->keepTimeStamp = 1;
    tool->SetFormatCode(kTif);
    // Gathering pages only makes sense for a format that can hold several, so this is made certain
    // before the mode is set.
    ASSERT_TRUE(tool->FormatHoldsPages());
    tool->multiPage = CBatchConvert::ALL_INTO_ONE;
    RunAll();
    const auto output = Folder() / "one.tif";
    EXPECT_EQ(Read(output).pages, 3);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "two.tif"));
    // Compared with the time read back from two.png and not with the number stamped on it, so both
    // sides have passed through the file system.
    EXPECT_EQ(std::filesystem::last_write_time(output), std::filesystem::last_write_time(two));
}

// With a.jpg and a_2.jpg both taken, the search for a free name has to go on to a_3.jpg. The files
// in the way hold short texts, so any write to them would show.
TEST_F(BatchConvertTest, CollisionsFollowTheOverwriteMode)
{
    Add("a.png", kPng);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the run begins.
    std::ofstream(Folder() / "a.jpg") << "first";
    std::ofstream(Folder() / "a_2.jpg") << "second";
    tool->SetFormatCode(kJpg);
    tool->overwrite = CBatchConvert::RENAME;
    RunAll();
    EXPECT_EQ(Read(Folder() / "a_3.jpg").width, 24);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a.jpg"), "first");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a_2.jpg"), "second");
}

// b1 collides and is answered with 3; b2 collides too and must be skipped without a second
// question; b3 has nothing in its way and is converted. Each skipped file leaves one error line,
// hence two. No overwrite mode is set, so the test relies on the tool's initial mode being the one
// that asks.
TEST_F(BatchConvertTest, SkipAllHoldsForLaterFilesOnly)
{
    Add("b1.png", kPng);
    Add("b2.png", kPng);
    Add("b3.png", kPng);
    std::ofstream(Folder() / "b1.jpg") << "kept";
    std::ofstream(Folder() / "b2.jpg") << "kept";
    tool->SetFormatCode(kJpg);
    host.answers = {3};
    RunAll();
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b1.jpg"), "kept");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b2.jpg"), "kept");
    EXPECT_EQ(Read(Folder() / "b3.jpg").width, 24);
    EXPECT_EQ(tool->GetErrorList().size(), 2u);
}

// After the chmod only EXPECT checks follow, so a failed one still reaches the calls at the end
// that make both files writable again. Reading the output's width first shows that a whole picture
// was written and not just an empty file with the right marks.
TEST_F(BatchConvertTest, AReadOnlyHiddenSourceGivesAReadOnlyHiddenOutput)
{
    const auto source = Add("locked.png", kPng);
    ASSERT_TRUE(SetHiddenMark(source.u16string(), true));
    ::chmod(source.c_str(), 0444);
    tool->SetFormatCode(kJpg);
    RunAll();
    const auto output = Folder() / "locked.jpg";
    EXPECT_EQ(Read(output).width, 24);
    EXPECT_TRUE(HasHiddenMark(output.u16string()));
    EXPECT_NE(GetFileAttributesW(output.u16string()) & FILE_ATTRIBUTE_READONLY, 0u);
    ::chmod(output.c_str(), 0644);
    ::chmod(source.c_str(), 0644);
}

// Source format and target format are the same and no output folder is set, so the output path is
// the source path. The file must still decode at its width of 32 afterwards, with no working file
// left beside it.
TEST_F(BatchConvertTest, ReplacingInPlaceKeepsOneWholeFile)
{
    const auto source = Add("same.jpg", kJpg, 1, 32);
    tool->SetFormatCode(kJpg);
    tool->overwrite = CBatchConvert::REPLACE;
    RunAll();
    EXPECT_EQ(Read(source).width, 32);
    EXPECT_TRUE(Leftovers(Folder()).empty());
    EXPECT_TRUE(tool->GetErrorList().empty());
}

// The source may be deleted only when both page files exist, and it is listed as removed once, not
// once for each page.
TEST_F(BatchConvertTest, OriginalsGoOnlyAfterAllTheirPages)
{
    const auto source = Add("two.tif", kTif, 2);
    tool->SetFormatCode(kPng);
    tool->replaceOriginals = 1;
    RunAll();
    EXPECT_TRUE(std::filesystem::exists(Folder() / "two_p1.png"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "two_p2.png"));
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_EQ(removed.GetCount(), 1);

    // A corrupt source is reported and its file stays as it was.
    const auto broken = Folder() / "broken.png";
    std::ofstream(broken) << "not a picture";
    CDirRefTable others;
    // A list of its own makes the corrupt file entry 0; the fixture's list still holds the TIFF
    // that the first run has deleted.
    others.Add(Entry(broken));
    CBatchConvert again(&host, &changed, &added, &removed, u"help.chm", &replaced);
    again.SetEntries(&others);
    again.SetFormatCode(kJpg);
    again.replaceOriginals = 1;
    // replaceOriginals is on here as well, so this covers the dangerous path: a conversion that
    // fails must return false, add one line, leave the source's bytes alone and create no output.
    EXPECT_FALSE(again.ConvertFile(0));
    EXPECT_EQ(again.GetErrorList().size(), 1u);
    EXPECT_EQ(orquil::test::ReadFile(broken), "not a picture");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "broken.jpg"));
}

// With nothing stored, LoadSettings takes the folder passed in by the caller. SaveSettings has no
// key argument and writes to the key given to LoadSettings, so loading has to come first. The
// second tool is offered /pictures again, yet must come up with the stored /elsewhere.
TEST_F(BatchConvertTest, SettingsRoundTripThroughTheRegistry)
{
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Test\\Convert";
    tool->LoadSettings(key, u"/pictures", &entries);
    EXPECT_EQ(tool->outputFolder, u"/pictures");
    EXPECT_EQ(tool->pageChoice, CBatchConvert::ALL_PAGES);
    tool->overwrite = CBatchConvert::RENAME;
    tool->SetFormatCode(kPng);
    tool->outputFolder = u"/elsewhere";
    tool->SaveSettings();
    CBatchConvert read(&host, &changed, &added, &removed, u"help.chm", &replaced);
    read.LoadSettings(key, u"/pictures", &entries);
    EXPECT_EQ(read.overwrite, CBatchConvert::RENAME);
    EXPECT_EQ(read.formatCode, kPng);
    EXPECT_EQ(read.outputFolder, u"/elsewhere");
}

TEST_F(BatchConvertTest, ARunEncodesWithTheFormatsSavedSettings)
{
    // A saved PNG block that differs from the encoder's defaults in its last byte.
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Test\\ConvertParams";
    // The loader hands over a raw array that the caller owns, hence the unique_ptr. The block's
    // length is not returned with it but worked out from the block by EncodeParamsSize.
    std::unique_ptr<std::uint8_t[]> defaults(LoadDefaultEncodeParams(kPng));
    ASSERT_TRUE(defaults);
    std::vector<std::uint8_t> saved(defaults.get(), defaults.get() + EncodeParamsSize(defaults.get()));
    ASSERT_GE(saved.size(), 8u);
    // Flipping the lowest bit changes the byte whatever its value, 0 to 1 or 1 to 0, so the saved
    // block can never equal the defaults and the comparison after the run cannot pass by accident.
    saved.back() ^= 1;
    ASSERT_EQ(WriteEncoderParamsValue(key.c_str(), u"BatchConvertEncoderParams", kPng, saved.data(), HKEY_CURRENT_USER),
              1);
    Add("saved.jpg", kJpg);
    // The test never calls LoadEncoderParams before this run, so finding the saved block
    // afterwards shows that the tool fetched it by itself for the format it was set to.
    tool->LoadSettings(key, Folder().u16string(), &entries);
    tool->SetFormatCode(kPng);
    RunAll();
    EXPECT_TRUE(std::filesystem::exists(Folder() / "saved.png"));
    EXPECT_EQ(tool->GetEncoderParams(), saved);
    // Another format drops the block and takes its own.
    tool->SetFormatCode(kJpg);
    // A block belongs to one format, so it must not survive a change of format. Only a PNG block
    // was stored under this key, so loading for JPEG has to give the encoder's defaults.
    EXPECT_TRUE(tool->GetEncoderParams().empty());
    tool->LoadEncoderParams();
    std::unique_ptr<std::uint8_t[]> jpeg(LoadDefaultEncodeParams(kJpg));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(tool->GetEncoderParams(),
              std::vector<std::uint8_t>(jpeg.get(), jpeg.get() + EncodeParamsSize(jpeg.get())));
}

// The disc object must exist before the run and stay alive through it. The folder is used because
// useOutputFolder is set along with outputFolder. Comparing the whole error list also proves that
// there is exactly one line, naming the output photo.png and not the source photo.jpg.
TEST_F(BatchConvertTest, AnOutputOntoAnOpticalDiscIsRefusedWithALineThatSaysSo)
{
    Add("photo.jpg", kJpg);
    const batchtest::OpticalDiscAt disc(Folder() / "disc");
    tool->SetFormatCode(kPng);
    tool->useOutputFolder = 1;
    tool->outputFolder = (Folder() / "disc").u16string();
    RunAll();
    EXPECT_FALSE(std::filesystem::exists(Folder() / "disc" / "photo.png"));
    EXPECT_EQ(tool->GetErrorList(), std::vector<std::u16string>{batchtest::OpticalDiscAt::Line(u"photo.png", u" - ")});
}

// BMP has no place for EXIF, so the first tagged JPEG raises the question. Its answer has to cover
// the second JPEG silently, while the PNG without EXIF is converted as usual. If the tagging had
// not worked, the count of questions would show it.
TEST_F(BatchConvertTest, NoToAllOnLosingExifSkipsEveryFileThatHasIt)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const auto first = Add("first.jpg", kJpg);
    const auto second = Add("second.jpg", kJpg);
    Add("plain.png", kPng);
    // Without -overwrite_original, exiftool would leave a backup copy of each picture in the test
    // folder.
    for (const auto& path : {first, second})
        orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-Make=Camera", path.string()});
    // The format code packs its letters from the lowest byte up: 'B' is 0x42, 'M' 0x4D and 'P'
    // 0x50, which gives 0x504D42.
    const std::uint32_t bmp = 'B' | ('M' << 8) | ('P' << 16);
    tool->SetFormatCode(bmp);
    tool->keepMetadata = 1;
    host.answers = {3}; // no to all
    RunAll();
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "first.bmp"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "second.bmp"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "plain.bmp"));
    EXPECT_EQ(tool->GetErrorList().size(), 2u);
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

/// The text of the EXIF element of the tag on the file's first page; nullopt when it has none.
std::optional<std::string> WrittenExifText(const std::filesystem::path& path, std::uint16_t tag)
{
    Image image(path.u16string().c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return std::nullopt;
    // The list is the caller's to free, through its own release function. The item found below
    // points into it, so the text is copied into a string before the list goes.
    std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> list(image.GetPageMetadataList(0));
    const ExifMetadataItem* item = list ? FindExifTag(GetExifChain(list.get()), tag) : nullptr;
    if (item == nullptr)
        return std::nullopt;
    // EXIF stores a value of at most four bytes in the entry itself and a longer one elsewhere. A
    // lens name of 17 characters has 18 bytes with its terminator and so takes the second branch.
    const auto* bytes = item->count <= 4 ? item->value.inlineBytes : item->value.bytes;
    // strnlen stops at the terminator or after count bytes, whichever comes first, so a value
    // stored without a terminator is not read past its end.
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), item->count));
}

TEST_F(BatchConvertTest, TheLensTheCatalogueKnowsIsWrittenWhereTheExifNamesNone)
{
    // The catalogue holds a lens model (as a maker note gives it) that the file's EXIF lacks.
    orquil::test::TestCatalogVolume volume(Folder());
    // The catalogue outlives the entries over it.
    struct Drop {
        // Being declared after the volume, this guard is destroyed before it, also when an ASSERT
        // leaves the test early. The fixture's own members would otherwise outlive the catalogue
        // and still hold its entries.
        std::function<void()> drop;
        ~Drop() { drop(); }
    } drop{[this] { DropEntries(); }};
    CDataManager& data = volume.Manager();
    const auto pictures = Pictures();
    const DirEntryRefCountPtr folder = CataloguePictures(data);
    ASSERT_FALSE(folder.IsNull());
    struct Case {
        const char* name;
        const char16_t* lens;
    };
    for (const Case& c : {Case{"with-lens", u"EF 50mm f/1.8 STM"}, Case{"no-lens", nullptr}}) {
        const auto path = pictures / (std::string(c.name) + ".png");
        ASSERT_TRUE(WriteImage(path, kPng, 24, 16));
        const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(path.u16string(), folder);
        ASSERT_FALSE(entry.IsNull());
        entry->GetAssetID(2);
        // Only the first case gets a lens in its catalogue slot. The second shows that an unknown
        // lens leaves the tag out of the output instead of writing an empty one.
        if (c.lens != nullptr)
            ASSERT_TRUE(entry->SetMetadata(kLensModelSlot,
                                           MetadataValue(data.GetMetadataHandler()->GetField(kLensModelSlot),
                                                         std::u16string_view(c.lens)),
                                           0, true));
        entries.Add(entry);
    }
    tool->SetFormatCode(kJpg);
    tool->keepMetadata = 1;
    RunAll();
    EXPECT_TRUE(tool->GetErrorList().empty());
    EXPECT_EQ(WrittenExifText(pictures / "with-lens.jpg", 0xA434), std::optional<std::string>("EF 50mm f/1.8 STM"));
    // WrittenExifText also gives nullopt for a file it cannot read, so the output's existence is
    // checked before the missing tag counts as a result.
    EXPECT_TRUE(std::filesystem::exists(pictures / "no-lens.jpg"));
    EXPECT_EQ(WrittenExifText(pictures / "no-lens.jpg", 0xA434), std::nullopt);
}

#ifdef ID_DCRAW_PLUGIN_PATH
/// Colour folders of the test's own, holding the working-space profiles under their names, for
/// as long as it lives.
class ScopedColourFolders {
public:
    // The folders are switched even when a profile could not be written, so a test has to check ok
    // before it relies on them.
    explicit ScopedColourFolders(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        ok = orquil::test::WriteSRGBProfile(folder / "sRGB Color Space Profile.icm") &&
             orquil::test::WriteRgbProfile(folder / "AdobeRGB1998.icc", orquil::test::kAdobeRGB) &&
             orquil::test::WriteRgbProfile(folder / "ProPhoto.icm", orquil::test::kProPhoto);
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{folder}, {}});
    }
    // Goes back to no override at all and not to an earlier one, so two of these must not be
    // nested: the end of the inner one would also undo the outer.
    ~ScopedColourFolders() { orquil::color::SetColorProfileFolders(std::nullopt); }
    bool ok = false;
};

/// The description of the profile embedded in the file; empty when it carries none.
std::u16string EmbeddedProfileDescription(const std::filesystem::path& path, const std::filesystem::path& scratch)
{
    // The profile is saved to the scratch path because GetProfileDescription reads from a file. An
    // unreadable picture gives an empty text too, so a caller should expect a description that is
    // not empty.
    Image image(path.u16string().c_str(), 0);
    if (image.ReadAllPageInfo() != 0 || !image.HasColorProfile() ||
        !image.SaveColorProfile(scratch.u16string().c_str()))
        return {};
    std::u16string description;
    GetProfileDescription(scratch.u16string(), description);
    return description;
}

TEST_F(BatchConvertTest, ADevelopedRawFileEmbedsTheProfileItsPixelsWereDevelopedInto)
{
    // The settings' own output space, and the user's default output space for settings that name
    // none: the written file says which one the develop render converted into.
    struct Case {
        const char* name;
        const char16_t* settingsProfile;
        const char16_t* defaultSpace;
        const char16_t* description;
    };
    for (const Case& c : {Case{"adobe", u"AdobeRGB1998.icc", nullptr, u"Adobe RGB (1998)"},
                          Case{"prophoto", nullptr, u"ProPhoto.icm", u"ProPhoto RGB"}}) {
        SCOPED_TRACE(c.name);
        ScopedColourFolders colours(Folder() / "colour");
        ASSERT_TRUE(colours.ok);
        const orquil::test::ScopedDefaultOutputSpace defaultSpace(c.defaultSpace);
        std::u16string settings = orquil::test::DevelopedShotSettings(true);
        // The name is put into a second string, which then replaces the settings. The other case
        // skips this, so its settings name no space and the default has to decide.
        if (c.settingsProfile != nullptr) {
            std::u16string named;
            ASSERT_EQ(SetColorProfileNameInSettingsText(settings, named, c.settingsProfile), 1);
            settings = named;
        }
        const auto dng = Folder() / (std::string(c.name) + ".dng");
        const DirEntryRefCountPtr entry = DevelopedRaw(dng, settings);
        ASSERT_TRUE(entry);
        // Each round hands the shared tool a list with just its own file, so the run does not
        // convert the earlier case again.
        CDirRefTable one;
        one.Add(entry);
        tool->SetEntries(&one);
        // The developer is set through a free function and would stay set for later tests. The
        // guard clears it at the end of each round, also when an ASSERT returns early.
        SetPictureDeveloper(&DevelopDecodedPicture);
        struct Restore {
            ~Restore() { SetPictureDeveloper(nullptr); }
        } restore;
        tool->SetFormatCode(kJpg);
        tool->keepMetadata = 1;
        RunAll();
        EXPECT_TRUE(tool->GetErrorList().empty());
        EXPECT_EQ(EmbeddedProfileDescription(Folder() / (std::string(c.name) + ".jpg"), Folder() / "embedded.icc"),
                  std::u16string(c.description));
        // The reader a view asks names the same space.
        const std::u16string read = RawPictureProfilePath(settings, SaverEntryPtr());
        EXPECT_EQ(std::filesystem::path(read).filename().u16string(), RawOutputProfileName(settings));
        EXPECT_EQ(std::filesystem::path(read).parent_path(), Folder() / "colour");
    }
}

TEST_F(BatchConvertTest, ARawFileIsConvertedAsItWasDeveloped)
{
    // A camera RAW file with exposure, white balance, a crop and a straightening kept for it: the
    // converted picture is the developed one the viewer shows, not the decoder's plain rendering.
    const auto dng = Folder() / "shot.dng";
    const std::u16string settings = orquil::test::DevelopedShotSettings(true);
    const DirEntryRefCountPtr entry = DevelopedRaw(dng, settings);
    ASSERT_TRUE(entry);
    entries.Add(entry);
    SetPictureDeveloper(&DevelopDecodedPicture);
    struct Restore {
        ~Restore() { SetPictureDeveloper(nullptr); }
    } restore;

    // The expected picture is made without the batch tool: the same file is decoded with the same
    // settings. Anything deeper than 32 bits is brought down to 24, since the comparison at the
    // end works on bytes.
    Image shown(dng.u16string().c_str(), 0);
    shown.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    ASSERT_TRUE(shown.Decode(WholePageRequest()));
    CDIBPtr expected = shown.GetPageBestDIB(0);
    ASSERT_TRUE(expected.IsValid());
    if (expected->GetBitCount() > 32)
        expected = Convert48To24(expected, nullptr, nullptr);
    // Guards the test itself: if the developed width equalled the plain one, a conversion that
    // ignored the settings could pass the size checks.
    ASSERT_NE(expected->GetWidth(), Read(dng).width) << "the crop makes the developed picture smaller";

    tool->SetFormatCode(kPng);
    RunAll();
    EXPECT_TRUE(tool->GetErrorList().empty());
    Image written((Folder() / "shot.png").u16string().c_str(), 0);
    ASSERT_TRUE(written.Decode(WholePageRequest()));
    CDIBPtr converted = written.GetPageDIB(-1);
    ASSERT_TRUE(converted.IsValid());
    if (converted->GetBitCount() > 32)
        converted = Convert48To24(converted, nullptr, nullptr);
    // Size and depth are asserted first because a byte comparison means nothing for pictures of
    // different shape. PNG is lossless, so the allowed mean of 1.0 per byte is only there for
    // differences between the two renderings.
    ASSERT_EQ(converted->GetWidth(), expected->GetWidth());
    ASSERT_EQ(converted->GetHeight(), expected->GetHeight());
    ASSERT_EQ(converted->GetBitCount(), 24);
    EXPECT_LE(orquil::test::MeanByteDifference(converted, expected), 1.0);
}
#endif

// The page index counts from zero and is shown from one, padded to the digits of the page count: 9
// pages need one digit, 12 need two, so index 0 gives _p1 or _p01. The padding keeps the files in
// page order when sorted by name.
TEST(BatchConvertNames, PageSuffixesPadToThePageCount)
{
    EXPECT_EQ(PageSuffix(0, 9), u"_p1");
    EXPECT_EQ(PageSuffix(0, 12), u"_p01");
    EXPECT_EQ(PageSuffix(11, 12), u"_p12");
}

} // namespace
