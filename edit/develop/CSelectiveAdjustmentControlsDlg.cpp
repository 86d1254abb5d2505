/*
 * Builds the rows of mask-tool controls and turns clicks, drags, wheel turns and colour picks into
 * messages to an owner window. CreateControls lays out the shared overlay row and then calls the
 * virtual BuildControls and InitialiseSettings, so the controls exist only after it has run.
 * Buttons report through OnButton, sliders and the picker through WindowProc, and what the owner
 * must know leaves through SendToOwner. Changes that are stored restart one timer, whose WM_TIMER
 * calls SaveSettings. The stroke colour is a single static value for all the dialogs, though the
 * brush and the gradients store it under different names.
 */
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"

#include "core/RegistrySettings.h"
#include "imaging/CDevelopParams.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/controls/EditPanelButtons.h"
#include "ui/edits/CZELRadioButton.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/ColorPicker.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeftMargin = 13;
constexpr int kRowGap = 4;
constexpr int kIconSize = 16;
constexpr int kButtonSize = 22;
constexpr int kBrushSliderStyle = 35;
constexpr int kRadialSliderStyle = 36;
constexpr int kSliderUpper = 100;
// The nib and brush feather defaults serve twice: as the sliders' first values and as the fallback
// when the registry holds none.
constexpr int kDefaultNibWidth = 20;
constexpr int kDefaultBrushFeather = 20;
constexpr int kDefaultRadialFeather = 30;
constexpr COLORREF kDefaultStrokeColor = 255; // red

constexpr UINT IDS_NIB_WIDTH = 26956;
constexpr UINT IDS_FEATHER = 26957;
constexpr UINT IDS_OVERLAY = 27597;

} // namespace

COLORREF CSelectiveAdjustmentControlsDlg::s_sharedColor = kDefaultStrokeColor;

CSelectiveAdjustmentControlsDlg::CSelectiveAdjustmentControlsDlg(int templateId, QWidget* parent)
    : CWnd(parent), m_templateId(templateId)
{
    // Constructing any of the dialogs puts the shared colour back to red; it stays so until
    // ReadStoredColor finds a stored value or a colour is picked.
    s_sharedColor = kDefaultStrokeColor;
    RegisterColorPickerClasses(nullptr);
}

CSelectiveAdjustmentControlsDlg::~CSelectiveAdjustmentControlsDlg()
{
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kSaveTimer);
}

// The order matters: BuildControls makes the sliders that InitialiseSettings fills without a null
// test, and WatchKeys comes last because it reaches only children that exist by then. If Create
// fails, the control pointers stay null, which the null tests in the other methods allow for.
BOOL CSelectiveAdjustmentControlsDlg::CreateControls(QWidget* parent)
{
    if (!Create(u"CSelectiveAdjustmentControlsDlg", RECT{0, 0, 240, 40}, parent, m_templateId))
        return FALSE;
    int y = 8;
    m_overlay = new CZELRadioButton(this, kOverlayCheck);
    // Qt does not let a click uncheck an auto-exclusive button; without this the overlay could be
    // switched on but not off again by hand.
    m_overlay->setAutoExclusive(false);
    const std::u16string overlayText = orquil::lang::LoadString(IDS_OVERLAY);
    m_overlay->setText(QString::fromUtf16(overlayText.data(), static_cast<qsizetype>(overlayText.size())));
    m_overlay->setGeometry(kLeftMargin, y, 120, kButtonSize);
    QObject::connect(m_overlay, &QAbstractButton::clicked, this, [this] { OnButton(kOverlayCheck); });
    m_picker = new ColorPicker(this);
    m_picker->Create(u"ColorPicker", RECT{kLeftMargin + 130, y, kLeftMargin + 130 + 50, y + kButtonSize}, this,
                     kColorPickerId);
    y += kButtonSize + kRowGap;
    // y is 34 here (8 + 22 + 4) and comes back below the last row, so the dialog's height follows
    // from what the derived class built.
    BuildControls(y);
    resize(std::max(width(), 240), y + 8);
    InitialiseSettings();
    WatchKeys(this);
    return TRUE;
}

// findChildren searches the whole tree below the widget, so controls nested inside other controls
// are watched too.
void CSelectiveAdjustmentControlsDlg::WatchKeys(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool CSelectiveAdjustmentControlsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // B toggles the brush from wherever the focus is inside the dialog; the control never sees it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_B &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        SendToOwner(kSelAdjKeyB, 0, 0);
        return true;
    }
    return CWnd::eventFilter(watched, event);
}

void CSelectiveAdjustmentControlsDlg::OnPaint(CDC* dc)
{
    (void)dc;
}

