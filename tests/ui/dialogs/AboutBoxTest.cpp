// Version texts and the programs' version note, the about box (items, links, help and the hidden
// credits code) and help pages.

#include "DialogTestSupport.h"

#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/dialogs/HyperLinkWnd.h"
#include "ui/dialogs/VersionText.h"

#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace orquil::test;
using namespace orquil::dialogs;
using orquil::ui::FindDialogControl;

namespace {

// Exercises version formatting, help lookup and the about box through what a user would see, with
// the shell opener and the prompt service replaced by recorders. HelpTest loads the English texts
// and points the help folder at a temporary one that holds a single page; AboutBoxTest builds on
// it, so link and help clicks end up in the same list of opened targets. The box tests fill a
// parameter record, show a modeless box, find its items by control id, then click or type and
// compare. A box has to be closed again before its test ends, because open boxes are counted.
// Credits run modally, so their answers are scripted before the keys that open them.
const ModuleVersion kProjectVersion{ORQUIL_VERSION_MAJOR, ORQUIL_VERSION_MINOR, ORQUIL_VERSION_PATCH, 0};

TEST(VersionText, FullAndShortFormsAndTheFirstPercentSOnly)
{
    // The fourth part is padded to at least four digits, so 5 becomes 0005, while 12345 in the
    // next case is kept whole.
    EXPECT_EQ(FullVersionText({7, 0, 123, 5}), u"7.0.123.0005");
    EXPECT_EQ(FullVersionText({7, 1, 2, 12345}), u"7.1.2.12345");
    EXPECT_EQ(FullVersionText({}), u"0.0.0.0000");
    EXPECT_EQ(ShortVersionText({7, 0, 123, 5}, u"Build"), u"7.0 (Build 123)");
    // A null build word is taken as empty; the space that follows it stays, hence "( 123)".
    EXPECT_EQ(ShortVersionText({7, 0, 123, 5}, nullptr), u"7.0 ( 123)");

    struct Case {
        std::u16string pattern;
        std::u16string expected;
    };
    // The result is capped at 80 characters. Ninety x's already fill it, so nothing of the version
    // is left; seventy y's leave room for ten characters, which is exactly "7.0 (Build".
    const std::u16string long90(90, u'x');
    const Case cases[] = {
        {u"Version %s", u"Version 7.0 (Build 123)"},
        {u"Versión %d: %s", u"Versión %d: 7.0 (Build 123)"}, // a translated %d is shown, never read
        {u"%s and %s", u"7.0 (Build 123) and %s"},
        {u"100% sure", u"100% sure"},
        {u"", u""},
        {long90 + u"%s", std::u16string(80, u'x')},
        {std::u16string(70, u'y') + u"%s", std::u16string(70, u'y') + u"7.0 (Build"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertVersionText(c.pattern, u"7.0 (Build 123)"), c.expected)
            << orquil::text::Utf16ToUtf8(c.pattern);
}

TEST(VersionText, TheRunningProgramCarriesTheNoteAndOtherFilesGiveZeros)
{
    // Has to come first, since Qt needs its application object before the QWidget further down is
    // built.
    DialogsApp();
    // An empty path means the running program, so this test binary must itself carry the version
    // of the build.
    EXPECT_EQ(ReadModuleVersion({}), kProjectVersion);

    ScopedTempDir folder;
    const std::filesystem::path plain = folder.path() / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is read.
    std::ofstream(plain) << "no version here";
    EXPECT_EQ(ReadModuleVersion(orquil::text::Utf8ToUtf16(plain.string())), ModuleVersion{});
    EXPECT_EQ(ReadModuleVersion(u"/nonexistent/OrquilVantor7"), ModuleVersion{});
    EXPECT_EQ(ReadModuleVersion(u"/bin/true"), ModuleVersion{}); // a program without the note

    QWidget dialog;
    auto* line = new QLabel(QStringLiteral("Build %s of %d"), &dialog);
    // SetFullVersionText finds the label by this id property. The text already in the label serves
    // as the pattern: %s is replaced, %d stays.
    line->setProperty(orquil::ui::kControlIdProperty, 500);
    SetFullVersionText(orquil::text::Utf8ToUtf16(plain.string()), &dialog, 500);
    EXPECT_EQ(line->text(), QStringLiteral("Build 0.0.0.0000 of %d"));
    SetFullVersionText({}, &dialog, 501); // no such control: nothing happens

    const std::filesystem::path program = std::filesystem::path(ORQUIL_BIN_DIR) / "OrquilVantor7";
    // The main program is checked only when it has been built; without it this part is passed over
    // and the test still succeeds.
    if (std::filesystem::exists(program)) {
        EXPECT_EQ(ReadModuleVersion(orquil::text::Utf8ToUtf16(program.string())), kProjectVersion);
    }
}

// Collects the targets handed to the shell instead of opening them. The installed function holds a
// pointer to this object, so the destructor must take it out again before the list is gone.
class ShellRecorder {
public:
    ShellRecorder()
    {
        SetShellOpenerForTest([this](HWND, std::u16string_view target) {
            opened.emplace_back(target);
            // Reports success, so the calling code goes on as if the target had really opened.
            return TRUE;
        });
    }
    ~ShellRecorder() { SetShellOpenerForTest({}); }
    std::vector<std::u16string> opened;
};

// Member order matters: the scope gets a pointer to the prompt service, so prompts is declared
// first and is destroyed after it.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DialogsApp();
        ASSERT_TRUE(LoadEnglishBundle());
        SetHelpFolder(pages.path());
        // The only page in the folder; a topic that does not lead to it counts as absent.
        std::ofstream(pages.path() / "editing.html") << "<html></html>";
    }
    // Runs before the members are destroyed, so the help folder setting is cleared while the
    // temporary folder still exists.
    void TearDown() override
    {
        SetHelpFolder({});
        orquil::lang::UnloadBundle();
    }
    ScopedTempDir pages;
    ShellRecorder shell;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
};

