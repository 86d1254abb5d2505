/*
 * Drives the picture list dialog through its own controls and checks what it leaves behind: the
 * list file, the stored options and the screensaver setting. The dialog merges the pictures it is
 * given with those of the last saved list, so the fixture deletes that file before every test.
 * Modal windows are answered by a timer started before the click or call that opens them, or by a
 * scripted prompt service. The two tests without the fixture check the installable hooks that
 * connect the picture picker and the screensaver set-up to the browser frame. Hooks, options and
 * the help folder are process-wide or stored, so tests that change them put them back where a
 * later test could notice.
 */
#include "output/presentations/GallivoDlg.h"

#include "output/presentations/GallivoData.h"

#include "manage/BrowserToolCommands.h"

#include "core/ProgramKey.h"
#include "output/slideshow/CSlideShowDlg.h"
#include "output/slideshow/SlideShowLauncher.h"
#include "output/slideshow/SlideShowOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace gallivo_dlg_test {

using namespace orquil::presentations;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

// Gives each test four JPEG files and one text file in a temporary folder of its own, with no
// saved list. The application, the language texts and the decoder plug-ins are set up once for the
// whole suite.
class GallivoDialog : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // The application object has to exist before any widget is made.
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        // Cleared after the delete, so that no dangling pointer stays in the static member.
        s_plugIns = nullptr;
    }

protected:
    void SetUp() override
    {
        std::error_code error;
        // The error code form keeps a failed removal from throwing. A list left by an earlier test
        // would otherwise show up in the next dialog, since the dialog adds the stored pictures to
        // its own.
        fs::remove(GallivoDataPath(), error);
        for (int i = 0; i < 4; ++i) {
            pictures.push_back(m_dir.path() / ("p" + std::to_string(i) + ".jpg"));
            ASSERT_TRUE(orquil::test::WriteTestJpeg(pictures.back(), 60, 40, i * 20));
        }
        notPicture = m_dir.path() / "notes.txt";
        std::ofstream(notPicture) << "text";
    }

    // Turns picture numbers into full paths in the order given, so Paths({3, 0}) is p3.jpg and
    // then p0.jpg. The expected lists below use the same numbers.
    std::vector<std::u16string> Paths(std::initializer_list<int> which)
    {
        std::vector<std::u16string> paths;
        for (int i : which)
            paths.push_back(pictures[static_cast<std::size_t>(i)].u16string());
        return paths;
    }

    /// Drags the row from to the place of the row to, as a mouse drop onto that row does.
    static void Drag(QListWidget& list, int from, int to)
    {
        list.clearSelection();
        // The row is both selected and current, the state a real mouse press would leave.
        list.item(from)->setSelected(true);
        list.setCurrentRow(from);
        // The events hold a bare pointer to this data, so it must live until the drop has been
        // handled; mimeData hands the object to its caller, who has to delete it.
        std::unique_ptr<QMimeData> data(list.model()->mimeData({list.model()->index(from, 0)}));
        // The centre of the target row means "onto this row" and not the gap above or below it.
        // The rectangle is right only after the list has been laid out.
        const QPoint at = list.visualItemRect(list.item(to)).center();
        // Enter, move and drop go to the viewport in the order of a real drag: the view decides in
        // the first two whether and where it takes the drop that follows.
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &drop);
    }

    static orquil::test::DecoderPlugIns* s_plugIns;
    ScopedTempDir m_dir;
    std::vector<fs::path> pictures;
    fs::path notPicture;
};

orquil::test::DecoderPlugIns* GallivoDialog::s_plugIns = nullptr;

