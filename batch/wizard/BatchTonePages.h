#pragma once
// The settings pages of the tone operations: exposure (brightness, levels, automatic contrast
// and tone curves on four tabs, the one shown when stored being the one that runs) and local
// contrast enhancement.

#include "batch/wizard/BatchOperationPages.h"
#include "platform/base/WinTypes.h"

#include <QColor>
#include <QString>

#include "imaging/CDIBPtr.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CBatchLCE;
class CGradientWindow;
class CHistogramMarker;
class CurveControl;
class HistogramDisplay;
class HistogramSet;
class QMenu;
class QImage;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace batchwizard {

/// The brightness gamma of a slider position 0 .. 100: 10^(2 x position / 100 - 1).
double GammaOfPosition(int position);
/// The levels gamma that makes a grey level the midtone between the black and white points.
double GammaFromGrey(int grey, int black, int white);
/// A black point is taken when it leaves two levels below the white one, a white point when it
/// leaves two above the black one.
bool AcceptsBlackPoint(int black, int white);
bool AcceptsWhitePoint(int white, int black);
/// A gamma as its two-decimal text shows it ("%5.2f" read back).
double TwoDecimals(double value);


} // namespace batchwizard

class CDialogBatchProcessExposure : public CTabFilterPageEx {
public:
    CDialogBatchProcessExposure();
    ~CDialogBatchProcessExposure() override;
    void StoreSettings(CBatchProOperation* settings) override;
    /// All four warning boxes follow one.
    void SetWarningChecks(bool checked);
    void ResetBrightness();
    void ResetLevels();
    void ResetAutomatic();
    /// Every channel back to the editor's straight line, the master curve shown.
    void ResetCurves();
    /// Sets the levels of the channel shown from a grey picked at (red, green, blue).
    void PickGrey(int red, int green, int blue);
    void PickBlack(int red, int green, int blue);
    void PickWhite(int red, int green, int blue);
    /// A click on a pick button (1 black, 2 grey, 3 white): the first shows it pressed and
    /// waiting, a second on the same button makes it take picks, a third puts it away.
    void OnPickerButton(int button);
    int PickerPending() const { return m_pickerPending; }
    int PickerActive() const { return m_pickerActive; }
    /// The mode of the preview's pick tool: 0 off, 2 black, 3 grey, 4 white (a button pressed,
    /// waiting or taking picks; only while the levels tab is shown).
    int ToolMode() const;
    /// Told the tool mode whenever it may have changed.
    std::function<void(int)> onToolMode;
    /// The pick a click on the preview makes: 0 none, 1 black, 2 grey, 3 white (the levels tab's
    /// pick button taking picks; only while that tab is shown).
    int PickMode() const;
    /// A click on the preview picked this colour; nothing while no pick button takes picks.
    void OnColorPicked(int red, int green, int blue);
    QPushButton* PickButton(int mode) const { return m_pickButtons[static_cast<std::size_t>(mode - 1)]; }
    /// The colour the last pick took (the button face before any), shown beside the pick buttons.
    QColor PickedColour() const;
    QWidget* PickedColourIndicator() const { return m_pickedColour; }

    QTabWidget* Tabs() const { return m_tabs; }
    QSpinBox* ExposureBox() const { return m_exposure; }
    QSpinBox* GammaPositionBox() const { return m_gammaPosition; }
    /// The readings beside the exposure and gamma positions: "+1.50 eV", "0.32".
    QLabel* ExposureValueLabel() const { return m_exposureValue; }
    QLabel* GammaValueLabel() const { return m_gammaValue; }
    QComboBox* ChannelBox() const { return m_channel; }
    QSpinBox* BlackBox() const { return m_black; }
    QSpinBox* WhiteBox() const { return m_white; }
    QDoubleSpinBox* GammaBox() const { return m_gamma; }
    QSpinBox* StrengthBox() const { return m_strength; }
    QCheckBox* WarningBox(int tab) const { return m_warnings[static_cast<std::size_t>(tab)]; }
    /// The curve editor of the curves tab, sized as the settings store its points.
    CurveControl* Curve() const { return m_curve; }
    /// Takes the curve editor's points after a change made in it.
    void OnCurveChanged();
    /// The preview's picture changed: the curve editor draws its histogram behind the curve.
    void OnPreviewImage(const QImage& image);
    QCheckBox* ShowHistogramBox() const { return m_showHistogram; }
    /// The strips beside the curve editor: 0 under it (input), 1 beside it (output).
    CGradientWindow* CurveGradient(int index) const { return m_gradients[static_cast<std::size_t>(index & 1)]; }
    QWidget* CurveCaption() const { return m_curveCaption; }

