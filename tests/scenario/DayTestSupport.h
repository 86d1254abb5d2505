#pragma once
// What the day's scenario does as a user: the event loop run until something shows, dialogs and
// menus answered by their visible text, and steps that a later capability completes.
#include "tests/scenario/ThumbnailFinder.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orquil::test::day {

/// Long enough for a loaded machine under the sanitizers; only a hung program reaches it.
inline constexpr std::chrono::seconds kHungLimit{180};
/// How long the user waits for a greyed button before giving up on it; only a stuck window reaches it.
inline constexpr std::chrono::seconds kGreyedLimit{60};

/// Handles the event loop until done() answers true or the limit runs out (a hung program).
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = kHungLimit);

/// The visible, enabled line of text on the same row as the widget and right of it, the nearest.
QLineEdit* LineBeside(QWidget* window, QWidget* named);
/// The same for a text field of one line or of several.
QWidget* TextBoxBeside(QWidget* window, QWidget* named);

/// Files directly in the folder (also hidden ones and names that are not UTF-8), by raw name.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

/// The title of the program's window showing one folder: the folder's name and the program's.
inline std::string FrameTitle(const std::filesystem::path& folder)
{
    return folder.filename().string() + " - Orquil Vantor 7";
}

/// Answers whatever the program opens modally as a user would: a queued menu choice picks the
/// item with that visible text (a path of pop-ups, "Sort By|Date"), a queued dialog answer clicks
/// the button with that text, anything else is closed. Every dialog met is remembered by its title.
class UserAnswers : public QObject {
public:
    UserAnswers();
    /// The next pop-up menu picks this path of visible texts; none found closes the menu.
    void ChooseFromNextMenu(const QString& path) { m_menuChoices.push_back(path); }
    /// The next dialog is answered with the button of this visible text, after picking the list
    /// item of that visible text when one is given, and typing the text into its first line of
    /// text in place of what it held.
    void AnswerNextDialog(const QString& button, const QString& item = {}, const QString& typed = {})
    {
        m_dialogAnswers.push_back({button, item, typed, {}});
    }
    /// The same, typing into the line of text the label of that visible text names (or, with no
    /// such label, the line or editable drop-down of that object name).
    void AnswerNextDialogTypingInto(const QString& button, const QString& label, const QString& typed,
                                    const QString& item = {})
    {
        m_dialogAnswers.push_back({button, item, typed, label});
    }
    /// The same, first setting the check boxes and option buttons of these visible texts as
    /// given; the label may also name a check box, whose line of text beside it takes the typing.
    void AnswerNextDialogSetting(const QString& button, std::vector<std::pair<QString, bool>> checks,
                                 const QString& label = {}, const QString& typed = {}, const QString& item = {})
    {
        m_dialogAnswers.push_back({button, item, typed, label, std::move(checks)});
    }
    /// Whether queued choices or answers still wait for their menu or dialog.
    bool HasPending() const { return !m_menuChoices.empty() || !m_dialogAnswers.empty() || m_keyQueued; }
    /// Drops the choices and answers still queued: a step whose menu or dialog never showed leaves
    /// them, and the next step starts without them.
    void ForgetPending()
    {
        m_menuChoices.clear();
        m_dialogAnswers.clear();
    }
    /// Forgets the missed choices from the first'th on: a step expected to fail missed them.
    void ForgetMissedSince(std::size_t first)
    {
        if (first < m_missed.size())
            m_missed.resize(first);
    }
    /// Titles of the dialogs answered or closed so far.
    const std::vector<QString>& DialogsSeen() const { return m_dialogs; }
    /// The texts of the message boxes among them.
    const std::vector<QString>& DialogTexts() const { return m_texts; }
    /// Menu choices that found no item, with the texts the menu had.
    const std::vector<QString>& MissedChoices() const { return m_missed; }

private:
    void Answer();
    /// Clicks the button from the event loop once it is enabled.
    void ClickWhenEnabled(QPointer<QAbstractButton> button, std::chrono::steady_clock::time_point since);

    QTimer m_poll;
    std::vector<QString> m_menuChoices;
    struct DialogAnswer {
        QString button;
        QString item;
        QString typed;
        QString label;
        std::vector<std::pair<QString, bool>> checks;
    };
    std::vector<DialogAnswer> m_dialogAnswers;
    std::vector<QString> m_dialogs;
    std::vector<QString> m_texts;
    std::vector<QString> m_missed;
    bool m_keyQueued = false;
    // Since when the button of the next answer has been greyed.
    std::optional<std::chrono::steady_clock::time_point> m_greyedSince;
    // Since when a window's bar has stood at the value.
    std::optional<std::chrono::steady_clock::time_point> m_workingSince;
    int m_workingValue = 0;
    QPointer<QMenu> m_parentMenu;
    QPointer<QAction> m_parentAction;
};

/// Runs a step a later capability completes. Its checks run as written; while they fail, the
/// failures are reported as the known gap (with the reason) and the scenario goes on; once they
/// pass, the step passes and says its mark can go.
void ExpectedToFail(const std::string& step, const std::string& reason, const std::function<void()>& checks);

} // namespace orquil::test::day
