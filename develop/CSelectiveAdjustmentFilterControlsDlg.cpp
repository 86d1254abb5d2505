/*
 * Builds the sliders for one variant's table columns and keeps them in step with the value table.
 * A change by the user enters through WindowProc, which reads the sliders into a row, hands it to
 * the table and then tells the parent group. Loading, selecting and resetting run the other way:
 * the table changes first, then ShowTable copies its shown row into the sliders. The m_sending
 * flag separates the two directions. CreateControls has to run before the sliders can show
 * anything, because it fills the list the other methods walk.
 */
#include "develop/CSelectiveAdjustmentFilterControlsDlg.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/sliders/CFancySlider.h"

#include <algorithm>
#include <span>

namespace {

constexpr int kValuesLeftMargin = 13;
constexpr int kValuesRowGap = 4;
constexpr int kValuesSliderStyle = 36;

// Ties a slider to its place in the value table: column is the index into the table's Row, so it
// must stay below 7 and agree with the order the table uses.
struct SliderRow {
    int id;
    UINT label;
    int minimum, maximum;
    int column;
};

constexpr SliderRow kValuesTuneRows[] = {
    {27587, 27018, -200, 200, 0}, {26354, 27216, 0, 100, 1},    {26355, 26799, -100, 100, 2},
    {26353, 26796, -100, 100, 3}, {26356, 27596, -100, 100, 4},
};
constexpr SliderRow kValuesDetailRows[] = {
    {27691, 26964, -100, 100, 5},
    {27692, 26231, -100, 100, 6},
};

} // namespace

CSelectiveAdjustmentFilterControlsDlg::CSelectiveAdjustmentFilterControlsDlg(Variant variant, QWidget* parent)
    : CWnd(parent), m_variant(variant), m_table(variant)
{
}

BOOL CSelectiveAdjustmentFilterControlsDlg::CreateControls(QWidget* parent)
{
    const int templateId = m_variant == Variant::Tune ? kTuneTemplate : kDetailTemplate;
    if (!Create(u"CSelectiveAdjustmentFilterControlsDlg", RECT{0, 0, 240, 40}, parent, templateId))
        return FALSE;
    int y = 4;
    int width = 0;
    const auto rows = m_variant == Variant::Tune ? std::span<const SliderRow>(kValuesTuneRows)
                                                 : std::span<const SliderRow>(kValuesDetailRows);
    for (const SliderRow& row : rows) {
        auto* slider = new CFancySlider(this);
        // The size comes in two passes: the style's general size is enough to create the slider,
        // and the final size is asked for once label, range and style are set.
        const QSize ideal = CFancySlider::IdealSizeOfStyle(kValuesSliderStyle);
        slider->Create(u"CFancySlider", RECT{kValuesLeftMargin, y, kValuesLeftMargin + ideal.width(), y + ideal.height()}, this,
                       row.id);
        slider->SetLabelAndRange(orquil::lang::LoadString(row.label), static_cast<float>(row.minimum),
                                 static_cast<float>(row.maximum), 0.0f, 0);
        slider->ApplyStyle(kValuesSliderStyle);
        const QSize fitted = slider->GetIdealSize();
        slider->setGeometry(kValuesLeftMargin, y, fitted.width(), fitted.height());
        width = std::max(width, fitted.width());
        // The hidden slider is registered too, so ReadSliders and ShowTable carry its value like
        // the others. It adds no height, though its width still counts.
        m_controls.push_back({row.column, slider});
        // The second Detail value lives in the table and the record but is never shown.
        if (row.column == 6)
            slider->hide();
        else
            y += fitted.height() + kValuesRowGap;
    }
    resize(kValuesLeftMargin * 2 + width, y + kValuesRowGap);
    return TRUE;
}

CFancySlider* CSelectiveAdjustmentFilterControlsDlg::SliderOfColumn(int column) const
{
    for (const Control& control : m_controls)
        if (control.column == column)
            return control.slider;
    return nullptr;
}

CSelectiveAdjustmentValueTable::Row CSelectiveAdjustmentFilterControlsDlg::ReadSliders() const
{
    // Starting from the shown row keeps the columns this variant has no slider for; a Tune row
    // keeps columns 5 and 6 as they were.
    CSelectiveAdjustmentValueTable::Row row = m_table.Shown();
    for (const Control& control : m_controls)
        row[static_cast<std::size_t>(control.column)] = control.slider->GetValue();
    return row;
}

void CSelectiveAdjustmentFilterControlsDlg::TellGroup()
{
    if (QWidget* group = parentWidget())
        SendMessageW(orquil::widgets::HandleFromWidget(group), kSelAdjGroupChanged, 0, 0);
}

void CSelectiveAdjustmentFilterControlsDlg::ShowTable()
{
    // While this is false, slider notices still reach the group but don't write to the table.
    // Otherwise the first slider set would send back a row in which the later sliders still hold
    // the previous entry's values.
    m_sending = false;
    const CSelectiveAdjustmentValueTable::Row& shown = m_table.Shown();
    for (const Control& control : m_controls) {
        const int before = control.slider->GetValue();
        control.slider->SetValue(shown[static_cast<std::size_t>(control.column)]);
        // A slider with a value box reports a value set from code when it changes.
        if (control.slider->GetValue() != before)
            WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(control.slider->GetSafeHwnd()), 0);
    }
    m_sending = true;
}

void CSelectiveAdjustmentFilterControlsDlg::LoadEntries(int index, const CDevelopParams& settings)
{
    m_table.LoadEntries(index, settings);
    ShowTable();
}

void CSelectiveAdjustmentFilterControlsDlg::SelectEntry(int index)
{
    m_table.SelectEntry(index);
    ShowTable();
}

void CSelectiveAdjustmentFilterControlsDlg::ResetEntry(int index)
{
    m_table.ResetEntry(index);
    ShowTable();
}

LRESULT CSelectiveAdjustmentFilterControlsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFancySliderChanged) {
        // The table is updated before the group is told, so a group that reads the table in
        // response finds the new values.
        if (m_sending)
            m_table.OnSlidersChanged(ReadSliders());
        TellGroup();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
