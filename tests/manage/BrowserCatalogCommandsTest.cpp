// The Manage frame's catalogue commands: the catalogue switch over identity files on disk, the
// wizards inside the quiet run, and the embedding of pending catalogue information over real
// pictures, with the application's services, the wizards and the embed dialogs scripted.
#include "BrowserFrameTestSupport.h"

#include "shell/services/CNewDatabaseDlg.h"
#include "manage/EmbedCatalogInfo.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/workspaces/EmbedInfoHelp.h"
#include "filemodel/data/CatalogIdentity.h"
#include "options/BrowserOptions.h"
#include "options/GlobalOptions.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;

namespace {

constexpr char16_t kProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Expected texts are looked up by id in the language bundle, so the checks do not depend on
// wording. The bundle has to be loaded first, which SetUp does.
std::u16string Text(UINT id)
{
    return orquil::lang::LoadString(id);
}

std::u16string TextWithPath(UINT id, const std::u16string& path)
{
    std::u16string text = Text(id);
    // Replaces the two characters of the placeholder. A text without it would make find return
    // npos and replace throw, so use this only with texts that name a path.
    text.replace(text.find(u"%s"), 2, path);
    return text;
}

bool WriteJpeg(const fs::path& path, QRgb colour)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(QString::fromStdString(path.string()), "JPEG");
}

/// A baseline TIFF of one grey pixel, little-endian, uncompressed.
void WriteTinyTiff(const fs::path& path)
{
    // The strip offset 86 is the sum of what precedes the pixel: 8 for the header, 2 for the entry
    // count, 6 * 12 = 72 for the entries and 4 for the link. Another entry would move the pixel,
    // and so this value, by 12.
    const unsigned char bytes[] = {'I',  'I',  42, 0, 8, 0, 0, 0,              // header, first directory at 8
                                   6,    0,                                    // six entries
                                   0x00, 0x01, 3,  0, 1, 0, 0, 0, 1,  0, 0, 0, // ImageWidth 1
                                   0x01, 0x01, 3,  0, 1, 0, 0, 0, 1,  0, 0, 0, // ImageLength 1
                                   0x02, 0x01, 3,  0, 1, 0, 0, 0, 8,  0, 0, 0, // BitsPerSample 8
                                   0x06, 0x01, 3,  0, 1, 0, 0, 0, 1,  0, 0, 0, // Photometric: black is zero
                                   0x11, 0x01, 4,  0, 1, 0, 0, 0, 86, 0, 0, 0, // StripOffsets
                                   0x17, 0x01, 4,  0, 1, 0, 0, 0, 1,  0, 0, 0, // StripByteCounts
                                   0,    0,    0,  0,                          // no next directory
                                   0x80};                                      // the pixel
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read straight away.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Opens a frame with scripted application services. Whatever those services are asked to do is
// appended to m_events, so one comparison checks both which steps ran and in which order.
class BrowserCatalogCommandsTest : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        // Loaded before the frame is opened and before any expected text is looked up; TearDown
        // unloads it last, after the frame fixture has finished.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_global.ShowTrayIcon = 1;
        m_global.DBFile = u"/catalogs/current.dbin";
        m_global.DBFileHistory = {u"/catalogs/older.dbin", u"/catalogs/current.dbin"};
        CBrowser::CatalogServices services;
        // This and the next service read the members when called, so a test can change the answers
        // after the frame is open.
        services.countVisibleFrames = [this] { return m_visibleFrames; };
        services.isFamilyBusy = [this](CBrowser&) { return m_familyBusy; };
        services.setCatalogOperation = [this](bool on) { m_events.push_back(on ? "flag 1" : "flag 0"); };
        services.hideAllFrames = [this] { m_events.push_back("hide"); };
        services.requestRestart = [this] { m_events.push_back("restart"); };
        services.globalOptions = [this] { return LockedSharedRef<CGlobalOptions>(&m_global); };
        // Records the option's value at the moment of the call, which makes hiding the icon ("tray
        // 0") and bringing it back ("tray 1") separate events.
        services.applyTrayIcon = [this] { m_events.push_back("tray " + std::to_string(m_global.ShowTrayIcon)); };
        // The jobs really are cancelled and awaited, but the reported outcome is scripted. With
        // m_jobsEnd false a test gets the refusal path without needing a job that hangs.
        services.endCatalogJobs = [this](CBrowser& browser) {
            m_events.push_back("end jobs");
            browser.GetBrowseAndScanManager()->CancelAllAndWait();
            return m_jobsEnd;
        };
        services.closeCatalogConnections = [this] {
            m_events.push_back("close connections");
            return 513;
        };
        services.defaultCatalogFolder = [this] { return Folder().u16string(); };
        CBrowser::SetCatalogServices(std::move(services));
        orquil::window::SetPromptService(&m_prompts);
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
    }
    void TearDown() override
    {
        // Services, wizards and embed services are set on the class, not on the frame, and their
        // lambdas capture this fixture or the test's locals. They are cleared so that none of them
        // outlives what it refers to.
        CBrowser::SetCatalogServices({});
        CBrowser::SetCatalogWizards({});
        CBrowser::SetEmbedServices({});
        orquil::window::SetPromptService(nullptr);
        BrowserFrameFixture::TearDown();
        orquil::lang::UnloadBundle();
    }

    // Only a name. SetUp does not create the folder, so a test that writes files there itself
    // creates it first, while the new-catalogue command can meet it missing.
    fs::path Folder() const { return m_dir.path() / "Catalogs"; }

    void Run(UINT command)
    {
        m_browser->ExecuteCommand(command);
        // Lets queued messages and events run, so that effects the command only posted are in
        // place before the caller checks.
        ProcessEvents();
    }

    /// A browse that runs until it is cancelled, as a long catalogue query does.
    void StartBrowse()
    {
        // One job must have started and the manager must be busy; otherwise a test could not tell
        // an interrupted browse from an idle frame.
        ASSERT_EQ(orquil::test::StartSilentQuery(*m_browser->GetBrowseAndScanManager(), m_browser->GetSafeHwnd()), 1);
        ASSERT_TRUE(m_browser->GetBrowseAndScanManager()->IsBusy());
    }

    // Holds each question since the fixture was set up, in order. Table tests therefore note the
    // count before a command and look only at what came after it, through TextsSince.
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& question : m_prompts.Questions())
            texts.push_back(question.text);
        return texts;
    }

    /// The texts asked after the first `asked` questions.
    std::vector<std::u16string> TextsSince(size_t asked) const
    {
        const std::vector<std::u16string> all = Texts();
        // The start is clamped to the size, so a mark beyond the list gives an empty result
        // instead of an iterator past the end.
        return {all.begin() + static_cast<long>(std::min(asked, all.size())), all.end()};
    }

    orquil::test::ScopedTempDir m_dir;
    CGlobalOptions m_global{kProgramKey};
    // Records each prompt and gives the answers queued beforehand. It is a member, so TearDown
    // uninstalls it before it is destroyed.
    orquil::window::CScriptedPromptService m_prompts;
    std::vector<std::string> m_events;
    int m_visibleFrames = 1;
    bool m_familyBusy = false;
    bool m_jobsEnd = true;
    CBrowser* m_browser = nullptr;
};

