// The program's import host over a real catalogue and the standard codec plug-in: a run puts the
// files into the catalogue with the template's caption, keywords, category and date, writes the
// IPTC fields into the files, and turns pictures upright by their orientation.

#include "ImportTestSupport.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "core/RegistrySettings.h"
#include "filemodel/browse/BrowseServices.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "import/CImportFileList.h"
#include "import/CImporter.h"
#include "import/dialog/CImportDialog.h"
#if defined(ORQUIL_TEST_ACQUIRE)
#include "import/acquire/AcquireProgram.h"
#endif
#include "import/dialog/CImportMetadataHost.h"
#include "import/dialog/CImportSmallDlg.h"
#include "import/dialog/COfflinePropertyPane.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "core/ThreadLib.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"
#include "imageio/CMetadataLibWrapper.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataTagTables.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QComboBox>
#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using orquil::importdialog::CImportMetadataHost;
using orquil::test::RunProgram;
using orquil::test::U16Path;

namespace {

// Reads one tag with exiftool, as an independent witness of what was written into the file. With
// -s3 the value is printed without its name, so cutting the line end leaves the bare value.
// Several entries of a list tag come back joined by a comma and a blank.
std::string FileTag(const fs::path& file, const char* tag)
{
    std::string out = RunProgram({"/usr/bin/exiftool", "-s3", std::string("-") + tag, file.string()});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Makes the parent folders as needed and saves a plain JPEG. The ASSERT inside leaves this helper,
// not the calling test, so a failed save is recorded while the test runs on.
void WriteJpeg(const fs::path& path, int width, int height)
{
    fs::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A dark left half shows which way the pixels were turned.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPEG", 95));
}

// Reports width and height as the pixels are stored. With auto transform off, an orientation tag
// cannot pass for turned pixels.
QSize StoredSize(const fs::path& path)
{
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(false);
    return reader.size();
}

// Gives each test a new catalogue in a temporary folder. The pictures live under m_volume, inside
// that folder. m_data is borrowed from m_catalog and is valid from SetUp until TearDown.
class ImportCatalogueHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        orquil::test::LoadImportStrings();
        m_catalog = std::make_unique<orquil::test::TestCatalogVolume>(m_dir.path());
        m_data = &m_catalog->Manager();
        m_volume = m_dir.path() / "volume";
    }
    // Closes the catalogue before the members go, while the plug-ins and the temporary folder it
    // was built on still exist.
    void TearDown() override { m_catalog.reset(); }

    DirEntryRefCountPtr Entry(const fs::path& path) { return m_data->GetDirEntryFromPathString(U16Path(path), {}); }

    orquil::test::ScopedTempDir m_dir;
    orquil::test::DecoderPlugIns m_plugIns;
    std::unique_ptr<orquil::test::TestCatalogVolume> m_catalog;
    CDataManager* m_data = nullptr;
    fs::path m_volume;
};