// SendMessageW returns after the owner has handled the message. Pointers passed in wParam or
// lParam refer to member arrays, which the next report of the same kind overwrites. Without an
// owner the report is dropped and the result is 0.
LRESULT CSelectiveAdjustmentControlsDlg::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_owner)
        return 0;
    return SendMessageW(m_owner, message, wParam, lParam);
}

void CSelectiveAdjustmentControlsDlg::SetEmbedded(int embedded) { m_embedded = embedded; }

void CSelectiveAdjustmentControlsDlg::ShowSharedColor()
{
    if (m_picker && m_picker->GetSafeHwnd())
        SendMessageW(m_picker->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(s_sharedColor));
}

// Hiding also clears the check, so IsOverlayChecked is false while the row is hidden. setChecked
// does not emit clicked, so the owner hears nothing of it from here.
void CSelectiveAdjustmentControlsDlg::ShowOverlayControls(bool show)
{
    if (m_overlay) {
        m_overlay->setVisible(show);
        if (!show)
            m_overlay->setChecked(false);
    }
    if (m_picker)
        m_picker->setVisible(show);
}

void CSelectiveAdjustmentControlsDlg::SetOverlayChecked(bool checked)
{
    if (m_overlay)
        m_overlay->setChecked(checked);
}

bool CSelectiveAdjustmentControlsDlg::IsOverlayChecked() const { return m_overlay && m_overlay->isChecked(); }

// The picker is the source of the colour: it is read back into the shared value before the message
// is filled. With the check on and red picked the owner gets {1, 0, 255}; with it off, {2, 0,
// 255}.
void CSelectiveAdjustmentControlsDlg::SendOverlaySettings()
{
    if (m_picker && m_picker->GetSafeHwnd())
        s_sharedColor = static_cast<COLORREF>(SendMessageW(m_picker->GetSafeHwnd(), CPM_GETCOLOR, 0, 0));
    m_overlayMessage = {IsOverlayChecked() ? 1 : 2, 0, static_cast<std::int32_t>(s_sharedColor)};
    SendToOwner(kSelAdjOverlay, reinterpret_cast<WPARAM>(m_overlayMessage.data()),
                reinterpret_cast<LPARAM>(m_developTarget.data()));
}

void CSelectiveAdjustmentControlsDlg::StartSaveTimer()
{
    // Restarting replaces the pending save: a burst of changes is written once, after the last.
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kSaveTimer, kSaveDelayMs);
}

