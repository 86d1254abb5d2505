// Window faders: the end of a fade and its message to the owner, the area covered (the owner, its
// monitor, the second of two monitors), the frozen picture and what ends the waiting.

#include "DialogTestSupport.h"

#include "ui/dialogs/CWindowFader.h"

#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace orquil::test;

namespace {

// An owner that records what its faders tell it.
class FaderOwner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_FADER_DONE)
            done.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<WPARAM> done;
};

class WindowFaderTest : public ::testing::Test {
protected:
    // Run on its own (as CTest does), the suite's application gets two offscreen monitors side by side.
    static void SetUpTestSuite()
    {
        // Offscreen windows have no opacity; the faders work all the same.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            if (!message.contains(QStringLiteral("does not support")))
                std::fprintf(stderr, "%s\n", qPrintable(message));
        });
        if (QApplication::instance())
            return;
        static ScopedTempDir folder;
        const std::filesystem::path config = folder.path() / "screens.json";
        std::ofstream(config) << R"({"screens": [{"name": "First", "x": 0, "y": 0, "width": 800, "height": 600},)"
                              << R"( {"name": "Second", "x": 800, "y": 0, "width": 640, "height": 480}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
        DialogsApp();
    }

    void SetUp() override
    {
        owner.Create(u"", RECT{100, 100, 400, 300}, nullptr, 0);
        owner.show();
    }

    bool appReady = (DialogsApp(), true);
    FaderOwner owner;
};

TEST_F(WindowFaderTest, AFadeEndsAtItsLimitWithOneMessageToTheOwner)
{
    struct Case {
        BOOL fadeOut;
        int alpha;
        WPARAM message;
    };
    TestClock clock;
    for (const Case c : {Case{FALSE, 255, 0}, Case{TRUE, 0, 1}}) {
        owner.done.clear();
        CWindowFader fader(&owner, FALSE, RGB(0, 0, 0), c.fadeOut, 0.5);
        EXPECT_FALSE(fader.IsDone());
        EXPECT_EQ(fader.geometry(), QRect(owner.mapToGlobal(QPoint(0, 0)), owner.size()));
        // Halfway through on the clock, the next step is halfway: not done, nothing sent.
        clock.AdvanceMs(250);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fader.GetAlpha() > 100 && fader.GetAlpha() < 155; }, 30000));
        EXPECT_FALSE(fader.IsDone());
        EXPECT_TRUE(owner.done.empty());
        clock.AdvanceMs(250);
        fader.RunModalLoop();
        EXPECT_TRUE(fader.IsDone());
        EXPECT_EQ(fader.GetAlpha(), c.alpha);
        EXPECT_EQ(owner.done, std::vector<WPARAM>{c.message});
        QApplication::processEvents();
        EXPECT_EQ(owner.done.size(), 1u); // nothing after the end
    }
}

TEST_F(WindowFaderTest, AWholeMonitorLayerCoversTheOwnersMonitorOnly)
{
    const auto screens = QGuiApplication::screens();
    CWindowFader first(&owner, TRUE, RGB(255, 255, 255), TRUE, 0.05);
    EXPECT_EQ(first.geometry(), QGuiApplication::primaryScreen()->geometry());
    first.RunModalLoop();
    if (screens.size() < 2)
        GTEST_SKIP() << "one monitor only";
    const QRect second = screens[1]->geometry();
    owner.move(second.topLeft() + QPoint(40, 40));
    CWindowFader fader(&owner, TRUE, RGB(0, 0, 0), FALSE, 0.05);
    EXPECT_EQ(fader.geometry(), second);
    EXPECT_EQ(GetMonitorRect(&owner), second);
    fader.RunModalLoop();
    CWindowFader2 frozen(&owner, TRUE);
    EXPECT_EQ(frozen.geometry(), second);
}

TEST_F(WindowFaderTest, NoFadeMeansNoWaitAndNoMessage)
{
    {
        // The test clock stands still: a wait for a fade would never end.
        TestClock clock;
        CWindowFader fader(&owner, FALSE, RGB(0, 0, 0), FALSE, 0.0);
        fader.RunModalLoop();
        EXPECT_FALSE(fader.IsDone());
    }
    EXPECT_TRUE(owner.done.empty());

    CWindowFader2 frozen(&owner, FALSE);
    EXPECT_EQ(frozen.GetScreenshot().size(), owner.size());
    EXPECT_FALSE(frozen.isActiveWindow());
    frozen.WaitDone(); // no fade started: returns at once
    EXPECT_FALSE(frozen.FadeOut(0.0));
    EXPECT_TRUE(frozen.FadeOut(0.1));
    frozen.WaitDone();
    EXPECT_TRUE(frozen.IsDone());
}

TEST_F(WindowFaderTest, QuittingTheApplicationEndsTheWait)
{
    // The test clock stands still, so only the quit can end the wait.
    TestClock clock;
    CWindowFader fader(&owner, FALSE, RGB(0, 0, 0), TRUE, 30.0);
    bool returned = false;
    // The wait runs inside the application's own loop, as in the program, and the user quits.
    QTimer::singleShot(0, [&] {
        fader.RunModalLoop();
        returned = true;
    });
    QTimer::singleShot(100, QCoreApplication::instance(), &QCoreApplication::quit);
    QApplication::exec();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(fader.IsDone());
}

} // namespace
