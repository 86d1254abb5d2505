#pragma once
// The details view page of the file list: grid, row selection, column sizing, the sort column's
// highlight, and the column picker.

#include "shell/options/COptionsDlgTemplate.h"


namespace orquil::options {

class IOptionsDataManager;

class COptionsDlg;

inline constexpr int IDD_OPTIONS_DETAILS = 138;
inline constexpr unsigned IDS_OPTIONS_DETAILS = 1031;
inline constexpr int IDC_DETAILS_SHOW_GRID = 3284;
inline constexpr int IDC_DETAILS_FULL_ROW = 3219;
inline constexpr int IDC_DETAILS_AUTO_WIDTH = 3222;
inline constexpr int IDC_DETAILS_HIGHLIGHT_SORT = 3224;
inline constexpr int IDC_DETAILS_COLUMNS = 3137;

class COptionsDetailsDlg : public COptionsDlgTemplate {
public:
    /// dialog: the options dialog, told when the column picker stored a choice.
    COptionsDetailsDlg(COptionsDlg* dialog, COptions* options, IOptionsDataManager* dataManager);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x8; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;

private:
    void OnColumns();

    // In apply order: 3219, 3284, 3222, 3224.
    static constexpr int kDetailsValueCount = 4;
    COptionsDlg* m_dialog;
    IOptionsDataManager* m_dataManager;
    int m_values[kDetailsValueCount] = {1, 0, 0, 1};
    int m_loaded[kDetailsValueCount] = {1, 0, 0, 1};
};

} // namespace orquil::options
