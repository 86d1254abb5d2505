// The new-catalogue dialog (name checks, folder creation, an existing file) and the generic
// status dialog (its snake moves while the owner works), with scripted prompts.
#include "shell/services/CGenericStatusDlg.h"
#include "shell/services/CNewDatabaseDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace orquil::options;
namespace fs = std::filesystem;

namespace {

// Drives two dialogs without a user. The first test fills in the new-catalogue dialog, calls
// accept itself and compares the result, the path, the prompts and the folders on disk with a
// table of cases. The second runs the status dialog modally while a worker thread waits for the
// snake's progress and then ends the dialog. The fixture gives each test a fresh folder tree with
// one existing catalogue file, taken.dbin.
class NewDatabaseStatusDlgTest : public orquil::test::OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        // The process id keeps test processes that run at the same time apart; a leftover folder
        // with the same id is cleared next.
        m_root = fs::temp_directory_path() / ("orquil-new-catalogue-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "existing");
        std::ofstream(m_root / "existing" / "taken.dbin") << "x";
    }
    void TearDown() override
    {
        fs::remove_all(m_root);
        OptionsPageFixture::TearDown();
    }
    QString Root(const char* tail = "") const { return QString::fromStdString((m_root / tail).string()); }

    fs::path m_root;
};

std::u16string NewDatabaseText(unsigned id)
{
    return orquil::lang::LoadString(id);
}

TEST_F(NewDatabaseStatusDlgTest, NewCatalogueNamesFoldersAndExistingFiles)
{
    struct Row {
        const char* name;
        const char* typedName;
        const char* folder; // below the test folder; a trailing "/" is kept
        int answer;         // to the create-folder question; 0 when none is expected
        int expectedResult; // 0: the dialog stays open
        const char* expectedPath;
        unsigned expectedMessage; // 0: none, 1: any name warning, else the string id
        bool folderAfter;
    } const rows[] = {
        {"four letters get the extension", "abcd", "existing", 0, IDOK, "existing/abcd.dbin", 0, true},
        {"an ending extension stays", "x.dbin", "existing", 0, IDOK, "existing/x.dbin", 0, true},
        {"extension inside the name", "x.dbin.old", "existing", 0, IDOK, "existing/x.dbin.old.dbin", 0, true},
        {"blanks around are trimmed", "  cat  ", "existing", 0, IDOK, "existing/cat.dbin", 0, true},
        {"a trailing slash gets no second", "abcd", "existing/", 0, IDOK, "existing/abcd.dbin", 0, true},
        {"blank name stays open silently", "   ", "existing", 0, 0, "", 0, true},
        {"invalid name warns", "a:b", "existing", 0, 0, "", 1, true},
        {"a name reaching out of the folder warns", "../out", "existing", 0, 0, "", 1, true},
        {"missing folder created on Yes", "abcd", "made/deeper", IDYES, IDOK, "made/deeper/abcd.dbin", 22781, true},
        {"missing folder on No still closes", "abcd", "absent", IDNO, IDOK, "absent/abcd.dbin", 22781, false},
        {"existing file refused", "taken", "existing", 0, 0, "", 22782, true},
    };
    // The rows share one folder tree and run in order. The first and the fifth both end at
    // existing/abcd.dbin, so the fifth would be refused as an existing file if accept had created
    // the catalogue for the first.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        if (row.answer)
            prompts.QueueAnswer(row.answer);
        CNewDatabaseDlg dlg;
        dlg.SetFolder(Root(row.folder));
        dlg.SetCheck(1);
        ASSERT_TRUE(dlg.Create(nullptr));
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NEW_DATABASE_NAME))->setText(QString::fromUtf8(row.typedName));
        // Clears the result, so that a dialog which stays open reads as 0 and not as some earlier
        // value.
        dlg.setResult(0);
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        if (row.expectedResult == IDOK) {
            // Only an extension at the very end counts: x.dbin keeps its name, while x.dbin.old
            // becomes x.dbin.old.dbin.
            EXPECT_EQ(dlg.GetDatabasePath(), Root(row.expectedPath));
            EXPECT_EQ(dlg.m_check, 1);
        }
        const auto questions = prompts.Questions();
        if (row.expectedMessage == 0) {
            EXPECT_TRUE(questions.empty());
        } else {
            // Stops here on a wrong count, because the next check reads questions[0].
            ASSERT_EQ(questions.size(), 1u);
            if (row.expectedMessage != 1) {
                EXPECT_EQ(questions[0].text, NewDatabaseText(row.expectedMessage));
            }
        }
        EXPECT_EQ(fs::is_directory(m_root / row.folder), row.folderAfter);
    }
}

TEST_F(NewDatabaseStatusDlgTest, StatusSnakeStepsWhileTheOwnerWorks)
{
    struct Row {
        int captionId;
        // Id 0 falls back to the application title, while 163 selects its own string.
        std::u16string caption;
    } const rows[] = {{0, NewDatabaseText(IDS_APPLICATION_TITLE)}, {163, NewDatabaseText(163)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.captionId);
        CGenericStatusDlg dlg;
        dlg.m_captionId = row.captionId;
        // Written by the probe on the dialog's thread and read by the owner thread, hence atomic.
        std::atomic<int> stepsSeen{0};
        // The owner works on another thread and ends the dialog from outside when done: once the
        // snake has stepped three times (the limit only ends a hung test).
        std::thread owner([&dlg, &stepsSeen] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (stepsSeen.load() < 3 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The queued call runs EndDialog on the dialog's own thread, as Qt widgets may not be
            // touched from another one.
            QMetaObject::invokeMethod(
                &dlg, [&dlg] { dlg.EndDialog(IDOK); }, Qt::QueuedConnection);
        });
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // Ticks are handled by the event loop that DoModal runs; the null check covers one
            // that comes before the snake exists.
            if (dlg.GetSnake() && dlg.GetSnake()->GetPos() > 0)
                stepsSeen = dlg.GetSnake()->GetPos();
        });
        probe.start(50);
        const INT_PTR result = dlg.DoModal();
        // The thread holds references to dlg and stepsSeen, so it must end before either goes out
        // of scope.
        owner.join();
        EXPECT_EQ(result, IDOK);
        EXPECT_GE(stepsSeen.load(), 3) << "the 30 ms timer kept moving the snake";
        EXPECT_EQ(dlg.windowTitle().toStdU16String(), row.caption);
        EXPECT_EQ(dlg.GetTimerId(), 0) << "the timer stops with the dialog";
        EXPECT_EQ(dlg.GetSnake()->GetHeadColor() != dlg.GetSnake()->GetTailColor(), true);
    }
}

} // namespace
