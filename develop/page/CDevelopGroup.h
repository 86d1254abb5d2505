#pragma once
// One adjustment group of a develop tab: a row with its on/off switch and reset button over the
// group's controls. A group owns some settings groups of the develop settings: it writes its
// controls into them, loads them back without reporting a change, and reports every change of its
// own to the page, titled with its name.
//
// Most groups are rows of sliders, each mapping a slider position to one setting and back; they
// are built from a table. Groups with controls of their own derive and add them.

#include "develop/page/DevelopScopeMenu.h"
#include "develop/page/IDevelopCallback.h"
#include "edit/CSubject.h"
#include "imaging/CDevelopParams.h"
#include "imaging/HistogramSet.h"
#include "platform/widgets/CWnd.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CFancySlider;
class QCheckBox;
class QToolButton;
class CDevelopTab;

/// One slider of a group: its range and how a position becomes a setting and back.
struct DevelopSliderPlan {
    int id = 0;
    const char16_t* caption = u"";
    int minimum = -100;
    int maximum = 100;
    int (*load)(const CDevelopParams&) = nullptr;
    void (*store)(CDevelopParams&, int position) = nullptr;
    /// The value as the user reads it, in its unit; none shows the caption alone.
    std::u16string (*unit)(int position) = nullptr;
};

/// A group made of sliders.
struct DevelopGroupPlan {
    const char16_t* name = u"";
    void (*mask)(DevelopGroupMask&) = nullptr;
    std::int32_t& (*active)(CDevelopParams&) = nullptr;
    std::int32_t& (*version)(CDevelopParams&) = nullptr;
    std::vector<DevelopSliderPlan> sliders;
    /// The group menu saves and clears its settings as the RAW defaults.
    bool cameraDefaults = false;
    /// Sliders whose Alt held shows what they act on (the sharpening mask, the noise).
    std::vector<int> altProbes;
};

/// The on/off switch and the version of the settings block a group edits, for its plan.
template <auto Block> std::int32_t& BlockActive(CDevelopParams& p)
{
    return (p.*Block).Active;
}
template <auto Block> std::int32_t& BlockVersion(CDevelopParams& p)
{
    return (p.*Block).Version;
}

/// The nearest whole position of v × scale, halves away from zero.
int DevelopPosition(double value, double scale);

class CDevelopGroup : public CWnd {
public:
    static constexpr int kWidth = 250;
    /// Commands of the group menu; presets are 1 … n in name order.
    static constexpr int kGroupCopyCommand = DevelopScopeMenu::kCopyCommand;
    static constexpr int kGroupPasteCommand = DevelopScopeMenu::kPasteCommand;
    static constexpr int kGroupSavePresetCommand = DevelopScopeMenu::kSavePresetCommand;
    static constexpr int kGroupManagePresetsCommand = DevelopScopeMenu::kManagePresetsCommand;
    static constexpr int kGroupRevertCommand = DevelopScopeMenu::kRevertCommand;
    static constexpr int kGroupResetCommand = DevelopScopeMenu::kResetCommand;
    static constexpr int kGroupPreviousCommand = DevelopScopeMenu::kPreviousCommand;

    explicit CDevelopGroup(DevelopGroupPlan plan, QWidget* parent = nullptr);
    ~CDevelopGroup() override;

    void SetDevelopCallback(IDevelopCallback* callback)
    {
        m_callback = callback;
        m_menu.SetCallback(callback);
    }
    IDevelopCallback* GetDevelopCallback() const { return m_callback; }
    /// Builds the controls; the group's height follows.
    virtual void CreateGroup(QWidget* parent);

