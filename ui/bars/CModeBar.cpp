/*
 * Lays out a row of mode buttons and turns their clicks into requests to the surrounding frame
 * window. Create makes the buttons, gives them padding, font and colours, and then fixes the bar's
 * size from their ideal sizes. A click arrives as WM_COMMAND, and OnModeCommand looks up the
 * request in kModeButtons and sends it on. Clicking does not change the selection here; that
 * happens through SetCurrentMode. Feature switches are asked again at each use through IsPresent,
 * so having a button and showing it are separate questions.
 */
#include "ui/bars/CModeBar.h"

#include "core/CFeatureTable.h"
#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/buttons/CModeSwitchingButton.h"

#include <utility>

namespace {

// One row per mode: the id its button sends, its caption string, the message for the frame, and
// the feature it depends on.
struct ModeButtonRow {
    UINT command;
    UINT caption;
    UINT request;
    int feature; // -1: always present
};

// By mode index; Online is request 1727 and Edit 1728, not the layout order.
constexpr std::array<ModeButtonRow, CModeBar::ModeCount> kModeButtons{{
    {CModeBar::kManageCommand, 21751, WM_MODEBAR_MANAGE, -1},
    {CModeBar::kViewCommand, 21752, WM_MODEBAR_VIEW, -1},
    {CModeBar::kDevelopCommand, 21754, WM_MODEBAR_DEVELOP, 3},
    {CModeBar::kEditCommand, 386, WM_MODEBAR_EDIT, 2},
    {CModeBar::kOnlineCommand, 21753, WM_MODEBAR_ONLINE, 0},
}};

/// Left to right on screen.
constexpr std::array<int, CModeBar::ModeCount> kLayoutOrder{CModeBar::Manage, CModeBar::View, CModeBar::Develop,
                                                            CModeBar::Edit, CModeBar::Online};

// One check is shared by all bars. As a static inside a function it is constructed at its first
// use, whichever source file asks first.
CModeBar::EditSessionCheck& EditSessionCheckSlot()
{
    static CModeBar::EditSessionCheck check;
    return check;
}

/// A colour reference (0x00BBGGRR) as an opaque ARGB value.
DWORD OpaqueArgb(COLORREF color)
{
    // The red and blue bytes change places: 0x00112233 holds red 0x33, green 0x22 and blue 0x11,
    // and becomes 0xFF332211.
    return 0xFF000000u | (static_cast<DWORD>(GetRValue(color)) << 16) | (static_cast<DWORD>(GetGValue(color)) << 8) |
           GetBValue(color);
}

/// The handle of the frame window: the program's frames are main windows with a handle of their
/// own, which need not be a CWnd.
HWND FrameHandle(const QWidget* frame)
{
    if (const auto* base = dynamic_cast<const CWindowBase*>(frame); base && base->GetSafeHwnd())
        return base->GetSafeHwnd();
    return orquil::widgets::HandleFromWidget(frame);
}

} // namespace

void CModeBar::SetEditSessionCheck(EditSessionCheck check)
{
    EditSessionCheckSlot() = std::move(check);
}

CModeBar::CModeBar(QWidget* parent) : CWnd(parent) {}

CModeBar::~CModeBar()
{
    // Reverse order of construction.
    for (auto it = kLayoutOrder.rbegin(); it != kLayoutOrder.rend(); ++it) {
        // Slots without a button are null, which delete accepts. Deleting a child widget also
        // takes it off its Qt parent's list, so the parent does not delete it a second time.
        delete m_buttons[static_cast<std::size_t>(*it)];
        m_buttons[static_cast<std::size_t>(*it)] = nullptr;
    }
    DestroyHandle();
}

bool CModeBar::IsPresent(int mode) const
{
    // The range test must precede the table lookup; an unknown mode counts as not present.
    if (mode < 0 || mode >= ModeCount)
        return false;
    const int feature = kModeButtons[static_cast<std::size_t>(mode)].feature;
    return feature < 0 || IsFeatureEnabled(feature);
}

CModeSwitchingButton* CModeBar::GetButton(int mode) const
{
    // Null stands both for a mode out of range and for a button that was not made, so callers need
    // just one test.
    return mode >= 0 && mode < ModeCount ? m_buttons[static_cast<std::size_t>(mode)] : nullptr;
}

BOOL CModeBar::Create(QWidget* parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!CWnd::Create({}, RECT{0, 0, 0, 0}, parent, kControlId))
        return FALSE;
    // Edit is always made (its feature only decides whether it shows); Develop and Online only
    // when their features are on.
    const QFont font = orquil::ui::SystemDialogFont(12);
    for (int mode : {Manage, View, Edit, Develop, Online}) {
        if (mode != Edit && !IsPresent(mode))
            continue;
        const ModeButtonRow& row = kModeButtons[static_cast<std::size_t>(mode)];
        auto* button = new CModeSwitchingButton(this);
        // The command id becomes the button's control id, which is how OnModeCommand later tells
        // the buttons apart.
        if (!button->Create(orquil::lang::LoadString(row.caption), RECT{0, 0, 0, 0}, this,
                            static_cast<int>(row.command))) {
            // This button is not in m_buttons yet, so it is deleted here. Those made before it
            // stay in the array and go with the bar's destructor.
            delete button;
            return FALSE;
        }
        m_buttons[static_cast<std::size_t>(mode)] = button;
    }
    for (int mode = 0; mode < ModeCount; ++mode) {
        CModeSwitchingButton* button = IsPresent(mode) ? GetButton(mode) : nullptr;
        if (!button) {
            // Reached by a button that exists while its feature is off, as Edit can be.
            if (CModeSwitchingButton* hidden = GetButton(mode))
                hidden->hide();
            continue;
        }
        // Padding and font are set before GetPreferredSize reads the ideal sizes below.
        button->SetHorizontalPadding(m_horizontalPadding);
        button->SetVerticalPadding(m_verticalPadding);
        button->SetFont(font);
    }
    ApplySchemeColors();
    for (int mode = 0; mode < ModeCount; ++mode)
        if (CModeSwitchingButton* button = GetButton(mode); button && IsPresent(mode))
            button->show();
    const RECT size = GetPreferredSize();
    setFixedSize(size.right - size.left, size.bottom - size.top);
    Layout();
    return TRUE;
}

