// The property sheet and wizard: page activation, apply and cancel, and the wizard's page ids,
// buttons and history.

#include "ui/CPropertySheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>

#include <string>
#include <vector>

using namespace orquil::ui;

namespace {

// These tests drive property sheets and wizards through PressButton, SetActivePage and the tab
// bar, with pages that write down each call they get. All pages of a test share one log of
// strings, so the order of calls across pages can be compared as a whole. Flags on a page let it
// refuse to show, leave or apply, and its next and back values steer the wizard. Each test calls
// App first, because widgets need a QApplication, and the static inside it gives the whole process
// a single one.
QApplication& App()
{
    // QApplication keeps references to argc and argv for its whole life, so they are static like
    // the application itself.
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A page that records what it is told and answers as it is set up to.
class ScriptedPage : public CPropertyPage {
public:
    // The log is borrowed and must outlive the page's last call.
    ScriptedPage(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    bool OnSetActive() override { return Note("active", acceptActive); }
    bool OnKillActive() override { return Note("leave", acceptLeave); }
    bool OnApply() override { return Note("apply", acceptApply); }
    void OnReset() override { Note("reset", true); }
    void OnHelp() override { Note("help", true); }
    // Both branches give next; the condition is there only to note the call within one expression.
    // The value is a page id or one of the special constants, not an index.
    int OnWizardNext() override { return Note("next", true) ? next : next; }
    int OnWizardBack() override { return Note("back", true) ? back : back; }

    bool acceptActive = true;
    bool acceptLeave = true;
    bool acceptApply = true;
    int next = kWizardDefaultPage;
    int back = kWizardDefaultPage;

private:
    bool Note(const char* what, bool answer)
    {
        // The call is written down before the answer is given, so refused calls appear in the log
        // too.
        m_log->push_back(m_name + " " + what);
        return answer;
    }
    std::string m_name;
    std::vector<std::string>* m_log;
};

} // namespace

TEST(PropertySheet, OkAppliesEveryPageAndAVetoKeepsItOpen)
{
    App();
    std::vector<std::string> log;
    CPropertySheet sheet("Settings", nullptr, {false, true});
    auto* first = new ScriptedPage("first", &log);
    auto* second = new ScriptedPage("second", &log);
    sheet.AddPage(first, "First");
    sheet.AddPage(second, "Second");
    ASSERT_TRUE(sheet.SetActivePage(0));
    // Only the second page refuses, so the first has already been applied when the sheet learns
    // that it must stay open.
    second->acceptApply = false;
    EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
    // OK first asks the active page to leave, then applies the pages in order. The second page was
    // never active and is still asked to apply.
    EXPECT_EQ(log, (std::vector<std::string>{"first active", "first leave", "first apply", "second apply"}));

    log.clear();
    first->acceptLeave = false; // a page with bad input keeps the focus
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    first->acceptLeave = true;
    auto* tabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1); // as a click or Ctrl+Tab would
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // This time the change starts at the tab bar, which has already moved to 0 when the page
    // refuses. The sheet has to set it back to 1, or tab and page would disagree.
    second->acceptLeave = false;
    tabs->setCurrentIndex(0);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    second->acceptLeave = true;
    sheet.SetActivePage(0);
    EXPECT_TRUE(sheet.PressButton(PSBTN_HELP));
    EXPECT_EQ(log.back(), "first help");
    EXPECT_TRUE(sheet.PressButton(PSBTN_CANCEL));
    EXPECT_EQ(sheet.result(), 0);
    // The first page is active, yet the last note is from the second: Cancel resets pages that are
    // not showing as well.
    EXPECT_EQ(log.back(), "second reset");
    EXPECT_FALSE(sheet.PressButton(PSBTN_NEXT)); // not a wizard
}

TEST(PropertySheet, WizardFollowsPageIdsAndRetracesItsHistory)
{
    App();
    std::vector<std::string> log;
    CPropertySheet wizard("Wizard", nullptr, {true, false});
    auto* welcome = new ScriptedPage("welcome", &log);
    auto* choice = new ScriptedPage("choice", &log);
    auto* detail = new ScriptedPage("detail", &log);
    auto* done = new ScriptedPage("done", &log);
    // The ids 100 to 103 belong to the indexes 0 to 3. Pages name their successor by id, while
    // GetActiveIndex and History speak in indexes.
    wizard.AddPage(welcome, "", 100);
    wizard.AddPage(choice, "", 101);
    wizard.AddPage(detail, "", 102);
    wizard.AddPage(done, "", 103);
    ASSERT_TRUE(wizard.SetActivePage(0));
    wizard.SetWizardButtons(PSWIZB_NEXT);
    EXPECT_FALSE(wizard.PressButton(PSBTN_BACK)); // Back is off
    ASSERT_TRUE(wizard.PressButton(PSBTN_NEXT));
    EXPECT_EQ(wizard.GetActiveIndex(), 1);

    choice->next = 103; // skips the detail page
    wizard.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ASSERT_TRUE(wizard.PressButton(PSBTN_NEXT));
    EXPECT_EQ(wizard.GetActiveIndex(), 3);
    // The history lists the pages left behind, oldest first, without the current one. Index 2 is
    // missing because it was skipped.
    EXPECT_EQ(wizard.History(), (std::vector<int>{0, 1}));

    ASSERT_TRUE(wizard.PressButton(PSBTN_BACK)); // back where it came from, not to "detail"
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    // Going back takes index 1 off the history, so a further Back would lead to 0.
    EXPECT_EQ(wizard.History(), std::vector<int>{0});

    // The page itself keeps the wizard where it is, although Next is enabled.
    choice->next = kWizardStay;
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.GetActiveIndex(), 1);

