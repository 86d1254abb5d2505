/*
 * Holds the slider values of the seven entries and the state of their seven slots, and reports
 * changes in both to the notify window. The value table copies the selected row into a shown row,
 * and records are built from that shown row. The slot class works separately, with its own target
 * and notify window, and sends state, selection and removal messages. The target must be set
 * before loading, since its first two numbers choose the settings list. Records are passed by
 * pointer to members that the next message of the same kind overwrites.
 */
#include "develop/SelectiveAdjustmentEntries.h"

#include "platform/window/WindowFunctions.h"

#include <algorithm>

const AdjustmentLayers* SelectiveAdjustmentList(const CDevelopParams& s, int kind, int group)
{
    if (group == 2) {
        switch (kind) {
        case 2: return &s.TuningBrushes;
        case 3: return &s.TuningGradients;
        case 4: return &s.TuningRadialGradients;
        default: return nullptr;
        }
    }
    if (group == 3) {
        switch (kind) {
        case 2: return &s.DetailBrushes;
        case 3: return &s.DetailGradients;
        case 4: return &s.DetailRadialGradients;
        default: return nullptr;
        }
    }
    return nullptr;
}

int ExposureSliderValue(double exposure)
{
    const double scaled = exposure * 100.0;
    // The half takes the sign of the value because the cast truncates towards zero: -0.126 becomes
    // -12.6, then -13.1, then -13.
    return static_cast<int>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
}

int FillLightSliderValue(double fillLight) { return static_cast<int>(fillLight * 100.0 + 0.5); }

void CSelectiveAdjustmentValueTable::LoadEntries(int index, const CDevelopParams& settings)
{
    const int kind = m_target[0];
    // The Tune controls read the Tune lists whatever the group says; the Detail ones follow it.
    const AdjustmentLayers* list =
        SelectiveAdjustmentList(settings, kind, m_variant == Variant::Tune ? 2 : m_target[1]);
    if (!list)
        return;
    // Entries past the seventh are ignored, and rows past the end of a shorter list keep what they
    // held.
    const std::size_t count = std::min<std::size_t>(list->entries.size(), kEntries);
    for (std::size_t i = 0; i < count; ++i) {
        const AdjustmentLayer& entry = list->entries[i];
        Row& row = m_table[i];
        if (m_variant == Variant::Tune) {
            row[0] = ExposureSliderValue(entry.Exposure);
            row[1] = FillLightSliderValue(entry.FillLight);
            row[2] = entry.Contrast;
            row[3] = entry.Saturation;
            row[4] = entry.Clarity;
        } else {
            row[5] = entry.Sharpness;
        }
    }
    SelectEntry(index);
}

void CSelectiveAdjustmentValueTable::SelectEntry(int index)
{
    // An index out of range is pulled to the nearest entry, so -1 selects entry 0 and 9 selects
    // entry 6. The values are sent even if the selection stays the same.
    m_selected = std::clamp(index, 0, kEntries - 1);
    ShowEntry();
    SendValues();
}

void CSelectiveAdjustmentValueTable::ResetEntry(int index)
{
    if (index < 0 || index >= kEntries)
        return;
    // The selection doesn't move: resetting another row leaves the shown values as they are, but
    // the record is still sent.
    m_table[static_cast<std::size_t>(index)] = Row{};
    ShowEntry();
    SendValues();
}

void CSelectiveAdjustmentValueTable::OnSlidersChanged(const Row& shown)
{
    m_shown = shown;
    SendValues();
    Row& row = m_table[static_cast<std::size_t>(m_selected)];
    // Only the variant's own columns are written back: 0 to 4 for Tune, 5 and 6 for Detail.
    if (m_variant == Variant::Tune)
        std::copy_n(shown.begin(), 5, row.begin());
    else
        std::copy_n(shown.begin() + 5, 2, row.begin() + 5);
}

void CSelectiveAdjustmentValueTable::FillValues(SelectiveAdjustmentValues& values) const
{
    if (m_variant == Variant::Tune) {
        values.exposure = m_shown[0] / 100.0;
        values.fillLight = m_shown[1] / 100.0;
        values.contrast = m_shown[2];
        values.saturation = m_shown[3];
        values.clarity = m_shown[4];
    } else {
        values.sharpness = m_shown[5];
        values.secondDetail = m_shown[6];
    }
}

void CSelectiveAdjustmentValueTable::SendValues()
{
    if (!m_notify)
        return;
    // Starting from a fresh record leaves the other variant's fields at their defaults, as
    // FillValues sets only its own.
    m_record = SelectiveAdjustmentValues{};
    FillValues(m_record);
    SendMessageW(m_notify, kSelAdjValuesMessage, reinterpret_cast<WPARAM>(&m_record),
                 reinterpret_cast<LPARAM>(m_target.data()));
}

CDevelopBrushSelection::CDevelopBrushSelection() = default;

void CDevelopBrushSelection::Initialise()
{
    m_slots[0].inUse = true;
    SelectSlot(0);
}