    virtual void GetParameters(CDevelopParams& out);
    /// Nothing when a mask is given without the group's flag; no change is reported.
    virtual void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask);
    virtual void GetParameterMask(DevelopGroupMask& mask) const;
    const std::u16string& GetGroupName() const { return m_name; }
    virtual BOOL HasEnableSwitch() const { return TRUE; }
    virtual BOOL HasResetButton() const { return TRUE; }
    virtual BOOL HasMenuButton() const { return TRUE; }

    // The group menu, over the group's own settings groups.
    std::unique_ptr<class QMenu> BuildGroupMenu() { return m_menu.Build(); }
    void RunGroupCommand(int command) { m_menu.Run(command); }
    void ShowGroupMenu(QPoint screenPoint) { m_menu.Show(screenPoint); }
    BOOL CopySettings() { return m_menu.Copy() ? TRUE : FALSE; }
    BOOL PasteSettings() { return m_menu.Paste() ? TRUE : FALSE; }
    BOOL SavePresetAs(const std::u16string& name) { return m_menu.SavePresetAs(name) ? TRUE : FALSE; }
    void SavePreset() { m_menu.SavePreset(); }
    BOOL ApplyPreset(const std::u16string& name) { return m_menu.ApplyPreset(name) ? TRUE : FALSE; }
    void ManagePresets() { m_menu.ManagePresets(); }
    /// Tests answer the questions and name the presets themselves.
    void SetConfirm(std::function<bool(const QString&)> confirm) { m_menu.SetConfirm(std::move(confirm)); }
    void SetNamePrompt(std::function<QString()> ask) { m_menu.SetNamePrompt(std::move(ask)); }
    QToolButton* GetMenuButton() const { return m_menuButton; }
    virtual void OnImageLoaded() {}
    virtual void OnImageUnloaded() {}
    /// The group has become its column's active one by the user's hand. Most groups' tools follow
    /// their own buttons and their tab; the Repair tab's groups put theirs on the picture here.
    virtual void OnActivate() {}
    /// Each slider's own reset goes to the defaults of the picture's kind (a RAW picture's as the
    /// user saved them); after a picture loads and after the RAW defaults change.
    virtual void OnDefaultsChanged();

    /// A change of the group's controls: to the page with a history entry titled with the name
    /// while record history is on, without one otherwise.
    virtual void NotifyChanged(int reason);
    void SetRecordHistory(BOOL on) { m_recordHistory = on; }
    BOOL GetRecordHistory() const { return m_recordHistory; }
    /// The header switch: nothing when unchanged, else a change.
    /// The header switch.
    virtual void SetEnabled(BOOL on);
    void SetEnabledState(int on);
    int GetEnabled() const { return m_enabled; }
    BOOL IsRawImage() const { return m_callback && m_callback->IsRawImage(); }
    virtual void ResetToDefaults();
    /// Alt held with the focus on one of these sliders (its edit or spin included), when it is
    /// a probe slider of the group.
    bool IsAltProbeActive(std::initializer_list<int> ids) const;
    /// Groups whose settings can be the defaults of RAW pictures.
    BOOL SupportsCameraDefaults() const { return m_plan.cameraDefaults ? TRUE : FALSE; }
    /// The group's settings become the RAW defaults; the group is then at its defaults.
    BOOL SaveCameraDefaults();
    void ClearCameraDefaults();
    void RevertToInitialSettings();
    /// Asks the page whether the group's settings are at their defaults; the reset button follows.
    void UpdateAtDefaults();
    BOOL GetAtDefaults() const { return m_atDefaults; }

    CFancySlider* GetSlider(int id) const;
    /// Told when the group's height changed (the tab resizes its section).
    std::function<void(int height)> onHeightChanged;
    /// Told when the user touches the group (a click on it, a change recorded with its name): it
    /// becomes its column's active group.
    std::function<void(CDevelopGroup* group)> onActivated;
    /// A mouse press anywhere on the group, its controls included, makes it the active group, as
    /// a change does; for the controls the group has once built.
    void WatchPresses();
    /// The column's active group has its body in the active-group colour, the others in the
    /// inactive one; subgroups inside it take the group's colours.
    void SetActiveLook(bool active);
    bool HasActiveLook() const { return m_activeLook; }
    /// The panel colours of the current scheme: a group's body, active or not, and its text.
    static QColor BodyColor(bool active);
    static QColor TextColor();
    /// Told after a system colour change, once the group has taken the scheme's new colours.
    std::function<void()> onColorsChanged;
    QCheckBox* GetSwitch() const { return m_switch; }
    QToolButton* GetResetButton() const { return m_reset; }
    /// Sets a slider as a user's move would (tests and the keyboard).
    void MoveSlider(int id, int position);
    int GetSliderPosition(int id) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// What of the group's own state a reset to the defaults keeps, written into them.
    virtual void KeepOnReset(CDevelopParams& defaults) const { (void)defaults; }
    /// What of the current settings a revert to the picture's first ones keeps, written into them.
    virtual void KeepOnRevert(CDevelopParams& initial) const { (void)initial; }
    /// A slider of the group moved.
    virtual void OnSliderChanged(int id);
    /// Where the slider's own reset goes, its position kept.
    void SetSliderDefault(int id, int position);
    /// Places a control row below the last one; answers its top.
    int NextRow(int height);
    void FinishLayout();
    void ApplyColors();
    void ShowSwitchState();
    /// A point of the shown picture (fractions) on the picture before any develop step: the view
    /// shows the developed picture, turned and cropped, so the point goes back through the
    /// geometry of the current settings; as it is without a picture.
    void ShownPointOnSource(double fx, double fy, double& sx, double& sy) const;
    /// A targeted adjustment's drag on the picture: on, the view's drag tool of that kind reports
    /// to the observer (taken over from another owner), with the vertical-size cursor, and the
    /// develop page is told first when the target button is down; off, the observer's tool goes.
    CEditViewTool* ActivatePictureDragTool(bool on, int toolKind, IObserver* observer, bool targetDown);

    DevelopGroupPlan m_plan;
    std::u16string m_name;
    QToolButton* m_menuButton = nullptr;
    DevelopScopeMenu m_menu;
    IDevelopCallback* m_callback = nullptr;
    int m_enabled = 0;
    int m_version = 7;
    BOOL m_recordHistory = TRUE;
    BOOL m_atDefaults = TRUE;
    bool m_activeLook = false;
    QCheckBox* m_switch = nullptr;
    QToolButton* m_reset = nullptr;
    std::vector<std::pair<int, CFancySlider*>> m_sliders;
    int m_bottom = 0;
};