    // By default Next leads from index 1 to "detail" at index 2. As that page refuses, the wizard
    // must end up on index 1 again rather than between pages.
    detail->acceptActive = false; // a page may refuse to show
    choice->next = kWizardDefaultPage;
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.GetActiveIndex(), 1);

    wizard.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_TRUE(wizard.PressButton(PSBTN_FINISH));
    EXPECT_EQ(wizard.result(), 1);
}

namespace {

TEST(PropertySheet, WizardHeadersExteriorPagesAndAFinishOnlyEnd)
{
    App();
    std::vector<std::string> log;
    CPropertySheet sheet(QStringLiteral("Wizard"), nullptr, CPropertySheet::Style{true, false});
    auto* welcome = new ScriptedPage("welcome", &log);
    // An exterior page shows the watermark and no header; an inner page does the reverse.
    welcome->SetExterior(true);
    auto* inner = new ScriptedPage("inner", &log);
    inner->SetHeader(QStringLiteral("Title"), QStringLiteral("Subtitle"));
    sheet.AddPage(welcome, QString(), 1);
    sheet.AddPage(inner, QString(), 2);
    QPixmap picture(16, 32);
    picture.fill(Qt::blue);
    sheet.SetWatermark(picture);
    sheet.SetActivePage(0);
    // isVisible is true only when the parents are shown too, so without this call the checks for
    // visible parts would fail.
    sheet.show();
    auto* header = sheet.findChild<QWidget*>(QStringLiteral("wizardHeader"));
    auto* watermark = sheet.findChild<QWidget*>(QStringLiteral("wizardWatermark"));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(watermark, nullptr);
    EXPECT_FALSE(header->isVisible());
    EXPECT_TRUE(watermark->isVisible());
    sheet.SetWizardButtons(PSWIZB_NEXT);
    ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
    EXPECT_TRUE(header->isVisible());
    EXPECT_FALSE(watermark->isVisible());
    // The labels come in the order of the header's children, so the title has to be created before
    // the subtitle.
    const QList<QLabel*> labels = header->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Title"));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Subtitle"));

    // Finish alone, whatever the page asks for afterwards.
    sheet.SetFinishText(QStringLiteral("Close"));
    // Once the finish text is set, this request for Back and Next has no effect: both stay hidden
    // and Finish stays visible.
    sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_FALSE(sheet.BackButton()->isVisible());
    EXPECT_FALSE(sheet.NextButton()->isVisible());
    EXPECT_TRUE(sheet.FinishButton()->isVisible());
    EXPECT_EQ(sheet.FinishButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(sheet.CancelButton()->isEnabled());
    // The hidden Back button is refused through PressButton as well, so code can't leave the last
    // page that way.
    EXPECT_FALSE(sheet.PressButton(PSBTN_BACK));
    EXPECT_TRUE(sheet.PressButton(PSBTN_FINISH));
    EXPECT_EQ(sheet.result(), 1);
}

} // namespace
