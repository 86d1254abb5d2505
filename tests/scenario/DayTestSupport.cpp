#include "tests/scenario/DayTestSupport.h"

#include "ui/taskpane/CZELProgress.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>

namespace orquil::test::day {

namespace {

void SendKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

QString VisibleText(const QAction* action)
{
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    return text.section(QLatin1Char('\t'), 0, 0).trimmed();
}

/// Picks the item of a list or drop-down in the window by its visible text, as a click on it does.
bool PickItem(QWidget* window, const QString& text)
{
    for (QComboBox* box : window->findChildren<QComboBox*>()) {
        if (!box->isVisible() || !box->isEnabled())
            continue;
        if (const int index = box->findText(text, Qt::MatchExactly); index >= 0) {
            // As a choice from the drop-down: the box reports it as the user's.
            box->setCurrentIndex(index);
            Q_EMIT box->activated(index);
            return true;
        }
    }
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model())
            continue;
        const QModelIndexList found =
            view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (found.isEmpty())
            continue;
        view->scrollTo(found.front());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(found.front()).center());
        return true;
    }
    return false;
}

/// The window's visible button with this text (its mnemonic marks left out), if any.
QAbstractButton* FindButton(QWidget* window, const QString& wanted)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        if (button->isVisible() && text == wanted)
            return button;
    }
    return nullptr;
}


/// Sets the window's visible check box or option button of this text (mnemonics left out) as a
/// user's click would.
bool SetChecked(QWidget* window, const QString& text, bool checked)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        QString shown = button->text();
        shown.remove(QLatin1Char('&'));
        if (!button->isCheckable() || !button->isVisible() || !button->isEnabled() || shown != text)
            continue;
        if (button->isChecked() != checked)
            button->click();
        return button->isChecked() == checked;
    }
    return false;
}

/// Types the text over what it held into the window's line of text that the label of this
/// visible text (its mnemonic marks left out) names, else the one of that object name, or
/// without a label the one that has the keyboard, else its first visible one.
bool TypeInto(QWidget* window, const QString& text, const QString& label)
{
    QList<QLineEdit*> edits;
    // A box of several lines that a label names takes the text as a user types it there.
    if (!label.isEmpty())
        for (QLabel* named : window->findChildren<QLabel*>()) {
            QString shown = named->text();
            shown.remove(QLatin1Char('&'));
            auto* box = qobject_cast<QPlainTextEdit*>(named->buddy());
            if (!box || !named->isVisible() || shown != label || !box->isVisible() || !box->isEnabled())
                continue;
            box->setFocus(Qt::MouseFocusReason);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, text);
            return true;
        }
    if (!label.isEmpty()) {
        for (QLabel* named : window->findChildren<QLabel*>()) {
            QString shown = named->text();
            shown.remove(QLatin1Char('&'));
            if (auto* edit = qobject_cast<QLineEdit*>(named->buddy()); edit && named->isVisible() && shown == label)
                edits.push_back(edit);
        }
        // Without a buddy, the line of text the user sees beside the label or check box.
        if (edits.isEmpty())
            for (QWidget* named : window->findChildren<QWidget*>()) {
                QString shown = qobject_cast<QLabel*>(named)            ? static_cast<QLabel*>(named)->text()
                                : qobject_cast<QAbstractButton*>(named) ? static_cast<QAbstractButton*>(named)->text()
                                                                        : QString();
                shown.remove(QLatin1Char('&'));
                if (shown != label || !named->isVisible())
                    continue;
                if (QLineEdit* beside = LineBeside(window, named))
                    edits.push_back(beside);
            }
        // A line with no caption of its own (a folder box under its option button) by its object name.
        if (edits.isEmpty())
            for (QWidget* named : window->findChildren<QWidget*>(label)) {
                if (auto* edit = qobject_cast<QLineEdit*>(named))
                    edits.push_back(edit);
                else if (auto* box = qobject_cast<QComboBox*>(named); box && box->lineEdit())
                    edits.push_back(box->lineEdit());
            }
    } else {
        edits = window->findChildren<QLineEdit*>();
        if (auto* focused = qobject_cast<QLineEdit*>(window->focusWidget()))
            edits.prepend(focused);
    }
    for (QLineEdit* edit : edits) {
        if (!edit->isVisible() || !edit->isEnabled())
            continue;
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // A line with completion (a file dialog's) pops its suggestions up at each key, and keys
        // sent straight to the line land among them: the user pastes the text there instead.
        if (edit->completer())
            edit->insert(text);
        else
            QTest::keyClicks(edit, text);
        return true;
    }
    return false;
}