/// The exposure group: the treatment (colour or black and white) over the tone sliders; a grey
/// picture has no treatment, and neither it nor black and white shows saturation and vibrance.
class CDevelopExposureGroup : public CDevelopGroup {
public:
    explicit CDevelopExposureGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void OnImageLoaded() override;
    /// 0 colour, 1 black and white, as the user picks it.
    void SetTreatment(int treatment);
    int GetTreatment() const { return m_treatment; }
    QToolButton* GetColorButton() const { return m_color; }
    QToolButton* GetMonochromeButton() const { return m_monochrome; }

private:
    void Layout();
    int m_treatment = 0;
    QToolButton* m_color = nullptr;
    QToolButton* m_monochrome = nullptr;
    int m_slidersTop = 0;
};

/// The white-balance group: a preset list (as shot, the light sources of RAW pictures, custom)
/// over the temperature, tint and strength sliders; moving a slider makes the balance custom.
class CDevelopWhiteBalanceGroup : public CDevelopGroup, public IObserver {
public:
    static constexpr int kAsShot = 0;
    static constexpr int kCustom = 8;
    static constexpr int kColorPickerToolKind = 0;
    static constexpr int kSwatch = 27318;
    explicit CDevelopWhiteBalanceGroup(QWidget* parent = nullptr);
    ~CDevelopWhiteBalanceGroup() override;
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void OnImageLoaded() override;
    void OnImageUnloaded() override;
    /// A preset (0 as shot, 1 automatic, 2 … 7 the RAW light sources, 8 custom) as the user picks it.
    void SelectPreset(int preset);
    int GetPreset() const { return m_preset; }
    /// The light of the picture's bright, nearly grey pixels, computed once a picture; false when
    /// there is none (or, for a RAW picture, no camera colour matrix to read it with).
    bool ComputeAutoWhiteBalance(int& temperature, int& tint);
    class QComboBox* GetPresetList() const { return m_list; }
    /// The eyedropper on the picture: a click on something that should be grey sets the balance
    /// that makes it grey; the preset list stays as it is. Off takes the group's dropper away.
    CEditViewTool* ActivateTool(bool on);
    void OnNotify(int code, void* data) override;
    /// The balance that makes the picture grey at a point of the shown picture (fractions), read
    /// from the picture before any develop step, as a click with the dropper sets it; shown is the
    /// colour the point has on the view.
    bool PickNeutralAt(double fx, double fy, COLORREF shown);
    QToolButton* GetPickerButton() const { return m_picker; }
    /// Shown while a picked balance is in use: the picked colour, its values in the tool tip.
    QWidget* GetSwatch() const { return m_swatch; }
    /// The colour the swatch shows (0x00BBGGRR).
    COLORREF SwatchColor() const;
    bool HasPickedColor() const { return m_picked; }

protected:
    void OnSliderChanged(int id) override;

private:
    void FillList();
    void LoadSliders(int temperature, int tint);
    /// The picked state becomes the group's, the swatch follows, and the change is reported.
    void ApplyWhiteBalanceChange(bool picked);
    void UpdateSwatch();
    class CColorSelectTool* PickerTool() const;
    QToolButton* m_picker = nullptr;
    QWidget* m_swatch = nullptr;
    bool m_picked = false;
    COLORREF m_pickedColor = 0x7F7F7F;
    bool m_customPicked = false;
    COLORREF m_customPickedColor = 0;
    class QComboBox* m_list = nullptr;
    int m_preset = kAsShot;
    int m_customTemperature = 4990;
    int m_customTint = 0;
    /// The exact temperature the slider's position stands for, as given (-1: none yet).
    int m_heldTemperature = -1;
    /// The automatic balance of the picture; -1 until computed.
    int m_autoTemperature = -1;
    int m_autoTint = 0;
    /// The light the shot was balanced for (a RAW picture's, through its camera's colour matrices).
    int m_shotTemperature = 4990;
    int m_shotTint = 0;

public:
    /// The shot's temperature and tint (4990 and 0 until a RAW picture's are known).
    void GetAsShotWhiteBalance(int& temperature, int& tint) const
    {
        temperature = m_shotTemperature;
        tint = m_shotTint;
    }
};

