// The credits: the list, its shuffle, the opening texts and the frames; the link window class.

#include "DialogTestSupport.h"
#include "core/ui/DialogTemplates.h"

#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/CreditsDialog.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HyperLinkWnd.h"

#include "imaging/ClassicRandom.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

using namespace orquil::test;
using namespace orquil::dialogs;

namespace {

using Names = std::vector<std::u16string>;

// Empty entries are kept, also after a trailing comma, so "Ann,,Bob," gives four names. Only an
// entirely empty list gives none.
TEST(CreditsList, SplitsAtCommasAndShufflesOnlyFromTwoNamesUp)
{
    EXPECT_EQ(SplitCreditsList(u""), Names{});
    EXPECT_EQ(SplitCreditsList(u"Ann"), Names{u"Ann"});
    EXPECT_EQ(SplitCreditsList(u"Ann,,Bob,"), (Names{u"Ann", u"", u"Bob", u""}));

    for (const Names& list : {Names{}, Names{u"Ann"}}) {
        Names shuffled = list;
        ShuffleCredits(shuffled);
        EXPECT_EQ(shuffled, list);
    }
    // Each partner is one of the others, never the first: with two names the first one moves.
    Names two{u"Ann", u"Bob"};
    ShuffleCredits(two);
    EXPECT_EQ(two, (Names{u"Bob", u"Ann"}));

    // A fixed seed makes the order repeatable. With a random one the shuffle could now and then
    // return the starting order and fail the last check.
    orquil::imaging::SeedRandom(7);
    Names many{u"A", u"B", u"C", u"D", u"E", u"F"};
    ShuffleCredits(many);
    // Sorting a copy shows that no name was lost or doubled. The names start out sorted, so the
    // same copy also serves to show that the order changed.
    Names sorted = many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Names{u"A", u"B", u"C", u"D", u"E", u"F"}));
    EXPECT_NE(many, sorted);
}

// Leaves the opening texts unset, so a show built from this record has only names to present
// unless a test adds texts.
AboutBoxParams CreditsParams()
{
    AboutBoxParams params;
    params.productName = u"Orquil Vantor 7";
    params.creditsList = u"Ann,Bob,Cy";
    return params;
}

TEST(CreditsShow, EmptyOpeningTextsGoStraightToTheNames)
{
    DialogsApp();
    CCreditsShow show(CreditsParams(), 400, 300, 96);
    // The first tick enters phase 1. The next one finds no opening text and passes on to phase 4,
    // the names, within a single call.
    show.Tick();
    EXPECT_EQ(show.GetPhase(), 1);
    EXPECT_TRUE(show.Tick());
    EXPECT_EQ(show.GetPhase(), 4);
    EXPECT_NE(show.GetStepState(), CCreditsShow::kIdle);
    EXPECT_GE(show.GetAnimation(), 1);
    EXPECT_LE(show.GetAnimation(), 7);
    const Names& names = show.GetNames();
    // The names are shuffled, so the test accepts whichever of them comes first.
    EXPECT_NE(std::find(names.begin(), names.end(), FromQString(show.GetText())), names.end());
}

TEST(CreditsShow, OpeningTextsFadeInTurnAndSkipTheMissingOne)
{
    DialogsApp();
    AboutBoxParams params = CreditsParams();
    // The empty middle text stands for phase 2, which must be left out: the show goes from phase 1
    // to phase 3.
    params.creditsTexts = {u"Made by", u"", u"Thanks to"};
    CCreditsShow show(params, 400, 300, 96);
    show.Tick();
    // The second tick picks the text and starts it at alpha 0, so the counting below begins with a
    // full fade.
    show.Tick();
    EXPECT_EQ(show.GetPhase(), 1);
    EXPECT_EQ(show.GetText(), QStringLiteral("Made by"));
    EXPECT_EQ(show.GetAnimation(), 1);
    EXPECT_EQ(show.GetAlpha(), 0);
    // The frame without alpha is the backdrop itself.
    EXPECT_EQ(show.Frame(), show.Backdrop());

    int ticks = 0;
    int highest = 0;
    // The limit of 1000 ticks ends the loop if the phase should not change; the expected run is
    // 202 ticks, since 255 / 5 makes 51 steps each way.
    while (show.GetPhase() == 1 && ticks < 1000) {
        show.Tick();
        highest = std::max(highest, show.GetAlpha());
        ++ticks;
    }
    EXPECT_EQ(highest, 255);
    EXPECT_EQ(ticks, 51 + 100 + 51); // up by 5, a hold of 100 ticks, down by 5
    // Leaving phase 1 does not yet set the next text; this further tick does.
    show.Tick();
    EXPECT_EQ(show.GetPhase(), 3);
    EXPECT_EQ(show.GetText(), QStringLiteral("Thanks to"));
}

