#pragma once
// The row of seven entry slots of a selective-adjustment group: an icon button per slot to pick the
// entry, an active box per slot, and a button that removes the selected entry. The slot state and
// the messages to the develop page are CDevelopBrushSelection's; this window shows them.

#include "develop/SelectiveAdjustmentEntries.h"
#include "platform/widgets/CWnd.h"

#include <array>

class CZELButtonST;
class CZELRadioButton;

/// To the develop page: show (code 3) or end (4) an entry's mask highlight.
inline constexpr DWORD kSelAdjHighlightMessage = 10460;

class CDevelopBrushSelectionDlg : public CWnd {
public:
    static constexpr int kTemplate = 27602;
    static constexpr int kFirstEntryButton = 27600;
    static constexpr int kRemoveButton = 27610;
    static constexpr std::array<int, 7> kActiveBoxes{27618, 27611, 27612, 27613, 27614, 27615, 27617};

    explicit CDevelopBrushSelectionDlg(QWidget* parent = nullptr);
    BOOL CreateControls(QWidget* parent);
    CDevelopBrushSelection& Slots() { return m_slots; }
    void SetNotifyWindow(HWND window);

    void LoadSlots(const CDevelopParams* settings);
    void ClearAllSlots();
    CZELButtonST* EntryButton(int index) const { return m_buttons.at(static_cast<std::size_t>(index)); }
    CZELRadioButton* ActiveBox(int index) const { return m_boxes.at(static_cast<std::size_t>(index)); }
    CZELButtonST* RemoveButton() const { return m_remove; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    /// Buttons, boxes and icons after the slots changed.
    void Refresh();
    void SendHighlight(int code, int index);

    CDevelopBrushSelection m_slots;
    HWND m_notify = nullptr;
    std::array<CZELButtonST*, 7> m_buttons{};
    std::array<CZELRadioButton*, 7> m_boxes{};
    CZELButtonST* m_remove = nullptr;
    std::array<std::int32_t, 3> m_highlight{};
};
