#pragma once
// The media page: whether media files open with the system's default player.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_MEDIA = 22661;
inline constexpr unsigned IDS_OPTIONS_MEDIA = 4572;
inline constexpr int IDC_MEDIA_DEFAULT_PLAYER = 22662;

class COptionsMediaDlg : public COptionsDlgTemplate {
public:
    explicit COptionsMediaDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    /// Reaches the group at once, before OK.
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x80000000u; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override
    {
        orquil::ui::DDX_Check(dx, IDC_MEDIA_DEFAULT_PLAYER, m_defaultPlayer);
    }

private:
    int m_defaultPlayer = 0;
    int m_loadedDefaultPlayer = 0;
};

} // namespace orquil::options
