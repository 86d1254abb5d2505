/*
 * Turns a Win32-style message box type into a QMessageBox, runs it modally and turns the outcome
 * back into an answer ID. CreateBox maps icon, modality and buttons and leaves each button's ID in
 * its "answer" property, which AnswerOf reads back, so both must use the same property name.
 * MessageBox runs build, display and answer as one step, moved to the application's thread when
 * the caller is on another.
 */
#include "platform/widgets/CQtPromptService.h"

#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <memory>

namespace orquil::widgets {
namespace {

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::StandardButton StandardButtonFor(int answer)
{
    switch (answer) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QWidget* OwnerWidget(HWND owner)
{
    // A handle whose object is no widget falls back to the active window, which may itself be
    // null; the box then has no parent.
    QObject* object = orquil::window::GetWindowObject(owner);
    auto* widget = qobject_cast<QWidget*>(object);
    return widget ? widget->window() : QApplication::activeWindow();
}

} // namespace

QMessageBox* CQtPromptService::CreateBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type)
{
    auto* box = new QMessageBox(OwnerWidget(owner));
    box->setIcon(IconFor(type));
    box->setText(ToQString(text));
    box->setWindowTitle(ToQString(caption));
    // Either modal bit blocks the whole application; without them only the owner's windows are
    // blocked.
    box->setWindowModality((type & (MB_SYSTEMMODAL | MB_TASKMODAL)) ? Qt::ApplicationModal : Qt::WindowModal);
    if (type & MB_TOPMOST)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);

    const int defaultAnswer = orquil::window::PromptDefaultAnswer(type);
    const int escapeAnswer = orquil::window::PromptEscapeAnswer(type);
    for (int answer : orquil::window::PromptButtons(type)) {
        QAbstractButton* button = nullptr;
        // Try Again and Continue have no standard button here, so NoButton leads them to their own
        // labels.
        if (QMessageBox::StandardButton standard = StandardButtonFor(answer); standard != QMessageBox::NoButton)
            button = box->addButton(standard);
        else if (answer == IDTRYAGAIN)
            button = box->addButton(QMessageBox::tr("&Try Again"), QMessageBox::AcceptRole);
        else
            button = box->addButton(QMessageBox::tr("&Continue"), QMessageBox::AcceptRole);
        // The role could not give the ID back: Try Again and Continue share AcceptRole.
        button->setProperty("answer", answer);
        if (answer == defaultAnswer)
            box->setDefaultButton(qobject_cast<QPushButton*>(button));
        if (answer == escapeAnswer)
            box->setEscapeButton(button);
    }
    return box;
}

int CQtPromptService::AnswerOf(const QMessageBox& box, UINT type)
{
    if (const QAbstractButton* clicked = box.clickedButton())
        return clicked->property("answer").toInt();
    // Closed without a button: what Escape answers, and for boxes without Cancel the answer
    // that changes nothing (No, Abort), never Yes.
    if (const int escape = orquil::window::PromptEscapeAnswer(type))
        return escape;
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDABORT;
}

int CQtPromptService::MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type)
{
    auto* app = QApplication::instance();
    if (!app)
        return 0;
    auto ask = [&]() -> int {
        std::unique_ptr<QMessageBox> box(CreateBox(owner, text, caption, type));
        box->exec();
        return AnswerOf(*box, type);
    };
    if (QThread::currentThread() == app->thread())
        return ask();
    // Widgets live on the user-interface thread only: ask there and wait for the answer.
    int answer = 0;
    // Capturing by reference works because the call returns only after the lambda has run. From
    // the application's own thread a blocking connection would deadlock, hence the direct call
    // above.
    QMetaObject::invokeMethod(
        app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace orquil::widgets
