/*
 * Keeps the edit mode page's one check box value beside the value last loaded, so that applying
 * can tell whether it was changed.
 */
#pragma once
// The edit mode page: whether edit mode shows icons.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_EDIT_MODE = 22317;
inline constexpr unsigned IDS_OPTIONS_EDIT_MODE = 22139;
inline constexpr int IDC_EDIT_MODE_ICONS = 22134;

class COptionsEditModeDlg : public COptionsDlgTemplate {
public:
    explicit COptionsEditModeDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    // Changes the edited value alone; the option is written in ApplyPage, and then only if 1
    // differs from the loaded value.
    void ResetPage() override { m_showIcons = 1; }
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x20000000; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override
    {
        orquil::ui::DDX_Check(dx, IDC_EDIT_MODE_ICONS, m_showIcons);
    }

private:
    int m_loadedShowIcons = 1;
    int m_showIcons = 1;
};

} // namespace orquil::options
