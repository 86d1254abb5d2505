#pragma once
// The viewer page: which files the viewer steps through, read-ahead and caching, window and
// full-screen behaviour, start-up and drop behaviour and the resampling of displayed images.

#include "shell/options/COptionsDlgTemplate.h"

#include <array>

namespace orquil::options {

inline constexpr int IDD_OPTIONS_VIEWER = 129;
inline constexpr unsigned IDS_OPTIONS_VIEWER = 1022;
inline constexpr int IDC_VIEWER_RESAMPLE = 3176;
inline constexpr int IDC_VIEWER_START_FIRST = 3167;  // start-up mode 0
inline constexpr int IDC_VIEWER_START_SECOND = 3165; // start-up mode 1
inline constexpr int IDC_VIEWER_DROP_FIRST = 3168;   // drop mode 1
inline constexpr int IDC_VIEWER_DROP_SECOND = 3169;  // drop mode 2

class COptionsNewViewerDlg : public COptionsDlgTemplate {
public:
    /// The check boxes in page order: control id and the value's reset state.
    struct ViewerBox {
        int id;
        int reset;
    };
    static constexpr std::array<ViewerBox, 11> kBoxes{{{3174, 1}, {3162, 1}, {3161, 1}, {3170, 0}, {3173, 0},
                                                       {3171, 0}, {3172, 1}, {3175, 0}, {3372, 1}, {3373, 1},
                                                       {21993, 1}}};

    explicit COptionsNewViewerDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x8000; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:

    std::array<int, 11> m_values{};
    std::array<int, 11> m_loaded{};
    DWORD m_loadedResample = 0;
    DWORD m_loadedStartup = 0;
    DWORD m_loadedDrop = 0;
};

} // namespace orquil::options