// ---- The catalogue switch ----

TEST(CatalogFilePath, ExtensionAndSeparator)
{
    struct Case {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* path;
    };
    // The rows show the rule: blanks around folder and name are trimmed, one separator is placed
    // between them, and ".dbin" is added unless the name ends in exactly that. The comparison is
    // case-sensitive, so "a.DBIN" still gets the extension.
    const Case cases[] = {
        {u"/c", u"Photos", u"/c/Photos.dbin"},
        {u"/c/", u"Photos.dbin", u"/c/Photos.dbin"},
        // The extension inside the name is no extension.
        {u"/c", u"x.dbin.old", u"/c/x.dbin.old.dbin"},
        {u"/c", u"x.dbinx", u"/c/x.dbinx.dbin"},
        {u"  /c  ", u"  a  ", u"/c/a.dbin"},
        {u"/c", u"a.DBIN", u"/c/a.DBIN.dbin"},
    };
    for (const Case& c : cases) {
        const std::u16string path = CBrowser::MakeCatalogFilePath(c.folder, c.name);
        EXPECT_EQ(path, c.path) << orquil::text::Utf16ToUtf8(c.name);
        // The base (the catalogue's folder) is the path less the extension.
        EXPECT_EQ(path.substr(path.size() - 5), u".dbin");
    }
}