TEST_F(HelpTest, APresentPageOpensAndAnAbsentOneIsNamedAndStartsNothing)
{
    // A topic may be named with its page's extension too.
    for (const char16_t* topic : {u"editing", u"editing.html"})
        EXPECT_TRUE(ShowHelpTopic(nullptr, topic)) << orquil::text::Utf16ToUtf8(topic);
    ASSERT_EQ(shell.opened.size(), 2u);
    // Both spellings must lead to the same full path, so the extension is not added a second time
    // to "editing.html".
    for (const std::u16string& opened : shell.opened)
        EXPECT_EQ(opened, orquil::text::Utf8ToUtf16((pages.path() / "editing.html").string()));
    EXPECT_TRUE(prompts.Questions().empty());

    // A missing page, paths that climb out of the folder, a subfolder and an empty name must all
    // fail. Each one leaves the count of opened targets at 2 and adds one message, which gives the
    // five questions checked below.
    for (const char16_t* topic : {u"printing", u"../editing", u"", u"sub/editing", u"../editing.html"}) {
        EXPECT_FALSE(ShowHelpTopic(nullptr, topic));
        EXPECT_EQ(shell.opened.size(), 2u) << orquil::text::Utf16ToUtf8(topic);
    }
    const auto questions = prompts.Questions();
    ASSERT_EQ(questions.size(), 5u);
    EXPECT_NE(questions[0].text.find(u"help page"), std::u16string::npos);
    // The message names the file looked for, not the bare topic: "printing" is reported as
    // printing.html.
    EXPECT_NE(questions[0].text.find(u"printing.html"), std::u16string::npos);
}

class AboutBoxTest : public HelpTest {
protected:
    // The smallest record the tests start from. Modeless is needed because ShowAboutBox must
    // return while the box is still open for the test to work on it.
    static AboutBoxParams Minimal()
    {
        AboutBoxParams params;
        params.modeless = 1;
        params.productName = u"Orquil Vantor 7";
        params.iconId = 32512;
        params.creditsCode = u"wopf";
        params.creditsList = u"Ann,Bob";
        return params;
    }
    // Asks isHidden and not isVisible, so an item counts as shown even if its dialog is not on
    // screen yet. An id without a control gives false.
    static bool Shown(QDialog* dialog, int id)
    {
        QWidget* item = FindDialogControl(dialog, id);
        return item && !item->isHidden();
    }
    // The receiver is picked once, before the first key, so the whole text goes to one widget even
    // if the focus moves meanwhile. Without a focus widget the dialog itself gets the keys.
    static void Type(QDialog* dialog, const char* text)
    {
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClicks(target, QString::fromLatin1(text));
    }
};