TEST(CreditsShow, TheBackdropHasBandsAGradientAndTheTitle)
{
    DialogsApp();
    AboutBoxParams params = CreditsParams();
    // The second colour fills the bands; the third and fourth are the upper and lower ends of the
    // gradient.
    params.creditsColors = {0xFFFFFF, RGB(10, 20, 30), RGB(0, 0, 0), RGB(200, 100, 50)};
    CCreditsShow show(params, 400, 300, 96);
    const QImage& backdrop = show.Backdrop();
    // Taken at the right edge, away from the title, which is drawn in the left part of the upper
    // band.
    EXPECT_EQ(backdrop.pixel(399, 0), qRgb(10, 20, 30));
    EXPECT_EQ(backdrop.pixel(0, 299), qRgb(10, 20, 30));
    EXPECT_EQ(backdrop.pixel(0, 50), qRgb(0, 0, 0));
    EXPECT_EQ(backdrop.pixel(0, 150), qRgb(100, 50, 25)); // half way: truncated mix
    // The gradient runs over the 200 rows from 50 to 249, so its last row is at 199/200 and not
    // yet the full end colour: 200, 100 and 50 become 199, 99 and 49 after truncation.
    EXPECT_EQ(backdrop.pixel(0, 249), qRgb(199, 99, 49));
    int titlePixels = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
            titlePixels += backdrop.pixel(x, y) != qRgb(10, 20, 30);
    // Asks only that some text was drawn; the exact number of pixels depends on the font.
    EXPECT_GT(titlePixels, 20);
}

TEST(CreditsShow, OddListsAndTinyWindowsRunWithoutHarm)
{
    DialogsApp();
    // Wider than the windows tried here, both as a name and as an opening text.
    const std::u16string longName(400, u'W');
    for (const std::u16string& list : {std::u16string(), std::u16string(u","), std::u16string(u"Ann,,Bob,,"),
                                       std::u16string(u"Solo"), longName + u"," + longName}) {
        for (QSize size : {QSize(400, 300), QSize(60, 40), QSize(1, 1)}) {
            AboutBoxParams params = CreditsParams();
            params.creditsList = list;
            params.creditsTexts = {longName, u"", u""};
            CCreditsShow show(params, size.width(), size.height(), 96);
            // Long enough to get past the opening text, which takes about 200 ticks, and well into
            // the names.
            for (int tick = 0; tick < 3000; ++tick) {
                show.Tick();
                // Drawing on every 97th tick keeps the 15 combinations quick and still meets the
                // animations at varying steps.
                if (tick % 97 == 0) {
                    EXPECT_EQ(show.Frame().size(), size);
                }
            }
        }
    }
}

TEST(CreditsDialog, AClickAnywhereClosesIt)
{
    DialogsApp();
    ASSERT_TRUE(LoadEnglishBundle());
    ModalScript script;
    // Set before RunCreditsDialog, which returns only once the dialog is closed. The step waits
    // until the canvas lies under the point and then clicks it.
    script.Then([](QDialog* credits) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return credits->childAt(200, 150) != nullptr; }, 30000));
        QWidget* canvas = credits->childAt(200, 150);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(200, 150));
    });
    EXPECT_EQ(RunCreditsDialog(nullptr, CreditsParams()), 0);
    EXPECT_EQ(script.Shown(), 1);
    orquil::lang::UnloadBundle();
}