/// The curves group: the tone curves, one per channel (RGB, red, green, blue), edited as nodes of
/// a curve control, with the levels of each curve; for a RAW picture also the camera curves, the
/// decoder's own tone rendering, which start as the RAW picture brought them.
class CDevelopCurvesGroup : public CDevelopGroup {
public:
    static constexpr int kCurveWidth = 240;
    static constexpr int kCurveHeight = 160;
    explicit CDevelopCurvesGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    /// 0 RGB, 1 red, 2 green, 3 blue.
    void SelectChannel(int channel);
    /// 0 the tone curves, 1 the camera curves (RAW pictures only); as the user chooses it.
    void SelectCurveSet(int set);
    int GetCurveSet() const { return m_curveSet; }
    class CurveControl* GetCurve() const { return m_curve; }
    class QComboBox* GetChannelList() const { return m_channels; }
    class QComboBox* GetCurveSetList() const { return m_curveSets; }
    /// The curve control's nodes changed (its notification, or a test).
    void OnCurveChanged();
    /// The shown curve's levels as the user sets them (black 0 … 253, gamma 0.1 … 10, white 2 … 255,
    /// black at least two below white); black and white move the curve's end nodes.
    void SetLevels(int black, double gamma, int white);
    void OnImageLoaded() override;
    void OnImageUnloaded() override;
    /// The camera curves of the RAW decode arrived: they become the reference, and the working camera
    /// curves when they have none yet.
    void ApplyCameraCurves();
    /// The histograms of the picture the automatic levels read; null forgets them.
    void SetHistogram(const HistogramSet* histograms);
    /// The picture's histogram drawn behind the curve in the shown channel's colour; null
    /// draws none.
    void ShowHistogram(const HistogramSet* histograms);
    const HistogramSet& GetShownHistogram() const { return m_shownHistogram; }
    /// The marks of black point, gamma and white point under the curve.
    class CHistogramMarker* GetMarker() const { return m_marker; }
    /// The black and/or white point where a ten-thousandth of the pixels lie beyond it (the composite
    /// curve of a colour picture: the outermost of the three colours); false without histograms.
    bool ApplyAutomaticLevels(bool black, bool white);
    QToolButton* GetAutoLevelsButton() const { return m_autoLevels; }
    class QSpinBox* GetBlackPoint() const { return m_black; }
    class QSpinBox* GetWhitePoint() const { return m_white; }
    class QDoubleSpinBox* GetGamma() const { return m_gamma; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    DevelopCurveGroup& Block() { return m_curveSet == 1 ? m_camera : m_curves; }
    DevelopChannelCurve& Channel(int channel);
    void ShowChannel();
    void ShowCurveSet();
    void ShowLevels();
    void OnLevelsChanged();
    void ShowMarker();
    void OnMarker(UINT message, int mark, int value);
    /// Black (first node) or white (last node) as the x of that node, a pixel short of its neighbour.
    void MoveEndNode(bool last, int level);
    /// The control's nodes into the shown curve; on the composite curve the end nodes set black and
    /// white when asked.
    bool ReadNodes(bool levelsFromEnds);
    class CHistogramMarker* m_marker = nullptr;
    HistogramSet m_shownHistogram;
    class QSpinBox* m_black = nullptr;
    class QSpinBox* m_white = nullptr;
    class QDoubleSpinBox* m_gamma = nullptr;
    QToolButton* m_autoLevels = nullptr;
    HistogramSet m_histograms;
    DevelopCurveGroup m_curves;
    DevelopCurveGroup m_camera;
    /// The camera curves the RAW picture came with, else the defaults (none).
    DevelopCurveGroup m_reference;
    int m_cameraVersion = 7;
    int m_legacyCameraCurve = 0;
    int m_curveSet = 0;
    bool m_readingNodes = false;
    int m_channel = 0;
    class QComboBox* m_channels = nullptr;
    class QComboBox* m_curveSets = nullptr;
    class QLabel* m_channelLabel = nullptr;
    class QLabel* m_curveSetLabel = nullptr;
    class CurveControl* m_curve = nullptr;
};

/// The noise-reduction group: the luminance strength means something only with a luminance amount,
/// and a grey picture has no colour noise to take out.
class CDevelopNoiseReductionGroup : public CDevelopGroup {
public:
    static constexpr int kLuma = 27650;
    static constexpr int kLumaStrength = 27651;
    static constexpr int kColor = 27652;
    explicit CDevelopNoiseReductionGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void OnImageLoaded() override;

protected:
    void OnSliderChanged(int id) override;

private:
    void UpdateSliderStates();
};

/// A curve's node count as the 256-entry node arrays can hold it; fewer than two nodes is none.
int UsableCurveNodeCount(int count);

/// The rotate group: quarter turns both ways and a straighten angle of whole five-degree steps
/// and a fine slider in tenths.
class CDevelopRotateGroup : public CDevelopGroup, public IObserver {
public:
    static constexpr int kFineSlider = 27337;
    static constexpr int kStraightenToolKind = 6;
    explicit CDevelopRotateGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;