/// The progress a window shows in its first visible bar, Qt's own or the program's gliding one.
struct ShownProgress {
    int value = 0;
    int maximum = 0;
};

std::optional<ShownProgress> FindShownProgress(const QWidget* window)
{
    for (const QProgressBar* bar : window->findChildren<QProgressBar*>())
        if (bar->isVisible())
            return ShownProgress{bar->value(), bar->maximum()};
    for (QWidget* child : window->findChildren<QWidget*>())
        if (const auto* bar = dynamic_cast<const CZELProgress*>(child); bar && bar->isVisible())
            return ShownProgress{bar->GetShownPos(), bar->GetMax()};
    return std::nullopt;
}

} // namespace

namespace {

/// The nearest visible, enabled box of text right of the widget on its row: a line whose middle
/// is beside the widget, or a box of several lines the widget's middle is beside (its label sits
/// at its top however many lines it shows).
QWidget* TextBeside(QWidget* window, QWidget* named, bool severalLines)
{
    const QRect at(named->mapTo(window, QPoint()), named->size());
    QWidget* nearest = nullptr;
    int distance = 0;
    for (QWidget* edit : window->findChildren<QWidget*>()) {
        const bool line = qobject_cast<QLineEdit*>(edit) != nullptr;
        const bool lines = qobject_cast<QTextEdit*>(edit) || qobject_cast<QPlainTextEdit*>(edit);
        if (!(line || (severalLines && lines)) || !edit->isVisible() || !edit->isEnabled())
            continue;
        const QRect box(edit->mapTo(window, QPoint()), edit->size());
        const int middle = box.center().y();
        const bool beside = line ? middle >= at.top() && middle <= at.bottom()
                                 : at.center().y() >= box.top() && at.center().y() <= box.bottom();
        if (!beside || box.left() < at.right() - 4)
            continue;
        if (!nearest || box.left() - at.right() < distance) {
            nearest = edit;
            distance = box.left() - at.right();
        }
    }
    return nearest;
}

} // namespace

QLineEdit* LineBeside(QWidget* window, QWidget* named)
{
    return qobject_cast<QLineEdit*>(TextBeside(window, named, false));
}

QWidget* TextBoxBeside(QWidget* window, QWidget* named)
{
    return TextBeside(window, named, true);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // The program's own loop deletes what asked to be deleted later; processing events from
        // outside any loop never does, and a finished job's window would stay on the screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && std::filesystem::is_regular_file(folder / name))
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

UserAnswers::UserAnswers()
{
    // Polled, since a modal loop runs inside whatever step opened it.
    m_poll.setInterval(20);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Answer(); });
    m_poll.start();
}

