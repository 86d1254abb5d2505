// The archive password dialog, offscreen: the name shown, the typed password handed back as
// UTF-8, a cancel answered as one, and a question from a worker thread shown on the UI thread.

#include "core/ui/DialogTemplates.h"
#include "filemodel/ui/CArcPasswordDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <functional>
#include <future>
#include <thread>

namespace {

void App()
{
    // One application object per process, whichever suite runs first.
    if (QApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "test_filemodel_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

class ArchivePasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    /// Once the dialog shows: type the text (unless null), then press the button.
    void AnswerWhenShown(const char* typed, int button)
    {
        QTimer::singleShot(0, [this, typed, button] { Answer(typed, button); });
    }
    void Answer(const char* typed, int button)
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QTimer::singleShot(10, [this, typed, button] { Answer(typed, button); });
            return;
        }
        shownName = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(dialog, IDC_ARCHIVE_PASSWORD_NAME))->text();
        auto* field = qobject_cast<QLineEdit*>(orquil::ui::FindDialogControl(dialog, IDC_ARCHIVE_PASSWORD));
        echo = field->echoMode();
        if (typed != nullptr)
            field->setText(QString::fromUtf8(typed));
        if (button == 0)
            dialog->reject(); // the window closed
        else
            qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, button))->click();
    }

    QString shownName;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
};

TEST_F(ArchivePasswordDialogTest, TheTypedPasswordIsAnsweredOnlyOnOK)
{
    struct Case {
        const char* typed;
        int button;
        bool answered;
        std::string password;
    };
    const Case cases[] = {
        {"s\xC3\xA9same", IDOK, true, "s\xC3\xA9same"},
        {"", IDOK, true, ""},
        {"secret", IDCANCEL, false, "unchanged"},
        {"secret", 0, false, "unchanged"},
    };
    CArcPasswordDlg prompt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string password = "unchanged";
        AnswerWhenShown(c.typed, c.button);
        EXPECT_EQ(prompt.AskPassword(u"photos.zip/DCIM/IMG_1.jpg", password), c.answered);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(shownName, QStringLiteral("photos.zip/DCIM/IMG_1.jpg"));
        EXPECT_EQ(echo, QLineEdit::Password);
    }
}

TEST_F(ArchivePasswordDialogTest, AWorkerIsAnsweredFromTheUserInterfaceThread)
{
    CArcPasswordDlg prompt;
    std::string password;
    auto worker = std::async(std::launch::async, [&] { return prompt.AskPassword(u"p.zip", password); });
    // The worker's question arrives as a queued call; answer it once it shows.
    AnswerWhenShown("secret", IDOK);
    while (worker.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(worker.get());
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(shownName, QStringLiteral("p.zip"));
}

} // namespace