// A parent window that records the commands it receives.
class RecordingParent : public CWnd {
public:
    // Notes the command before the base class handles it, and leaves the handling itself
    // unchanged.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DialogsApp();
        // MakeLink creates its windows by class name, so the class has to be registered first.
        RegisterHyperLinkClass(nullptr);
        SetShellOpenerForTest([this](HWND, std::u16string_view target) {
            opened.emplace_back(target);
            return TRUE;
        });
        parent.Create(u"", RECT{0, 0, 300, 100}, nullptr, 0);
        parent.show();
    }
    void TearDown() override { SetShellOpenerForTest({}); }

    // Goes through the registered class, as a dialog template would, and not through the
    // constructor. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    CHyperLinkWnd* MakeLink(DWORD style, std::u16string_view text, int width)
    {
        auto* link = dynamic_cast<CHyperLinkWnd*>(orquil::widgets::CreateRegisteredWindow(kHyperLinkWndClass, &parent));
        EXPECT_NE(link, nullptr);
        link->setGeometry(10, 10, width, 20);
        link->setProperty(orquil::ui::kControlIdProperty, 77);
        link->SetLinkStyle(style);
        link->SetWindowText(text);
        link->show();
        return link;
    }

    static void Click(QWidget* link, QPoint at)
    {
        QTest::mouseMove(link, at);
        QTest::mousePress(link, Qt::LeftButton, {}, at);
        QTest::mouseRelease(link, Qt::LeftButton, {}, at);
    }

    // Members are built in declaration order and before SetUp runs. This one starts the
    // application so that the parent window below can be constructed at all.
    bool appReady = (DialogsApp(), true);
    RecordingParent parent;
    std::vector<std::u16string> opened;
};

TEST_F(HyperLinkTest, ANotifyingLinkOnlyTellsItsParent)
{
    CHyperLinkWnd* link = MakeLink(HLS_NOTIFY, u"Licence terms", 200);
    Click(link, QPoint(3, 5));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(parent.commands.size(), 1u);
    // The id comes from the creation of the link; the property value 77 set in MakeLink does not
    // show up here.
    EXPECT_EQ(parent.commands[0].first, WPARAM{0}); // the registered class makes links with id 0
    // With an id of 0, the window handle is what tells the parent which link was clicked.
    EXPECT_EQ(parent.commands[0].second, reinterpret_cast<LPARAM>(link->GetSafeHwnd()));
}

TEST_F(HyperLinkTest, ALinkTooLongForItsWindowStillOpensItsWholeText)
{
    const std::u16string address = u"https://example.org/a/very/long/path/to/the/guide/of/the/program.html";
    CHyperLinkWnd* link = MakeLink(0, address, 60);
    // The text area ends at the window's edge, so only a part can be seen or clicked, yet the
    // target is not cut.
    EXPECT_LE(link->GetTextRect().right, 60);
    Click(link, QPoint(3, 5));
    EXPECT_EQ(opened, (std::vector<std::u16string>{address}));
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(HyperLinkTest, MovingOffTheTextCancelsTheClick)
{
    CHyperLinkWnd* link = MakeLink(HLS_CENTER, u"Guide", 200);
    const RECT text = link->GetTextRect();
    EXPECT_GT(text.left, 0); // centred
    const QPoint on((text.left + text.right) / 2, 5);
    QTest::mouseMove(link, on);
    QTest::mousePress(link, Qt::LeftButton, {}, on);
    EXPECT_TRUE(link->IsPressed());
    // At x = 1 the pointer is in the empty margin left of the centred text, which drops the press
    // although the button is still down.
    QTest::mouseMove(link, QPoint(1, 5));
    EXPECT_FALSE(link->IsPressed());
    // Coming back with the button held must not revive the press, so the release on the text opens
    // nothing.
    QTest::mouseMove(link, on);
    QTest::mouseRelease(link, Qt::LeftButton, {}, on);
    EXPECT_TRUE(opened.empty());

    // A release off the text opens nothing either; a proper click on it does.
    QTest::mousePress(link, Qt::LeftButton, {}, on);
    // No move comes before this release, so the link must check the position of the release
    // itself.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(1, 5));
    EXPECT_TRUE(opened.empty());
    Click(link, on);
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"Guide"}));
}

} // namespace