// The shared colour is touched only once the value has proved to be a four-byte REG_DWORD; a
// missing or differently typed value leaves it as it was.
bool CSelectiveAdjustmentControlsDlg::ReadStoredColor(const char16_t* name)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kBrushingRegistryKey);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (key.ReadTyped(name, &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return false;
    s_sharedColor = value;
    return true;
}

// Adds one slider row and moves y below it. The style's ideal size is only the starting rectangle;
// the size is asked again once label, range and style are set, and that one decides the row height
// and the dialog width, which can only grow.
CFancySlider* CSelectiveAdjustmentControlsDlg::MakeSlider(int id, UINT labelId, int minimum, int maximum, int value,
                                                           int style, int& y)
{
    auto* slider = new CFancySlider(this);
    const QSize ideal = CFancySlider::IdealSizeOfStyle(style);
    slider->Create(u"CFancySlider", RECT{kLeftMargin, y, kLeftMargin + ideal.width(), y + ideal.height()}, this, id);
    slider->SetLabelAndRange(orquil::lang::LoadString(labelId), static_cast<float>(minimum),
                             static_cast<float>(maximum), static_cast<float>(value), 0);
    slider->ApplyStyle(style);
    const QSize fitted = slider->GetIdealSize();
    slider->setGeometry(kLeftMargin, y, fitted.width(), fitted.height());
    y += fitted.height() + kRowGap;
    resize(std::max(width(), kLeftMargin * 2 + fitted.width()), height());
    return slider;
}

// The caller advances x and y itself, which lets two buttons share one place. The click goes to
// the virtual OnButton, so a derived class sees the id first.
CZELButtonST* CSelectiveAdjustmentControlsDlg::MakeIconButton(int id, UINT iconId, UINT tipId, int x, int y)
{
    auto* button = new CZELButtonST(this);
    button->Create(u"", 0, RECT{x, y, x + kButtonSize, y + kButtonSize}, this, static_cast<UINT>(id));
    SetupPlainIconButton(button, iconId, tipId, kIconSize);
    QObject::connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    return button;
}

void CSelectiveAdjustmentControlsDlg::OnButton(int id)
{
    if (id == kOverlayCheck)
        SendOverlaySettings();
    else if (id == kClearButton)
        SendToOwner(kSelAdjClear, 0, 0);
}

void CSelectiveAdjustmentControlsDlg::OnSliderChanged(HWND) {}

LRESULT CSelectiveAdjustmentControlsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kFancySliderChanged:
        OnSliderChanged(reinterpret_cast<HWND>(wParam));
        return 0;
    case CPN_COLORCHANGED:
        // A notification that carries the colour already shared is ignored, so it neither reports
        // to the owner nor delays a pending save.
        if (static_cast<COLORREF>(lParam) != s_sharedColor) {
            SendOverlaySettings();
            StartSaveTimer();
        }
        return 0;
    case WM_TIMER:
        if (wParam == kSaveTimer) {
            // A window timer repeats until it is killed; stopping it first makes each SaveSettings
            // a single write.
            KillTimer(GetSafeHwnd(), kSaveTimer);
            SaveSettings();
            return 0;
        }
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// The brush.

void CBrushControlsDlg::BuildControls(int& y)
{
    // The nib starts at 1, since a brush needs some width, while feather may be 0.
    m_nib = MakeSlider(kNibSlider, IDS_NIB_WIDTH, 1, kSliderUpper, kDefaultNibWidth, kBrushSliderStyle, y);
    m_feather = MakeSlider(kFeatherSlider, IDS_FEATHER, 0, kSliderUpper, kDefaultBrushFeather, kBrushSliderStyle, y);
    int x = kLeftMargin;
    CZELButtonST* showMask = MakeIconButton(kShowMaskButton, 27580, 26206, x, y);
    // Press and release must both be known for this button, so it reports them by message to
    // WindowProc; its plain click matches no case in OnButton and does nothing.
    showMask->m_notifyMessage = kSelAdjButtonPress;
    showMask->hide();
    // Takes the same place as the hidden show-mask button, hence no step in x between them. The
    // row then runs at x = 13, 39, 65, 91 and 117.
    MakeIconButton(kOverlayStrokeButton, 27606, 26207, x, y);
    x += kButtonSize + kRowGap;
    MakeIconButton(kClearButton, 27607, 26210, x, y);
    x += kButtonSize + kRowGap;
    m_invert = MakeIconButton(kInvertButton, 27632, 26211, x, y);
    // Edit mode's brush keeps one mask: it can be filled, or the last one taken back.
    x += kButtonSize + kRowGap;
    m_fill = MakeIconButton(kFillButton, 27636, 26217, x, y);
    x += kButtonSize + kRowGap;
    m_reuse = MakeIconButton(kReuseButton, 27637, 26218, x, y);
    resize(std::max(width(), x + kButtonSize + kLeftMargin), height());
    y += kButtonSize + kRowGap;
}

void CBrushControlsDlg::InitialiseSettings()
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kBrushingRegistryKey);
    const int nib = key.ReadInt(u"Nib width", kDefaultNibWidth);
    const int feather = key.ReadInt(u"Feathering", kDefaultBrushFeather);
    ReadStoredColor(u"Brush stroke preview color");
    m_nib->SetValue(nib);
    m_feather->SetValue(feather);
    // Must come before SendOverlaySettings, which reads the colour back from the picker and would
    // otherwise replace the stored colour with whatever the picker held.
    ShowSharedColor();
    SendBrushSettings();
    // The starting values are written back after the delay even if nothing is changed, so defaults
    // become stored values on first use.
    StartSaveTimer();
    SendOverlaySettings();
}

void CBrushControlsDlg::SetEmbedded(int embedded)
{
    CSelectiveAdjustmentControlsDlg::SetEmbedded(embedded);
    // Any non-zero value hides invert, fill and reuse; the sliders and the other buttons are not
    // affected.
    for (CZELButtonST* button : {m_invert, m_fill, m_reuse})
        if (button)
            button->setVisible(embedded == 0);
}

void CBrushControlsDlg::SendBrushSettings()
{
    m_brushMessage = {m_nib ? m_nib->GetValue() : kDefaultNibWidth,
                      m_feather ? m_feather->GetValue() : kDefaultBrushFeather};
    SendToOwner(kSelAdjBrushSettings, reinterpret_cast<WPARAM>(m_brushMessage.data()), 0);
}

void CBrushControlsDlg::SendSettings()
{
    SendBrushSettings();
    StartSaveTimer();
}

void CBrushControlsDlg::SaveSettings()
{
    if (!m_nib)
        return;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kBrushingRegistryKey);
    key.WriteInt(u"Nib width", m_nib->GetValue());
    key.WriteInt(u"Feathering", m_feather->GetValue());
    key.WriteInt(u"Brush stroke preview color", static_cast<std::int32_t>(SharedColor()));
}

