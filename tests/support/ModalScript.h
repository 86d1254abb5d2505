#pragma once
// A script for modal dialogs: each dialog that shows modally gets the next action (or is closed
// with Escape when none is left), and is counted.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <deque>
#include <functional>

namespace orquil::test {

class ModalScript {
public:
    using Action = std::function<void(QDialog*)>;

    ModalScript()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    void Then(Action action) { m_actions.push_back(std::move(action)); }
    int Shown() const { return m_shown; }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_current)
            return;
        m_current = dialog;
        ++m_shown;
        QObject::connect(dialog, &QObject::destroyed, [this, dialog] {
            if (m_current == dialog)
                m_current = nullptr;
        });
        QObject::connect(dialog, &QDialog::finished, [this, dialog] {
            if (m_current == dialog)
                m_current = nullptr;
        });
        if (m_actions.empty()) {
            dialog->reject();
            return;
        }
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(dialog);
    }

    QTimer m_timer;
    std::deque<Action> m_actions;
    QDialog* m_current = nullptr;
    int m_shown = 0;
};

} // namespace orquil::test
