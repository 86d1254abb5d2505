#pragma once
// The quick search page: which groups of fields the simple search looks in.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_QUICK_SEARCH = 10543;
inline constexpr unsigned IDS_OPTIONS_QUICK_SEARCH = 143;
inline constexpr int IDC_QUICK_SEARCH_BIT1 = 10556;
inline constexpr int IDC_QUICK_SEARCH_BIT4 = 10558;
inline constexpr int IDC_QUICK_SEARCH_BIT8 = 10559;

class COptionsQuickSearchDlg : public COptionsDlgTemplate {
public:
    explicit COptionsQuickSearchDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override {} // keeps its boxes: reset all leaves the search fields alone
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x40; }

protected:
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    bool m_loaded1 = false;
    bool m_loaded4 = false;
    bool m_loaded8 = false;
};

} // namespace orquil::options