// Fills a file's metadata record by hand, runs the importer directly, then looks for each value
// where it should have arrived: in the catalogue, in the imported file, or in the backup folder.
TEST_F(ImportCatalogueHost, ARunCataloguesTheFilesWithTheTemplatesCaptionKeywordsCategoryAndIptcFields)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    const fs::path source = m_volume / "card";
    const fs::path destination = m_volume / "Pictures";
    WriteJpeg(source / "a.jpg", 48, 32);
    WriteJpeg(source / "b.jpg", 48, 32);
    std::int64_t rootId = 0;
    std::int64_t trips = 0;
    std::uint32_t attributes = 0;
    ASSERT_TRUE(m_data->GetCategoryManager()->AddCategory(nullptr, u"Trips", 17213, rootId, trips, attributes));
    // The new id is compared with the imported file's category later, so a zero here would make
    // that comparison meaningless.
    ASSERT_NE(trips, 0);

    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    auto list = std::make_unique<CImportFileList>(session.get());
    // Taken before the list is moved into the session. The session then owns the list, and this
    // pointer stays good as long as the session keeps it.
    CImportFileList* files = list.get();
    session->SetFileList(std::move(list));
    session->destinationFolder = U16Path(destination);
    session->backupFolder = U16Path(m_volume / "Backup");
    session->dateMode = 2;
    // The third number is the weekday, so this is 14 June 2025, 09:30. Mode 2 makes the run use
    // this date instead of one from the file.
    session->fixedDate = SYSTEMTIME{2025, 6, 0, 14, 9, 30, 0, 0};
    files->CheckAll(true);
    // Leaves the second row out; the check that b.jpg was not copied depends on it being that row.
    files->SetItemChecked(1, false);
    CMetadataHandler* handler = m_data->GetMetadataHandler();
    // A reference into the list, so the values set below are the ones the importer will find for
    // the first file.
    CImportFileMetadata& record = *files->GetItemMetadata(0);
    MetadataValue caption;
    caption.SetString(handler->GetField(19), u"Harbour at dawn");
    record.SetValue(caption, u"");
    MetadataValue keywords;
    keywords.SetKeywords(handler->GetField(22), {}, nullptr);
    // The keyword value itself is empty and the words come as text beside it. The text is split at
    // the semicolon, which is why two keywords, sand and sea, are expected in the catalogue.
    record.SetValue(keywords, u"sea; sand");
    MetadataValue city;
    city.SetString(handler->GetField(496), u"Nice");
    record.SetValue(city, u"");
    MetadataValue tagged;
    tagged.SetInt(handler->GetField(24), 1);
    record.SetValue(tagged, u"");
    MetadataValue author;
    author.SetString(handler->GetField(17), u"Ann");
    record.SetValue(author, u"");
    MetadataValue iptcWords;
    iptcWords.SetStringList(handler->GetField(488), {});
    // Also given as text, here with a comma. These words end up in the file's XMP subject, apart
    // from the catalogue keywords set above.
    record.SetValue(iptcWords, u"boat, quay");
    record.SetCategoryIDs({trips});

    CImportMetadataHost host(handler, m_data);
    CImporter importer(session, &host);
    // The run is finished when this returns, so the checks can follow without waiting.
    importer.Run();
    const fs::path imported = destination / "a.jpg";
    ASSERT_TRUE(fs::exists(imported));
    EXPECT_FALSE(fs::exists(destination / "b.jpg"));

    // The catalogue: a fresh look at the file.
    DirEntryRefCountPtr entry = Entry(imported);
    ASSERT_FALSE(entry.IsNull());
    EXPECT_TRUE(entry->IsCataloged());
    // Its thumbnail is in the catalogue already.
    std::int32_t exists = 0;
    // The return value says that the question could be answered; the answer itself is in exists,
    // and both are checked.
    EXPECT_EQ(CDatabaseRequestManager::Global().DoesThumbnailExist(&m_data->GetCatalogGateway()->GetHandle(), 2,
                                                                   entry->GetAssetID(1), &exists),
              orquil::browse::kCatalogSuccess);
    EXPECT_NE(exists, 0);
    std::u16string text;
    EXPECT_TRUE(entry->GetCaption(text, 0));
    EXPECT_EQ(text, u"Harbour at dawn");
    MetadataValue stored;
    ASSERT_TRUE(entry->GetMetadata(24, stored, 0, false));
    std::int32_t on = 0;
    EXPECT_TRUE(stored.GetInt(on));
    EXPECT_EQ(on, 1);
    ASSERT_TRUE(entry->GetMetadata(17, stored, 0, false));
    stored.GetDisplayText(text);
    EXPECT_EQ(text, u"Ann");
    std::vector<MetadataIDEntry> held;
    ASSERT_TRUE(m_data->GetCategoryManager()->GetCategoryStatusList({entry}, held));
    // Exactly one entry: the run must add the chosen category and no other.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].id, trips);
    held.clear();
    ASSERT_TRUE(m_data->GetKeywordManager()->GetKeywordStatusList({entry}, held));
    std::vector<std::u16string> names;
    for (const MetadataIDEntry& keyword : held) {
        KeywordRecord info;
        ASSERT_TRUE(m_data->GetKeywordManager()->GetKeywordInfo(keyword.id, info));
        names.push_back(info.NAME);
    }
    // Sorted so that the test does not depend on the order in which the catalogue hands back its
    // keywords.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::u16string>({u"sand", u"sea"}));
    // The fixed date is the catalogue's date, as it stands.
    MetadataValue date;
    ASSERT_TRUE(entry->GetMetadata(18, date, 0, false));
    std::int64_t ticks = 0;
    ASSERT_TRUE(date.GetInt64(ticks));
    // The date is one 64-bit count, while FILETIME wants two halves. A count of 0x0000000123456789
    // would give 0x23456789 as the low part and 1 as the high part. The cast to unsigned comes
    // first so the shift brings in no sign bits.
    FILETIME stamp{static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu),
                   static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
    SYSTEMTIME shown{};
    ASSERT_TRUE(FileTimeToSystemTime(&stamp, &shown));
    EXPECT_EQ(shown.wYear, 2025);
    EXPECT_EQ(shown.wMonth, 6);
    EXPECT_EQ(shown.wDay, 14);
    // FileTimeToSystemTime applies no time zone, so 9 here means that the hour was stored as
    // given, without a shift to or from UTC.
    EXPECT_EQ(shown.wHour, 9);

    // The backup copy stands outside the catalogue.
    ASSERT_TRUE(fs::exists(m_volume / "Backup" / "a.jpg"));
    DirEntryRefCountPtr backupFolder = Entry(m_volume / "Backup");
    ASSERT_FALSE(backupFolder.IsNull());
    EXPECT_TRUE(backupFolder->IsOutsideCatalog(0, true));
    DirEntryRefCountPtr backupCopy = Entry(m_volume / "Backup" / "a.jpg");
    ASSERT_FALSE(backupCopy.IsNull());
    EXPECT_FALSE(backupCopy->IsCataloged());

    // The file: its IPTC fields, the list as its words.
    EXPECT_EQ(FileTag(imported, "XMP:City"), "Nice");
    EXPECT_EQ(FileTag(imported, "XMP:Subject"), "boat, quay");
}

