/*
 * Keeps two parallel arrays of 0/1 values, one edited and one as loaded, and applies the
 * difference between them. The easy-select value also decides whether its tooltip box can be used,
 * which is why this page handles a command itself.
 */
#pragma once
// The categories page: confirmations, icons, assign buttons and the easy-select bar of the category
// and keyword trees.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_CATEGORIES = 130;
inline constexpr unsigned IDS_OPTIONS_CATEGORIES = 1013;
inline constexpr int IDC_CATEGORY_CONFIRM_ASSIGNED = 3158;
inline constexpr int IDC_CATEGORY_CONFIRM_SUBDIRS = 3159;
inline constexpr int IDC_CATEGORY_CONFIRM_REMOVAL = 3160;
inline constexpr int IDC_CATEGORY_SHOW_ICONS = 22140;
inline constexpr int IDC_CATEGORY_ASSIGN_BUTTONS = 22556;
inline constexpr int IDC_CATEGORY_EASY_SELECT = 3304;
inline constexpr int IDC_CATEGORY_EASY_SELECT_TIP = 3455;

class COptionsCategoriesDlg : public COptionsDlgTemplate {
public:
    explicit COptionsCategoriesDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x4; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;

private:
    // Values in control order: 3158, 3159, 3160, 22140, 22556, 3304, 3455.
    static constexpr int kCategoryValueCount = 7;
    // Called on load, on reset and on each click of the easy-select box, so the tip box follows
    // it.
    void EnableEasySelectTip(bool enable);

    // Both arrays start equal, so without loaded options nothing counts as changed.
    int m_values[kCategoryValueCount] = {1, 1, 1, 1, 0, 1, 1};
    int m_loaded[kCategoryValueCount] = {1, 1, 1, 1, 0, 1, 1};
};

} // namespace orquil::options
