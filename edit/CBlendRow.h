#pragma once
// The row of blend controls above the edit views while a tool is open: how the tool's result goes
// over the picture (blend mode and opacity) and, behind the expand button, how far the selection
// is feathered and whether the selection limits the result at all. Each slider comes as a wide and
// a narrow one; the row shows the pair that fits its width, and both keep the same value.

#include "platform/widgets/CWnd.h"

#include <functional>

class CFancySlider;
class QComboBox;
class QLabel;
class QPushButton;

class CBlendRow : public CWnd {
public:
    static constexpr int IDC_BLEND_MODE = 27251;
    static constexpr int IDC_OPACITY_WIDE = 27250;
    static constexpr int IDC_OPACITY_NARROW = 27439;
    static constexpr int IDC_FEATHER_WIDE = 27264;
    static constexpr int IDC_FEATHER_NARROW = 27440;
    static constexpr int IDC_SELECTION_TOGGLE = 27248;
    static constexpr int IDC_EXPAND = 27438;
    static constexpr int kHeight = 27;
    static constexpr int kModeCount = 16;

    /// What the row's controls change (the edit session's blend settings through the frame).
    struct Handlers {
        std::function<void(int)> blendMode;
        std::function<void(int)> opacity;
        std::function<void(int)> feather;
        std::function<void(bool)> selectionEnabled;
    };

    explicit CBlendRow(QWidget* parent);
    ~CBlendRow() override;

    void SetHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    /// First blend mode and full opacity, told to the handlers.
    void Reset();
    /// Shows or hides the feather slider and the selection toggle, relabelling the expand button.
    void ShowExtras(bool show);
    bool AreExtrasShown() const { return m_extras; }
    /// Wide sliders when the row's width leaves room for them.
    bool UsesWideSliders() const { return m_wide; }

    QComboBox* GetBlendCombo() const { return m_combo; }
    CFancySlider* GetOpacitySlider(bool wide) const { return wide ? m_opacityWide : m_opacityNarrow; }
    CFancySlider* GetFeatherSlider(bool wide) const { return wide ? m_featherWide : m_featherNarrow; }
    QPushButton* GetSelectionToggle() const { return m_selection; }
    QPushButton* GetExpandButton() const { return m_expand; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CFancySlider* MakeSlider(int id, int caption, int maximum, int value, int style);
    void Layout();
    void OnSliderChanged(CFancySlider* slider);

    QLabel* m_label = nullptr;
    QComboBox* m_combo = nullptr;
    CFancySlider* m_opacityWide = nullptr;
    CFancySlider* m_opacityNarrow = nullptr;
    CFancySlider* m_featherWide = nullptr;
    CFancySlider* m_featherNarrow = nullptr;
    QPushButton* m_selection = nullptr;
    QPushButton* m_expand = nullptr;
    Handlers m_handlers;
    bool m_extras = false;
    bool m_wide = true;
};
