#pragma once
// The controls of a wizard page built from a dialog template, found by their ids; a missing or
// different control is passed over.

#include "core/ui/DialogTemplates.h"

#include <QLabel>
#include <QString>
#include <QWidget>

namespace orquil::pagecontrols {

template <typename Widget>
Widget* Control(const QWidget* page, int id)
{
    return qobject_cast<Widget*>(ui::FindDialogControl(page, id));
}

inline void SetText(const QWidget* page, int id, const QString& text)
{
    if (auto* label = Control<QLabel>(page, id))
        label->setText(text);
}

/// A welcome or finish page: the sheet shows no header above it.
template <typename Page>
Page* Exterior(Page* page)
{
    page->SetExterior(true);
    return page;
}

inline void ShowControl(const QWidget* page, int id, bool show)
{
    if (QWidget* control = ui::FindDialogControl(page, id))
        control->setVisible(show);
}

} // namespace orquil::pagecontrols
