#pragma once
// The settings pages of the batch operations on their common base: a page edits one operation's
// settings object and reports every change its user makes; writing its own controls never
// counts as a change.

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class AngleControl;
class CBatchProOperation;
class CIEObserverTable;
class QCheckBox;
class QPushButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QPixmap;
class QDoubleSpinBox;
class QSpinBox;
class QTabWidget;
class QRadioButton;

class CTabFilterPageEx : public QWidget {
public:
    explicit CTabFilterPageEx(const QString& title);

    /// Writes the settings into the controls without reporting; unless silent, one report
    /// follows (made while the report flag is still 0, so it switches nothing on).
    virtual void LoadSettings(CBatchProOperation* settings, bool silent);
    /// Takes the controls' values; a report made by the user switches the operation on.
    virtual void StoreSettings(CBatchProOperation* settings);
    const QString& Title() const { return m_title; }
    /// Reports at once a change still waiting for the page's timer: the page is being left, and
    /// a report due later would miss it or land on the next page shown.
    virtual void ReportPendingChange() {}
    /// The host's call on every change (the page's values changed).
    std::function<void()> onParametersChanged;
    bool Reporting() const { return m_report == 1; }

protected:
    virtual void WriteControls(CBatchProOperation* settings) = 0;
    /// Called by the controls' change signals.
    void Changed();

private:
    QString m_title;
    int m_report = 1;
};

/// The page of an operation index (table order), or none for an operation without a page yet.
std::unique_ptr<CTabFilterPageEx> CreateBatchSettingsPage(int operation);

/// The wizard's own help topic, opened where no operation's page is shown.
inline constexpr int kBatchWizardHelpTopic = 1500;
/// The help topic of an operation's page (table order); the wizard's topic for any other index.
int BatchOperationHelpTopic(int operation);
/// Opens the help page of the topic over the window.
void ShowBatchWizardHelp(QWidget* owner, int topic);

/// The rotate page: a fixed turn or a free angle, the background of the uncovered corners and
/// automatic cropping.
class CDialogBatchRotate : public CTabFilterPageEx {
public:
    /// An angle as the page keeps it: the remainder of a turn, from -180 up to 179.99.
    static double WrapAngle(double angle);

    CDialogBatchRotate();
    void StoreSettings(CBatchProOperation* settings) override;
    void SetBackground(const QColor& colour);
    QColor Background() const { return m_background; }
    /// Back to no rotation on white with automatic cropping; switches nothing on.
    void Reset();
    QComboBox* OptionBox() const { return m_option; }
    QDoubleSpinBox* AngleBox() const { return m_angle; }
    QCheckBox* CroppingBox() const { return m_cropping; }
    QPushButton* BackgroundButton() const { return m_backgroundButton; }
    /// The buttons that start a reference line on the preview: 0 a line that should be level,
    /// 1 a line that should be upright.
    QPushButton* ReferenceButton(int direction) const { return m_reference[direction == 1 ? 1 : 0]; }
    /// Starts a reference line of the direction: the free angle at 0 until it is drawn.
    void StartReference(int direction);
    /// Stops waiting for a reference line; both buttons are released.
    void EndReference();
    /// Whether the preview takes a reference line now.
    bool DrawingReference() const { return m_drawingReference; }
    /// The reference line drawn on the preview, its angle as measured (degrees, -90 to 90,
    /// positive for a line falling to the right): the free angle becomes the turn that makes it
    /// level or upright.
    void OnReferenceLine(double lineAngle);
    /// The compass dial beside the angle: it shows the angle shown (north is no turn) and
    /// turning it sets the angle.
    AngleControl* Dial() const { return m_dial; }
    /// The dial turned to this direction (degrees counter-clockwise from east, as it reports).
    void OnDialAngle(double dialAngle);

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    void ShowDialAngle(double angle);
    void ApplyMode();
    void AngleEdited(double value);
    void SetAngleQuietly(double angle);
    void SelectOptionQuietly(int option);
    QComboBox* m_option;
    QDoubleSpinBox* m_angle;
    QCheckBox* m_cropping;
    QPushButton* m_backgroundButton;
    QPushButton* m_reference[2];
    AngleControl* m_dial = nullptr;
    QColor m_background{Qt::white};
    bool m_quiet = false;
    bool m_drawingReference = false;
    int m_referenceDirection = 0;
};