TEST_F(GallivoDialog, TheListReordersByDraggingAndTrims)
{
    CGallivoDlg dialog(nullptr, Paths({0, 1, 2, 3}));
    dialog.resize(600, 400);
    // The list must be shown and its events handled before Drag asks for row positions.
    dialog.show();
    QApplication::processEvents();
    QListWidget& list = *dialog.List();
    ASSERT_EQ(list.count(), 4);
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
    Drag(list, 3, 0);
    QApplication::processEvents();
    // Row 3 takes the place of row 0 and the others move down by one.
    EXPECT_EQ(dialog.Pictures(), Paths({3, 0, 1, 2}));
    list.clearSelection();
    // Rows are now counted in the new order 3, 0, 1, 2, so rows 1 and 2 are pictures 0 and 1, and
    // pictures 3 and 2 remain.
    list.item(1)->setSelected(true);
    list.item(2)->setSelected(true);
    EXPECT_TRUE(dialog.RemoveButton()->isEnabled());
    dialog.RemoveButton()->click();
    EXPECT_EQ(dialog.Pictures(), Paths({3, 2}));
    // Removing the selected rows leaves no selection, so the button goes off again.
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
}

TEST_F(GallivoDialog, AddTakesWhatTheItemPickerChose)
{
    CGallivoDlg dialog(nullptr, Paths({0}));
    std::optional<std::vector<std::u16string>> answer = Paths({2, 0, 1});
    QWidget* owner = nullptr;
    // The picker captures the answer by reference, so assigning to it later changes what the next
    // OnAdd receives.
    dialog.SetPicturePicker([&](QWidget* parent) {
        owner = parent;
        return answer;
    });
    dialog.OnAdd();
    EXPECT_EQ(owner, &dialog);
    // Picture 0 is listed already, so from the choice 2, 0, 1 only 2 and 1 are added.
    EXPECT_EQ(dialog.Pictures(), Paths({0, 2, 1})) << "in the order chosen, none twice";
    answer = std::nullopt;
    dialog.OnAdd();
    EXPECT_EQ(dialog.Pictures(), Paths({0, 2, 1})) << "Cancel adds nothing";
}

TEST(PicturePicker, TheInstalledPickerIsBoundToItsFrame)
{
    using orquil::presentations::BindPicturePicker;
    using orquil::presentations::SetPicturePicker;
    // An empty result tests as false, and the caller can tell from it that no picker is there.
    // This holds only while no earlier test has left one installed.
    EXPECT_FALSE(BindPicturePicker(nullptr)) << "without an installed picker the wizards use a file dialog";
    int frame = 0; // stands for a frame: never reached through
    // The pointer is compared and passed on but never dereferenced, so the address of any live
    // object will do.
    IBrowser* const browser = reinterpret_cast<IBrowser*>(&frame);
    IBrowser* seen = nullptr;
    std::u16string title;
    SetPicturePicker([&](QWidget*, IBrowser* target, const std::u16string& caption)
                         -> std::optional<std::vector<std::u16string>> {
        seen = target;
        title = caption;
        return std::vector<std::u16string>{u"a.jpg"};
    });
    const auto bound = BindPicturePicker(browser, u"Pick pictures");
    ASSERT_TRUE(bound);
    // The bound function takes just the parent window; the frame and the caption were fixed when
    // it was bound.
    EXPECT_EQ(bound(nullptr), std::vector<std::u16string>{u"a.jpg"});
    EXPECT_EQ(seen, browser);
    EXPECT_EQ(title, u"Pick pictures");
    SetPicturePicker({});
    // The function bound earlier sees the removal, so it looks up the installed picker at each
    // call and keeps no copy. Clearing it also leaves the next tests without a picker.
    EXPECT_EQ(bound(nullptr), std::nullopt) << "a picker taken away answers as Cancel";
}

