#pragma once
// The properties pane page: the pane's two header rows, and the picker of the fields its list shows.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_PROPERTY_PANE = 10546;
inline constexpr unsigned IDS_OPTIONS_PROPERTY_PANE = 1033;
inline constexpr int IDC_PROPERTY_HEADER_ROW1 = 22316;
inline constexpr int IDC_PROPERTY_HEADER_ROW2 = 22318;
inline constexpr int IDC_PROPERTY_CHOOSE_FIELDS = 3137;

class COptionsPropertyPaneDlg : public COptionsDlgTemplate {
public:
    /// host: what the field picker takes its data manager from (may be null).
    COptionsPropertyPaneDlg(COptions* options, void* host);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x2000000; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    void* m_host;
    int m_row1 = 1;
    int m_row2 = 1;
    int m_loadedRow1 = 1;
    int m_loadedRow2 = 1;
};

} // namespace orquil::options