TEST_F(AboutBoxTest, AMinimalRecordShowsProductLogoIconAndVersionOnly)
{
    bool closed = false;
    AboutBoxParams params = Minimal();
    params.closeCallback = [&closed] { closed = true; };
    // The QPointer turns null when the dialog is deleted, which is how the end of this test
    // notices that the box is gone.
    QPointer<QDialog> dialog = ShowAboutBox(params);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetOpenAboutBoxCount(), 1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About Orquil Vantor 7"));
    EXPECT_EQ(ControlText(FindDialogControl(dialog, kAboutProductId)), QStringLiteral("Orquil Vantor 7"));
    EXPECT_EQ(ControlText(FindDialogControl(dialog, kAboutShortVersionId)),
              QStringLiteral("Version %1.%2 (Build %3)")
                  .arg(kProjectVersion.major)
                  .arg(kProjectVersion.minor)
                  .arg(kProjectVersion.build));
    for (int id : {kAboutLogoId, kAboutIconId, kAboutProductId, kAboutShortVersionId})
        EXPECT_TRUE(Shown(dialog, id)) << id;
    // The fields behind these items were left unset, and the code box waits for a double click, so
    // all of them must be hidden.
    for (int id : {kAboutVersionStringId, kAboutFreeTextId, kAboutHelpId, kAboutWebId, kAboutExtraLinkId,
                   kAboutCodeBoxId})
        EXPECT_FALSE(Shown(dialog, id)) << id;
    EXPECT_FALSE(qobject_cast<QLabel*>(FindDialogControl(dialog, kAboutIconId))->pixmap().isNull());

    // Runs only when the environment variable names an image file. It opens a second, fuller box
    // beside the first.
    if (const char* shot = std::getenv("ORQUIL_ABOUT_SCREENSHOT")) {
        AboutBoxParams full = Minimal();
        full.versionString = u"Home";
        full.freeText = u"Browse, view, edit and develop your photos.\nOrquil Vantor 7 for Linux.";
        full.webAddress = u"https://example.org/";
        full.helpFile = u"about";
        full.extraLinkShown = 1;
        full.extraLinkText = u"Licence terms";
        full.extraLinkTarget = u"https://example.org/licence";
        QDialog* shown = ShowAboutBox(full);
        shown->adjustSize();
        QTest::qWait(50);
        shown->grab().save(QString::fromLocal8Bit(shot));
        // This box must be closed too, or the final count of open boxes would not reach 0.
        shown->accept();
    }

    qobject_cast<QAbstractButton*>(FindDialogControl(dialog, IDOK))->click();
    // Deletion happens in the event loop, not inside click(), so the test waits for it. It goes on
    // as soon as the pointer is null; 30 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog == nullptr; }, 30000)); // a modeless box deletes itself
    EXPECT_TRUE(closed);
    EXPECT_EQ(GetOpenAboutBoxCount(), 0);
}

TEST_F(AboutBoxTest, LinksHelpAndTheCallersOwnWindow)
{
    AboutBoxParams params = Minimal();
    params.versionString = u"Home";
    params.webAddress = u"https://example.org/";
    params.helpFile = u"editing";
    params.extraLinkShown = 1;
    params.extraLinkText = u"Licence terms";
    params.extraLinkTarget = u"https://example.org/licence";
    // Created without a parent. The box must adopt it as a child, and Qt then deletes it together
    // with the dialog, so the test does not delete it.
    auto* own = new QLabel(QStringLiteral("Registered to Ann"));
    params.childWindow = own;
    QDialog* dialog = ShowAboutBox(params);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    EXPECT_EQ(ControlText(FindDialogControl(dialog, kAboutVersionStringId)), QStringLiteral("Edition Home"));
    EXPECT_EQ(own->parentWidget(), dialog);
    EXPECT_FALSE(own->isHidden());
    EXPECT_FALSE(Shown(dialog, kAboutFreeTextId));

    // The click order matters: web, help, then the extra link is the order in which the targets
    // are compared below.
    qobject_cast<QAbstractButton*>(FindDialogControl(dialog, kAboutWebId))->click();
    qobject_cast<QAbstractButton*>(FindDialogControl(dialog, kAboutHelpId))->click();
    auto* link = dynamic_cast<CHyperLinkWnd*>(FindDialogControl(dialog, kAboutExtraLinkId));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isHidden());
    // Lets the pending show and layout events run, so the mouse events meet a link that is in its
    // final place.
    QApplication::processEvents();
    const QPoint onText(3, 3);
    QTest::mouseMove(link, onText);
    QTest::mousePress(link, Qt::LeftButton, {}, onText);
    QTest::mouseRelease(link, Qt::LeftButton, {}, onText);
    EXPECT_EQ(shell.opened, (std::vector<std::u16string>{u"https://example.org/",
                                                         orquil::text::Utf8ToUtf16(
                                                             (pages.path() / "editing.html").string()),
                                                         u"https://example.org/licence"}));
    dialog->reject();
}

/// A window of the program that owns a dialog and would take the commands sent to it.
class OwningWindow : public CWnd {
public:
    OwningWindow() { Create(u"", RECT{0, 0, 300, 200}, nullptr, 1); }
    ~OwningWindow() override { DestroyHandle(); }
    // Counts commands and still passes them on, so the window behaves like any other program
    // window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            ++commands;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int commands = 0;
};

