#pragma once
// The viewer window page: zoom mode and fitting, sticky and click zoom, panning speed, and what
// shows behind the image (a plain style, a colour or an image file).

#include "shell/options/COptionsDlgTemplate.h"

#include <string>

class CColorBtn;

namespace orquil::options {

inline constexpr int IDD_OPTIONS_VIEWER_WINDOW = 128;
inline constexpr unsigned IDS_OPTIONS_VIEWER_WINDOW = 1023;
inline constexpr unsigned IDS_CHOOSE_BACKGROUND_IMAGE = 1024;
inline constexpr int IDC_VIEWER_ZOOM_MODE = 3180;
inline constexpr int IDC_VIEWER_ZOOM_FIT = 3181;
inline constexpr int IDC_VIEWER_BACKGROUND_PLAIN = 3182;  // style 0
inline constexpr int IDC_VIEWER_BACKGROUND_COLOUR = 3183; // style 1
inline constexpr int IDC_VIEWER_COLOUR_BUTTON = 3184;
inline constexpr int IDC_VIEWER_BACKGROUND_IMAGE = 3185; // style 2
inline constexpr int IDC_VIEWER_CHOOSE_IMAGE = 3186;
inline constexpr int IDC_VIEWER_ZOOM_FIT_LABEL = 3188;
inline constexpr int IDC_VIEWER_STICKY_ZOOM = 3393;
inline constexpr int IDC_VIEWER_ANIMATE_ZOOM = 3394;
inline constexpr int IDC_VIEWER_CLICK_ZOOM = 3395;
inline constexpr int IDC_VIEWER_PAN_SPEED = 22560;

class COptionsNewViewerWndDlg : public COptionsDlgTemplate {
public:
    /// The first argument is not used: the page edits only the frame's options.
    COptionsNewViewerWndDlg(void* unused, COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x10000; }

    CColorBtn* GetColorButton() const { return m_colorButton; }
    const std::u16string& GetBackgroundImage() const { return m_image; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    struct ViewerWindowValues {
        int zoomMode = 3;
        int autoShrink = 1;
        int autoZoom = 0;
        int sticky = 0;
        int clickZoom = 1;
        int animate = 0;
        int panSpeed = 1;
        int backgroundStyle = 0;
        COLORREF colour = 0;
    };

    void PutColorButton();
    void ShowBackgroundStyle(int style);
    void ShowZoomFit();
    void ApplyZoomModeRule();
    void LayoutControls();
    void ChooseBackgroundImage();

    CColorBtn* m_colorButton = nullptr;
    ViewerWindowValues m_values;
    ViewerWindowValues m_loaded;
    std::u16string m_image;
    std::u16string m_loadedImage;
};

} // namespace orquil::options