void CBrushControlsDlg::OnSliderChanged(HWND)
{
    SendSettings();
}

void CBrushControlsDlg::OnButton(int id)
{
    switch (id) {
    case kOverlayStrokeButton:
        // The owner gets the current check state and colour before it is told to start the stroke.
        SendOverlaySettings();
        SendToOwner(kSelAdjNewOverlayStroke, 0, 0);
        break;
    case kInvertButton: SendToOwner(kSelAdjInvert, 0, 0); break;
    case kFillButton: SendToOwner(kSelAdjFillMask, 0, 0); break;
    case kReuseButton: SendToOwner(kSelAdjReuseMask, 0, 0); break;
    default: CSelectiveAdjustmentControlsDlg::OnButton(id); break;
    }
}

// The wheel changes the nib, or the feather while Shift is down. The division drops partial
// notches: with WHEEL_DELTA 120, a delta of -240 takes 20 to 18, and a delta of 60 changes nothing
// and reports nothing.
void CBrushControlsDlg::OnWheel(int delta)
{
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    CFancySlider* target = shift ? m_feather : m_nib;
    if (!target)
        return;
    // Both sliders end at 100, so a notch is one step.
    const int step = std::max(1, static_cast<int>(std::trunc(kSliderUpper * 0.015)));
    const int before = target->GetValue();
    target->SetValue(before + (delta / WHEEL_DELTA) * step);
    // Reported as a drag would be.
    if (target->GetValue() != before)
        OnSliderChanged(target->GetSafeHwnd());
}

LRESULT CBrushControlsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kSelAdjButtonPress: SendToOwner(kSelAdjShowMaskHeld, static_cast<WPARAM>(lParam), 0); return 0;
    // Going through the signed type keeps a negative delta negative.
    case kSelAdjWheel: OnWheel(static_cast<int>(static_cast<std::intptr_t>(wParam))); return 0;
    default: return CSelectiveAdjustmentControlsDlg::WindowProc(message, wParam, lParam);
    }
}

// The linear gradient.

void CGradientControlsDlg::BuildControls(int& y)
{
    m_clear = MakeIconButton(kClearButton, 27607, 26232, kLeftMargin, y);
    y += kButtonSize + kRowGap;
}

void CGradientControlsDlg::InitialiseSettings()
{
    ReadStoredColor(u"Gradient stroke preview color");
    ShowSharedColor();
    StartSaveTimer();
    SendOverlaySettings();
}

void CGradientControlsDlg::SaveSettings()
{
    // The remove button stands for the built dialog here: without it there is nothing to store
    // yet.
    if (!m_clear)
        return;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kBrushingRegistryKey);
    key.WriteInt(u"Gradient stroke preview color", static_cast<std::int32_t>(SharedColor()));
}

// The radial gradient.

void CRadialGradientControlsDlg::BuildControls(int& y)
{
    // The feather row goes above the remove button. Its value is not stored: SaveSettings is
    // inherited and writes only the colour, so the slider starts at 30 until an entry is loaded.
    m_feather = MakeSlider(kFeatherSlider, IDS_FEATHER, 0, kSliderUpper, kDefaultRadialFeather, kRadialSliderStyle, y);
    CGradientControlsDlg::BuildControls(y);
}

// The target's second number picks the list, 2 for tuning and 3 for detail. The initial target {0,
// 0, 3} matches neither, so DevelopTarget must be filled first. An index outside the list leaves
// the slider as it is.
void CRadialGradientControlsDlg::LoadFromDevelopSettings(int index, const CDevelopParams& settings)
{
    const int group = m_developTarget[1];
    if ((group != 2 && group != 3) || index < 0 || !m_feather)
        return;
    const AdjustmentLayers& list = group == 2 ? settings.TuningRadialGradients : settings.DetailRadialGradients;
    if (static_cast<std::size_t>(index) < list.entries.size())
        m_feather->SetValue(list.entries[static_cast<std::size_t>(index)].Feathering);
}

void CRadialGradientControlsDlg::SetFeatherValue(int value)
{
    if (m_feather)
        m_feather->SetValue(value);
}

int CRadialGradientControlsDlg::GetFeatherValue() { return m_feather ? m_feather->GetValue() : kDefaultRadialFeather; }

// The value itself travels in wParam, unlike the brush settings, which go as a pointer to an
// array.
void CRadialGradientControlsDlg::SendFeather() { SendToOwner(kSelAdjFeather, static_cast<WPARAM>(GetFeatherValue()), 0); }

void CRadialGradientControlsDlg::OnSliderChanged(HWND) { SendFeather(); }
