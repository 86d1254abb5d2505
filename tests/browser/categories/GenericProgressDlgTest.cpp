// The progress dialog a worker drives: snake or bar, the worker's messages handled on the
// user-interface thread, Cancel only asking the worker to stop.
#include "browser/CGenericProgressDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/browser/BrowserTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orquil::test {
namespace {

class GenericProgressDlgTest : public BrowserUiTest {
protected:
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_ASSIGN_LANGUAGE_BUNDLE)); }
    static CThreadStore::QuitThreadPtr Token() { return CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread); }
};

TEST_F(GenericProgressDlgTest, TheBarFollowsStepsAndRangesAndTheSnakeIgnoresThem)
{
    CGenericProgressDlg bar(nullptr, u"Caption", u"Working", Token(), 10);
    ASSERT_TRUE(bar.IsBarMode());
    struct Step {
        UINT message;
        WPARAM wParam;
        int position;
    } steps[] = {
        {GPDM_STEP, 0, 1},
        {GPDM_STEP_BY, 3, 4},
        {GPDM_STEP_BY, 0, 5}, // 0 counts as one
        {GPDM_SET_RANGE, 20, 0},
        {GPDM_STEP_BY, 25, 20}, // never past the end
    };
    for (const Step& s : steps) {
        EXPECT_EQ(bar.OnProgressMessage(s.message, s.wParam, 0), 1);
        EXPECT_EQ(bar.GetBarPosition(), s.position) << s.message << " " << s.wParam;
    }
    EXPECT_EQ(bar.GetRange(), 20);

    CGenericProgressDlg snake(nullptr, u"Caption", u"Working", Token(), 0);
    ASSERT_FALSE(snake.IsBarMode());
    EXPECT_EQ(snake.GetBarPosition(), -1);
    snake.OnProgressMessage(GPDM_STEP_BY, 5, 0);
    snake.OnProgressMessage(GPDM_SET_RANGE, 9, 0);
    EXPECT_EQ(snake.GetBarPosition(), -1);
    const int before = snake.GetSnakePosition();
    snake.OnTimer();
    snake.OnTimer();
    EXPECT_NE(snake.GetSnakePosition(), before) << "each tick moves the snake";
}

TEST_F(GenericProgressDlgTest, TextZeroKeepsTheTextAndAStringIdSetsIt)
{
    CGenericProgressDlg dialog(nullptr, u"Caption", u"Working", Token());
    dialog.OnProgressMessage(GPDM_SET_TEXT, 0, 0);
    EXPECT_EQ(dialog.GetText(), QStringLiteral("Working"));
    dialog.OnProgressMessage(GPDM_SET_TEXT, 1500, 0);
    EXPECT_EQ(dialog.GetText(), QString::fromStdU16String(orquil::lang::LoadString(1500)));
}

TEST_F(GenericProgressDlgTest, CancelAsksTheWorkerWhichEndsTheDialog)
{
    const CThreadStore::QuitThreadPtr quit = Token();
    CGenericProgressDlg dialog(nullptr, u"Caption", u"Working", quit);
    std::atomic<int> seen{0};
    CGenericProgressDlg::SetShowHook([&](CGenericProgressDlg& shown) {
        // Cancel twice: the flag is only set again, the dialog stays until the worker answers.
        QDialog& dialog = shown;
        QMetaObject::invokeMethod(&shown, [&dialog] { dialog.reject(); dialog.reject(); }, Qt::QueuedConnection);
    });
    const int answer = dialog.Run([&](CGenericProgressDlg& self) {
        // Polls as a worker does; the limit only ends a hang.
        for (int i = 0; i < 100000 && !quit->IsQuitRequested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = quit->IsQuitRequested() ? 1 : 2;
        PostProgressCancelled(&self);
    });
    CGenericProgressDlg::SetShowHook({});
    EXPECT_EQ(seen.load(), 1);
    EXPECT_EQ(answer, QDialog::Rejected);

    // A worker that just returns closes it as done.
    CGenericProgressDlg done(nullptr, u"Caption", u"Working", Token(), 5);
    std::atomic<bool> ran{false};
    EXPECT_EQ(done.Run([&](CGenericProgressDlg& self) {
        PostProgressStep(&self, 2);
        ran = true;
    }),
              QDialog::Accepted);
    EXPECT_TRUE(ran.load());
}

} // namespace
} // namespace orquil::test
