#pragma once
// Small things the option pages share: a group read or written under its lock for the whole
// access, and buttons checked, enabled and shown by control id.

#include "core/LockedSharedRef.h"
#include "ui/CDialog.h"

#include <QAbstractButton>

#include <utility>

namespace orquil::options {

/// Runs fn on the group with its lock held until fn returns; nothing for an empty holder.
template <class T, class Fn> void WithOptionGroup(const LockedSharedRef<T>& group, Fn&& fn)
{
    auto guard = group.GetGuard();
    if (T* object = guard.Lock())
        std::forward<Fn>(fn)(*object);
}

inline bool PageButtonChecked(const orquil::ui::CDialog& page, int id)
{
    const auto* button = qobject_cast<const QAbstractButton*>(page.GetDlgItem(id));
    return button && button->isChecked();
}

/// Also unchecks a radio button of an exclusive group, so a stored value no button offers shows none.
inline void SetPageButtonChecked(const orquil::ui::CDialog& page, int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id))) {
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(checked);
        button->setAutoExclusive(exclusive);
    }
}

inline void EnablePageControl(const orquil::ui::CDialog& page, int id, bool enabled)
{
    if (QWidget* control = page.GetDlgItem(id))
        control->setEnabled(enabled);
}

} // namespace orquil::options
