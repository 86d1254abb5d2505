#pragma once
// The advanced colour tool: per hue band saturation, brightness and hue shift with global
// vibrance and saturation, rendered through a colour lookup table of the appearance-model colour
// engine; and the hue curves page, whose saturation, brightness and hue curves over the hue circle
// are drawn with nodes and bent by band sliders. On both a vertical drag over a colour of the
// picture moves the sliders of the bands nearest to it.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/CTabFilterSheet.h"
#include "edit/pages/PageControls.h"
#include "imaging/ColourBands.h"
#include "ui/sliders/CurveControl.h"

#include <QPointer>

#include <array>
#include <memory>
#include <string>
#include <vector>

struct DragEvent;
class CVibrance;
class QTabBar;

/// The nearest hue band of a hue and its neighbour, with their weights (-1 for none).
struct HueBandMatch {
    int nearest = -1;
    int second = -1;
    double weight = 0;
    double secondWeight = 0;
};

class CAdvancedColorNewDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26045;
    static constexpr int kVibranceId = 26360;
    static constexpr int kSaturationId = 26361;
    static constexpr int kFirstBandId = 26362; // 24 band sliders: saturation, brightness, hue sets
    static constexpr int kTabsId = 26390;
    static constexpr int kBands = 8;
    enum Set { SaturationSet = 0, BrightnessSet = 1, HueSet = 2 };
    /// Band centres in degrees; the ninth belongs to band 0 as well.
    static constexpr std::array<double, 9> kCentres = kColourBandCentres;

    /// The bands a hue (fraction of the circle) moves; below 0 none.
    static HueBandMatch MatchBands(double hue);
    /// The page's hue of an sRGB colour: the appearance model's hue angle turned by 328 degrees.
    static double HueOfColor(BYTE red, BYTE green, BYTE blue);
    /// A band slider after a drag of d view pixels upward from its start at that weight.
    static int DraggedValue(int d, double weight, int start) { return DraggedBandValue(d, weight, start); }
    /// The pixel a point given as fractions of the picture picks, always inside it.
    static POINT PickedPixel(int width, int height, double x, double y);

    explicit CAdvancedColorNewDlg(QWidget* parent = nullptr);
    ~CAdvancedColorNewDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return FALSE; }
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void ResetAfterApply() override { ResetToDefaults(); }
    void ResetToDefaults() override;
    BOOL CanApply() override;
    int GetTopicId() const override { return 12220; }
    int GetPageKind() const override { return 13; }
    std::u16string GetPageClassName() const override { return u"CAdvancedColorNewDlg"; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnToolNotify(int code, void* data) override;

    int GetVibrance() const { return m_vibrance.GetValue(); }
    int GetSaturation() const { return m_saturation.GetValue(); }
    int GetBand(int set, int band) const;
    void SetBand(int set, int band, int value);
    void SetGlobals(int vibrance, int saturation);
    int GetCurrentSet() const { return m_set; }
    void SelectSet(int set);
    /// The band the pointer last hovered over (-1 none).
    int GetHighlightedBand() const { return m_highlight; }
    /// Whether a band slider is drawn highlighted (its thumb lit).
    bool IsBandHighlighted(int set, int band) const;
    CFancySlider* GetBandSlider(int set, int band) const { return BandSlider(set, band).GetSlider(); }

protected:
    int BuildControls(QWidget* surface) override;

private:
    CSafeFancySlider& BandSlider(int set, int band);
    const CSafeFancySlider& BandSlider(int set, int band) const;
    /// The hue under a point of the picture; 0 outside it.
    double HueAt(double x, double y) const;
    /// Lights the band's slider in the shown set and unlights the others (-1 none).
    void ShowHighlight(int band);

    CSafeFancySlider m_vibrance, m_saturation;
    std::array<CSafeFancySlider, 3 * kBands> m_bands;
    QTabBar* m_tabs = nullptr;
    int m_set = SaturationSet;
    HueBandMatch m_drag;
    int m_startNearest = 0;
    int m_startSecond = 0;
    int m_highlight = -1;
};