void UserAnswers::Answer()
{
    if (m_keyQueued)
        return;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        if (m_menuChoices.empty()) {
            m_missed.push_back(QStringLiteral("(no choice queued)"));
            menu->close();
            return;
        }
        QString& path = m_menuChoices.front();
        // The path goes one level down only once the pop-up asked for has opened; a key that did
        // not open it is pressed again at the next poll.
        if (m_parentMenu && menu != m_parentMenu.data() && m_parentAction && m_parentAction->menu() == menu)
            path = path.section(QLatin1Char('|'), 1);
        m_parentMenu = nullptr;
        m_parentAction = nullptr;
        const QString step = path.section(QLatin1Char('|'), 0, 0);
        const QString rest = path.section(QLatin1Char('|'), 1);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << VisibleText(action);
            if (VisibleText(action) != step || !action->isEnabled())
                continue;
            menu->setActiveAction(action);
            if (action->menu() && !rest.isEmpty()) {
                m_parentMenu = menu;
                m_parentAction = action;
                SendKey(menu, Qt::Key_Right);
            } else {
                m_menuChoices.erase(m_menuChoices.begin());
                // From the event loop, as a user's key comes: a dialog the command opens is then
                // answered by the next poll.
                m_keyQueued = true;
                QTimer::singleShot(0, this, [this, open = QPointer<QMenu>(menu)] {
                    m_keyQueued = false;
                    if (open)
                        SendKey(open, Qt::Key_Return);
                });
            }
            return;
        }
        m_missed.push_back(step + QStringLiteral(" not among: ") + texts.join(QStringLiteral(", ")));
        m_menuChoices.erase(m_menuChoices.begin());
        // Every open level of the menu goes.
        for (QWidget* open = QApplication::activePopupWidget(); open; open = QApplication::activePopupWidget())
            open->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A progress dialog closes itself when its work is done: the user waits for it. A bar
        // that is full in a window still open (a wizard's last page) waits for the answer queued.
        const std::optional<ShownProgress> bar = FindShownProgress(modal);
        const bool working = bar.has_value();
        if (working && (bar->value < bar->maximum || m_dialogAnswers.empty())) {
            // A bar that stops short (a run that failed and left its page) is not waited for
            // beyond the hung limit: the window is closed and the step finds what is missing.
            const auto now = std::chrono::steady_clock::now();
            if (!m_workingSince || m_workingValue != bar->value) {
                m_workingSince = now;
                m_workingValue = bar->value;
            }
            if (now - *m_workingSince < kHungLimit)
                return;
            m_missed.push_back(modal->windowTitle() + QStringLiteral(" stayed at work"));
            m_workingSince.reset();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        m_workingSince.reset();
        // In a window still at work the button wanted may come only when the work ends (a wizard's
        // page after its progress page): the user waits for it.
        if (!m_dialogAnswers.empty()) {
            const QAbstractButton* wanted = FindButton(modal, m_dialogAnswers.front().button);
            if (working && !wanted)
                return;
            // A button still greyed (a preview being laid out) is waited for, as a user waits,
            // until a user would give up on it.
            if (wanted && !wanted->isEnabled()) {
                const auto now = std::chrono::steady_clock::now();
                if (!m_greyedSince)
                    m_greyedSince = now;
                if (now - *m_greyedSince < kGreyedLimit)
                    return;
                m_missed.push_back(m_dialogAnswers.front().button + QStringLiteral(" stayed greyed in ") +
                                   modal->windowTitle());
                m_dialogAnswers.erase(m_dialogAnswers.begin());
                m_greyedSince.reset();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                return;
            }
        }
        m_greyedSince.reset();
        m_dialogs.push_back(modal->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            m_texts.push_back(box->text());
        if (!m_dialogAnswers.empty()) {
            const QString wanted = m_dialogAnswers.front().button;
            const QString item = m_dialogAnswers.front().item;
            const QString typed = m_dialogAnswers.front().typed;
            const QString label = m_dialogAnswers.front().label;
            const std::vector<std::pair<QString, bool>> checks = m_dialogAnswers.front().checks;
            m_dialogAnswers.erase(m_dialogAnswers.begin());
            if (!item.isEmpty() && !PickItem(modal, item))
                m_missed.push_back(item + QStringLiteral(" not an item of ") + modal->windowTitle());
            for (const auto& [text, checked] : checks)
                if (!SetChecked(modal, text, checked))
                    m_missed.push_back(text + QStringLiteral(" not a check box of ") + modal->windowTitle());
            if (!typed.isEmpty() && !TypeInto(modal, typed, label))
                m_missed.push_back(QStringLiteral("no text to type into in ") + modal->windowTitle());
            if (QAbstractButton* button = FindButton(modal, wanted)) {
                // From the event loop, as a user's click comes: a window the click opens (a save
                // dialog after Print) is then answered by the next poll, which cannot run inside
                // this one.
                m_keyQueued = true;
                ClickWhenEnabled(button, std::chrono::steady_clock::now());
                return;
            }
            QStringList buttons;
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
                if (button->isVisible())
                    buttons << button->text();
            m_missed.push_back(wanted + QStringLiteral(" not a button of ") + modal->windowTitle() +
                               QStringLiteral(" (") + buttons.join(QStringLiteral(", ")) + QStringLiteral(")"));
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void UserAnswers::ClickWhenEnabled(QPointer<QAbstractButton> button, std::chrono::steady_clock::time_point since)
{
    QTimer::singleShot(button && !button->isEnabled() ? 20 : 0, this, [this, button, since] {
        // What was typed may grey the button until the window has checked it (a save dialog
        // looking up the folder typed): the user waits for it, up to the greyed limit.
        if (button && !button->isEnabled() && std::chrono::steady_clock::now() - since < kGreyedLimit) {
            ClickWhenEnabled(button, since);
            return;
        }
        m_keyQueued = false;
        if (!button)
            return;
        if (!button->isEnabled()) {
            m_missed.push_back(button->text() + QStringLiteral(" stayed greyed after typing"));
            return;
        }
        button->click();
    });
}

void ExpectedToFail(const std::string& step, const std::string& reason, const std::function<void()>& checks)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter capture(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        checks();
    }
    if (results.size() == 0) {
        std::printf("[ step ] %s now passes: its expected-to-fail mark (%s) can go\n", step.c_str(), reason.c_str());
        return;
    }
    std::printf("[ step ] %s: expected to fail, %s\n", step.c_str(), reason.c_str());
    for (int i = 0; i < results.size(); ++i)
        std::printf("         %s\n", results.GetTestPartResult(i).message());
}

} // namespace orquil::test::day
