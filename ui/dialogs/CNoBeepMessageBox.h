#pragma once
// A message dialog that looks like the system message box but never sounds a beep (template 7800),
// and the label helper that shortens a text with "..." until it fits.

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

class QDialog;
class QWidget;

class CNoBeepMessageBox {
public:
    static constexpr int kTemplateId = 7800;
    static constexpr int kTextId = 7801;
    static constexpr int kIconId = 7802;
    /// Button modes: OK only, Cancel only; any other value shows both.
    static constexpr int kOkOnly = 0;
    static constexpr int kCancelOnly = 1;

    CNoBeepMessageBox(QWidget* parent, std::u16string text, std::u16string title, int icon, int mode);
    /// The application's name as the title.
    CNoBeepMessageBox(QWidget* parent, std::u16string text, int icon, int mode);

    /// IDOK or IDCANCEL; -1 without the template.
    INT_PTR DoModal();
    /// Fills the dialog's controls (OnInitDialog); public so a test can look at a box it built.
    void OnInitDialog(QDialog* dialog);

private:
    QWidget* m_parent;
    std::u16string m_text;
    std::u16string m_title;
    int m_icon;
    int m_mode;
};

/// Builds the box on the stack and runs it; the result is not returned.
void ShowNoBeepMessage(QWidget* parent, std::u16string_view text, std::u16string_view title, int icon, int mode);
void ShowNoBeepMessage(QWidget* parent, std::u16string_view text, int icon, int mode);

/// Sets the window's text, shortened with "..." (at least its first character kept) while it is
/// wider than the window in the window's font.
void SetWindowTextEllipsis(QWidget* window, std::u16string_view text);
