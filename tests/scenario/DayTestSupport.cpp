#include "tests/scenario/DayTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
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

} // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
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
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        if (m_menuChoices.empty()) {
            m_missed.push_back(QStringLiteral("(no choice queued)"));
            menu->close();
            return;
        }
        QString& path = m_menuChoices.front();
        const QString step = path.section(QLatin1Char('|'), 0, 0);
        const QString rest = path.section(QLatin1Char('|'), 1);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << VisibleText(action);
            if (VisibleText(action) != step || !action->isEnabled())
                continue;
            menu->setActiveAction(action);
            if (action->menu() && !rest.isEmpty()) {
                path = rest;
                SendKey(menu, Qt::Key_Right);
            } else {
                m_menuChoices.erase(m_menuChoices.begin());
                SendKey(menu, Qt::Key_Return);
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
        m_dialogs.push_back(modal->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            m_texts.push_back(box->text());
        if (!m_dialogAnswers.empty()) {
            const QString wanted = m_dialogAnswers.front();
            m_dialogAnswers.erase(m_dialogAnswers.begin());
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                QString text = button->text();
                text.remove(QLatin1Char('&'));
                if (button->isVisible() && text == wanted) {
                    button->click();
                    return;
                }
            }
            m_missed.push_back(wanted + QStringLiteral(" not a button of ") + modal->windowTitle());
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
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
