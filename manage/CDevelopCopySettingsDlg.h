#pragma once
// STAND-IN for the develop mode's copy-settings dialog, reduced to what Copy Develop Settings of the
// Manage frame needs: one box per develop group, the mask in and out. Replace with the edit
// panel's dialog once it exists.

#include "imaging/CDevelopParams.h"
#include "platform/base/WinTypes.h"

#include <functional>

class QWidget;

class CDevelopCopySettingsDlg {
public:
    CDevelopCopySettingsDlg(QWidget* parent, DevelopGroupMask& mask) : m_parent(parent), m_mask(mask) {}
    /// IDOK with the ticked groups in the mask, or IDCANCEL with the mask as it was.
    INT_PTR DoModal();

    /// Answers in place of the dialog (tests); empty shows it.
    using Script = std::function<INT_PTR(DevelopGroupMask& mask)>;
    static void SetScript(Script script);

private:
    QWidget* m_parent;
    DevelopGroupMask& m_mask;
};