    /// 0 → 1 → 2 → −1 → 0 (clockwise) or the reverse.
    static int NextQuarterTurn(int turn, bool clockwise);
    void TurnQuarter(bool clockwise);
    void SetStraightenAngle(double angle);
    /// Five degrees down or up, within ±40.
    void StepStraighten(int direction);
    double GetStraightenAngle() const { return m_fine / 10.0 + 5.0 * m_coarse; }
    int GetQuarterTurn() const { return m_quarter; }
    int GetCoarse() const { return m_coarse; }
    int GetFine() const { return m_fine; }
    /// The fine slider's caption for an angle (string 26155 at 0).
    static std::u16string AngleText(double angle);
    /// The straightening tool: a line drawn on the picture becomes level (or plumb).
    void StartStraightenTool();
    class QToolButton* GetStraightenButton() const { return m_straighten; }
    /// The wheel over the crop frame (tenths of a degree a notch) and the straightening line.
    void OnNotify(int code, void* data) override;
    /// The straightening tool is the view's tool: its button shows pushed.
    void OnToolChanged();

protected:
    void OnSliderChanged(int id) override;

private:
    void UpdateTexts();
    class QToolButton* m_straighten = nullptr;
    int m_quarter = 0;
    int m_coarse = 0;
    int m_fine = 0;
    class QLabel* m_turnText = nullptr;
};

/// The histogram of the developed preview with the shares of clipped shadows and highlights; it
/// edits nothing.
class CDevelopHistogramGroup : public CDevelopGroup {
public:
    explicit CDevelopHistogramGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    BOOL HasEnableSwitch() const override { return FALSE; }
    void GetParameters(CDevelopParams&) override {}
    void SetParameters(const CDevelopParams&, const DevelopGroupMask*) override {}
    BOOL HasMenuButton() const override { return FALSE; }
    void OnImageLoaded() override;
    void OnImageUnloaded() override;
    /// The histograms of the last preview; null clears the display.
    void SetHistogram(const class HistogramSet* histograms);
    /// Fractions 0 … 1 of the pixels clipped at black and at white.
    void ShowClipping(double shadows, double highlights);
    /// "%5.2lf%%" of the share in percent, "< 0.01%" below a hundredth of a percent, empty at 0.
    static std::u16string ClippingText(double fraction);
    QString GetShadowText() const;
    QString GetHighlightText() const;

private:
    class HistogramDisplay* m_display = nullptr;
    QLabel* m_shadows = nullptr;
    QLabel* m_highlights = nullptr;
};

/// The crop group: the crop kept to a named or custom aspect ratio (or free), placed as the
/// largest rectangle of that ratio inside what the geometry corrections leave; its output size in
/// pixels, inches, centimetres or millimetres at a resolution, typed or spun.
class CGeometryCropTool;
class CNumEdit;
class CZELEdit;
class CZELSpinButtonCtrl;
class QMenu;

class CDevelopCropGroup : public CDevelopGroup, public IObserver {
public:
    /// Asks for a custom ratio; false when the user cancels.
    using RatioPrompt = std::function<bool(QWidget* parent, int& width, int& height)>;
    /// A question with its caption; true for OK (or Yes).
    using Question = std::function<bool(const QString& text, const QString& caption)>;
    static constexpr int kCropToolKind = 10;
    static constexpr DWORD kRatioMenuButton = 27267;
    static constexpr DWORD kMakeDefaultCommand = 27391;
    static constexpr DWORD kDeleteRatioCommand = 27392;
    static constexpr DWORD kWidthEdit = 26318;
    static constexpr DWORD kHeightEdit = 27529;
    static constexpr DWORD kWidthSpin = 26334;
    static constexpr DWORD kHeightSpin = 26338;
    static constexpr DWORD kUnitList = 26405;
    static constexpr DWORD kResolutionEdit = 26325;
    static constexpr DWORD kResolutionSpin = 26341;

