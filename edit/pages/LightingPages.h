#pragma once
// The lighting sheet's pages over local contrast enhancement: the simple page of shadows,
// midtones and highlights, and the tone equaliser of brightening and darkening bands with its
// master sliders, contrast and fill light.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/LightCurveControl.h"
#include "edit/pages/CTabFilterSheet.h"
#include "edit/pages/PageControls.h"
#include "imaging/filters/adjust/CLCELightCurve.h"

#include <QPointer>

#include <array>
#include <memory>
#include <string>

class CLocalContrastEnhancement;
struct DragEvent;
class QAbstractButton;
class QComboBox;

/// The engines and model both lighting pages render with: the preview engine analyses the
/// picture once and keeps its maps while the render key stays.
class CLightingPageBase : public CTabFilterPage {
public:
    CLightingPageBase(int templateId, QWidget* parent);
    ~CLightingPageBase() override;

    int GetTopicId() const override { return 12350; }
    int GetPageKind() const override { return 85; }
    BOOL UsesClippingKey() const override { return TRUE; }
    /// The curve model the page renders with.
    virtual CLCELightCurve& GetModel() { return m_model; }
    /// Whether the model holds the picture's local-level statistics.
    bool IsAnalysed() const { return m_analysed; }
    /// Selecting the page puts the drag tool on the picture: clicks and drags there aim at the
    /// tones under the pointer.
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    /// The working picture changed (an applied step, an undo, another picture): the engines' local
    /// maps and the analysis were the old picture's, so they are made again at the next render.
    void OnImageChanged() override;
    void OnToolNotify(int code, void* data) override;
    /// The local brightest and darkest tones at a point given as fractions of the analysed
    /// picture; false before an analysis or outside the picture.
    bool LevelsAt(double x, double y, int& brightening, int& darkening) const;

protected:
    virtual void OnDragEvent(const DragEvent&) {}
    /// The clipping display of a render: previews only, the view option against the held key.
    int ClippingDisplay(const RenderRequest& request) const;
    /// Analyses the source on the preview path when asked (or not yet done); false when that fails.
    bool Analyse(const CDIBPtr& source, bool always, ImagingProgress progress, void* context, float end);
    /// Runs the preview or the output engine over the model's curves.
    BOOL RenderCurves(const CDIBPtr& source, CDIBPtr& output, const RenderRequest& request, int mix, int fillLight,
                      int contrast, ImagingProgress progress, void* context);
    CLocalContrastEnhancement& Engine(const RenderRequest& request);
    void EnableAutomatic();

    CLCELightCurve m_model;
    std::unique_ptr<CLocalContrastEnhancement> m_preview;
    std::unique_ptr<CLocalContrastEnhancement> m_output;
    QAbstractButton* m_automatic = nullptr;
    bool m_analysed = false;
    int m_analysedWidth = 0;
    int m_analysedHeight = 0;
    // The analysis radius (0: half the smaller side) and the analysis settings of a render.
    int m_radius = 0;
    int m_colorPriority = 1;
    int m_minMaxMethod = 2;
    int m_darkenFirst = 1;
};

class CLCESimple2Dlg : public CLightingPageBase {
public:
    static constexpr int kTemplateId = 27358;
    static constexpr int kShadowsId = 27299;
    static constexpr int kMidtonesId = 27302;
    static constexpr int kHighlightsId = 27301;
    static constexpr int kAutomaticId = 26455;

    explicit CLCESimple2Dlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageClassName() const override { return u"CLCESimple2Dlg"; }
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetShadows() const { return m_shadows.GetValue(); }
    int GetMidtones() const { return m_midtones.GetValue(); }
    int GetHighlights() const { return m_highlights.GetValue(); }
    void SetValues(int shadows, int midtones, int highlights);
    /// The automatic button: values proposed from the analysed picture; false without an analysis.
    bool ProposeAutomatic();

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    void OnDragEvent(const DragEvent& event) override;

private:
    void ProposeForLevels(int darkening, int brightening);
    CSafeFancySlider m_shadows, m_midtones, m_highlights;
};

class CLCEToneEQDlg : public CLightingPageBase {
public:
    static constexpr int kTemplateId = 26976;
    static constexpr int kBrighteningId = 27162;
    static constexpr int kDarkeningId = 27163;
    static constexpr int kContrastId = 27370;
    static constexpr int kFillLightId = 27359;
    static constexpr int kBandCountId = 27281;
    static constexpr int kAutomaticId = 26455;
    static constexpr int kFirstBrighteningBandId = 26977;
    static constexpr int kFirstDarkeningBandId = 26986;
    static constexpr int kCurveId = 27096;
    static constexpr int kMaxBands = 9;
    /// The band count a text or the registry gives; anything outside 2..9 reads as 7.
    static int UsableBandCount(int count) { return count >= 2 && count <= kMaxBands ? count : 7; }

