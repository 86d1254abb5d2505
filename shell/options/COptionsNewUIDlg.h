#pragma once
// The user interface page: how the browser's preview behaves and waits, whether media play in it,
// its placeholder, the information drawn over the preview image and its photo information fields.

#include "shell/options/COptionsDlgTemplate.h"

#include <array>

namespace orquil::options {

inline constexpr int IDD_OPTIONS_UI = 134;
inline constexpr unsigned IDS_OPTIONS_UI = 1030;
inline constexpr int IDC_UI_PREVIEW_DELAY = 3245;
inline constexpr int IDC_UI_PREVIEW_MODE = 3247;
inline constexpr int IDC_UI_PLAY_MEDIA = 3248;
inline constexpr int IDC_UI_MEDIA_AUTO_PLAY = 3254;
inline constexpr int IDC_UI_PLACEHOLDER = 3371;
inline constexpr int IDC_UI_INFO_BIT1 = 21989;
inline constexpr int IDC_UI_INFO_BIT2 = 21990;
inline constexpr int IDC_UI_INFO_BIT4 = 21991;
inline constexpr int IDC_UI_PHOTO_INFO_FIELDS = 10680;

/// Where the media decoder keeps "MDEAutoPlay" (per user).
inline constexpr char16_t kMediaPlugInKey[] = u"Software\\ZEL Systems\\Orquil Vantor 7\\PlugIns\\ID_Media2";

class COptionsNewUIDlg : public COptionsDlgTemplate {
public:
    /// host: the frame that opened the dialog; its data manager serves the field picker.
    COptionsNewUIDlg(COptions* options, void* host);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x4000; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    static constexpr std::array<int, 3> kInfoBoxes{IDC_UI_INFO_BIT1, IDC_UI_INFO_BIT2, IDC_UI_INFO_BIT4};

    void OnInfoBox(std::size_t index);
    void RunPhotoInfoPicker();

    void* m_host;
    int m_mode = 0;
    int m_delayPosition = 0;
    int m_playMedia = 0;
    int m_placeholder = 0;
    int m_autoPlay = 0;
    int m_infoBits = 0;
    std::array<int, 3> m_infoBoxes{};
    int m_infoCount = 0;

    int m_loadedMode = 0;
    int m_loadedDelay = 0;
    int m_loadedPlayMedia = 0;
    int m_loadedPlaceholder = 0;
    int m_loadedAutoPlay = 0;
    int m_loadedInfoBits = 0;
};

} // namespace orquil::options