    explicit CDevelopCropGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void OnImageLoaded() override;
    /// The next picture starts from the whole frame.
    void OnImageUnloaded() override;
    /// The defaults; the sizes typed for the old crop go.
    void ResetToDefaults() override;

    /// A list entry chosen (the last one asks for a custom ratio).
    void SelectRatio(int index);
    void SetConstrained(bool on);
    /// Turns the ratio from landscape to portrait and back.
    void SwapOrientation();
    const class CropRatioList& GetRatios() const;
    class QComboBox* GetRatioList() const { return m_list; }
    int GetNum() const { return m_num; }
    int GetDen() const { return m_den; }
    void SetRatioPrompt(RatioPrompt prompt) { m_prompt = std::move(prompt); }
    void SetQuestion(Question question) { m_question = std::move(question); }

    // The ratio menu: make the current proportion the default, delete the selected ratio.
    std::unique_ptr<QMenu> BuildRatioMenu();
    void RunRatioCommand(DWORD command);
    /// The proportion a crop starts with: the check state and the ratio (0 : 0 the picture's own).
    void SaveDefaultProportion();
    void DeleteSelectedRatio();

    // The output size edits.
    /// The unit of the size edits: 0 pixels, 1 inches, 2 centimetres, 3 millimetres.
    void SetUnit(int unit);
    int GetUnit() const { return m_unit; }
    /// Pixels per inch of the other units, at least 1.
    int GetResolution() const;
    CNumEdit* GetWidthEdit() const { return m_widthEdit; }
    CNumEdit* GetHeightEdit() const { return m_heightEdit; }
    CZELEdit* GetResolutionEdit() const { return m_resolutionEdit; }
    class QComboBox* GetUnitList() const { return m_unitList; }
    CZELSpinButtonCtrl* GetWidthSpin() const { return m_widthSpin; }
    /// The edits show the crop's output size in the unit; keepTyped leaves a value being typed.
    void UpdateSizeEdits(bool keepTyped);
    /// A size typed into the width (or height) edit sizes the crop about its centre.
    void ApplyTypedSize(bool widthChanged);
    /// One spin step of the width or height edit in the unit's step.
    void SpinSize(bool width, int delta);
    /// The largest crop width and height of the ratio in the unit.
    double GetMaxCropWidth(int unit) const;
    double GetMaxCropHeight(int unit) const;