// Goes the way a user does: picks a stored template, ticks a category, unchecks one picture and
// starts the import from the dialog. The import outlives the dialog, so the test waits on the
// status window before it looks at the results.
TEST_F(ImportCatalogueHost, TheDialogsTemplateAndTickedCategoryReachTheCatalogueAndTheFileOfEveryCheckedPicture)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    ThreadLib::Initialize(31, 0);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService promptScope{&prompts};
    const std::u16string key = u"Software\\ImportCatalogueHostTest";
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Software");
        settings.DeleteSubKey(u"ImportCatalogueHostTest");
        CRegistrySettings templ;
        // The template's name is the last part of its key, which is how Harbour comes to be found
        // in the dialog's combo. It must be stored before the dialog is built, under the same key
        // path the context carries.
        templ.Open(HKEY_CURRENT_USER, (key + u"\\BatchSetMetadata\\Templates\\Harbour").c_str());
        templ.WriteString(u"BatchSetMetadataCaption", u"Morning at the harbour");
        templ.WriteString(u"BatchSetMetadataKeywords", u"sea; boats");
        templ.WriteString(u"BatchSetMetadataIptcCity", u"Nice");
    }
    std::int64_t rootId = 0;
    std::int64_t trips = 0;
    std::uint32_t attributes = 0;
    ASSERT_TRUE(m_data->GetCategoryManager()->AddCategory(nullptr, u"Trips", 17213, rootId, trips, attributes));
    const fs::path source = m_volume / "card";
    const fs::path destination = m_volume / "Pictures";
    WriteJpeg(source / "one.jpg", 48, 32);
    WriteJpeg(source / "two.jpg", 48, 32);
    WriteJpeg(source / "three.jpg", 48, 32);
    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    session->sourceRoot = U16Path(source);
    session->SetFileList(std::make_unique<CImportFileList>(session.get()));

    // The engine and the host are handed on as plain pointers, so they stand outside the dialog's
    // block and live until the end of the test, past the import.
    CBackgroundEngine engine;
    CImportMetadataHost host(m_data->GetMetadataHandler(), m_data);
    orquil::importdialog::ImportDialogContext context;
    context.keyPath = key;
    context.engine = &engine;
    context.host = &host;
    context.data = m_data;
    // A QPointer turns null when the window is deleted, so the waits below can tell a closed
    // window from one still open.
    QPointer<orquil::importdialog::CImportSmallDlg> window;
    {
        orquil::importdialog::CImportDialog dialog(session, context);
        dialog.DestinationCombo()->setEditText(QString::fromStdU16String(U16Path(destination)));
        QComboBox* templates = dialog.MetadataCombo();
        const int harbour = templates->findText(QStringLiteral("Harbour"));
        // findText gives -1 when there is no such entry. Entry 0 is refused as well, so the
        // template has to stand below the first one.
        ASSERT_GT(harbour, 0);
        templates->setCurrentIndex(harbour);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so it is sent by hand.
        Q_EMIT templates->activated(harbour);
        orquil::importdialog::COfflinePropsCategoriesDlg* categories = dialog.PropertyPane()->GetCategoriesPage();
        ASSERT_NE(categories->FindItem(trips), nullptr);
        categories->ClickTick(categories->FindItem(trips));
        // two.jpg stays where it is.
        for (int row = 0; row < session->GetFileList()->GetItemCount(); ++row)
            if (session->GetFileList()->GetItemFileName(row) == u"two.jpg")
                static_cast<CImportFileList*>(session->GetFileList())->SetItemChecked(row, false);
        ASSERT_TRUE(dialog.StartImport());
        // Fetched while the dialog still exists; the dialog is destroyed at the end of this block
        // and the import goes on.
        window = dialog.GetStatusWindow();
    }
    // Keeps events running until the import reports its end. A window that has already gone counts
    // as finished too, so the wait cannot hang on it.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window.isNull() || window->IsFinished(); }));
    EXPECT_TRUE(fs::exists(destination / "one.jpg"));
    EXPECT_FALSE(fs::exists(destination / "two.jpg"));
    for (const char* name : {"one.jpg", "three.jpg"}) {
        SCOPED_TRACE(name);
        DirEntryRefCountPtr entry = Entry(destination / name);
        ASSERT_FALSE(entry.IsNull());
        ASSERT_TRUE(entry->IsCataloged());
        std::u16string caption;
        EXPECT_TRUE(entry->GetCaption(caption, 0));
        EXPECT_EQ(caption, u"Morning at the harbour");
        std::vector<MetadataIDEntry> held;
        ASSERT_TRUE(m_data->GetCategoryManager()->GetCategoryStatusList({entry}, held));
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].id, trips);
        held.clear();
        ASSERT_TRUE(m_data->GetKeywordManager()->GetKeywordStatusList({entry}, held));
        // The template's "sea; boats" makes two keywords on each picture.
        EXPECT_EQ(held.size(), 2u);
        EXPECT_EQ(FileTag(destination / name, "XMP:City"), "Nice");
    }
    if (window)
        window->SecondButton()->click();
    // Waits until the window is really deleted, so nothing of it is left when the engine, host and
    // session go out of scope.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window.isNull(); }));
    // The tree holder is shared beyond this test, so it is emptied before TearDown closes the
    // catalogue.
    GetCategoryTreeHolder().Reset();
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, u"Software");
    settings.DeleteSubKey(u"ImportCatalogueHostTest");
}

