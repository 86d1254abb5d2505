#pragma once
// The file list page: archive grouping, highlighting, new-file selection, folder and embedded
// thumbnails, info tips, remembered sort, hot tracking, animations and the default context menu;
// two buttons open the file-type filters and the info-tip field picker, which store at once.

#include "shell/options/COptionsDlgTemplate.h"

#include <array>

namespace orquil::options {

class COptionsDlg;
class IOptionsDataManager;

inline constexpr int IDD_OPTIONS_FILE_LIST = 135;
inline constexpr unsigned IDS_OPTIONS_FILE_LIST = 1027;
inline constexpr int IDC_FILE_LIST_GROUP_ARCHIVES = 3260;
inline constexpr int IDC_FILE_LIST_HIGHLIGHT_FIRST = 3307;
inline constexpr int IDC_FILE_LIST_SELECT_NEW = 3259;
inline constexpr int IDC_FILE_LIST_FOLDER_THUMBS = 3244;
inline constexpr int IDC_FILE_LIST_EMBEDDED = 3243;
inline constexpr int IDC_FILE_LIST_HIGH_QUALITY = 3246;
inline constexpr int IDC_FILE_LIST_SHELL_MENU = 3252;
inline constexpr int IDC_FILE_LIST_INFO_TIPS = 3250;
inline constexpr int IDC_FILE_LIST_POPUPS_SHIFT = 3256;
inline constexpr int IDC_FILE_LIST_REMEMBER_SORT = 3245;
inline constexpr int IDC_FILE_LIST_HOT_TRACKING = 3595;
inline constexpr int IDC_FILE_LIST_ANIMATIONS = 3596;
inline constexpr int IDC_FILE_LIST_AUTO_HIDE_TIPS = 3251;
inline constexpr int IDC_FILE_LIST_TEXT_TIPS = 3253;
inline constexpr int IDC_FILE_LIST_TIP_THUMBS = 3254;
inline constexpr int IDC_FILE_LIST_FILTERS = 3133;
inline constexpr int IDC_FILE_LIST_TIP_FIELDS = 10567;

class COptionsNewFilelistDlg : public COptionsDlgTemplate {
public:
    /// The members in page order (the highlight style, a radio index, is the second).
    static constexpr int kValueCount = 15;

    COptionsNewFilelistDlg(COptions* options, IOptionsDataManager* dataManager, void* host = nullptr);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override;

    void OnFilters();
    void OnTipFields();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    COptionsDlg* OwnerDialog() const;
    void UpdateHighQualityEnabling();
    void UpdateTipFieldsEnabling();
    void EnableTipFields(bool textTips);

    IOptionsDataManager* m_dataManager;
    void* m_host;
    std::array<int, kValueCount> m_loaded{};
    std::array<int, kValueCount> m_edited{};
    bool m_embeddedChanged = false;
};

} // namespace orquil::options
