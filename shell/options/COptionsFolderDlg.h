#pragma once
// The folder tree page: easy-select boxes and their tooltip, move confirmation, archives in the
// tree and the overlay on excluded folders.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_FOLDER = 151;
inline constexpr unsigned IDS_OPTIONS_FOLDER = 984;
inline constexpr int IDC_FOLDER_EASY_SELECT = 3304;
inline constexpr int IDC_FOLDER_EASY_SELECT_TIP = 3455;
inline constexpr int IDC_FOLDER_CONFIRM_MOVE = 3210;
inline constexpr int IDC_FOLDER_ARCHIVES = 3209;
inline constexpr int IDC_FOLDER_EXCLUDED_OVERLAY = 3213;

class COptionsFolderDlg : public COptionsDlgTemplate {
public:
    explicit COptionsFolderDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x20; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;

private:
    void EnableTooltipBox();

    struct Values {
        int easySelect = 0;
        int tooltip = 1;
        int confirmMove = 0;
        int archives = 0;
        int excludedOverlay = 1;
    };
    Values m_loaded;
    Values m_edited;
};

} // namespace orquil::options