// Imports one picture with a date taken and one without under date mode 0, then compares the dates
// the catalogue holds. The camera's clock time must arrive unchanged, with no time zone applied.
TEST_F(ImportCatalogueHost, TheDateTakenBecomesTheCatalogueDateAsTheCameraShowedIt)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    const fs::path source = m_volume / "card";
    WriteJpeg(source / "shot.jpg", 48, 32);
    WriteJpeg(source / "plain.jpg", 48, 32);
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2024:05:06 07:08:09",
                (source / "shot.jpg").string()});
    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    auto list = std::make_unique<CImportFileList>(session.get());
    list->CheckAll(true);
    session->SetFileList(std::move(list));
    session->destinationFolder = U16Path(m_volume / "Pictures");
    session->dateMode = 0;
    CImportMetadataHost host(m_data->GetMetadataHandler(), m_data);
    FILETIME none{};
    // Shows that plain.jpg really has no date taken, so its catalogue date further down must come
    // from somewhere else.
    EXPECT_FALSE(host.GetExifDate(U16Path(source / "plain.jpg"), none));
    CImporter importer(session, &host);
    importer.Run();
    // Reads the catalogue date of a file as calendar fields. If the entry, the field or the number
    // is missing, the result stays all zero, so the year checks below fail instead of working on a
    // stale value.
    const auto catalogueDate = [this](const fs::path& file) {
        SYSTEMTIME shown{};
        MetadataValue date;
        std::int64_t ticks = 0;
        DirEntryRefCountPtr entry = Entry(file);
        if (!entry.IsNull() && entry->GetMetadata(18, date, 0, false) && date.GetInt64(ticks)) {
            FILETIME stamp{static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu),
                           static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
            FileTimeToSystemTime(&stamp, &shown);
        }
        return shown;
    };
    const SYSTEMTIME taken = catalogueDate(m_volume / "Pictures" / "shot.jpg");
    EXPECT_EQ(taken.wYear, 2024);
    EXPECT_EQ(taken.wMonth, 5);
    EXPECT_EQ(taken.wDay, 6);
    EXPECT_EQ(taken.wHour, 7);
    EXPECT_EQ(taken.wMinute, 8);
    // Without a date taken the file's own time counts.
    EXPECT_GT(catalogueDate(m_volume / "Pictures" / "plain.jpg").wYear, 2000);
}

