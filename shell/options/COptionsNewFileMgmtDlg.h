#pragma once
// The file management page: confirmations, the recycle bin, name collisions, renaming and keeping
// originals of edited images.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_FILE_MGMT = 125;
inline constexpr unsigned IDS_OPTIONS_FILE_MGMT = 1026;
inline constexpr unsigned IDS_RENAME_SEPARATOR_INVALID = 1025;
inline constexpr int IDC_FILE_CONFIRM_DELETE = 3216;
inline constexpr int IDC_FILE_RECYCLE_BIN = 3220;
inline constexpr int IDC_FILE_CONFIRM_FOLDER_DELETE = 3215;
inline constexpr int IDC_FILE_CONFIRM_READ_ONLY = 3217;
inline constexpr int IDC_FILE_COLLIDE_FIRST = 3221;
inline constexpr int IDC_FILE_CLICK_TO_RENAME = 3218;
inline constexpr int IDC_FILE_COPY_DB_INFO = 10540;
inline constexpr int IDC_FILE_RENAME_SEPARATOR = 3227;
inline constexpr int IDC_FILE_SAVE_ORIGINALS = 21480;
inline constexpr int IDC_FILE_SAVE_ORIGINALS_LABEL = 22105;

/// Whether a character may join the parts of a name built by renaming: no letter or digit, and
/// none of the characters file names forbid ("/" would also split the path here).
bool IsRenameSeparatorAllowed(char16_t c);

class COptionsNewFileMgmtDlg : public COptionsDlgTemplate {
public:
    explicit COptionsNewFileMgmtDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    BOOL Validate() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x800; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;

private:
    /// The edit's character when it is usable; otherwise warns, selects the text and answers false.
    bool CheckSeparator(char16_t* separator);

    struct Values {
        int confirmDelete = 0;
        int recycleBin = 0;
        int confirmFolderDelete = 0;
        int confirmReadOnly = 0;
        int collideAction = -1;
        int clickToRename = 0;
        int copyDbInfo = 1;
        int saveOriginals = 1;
    };
    Values m_loaded;
    Values m_edited;
    char16_t m_loadedSeparator = u'_';
};

} // namespace orquil::options
