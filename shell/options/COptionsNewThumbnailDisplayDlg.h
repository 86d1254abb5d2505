#pragma once
// The thumbnail display page: the file-name label and the overlay icons drawn on thumbnails, and
// the field pickers for the lines under thumbnails and on tiles.

#include "shell/options/COptionsDlgTemplate.h"

#include <array>

namespace orquil::options {

inline constexpr int IDD_OPTIONS_THUMBNAIL_DISPLAY = 124;
inline constexpr unsigned IDS_OPTIONS_THUMBNAIL_DISPLAY = 1029;
inline constexpr int IDC_THUMBNAIL_LINES_PICKER = 3670;
inline constexpr int IDC_TILE_LINES_PICKER = 3916;

class COptionsNewThumbnailDisplayDlg : public COptionsDlgTemplate {
public:
    /// A check box and what it edits: the label switch (overlay -1) or an overlay of the group.
    struct ThumbnailDisplayBox {
        int id;
        int overlay;
    };
    static constexpr std::array<ThumbnailDisplayBox, 16> kBoxes{{{3229, -1},
                                                                 {3233, 2},
                                                                 {3235, 0},
                                                                 {3234, 3},
                                                                 {3236, 4},
                                                                 {3237, 7},
                                                                 {3239, 5},
                                                                 {3240, 6},
                                                                 {3246, 1},
                                                                 {3242, 8},
                                                                 {10540, 10},
                                                                 {22021, 11},
                                                                 {22022, 12},
                                                                 {22159, 13},
                                                                 {22372, 14},
                                                                 {22557, 15}}};

    /// host: what the field picker takes its data manager from (may be null).
    COptionsNewThumbnailDisplayDlg(COptions* options, void* host);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x2000; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    void RunFieldPicker(int mode);

    void* m_host;
    std::array<int, 16> m_values{};
    std::array<int, 16> m_loaded{};
};

} // namespace orquil::options
