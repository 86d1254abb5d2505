#pragma once
// The text page: a block of text in a font, size, style, colour and justification, optionally in a
// speech or thought bubble, or with an effect, a drop shadow and a bevel, blended onto the picture.
// The page keeps every setting itself, so a replayed text renders exactly, its shadow included.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "edit/viewtools/BubbleTextParams.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class CFontComboBox;
class CZELGroupBox;
class QPlainTextEdit;
class AngleControl;
class ColorPicker;

class CBubbleTextDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26028;
    static constexpr int kTextTool = 4;

    explicit CBubbleTextDlg(QWidget* parent = nullptr);
    ~CBubbleTextDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void ResetAfterApply() override;
    BOOL CanApply() override { return m_text.empty() ? FALSE : TRUE; }
    int GetTopicId() const override { return 13000; }
    int GetToolID() const { return 78; }
    int GetPageKind() const override { return 78; }
    std::u16string GetPageClassName() const override { return u"CBubbleTextDlg"; }
    void OnToolNotify(int code, void* data) override;

    /// The settings record of the current state (also what a tool would be given).
    BubbleTextParams FillTextSettings() const;
    /// The drop shadow's offset for the light angle and distance (x right, y up).
    static POINT ShadowOffset(int lightAngle, int distance);
    /// The central box for a W x H picture: 1000 x 180 at most, or the central half with fit.
    void ResetTextRect();

    static constexpr int kSymbolsButtonId = 27185;
    static constexpr int kInsertFieldButtonId = 27189;
    static constexpr int kSymbolsCaptionId = 26298;
    static constexpr int kFieldsCaptionId = 26299;
    /// The text as drawn: its metadata placeholders replaced by the picture's values (the text as
    /// typed when the frame resolves none).
    std::u16string GetShownText() const;
    /// Puts text in at the cursor (at the end without the controls).
    void InsertText(const std::u16string& text);
    /// The frame's field picker; the chosen fields' placeholders go in at the cursor.
    void InsertMetadataField();
    /// What the symbols button offers.
    static const std::vector<std::u16string>& Symbols();

    // State, settable without the controls.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    RECT GetRect() const { return m_rect; }
    void SetLightAngle(int angle) { m_lightAngle = angle; }
    void SetShadowDistance(int distance) { m_shadowDistance.SetValue(distance); }
    void SetApplyBubble(bool on);
    void SetBubbleStyle(int style);
    void SetStemLength(int length);
    int GetStemLength() const { return m_stemLength; }
    int GetStemMaximum() const { return m_bubbleStyle == 1 ? 8 : 5; }
    void SetFit(bool on);
    /// Marks a change, as every control does; a final render is never stopped by it.
    void MarkChanged() { m_changed = 1; }
    /// The call-back a tool's render gets: stops (0) once a change arrived, never pumps messages.
    static int RenderProgress(void* page, int done, int total);

    // The demonstration run, started by typing the start phrase into the text box: timers step the
    // light, the bevel, shadow and effect sliders and switch the effect, shadow and bevel at random
    // until any other text is typed. The fit phrase offers the hidden fit option.
    static constexpr int kFitCheckId = 26883;
    static constexpr int kStepTimer = 12345;
    static constexpr int kEffectTimer = 12346;
    static constexpr int kShadowTimer = 12348;
    static constexpr int kBevelTimer = 12349;
    static constexpr int kNextStepTimer = 12352;
    /// What the run's timers do on each tick (fired by their QTimer or by hand).
    void OnTimer(int id);
    /// The period of a running timer of the sequence; 0 when it is not running.
    int GetTimerInterval(int id) const { return m_timers.Interval(id); }
    int GetTestStep() const { return m_testStep; }
    /// The settings group in the group box: 0 none, 1 bubble, 2 effect, 3 shadow, 4 bevel.
    int GetShownGroup() const { return m_shownGroup; }

    // The group box below the apply check boxes shows the settings of one of them at a time; the
    // settings buttons beside the effect, shadow and bevel boxes bring theirs back.
    static constexpr int kGroupBoxId = 26873;
    static constexpr int kBubbleCheckId = 26872;
    static constexpr int kEffectCheckId = 26887;
    static constexpr int kShadowCheckId = 26889;
    static constexpr int kBevelCheckId = 26893;
    static constexpr int kEffectButtonId = 26891;
    static constexpr int kShadowButtonId = 26892;
    static constexpr int kBevelButtonId = 26894;
    /// Shows the bubble's group when it is on, else the first of effect, shadow and bevel that is.
    void ChooseSettingsGroup();
    void ShowSettingsGroup(int group);
    bool IsFitOffered() const { return m_fitOffered; }

    // The effect group: its list with a label, two settings, a direction and an option, of which
    // each effect shows the ones it takes, with its own captions, ranges and defaults.
    static constexpr int kEffectListId = 26415;
    static constexpr int kEffectLabelId = 26879;
    static constexpr int kEffectOptionId = 26882;
    static constexpr int kStyle1Id = 26880;
    static constexpr int kStyle2Id = 26881;
    /// Sets the effect sliders up for the selected effect; ranges and values only when it is another
    /// effect than last time and no document is being loaded.
    void PrepareEffectSliders();
    int GetPreparedEffect() const { return m_preparedEffect; }
    /// The current range of effect setting 1 or 2 (index 0 or 1).
    std::pair<int, int> GetEffectRange(int index) const { return {m_effectRanges[index][0], m_effectRanges[index][1]}; }
    bool GetFit() const { return m_fit; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Changed();
    SIZE WorkingSize() const;
    /// The text box's change notice: the start and fit phrases, and the end of a running sequence.
    void TextChanged();
    void KillTestTimers() { m_timers.StopAll(); }
    /// The run's stepping of a slider: back to its minimum from its maximum, then 2 % of its range on.
    void AdvanceSlider(int index);
    /// The sliders in the order of the page's range table.
    std::array<CSafeFancySlider*, 12> Sliders();
    void ShowFitOption();
    void SyncChecks();
    /// The bubble's colour pickers and stem direction are on only with the bubble.
    void EnableBubbleControls();
    /// Shows the shown group's controls, its caption and its bold settings button.
    void ApplySettingsGroup();
    /// Without the bubble the effect, shadow and bevel boxes and the justification can be changed,
    /// and each settings button while its box is checked.
    void UpdateGroupEnabling();
    /// The apply box of group 2, 3 or 4 was clicked.
    void ApplyBoxClicked(int group, bool on);
    void SetJustificationFromButtons();
    /// The stem slider's range and default follow the bubble style.
    void SetStemRange();

    std::u16string m_text;
    RECT m_rect{0, 0, 100, 100};
    int m_stemLength = 5;
    int m_referenceSize = 20;
    int m_stemAngle = 0;
    int m_effectAngle = 0;
    int m_lightAngle = 0;
    COLORREF m_borderColor = 0x000000;
    COLORREF m_textColor = 0xFFFFFF;
    COLORREF m_bubbleColor = 0xFFFFFF;
    int m_changed = 0;
    bool m_bold = false, m_italic = false, m_underline = false;
    int m_justification = 1;
    bool m_applyBubble = false;
    int m_bubbleStyle = 1;
    bool m_applyEffect = false;
    int m_effect = 0;
    bool m_effectOption = false;
    bool m_applyShadow = true;
    bool m_applyBevel = false;
    bool m_fit = false;
    int m_blend = 0;
    std::u16string m_fontName;
    int m_testStep = 0;
    int m_shownGroup = 0;
    int m_preparedEffect = 9999;
    int m_prepareDefaults = 1;
    int m_effectRanges[2][2] = {{0, 1000}, {0, 1000}};
    bool m_fitOffered = false;
    PageTimers m_timers{this, [this](int id) { OnTimer(id); }};
    QAbstractButton* m_fitCheck = nullptr;
    CSafeFancySlider m_fontSize, m_opacity, m_borderWidth, m_stem, m_effect1, m_effect2, m_shadowDistance,
        m_shadowOpacity, m_shadowBlur, m_bevelThin, m_bevelElevation, m_bevelWeight;
    QPlainTextEdit* m_textEdit = nullptr;
    CFontComboBox* m_fontList = nullptr;
    QComboBox* m_effectList = nullptr;
    QComboBox* m_blendList = nullptr;
    QAbstractButton* m_checks[8] = {};
    QAbstractButton* m_style1 = nullptr;
    QAbstractButton* m_effectOptionBox = nullptr;
    QWidget* m_effectLabel = nullptr;
    ColorPicker* m_pickers[3] = {}; // border 26426, text 26427, bubble 26428
    AngleControl* m_angles[3] = {}; // stem 26743, effect 26744, light 26746
    CZELGroupBox* m_groupBox = nullptr;
    QAbstractButton* m_settingsButtons[3] = {}; // effect 26891, shadow 26892, bevel 26894
    QAbstractButton* m_justify[3] = {};         // left 26758, centre 26759, right 26762
    std::vector<QWidget*> m_groupControls[4];   // bubble, effect, shadow, bevel
};