    // The crop frame on the picture (the Geometry tab's view tool).
    /// The frame on the view, or off (another tool is left alone). Answers the tool, or null.
    CGeometryCropTool* ActivateTool(bool on);
    void SetEnabled(BOOL on) override;
    /// The crop tool when it is the view's tool.
    CGeometryCropTool* Tool() const;
    /// The frame's reports: a crop moved or sized by hand, a double click.
    void OnNotify(int code, void* data) override;
    /// True while the crop is the largest one of its ratio, placed by the page.
    bool IsAutomatic() const { return m_automatic; }
    /// Back to the automatic crop.
    void ApplyAutomaticCrop();
    /// The frame follows the settings: the picture's size after the corrections, the area they
    /// leave valid, the ratio and the crop.
    void RefreshTool() { PushToTool(); }
    QToolButton* GetAutomaticButton() const { return m_auto; }
    QToolButton* GetRatioMenuButton() const { return m_menuRatio; }
    /// Where a double click on the frame goes: the first tab.
    std::function<void()> onFrameDoubleClicked;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillList();
    void Changed();
    /// How a crop change reaches the page: -1 (no preview, an idle proof) unless a post-crop
    /// vignette needs the preview again.
    int CropChangeReason() const;
    /// The picture's size after its quarter turns (a RAW picture's camera turn with the settings'
    /// own), the frame's pixels.
    SIZE OrientedSize() const;
    SIZE OrientedSize(const CDevelopParams& settings) const;
    /// The ratio's sides turned as its orientation asks for a picture of that oriented size.
    void OrientRatio(SIZE oriented);
    /// The ratio the frame keeps, width over height in pixels; 0 free.
    double FrameRatio() const;
    void PushToTool();
    void UpdateAutoButton();
    /// The ratio's entry selected, made when missing (asking first when a stored ratio is added
    /// again); false when the user declined.
    bool AddOrSelectRatio(int a, int b, bool add, bool save);
    bool Ask(const QString& text, const QString& caption);
    /// The developed size with and without the crop, in pixels.
    SIZE CroppedSize() const;
    SIZE UncroppedSize() const;
    double ReadEdit(const CNumEdit* edit) const;
    void WriteEdit(CNumEdit* edit, double value);
    QToolButton* m_auto = nullptr;
    QToolButton* m_menuRatio = nullptr;
    bool m_automatic = true;
    double m_rect[4] = {0.0, 0.0, 1.0, 1.0};
    std::unique_ptr<class CropRatioList> m_ratios;
    class QComboBox* m_list = nullptr;
    QCheckBox* m_constrain = nullptr;
    QToolButton* m_swap = nullptr;
    CNumEdit* m_widthEdit = nullptr;
    CNumEdit* m_heightEdit = nullptr;
    CZELSpinButtonCtrl* m_widthSpin = nullptr;
    CZELSpinButtonCtrl* m_heightSpin = nullptr;
    class QComboBox* m_unitList = nullptr;
    CZELEdit* m_resolutionEdit = nullptr;
    CZELSpinButtonCtrl* m_resolutionSpin = nullptr;
    int m_unit = 0;
    bool m_editsLive = true;
    bool m_typing = false;
    int m_num = 0;
    int m_den = 0;
    int m_orientation = 2;
    bool m_original = true;
    bool m_constrained = true;
    int m_defaultNum = 0;
    int m_defaultDen = 0;
    bool m_defaultConstrained = true;
    RatioPrompt m_prompt;
    Question m_question;
};

/// The output colour profile group: the working space a RAW picture is developed into (the four
/// working-space profiles by description), and the check that makes it the RAW default
/// ("DefaultOutputColorSpace"). Other pictures show no selection and keep the group off.
class CDevelopOutputProfileGroup : public CDevelopGroup {
public:
    explicit CDevelopOutputProfileGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void GetParameterMask(DevelopGroupMask& mask) const override;
    BOOL HasEnableSwitch() const override { return FALSE; }
    BOOL HasResetButton() const override { return FALSE; }
    BOOL HasMenuButton() const override { return FALSE; }

