/*
 * Passes each change through WithoutRedraw, which turns the widget's updates off, applies the
 * change, turns them on again and asks for one repaint.
 */
#include "ui/edits/DialogItemRedraw.h"

#include "ui/edits/EditsCommon.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// A null window skips the change altogether, so the lambdas passed in use the window without a
// check of their own.
template <class Change> void WithoutRedraw(QWidget* window, Change&& change)
{
    if (!window)
        return;
    window->setUpdatesEnabled(false);
    change();
    window->setUpdatesEnabled(true);
    window->update();
}

} // namespace

void EnableWindowNoFlicker(QWidget* window, bool enable)
{
    WithoutRedraw(window, [&] { window->setEnabled(enable); });
}

void SetWindowTextNoFlicker(QWidget* window, std::u16string_view text)
{
    const QString value = orquil::edits::ToQString(text);
    WithoutRedraw(window, [&] {
        if (auto* edit = qobject_cast<QLineEdit*>(window))
            edit->setText(value);
        else if (auto* label = qobject_cast<QLabel*>(window))
            label->setText(value);
        else if (auto* button = qobject_cast<QAbstractButton*>(window))
            button->setText(value);
        else
            window->setWindowTitle(value);
    });
}
