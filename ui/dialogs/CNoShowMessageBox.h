#pragma once
// Message boxes with a "do not show again" check box: an information or warning box with one
// button (template 7700) whose choice can be kept in the application profile, and a question
// with OK and Cancel (template 31000) whose check box can lock Cancel. Both run modally once and
// are read afterwards.

#include "platform/base/WinTypes.h"

#include <string>

class QDialog;
class QWidget;

class CNoShowMessageBox {
public:
    static constexpr int kTemplateId = 7700;
    static constexpr int kMessageId = 7701;
    static constexpr int kCheckBoxId = 7702;
    static constexpr int kIconId = 7703;

    /// Texts given; the choice is kept in the profile under section and entry.
    CNoShowMessageBox(QWidget* parent, std::u16string message, std::u16string title, std::u16string section,
                      std::u16string entry, int icon);
    /// Texts from the string table; the choice is kept in the profile.
    CNoShowMessageBox(QWidget* parent, UINT messageId, UINT titleId, std::u16string section, std::u16string entry,
                      int icon);
    /// Texts from the string table; nothing is kept in the profile.
    CNoShowMessageBox(QWidget* parent, UINT messageId, UINT titleId, int icon);

    /// Runs the box modally (IDOK, IDCANCEL when closed otherwise; -1 without its template).
    INT_PTR DoModal();
    /// With profile storage and a stored value other than 0, nothing; otherwise a beep and the box.
    void ShowUnlessSuppressed();
    BOOL IsDontShowChecked() const { return m_checked; }

private:
    void OnInitDialog(QDialog* dialog);
    void OnCheckBox(bool checked);

    QWidget* m_parent;
    std::u16string m_message;
    std::u16string m_title;
    std::u16string m_section;
    std::u16string m_entry;
    int m_icon;
    BOOL m_storeInProfile;
    BOOL m_checked = FALSE;
};

class COkCancelNoShowMessageBox {
public:
    static constexpr int kTemplateId = 31000;
    static constexpr int kMessageId = 31001;
    static constexpr int kCheckBoxId = 31002;
    static constexpr int kIconId = 31003;

    /// Texts from the string table; the OK and Cancel texts only for ids above 0.
    COkCancelNoShowMessageBox(UINT messageId, UINT checkTextId, UINT titleId, int icon, BOOL checked, QWidget* parent,
                              UINT okTextId, UINT cancelTextId, BOOL lockCancel);
    /// Texts given; OK and Cancel texts only when not null.
    COkCancelNoShowMessageBox(const char16_t* message, const char16_t* checkText, const char16_t* title, int icon,
                              BOOL checked, QWidget* parent, const char16_t* okText, const char16_t* cancelText,
                              BOOL lockCancel);

    /// IDOK or IDCANCEL (-1 without its template).
    INT_PTR DoModal();
    BOOL IsDontShowChecked() const { return m_checked; }

private:
    void OnInitDialog(QDialog* dialog);

    QWidget* m_parent;
    std::u16string m_message;
    std::u16string m_checkText;
    std::u16string m_title;
    std::u16string m_okText;
    std::u16string m_cancelText;
    BOOL m_checked;
    BOOL m_lockCancel;
    int m_icon;
};
