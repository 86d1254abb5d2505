#pragma once
// The burn-basket page: how offline discs are recognised, the welcome page and the temporary folder
// for burning.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_BURN_BASKET = 10532;
inline constexpr unsigned IDS_OPTIONS_BURN_BASKET = 103;
inline constexpr unsigned IDS_BURN_BASKET_CHOOSE_FOLDER = 104;
inline constexpr int IDC_BURN_ID_MODE = 10400; // 10400 to 10402: label, serial number, both
inline constexpr int IDC_BURN_WELCOME_PAGE = 10433;
inline constexpr int IDC_BURN_TEMP_FOLDER = 10434;
inline constexpr int IDC_BURN_BROWSE = 10435;

class COptionsBurnBasketDlg : public COptionsDlgTemplate {
public:
    explicit COptionsBurnBasketDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    /// Also turns the group's viewer warning back on at once, whatever the dialog's end.
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x80; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;

private:
    void OnBrowse();

    int m_idMode = 1;
    int m_welcomePage = 1;
    QString m_tempFolder;
    int m_loadedIdMode = 1;
    int m_loadedWelcomePage = 1;
    QString m_loadedTempFolder;
};

} // namespace orquil::options
