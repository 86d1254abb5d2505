/*
 * Builds the row of slot buttons and active boxes and keeps it in step with m_slots, which holds
 * the slot state. A click changes m_slots first and then runs Refresh, which copies the state back
 * to the widgets, so what is shown follows the slots and not the click. Hover messages of the slot
 * buttons come in through WindowProc and leave as highlight messages to the notify window.
 * CreateControls has to succeed before Refresh or the loading and clearing calls, because they use
 * the button and box pointers unchecked.
 */
#include "develop/CDevelopBrushSelectionDlg.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/controls/CButton.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/controls/EditPanelButtons.h"
#include "ui/edits/CZELRadioButton.h"

namespace {

constexpr int kSlotRowIconSize = 16;
constexpr int kSlotRowButtonSize = 22;
constexpr int kSlotRowColumn = 30;
constexpr int kSlotRowLeft = 4;
constexpr COLORREF kSlotRowHighlightColour = 0xFFFFFF;

struct SlotIcons {
    UINT inUse;
    UINT empty;
    UINT emptyTip;
};

// Kind 2 has icons of its own; other kinds get the second set, which Refresh applies only for
// kinds 3 and 4.
SlotIcons IconsOfKind(int kind)
{
    if (kind == 2)
        return {27597, 27598, 26213};
    return {27682, 27681, 27680};
}

} // namespace

CDevelopBrushSelectionDlg::CDevelopBrushSelectionDlg(QWidget* parent) : CWnd(parent) {}

// The slots and this window report to the same target, so both handles change together. With a
// null window SendHighlight sends nothing.
void CDevelopBrushSelectionDlg::SetNotifyWindow(HWND window)
{
    m_notify = window;
    m_slots.SetNotifyWindow(window);
}

BOOL CDevelopBrushSelectionDlg::CreateControls(QWidget* parent)
{
    // Eight columns of 30 after the margin of 4 make a width of 244: seven for the slots and the
    // last, at x 214, for the remove button.
    if (!Create(u"CDevelopBrushSelectionDlg", RECT{0, 0, kSlotRowLeft + 8 * kSlotRowColumn, 2 * kSlotRowButtonSize + 8}, parent, kTemplate))
        return FALSE;
    for (int i = 0; i < CDevelopBrushSelection::kSlots; ++i) {
        const int x = kSlotRowLeft + i * kSlotRowColumn;
        auto* button = new CZELButtonST(this);
        // Check-box style: its check shows the selected slot.
        button->Create(u"", BS_CHECKBOX, RECT{x, 2, x + kSlotRowButtonSize, 2 + kSlotRowButtonSize}, this,
                       static_cast<UINT>(kFirstEntryButton + i));
        // Brings the button's hover messages to this window, where WindowProc finds the slot by
        // the sender's handle.
        button->m_hoverListener = GetSafeHwnd();
        ApplyPlainButtonColours(button);
        QObject::connect(button, &QAbstractButton::clicked, this, [this, i] {
            m_slots.OpenSlot(i);
            Refresh();
        });
        m_buttons[static_cast<std::size_t>(i)] = button;
        auto* box = new CZELRadioButton(this, kActiveBoxes[static_cast<std::size_t>(i)]);
        // Radio buttons under one parent exclude each other by default in Qt; without this,
        // switching one slot on would clear the boxes of the others.
        box->setAutoExclusive(false);
        box->setGeometry(x + 3, 4 + kSlotRowButtonSize, kSlotRowButtonSize, kSlotRowButtonSize);
        QObject::connect(box, &QAbstractButton::clicked, this, [this, i] {
            m_slots.ToggleActive(i);
            Refresh();
        });
        m_boxes[static_cast<std::size_t>(i)] = box;
    }
    const int x = kSlotRowLeft + 7 * kSlotRowColumn;
    m_remove = new CZELButtonST(this);
    m_remove->Create(u"", 0, RECT{x, 2, x + kSlotRowButtonSize, 2 + kSlotRowButtonSize}, this, kRemoveButton);
    SetupPlainIconButton(m_remove, 26107, 26214, kSlotRowIconSize);
    QObject::connect(m_remove, &QAbstractButton::clicked, this, [this] {
        m_slots.ClearSlot(m_slots.GetSelectedSlot());
        Refresh();
    });
    // Refresh reads the slots and writes to the widgets, so it comes after both exist.
    m_slots.Initialise();
    Refresh();
    return TRUE;
}

void CDevelopBrushSelectionDlg::Refresh()
{
    const int kind = m_slots.DevelopTarget()[0];
    // For a kind outside 2 to 4 icons and tooltips stay as they are, while checks and active boxes
    // are still updated.
    const bool knownKind = kind >= 2 && kind <= 4;
    const SlotIcons icons = IconsOfKind(kind);
    for (int i = 0; i < CDevelopBrushSelection::kSlots; ++i) {
        const CDevelopBrushSelection::Slot& slot = m_slots.GetSlot(i);
        CZELButtonST* button = m_buttons[static_cast<std::size_t>(i)];
        // Written on each pass, so a check state the button changed by itself on a click is
        // replaced by the slot's.
        button->SetCheck(slot.selected ? 1 : 0);
        if (knownKind) {
            button->SetIcon(slot.inUse ? icons.inUse : icons.empty, kSlotRowIconSize, kSlotRowIconSize);
            if (slot.inUse) {
                button->ActivateTooltip(FALSE);
            } else {
                button->SetTooltipText(orquil::lang::LoadString(icons.emptyTip));
                button->ActivateTooltip(TRUE);
            }
        }
        // In Qt setChecked does not emit clicked, so this does not run ToggleActive again.
        m_boxes[static_cast<std::size_t>(i)]->setChecked(slot.active);
    }
}

void CDevelopBrushSelectionDlg::LoadSlots(const CDevelopParams* settings)
{
    m_slots.LoadSlots(settings);
    Refresh();
}

void CDevelopBrushSelectionDlg::ClearAllSlots()
{
    m_slots.ClearAllSlots();
    Refresh();
}

void CDevelopBrushSelectionDlg::SendHighlight(int code, int index)
{
    if (!m_notify)
        return;
    // Held in a member, so the address in wParam outlives this call; the next highlight overwrites
    // the three values.
    m_highlight = {code, index, static_cast<std::int32_t>(kSlotRowHighlightColour)};
    SendMessageW(m_notify, kSelAdjHighlightMessage, reinterpret_cast<WPARAM>(m_highlight.data()),
                 reinterpret_cast<LPARAM>(m_slots.DevelopTarget().data()));
}

LRESULT CDevelopBrushSelectionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ZELBUTTON_MSG_HOVER || message == ZELBUTTON_MSG_NOHOVER) {
        const auto from = reinterpret_cast<HWND>(wParam);
        for (int i = 0; i < CDevelopBrushSelection::kSlots; ++i) {
            if (m_buttons[static_cast<std::size_t>(i)]->GetSafeHwnd() != from)
                continue;
            // A highlight is asked for only while the entry is on; leaving always ends it.
            if (message == ZELBUTTON_MSG_NOHOVER)
                SendHighlight(4, i);
            else if (m_slots.GetSlot(i).active)
                SendHighlight(3, i);
            break;
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
