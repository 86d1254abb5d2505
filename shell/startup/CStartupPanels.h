#pragma once
// The panels on the right of the start-up panel: the HTML page and the three preference panels
// (start folder, colour scheme, backup reminder). Each is a template of the language bundle drawn
// white on the panel colour; the preference panels write their options only when the wizard has
// an option set, and mark the wizard changed when they do.

#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

class CStartupHTMLCtrl;
class CStartupWizardDlg;

inline constexpr QRgb kStartupPanelColor = qRgb(58, 62, 71);
inline constexpr QRgb kStartupWizardColor = qRgb(239, 235, 222);

inline constexpr int IDC_STARTUP_START_IN_LAST_DIR = 3201;
inline constexpr int IDC_STARTUP_FOLDER_TEXT = 21529;
inline constexpr int IDC_STARTUP_FOLDER_BROWSE = 21530;
inline constexpr int IDC_STARTUP_SCHEME_FIRST = 21604;
inline constexpr int IDC_STARTUP_SCHEME_PICTURE_FIRST = 21608;
inline constexpr int IDB_STARTUP_SCHEME_FIRST = 21611;
inline constexpr int IDC_STARTUP_REMINDER = 21520;

class CStartupPanelDlg : public QWidget, public CWindowBase {
public:
    CStartupPanelDlg(CStartupWizardDlg* wizard, int templateId);
    ~CStartupPanelDlg() override;

    int GetTemplateId() const { return m_templateId; }
    /// The control of the panel's template with the id; null when there is none.
    QWidget* GetControl(int id) const;
    virtual void OnInitDialog() {}

protected:
    CStartupWizardDlg* m_wizard;

private:
    int m_templateId;
};

class CStartupHTMLDlg final : public CStartupPanelDlg {
public:
    explicit CStartupHTMLDlg(CStartupWizardDlg* wizard);
    ~CStartupHTMLDlg() override;
    void OnInitDialog() override;
    void NavigateToPage(int page);
    CStartupHTMLCtrl* GetCtrl() const { return m_ctrl.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<CStartupHTMLCtrl> m_ctrl;
};

class CStartupPrefs1Dlg final : public CStartupPanelDlg {
public:
    explicit CStartupPrefs1Dlg(CStartupWizardDlg* wizard) : CStartupPanelDlg(wizard, 21524) {}
    /// An unset start folder in the wizard's options becomes the pictures folder of the host.
    static void FillDefaultFolder(CStartupWizardDlg& wizard);
    void OnInitDialog() override;
    void OnStartInLastDirClicked();
    void OnBrowse();

private:
    void ShowFolder();
    std::vector<BYTE> m_folder;
};

class CStartupPrefs2Dlg final : public CStartupPanelDlg {
public:
    explicit CStartupPrefs2Dlg(CStartupWizardDlg* wizard) : CStartupPanelDlg(wizard, 21602) {}
    void OnInitDialog() override;
    /// The user chose the scheme (0 light, 1 medium, 2 dark).
    void OnSchemeChosen(int scheme);
    int GetShownScheme() const { return m_scheme; }

private:
    int m_scheme = 2;
};

class CStartupPrefs3Dlg final : public CStartupPanelDlg {
public:
    explicit CStartupPrefs3Dlg(CStartupWizardDlg* wizard) : CStartupPanelDlg(wizard, 21603) {}
    void OnInitDialog() override;
    /// A selection was confirmed: item 0 switches the reminder off, item k on with interval k - 1.
    void OnReminderChosen(int item);
};
