#pragma once
// The exposure sheet's levels page: black point, white point and gamma for the luminance or for
// each colour channel, edited as numbers and as markers under the channel's histogram.

#include "edit/pages/CTabFilterPage.h"

#include <QString>

#include <functional>
#include <optional>

class CHistogramMarker;
class CZELSpinButtonCtrl;
class HistogramDisplay;
class QAbstractButton;
class QComboBox;
class QLineEdit;

class CExposureLevelsDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26014;
    static constexpr int kBlackId = 26313;
    static constexpr int kGammaId = 26319;
    static constexpr int kWhiteId = 26323;
    static constexpr int kHistogramId = 26349;
    static constexpr int kChannelId = 26350;
    static constexpr int kMarkerId = 26608;
    static constexpr int kResetId = 26430;
    static constexpr int kWarningId = 26496;
    static constexpr int kBlackPercentId = 26326;
    static constexpr int kWhitePercentId = 26328;
    /// The spins beside the black, white, gamma and the two percentage boxes.
    static constexpr int kBlackSpinId = 26330;
    static constexpr int kWhiteSpinId = 26339;
    static constexpr int kGammaSpinId = 26335;
    static constexpr int kBlackPercentSpinId = 26342;
    static constexpr int kWhitePercentSpinId = 26348;
    static constexpr int kSwatchId = 26968;
    /// The picked colour's values as the swatch shows them.
    QString SwatchText() const;
    /// Channel codes: 0 red, 1 blue, 2 green, 3 luminance (all channels).
    static constexpr int kLuminance = 3;

    explicit CExposureLevelsDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    /// The eyedropper's mode for the picker that is on (0: none, the mouse stays the view's).
    int PickerToolMode() const;
    void ResetAfterApply() override;
    BOOL CanApply() override;
    void UpdateHistogram(const CDIBPtr& image) override;
    void OnImageChanged() override;
    int GetTopicId() const override { return 12120; }
    BOOL UsesClippingKey() const override { return TRUE; }
    int GetPageKind() const override { return 3; }
    std::u16string GetPageClassName() const override { return u"CExposureLevelsDlg"; }
    void ResetToDefaults() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// A gamma or share spin's step of delta hundredths; false when it would leave the range.
    bool StepBox(int spinId, int delta);

    // The channel and its values.
    int GetChannel() const { return m_channel; }
    /// Selects a channel as the list does (its texts and markers follow).
    void SelectChannel(int code);
    int GetBlack(int code) const { return m_black[Index(code)]; }
    int GetWhite(int code) const { return m_white[Index(code)]; }
    double GetGamma(int code) const { return m_gamma[Index(code)]; }

    // What typing into the edits does: a change is taken when it fits, refused otherwise.
    bool EnterBlack(const QString& text);
    bool EnterWhite(const QString& text);
    bool EnterGamma(const QString& text);
    /// Percentages of the channel's pixels: below black, above white (from the shown histogram).
    bool EnterBlackPercent(const QString& text);
    bool EnterWhitePercent(const QString& text);
    QString BlackPercentText() const;
    QString WhitePercentText() const;
    /// The corrections when an edit loses the focus: the text brought into range.
    QString CorrectBlack(const QString& text) const;
    QString CorrectWhite(const QString& text) const;
    static QString CorrectGamma(const QString& text);
    /// A share box left: above 100 becomes 100.00, below 0 (or no number) 0.00.
    static QString CorrectPercent(const QString& text);
    /// A marker dragged to a level (1 black, 2 grey, 3 white), as the marker control reports it.
    void OnMarkerMoved(int marker, int level);
    // Automatic settings, pickers and the clip tolerance.
    static constexpr int kMenuId = 26362;
    static constexpr int kAutoColorLevelsId = 26250;
    static constexpr int kAutoChannelLevelsId = 26251;
    static constexpr int kAutoLuminanceLevelsId = 26252;
    static constexpr int kToleranceId = 26253;
    static constexpr int kBlackPickerId = 26359;
    static constexpr int kGreyPickerId = 26360;
    static constexpr int kWhitePickerId = 26361;
    /// One of the menu's automatic commands on the working image.
    void RunAutomatic(int command);
    /// A picker button clicked (1 black, 2 grey, 3 white): armed on the first click, active on the
    /// second, off on the third.
    void ClickPicker(int picker);
    int GetActivePicker() const { return m_activePicker; }
    int GetArmedPicker() const { return m_armedPicker; }
    /// The colour-pick tool's report: kind 1 with the pixel as blue, green, red bytes.
    void OnToolNotify(int kind, void* data) override;
    double GetTolerance() const { return m_tolerance; }
    void SetTolerance(double tolerance) { m_tolerance = tolerance; }
    void ReadTolerance();
    void WriteTolerance() const;
    /// The tolerance dialog's correction when its edit loses the focus: 0..10.
    static QString CorrectTolerance(const QString& text);
    /// Asks for a new tolerance (the dialog); none when cancelled.
    void SetToleranceAsker(std::function<std::optional<double>(double)> asker) { m_askTolerance = std::move(asker); }
    /// The item of the channel list: 0 luminance, 1 red, 2 green, 3 blue.
    int GetChannelItem() const;
    QString BlackText() const;
    QString WhiteText() const;
    QString GammaText() const;
    CHistogramMarker* GetMarker() const { return m_marker; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int Index(int code) { return code >= 0 && code <= 3 ? code : kLuminance; }
    void WriteChannelTexts();
    void UpdateDisplay();
    void WritePercentTexts();
    /// The share of the channel's pixels below low and above high, in percent; false without one.
    bool Shares(int low, int high, double& below, double& above) const;
    int PageSwitch() const;

    void SetPickerButtons();

    int m_channel = kLuminance;
    double m_tolerance = 0.1;
    int m_activePicker = 0;
    int m_armedPicker = 0;
    BYTE m_swatch[3] = {0xF0, 0xF0, 0xF0};
    QWidget* m_swatchBox = nullptr;
    QAbstractButton* m_pickers[3] = {};
    std::function<std::optional<double>(double)> m_askTolerance;
    int m_black[4] = {0, 0, 0, 0};
    int m_white[4] = {255, 255, 255, 255};
    double m_gamma[4] = {1.0, 1.0, 1.0, 1.0};
    QComboBox* m_channelList = nullptr;
    QLineEdit* m_blackEdit = nullptr;
    QLineEdit* m_gammaEdit = nullptr;
    QLineEdit* m_whiteEdit = nullptr;
    QLineEdit* m_blackPercentEdit = nullptr;
    QLineEdit* m_whitePercentEdit = nullptr;
    CZELSpinButtonCtrl* m_levelSpins[2] = {}; ///< black, white: they write their boxes' numbers
    HistogramDisplay* m_histogram = nullptr;
    CHistogramMarker* m_marker = nullptr;
    QAbstractButton* m_warning = nullptr;
};