TEST_F(GallivoDialog, OkWritesTheListAndTheNextSetUpReadsIt)
{
    {
        CGallivoDlg dialog(nullptr, Paths({2, 0}));
        // One refused file makes the result false, but the rest are still taken: 1 is added and 0
        // is skipped as a repeat.
        EXPECT_FALSE(dialog.AddPictures({notPicture.u16string(), pictures[1].u16string(), pictures[0].u16string()}))
            << "the text file is refused";
        EXPECT_EQ(dialog.Pictures(), Paths({2, 0, 1}));
        // Unticked, so that saving does not make the player the screensaver.
        dialog.DefaultBox()->setChecked(false);
        ASSERT_TRUE(dialog.Save());
    }
    const std::vector<GallivoRecord> records = ReadGallivoData(GallivoDataPath());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].path, pictures[2].u16string());
    // The stored list is now 2, 0, 1 with 0 missing from the disk. Opened with 3 and 1, the dialog
    // keeps those in front and adds 2, the one stored picture that exists and is not listed yet.
    fs::remove(pictures[0]);
    CGallivoDlg again(nullptr, Paths({3, 1}));
    EXPECT_EQ(again.Pictures(), Paths({3, 1, 2})) << "the deleted picture is skipped, none twice";
}

// The saved records hold finished captions: the fields are filled in when the list is saved, one
// picture at a time.
TEST_F(GallivoDialog, CaptionsAreStoredWithEachPicturesFieldsFilledIn)
{
    {
        // The dialog is not handed these options; it finds them under the same key and name.
        orquil::slideshow::CSlideShowOptions options(kProgramRegistryKey, u"Gallivo");
        options.SetUseHeader(1);
        options.SetHeaderText(u"<File:Name> by the sea");
        options.SetUseFooter(0);
        options.SetFooterText(u"<File:Name>");
    }
    {
        CGallivoDlg dialog(nullptr, Paths({0, 1}));
        dialog.DefaultBox()->setChecked(false);
        std::vector<std::u16string> asked;
        // Stands in for the real field expander. It replaces the first 11 characters, so it relies
        // on the text starting with the field: "<File:Name> by the sea" becomes "p0.jpg by the
        // sea".
        dialog.SetCaptionExpander([&](const std::u16string& text, const std::u16string& path) {
            asked.push_back(path);
            std::u16string out = text;
            out.replace(0, std::u16string(u"<File:Name>").size(), fs::path(path).filename().u16string());
            return out;
        });
        ASSERT_TRUE(dialog.Save());
        // Two pictures give two calls, not four, because the footer is switched off although it
        // has text.
        EXPECT_EQ(asked, Paths({0, 1})) << "once per picture, for the header only";
    }
    const std::vector<GallivoRecord> records = ReadGallivoData(GallivoDataPath());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].header, u"p0.jpg by the sea");
    EXPECT_EQ(records[1].header, u"p1.jpg by the sea");
    EXPECT_EQ(records[0].footer, u"") << "the footer is off";
    // The options outlive the dialog, so the header is switched off and emptied again for later
    // tests.
    orquil::slideshow::CSlideShowOptions options(kProgramRegistryKey, u"Gallivo");
    options.SetUseHeader(0);
    options.SetHeaderText(u"");
}

TEST_F(GallivoDialog, HelpOpensTheScreensaverTopic)
{
    // An empty help folder: the missing page's message names the topic that was asked for.
    orquil::dialogs::SetHelpFolder(std::filesystem::path(std::getenv("ORQUIL_HOME")) / "no-help");
    orquil::window::CScriptedPromptService prompts;
    // The answer is queued before the click, because the message about the missing page asks for
    // one while the click is still running.
    prompts.QueueAnswer(IDOK);
    orquil::window::CScopedPromptService scope(&prompts);
    CGallivoDlg dialog(nullptr, Paths({0, 1}));
    QPushButton* help = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->property("controlId").toInt() == CGallivoDlg::IDC_HELP)
            help = button;
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"7000.html"), std::u16string::npos);
    orquil::dialogs::SetHelpFolder({});
}