/// The sharpen page: the amount is shown in thirds of the stored value.
class CDialogBatchSharpness : public CTabFilterPageEx {
public:
    CDialogBatchSharpness();
    void StoreSettings(CBatchProOperation* settings) override;
    /// Back to the defaults; switches nothing on.
    void Reset();
    QSpinBox* AmountBox() const { return m_amount; }
    QSpinBox* RadiusBox() const { return m_radius; }
    QSpinBox* ThresholdBox() const { return m_threshold; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    QSpinBox* m_amount;
    QSpinBox* m_radius;
    QSpinBox* m_threshold;
};

/// The colour page: a colour-cast tab (strength, temperature, tint and white-point presets) and
/// a saturation tab; the tab shown when stored is the adjustment that runs.
class CDialogBatchColor : public CTabFilterPageEx {
public:
    struct WhitePointPreset {
        const char16_t* name;
        int temperature;
        int tint;
    };
    static const WhitePointPreset kPresets[7];
    /// The temperature box's step for a temperature.
    static int TemperatureStep(int temperature);

    CDialogBatchColor();
    ~CDialogBatchColor() override;
    void StoreSettings(CBatchProOperation* settings) override;
    void ChoosePreset(int index);
    /// The colour cast tab back to its defaults, the saturation tab back to 0; both report.
    void ResetColourCast();
    void ResetSaturation();
    /// A colour picked on the preview (the operation's input): the temperature and tint of the
    /// light it was lit by, the reference colour following the temperature, a custom white point.
    void OnColorPicked(int red, int green, int blue);
    /// The reference colour the run corrects for (red, green, blue).
    QColor ReferenceColour() const { return QColor(m_red, m_green, m_blue); }
    /// The reference colour under the current tint, and its values as text.
    QColor SwatchColour() const;
    QString SwatchValues() const;
    /// What the run's correction at full strength makes of the swatch colour, shown in the
    /// swatch's lower-right half.
    QColor CorrectedSwatchColour() const;
    /// The swatch as drawn: its colour, the corrected colour in the lower-right half.
    QPixmap SwatchPicture() const;
    QTabWidget* Tabs() const { return m_tabs; }
    QSpinBox* TemperatureBox() const { return m_temperature; }
    QSpinBox* TintBox() const { return m_tint; }
    QComboBox* WhitePointBox() const { return m_whitePoint; }
    QSpinBox* SaturationBox() const { return m_saturation; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    void SetQuietly(QSpinBox* box, int value);
    void FollowTemperature(int temperature);
    void UpdateSwatch();
    QLabel* m_swatch;
    QLabel* m_values;
    std::unique_ptr<CIEObserverTable> m_model;
    QTabWidget* m_tabs;
    QSpinBox* m_strength;
    QSpinBox* m_temperature;
    QSpinBox* m_tint;
    QComboBox* m_whitePoint;
    QSpinBox* m_saturation;
    int m_red = 255, m_green = 255, m_blue = 255;
    bool m_quiet = false;
};

/// The noise removal page: five methods; strength and colour noise only for the hybrid one.
class CDialogBatchNoiseReduction : public CTabFilterPageEx {
public:
    /// The method codes of the buttons, in their order.
    static constexpr int kMethods[5] = {4, 3, 0, 1, 2};

    CDialogBatchNoiseReduction();
    void StoreSettings(CBatchProOperation* settings) override;
    /// Back to the defaults; a report follows that switches nothing on.
    void Reset();
    void ChooseMethod(int button);
    int CheckedButton() const;
    QSpinBox* AmountBox() const { return m_amount; }
    QSpinBox* ColourBox() const { return m_colour; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    QRadioButton* m_buttons[5];
    QSpinBox* m_amount;
    QSpinBox* m_colour;
};

/// The vignette page: the clear area's place, size, transition and shape, and the effect
/// outside it with its colour or strength.
class CDialogBatchProcessVignette : public CTabFilterPageEx {
public:
    struct Effect {
        bool colour;
        int strengthMaximum; ///< 0 for an effect without strength
        int strengthDefault;
        unsigned strengthCaption; ///< the strength's own caption; 0 without strength
    };
    static const Effect kEffects[14];

