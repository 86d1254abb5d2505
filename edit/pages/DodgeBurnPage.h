#pragma once
// The dodge and burn page of the Exposure sheet. It filters nothing itself: the user paints with
// the host's dab brush, and the page is that brush's settings panel (width, feathering, strength,
// the mode: dodge, burn, saturate, desaturate, and for dodge and burn the tone and its range).
// While the range slider moves, the preview view shows in grey which levels the brush would touch.
// The strokes are undo steps of the viewer; closing without applying undoes them.

#include "edit/IBrushHost.h"
#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

#include <array>
#include <functional>

class QAbstractButton;

namespace orquil::pages {
/// The brush's tone table for the range map and the strokes: the shadows curve (bend at 64, back
/// on the diagonal at 192 - trunc(0.92 (100 - range))) or the highlights curve (leaving the
/// diagonal at 64 + trunc(0.92 (100 - range)), bend at 192).
void BuildDodgeBurnToneTable(int* table, bool shadows, int strength, int range);
} // namespace orquil::pages

class CDodgeAndBurnToolDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26178;
    // The check buttons, in the order the parameter text writes them.
    enum Check { kDodge, kBurn, kSaturate, kDesaturate, kBlur, kSharpen, kShadows, kMidtones, kHighlights, kCheckCount };
    static constexpr int kFirstCheckId = 26280; // control ids kFirstCheckId + Check
    static constexpr int kVibranceId = 26290;
    static constexpr int kRangeSliderId = 9032;
    static constexpr int kUndoMessageId = kTakeBackMessageId;

    explicit CDodgeAndBurnToolDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    /// The range map: an 8-bit picture of how much the brush moves each level; FALSE until the
    /// range slider was moved, while the pointer is neither on the page nor pressed, and when the
    /// range has not changed since the last map.
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void OnImageChanged() override { ApplySettings(); }
    BOOL CanApply() override { return FALSE; }
    void ResetToDefaults() override;
    int GetTopicId() const override { return 1008; }
    int GetPageKind() const override { return 86; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Ranges from the working picture, the brush chosen, the undo position noted.
    void Initialise();
    /// Closing without applying: the strokes made since the page opened are undone and dropped.
    void RevertToolEdits() override;
    /// Pushes the page's settings to the brush (nothing while the page undoes its strokes).
    void ApplySettings();
    /// The pointer moved over the page: the edited picture comes back in front.
    void OnPointerOverPage();
    /// Whether the pointer is pressed or over the page; tests put their own answer in.
    void SetPointerQuery(std::function<bool()> query) { m_pointerEngaged = std::move(query); }

    bool IsChecked(Check check) const { return m_checks[check]; }
    /// A click on a mode or tone button (the other buttons of its group go off).
    void Click(Check check);
    void SetVibrance(bool on);
    bool GetVibrance() const { return m_vibrance; }
    int GetBrushWidth() const { return m_width.GetValue(); }
    int GetMaxWidth() const { return m_maxWidth; }
    int GetDefaultWidth() const { return m_defaultWidth; }
    int GetFeathering() const { return m_feathering.GetValue(); }
    int GetStrength() const { return m_strength.GetValue(); }
    int GetRange() const { return m_range.GetValue(); }
    /// The range slider moved by the user (the map may be shown from now on).
    void SetRangeByUser(int value);
    /// 1 dodge+shadows, 2 dodge+highlights, 3 burn+shadows, 4 burn+highlights; 0 none.
    int GetRangeKey() const;
    int GetStoredRange(int key) const { return key >= 1 && key <= 4 ? m_ranges[static_cast<std::size_t>(key)] : 0; }
    /// What the page shows: the range slider, the tone buttons, the vibrance box.
    bool IsRangeShown() const { return m_rangeShown; }
    bool AreTonesShown() const { return m_tonesShown; }
    bool IsVibranceShown() const { return m_vibranceShown; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IBrushHost* Host() const;
    void SetWidth(int value);
    void StoreRange();
    void SyncButtons();
    bool PointerEngaged() const;

    CSafeFancySlider m_width;
    CSafeFancySlider m_feathering;
    CSafeFancySlider m_strength;
    CSafeFancySlider m_range;
    int m_openPosition = 0;
    bool m_rangeChanged = false;
    int m_lastRange = -1;
    std::array<int, 5> m_ranges{100, 100, 100, 100, 100}; // by range key, slot 0 unused
    int m_maxWidth = 0;
    int m_defaultWidth = 1;
    int m_busy = 0;
    std::array<bool, kCheckCount> m_checks{};
    bool m_vibrance = false;
    bool m_rangeShown = true;
    bool m_tonesShown = true;
    bool m_vibranceShown = false;
    std::array<QPointer<QAbstractButton>, kCheckCount> m_buttons;
    QPointer<QAbstractButton> m_vibranceButton;
    QPointer<QWidget> m_toneCaption;
    std::function<bool()> m_pointerEngaged;
};
