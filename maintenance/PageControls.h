#pragma once
// The controls of a wizard page built from a dialog template, found by their ids; a missing or
// different control is passed over.

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CPropertySheet.h"

#include <QLabel>
#include <QPushButton>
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

/// The finish page of a catalogue wizard of this kind (1 export, 2 import, 3 optimise, 4 convert)
/// after a run that ended with this result (0 done, 1 failed, 2 a format not known): its title,
/// the failure's own message when it has one, else the result's text, and the Finish button's text.
inline void ShowFinishTexts(const QWidget* page, ui::CPropertySheet& sheet, int kind, int result, int message)
{
    auto text = [](int id) { return QString::fromStdU16String(lang::LoadString(static_cast<UINT>(id))); };
    SetText(page, 6266, text((result > 0 ? 6156 : 6107) + kind));
    SetText(page, 6059, text(result == 1 && message != 0 ? message : 6163 + result));
    if (QPushButton* finish = sheet.FinishButton())
        finish->setText(text(6118));
}

inline void ShowControl(const QWidget* page, int id, bool show)
{
    if (QWidget* control = ui::FindDialogControl(page, id))
        control->setVisible(show);
}

} // namespace orquil::pagecontrols
