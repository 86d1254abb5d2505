#pragma once
// The private folder's password dialogs, the prompts the private-folder root asks through, and
// the dialog that chooses where restored files go. Passwords are handed on as text only: they are
// never logged, and every copy the dialogs hold is wiped once it has been handed on.

#include "filemodel/DirEntryRefCountPtr.h"
#include "ui/CDialog.h"

#include <string>

class CDataManager;
class IPrivateFolderPrompts;

/// Zeroes a string's characters before it is emptied.
void WipePassword(QString& text);
void WipePassword(std::u16string& text);
void WipePassword(std::string& text);

/// Asks for a new private folder's password and its confirmation.
class CCreatePrivateFolderDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 12221;
    explicit CCreatePrivateFolderDlg(QWidget* parent = nullptr);
    ~CCreatePrivateFolderDlg() override;
    /// Hands the password over (UTF-8) and wipes the dialog's copies.
    std::string TakePassword();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QString m_password;
    QString m_confirmation;
};

/// Asks for the password of the private folder.
class CGetPrivateFolderPasswordDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 12220;
    explicit CGetPrivateFolderPasswordDlg(QWidget* parent = nullptr, int templateId = kTemplate);
    ~CGetPrivateFolderPasswordDlg() override;
    std::string TakePassword();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_password;
};

/// Asks for the password again, or for a new private folder (button 12223).
class CIncorrectPrivateFolderPasswordDlg : public CGetPrivateFolderPasswordDlg {
public:
    static constexpr int kTemplate = 12222;
    static constexpr int kCreateNewId = 12223;
    explicit CIncorrectPrivateFolderPasswordDlg(QWidget* parent = nullptr);
    BOOL GetCreateNew() const { return m_createNew; }

protected:
    bool OnCommand(int id, int code) override;

private:
    BOOL m_createNew = FALSE;
};

/// The folder restored files go to; the caller passes the proposed one in.
class CRestorePrivateFolderFilesDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 12228;
    static constexpr int kFolderId = 4045;
    static constexpr int kBrowseId = 12239;
    CRestorePrivateFolderFilesDlg(const std::u16string& folder, CDataManager* dataManager, QWidget* parent = nullptr);
    const std::u16string& GetFolder() const { return m_folder; }
    /// Takes a folder chosen in the folder picker (its entry when the data manager knows it):
    /// the computer and network roots are refused with a warning.
    void TakeChosenFolder(const DirEntryRefCountPtr& entry, const std::u16string& path);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;

private:
    std::u16string m_folder;
    CDataManager* m_dataManager;
};

/// The prompts that show the password dialogs (installed by the application at start-up).
IPrivateFolderPrompts& PrivateFolderDialogPrompts();
