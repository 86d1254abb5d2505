#pragma once
// The selective-adjustment entries of a develop group: the values of the seven entries as their
// sliders show them, the record the develop page receives for the selected entry, and the row of
// seven entry slots with their messages to the page.

#include "imaging/CDevelopParams.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>

/// To the develop page: the selected entry's values (wParam the record, lParam the target).
inline constexpr DWORD kSelAdjValuesMessage = 10464;
/// To the develop page: an entry was selected (codes 0-2), changed state (3) or is removed (6).
inline constexpr DWORD kSelAdjEntryMessage = 10465;
/// To the group: its parameters changed.
inline constexpr DWORD kSelAdjGroupChanged = 10466;

/// Opens a selective-adjustment entry of the develop settings: fields in this order.
struct SelectiveAdjustmentValues {
    double exposure = 0.0;
    double fillLight = 0.0;
    std::int32_t contrast = 0;
    std::int32_t saturation = 0;
    std::int32_t clarity = 0;
    std::int32_t sharpness = 0;
    std::int32_t secondDetail = 0;
    std::int32_t feathering = 30;
    std::array<std::int32_t, 2> reserved{};
};

/// The list the kind and group name: Tune for group 2, Detail for group 3; null otherwise.
const AdjustmentLayers* SelectiveAdjustmentList(const CDevelopParams& settings, int kind, int group);

/// Exposure x 100 rounded half away from zero; fill light x 100 plus 0.5, truncated.
int ExposureSliderValue(double exposure);
int FillLightSliderValue(double fillLight);

/// The value controls' table: row i holds entry i's slider values (exposure x 100, fill light
/// x 100, contrast, saturation, clarity, sharpness, the second Detail value).
class CSelectiveAdjustmentValueTable {
public:
    enum class Variant { Tune, Detail };
    static constexpr int kEntries = 7;
    using Row = std::array<std::int32_t, 7>;

    explicit CSelectiveAdjustmentValueTable(Variant variant) : m_variant(variant) {}
    void SetNotifyWindow(HWND window) { m_notify = window; }
    std::array<std::int32_t, 3>& DevelopTarget() { return m_target; }

    /// Fills the variant's columns from the target's list, then selects the entry; nothing for a
    /// target that names no list.
    void LoadEntries(int index, const CDevelopParams& settings);
    void SelectEntry(int index);
    void ResetEntry(int index);
    /// A slider change: the record goes to the page, then the row takes the values.
    void OnSlidersChanged(const Row& shown);
    void SendValues();

    int GetSelectedEntry() const { return m_selected; }
    const Row& GetRow(int index) const { return m_table.at(static_cast<std::size_t>(index)); }
    /// What the sliders show: the selected row.
    const Row& Shown() const { return m_shown; }

private:
    void FillValues(SelectiveAdjustmentValues& values) const;
    void ShowEntry() { m_shown = m_table[static_cast<std::size_t>(m_selected)]; }

    Variant m_variant;
    std::array<Row, kEntries> m_table{};
    Row m_shown{};
    int m_selected = 0;
    HWND m_notify = nullptr;
    std::array<std::int32_t, 3> m_target{0, 0, 3};
    SelectiveAdjustmentValues m_record;
};

/// The row of seven entry slots: which entries are in use, which is selected, which are active.
class CDevelopBrushSelection {
public:
    static constexpr int kSlots = 7;
    struct Slot {
        bool selected = false; ///< its entry button is checked
        bool active = false;   ///< its active box is checked
        bool inUse = false;
    };

    CDevelopBrushSelection();
    void SetNotifyWindow(HWND window) { m_notify = window; }
    std::array<std::int32_t, 3>& DevelopTarget() { return m_target; }
    /// Slot 0 in use and selected.
    void Initialise();

    int GetSelectedSlot() const;
    void ActivateSlot(int index);
    void LoadSlots(const CDevelopParams* settings);
    void ClearAllSlots();
    void ReportSlotState(int index);
    void OpenSlot(int index);
    void SelectSlot(int index);
    void ClearSlot(int index);
    /// The user ticks or clears an active box.
    void ToggleActive(int index);
    const Slot& GetSlot(int index) const { return m_slots.at(static_cast<std::size_t>(index)); }

private:
    void SendSelectionChanged();

    std::array<Slot, kSlots> m_slots{};
    HWND m_notify = nullptr;
    std::array<std::int32_t, 3> m_target{2, 0, 3};
    std::array<std::int32_t, 6> m_stateRecord{};
    std::array<std::int32_t, 4> m_removeRecord{};
};
