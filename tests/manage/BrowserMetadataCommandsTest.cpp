// The Manage frame's metadata commands and its file exchange over files on disk: tag toggle,
// removing metadata (a file that cannot be rewritten keeps its catalogue data), ".rpp" export and
// import, and the description file export.
#include "FrameCommandFixture.h"

#include "browser/CFileListController.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

constexpr UINT kToggleTag = 12021;
constexpr UINT kRemoveMetadata = 22480;
constexpr UINT kExportRpp = 11026;

// The same text serves both sides of the exchange: it goes into a record as UTF-16 and is expected
// on disk as the UTF-8 of exactly these characters.
const std::u16string kSettings =
    u"<command><name>Develop</name><parameters><int id=\"Rotation.Active\">1</int></parameters></command>";

// Binary mode keeps line ends and stray bytes as they are, which the byte comparisons need. A file
// that cannot be opened gives an empty string, so a comparison with non-empty text also fails when
// the file is missing.
std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts from a list frame over three files whose content is plain text under picture
// names, plus one folder. Tests act through the command ids where the command is enabled and call
// the frame's handler directly where it is not. They then check the record, the disk and whatever
// was reported.
class BrowserMetadataCommandsTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        RegisterXmpNamespaces();
        // The folder and the files have to exist before Show names them below. The folder is in
        // the list so that a selection can mix it with pictures.
        fs::create_directories(Photos() / "album");
        // Files the program has no encoder for: their develop settings live in their sidecars.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            orquil::test::WriteFile(Photos() / name, std::string("picture ") + name);
        OpenListFrame();
        Show({"a.jpg", "album", "b.jpg", "c.jpg"});
    }
    void TearDown() override
    {
        // The choosers are static and outlive the test, while some of the installed lambdas
        // capture the test's locals by reference. Clearing them keeps a later test from calling
        // into a finished one.
        CBrowser::SetRemoveMetadataChooser({});
        CBrowser::SetDescriptionFileChooser({});
        FrameCommandFixture::TearDown();
    }

    /// Puts a value straight into the entry's record, as a catalogue read leaves it.
    void SetRecordText(const std::string& name, SparseText AssetRecord::*field, std::uint64_t bit,
                       const std::u16string& value)
    {
        // The pointer to member and the bit must name the same field, as RPP goes with kFieldRpp,
        // because the bit is what marks that field as loaded. Lock and unlock have to stay paired
        // around the change.
        AssetRecord* record = Entry(name)->GetAsset()->LockRecord();
        record->*field = value;
        record->MarkLoaded(bit);
        Entry(name)->GetAsset()->UnlockRecord();
    }

    // The asset is used without a null check, so this is for the pictures only; the folder's asset
    // is tested before use where it is needed.
    bool Tagged(const std::string& name) { return Entry(name)->GetAsset()->IsTagged(3); }

    /// Runs the command and answers the summary it shows at the end: the summary dialog's title and
    /// texts, read and closed as it comes up.
    std::vector<std::string> Summaries(const std::function<void()>& command)
    {
        std::vector<std::string> shown;
        // Declared after the vector it fills, so it is destroyed first and no tick can reach a
        // vector that is gone. The command blocks in its modal dialog, and the timer runs from
        // that dialog's own event loop.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Ticks that come before a dialog is up find nothing and wait for the next one. The
            // cast accepts whatever QDialog is modal, so an unexpected second dialog would add an
            // entry and fail the callers' check for exactly one.
            if (!dialog)
                return;
            std::string text = dialog->windowTitle().toStdString();
            // Title and label texts are joined by line feeds, so a test can search the whole
            // dialog with one find.
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                text += "\n" + label->text().toStdString();
            shown.push_back(text);
            if (const char* shot = std::getenv("ORQUIL_DIALOG_SCREENSHOT"))
                dialog->grab().save(QString::fromUtf8(shot), "PNG");
            // Ends the dialog's modal loop; without it the command would not return and the test
            // would hang.
            dialog->accept();
        });
        closer.start(5);
        command();
        return shown;
    }
};