TEST_F(AboutBoxTest, TheExtraLinkOpensItsTargetWhoeverOwnsTheBox)
{
    // Lives through both rounds, so its count must still be 0 after the box it owns has been
    // clicked.
    OwningWindow frame;
    struct Case {
        const char* name;
        QWidget* owner;
    };
    for (const Case& c : {Case{"no owner", nullptr}, Case{"a program window", &frame}}) {
        SCOPED_TRACE(c.name);
        // Drops the target of the round before; otherwise the second comparison would find two
        // entries.
        shell.opened.clear();
        AboutBoxParams params = Minimal();
        params.parentWindow = c.owner;
        params.extraLinkShown = 1;
        params.extraLinkText = u"Licence terms";
        params.extraLinkTarget = u"https://example.org/licence";
        QDialog* dialog = ShowAboutBox(params);
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        auto* link = dynamic_cast<CHyperLinkWnd*>(FindDialogControl(dialog, kAboutExtraLinkId));
        ASSERT_NE(link, nullptr);
        QApplication::processEvents();
        const QPoint onText(3, 3);
        QTest::mouseMove(link, onText);
        QTest::mousePress(link, Qt::LeftButton, {}, onText);
        QTest::mouseRelease(link, Qt::LeftButton, {}, onText);
        EXPECT_EQ(shell.opened, (std::vector<std::u16string>{u"https://example.org/licence"}));
        EXPECT_EQ(frame.commands, 0) << "the owner is not sent the link's click";
        dialog->reject();
        // Lets the closing of this box finish before the next round starts or the frame is
        // destroyed.
        QApplication::processEvents();
    }
}

TEST_F(AboutBoxTest, TheCreditsCodeWorksOnlyAfterADoubleClickAndWithItsCase)
{
    QDialog* dialog = ShowAboutBox(Minimal());
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QApplication::setActiveWindow(dialog);
    ModalScript script;

    // No double click yet, so even the right code must not open anything.
    Type(dialog, "wopf");
    QApplication::processEvents();
    EXPECT_EQ(script.Shown(), 0);

    QTest::mouseDClick(FindDialogControl(dialog, kAboutProductId), Qt::LeftButton);
    auto* codeBox = qobject_cast<QLineEdit*>(FindDialogControl(dialog, kAboutCodeBoxId));
    ASSERT_NE(codeBox, nullptr);
    EXPECT_FALSE(codeBox->isHidden());
    // The box covers -40 to -31 in both directions, outside the dialog's visible area. It is moved
    // away and not hidden because a hidden widget could not take the keyboard focus.
    EXPECT_EQ(codeBox->geometry(), QRect(-40, -40, 10, 10));
    EXPECT_EQ(dialog->focusWidget(), codeBox);

    Type(dialog, "Wopf");
    QApplication::processEvents();
    EXPECT_EQ(script.Shown(), 0);
    // Removes the wrongly cased attempt; left in place, it would stand before the next one and
    // spoil the match.
    codeBox->clear();

    QString creditsTitle;
    // Must be set up before typing: the credits open inside the last key press, and Type returns
    // only after this step has closed them.
    script.Then([&](QDialog* credits) {
        creditsTitle = credits->windowTitle();
        QTest::mouseClick(credits->childAt(100, 100) ? credits->childAt(100, 100) : credits, Qt::LeftButton, {},
                          QPoint(5, 5));
    });
    Type(dialog, "wopf");
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(creditsTitle, QStringLiteral("Orquil Vantor 7 Credits"));
    // The code box is emptied after a match, so the same code can be typed again right away.
    EXPECT_TRUE(codeBox->text().isEmpty());

    Type(dialog, "wopf"); // again, after the credits closed
    EXPECT_EQ(script.Shown(), 2);
    dialog->reject();
}

TEST_F(AboutBoxTest, OddRecordsShowWithoutHarm)
{
    const std::u16string longText(5000, u'x');
    AboutBoxParams params = Minimal();
    params.productName = longText;
    // The format signs must come out as plain text. "Edition " and the signs take 8 characters
    // each, so 64 x's fill the line up to its limit of 80.
    params.versionString = u"%s%n%d%%" + longText;
    params.freeText = longText;
    params.extraLinkShown = 1;
    params.extraLinkText = u"";
    params.iconId = 99999; // no such icon
    params.logoBitmapId = -3;
    params.creditsCode = u"";
    // Consists of separators only, so the list holds nothing but empty names.
    params.creditsList = u",,,";
    QDialog* dialog = ShowAboutBox(params);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    const QString versionLine = ControlText(FindDialogControl(dialog, kAboutVersionStringId));
    EXPECT_EQ(versionLine.size(), 80);
    EXPECT_TRUE(versionLine.startsWith(QStringLiteral("Edition %s%n%d%%x")));
    // An empty code never opens the credits, however the box is typed into.
    ModalScript script;
    QTest::mouseDClick(FindDialogControl(dialog, kAboutProductId), Qt::LeftButton);
    Type(dialog, "a");
    // Typing a letter and deleting it leaves the box empty, and so equal to the empty code; this
    // match must not count.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(script.Shown(), 0);
    dialog->reject();
}

} // namespace