// Creating and switching are separate steps. The file and its folder are made before the question,
// so they exist even when the answer is no or another frame blocks the switch; only the options
// and the restart depend on the outcome.
TEST_F(BrowserCatalogCommandsTest, NewCatalogueIsMadeAndSwitchedToOnlyWhenAllowed)
{
    struct Case {
        const char* what;
        const char* name;
        bool nonEmptyFolder;
        int answer;
        int visibleFrames;
        bool switched;
    };
    const Case cases[] = {
        {"yes", "Photos", false, IDYES, 1, true},
        {"inner extension", "Trip.dbin.old", false, IDYES, 1, true},
        {"no keeps the old catalogue", "Kept", false, IDNO, 1, false},
        {"second frame refuses after creation", "Second", false, IDYES, 2, false},
        {"non-empty folder of the base name", "Busy", true, IDYES, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because a case that switches changes both values for the ones
        // after it.
        const std::u16string before = m_global.DBFile;
        const std::vector<std::u16string> history = m_global.DBFileHistory;
        m_events.clear();
        const size_t asked = m_prompts.Questions().size();
        const std::u16string path =
            CBrowser::MakeCatalogFilePath(Folder().u16string(), orquil::text::Utf8ToUtf16(c.name));
        // Cuts off only the final extension: for "Trip.dbin.old" the file is "Trip.dbin.old.dbin"
        // and its folder "Trip.dbin.old".
        const fs::path base = fs::path(path.substr(0, path.size() - 5));
        if (c.nonEmptyFolder) {
            // A folder that already holds a file blocks the creation. The command must refuse with
            // one message, write no identity file and leave the table in place.
            fs::create_directories(base);
            orquil::test::WriteFile(base / "assets.dbf", "table");
        }
        CBrowser::CatalogWizards wizards;
        wizards.newCatalogDialog = [&](orquil::options::CNewDatabaseDlg& dialog) {
            EXPECT_EQ(dialog.m_folder.toStdU16String(), Folder().u16string());
            dialog.m_name = QString::fromUtf8(c.name);
            // The box ends up in the ShowDBFileInTitle option. It is checked at the end of each
            // case, so it is stored even when no catalogue is made.
            dialog.m_check = 1;
            return INT_PTR(IDOK);
        };
        CBrowser::SetCatalogWizards(wizards);
        m_visibleFrames = c.visibleFrames;
        // Queued only when the question will come. In the blocked case the answer would stay
        // unused and be taken by a later question.
        if (!c.nonEmptyFolder)
            m_prompts.QueueAnswer(c.answer);
        Run(CBrowser::DATABASE_NEWCATALOG);

        const std::vector<std::u16string> texts = TextsSince(asked);
        if (c.nonEmptyFolder) {
            EXPECT_EQ(texts, std::vector<std::u16string>{TextWithPath(22783, path)});
            EXPECT_FALSE(fs::exists(fs::path(path)));
            EXPECT_TRUE(fs::exists(base / "assets.dbf"));
        } else {
            // The identity record names this program's catalogue of the format it writes.
            std::u16string tag;
            std::int32_t version = 0;
            ASSERT_TRUE(ReadCatalogIdentityFile(path, tag, version));
            EXPECT_EQ(tag, Text(1));
            EXPECT_EQ(version, 22);
            EXPECT_TRUE(fs::is_directory(base));
            // Asserted before front() and back() are used, since both are undefined on an empty
            // vector.
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.front(), Text(22806));
        }
        if (c.switched) {
            EXPECT_EQ(m_global.DBFile, path);
            // The new path goes to the end of the history, the newest place.
            EXPECT_EQ(m_global.DBFileHistory.back(), path);
            EXPECT_EQ(texts.back(), Text(22778));
            EXPECT_EQ(m_events, std::vector<std::string>{"restart"});
        } else {
            EXPECT_EQ(m_global.DBFile, before);
            EXPECT_EQ(m_global.DBFileHistory, history);
            EXPECT_EQ(m_events, std::vector<std::string>{});
        }
        // The refusal is the last text and follows a yes: with two visible frames the question is
        // still asked, and the switch is blocked after it.
        if (c.visibleFrames > 1) {
            EXPECT_EQ(texts.back(), Text(1508));
        }
        EXPECT_EQ(m_browser->GetOptions()->GetBrowserOptions().GetGuard().Lock()->ShowDBFileInTitle, 1u);
    }
}

// The file is checked in steps: is it there, does its tag name this program, is its version the
// current one. A failure at any step gives exactly one message naming the path and leaves the
// current catalogue and the event list untouched.
TEST_F(BrowserCatalogCommandsTest, OpenCatalogueChecksTheIdentityFile)
{
    struct Case {
        const char* what;
        const char* file;
        const char* tag;
        int version;
        UINT message;
    };
    // A foreign tag is refused even with version 22, which the open test below accepts. A
    // lower-case tag gets the message for an old version, not the one for a foreign file, so tags
    // are compared without regard to case.
    const Case cases[] = {
        {"another program's catalogue", "foreign.dbin", "OTHERCAT", 22, 22797},
        {"older version", "older.dbin", "ORQV7CAT", 20, 22796},
        {"first version", "first.dbin", "ORQV7CAT", 3, 22796},
        {"tag in another case is this program's", "case.dbin", "orqv7cat", 20, 22796},
        {"missing file", "missing.dbin", nullptr, 0, 22795},
    };
    fs::create_directories(Folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = (Folder() / c.file).u16string();
        // A null tag means that no file is written, which is how the missing-file row gets its
        // state.
        if (c.tag) {
            ASSERT_TRUE(WriteCatalogIdentityFile(path, orquil::text::Utf8ToUtf16(c.tag), c.version));
        }
        CBrowser::CatalogWizards wizards;
        wizards.openCatalogDialog = [&](QWidget*, const std::u16string& folder, std::u16string& chosen) {
            EXPECT_EQ(folder, Folder().u16string());
            chosen = path;
            return true;
        };
        CBrowser::SetCatalogWizards(wizards);
        const size_t asked = m_prompts.Questions().size();
        Run(CBrowser::DATABASE_OPENCATALOG);
        const std::vector<std::u16string> texts = TextsSince(asked);
        // The whole list is compared, so a second message after the first would fail as well.
        EXPECT_EQ(texts, std::vector<std::u16string>{TextWithPath(c.message, path)});
        EXPECT_EQ(m_global.DBFile, u"/catalogs/current.dbin");
        EXPECT_TRUE(m_events.empty());
    }
}