RECT CModeBar::GetPreferredSize() const
{
    int width = 0;
    for (int mode = 0; mode < ModeCount; ++mode) {
        if (CModeSwitchingButton* button = GetButton(mode); button && IsPresent(mode)) {
            const RECT ideal = button->GetIdealSize();
            // Only visible modes add to the width: ideal widths of 60, 50 and 70 make a bar 180
            // wide.
            width += ideal.right - ideal.left;
        }
    }
    int height = 0;
    // Manage depends on no feature, so it can set the height for the row. Before Create there are
    // no buttons, and the result is 0 x 0.
    if (CModeSwitchingButton* manage = GetButton(Manage)) {
        const RECT ideal = manage->GetIdealSize();
        height = ideal.bottom - ideal.top;
    }
    return RECT{0, 0, width, height};
}

QSize CModeBar::sizeHint() const
{
    const RECT size = GetPreferredSize();
    return QSize(size.right - size.left, size.bottom - size.top);
}

void CModeBar::SetCurrentMode(int mode)
{
    // The mode is stored even when it has no button. In that case, or with an index such as -1,
    // all buttons end up unselected.
    m_currentMode = mode;
    for (int i = 0; i < ModeCount; ++i)
        if (CModeSwitchingButton* button = GetButton(i); button && IsPresent(i))
            button->SetSelected(0);
    if (CModeSwitchingButton* button = GetButton(mode); button && IsPresent(mode))
        button->SetSelected(1);
}

void CModeBar::ApplySchemeColors()
{
    // The scheme lists the four text colours first; the buttons want the fifteen fills first.
    constexpr int kTextColors = 4;
    // With 19 entries this is 15: entry 4 of the scheme goes to slot 0, and entry 0 goes to slot
    // 15.
    constexpr int kFillColors = kColorEntryCount - kTextColors;
    for (int i = 0; i < kFillColors; ++i)
        m_colors[static_cast<std::size_t>(i)] = OpaqueArgb(GetSchemeColor(kFirstColorEntry + kTextColors + i));
    for (int i = 0; i < kTextColors; ++i)
        m_colors[static_cast<std::size_t>(kFillColors + i)] = OpaqueArgb(GetSchemeColor(kFirstColorEntry + i));
    std::array<DWORD, CModeSwitchingButton::ColorCount> colors{};
    // std::copy checks no bounds, so ColorCount must be at least the size of m_colors. Slots
    // beyond the copied ones stay 0.
    std::copy(m_colors.begin(), m_colors.end(), colors.begin());
    for (int mode = 0; mode < ModeCount; ++mode) {
        if (CModeSwitchingButton* button = GetButton(mode); button && IsPresent(mode)) {
            button->SetColors(colors);
            button->update();
        }
    }
}

void CModeBar::OnSize(int, int)
{
    Layout();
}

void CModeBar::Layout()
{
    // Each button keeps its own preferred width whatever the bar's size; all share Manage's height.
    const RECT size = GetPreferredSize();
    int x = 0;
    for (int mode : kLayoutOrder) {
        CModeSwitchingButton* button = GetButton(mode);
        // A button left out takes no room, so the following ones move up and leave no gap.
        if (!button || !IsPresent(mode))
            continue;
        const RECT ideal = button->GetIdealSize();
        const int width = ideal.right - ideal.left;
        button->setGeometry(x, 0, width, size.bottom - size.top);
        button->show();
        x += width;
    }
}

LRESULT CModeBar::OnModeCommand(UINT command)
{
    // The bar sits in the menu bar's corner; its requests go to the frame that holds both.
    const HWND frame = FrameHandle(window());
    if (!frame)
        return 0;
    auto send = [frame](int mode) -> LRESULT {
        // SendMessageW waits for the frame, so its answer becomes the result of the click.
        return SendMessageW(frame, kModeButtons[static_cast<std::size_t>(mode)].request, 0, 0);
    };
    auto sessionAllowed = [this] {
        const EditSessionCheck& check = EditSessionCheckSlot();
        // Without a registered check, the switch is allowed.
        return !check || check(GetSafeHwnd());
    };
    switch (command) {
    case kManageCommand: return send(Manage);
    case kViewCommand: return send(View);
    case kDevelopCommand:
        // The session check runs before the feature test, so it is called even when the mode turns
        // out not to be present. Manage, View and Online do not ask it.
        if (!sessionAllowed())
            return 0;
        return IsPresent(Develop) ? send(Develop) : 0;
    case kEditCommand:
        if (!sessionAllowed())
            return 0;
        return IsPresent(Edit) ? send(Edit) : 0;
    case kOnlineCommand: return IsPresent(Online) ? send(Online) : 0;
    default: return 0;
    }
}

LRESULT CModeBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The low word carries the control id given to the button in Create.
    case WM_COMMAND: return OnModeCommand(LOWORD(wParam));
    // Reports the background as already erased, so no fill comes before the painting; this goes
    // with the opaque paint attribute set in Create.
    case WM_ERASEBKGND: return TRUE;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