TEST_F(GallivoDialog, TheScreensaverSettingsOfferWhatTheProgramsBestEngineHas)
{
    // Scene modes belong to the GPU engine: its settings show them where that engine can run
    // (under Xvfb with a GL driver), and hide them where only the CPU engine can.
    CGallivoDlg dialog(nullptr, Paths({0, 1}));
    QPushButton* settingsButton = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().toStdU16String() == orquil::lang::LoadString(CGallivoDlg::IDS_SETTINGS))
            settingsButton = button;
    ASSERT_NE(settingsButton, nullptr);
    bool seen = false;
    bool themesShown = false;
    // The settings window is modal, so the click below does not return until it closes. The timer
    // fires inside that window's event loop, reads the state and rejects the window; started after
    // the click, it would never run.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* settings = dynamic_cast<orquil::slideshow::CSlideShowDlg*>(widget); settings && settings->isVisible()) {
                seen = true;
                // isHidden tells whether the control itself was hidden, whatever its parents do,
                // which is the choice being tested.
                themesShown = !settings->Control(orquil::slideshow::kThemeCombo)->isHidden();
                settings->reject();
            }
    });
    settingsButton->click();
    EXPECT_TRUE(seen);
    const bool gpu = orquil::slideshow::FullSlideShowEngineAvailable();
    // With this variable set, a machine without the GPU engine fails the test. Without it, both
    // outcomes are accepted as long as the window agrees with the engine.
    if (std::getenv("ORQUIL_REQUIRE_GPU"))
        EXPECT_TRUE(gpu) << "the run under Xvfb must reach the GPU side";
    EXPECT_EQ(themesShown, gpu);
}

TEST_F(GallivoDialog, OneFewerThanTwoPicturesWritesNothing)
{
    CGallivoDlg dialog(nullptr, Paths({1}));
    // The message box is answered as soon as it shows.
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QMessageBox"))
                widget->close();
    });
    EXPECT_FALSE(dialog.Save());
    // The fixture removed the file before the test, so its absence shows that nothing was written.
    EXPECT_FALSE(fs::exists(GallivoDataPath()));
}

TEST_F(GallivoDialog, UsingItAsTheScreensaverNamesThePlayer)
{
    // Another program's screensaver is installed first, so the change to our path can be seen.
    InstallScreensaver(u"/opt/another-saver/saver");
    {
        CGallivoDlg dialog(nullptr, Paths({0, 1}));
        dialog.DefaultBox()->setChecked(true);
        ASSERT_TRUE(dialog.Save());
    }
    EXPECT_EQ(CurrentScreensaver(), OurScreensaverPath());
    orquil::slideshow::CSlideShowOptions options(kProgramRegistryKey, u"Gallivo");
    EXPECT_EQ(options.GetSetAsDefaultScreenSaver(), 1);
    {
        CGallivoDlg dialog(nullptr, Paths({0, 1}));
        // A new dialog takes the tick from the stored option.
        EXPECT_TRUE(dialog.DefaultBox()->isChecked());
        dialog.DefaultBox()->setChecked(false);
        ASSERT_TRUE(dialog.Save());
    }
    // Unticking clears the setting, since it named our player. The screensaver that was there
    // before is not brought back.
    EXPECT_EQ(CurrentScreensaver(), u"");
}

TEST(ScreensaverCommand, TheFramesToolsRunTheInstalledSetUp)
{
    auto tools = orquil::browser::tools::MakeDefaultBrowserTools(nullptr);
    // The tools exist before any set-up is installed, and later installs still reach them, so the
    // set-up is looked up at the time of the call.
    orquil::browser::tools::SetScreensaverSetup({});
    EXPECT_FALSE(tools->RunScreensaverSetup()) << "nothing installed: the frame says the tool is missing";
    // A value that is not null marks "not called yet", because the frame passed on here is itself
    // null.
    QWidget* seen = reinterpret_cast<QWidget*>(1);
    orquil::browser::tools::SetScreensaverSetup([&](QWidget* frame) {
        seen = frame;
        return true;
    });
    EXPECT_TRUE(tools->RunScreensaverSetup());
    EXPECT_EQ(seen, nullptr);
    // The set-up captures a local variable by reference, so it must be taken out before the test
    // returns.
    orquil::browser::tools::SetScreensaverSetup({});
}

} // namespace gallivo_dlg_test
