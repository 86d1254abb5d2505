#pragma once
// The value controls of a selective-adjustment group: the selected entry's values as sliders (Tune:
// exposure, fill light, contrast, saturation, clarity; Detail: sharpness and a hidden second
// value) over the entry table, every user change sent to the develop page.

#include "develop/SelectiveAdjustmentEntries.h"
#include "platform/widgets/CWnd.h"

#include <vector>

class CFancySlider;

class CSelectiveAdjustmentFilterControlsDlg : public CWnd {
public:
    using Variant = CSelectiveAdjustmentValueTable::Variant;
    static constexpr int kTuneTemplate = 27601;
    static constexpr int kDetailTemplate = 27690;

    explicit CSelectiveAdjustmentFilterControlsDlg(Variant variant, QWidget* parent = nullptr);
    BOOL CreateControls(QWidget* parent);
    CSelectiveAdjustmentValueTable& Table() { return m_table; }

    void LoadEntries(int index, const CDevelopParams& settings);
    void SelectEntry(int index);
    void ResetEntry(int index);
    /// The slider of a table column (0 exposure ... 6 the second Detail value); null when the
    /// variant has none.
    CFancySlider* SliderOfColumn(int column) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Control {
        int column;
        CFancySlider* slider;
    };
    /// Sets the sliders from the selected row without sending; the group hears of each changed one.
    void ShowTable();
    CSelectiveAdjustmentValueTable::Row ReadSliders() const;
    void TellGroup();

    Variant m_variant;
    CSelectiveAdjustmentValueTable m_table;
    std::vector<Control> m_controls;
    bool m_sending = true;
};
