/*
 * Holds the develop mode page's edited values, its reset defaults and the exchange with its two
 * check boxes. Loading and applying are done in the source file, by comparing edited with loaded
 * members.
 */
#pragma once
// The develop mode page: saving develop settings automatically and always making RIP files.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_DEVELOP_MODE = 21276;
inline constexpr unsigned IDS_OPTIONS_DEVELOP_MODE = 22318;
inline constexpr int IDC_DEVELOP_AUTO_SAVE = 22154;
inline constexpr int IDC_DEVELOP_ALWAYS_RIPS = 22135;

class COptionsDevelopModeDlg : public COptionsDlgTemplate {
public:
    explicit COptionsDevelopModeDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    // Touches the edited members alone, so a reset that lands on the loaded values makes ApplyPage
    // write nothing.
    void ResetPage() override
    {
        m_autoSave = 0;
        m_alwaysRips = 1;
    }
    // ORs its bit in, since the caller gathers several pages' bits in one word.
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x10000000; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override
    {
        orquil::ui::DDX_Check(dx, IDC_DEVELOP_AUTO_SAVE, m_autoSave);
        orquil::ui::DDX_Check(dx, IDC_DEVELOP_ALWAYS_RIPS, m_alwaysRips);
    }

private:
    int m_autoSave = 0;
    int m_alwaysRips = 1;
    int m_loadedAutoSave = 0;
    int m_loadedAlwaysRips = 1;
};

} // namespace orquil::options
