#pragma once
// The thumbnail appearance page: the aspect ratio of the thumbnail box (with a live preview and the
// ratio as text), the thumbnail style, the spacing, the background, the drop shadow and
// high-quality scaling.

#include "shell/options/COptionsDlgTemplate.h"

#include <QString>

namespace orquil::options {

inline constexpr int IDD_OPTIONS_THUMBNAIL_APPEARANCE = 176;
inline constexpr unsigned IDS_OPTIONS_THUMBNAIL_APPEARANCE = 1434;
inline constexpr int IDC_APPEARANCE_RATIO_SLIDER = 3468;
inline constexpr int IDC_APPEARANCE_SPACING_SLIDER = 3298;
inline constexpr int IDC_APPEARANCE_RATIO_TEXT = 3472;
inline constexpr int IDC_APPEARANCE_PREVIEW = 3477;
inline constexpr int IDC_APPEARANCE_RATIO_FREE = 3475;
inline constexpr int IDC_APPEARANCE_RATIO_PORTRAIT = 3476;  // 1.25
inline constexpr int IDC_APPEARANCE_RATIO_LANDSCAPE = 3474; // 0.75
inline constexpr int IDC_APPEARANCE_STYLE0 = 12265;
inline constexpr int IDC_APPEARANCE_STYLE1 = 12266;
inline constexpr int IDC_APPEARANCE_BACKGROUND = 3934;
inline constexpr int IDC_APPEARANCE_DROP_SHADOW = 3461;
inline constexpr int IDC_APPEARANCE_HIGH_QUALITY = 3241;

/// The numerator and denominator of the small fraction that approximates v (within 0.005 / q).
struct RatioFraction {
    long long p = 0;
    long long q = 1;
};
RatioFraction ApproximateRatio(float v);
/// The ratio as the page shows it, width first: "4:3" for 0.75, "3:4" for 1.25.
QString ThumbnailRatioText(float ratio);

class COptionsThumbnailAppearance : public COptionsDlgTemplate {
public:
    explicit COptionsThumbnailAppearance(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x2000; }

    float GetRatio() const { return m_ratio; }
    /// The box the preview draws in its control of the width and height, centred.
    static QRect PreviewBox(const QRect& control, float ratio);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    static bool IsFixedRatio(float ratio, float fixed);
    int RatioChoiceOf(float ratio) const;
    void SetUpSpacingSlider(int position);
    void SetRatioSlider(int position);
    void UpdateRatioText();
    void PaintPreview(QWidget* preview);
    void OnRatioSlider();
    void OnFixedRatio(float ratio, int position);
    void OnStyle1();

    float m_ratio = 0.75f;
    float m_loadedRatio = 0.75f;
    int m_style = 0;
    int m_loadedStyle = 0;
    int m_background = 0;
    int m_loadedBackground = 0;
    int m_shadow = 0;
    int m_loadedShadow = 0;
    int m_highQuality = 0;
    int m_loadedHighQuality = 0;
    int m_spacingX = 1;
    int m_spacingY = 1;
    int m_loadedSpacingX = 1;
    int m_loadedSpacingY = 1;
    int m_ratioChoice = 0;
};

} // namespace orquil::options