TEST_F(BrowserCatalogCommandsTest, OpenCatalogueSwitchesAndKeepsTheHistoryUnique)
{
    fs::create_directories(Folder());
    const std::u16string older = u"/catalogs/older.dbin";
    const std::u16string good = (Folder() / "good.dbin").u16string();
    ASSERT_TRUE(WriteCatalogIdentityFile(good, Text(1), 22));
    // The file to be opened is already in the middle of the history. It must move to the end, not
    // appear twice: {older, good, current} becomes {older, current, good}.
    m_global.DBFileHistory = {older, good, u"/catalogs/current.dbin"};
    std::u16string chosen = good;
    int dialogs = 0;
    CBrowser::CatalogWizards wizards;
    wizards.openCatalogDialog = [&](QWidget*, const std::u16string&, std::u16string& out) {
        // Counted to tell a refusal before the dialog from one after it: three runs open the
        // dialog only twice.
        ++dialogs;
        out = chosen;
        return true;
    };
    CBrowser::SetCatalogWizards(wizards);

    Run(CBrowser::DATABASE_OPENCATALOG);
    EXPECT_EQ(m_global.DBFile, good);
    EXPECT_EQ(m_global.DBFileHistory, (std::vector<std::u16string>{older, u"/catalogs/current.dbin", good}));
    EXPECT_EQ(m_events, std::vector<std::string>{"restart"});
    EXPECT_EQ(Texts().back(), Text(22778));

    // The current file again: nothing at all.
    m_events.clear();
    // The dialog is shown and returns the file already in use, so no text and no restart may
    // follow.
    const size_t asked = m_prompts.Questions().size();
    Run(CBrowser::DATABASE_OPENCATALOG);
    EXPECT_EQ(m_prompts.Questions().size(), asked);
    EXPECT_TRUE(m_events.empty());

    // Another visible frame: refused before the dialog.
    m_visibleFrames = 2;
    Run(CBrowser::DATABASE_OPENCATALOG);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(Texts().back(), Text(1508));
}

// ---- The wizards in the quiet run ----