    CDialogBatchProcessVignette();
    void StoreSettings(CBatchProOperation* settings) override;
    void ChooseEffect(int operation);
    void SetEffectColour(const QColor& colour);
    QColor EffectColour() const { return m_effectColour; }
    void Reset();
    QSpinBox* StrengthBox() const { return m_strength; }
    QComboBox* EffectBox() const { return m_effect; }
    QWidget* OptionsGroup() const { return m_options; }
    QLabel* StrengthCaption() const { return m_strengthCaption; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    void Arrange(bool withDefault);
    QSpinBox* m_horizontal;
    QSpinBox* m_vertical;
    QSpinBox* m_clear;
    QSpinBox* m_transition;
    QRadioButton* m_round;
    QRadioButton* m_other;
    QCheckBox* m_outline;
    QComboBox* m_effect;
    QWidget* m_options;
    QPushButton* m_colour;
    QColor m_effectColour{Qt::black};
    QSpinBox* m_strength;
    QLabel* m_strengthCaption;
};

/// The channel mixer page: the shares of red, green and blue in the grey result, and a
/// brightness offset.
class CDialogBatchChannelMixer : public CTabFilterPageEx {
public:
    static constexpr int kSpectrumWidth = 256;
    static constexpr int kSpectrumHeight = 16;
    /// Hues from left to right at full saturation and half lightness.
    static QImage HueSpectrum(int width, int height);

    CDialogBatchChannelMixer();
    void StoreSettings(CBatchProOperation* settings) override;
    void Reset();
    QSpinBox* RedBox() const { return m_red; }
    QSpinBox* GreenBox() const { return m_green; }
    QSpinBox* BlueBox() const { return m_blue; }
    QSpinBox* BrightnessBox() const { return m_brightness; }
    /// The hue spectrum as the current mix turns it grey.
    const QImage& MixedSpectrum() const { return m_mixed; }
    static constexpr int kChannelViewWidth = 240;
    static constexpr int kChannelViewHeight = 160;
    /// The operation's input on the preview: its red, green and blue channels in grey, fitted
    /// to the channel frame, shown while the pointer rests on the share of that colour.
    void SetPreviewInput(const QImage& input);
    /// Shows channel 1 (red), 2 (green) or 3 (blue) of the preview input in grey; 0 none.
    void ShowChannel(int channel);
    int ShownChannel() const { return m_shownChannel; }
    /// The channel frame: its title names the channel, its picture is that channel.
    QGroupBox* ChannelFrame() const { return m_channelFrame; }
    QLabel* ChannelView() const { return m_channelView; }

protected:
    void WriteControls(CBatchProOperation* settings) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateSpectrumResult();
    QGroupBox* m_channelFrame;
    QLabel* m_channelView;
    QImage m_channels[3];
    int m_shownChannel = 0;
    QSpinBox* m_red;
    QSpinBox* m_green;
    QSpinBox* m_blue;
    QSpinBox* m_brightness;
    QLabel* m_spectrumView;
    QLabel* m_mixedView;
    QImage m_spectrum;
    QImage m_mixed;
};

/// The crop page: the proportion of the centred crop and its orientation. A burst of changes is
/// reported once, when its short timer runs out.
class CDialogBatchCrop : public CTabFilterPageEx {
public:
    CDialogBatchCrop();
    void StoreSettings(CBatchProOperation* settings) override;
    void ReportPendingChange() override;
    void Reset();
    QComboBox* ProportionBox() const { return m_proportion; }
    QRadioButton* Landscape() const { return m_landscape; }
    /// The width and height parts of the custom proportion.
    QSize CustomRatio() const { return QSize(m_num, m_den); }
    /// Timer 2300: 10 ms after the last change.
    QTimer& ChangeTimer() { return m_timer; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    void Restart();
    void AskCustomRatio();
    void UpdateCustomItem();
    QComboBox* m_proportion;
    QRadioButton* m_automatic;
    QRadioButton* m_landscape;
    QRadioButton* m_portrait;
    QTimer m_timer;
    int m_num = 1;
    int m_den = 1;
    bool m_customKnown = false;
};

/// The sepia page has nothing to set: showing it reports nothing and storing switches nothing on.
class CDialogBatchSepia : public CTabFilterPageEx {
public:
    CDialogBatchSepia();
    void LoadSettings(CBatchProOperation*, bool) override {}
    void StoreSettings(CBatchProOperation*) override {}

protected:
    void WriteControls(CBatchProOperation*) override {}
};