// Runs each case on a new 48 by 32 picture. Orientations 6 and 8 mean a quarter turn and swap the
// sides to 32 by 48; 3 is a half turn and keeps them. Without a tag, ReadOrientation gives 0 and
// RotateFile returns false.
TEST_F(ImportCatalogueHost, PicturesTurnUprightByTheirOrientationAndAFileWithoutOneStaysAsItWas)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    CImportMetadataHost host(m_data->GetMetadataHandler(), m_data);
    struct Case {
        int orientation; // 0: no tag
        int angle;       // as the run asks: 0 upright by the tag, else degrees
        bool turned;
        QSize size;
    };
    const Case cases[] = {
        {6, 0, true, QSize(32, 48)},  {8, 0, true, QSize(32, 48)}, {3, 0, true, QSize(48, 32)},
        {6, 90, true, QSize(32, 48)}, {0, 0, false, QSize(48, 32)},
    };
    int index = 0;
    for (const Case& test : cases) {
        // The index goes up here, so the failure messages below count from 1: a failure on
        // turn0.jpg prints 1.
        const fs::path file = m_volume / ("turn" + std::to_string(index++) + ".jpg");
        WriteJpeg(file, 48, 32);
        if (test.orientation != 0)
            RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original",
                        "-Orientation#=" + std::to_string(test.orientation), file.string()});
        EXPECT_EQ(host.ReadOrientation(U16Path(file)), test.orientation) << index;
        // Measured after exiftool has written the tag, since that changes the size as well. For
        // the untagged case it must be the same after the call.
        const auto before = fs::file_size(file);
        EXPECT_EQ(host.RotateFile(U16Path(file), test.angle), test.turned) << index;
        EXPECT_EQ(StoredSize(file), test.size) << index;
        if (!test.turned) {
            EXPECT_EQ(fs::file_size(file), before) << index;
        }
        if (test.turned && test.angle == 0) {
            // Once the pixels are upright the tag has to say so; if it still said 6, a viewer
            // would turn the picture a second time.
            EXPECT_EQ(host.ReadOrientation(U16Path(file)), 1) << index;
        }
    }
}