TEST_F(BrowserCatalogCommandsTest, WizardsRunInsideTheQuietRun)
{
    struct Case {
        const char* what;
        UINT command;
        int result;
        bool restartNeeded;
        bool browsing;
        std::vector<std::string> events;
        UINT restartText;
        bool scanned;
    };
    // The quiet run as a pair of brackets: flag up, tray icon off, the wizard, then both undone in
    // reverse order.
    const std::vector<std::string> plain{"flag 1", "tray 0", "wizard", "tray 1", "flag 0"};
    // When a restart follows, the tray and flag steps are not undone through the services. The
    // ShowTrayIcon option itself must still be back at 1, which the loop checks for each row.
    const std::vector<std::string> restarted{"flag 1", "tray 0", "wizard", "restart"};
    // Which result leads to a restart differs by command. Conversion, import and optimisation need
    // success and restartNeeded; restore restarts on 1 and maintenance on 1 whatever restartNeeded
    // says; backup does not restart even with it set. An interrupted browse is run again unless a
    // restart follows, and maintenance result 2 asks for a new listing although nothing was
    // browsing.
    const Case cases[] = {
        {"conversion, restart", 2059, 1, true, true, restarted, 4, false},
        {"conversion, no restart needed", 2059, 1, false, true, plain, 0, true},
        {"conversion failed", 2059, 0, true, false, plain, 0, false},
        {"backup never restarts", 2197, 1, true, true, plain, 0, true},
        {"restore", 2198, 1, false, false, restarted, 767, false},
        {"restore cancelled", 2198, 0, false, true, plain, 0, true},
        {"import catalogue", 2055, 1, true, false, restarted, 5, false},
        {"import without restart", 2055, 1, false, false, plain, 0, false},
        // Optimisation takes the tray icon before it raises the flag.
        {"optimise, restart", 2057, 1, true, true, {"tray 0", "flag 1", "wizard", "restart"}, 65, false},
        {"optimise", 2057, 1, false, true, {"tray 0", "flag 1", "wizard", "tray 1", "flag 0"}, 0, true},
        {"maintenance",
         2531,
         0,
         false,
         true,
         {"flag 1", "end jobs", "hide", "tray 0", "close connections", "wizard", "tray 1", "flag 0"},
         0,
         true},
        {"maintenance, restart",
         2531,
         1,
         false,
         true,
         {"flag 1", "end jobs", "hide", "tray 0", "close connections", "wizard", "restart"},
         1509,
         false},
        {"maintenance asks for a new listing",
         2531,
         2,
         false,
         false,
         {"flag 1", "end jobs", "hide", "tray 0", "close connections", "wizard", "tray 1", "flag 0"},
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_events.clear();
        m_global.ShowTrayIcon = 1;
        CBrowser::CatalogWizards wizards;
        const auto record = [this, &c] {
            m_events.push_back("wizard");
            return c.result;
        };
        // The wizards report in two ways. Conversion, backup, import and optimisation say only
        // whether they succeeded; restore and maintenance return the number itself, which
        // maintenance needs to tell 1 from 2.
        wizards.conversion = [&](CBrowser&) { return record() != 0; };
        wizards.backup = [&](CBrowser&) { return record() != 0; };
        wizards.restore = [&](CBrowser&) { return record(); };
        wizards.importCatalog = [&](CBrowser&) { return record() != 0; };
        wizards.optimize = [&](CBrowser&) { return record() != 0; };
        wizards.maintenance = [&](CBrowser&) { return record(); };
        wizards.restartNeeded = [&] { return c.restartNeeded; };
        CBrowser::SetCatalogWizards(wizards);
        // The browse is started before the command so that the quiet run has something to
        // interrupt and, without a restart, to start again.
        if (c.browsing)
            StartBrowse();
        const int scans = m_browser->GetServiceCalls().scans;
        const size_t asked = m_prompts.Questions().size();
        Run(c.command);
        // Ends a browse that may still be running, so the next row starts from an idle manager.
        m_browser->GetBrowseAndScanManager()->CancelAllAndWait();

        EXPECT_EQ(m_events, c.events);
        // Compared with the count before the command, since the frame's counter keeps growing over
        // the rows.
        EXPECT_EQ(m_browser->GetServiceCalls().scans, scans + (c.scanned ? 1 : 0));
        EXPECT_EQ(m_global.ShowTrayIcon, 1u);
        const std::vector<std::u16string> texts = TextsSince(asked);
        if (c.restartText)
            EXPECT_EQ(texts, std::vector<std::u16string>{Text(c.restartText)});
        else
            EXPECT_TRUE(texts.empty());
    }
}

TEST_F(BrowserCatalogCommandsTest, WizardGuardsRefuseBeforeAnythingChanges)
{
    struct Case {
        const char* what;
        UINT command;
        int visibleFrames;
        bool familyBusy;
        bool jobsEnd;
        std::vector<std::string> events;
        UINT message;
    };
    // The first three rows stop before the flag is raised, so their event lists are empty. The
    // last one raises it, fails to end the jobs and must lower it again, without hiding frames,
    // touching the tray icon or closing connections.
    const Case cases[] = {
        {"second frame, maintenance", 2531, 2, false, true, {}, 1508},
        {"second frame, restore", 2198, 2, false, true, {}, 1508},
        {"viewer with pending work", 2531, 1, true, true, {}, 274},
        // The connections stay open under a job that does not end, and the wizard does not run.
        {"jobs still running", 2531, 1, false, false, {"flag 1", "end jobs", "flag 0"}, 22817},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_events.clear();
        m_visibleFrames = c.visibleFrames;
        m_familyBusy = c.familyBusy;
        m_jobsEnd = c.jobsEnd;
        CBrowser::CatalogWizards wizards;
        wizards.maintenance = [this](CBrowser&) {
            m_events.push_back("wizard");
            return 0;
        };
        // Both commands share one recorder, so a wizard that ran in spite of the guard would add
        // "wizard" to the events and fail the comparison.
        wizards.restore = wizards.maintenance;
        CBrowser::SetCatalogWizards(wizards);
        Run(c.command);
        EXPECT_EQ(m_events, c.events);
        EXPECT_EQ(Texts().back(), Text(c.message));
        EXPECT_EQ(m_global.ShowTrayIcon, 1u);
    }
}

TEST_F(BrowserCatalogCommandsTest, MaintenanceClosesTheConnectionsOnlyAfterTheJobsEnded)
{
    // The application's own service: the frame's jobs are cancelled and awaited.
    bool idleAtClose = false;
    // Replaces the whole set from SetUp. endCatalogJobs is left empty, so the frame falls back on
    // its own way of ending the jobs, which is what this test is about.
    CBrowser::CatalogServices services;
    services.globalOptions = [this] { return LockedSharedRef<CGlobalOptions>(&m_global); };
    services.closeCatalogConnections = [&] {
        // Sampled inside the service, at the moment of closing. A check after the command would
        // also pass if the jobs had ended too late.
        idleAtClose = !m_browser->GetBrowseAndScanManager()->IsBusy();
        return 513;
    };
    CBrowser::SetCatalogServices(services);
    CBrowser::CatalogWizards wizards;
    int runs = 0;
    // The comma counts the call and returns 0, the result that asks for no restart.
    wizards.maintenance = [&](CBrowser&) { return ++runs, 0; };
    CBrowser::SetCatalogWizards(wizards);
    StartBrowse();
    Run(CBrowser::DATABASE_MAINTENANCE);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(idleAtClose);
}

TEST_F(BrowserCatalogCommandsTest, CatalogueFilesWizardAndMissingWizards)
{
    std::vector<int> folders;
    CBrowser::CatalogWizards wizards;
    wizards.catalogScan = [&](CBrowser&, const CDirRefTable* table) {
        m_events.push_back("wizard");
        // A null table is recorded as -1 to keep it apart from a table with no folders, which
        // would give 0.
        folders.push_back(table ? table->GetCount() : -1);
    };
    CBrowser::SetCatalogWizards(wizards);
    StartBrowse();
    const int scans = m_browser->GetServiceCalls().scans;
    Run(DATABASE_CATALOGFILES);
    EXPECT_EQ(folders, std::vector<int>{-1});
    EXPECT_EQ(m_events, (std::vector<std::string>{"flag 1", "tray 0", "wizard", "tray 1", "flag 0"}));
    // The browse that ran before the wizard was interrupted by the quiet run, so it is started
    // once more afterwards.
    EXPECT_EQ(m_browser->GetServiceCalls().scans, scans + 1);

    // Without its wizard a command says so and changes nothing.
    CBrowser::SetCatalogWizards({});
    m_events.clear();
    // Each of these must answer with the same text and stop before the quiet run begins, which is
    // why the event list stays empty over all seven.
    for (UINT command : {2531u, 2059u, 2197u, 2198u, 2055u, 2057u, 2053u}) {
        Run(command);
        EXPECT_EQ(Texts().back(), Text(22816)) << command;
    }
    EXPECT_TRUE(m_events.empty());
}

// ---- Embedding pending information ----

class BrowserEmbedTest : public BrowserCatalogCommandsTest {
protected:
    // Adds three real pictures and a data manager that makes the entries for them.
    // EmbedCatalogInfo is then run on these entries, while Script decides which count as pending
    // or remote.
    void SetUp() override
    {
        BrowserCatalogCommandsTest::SetUp();
        const fs::path photos = m_dir.path() / "photos";
        fs::create_directories(photos);
        ASSERT_TRUE(WriteJpeg(photos / "a.jpg", qRgb(200, 40, 40)));
        ASSERT_TRUE(WriteJpeg(photos / "b.jpg", qRgb(40, 200, 40)));
        WriteTinyTiff(photos / "c.tif");
        // Uses a folder of its own, "Catalog", apart from the "Catalogs" folder the switch tests
        // use.
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        for (const char* name : {"a.jpg", "b.jpg", "c.tif"}) {
            DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath((photos / name).u16string(), {});
            ASSERT_FALSE(entry.IsNull()) << name;
            m_entries.Add(entry);
        }
    }
    void TearDown() override
    {
        // Joined first, while the entries the worker reads still exist. Destroying a thread object
        // that is still joinable would also end the whole program.
        if (m_worker.joinable())
            m_worker.join();
        BrowserCatalogCommandsTest::TearDown();
        // The entries go before the data manager that made them.
        m_entries = CDirRefTable();
        // These tables hold references to the same entries, so they too must be emptied before the
        // manager is reset.
        m_collectedLocal = CDirRefTable();
        m_collectedRemote = CDirRefTable();
        m_manager.reset();
    }

    static std::string NameOf(const DirEntryRefCountPtr& entry)
    {
        return fs::path(entry->GetPath()).filename().string();
    }
    static std::vector<std::string> Names(const CDirRefTable* table)
    {
        std::vector<std::string> names;
        // A null table gives an empty list. Where null and empty have to be told apart, the tests
        // look at m_remoteGiven.
        for (int i = 0; table && i < table->GetCount(); ++i)
            names.push_back(NameOf(table->GetAt(i)));
        return names;
    }

    /// Scripted services: pending and remote by file name, the dialog's answer, a worker that
    /// reports each file it is given.
    void Script(std::set<std::string> pending, std::set<std::string> remote, INT_PTR answer,
                std::optional<bool> includeNetwork = std::nullopt)
    {
        CBrowser::EmbedServices services;
        // The name sets are captured by value because the services stay installed after Script has
        // returned and its parameters are gone.
        services.hasPendingChanges = [pending](const DirEntryRefCountPtr& e) { return pending.count(NameOf(e)) != 0; };
        services.folderRootType = [remote](const DirEntryRefCountPtr& e) -> std::optional<std::u16string> {
            return std::u16string(remote.count(NameOf(e)) ? u"Remote" : u"Local");
        };
        // Supplies the files when EmbedCatalogInfo is called without an entry list. Both tables
        // are empty unless a test fills them, which means nothing is pending.
        services.collectPending = [this](CBrowser&, CDirRefTable& local, CDirRefTable& remote) {
            local = m_collectedLocal;
            remote = m_collectedRemote;
            return true;
        };
        services.choose = [this, answer, includeNetwork](CBrowser&, CBrowser::EmbedChoices& choices) {
            // Copied before the override, so m_choices shows what the frame offered and not what
            // the scripted user then picked.
            m_choices = choices;
            if (includeNetwork)
                choices.includeNetworkFiles = *includeNetwork;
            return answer;
        };
        services.run = [this](CBrowser&, CBrowser::EmbedRun& run) {
            m_local = Names(run.local);
            m_remote = Names(run.remote);
            m_remoteGiven = run.remote != nullptr;
            m_fileCount = run.fileCount;
            // Signals that the worker is finished. The frame reads the error list only after that,
            // so a scripted run has to release the semaphore itself.
            ReleaseSemaphore(run.finished, 1, nullptr);
        };
        services.summary = [this](CBrowser&, int files, int, const std::vector<CBrowser::EmbedError>& errors) {
            m_summaryFiles = files;
            m_summaryErrors = static_cast<int>(errors.size());
        };
        CBrowser::SetEmbedServices(services);
    }

    std::unique_ptr<CDataManager> m_manager;
    CDirRefTable m_entries;
    CDirRefTable m_collectedLocal;
    CDirRefTable m_collectedRemote;
    CBrowser::EmbedChoices m_choices;
    std::vector<std::string> m_local;
    std::vector<std::string> m_remote;
    bool m_remoteGiven = false;
    // -1 means that run was not called, which 0 could not express. Tests set it back before each
    // run they expect to be skipped.
    int m_fileCount = -1;
    int m_summaryFiles = -1;
    int m_summaryErrors = -1;
    std::thread m_worker;
};

// One pending file is enough for the whole list to be processed: only b.jpg is marked, yet all
// three are passed on. They are split by root type into two local files and one remote, which add
// up to the 3 in the run, the summary and the dialog.
TEST_F(BrowserEmbedTest, EntriesAreSortedWhenOneIsPending)
{
    Script({"b.jpg"}, {"c.tif"}, IDOK);
    EXPECT_TRUE(m_browser->EmbedCatalogInfo(false, &m_entries));
    EXPECT_EQ(m_local, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(m_remote, std::vector<std::string>{"c.tif"});
    EXPECT_EQ(m_fileCount, 3);
    EXPECT_EQ(m_summaryFiles, 3);
    EXPECT_EQ(m_choices.totalCount, 3);
    EXPECT_EQ(m_choices.remoteCount, 1);
    EXPECT_TRUE(m_choices.entryList);
}

TEST_F(BrowserEmbedTest, NothingPendingSaysSoUnlessQuiet)
{
    struct Case {
        const char* what;
        bool quiet;
        bool entryList;
        bool said;
    };
    const Case cases[] = {
        {"quiet, entries", true, true, false},
        {"quiet, everything", true, false, false},
        {"entries", false, true, true},
        {"everything", false, false, true},
    };
    Script({}, {}, IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t asked = m_prompts.Questions().size();
        // The two ways in are both tried: with entries each one is asked whether it is pending,
        // and with null the collected tables are used. Both find nothing and return false; the
        // quiet flag only decides whether that is said.
        EXPECT_FALSE(m_browser->EmbedCatalogInfo(c.quiet, c.entryList ? &m_entries : nullptr));
        const std::vector<std::u16string> texts = TextsSince(asked);
        EXPECT_EQ(texts, c.said ? std::vector<std::u16string>{Text(21601)} : std::vector<std::u16string>{});
        EXPECT_EQ(m_fileCount, -1);
    }
}

TEST_F(BrowserEmbedTest, NetworkFilesOffLeavesRemoteRootsAlone)
{
    struct Case {
        const char* what;
        std::set<std::string> remote;
        bool ran;
        std::vector<std::string> local;
        bool said;
    };
    const Case cases[] = {
        {"mixed", {"c.tif"}, true, {"a.jpg", "b.jpg"}, false},
        {"only remote files", {"a.jpg", "b.jpg", "c.tif"}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each row, because EmbedCatalogInfo writes the dialog's choice back to this
        // option.
        m_browser->GetOptions()->GetBrowserOptions().GetGuard().Lock()->IncludeNetworkFiles = 0;
        m_fileCount = -1;
        m_local.clear();
        Script({"a.jpg", "b.jpg", "c.tif"}, c.remote, IDOK);
        const size_t asked = m_prompts.Questions().size();
        EXPECT_EQ(m_browser->EmbedCatalogInfo(false, &m_entries), c.ran);
        EXPECT_FALSE(m_choices.includeNetworkFiles);
        EXPECT_FALSE(m_remoteGiven);
        EXPECT_EQ(m_local, c.local);
        // In the mixed row two local files remain and are run. In the other row all three are
        // remote, so nothing is left: run is not called, the count stays -1 and one message
        // explains it.
        EXPECT_EQ(m_fileCount, c.ran ? static_cast<int>(c.local.size()) : -1);
        EXPECT_EQ(m_prompts.Questions().size() - asked, c.said ? 1u : 0u);
        // The choice is kept.
        EXPECT_EQ(m_browser->GetOptions()->GetBrowserOptions().GetGuard().Lock()->IncludeNetworkFiles, 0u);
    }

    // Turned on in the dialog, the remote files join the run and the choice is stored.
    Script({"a.jpg"}, {"c.tif"}, IDOK, true);
    EXPECT_TRUE(m_browser->EmbedCatalogInfo(false, &m_entries));
    EXPECT_EQ(m_remote, std::vector<std::string>{"c.tif"});
    EXPECT_EQ(m_browser->GetOptions()->GetBrowserOptions().GetGuard().Lock()->IncludeNetworkFiles, 1u);

    // Cancel runs nothing.
    m_fileCount = -1;
    // Files are pending here, so the -1 that remains is due to the cancelled dialog and not to an
    // empty list.
    Script({"a.jpg"}, {}, IDCANCEL);
    EXPECT_FALSE(m_browser->EmbedCatalogInfo(false, &m_entries));
    EXPECT_EQ(m_fileCount, -1);
}

// The worker appends to the error list without a lock. The semaphore is the only thing that keeps
// the summary from reading the list while it is still being written.
TEST_F(BrowserEmbedTest, SummaryReadsTheErrorListAfterTheWorkerEnded)
{
    m_collectedLocal = m_entries;
    Script({}, {}, IDOK);
    std::atomic<bool> workerEnded{false};
    bool endedAtSummary = false;
    std::vector<std::u16string> summarised;
    CBrowser::EmbedServices services;
    services.collectPending = [this](CBrowser&, CDirRefTable& local, CDirRefTable&) {
        local = m_collectedLocal;
        return true;
    };
    services.choose = [](CBrowser&, CBrowser::EmbedChoices&) { return INT_PTR(IDOK); };
    // The progress dialog returns while its worker still writes: the worker ends later.
    services.run = [&](CBrowser&, CBrowser::EmbedRun& run) {
        // The run is captured by copy because the callback's reference is good only during the
        // call. The pointers inside still lead to the frame's own table, error list and semaphore,
        // which have to last until the semaphore is released.
        m_worker = std::thread([&workerEnded, run] {
            for (int i = 0; i < run.local->GetCount(); ++i) {
                // Three files at 20 ms each make the worker last at least 60 ms after the callback
                // has returned, so a summary that did not wait would find the list incomplete.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                run.errors->push_back({run.local->GetAt(i)->GetPath(), u"read-only"});
            }
            // Set before the semaphore is released. In the other order the summary could start in
            // between and see false although the wait was correct.
            workerEnded = true;
            ReleaseSemaphore(run.finished, 1, nullptr);
        });
    };
    services.summary = [&](CBrowser&, int, int, const std::vector<CBrowser::EmbedError>& errors) {
        endedAtSummary = workerEnded;
        for (const auto& error : errors)
            summarised.push_back(error.path);
    };
    CBrowser::SetEmbedServices(services);
    EXPECT_TRUE(m_browser->EmbedCatalogInfo(false, nullptr));
    EXPECT_TRUE(endedAtSummary);
    EXPECT_EQ(summarised.size(), 3u);
}

// The Help button of the embed dialog opens its topic, owned by the Manage window.
TEST_F(BrowserEmbedTest, TheChoiceDialogsHelpOpensItsTopic)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WriteFile(folder.path() / "4001.html", "<p>embedding</p>");
    orquil::dialogs::SetHelpFolder(folder.path());
    std::vector<std::pair<HWND, std::u16string>> opened;
    // Takes the place of the shell: it records the owner window and the target and reports
    // success, so no help viewer is started.
    orquil::dialogs::SetShellOpenerForTest([&](HWND owner, std::u16string_view target) {
        opened.emplace_back(owner, std::u16string(target));
        return TRUE;
    });
    QTimer closer;
    bool helped = false;
    // choose blocks in a modal dialog, so the test acts from a timer that fires inside the
    // dialog's event loop. A tick before the dialog is up finds no modal widget and leaves the
    // work to the next one.
    QObject::connect(&closer, &QTimer::timeout, [&helped] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (const char* shot = std::getenv("ORQUIL_DIALOG_SCREENSHOT"))
            dialog->grab().save(QString::fromUtf8(shot), "PNG");
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->property("controlId").toInt() == kEmbedInfoHelpCommand && !helped) {
                // Set before the click, so a timer tick that arrives while the click is being
                // handled cannot press the button a second time.
                helped = true;
                button->click();
            }
        }
        // Closes the dialog on the same tick, which makes choose return IDCANCEL and lets the test
        // go on.
        dialog->reject();
    });
    closer.start(5);
    CBrowser::EmbedChoices choices;
    choices.totalCount = 1;
    EXPECT_EQ(orquil::embed::MakeEmbedServices().choose(*m_browser, choices), IDCANCEL);
    closer.stop();
    EXPECT_TRUE(helped);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, m_browser->GetSafeHwnd());
    EXPECT_TRUE(opened[0].second.ends_with(u"/4001.html"));
    // Both settings are global. The opener holds a reference to the local `opened`, so it must be
    // removed before the test returns.
    orquil::dialogs::SetShellOpenerForTest({});
    orquil::dialogs::SetHelpFolder({});
}

TEST_F(BrowserEmbedTest, ItemCommandTakesTheContextItemAlone)
{
    int embedded = 0;
    CBrowser::EmbedServices services;
    // The comma counts the question and answers "not pending", so the command ends with the
    // message and no further service is needed.
    services.hasPendingChanges = [&](const DirEntryRefCountPtr&) { return ++embedded, false; };
    CBrowser::SetEmbedServices(services);
    // The fixture holds three entries, but only the first is made the context item, so a count of
    // 1 shows that the others were not asked about.
    m_browser->SetContextItem(m_entries.GetAt(0));
    Run(CBrowser::EMBEDPENDING_EMBEDITEM);
    // The context item alone was asked, and nothing pending says so.
    EXPECT_EQ(embedded, 1);
    EXPECT_EQ(Texts().back(), Text(21601));
}

} // namespace