// Slot 0 is also the answer when no slot is selected, so the result alone doesn't prove a
// selection.
int CDevelopBrushSelection::GetSelectedSlot() const
{
    for (int i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<std::size_t>(i)].selected)
            return i;
    return 0;
}

void CDevelopBrushSelection::ActivateSlot(int index)
{
    if (index < 0 || index >= kSlots || m_slots[static_cast<std::size_t>(index)].active)
        return;
    m_slots[static_cast<std::size_t>(index)].active = true;
    ReportSlotState(index);
}

void CDevelopBrushSelection::ReportSlotState(int index)
{
    if (!m_notify || index < 0 || index >= kSlots)
        return;
    const Slot& slot = m_slots[static_cast<std::size_t>(index)];
    m_stateRecord = {index, slot.inUse ? 1 : 0, slot.active ? 1 : 0, m_target[0], m_target[1], m_target[2]};
    SendMessageW(m_notify, kSelAdjEntryMessage, 3, reinterpret_cast<LPARAM>(m_stateRecord.data()));
}

void CDevelopBrushSelection::SendSelectionChanged()
{
    const int kind = m_target[0];
    // Kinds 2, 3 and 4 become codes 0, 1 and 2; other kinds send nothing, which keeps them clear
    // of the state and removal codes 3 and 6.
    if (m_notify && kind >= 2 && kind <= 4)
        SendMessageW(m_notify, kSelAdjEntryMessage, static_cast<WPARAM>(kind - 2), 0);
}

void CDevelopBrushSelection::OpenSlot(int index)
{
    // Must be set before SelectSlot, whose state report includes the in-use flag. The index isn't
    // checked here, so callers pass 0 to 6.
    m_slots[static_cast<std::size_t>(index)].inUse = true;
    SelectSlot(index);
    SendSelectionChanged();
}

void CDevelopBrushSelection::SelectSlot(int index)
{
    for (Slot& slot : m_slots)
        slot.selected = false;
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    slot.selected = true;
    // Selecting a slot also makes it active, even if its box had been cleared.
    slot.active = true;
    ReportSlotState(index);
}

void CDevelopBrushSelection::ToggleActive(int index)
{
    Slot& slot = m_slots.at(static_cast<std::size_t>(index));
    slot.active = !slot.active;
    ReportSlotState(index);
}

void CDevelopBrushSelection::LoadSlots(const CDevelopParams* settings)
{
    const AdjustmentLayers* list = settings ? SelectiveAdjustmentList(*settings, m_target[0], m_target[1]) : nullptr;
    if (!list)
        return;
    bool anyEnabled = false;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = m_slots[static_cast<std::size_t>(i)];
        const bool enabled = static_cast<std::size_t>(i) < list->entries.size() &&
                             list->entries[static_cast<std::size_t>(i)].Enabled != 0;
        if (enabled) {
            anyEnabled = true;
            // Each enabled entry is opened in turn, so the last one ends up selected: with entries
            // 0 and 2 enabled, slot 2 is. Opening also activates the slot, so an inactive entry is
            // switched off afterwards and reported a second time.
            OpenSlot(i);
            if (list->entries[static_cast<std::size_t>(i)].Active == 0) {
                slot.active = false;
                ReportSlotState(i);
            }
            slot.inUse = true;
        } else {
            slot.selected = false;
            slot.active = false;
            slot.inUse = false;
        }
    }
    // With a list but no enabled entry, slot 0 is opened so that one slot is still in use and
    // selected.
    if (!anyEnabled)
        OpenSlot(0);
}

// Going upwards ends with slot 0 in use and selected, because ClearSlot never takes slot 0 out of
// use and the higher slots fall back to it.
void CDevelopBrushSelection::ClearAllSlots()
{
    for (int i = 0; i < kSlots; ++i)
        ClearSlot(i);
}

void CDevelopBrushSelection::ClearSlot(int index)
{
    if (index < 0 || index >= kSlots)
        return;
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // A used slot that isn't selected is opened first, so the selection message goes out before
    // the removal.
    if (index != GetSelectedSlot() && slot.inUse)
        OpenSlot(index);
    if (m_notify) {
        m_removeRecord = {m_target[0], m_target[1], m_target[2], index};
        SendMessageW(m_notify, kSelAdjEntryMessage, 6, reinterpret_cast<LPARAM>(m_removeRecord.data()));
    }
    slot.active = false;
    if (index != 0)
        slot.inUse = false;
    ReportSlotState(index);
    // The selection moves to the nearest used slot below: with 0, 2 and 5 in use, clearing 5 opens
    // 2.
    for (int below = index - 1; below >= 0; --below) {
        if (m_slots[static_cast<std::size_t>(below)].inUse) {
            OpenSlot(below);
            return;
        }
    }
    // Clearing slot 0 ends here, since nothing lies below it. It is selected and made active
    // again, even if higher slots are in use.
    m_slots[0].inUse = true;
    SelectSlot(0);
    SendSelectionChanged();
}