    explicit CLCEToneEQDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageClassName() const override { return u"CLCEToneEQDlg"; }
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    BOOL CanApply() override;
    void ResetToDefaults() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetBandCount() const { return m_bands; }
    /// A choice in the band-count box (0..4 for 2, 3, 5, 7, 9 bands), as the user makes it.
    void SelectBandCountItem(int item);
    double GetBrighteningBand(int i) const { return m_brightening[static_cast<std::size_t>(i)]; }
    double GetDarkeningBand(int i) const { return m_darkening[static_cast<std::size_t>(i)]; }
    /// A band slider moved by hand (position 0..100, or -100..0 for darkening).
    void MoveBandSlider(bool darkening, int band, int position);
    void SetMasters(int brightening, int darkening);
    int GetAutoBrightening() const { return m_autoBrightening; }
    int GetAutoDarkening() const { return m_autoDarkening; }
    /// The master slider's caption as the last render set it.
    std::u16string GetMasterCaption(bool darkening) const;
    /// The automatic button: masters from the picture, bands derived from them.
    void RunAutomatic();
    /// An edit of the bands from the graph or the picture.
    void HandleRecord(const ToneEQEditRecord& record);
    CLCELightCurve& GetModel() override { return *m_graph; }
    CLCEToneEQCurveCtl* GetCurveControl() const { return m_graph.data(); }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    void OnDragEvent(const DragEvent& event) override;

private:
    void Layout();
    void DeriveBrightening();
    void DeriveDarkening();
    void ReadBandCountSetting();
    void WriteBandCountSetting() const;
    void UpdateCaptions();

    CSafeFancySlider m_masterBrightening, m_masterDarkening, m_contrast, m_fillLight;
    std::array<CSafeFancySlider, kMaxBands> m_brighteningSliders, m_darkeningSliders;
    QComboBox* m_bandBox = nullptr;
    QPointer<CLCEToneEQCurveCtl> m_graph;
    int m_updating = 0;
    std::array<double, kMaxBands> m_brightening{}, m_darkening{};
    std::array<double, kMaxBands> m_brighteningSnapshot{}, m_darkeningSnapshot{};
    int m_bands = 5;
    int m_autoBrightening = 1;
    int m_autoDarkening = 1;
    std::u16string m_captions[2];
    std::u16string m_shownCaptions[2];
    int m_bandsTop = 0;
};

/// The lighting curves themselves: the brightening and darkening gain curves bent on the graph or
/// made automatic from compression and amplitude, over an analysis of a chosen scale.
class CLCELightCurveDlg : public CLightingPageBase {
public:
    static constexpr int kTemplateId = 26977;
    static constexpr int kBrighteningCompressionId = 27166;
    static constexpr int kDarkeningCompressionId = 27168;
    static constexpr int kBrighteningAmplitudeId = 27167;
    static constexpr int kDarkeningAmplitudeId = 27169;
    static constexpr int kScaleId = 27027;
    static constexpr int kContrastId = 27370;
    static constexpr int kFillLightId = 27359;
    static constexpr int kAutomaticId = 26455;
    static constexpr int kCurveId = 27096;
    /// Posted to itself after the first analysis: both curves become automatic.
    static constexpr DWORD kFirstAnalysisDone = WM_USER + 512;

    explicit CLCELightCurveDlg(QWidget* parent = nullptr);
    ~CLCELightCurveDlg() override;

    // Slider mappings.
    static double Compression(int position) { return (position / 100.0) * (position / 100.0); }
    static int CompressionPosition(double compression);
    static double BrighteningAmplitude(int position);
    static double DarkeningAmplitude(int position);
    /// The slider positions that give the curves' present amplitudes (clip scales f and g).
    static int BrighteningAmplitudePosition(double clipScale);
    static int DarkeningAmplitudePosition(double clipScale);
    static int AnalysisRadius(int scale, int width, int height);

    CLCELightCurve& GetModel() override { return *m_curve; }
    CLCELightCurveCtl* GetCurveControl() const { return m_curve.data(); }
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageClassName() const override { return u"CLCELightCurveDlg"; }
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetSliderValue(int id) const;
    /// Moves a slider as the user does (the page then handles its change).
    void MoveSlider(int id, int value);
    int GetAutoBrightening() const { return m_autoBrightening; }
    int GetAutoDarkening() const { return m_autoDarkening; }
    /// The compression slider's caption as the last render set it.
    std::u16string GetCompressionCaption(bool darkening) const { return m_shownCaptions[darkening ? 1 : 0]; }
    void RunAutomatic();

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    void OnDragEvent(const DragEvent& event) override;

private:
    CSafeFancySlider* SliderOf(int id);
    void RebuildBrightening();
    void RebuildDarkening();
    void FollowAmplitudes(bool control);
    void UpdateCaptions();
    void EnableControls();

    CSafeFancySlider m_brighteningCompression, m_darkeningCompression, m_brighteningAmplitude, m_darkeningAmplitude,
        m_scale, m_contrast, m_fillLight;
    QPointer<CLCELightCurveCtl> m_curve;
    int m_firstRenderPending = 0;
    int m_analysedScale = 10;
    int m_autoBrightening = 1;
    int m_autoDarkening = 1;
    std::u16string m_captions[2];
    std::u16string m_shownCaptions[2];
    POINT m_lastPoint{0, 0};
};

/// Whether a lighting text is the tone equaliser's: both it and the simple page write "LCE", and
/// only the equaliser's text has bands.
bool IsToneEQText(const std::u16string& text);

/// The lighting tool ("LCE"): the simple page, the tone equaliser and the light curves, all of
/// kind 85.
class CLCEDlg : public CTabFilterSheet {
public:
    CLCEDlg(int pixelFormat, int pageChoice);
    std::u16string GetSheetTitle() const override;
    /// An "LCE" text with bands belongs to the tone equaliser, not to the simple page.
    int PageForText(const std::u16string& text) const override;
    CLCESimple2Dlg* GetSimplePage() const { return m_simple; }
    CLCEToneEQDlg* GetToneEQPage() const { return m_toneEQ; }
    CLCELightCurveDlg* GetLightCurvesPage() const { return m_lightCurves; }

private:
    CLCESimple2Dlg* m_simple = nullptr;
    CLCEToneEQDlg* m_toneEQ = nullptr;
    CLCELightCurveDlg* m_lightCurves = nullptr;
};
