/*
 * Tests a message-box service by inspecting boxes it builds and by running a real prompt. The
 * first test creates a box for each type and reads its buttons back through their "answer"
 * property, without showing it. The second asks from a worker thread while the test's own thread
 * pumps events, so that a timer there can click the box.
 */
#include "platform/widgets/CQtPromptService.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <atomic>
#include <memory>
#include <thread>

using orquil::widgets::CQtPromptService;

namespace {

int AnswerOfButton(const QAbstractButton* button)
{
    // A null button gives 0, and so does one without the property, because toInt() on an invalid
    // QVariant returns 0.
    return button ? button->property("answer").toInt() : 0;
}

} // namespace

TEST(CQtPromptService, BoxesHaveTheButtonsDefaultAndEscapeOfTheirType)
{
    orquil::test::EnsureApplication();
    struct Case {
        UINT type;
        std::vector<int> answers;
        int defaultAnswer;
        // 0 means that the type has no escape answer, as with MB_YESNO, and the escape check is
        // then skipped.
        int escapeAnswer;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK, IDOK, QMessageBox::Information},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, QMessageBox::Warning},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL, QMessageBox::Question},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR, {IDYES, IDNO}, IDNO, 0, QMessageBox::Critical},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCANCEL, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<QMessageBox> box(CQtPromptService::CreateBox(nullptr, u"Text", u"Caption", c.type));
        EXPECT_EQ(box->text(), "Text");
        EXPECT_EQ(box->windowTitle(), "Caption");
        EXPECT_EQ(box->icon(), c.icon);
        std::vector<int> answers;
        for (QAbstractButton* button : box->buttons())
            answers.push_back(AnswerOfButton(button));
        // Both lists are sorted because buttons() need not follow the order of the table; only the
        // set of answers matters.
        std::sort(answers.begin(), answers.end());
        std::vector<int> expected = c.answers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(answers, expected);
        // MB_DEFBUTTON2 picks the second answer: {IDOK, IDCANCEL} gives IDCANCEL, while a type
        // without it gives the first.
        EXPECT_EQ(AnswerOfButton(box->defaultButton()), c.defaultAnswer);
        if (c.escapeAnswer) {
            EXPECT_EQ(AnswerOfButton(box->escapeButton()), c.escapeAnswer);
        }
        // Closed without a button: never Yes.
        EXPECT_NE(CQtPromptService::AnswerOf(*box, c.type), IDYES);
    }
}

TEST(CQtPromptService, AWorkerIsAnsweredFromTheUserInterfaceThread)
{
    orquil::test::EnsureApplication();
    CQtPromptService service;
    // -1 is no button's ID, so it marks the question as still open.
    std::atomic<int> answer{-1};
    std::atomic<bool> clickedOnUiThread{false};

    // Clicks "Yes" as soon as the box shows (inside its own modal loop).
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // Ticks before the box appears find no active modal widget and do nothing.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            clickedOnUiThread = QThread::currentThread() == qApp->thread();
            box->button(QMessageBox::Yes)->click();
        }
    });
    clicker.start(10);

    std::thread worker([&] { answer = service.MessageBox(nullptr, u"Go on?", u"Test", MB_YESNO | MB_DEFBUTTON2); });
    QDeadlineTimer deadline(30000);
    while (answer == -1 && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The worker uses the service and the answer by reference, so it must end before these locals
    // go.
    worker.join();
    // Yes is not the default here, so this answer can only come from the click.
    EXPECT_EQ(answer, IDYES);
    EXPECT_TRUE(clickedOnUiThread);
}