TEST_F(BrowserMetadataCommandsTest, TagToggleUntagsAllTaggedTagsMixedAndLeavesFolders)
{
    // One expected value is enough for each case, because the command gives the whole selection
    // the same state, whatever each picture had before.
    struct Case {
        const char* name;
        std::map<std::string, bool> before;
        bool after;
    };
    // One untagged picture is enough to make the command tag: false and true become true and true.
    // Only when all are tagged does it untag, so true and true become false and false.
    const Case cases[] = {
        {"all tagged", {{"a.jpg", true}, {"b.jpg", true}}, false},
        {"mixed", {{"a.jpg", false}, {"b.jpg", true}}, true},
        {"none tagged", {{"a.jpg", false}, {"c.jpg", false}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is part of each selection, so the command has to pass over it without
        // changing its own tag or the outcome for the pictures.
        std::set<std::string> names{"album"};
        for (const auto& [name, tagged] : c.before) {
            // The state is set afresh here because it carries over between cases: a.jpg leaves the
            // mixed case tagged and must start the next one untagged.
            Entry(name)->GetAsset()->SetTagged(tagged, 2, false, true);
            names.insert(name);
        }
        // A folder may have no asset. The state then counts as untagged and the comparison after
        // the run is left out.
        const bool folderTagged = Entry("album")->GetAsset() && Entry("album")->GetAsset()->IsTagged(3);
        Select({names.begin(), names.end()});
        ASSERT_TRUE(Enabled(kToggleTag));
        Run(kToggleTag);
        for (const auto& [name, tagged] : c.before)
            EXPECT_EQ(Tagged(name), c.after) << name;
        if (Entry("album")->GetAsset()) {
            EXPECT_EQ(Entry("album")->GetAsset()->IsTagged(3), folderTagged);
        }
    }
    // With nothing selected there is nothing to toggle, so the command must be off.
    Select({});
    EXPECT_FALSE(Enabled(kToggleTag));
}

TEST_F(BrowserMetadataCommandsTest, RemoveMetadataFromAFileThatCannotBeRewrittenKeepsItsCatalogueData)
{
    // Not a picture any encoder can write: the rewrite fails.
    Entry("a.jpg")->GetAsset()->SetCaption(u"keep me", 2, true);
    Entry("a.jpg")->GetAsset()->SetRating(4, 2, true);
    Select({"a.jpg"});
    ASSERT_TRUE(Enabled(kRemoveMetadata));
    // Stands in for the dialog: it ticks all three choices and accepts, so the run asks for the
    // most that can be removed and the kept caption and rating cannot be due to a box left clear.
    CBrowser::SetRemoveMetadataChooser([](QWidget*, orquil::browser::RemoveMetadataChoice& choice) {
        choice = {true, true, true};
        return true;
    });
    const std::string before = ReadWholeFile(Photos() / "a.jpg");
    // Answers are queued before the run, in the order the prompts appear: first the question, then
    // the log.
    m_prompts.QueueAnswer(IDYES); // the question
    m_prompts.QueueAnswer(IDOK);  // the log
    Run(kRemoveMetadata);

    std::u16string caption;
    ASSERT_TRUE(Entry("a.jpg")->GetCaption(caption, 3));
    EXPECT_EQ(caption, u"keep me");
    EXPECT_EQ(Entry("a.jpg")->GetAsset()->GetRating(3), 4);
    EXPECT_EQ(ReadWholeFile(Photos() / "a.jpg"), before);
    const auto shown = Messages();
    // Fatal on purpose, because the checks below index the second message.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("could not be rewritten"), std::string::npos) << shown[1];
    EXPECT_NE(shown[1].find((Photos() / "a.jpg").string()), std::string::npos) << shown[1];
}

TEST_F(BrowserMetadataCommandsTest, RemoveMetadataDeclinedChangesNothing)
{
    Entry("a.jpg")->GetAsset()->SetCaption(u"keep me", 2, true);
    Select({"a.jpg"});
    // The chooser accepts, so the run gets past it and the No to the question is what stops it.
    CBrowser::SetRemoveMetadataChooser([](QWidget*, orquil::browser::RemoveMetadataChoice&) { return true; });
    m_prompts.QueueAnswer(IDNO);
    Run(kRemoveMetadata);
    std::u16string caption;
    ASSERT_TRUE(Entry("a.jpg")->GetCaption(caption, 3));
    EXPECT_EQ(caption, u"keep me");
    EXPECT_EQ(Messages().size(), 1u) << "only the question";
}

TEST_F(BrowserMetadataCommandsTest, RppExportWritesTheSettingsByteForByteAndSkipsEmptyOnes)
{
    SetRecordText("a.jpg", &AssetRecord::RPP, kFieldRpp, kSettings);
    // An empty text marked as loaded is a record that is known to hold no settings, which the
    // export must report and not write as an empty file.
    SetRecordText("b.jpg", &AssetRecord::RPP, kFieldRpp, u"");
    Select({"a.jpg", "b.jpg"});
    EXPECT_FALSE(Enabled(kExportRpp)) << "no image type is known without the decoders";
    // The command is disabled here, so the handler is called directly. The summary is a modal
    // dialog, which Summaries reads and closes.
    const auto shown = Summaries([&] { m_browser->OnExportRppFiles(); });

    // The extension is added to the full file name, giving a.jpg.rpp and not a.rpp, so pictures
    // that differ only in extension do not share a settings file.
    EXPECT_EQ(ReadWholeFile(Photos() / "a.jpg.rpp"), orquil::text::Utf16ToUtf8(kSettings));
    EXPECT_FALSE(fs::exists(Photos() / "b.jpg.rpp"));
    EXPECT_TRUE(Messages().empty()) << "the log is the summary dialog's, not a message box's";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("b.jpg: no develop settings"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("1 of 2 files exported"), std::string::npos) << shown[0];
}

TEST_F(BrowserMetadataCommandsTest, RppImportRefusesBadFilesAndStoresNothing)
{
    // The present flag tells a missing file from an empty one, since both cases have empty content
    // but expect different lines.
    struct Case {
        const char* name;
        std::string file;
        bool present;
        const char* line;
    };
    // Byte E9 opens a three-byte UTF-8 sequence, and the "<" after it cannot continue one, so that
    // text is invalid. The large case holds 1,048,577 spaces between its tags, so it passes 1 MiB
    // by its blanks alone, though its form is right.
    const Case cases[] = {
        {"zero bytes", "", true, "holds no usable develop settings"},
        {"not UTF-8", "<parameters>\xE9</parameters>", true, "holds no usable develop settings"},
        {"not develop settings", "just some words", true, "holds no usable develop settings"},
        {"over 1 MiB", "<parameters>" + std::string((1u << 20) + 1, ' ') + "</parameters>", true,
         "holds no usable develop settings"},
        {"missing", "", false, "could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts the earlier settings back and removes the last case's file, so no case
        // can pass or fail on what another left behind. Removing a file that is not there is no
        // error.
        SetRecordText("b.jpg", &AssetRecord::RPP, kFieldRpp, u"earlier");
        fs::remove(Photos() / "b.jpg.rpp");
        if (c.present)
            orquil::test::WriteFile(Photos() / "b.jpg.rpp", c.file);
        Select({"b.jpg"});
        const auto shown = Summaries([&] { m_browser->OnImportRppFiles(); });
        EXPECT_EQ(Entry("b.jpg")->GetAsset()->GetRecord().RPP, u"earlier");
        EXPECT_FALSE(fs::exists(Photos() / "b.jpg.xmp")) << "nothing was stored";
        EXPECT_TRUE(Messages().empty());
        ASSERT_EQ(shown.size(), 1u);
        // The expected line is put together from a common start and the case's reason, as in
        // "b.jpg: the .rpp file could not be opened".
        EXPECT_NE(shown[0].find(std::string("b.jpg: the .rpp file ") + c.line), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("0 of 1 files imported"), std::string::npos) << shown[0];
    }
}

TEST_F(BrowserMetadataCommandsTest, RppExchangeShowsItsProgressAndStopsAtCancel)
{
    // Cancel as soon as the progress pumps its first message: nothing is written or stored, and
    // the summary says the run was cancelled.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        SetRecordText(name, &AssetRecord::RPP, kFieldRpp, kSettings);
    // A usable file lies ready for b.jpg, so an import that ignored the cancel would replace
    // "earlier" in its record and be caught at the end.
    orquil::test::WriteFile(Photos() / "b.jpg.rpp", orquil::text::Utf16ToUtf8(kSettings));
    SetRecordText("b.jpg", &AssetRecord::RPP, kFieldRpp, u"earlier");
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* cancelled;
        const char* summary;
    };
    const Case cases[] = {
        {"export", [&] { m_browser->OnExportRppFiles(); }, "the remaining files were not exported",
         "0 of 3 files exported"},
        {"import", [&] { m_browser->OnImportRppFiles(); }, "the remaining files were not imported",
         "0 of 3 files imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({"a.jpg", "b.jpg", "c.jpg"});
        QString title;
        // A zero timer fires the first time events are processed, which happens inside the command
        // while its progress dialog exists. If no dialog is found the title stays empty, and the
        // check after the run reports that.
        QTimer::singleShot(0, m_browser, [&] {
            if (auto* progress = m_browser->findChild<QProgressDialog*>()) {
                title = progress->windowTitle();
                progress->cancel();
            }
        });
        const auto shown = Summaries(c.command);
        EXPECT_FALSE(title.isEmpty()) << "a progress dialog with its title";
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.cancelled), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(c.summary), std::string::npos) << shown[0];
        EXPECT_EQ(m_browser->findChild<QProgressDialog*>(), nullptr) << "the progress is gone with the run";
    }
    // Checked once after both runs: the cancelled export must have left no file, and the cancelled
    // import must have left the record alone.
    EXPECT_FALSE(fs::exists(Photos() / "a.jpg.rpp"));
    EXPECT_EQ(Entry("b.jpg")->GetAsset()->GetRecord().RPP, u"earlier");
}

TEST_F(BrowserMetadataCommandsTest, DescriptionExportReplacesOldLinesAndQuotesNamesWithSpaces)
{
    orquil::test::WriteFile(Photos() / "my photo.jpg", "picture");
    // Lists the folder again, because the fixture's list was made before the file with a space in
    // its name existed.
    orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos(), {"a.jpg", "b.jpg", "my photo.jpg"});
    orquil::test::WriteFile(Photos() / "descript.ion", "old.jpg an old line\r\n");
    // A description takes one line of the file, so the line break inside the caption has to come
    // out as a single space: "first second".
    SetRecordText("a.jpg", &AssetRecord::CAPTION, kFieldCaption, u"first\r\nsecond");
    SetRecordText("my photo.jpg", &AssetRecord::CAPTION, kFieldCaption, u"spaced");
    // A picture with an empty caption gets no line at all, not even its name.
    SetRecordText("b.jpg", &AssetRecord::CAPTION, kFieldCaption, u"");
    CBrowser::SetDescriptionFileChooser([&](QWidget*, std::u16string& path) {
        path = orquil::text::Utf8ToUtf16((Photos() / "descript.ion").string());
        return true;
    });
    m_browser->OnExportDescriptions();
    const auto shown = Messages();
    // The message is streamed only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(shown.empty()) << shown.front();
    const std::string written = ReadWholeFile(Photos() / "descript.ion");
    EXPECT_EQ(written.find("old.jpg"), std::string::npos) << written;
    EXPECT_NE(written.find("\"my photo.jpg\" spaced\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("a.jpg first second\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("b.jpg"), std::string::npos) << written;
}

TEST_F(BrowserMetadataCommandsTest, DescriptionExportTakesEveryItemOfTheChosenFolder)
{
    // Items the list does not show, and a folder other than the one on view, are described too.
    orquil::test::WriteFile(Photos() / "hidden.jpg", "picture");
    fs::create_directories(Photos() / "other");
    orquil::test::WriteFile(Photos() / "other" / "inner.jpg", "picture");
    // The captions as a catalogue read leaves them, in entries the data manager keeps while they
    // are held.
    std::vector<DirEntryRefCountPtr> held;
    // A fatal check inside the lambda leaves only the lambda, not the test. The folder's entry is
    // fetched first because the file's entry is looked up under it.
    const auto setCaption = [&](const fs::path& file, const std::u16string& caption) {
        const DirEntryRefCountPtr folder =
            m_manager->GetDirEntryFromPath(orquil::text::Utf8ToUtf16(file.parent_path().string()), {});
        ASSERT_FALSE(folder.IsNull()) << file;
        const DirEntryRefCountPtr entry =
            m_manager->GetDirEntryFromPath(orquil::text::Utf8ToUtf16(file.string()), folder);
        ASSERT_FALSE(entry.IsNull()) << file;
        AssetRecord* record = entry->GetAsset()->LockRecord();
        record->CAPTION = caption;
        record->MarkLoaded(kFieldCaption);
        entry->GetAsset()->UnlockRecord();
        // Both entries are held until the test ends, so the export meets the same entries, and
        // with them the captions set here.
        held.insert(held.end(), {folder, entry});
    };
    setCaption(Photos() / "hidden.jpg", u"not in the list");
    setCaption(Photos() / "other" / "inner.jpg", u"one level down");
    SetRecordText("a.jpg", &AssetRecord::CAPTION, kFieldCaption, u"listed");
    struct Case {
        fs::path folder;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    // The two runs check both directions: exporting the parent must not descend into "other", and
    // exporting "other" must not bring in pictures of the parent, although that is the folder on
    // view.
    const Case cases[] = {
        {Photos(), {"a.jpg listed\r\n", "hidden.jpg not in the list\r\n"}, {"inner.jpg"}},
        {Photos() / "other", {"inner.jpg one level down\r\n"}, {"a.jpg", "hidden.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        // Set anew for each case because the lambda refers to the loop's current case; the one
        // before must not be used after its turn.
        CBrowser::SetDescriptionFileChooser([&](QWidget*, std::u16string& path) {
            path = orquil::text::Utf8ToUtf16((c.folder / "descript.ion").string());
            return true;
        });
        m_browser->OnExportDescriptions();
        const auto shown = Messages();
        EXPECT_TRUE(shown.empty()) << shown.front();
        const std::string written = ReadWholeFile(c.folder / "descript.ion");
        for (const std::string& line : c.lines)
            EXPECT_NE(written.find(line), std::string::npos) << written;
        for (const std::string& name : c.absent)
            EXPECT_EQ(written.find(name), std::string::npos) << written;
    }
}

} // namespace
