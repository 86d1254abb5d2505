#pragma once
// The catalogue page: which catalogue file is in use (shown only; Reset all puts back the
// default), the backup reminder, how catalogue metadata is read and written, the IPTC conflict
// questions and the date mode. Its button opens the excluded-folders dialog.

#include "shell/options/COptionsDlgTemplate.h"
#include "core/LockedSharedRef.h"

#include <QString>

class CGlobalOptions;

namespace orquil::options {

inline constexpr int IDD_OPTIONS_DATABASE = 127;
inline constexpr unsigned IDS_OPTIONS_DATABASE = 1053;
inline constexpr int IDC_DATABASE_FILE = 3190;
inline constexpr int IDC_DATABASE_BACKUP_REMINDER = 3460;
inline constexpr int IDC_DATABASE_BACKUP_INTERVAL = 3433;
inline constexpr int IDC_DATABASE_BACKUP_INTERVAL_LABEL = 10328;
inline constexpr int IDC_DATABASE_IMPORT_EXIF = 3728;
inline constexpr int IDC_DATABASE_EMBED_PENDING = 3730;
inline constexpr int IDC_DATABASE_ASK_KEYWORDS = 10540;
inline constexpr int IDC_DATABASE_ASK_SUPPCATS = 10541;
inline constexpr int IDC_DATABASE_SHOW_EMBED_INFO = 3729;
inline constexpr int IDC_DATABASE_DATE_MODE = 3727;
inline constexpr int IDC_DATABASE_EXCLUDED_FOLDERS = 3719;
inline constexpr unsigned IDS_DATABASE_SWITCHED = 1054;
inline constexpr unsigned IDS_DATABASE_SWITCHED_CAPTION = 1055;

class COptionsNewDatabaseDlg : public COptionsDlgTemplate {
public:
    /// The application-wide group, which the application object owns.
    using GlobalOptionsProvider = LockedSharedRef<CGlobalOptions> (*)();
    static void SetGlobalOptionsProvider(GlobalOptionsProvider provider);
    /// The default catalogue file; empty when there is no per-user data folder.
    static QString DefaultCatalogPath();

    /// host: the frame's browser interface (an IBrowser), handed to the excluded-folders dialog.
    COptionsNewDatabaseDlg(COptions* options, void* host);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= m_exifImport ? 0x100000u : 0x200u; }

    const QString& GetShownCatalogPath() const { return m_dbFile; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    /// Runs the excluded-folders dialog; true when it reports a change.
    virtual bool RunExclusionDialog();

private:
    void ShowCatalogPath();
    void EnableInterval();

    struct Values {
        int backupReminder = 1;
        int backupInterval = 3;
        int importExif = 1;
        int embedPending = 0;
        int askKeywords = 1;
        int askSuppCats = 1;
        int showEmbedInfo = 0;
        int dateModeOn = 1;
        int dateModeChoice = 0;
    };
    Values m_loaded;
    Values m_edited;
    QString m_dbFile;
    void* m_host;
    int m_exifImport = 0;
};

} // namespace orquil::options