// Builds a template from the camera model's token and a two-digit counter, checks the name the
// dialog previews, then runs the importer and checks the names on disk. Two files with different
// models show that the value is taken per file.
TEST_F(ImportCatalogueHost, RenameTemplatesFillTheirFieldTokensFromEachFileInThePreviewAndTheRun)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    const fs::path source = m_volume / "card";
    const fs::path destination = m_volume / "Pictures";
    WriteJpeg(source / "IMG_0001.jpg", 48, 32);
    WriteJpeg(source / "IMG_0002.jpg", 48, 32);
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:Model=Cam X", (source / "IMG_0001.jpg").string()});
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:Model=Cam Y", (source / "IMG_0002.jpg").string()});
    // The camera model's token, as the template editor inserts it.
    CMetadataHandler& handler = *m_data->GetMetadataHandler();
    std::int32_t model = -1;
    // 0x0110 is the EXIF tag for the camera model. The slot found for it in the program's own
    // table is what the names below must lead back to.
    ASSERT_NE(handler.GetMetadataLibWrapper().FindSlotForTag(kTagKindExif, 0x0110, model), 0);
    std::u16string field;
    handler.GetFieldName(model, field);
    std::u16string token;
    // Tries the groups in turn and keeps the first whose name, together with the field's name,
    // finds the same slot again. The token then has the form <group:field>, in the program's own
    // wording rather than a fixed text.
    for (int group = 0; group < 64 && token.empty(); ++group) {
        std::u16string name;
        handler.GetGroupName(group, name);
        if (!name.empty() && handler.FindTagByName(name, field) == model)
            token = u"<" + name + u":" + field + u">";
    }
    ASSERT_FALSE(token.empty());

    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    session->SetFileList(std::make_unique<CImportFileList>(session.get()));
    CBackgroundEngine engine;
    CImportMetadataHost host(&handler, m_data);
    orquil::importdialog::ImportDialogContext context;
    context.keyPath = u"Software\\ImportCatalogueHostRename";
    context.engine = &engine;
    context.host = &host;
    context.data = m_data;
    context.renameTemplates[u"Body"] = TRenameTemplate{1, u"Body", token + u"_##", 0};
    {
        orquil::importdialog::CImportDialog dialog(session, context);
        dialog.show();
        dialog.RenameCheck()->setChecked(true);
        dialog.RenameCombo()->setCurrentIndex(dialog.RenameCombo()->findData(QStringLiteral("Body")));
        // The preview shows the first picture: its model, the underscore, the counter as 01 for
        // ##, and the file's own extension.
        EXPECT_EQ(dialog.RenamePreview()->text(), QStringLiteral("Cam X_01.jpg"));
    }
    // The run, after the dialog has gone, names each file by its own value.
    session->destinationFolder = U16Path(destination);
    // Set on the session directly, since this run does not go through the dialog. The counter
    // moves on with each file, so the second one is expected as 02.
    session->renameTemplate = token + u"_##";
    static_cast<CImportFileList*>(session->GetFileList())->CheckAll(true);
    CImporter importer(session, &host);
    importer.Run();
    EXPECT_TRUE(session->GetErrors().empty());
    EXPECT_TRUE(fs::exists(destination / "Cam X_01.jpg"));
    EXPECT_TRUE(fs::exists(destination / "Cam Y_02.jpg"));

#if defined(ORQUIL_TEST_ACQUIRE)
    // The acquire wizard names its saved files by the same expansion.
    const orquil::acquire::AcquireWizardServices acquire =
        orquil::acquire::MakeProgramAcquireServices(u"Software\\ImportCatalogueHostRename", m_data, {});
    ASSERT_TRUE(acquire.session.tokens);
    // tokens takes a file and gives back a function that expands a template for that file. Text
    // outside the token, here " scan", is kept as it is.
    EXPECT_EQ(acquire.session.tokens(U16Path(destination / "Cam Y_02.jpg"))(token + u" scan"), u"Cam Y scan");
    // The templates offered when none is stored name a scan by its file's date and a device's
    // picture by its date taken, each followed by a counter.
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:DateTimeOriginal=2019:06:05 10:11:12",
                (destination / "Cam X_01.jpg").string()});
    for (const std::u16string& offered : {acquire.defaultTemplate, acquire.deviceTemplate}) {
        SCOPED_TRACE(QString::fromStdU16String(offered).toStdString());
        ASSERT_TRUE(offered.size() > 7 && offered.starts_with(u"<") && offered.ends_with(u">_####"));
        // Cuts the opening bracket and the six characters of ">_####", seven in all. A template
        // <A:B>_#### has 10 characters and leaves the 3 of A:B.
        const std::u16string named = offered.substr(1, offered.size() - 7);
        // Split at the last colon, so a group name may hold a colon itself.
        const std::size_t colon = named.rfind(u':');
        ASSERT_NE(colon, std::u16string::npos);
        EXPECT_GE(handler.FindTagByName(named.substr(0, colon), named.substr(colon + 1)), 0) << "a field of the table";
        const std::u16string filled = acquire.session.tokens(U16Path(destination / "Cam X_01.jpg"))(offered);
        // The field must be replaced by some text while the counter marks stay for a later step.
        // More than five characters means that something stands in front of "_####".
        EXPECT_TRUE(filled.ends_with(u"_####") && !filled.starts_with(u"<") && filled.size() > 5)
            << QString::fromStdU16String(filled).toStdString();
    }
    EXPECT_NE(acquire.defaultTemplate, acquire.deviceTemplate);
    // The year 2019 was written only as the picture's date taken a moment ago, so finding it shows
    // that the device template does not use the file's own time.
    EXPECT_NE(acquire.session.tokens(U16Path(destination / "Cam X_01.jpg"))(acquire.deviceTemplate).find(u"2019"),
              std::u16string::npos)
        << "the picture's date taken";
#endif
}

} // namespace