/// The hue curves: saturation, brightness and hue over the hue circle, each a node curve moved by a
/// master slider plus eight band sliders that add bumps at their hues, rendered by the vibrance
/// filter.
class CAdvancedColorOldDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26046;
    static constexpr int kVibranceId = 26400;
    static constexpr int kFirstMasterId = 26401; // saturation, brightness, hue
    static constexpr int kFirstBandId = 26404;   // 24 band sliders, set by set
    static constexpr int kCurveId = 26440;
    static constexpr int kTabsId = 26441;
    static constexpr int kBands = 8;
    static constexpr int kMaxNodes = 256;
    static constexpr int kCurveSize = 200;
    enum Set { SaturationSet = 0, BrightnessSet = 1, HueSet = 2 };
    struct Band {
        float centre, width;
    };
    static const std::array<Band, kBands>& Bands();
    /// A slider position of -100..100 as the value shown and stored, -128..128, and back.
    static int ValueOfPosition(int position);
    static int PositionOfValue(int value);
    /// The band curve of eight band values (-128..128), 256 entries over the hue circle.
    static std::array<float, 256> BandCurve(const std::array<int, kBands>& values);
    /// The nearest band of a hue and the next nearest, weighted by their widths.
    static HueBandMatch MatchBands(double hue);

    explicit CAdvancedColorOldDlg(QWidget* parent = nullptr);
    ~CAdvancedColorOldDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return FALSE; }
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void ResetAfterApply() override;
    void ResetToDefaults() override { Reset(); }
    BOOL CanApply() override;
    void OnImageChanged() override;
    int GetTopicId() const override { return 12220; }
    int GetPageKind() const override { return 12; }
    std::u16string GetPageClassName() const override { return u"CAdvancedColorOldDlg"; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnToolNotify(int code, void* data) override;

    /// The filter's table of a set: 0 where nothing changes.
    std::array<std::int32_t, 256> EngineTable(int set) const;
    int GetBandPosition(int set, int band) const;
    /// Moves a band slider as the user does.
    void MoveBand(int set, int band, int position);
    void MoveMaster(int set, int position);
    void MoveVibrance(int position);
    int GetMasterPosition(int set) const;
    int GetVibrancePosition() const { return m_vibrance.GetValue(); }
    std::vector<POINT> GetNodes(int set) const;
    void SelectSet(int set);
    int GetCurrentSet() const { return m_set; }
    CurveControl* GetCurveControl() const { return m_curve.data(); }

protected:
    int BuildControls(QWidget* surface) override;

private:
    struct CurveSet {
        std::int32_t count = 0;
        std::array<std::int32_t, 2 * kMaxNodes> nodes{};
        std::array<float, 256> sampled{};
        std::array<float, 256> display{};
        CSafeFancySlider master;
        std::array<CSafeFancySlider, kBands> bands;
    };
    LRESULT SendCurve(UINT message, WPARAM wParam, LPARAM lParam);
    void Activate(int set);
    void Recompute(int set);
    void Reset();
    double HueAt(double x, double y) const;

    std::array<CurveSet, 3> m_sets;
    CSafeFancySlider m_vibrance;
    QPointer<CurveControl> m_curve;
    QTabBar* m_tabs = nullptr;
    int m_set = SaturationSet;
    std::unique_ptr<CVibrance> m_engine;
    bool m_keepCache = false;
    HueBandMatch m_drag;
    int m_startNearest = 0;
    int m_startSecond = 0;
};

/// The advanced colour tool ("ADVANCEDCOLOR"): the band page, then the hue curves page.
class CAdvancedColorDlg : public CTabFilterSheet {
public:
    CAdvancedColorDlg(int pixelFormat, int pageChoice);
    std::u16string GetSheetTitle() const override;
    CAdvancedColorNewDlg* GetBandsPage() const { return m_bands; }
    CAdvancedColorOldDlg* GetCurvesPage() const { return m_curves; }

private:
    CAdvancedColorNewDlg* m_bands = nullptr;
    CAdvancedColorOldDlg* m_curves = nullptr;
};