    /// An entry chosen as the user chooses it.
    void SelectProfile(int index);
    /// The default check clicked: checked stores the selected profile's file name.
    void OnDefaultClicked(bool checked);
    class QComboBox* GetProfileList() const { return m_profiles; }
    QCheckBox* GetDefaultCheck() const { return m_default; }
    QString GetSelectedName() const;
    const std::vector<std::u16string>& GetProfilePaths() const { return m_paths; }

private:
    /// The description of the profile file of that name: the colour folders first, else the
    /// listed copy whose file has the name in any letter case; empty when there is none.
    std::u16string ResolveDescription(const std::u16string& fileName) const;
    static std::u16string ReadDefaultName();
    /// The first entry beginning with start in any letter case (an empty start: the first); -1.
    int FindEntryBeginningWith(const std::u16string& start) const;
    void UpdateDefaultCheck();

    std::vector<std::u16string> m_names;
    std::vector<std::u16string> m_paths;
    class QComboBox* m_profiles = nullptr;
    QCheckBox* m_default = nullptr;
};

/// The groups of each tab, in order (tab 0 Tune, 1 Detail, 2 Geometry, 3 Repair).
std::vector<CDevelopGroup*> MakeDevelopGroups(int tab, QWidget* parent);

/// White balance: the temperature of a slider position (−100 … 100) and back.
int TemperatureFromPosition(int position);
int PositionFromTemperature(int temperature);
