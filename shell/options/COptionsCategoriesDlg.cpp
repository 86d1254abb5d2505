/*
 * Moves seven on/off options between the category group and the page's check boxes, with m_values
 * as the working copy and m_loaded as the state to compare with. The control table, the reset
 * table and CategoryValue share one order, so a single index names the same option in all of them.
 * LoadPage and ApplyPage deal with the options, DoDataExchange with the controls.
 */
#include "shell/options/COptionsCategoriesDlg.h"

#include "options/COptions.h"
#include "options/TreeOptions.h"

#include <QWidget>

#include <algorithm>
#include <iterator>

namespace orquil::options {

namespace {

// An entry added or moved here needs the same change in kCategoryResets, CategoryValue and the
// header's arrays and count. Index 5 is also used directly, for the easy-select box.
constexpr int kCategoryControls[] = {
    IDC_CATEGORY_CONFIRM_ASSIGNED, IDC_CATEGORY_CONFIRM_SUBDIRS, IDC_CATEGORY_CONFIRM_REMOVAL, IDC_CATEGORY_SHOW_ICONS,
    IDC_CATEGORY_ASSIGN_BUTTONS,   IDC_CATEGORY_EASY_SELECT,     IDC_CATEGORY_EASY_SELECT_TIP};
constexpr int kCategoryResets[] = {1, 1, 1, 1, 0, 1, 1};

// The group's values in the page's control order.
DWORD* CategoryValue(CCategoryTreeOptions& group, int index)
{
    DWORD* values[] = {&group.CategoryConfirmDelWithAssigned,     &group.CategoryConfirmDelWithSubDirs,
                       &group.CategoryConfirmFileRemoval,         &group.CategoryShowIcons,
                       &group.CategoryShowAssignButtons,          &group.ShowCategoryTreeEasySelect,
                       &group.EnableCategoryTreeEasySelectTooltip};
    return values[index];
}

} // namespace

COptionsCategoriesDlg::COptionsCategoriesDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_CATEGORIES, nullptr, options, IDS_OPTIONS_CATEGORIES)
{
}

void COptionsCategoriesDlg::LoadPage()
{
    if (m_options) {
        for (int i = 0; i < kCategoryValueCount; ++i) {
            auto group = m_options->GetCategoryTreeOptions();
            // Any nonzero number becomes 1, so a stored 2 equals a ticked box and is not taken for
            // an edit.
            m_loaded[i] = *CategoryValue(*group.GetGuard().Lock(), i) != 0;
        }
    }
    std::copy(std::begin(m_loaded), std::end(m_loaded), std::begin(m_values));
    EnableEasySelectTip(m_values[5] != 0);
}

void COptionsCategoriesDlg::ApplyPage()
{
    if (!m_options)
        return;
    for (int i = 0; i < kCategoryValueCount; ++i) {
        if (m_values[i] == m_loaded[i])
            continue;
        // The guard is a temporary that lasts until the end of the next statement, so the pointer
        // from CategoryValue must not be kept beyond it.
        auto group = m_options->GetCategoryTreeOptions();
        *CategoryValue(*group.GetGuard().Lock(), i) = static_cast<DWORD>(m_values[i]);
        m_changed = 1;
    }
}

void COptionsCategoriesDlg::ResetPage()
{
    std::copy(std::begin(kCategoryResets), std::end(kCategoryResets), std::begin(m_values));
    // True matches the reset value 1 at index 5.
    EnableEasySelectTip(true);
}

void COptionsCategoriesDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    for (int i = 0; i < kCategoryValueCount; ++i)
        orquil::ui::DDX_Check(dx, kCategoryControls[i], m_values[i]);
}

bool COptionsCategoriesDlg::OnCommand(int id, int code)
{
    if (id == IDC_CATEGORY_EASY_SELECT && code == orquil::ui::notices::BN_CLICKED) {
        // Brings the new tick into m_values first; otherwise the next line would act on the old
        // state.
        UpdateData(TRUE);
        EnableEasySelectTip(m_values[5] != 0);
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

void COptionsCategoriesDlg::EnableEasySelectTip(bool enable)
{
    if (QWidget* tip = GetDlgItem(IDC_CATEGORY_EASY_SELECT_TIP))
        tip->setEnabled(enable);
}

} // namespace orquil::options
