#pragma once
// The dithering page: how images are dithered on screens of 8 or 16 bits per pixel, for the image
// view, the preview and thumbnails. It edits only the three values of the screen's current depth.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_DITHER = 132;
inline constexpr unsigned IDS_OPTIONS_DITHER = 1021;
inline constexpr int IDC_DITHER_VIEW = 3146;
inline constexpr int IDC_DITHER_PREVIEW = 3147;
inline constexpr int IDC_DITHER_THUMBNAILS = 3148;

class COptionsDisplayDitherDlg : public COptionsDlgTemplate {
public:
    explicit COptionsDisplayDitherDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x10; }

protected:
    BOOL OnInitDialog() override;

private:
    void FillLists(int depth);
    void SelectItem(int list, int item);
    int GetSelection(int list) const;

    int m_loadedDepth = 0;
    // View, preview, thumbnails at 8 bits, then at 16 bits.
    DWORD m_loaded8[3] = {1, 1, 1};
    DWORD m_loaded16[3] = {1, 1, 1};
};

} // namespace orquil::options
