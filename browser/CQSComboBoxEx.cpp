/*
 * Gives the quick search box its own colours and subclass on top of the flat combo, and reports a
 * lost focus to the combo's parent window.
 */
#include "browser/CQSComboBoxEx.h"

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"

void CQSComboBoxSubClass::OnKillFocus()
{
    // The notice is posted, so the parent handles it only after this focus change is over and can
    // look up where the focus went.
    CMyComboBoxSubClass::OnKillFocus();
    if (QComboBox* combo = Combo())
        if (const auto* box = dynamic_cast<const CWindowBase*>(combo->parentWidget()); box && box->GetSafeHwnd())
            PostMessage(box->GetSafeHwnd(), WM_QUICKSEARCH_FOCUS_LEFT, 0, 0);
}

CQSComboBoxEx::CQSComboBoxEx(QWidget* parent) : CMyComboBoxEx(parent)
{
    m_colors = std::make_unique<CQSCustomColors>();
}

BOOL CQSComboBoxEx::Create(QWidget* parent, int id)
{
    setParent(parent);
    setProperty("controlId", id);
    show();
    return TRUE;
}

COLORREF CQSComboBoxEx::GetEditTextColor()
{
    return GetSchemeColor(kTextEntry);
}

std::unique_ptr<CMyComboBoxSubClass> CQSComboBoxEx::MakeSubclass(CCustomColors* colors)
{
    return std::make_unique<CQSComboBoxSubClass>(colors);
}
