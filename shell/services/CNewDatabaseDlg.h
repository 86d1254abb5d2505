#pragma once
// Asks for the name and folder of a new catalogue and one display switch: the name must be a
// valid file name, a missing folder may be created, an existing catalogue file is refused. The
// opener reads the members after IDOK and creates the catalogue itself.

#include "ui/CDialog.h"

#include <QString>

#include <memory>

class CWindowBase;

namespace orquil::options {

inline constexpr int IDD_NEW_DATABASE = 22771;
inline constexpr int IDC_NEW_DATABASE_NAME = 22772;
inline constexpr int IDC_NEW_DATABASE_FOLDER = 10907;
inline constexpr int IDC_NEW_DATABASE_CHECK = 3279;
inline constexpr int IDC_NEW_DATABASE_BROWSE = 22773;
inline constexpr unsigned IDS_NEW_DATABASE_BROWSE_TITLE = 22779;
inline constexpr unsigned IDS_NEW_DATABASE_CREATE_FOLDER = 22781;
inline constexpr unsigned IDS_NEW_DATABASE_EXISTS = 22782;
inline constexpr unsigned IDS_APPLICATION_TITLE_FOR_NEW_DATABASE = 57344;

class CNewDatabaseDlg : public orquil::ui::CDialog {
public:
    CNewDatabaseDlg();
    ~CNewDatabaseDlg() override;

    void SetFolder(const QString& folder) { m_folder = folder; }
    void SetCheck(int check) { m_check = check; }

    /// The catalogue file the accepted name and folder make ("<folder>/<name>").
    QString GetDatabasePath() const;

    QString m_name;
    QString m_folder;
    int m_check = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void OnBrowse();
    /// The folder chooser; false on Cancel (tests replace it).
    virtual bool ChooseFolder(const QString& title, const QString& start, QString& chosen);

private:
    std::unique_ptr<CWindowBase> m_handle; // owner of the messages shown over the dialog
};

} // namespace orquil::options
