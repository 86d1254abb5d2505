/*
 * Runs the import's waiting dialog with small work callbacks and checks how Run ends: IDOK when
 * the work returns undisturbed, IDCANCEL after a cancel or an exception. The callback hands its
 * session to the dialog through SetSession, which lets a cancel reach the listing. Atomic flags
 * fix the order between the callback and the zero-delay timers that play the user.
 */
#include "ImportTestSupport.h"

#include "import/dialog/CImportPrepareDlg.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using orquil::importdialog::CImportPrepareDlg;

namespace orquil::test {
/// Only ends a hung test.
constexpr int kHungLimitMs = 120000;
} // namespace orquil::test

namespace {

class ImportPrepare : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
    }
};

TEST_F(ImportPrepare, AListedSourceEndsWithOk)
{
    ImportSessionPtr session;
    CImportPrepareDlg dialog(nullptr, [&](CImportPrepareDlg& wait) {
        session = std::make_shared<CImportSession>(u"/media/card", kImportSourceRemovable);
        wait.SetSession(session);
    });
    EXPECT_EQ(dialog.Run(), IDOK);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->IsCancelled());
}

TEST_F(ImportPrepare, ACancelBeforeTheSessionExistsIsKept)
{
    std::atomic<bool> cancelled{false};
    ImportSessionPtr session;
    CImportPrepareDlg dialog(nullptr, [&](CImportPrepareDlg& wait) {
        // The worker is slow to make its session: the Cancel comes first.
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return cancelled.load(); }, orquil::test::kHungLimitMs));
        session = std::make_shared<CImportSession>(u"/media/card", kImportSourceRemovable);
        wait.SetSession(session);
        // A listing that checks the flag stops at once.
        EXPECT_TRUE(session->IsCancelled());
    });
    // Fires once Run's event loop is going, so the cancel hits a dialog that is already running.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.reject();
        EXPECT_EQ(dialog.Text()->text(), QStringLiteral("Stopping..."));
        // Set only after reject, so the session is certain to be created after the cancel, and
        // SetSession has to pass the earlier cancel on to it.
        cancelled = true;
    });
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->IsCancelled());
}

TEST_F(ImportPrepare, ACancelWhileListingStopsTheListingAndAFailureEndsCancelled)
{
    std::atomic<bool> listing{false};
    CImportPrepareDlg dialog(nullptr, [&](CImportPrepareDlg& wait) {
        auto session = std::make_shared<CImportSession>(u"/media/card", kImportSourceRemovable);
        wait.SetSession(session);
        listing = true;
        // The listing runs until it sees the flag.
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return session->IsCancelled(); }, orquil::test::kHungLimitMs));
    });
    QTimer::singleShot(0, &dialog, [&] {
        // Waits until SetSession has been called, so this cancel meets an existing session, the
        // reverse of the previous test.
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return listing.load(); }, orquil::test::kHungLimitMs));
        dialog.reject();
    });
    EXPECT_EQ(dialog.Run(), IDCANCEL);

    // The exception must not escape Run; it ends the dialog with the cancel result although nobody
    // cancelled.
    CImportPrepareDlg failing(nullptr, [](CImportPrepareDlg&) { throw std::runtime_error("unreadable card"); });
    EXPECT_EQ(failing.Run(), IDCANCEL);
}

} // namespace