    // The levels tab's histogram with its marker strip, clipping shares and automatic points.
    HistogramDisplay* LevelsHistogram() const { return m_levelsHistogram; }
    CHistogramMarker* LevelsMarker() const { return m_marker; }
    /// Percent of the shown channel's pixels below the black point and above the white one.
    QDoubleSpinBox* BelowBox() const { return m_below; }
    QDoubleSpinBox* AboveBox() const { return m_above; }
    QPushButton* AutomaticButton() const { return m_automaticButton; }
    /// The automatic button's menu: colour, contrast, levels, tolerance.
    QMenu* AutomaticMenu() const { return m_automaticMenu; }
    /// A handle of the marker strip dragged to a level (1 black, 2 grey, 3 white).
    void OnMarkerMoved(int marker, int level);
    void OnAutoColor();
    void OnAutoContrast();
    void OnAutoLevels();
    void OnSetTolerance();
    /// The share in percent clipped at each end by the automatic points.
    double Tolerance() const { return m_tolerance; }
    /// Asks for a tolerance (shown value, maximum); none when cancelled. The tolerance dialog
    /// unless replaced.
    std::function<std::optional<double>(double, double)> askTolerance;
    const HistogramSet& Histogram() const { return *m_histogram; }
    /// Levels of a channel index: 0 luminance, 1 red, 2 green, 3 blue.
    int Black(int channel) const { return m_levels[static_cast<std::size_t>(channel)].black; }
    int White(int channel) const { return m_levels[static_cast<std::size_t>(channel)].white; }
    double Gamma(int channel) const { return m_levels[static_cast<std::size_t>(channel)].gamma; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    struct Level {
        int black = 0;
        int white = 255;
        double gamma = 1.0;
    };
    int CurrentChannel() const;
    void ShowLevels();
    /// The marker strip, the histogram's overlay and the clipping shares of the shown channel.
    void UpdateLevelsView();
    void UpdateLevelsOverlay();
    void ShowChannelAfterAutomatic(int channel);
    void WriteClipShares();
    bool ClipShares(int low, int high, double& below, double& above) const;
    /// A share typed into the below (dark) or above box moves that point to clip as much.
    void ClipShareChanged(bool dark, double percent);
    /// The automatic points of the three colours (page channels 1 to 3) taken, red shown.
    void TakeColourPoints(const int blacks[3], const int whites[3], bool resetGammas);
    void ShowCurve();
    void KeepCurve();
    /// The brightness tab's readings of its exposure (in EV) and gamma positions.
    void UpdateValueLabels();
    QTabWidget* m_tabs;
    QSpinBox* m_exposure;
    QLabel* m_exposureValue;
    QSpinBox* m_contrast;
    QSpinBox* m_fillLight;
    QSpinBox* m_brightness;
    QSpinBox* m_gammaPosition;
    QLabel* m_gammaValue;
    QComboBox* m_channel;
    QSpinBox* m_black;
    QSpinBox* m_white;
    QDoubleSpinBox* m_gamma;
    QSpinBox* m_strength;
    QRadioButton* m_contrastAndColour;
    QRadioButton* m_contrastOnly;
    QComboBox* m_curveChannel;
    QWidget* m_curveHost = nullptr;
    CurveControl* m_curve = nullptr;
    QCheckBox* m_showHistogram = nullptr;
    std::unique_ptr<HistogramSet> m_histogram;
    std::vector<std::int32_t> m_sampleTable;
    std::array<CGradientWindow*, 2> m_gradients{};
    QWidget* m_curveCaption = nullptr;
    HistogramDisplay* m_levelsHistogram = nullptr;
    CHistogramMarker* m_marker = nullptr;
    QDoubleSpinBox* m_below = nullptr;
    QDoubleSpinBox* m_above = nullptr;
    QPushButton* m_automaticButton = nullptr;
    QMenu* m_automaticMenu = nullptr;
    QWidget* m_pickedColour = nullptr;
    /// The preview's picture in 24 bits, which the automatic colour reads.
    CDIBPtr m_previewPicture;
    double m_tolerance = 0.5;
    /// Off while the page writes the clipping shares itself.
    bool m_clipTextsTyped = true;
    std::array<QCheckBox*, 4> m_warnings{};
    std::array<QPushButton*, 3> m_pickButtons{};
    int m_pickerPending = 0;
    int m_pickerActive = 0;
    int m_toolMode = 0;
    std::array<Level, 4> m_levels{};
    std::array<std::vector<POINT>, 4> m_curves;
    int m_shownCurve = 0;
    int m_controlWidth = 191;
    int m_controlHeight = 197;
    bool m_quiet = false;
};

class CDialogBatchLCE : public CTabFilterPageEx {
public:
    CDialogBatchLCE();
    void StoreSettings(CBatchProOperation* settings) override;
    /// The values the preview's runner worked out for the picture shown; taken into the
    /// controls while the automatic box is checked, once per picture.
    void OnPreviewRender(const CBatchLCE& automatic);
    void OnPreviewSourceChanged() { m_autoApplied = false; }
    void Reset();

    QCheckBox* AutomaticBox() const { return m_automatic; }
    QCheckBox* BrighteningBox() const { return m_brighten; }
    QSpinBox* BrighteningLevelBox() const { return m_brightenLevel; }
    QSpinBox* BrighteningCompressionBox() const { return m_brightenCompression; }
    QSpinBox* ColourBoostBox() const { return m_boost; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    void UpdateEnabling();
    void SliderMoved();
    QCheckBox* m_brighten;
    QSpinBox* m_brightenLevel;
    QSpinBox* m_brightenCompression;
    QCheckBox* m_darken;
    QSpinBox* m_darkenLevel;
    QSpinBox* m_darkenCompression;
    QSpinBox* m_boost;
    QCheckBox* m_warning;
    QCheckBox* m_automatic;
    bool m_quiet = false;
    bool m_autoApplied = false;
};
