/*
 * Combines a bitmap slider with an optional number edit and spin button and keeps the three at one
 * position. A numbered style selects the bitmaps, the size and the parts; SetLabelAndRange stores
 * the range that ApplyStyle then gives to the controls it builds. Changes by thumb, wheel, spin or
 * typing come in through WindowProc, move the slider first, and then update the other parts.
 * m_syncing keeps the text written meanwhile from being taken for typing. Notify tells the parent
 * only when the mapped value differs from m_lastNotified. An event filter on the parts and on the
 * window itself turns mouse and key events into messages for PreTranslateMessage.
 */
#include "ui/sliders/CFancySlider.h"

#include "platform/gdi/CDC.h"

#include "platform/widgets/BundleCursors.h"
#include "ui/edits/CAMSEdit.h"
#include "ui/edits/EditsCommon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

std::array<FancySliderStyle, 52> MakeFancySliderStyles()
{
    std::array<FancySliderStyle, 52> rows{};
    // The groups below together fill every row from 0 to 51. The arguments follow the field order
    // of FancySliderStyle, since the row is assigned as a plain aggregate.
    auto set = [&](int style, UINT channel, UINT active, UINT thumb, UINT activeThumb, int vertical, int shows,
                   int width, int height, int spin, int edit, int framed) {
        rows[static_cast<std::size_t>(style)] = {channel, active, thumb, activeThumb, vertical, shows,
                                                 width,   height, spin,  edit,        framed};
    };
    set(0, 3602, 3603, 3604, 3605, 0, 0, 170, 24, 1, 1, 0);
    set(1, 3608, 3606, 3604, 3605, 0, 1, 105, 16, 0, 0, 0);
    set(2, 3610, 3609, 3604, 3605, 0, 1, 105, 17, 0, 0, 0);
    set(3, 3612, 3611, 3604, 3605, 0, 1, 105, 17, 0, 0, 0);
    set(4, 3618, 3619, 3604, 3605, 0, 1, 170, 24, 1, 1, 0);
    set(5, 3624, 3625, 3604, 3605, 0, 1, 170, 17, 0, 0, 0);
    const UINT sixToEight[][2] = {{7023, 7022}, {7025, 7024}, {7027, 7026}};
    for (int i = 0; i < 3; ++i)
        set(6 + i, sixToEight[i][0], sixToEight[i][1], 3604, 3605, 0, 0, 170, 24, 1, 1, 0);
    const UINT vertical[] = {3626, 19013, 19014, 19015, 19016, 19017, 19018, 19019, 19020, 7029, 7037,
                             7035, 7030,  7033,  7031,  7032,  7036,  7034,  7040,  7041,  7039, 7042};
    // Styles 9 to 30 use one bitmap for both the plain and the active channel. Styles 27 to 29,
    // where i is 18 to 20, get 220 instead of 105.
    for (int i = 0; i < 22; ++i) {
        const int style = 9 + i;
        set(style, vertical[i], vertical[i], 3628, 3629, 1, 0, style >= 27 && style <= 29 ? 220 : 105, 35, 0, 1, 0);
    }
    const UINT flatOne[] = {7043, 7079, 7044, 7080};
    // Odd indexes take the wider size: styles 31 and 33 are 170 wide, 32 and 34 are 210.
    for (int i = 0; i < 4; ++i)
        set(31 + i, flatOne[i], flatOne[i], 3604, 3605, 0, 0, i % 2 ? 210 : 170, 24, 1, 1, 1);
    set(35, 7045, 7046, 3604, 3605, 0, 0, 170, 24, 1, 1, 1);
    set(36, 7068, 7069, 3604, 3605, 0, 0, 210, 24, 1, 1, 1);
    set(37, 7047, 7048, 3604, 3605, 0, 1, 105, 24, 0, 0, 1);
    set(38, 7045, 7046, 3604, 3605, 0, 1, 170, 17, 0, 0, 1);
    set(39, 7068, 7069, 3604, 3605, 0, 1, 210, 17, 0, 0, 1);
    const UINT forty[][2] = {{7049, 7053}, {7051, 7055}, {7050, 7054}, {7052, 7056}};
    for (int i = 0; i < 4; ++i)
        set(40 + i, forty[i][0], forty[i][1], 3604, 3605, 0, 0, 170, 24, 1, 1, 1);
    const UINT fortyFour[][2] = {{7070, 7074}, {7072, 7076}, {7071, 7075}, {7073, 7077}};
    for (int i = 0; i < 4; ++i)
        set(44 + i, fortyFour[i][0], fortyFour[i][1], 3604, 3605, 0, 0, 210, 24, 1, 1, 1);
    const UINT fortyEight[] = {7065, 7081, 19021, 7078};
    for (int i = 0; i < 4; ++i)
        set(48 + i, fortyEight[i], fortyEight[i], 3604, 3605, 0, 0, i % 2 ? 210 : 170, 24, 1, 1, 1);
    return rows;
}

const std::array<FancySliderStyle, 52>& FancySliderStyles()
{
    // Built on first use and kept until the program ends, so references into the table stay valid.
    static const auto rows = MakeFancySliderStyles();
    return rows;
}

QColor FancyColor(COLORREF c)
{
    // A COLORREF holds red in its lowest byte, the reverse of the usual hex notation: 0xFFBCB7 is
    // red 0xB7, green 0xBC, blue 0xFF.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Edit text as a whole number: up to the last decimal separator, grouping separators dropped.
std::optional<int> FancyEditInteger(QString text)
{
    // Decimals are cut off, not rounded. Where the locale writes 1,234.90, that text becomes 1234.
    // Text with nothing before the separator, such as ".5", leaves an empty string and gives no
    // value.
    const QLocale locale;
    const int decimal = text.lastIndexOf(locale.decimalPoint());
    if (decimal >= 0)
        text.truncate(decimal);
    text.remove(locale.groupSeparator());
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

const FancySliderStyle& GetFancySliderStyle(int style)
{
    const auto& rows = FancySliderStyles();
    // A style number outside the table falls back to row 0.
    return rows[style >= 0 && style < static_cast<int>(rows.size()) ? static_cast<std::size_t>(style) : 0];
}

void CFancySpinButtonCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF6, 0xF6, 0xF6));
    painter.setPen(QPen(Qt::black, 0));
    const int cx = width() / 2, cy = height() / 2;
    const QPoint up[] = {{cx - 3, cy - 2}, {cx, cy - 5}, {cx + 3, cy - 2}};
    const QPoint down[] = {{cx - 3, cy + 1}, {cx, cy + 4}, {cx + 3, cy + 1}};
    painter.drawPolyline(up, 3);
    painter.drawPolyline(down, 3);
}

CFancySlider::CFancySlider(QWidget* parent) : CWnd(parent), m_style(GetFancySliderStyle(0))
{
    // The static makes the registration run once, when the first slider is constructed, however
    // many follow.
    static const bool registered = [] {
        orquil::widgets::RegisterWindowClass(u"CFancySlider", [](QWidget* p) { return new CFancySlider(p); });
        return true;
    }();
    (void)registered;
    m_sliderCursor = orquil::widgets::LoadBundleCursor(7004);
    setCursor(m_sliderCursor ? *m_sliderCursor : QCursor(Qt::ArrowCursor));
    m_slider = new CBitmapSlider(this);
    // The inner slider and this window share one filter, and ApplyStyle adds the edit and the spin
    // to it, so clicks and keys on any part are handled in eventFilter.
    m_slider->installEventFilter(this);
    installEventFilter(this);
}

CFancySlider::~CFancySlider()
{
    DestroyHandle();
}

void CFancySlider::SetLabelAndRange(std::u16string caption, float minimum, float maximum, float value, int floatEdit)
{
    m_slider->SetCaption(std::move(caption));
    // Only the caption reaches a control here; the numbers wait for ApplyStyle. The output range
    // is reset to the same limits, so SetOutputRange has to come afterwards.
    m_rangeMinimum = m_outputMinimum = minimum;
    m_rangeMaximum = m_outputMaximum = maximum;
    // The marker value, or one outside the range, leaves the earlier default in place.
    if (value != kFancySliderKeepDefault && value >= minimum && value <= maximum)
        m_defaultValue = value;
    m_floatEdit = floatEdit;
}

int CFancySlider::SliderPageSize() const
{
    const int minimum = static_cast<int>(m_rangeMinimum), maximum = static_cast<int>(m_rangeMaximum);
    // A range across zero takes a tenth of its longer side: -100..100 gives 10, not 20. Other
    // ranges take a tenth of their length, so 0..255 gives 25.
    if (minimum < 0 && 0 < maximum)
        return std::max(maximum, -minimum) / 10;
    return (maximum - minimum) / 10;
}

void CFancySlider::ApplyStyle(int style, const SliderCacheRequest* recolour)
{
    m_styleId = style;
    m_style = GetFancySliderStyle(style);
    m_flat = style >= 31 ? 1 : 0;
    // A horizontal control is resized around its present centre and is 24 high whatever height the
    // style has. A vertical one keeps the geometry it was given.
    if (!m_style.vertical) {
        int w = m_style.width + (m_style.spin ? kSpinWidth : 0) + (m_style.edit ? kEditWidth : 0) +
                (m_style.framed && (m_style.edit || m_style.spin) ? 1 : 0);
        const QRect current = geometry();
        const QPoint centre(current.left() + current.width() / 2, current.top() + current.height() / 2);
        setGeometry(centre.x() - w / 2, centre.y() - 12, w, 24);
    }
    // The handle is made only once, so another style can be applied later to the same slider.
    if (!m_slider->GetSafeHwnd())
        m_slider->Create(u"", RECT{0, 0, width(), height()}, this, kSliderId);
    m_slider->setGeometry(0, 0, width(), height());
    m_slider->show();
    m_slider->SetBitmapChannel(m_style.channel, m_style.activeChannel, FALSE, 0, 0, 0, recolour);
    // The thumb's transparent colour is read from its pixel at 0, 0, while the channel is drawn
    // opaque.
    m_slider->SetBitmapThumb(m_style.thumb, m_style.activeThumb, TRUE, kKeyColorFromPoint, 0, 0);
    m_slider->SetShowValue(m_style.showsValue);
    m_slider->SetVertical(m_style.vertical);
    m_slider->SetDrawFocusRect(FALSE);
    m_slider->SetRange(static_cast<int>(m_rangeMinimum), static_cast<int>(m_rangeMaximum));
    m_slider->SetPageSize(SliderPageSize());
    if (m_step > 1)
        m_slider->SetScale(m_step, m_logScale);

    // The edit and spin of an earlier style are thrown away. Pointers to them become invalid, and
    // settings made on the edit, such as SetInvalidEntryWarning, must be made again after each
    // ApplyStyle.
    m_edit.reset();
    m_spin.reset();
    if (m_style.edit) {
        const QRect client = rect();
        const QRect editRect = m_style.vertical ? QRect(0, client.height() - 16, client.width(), 16)
                                                : QRect(m_style.width, 5, kEditWidth, 18);
        if (m_floatEdit)
            m_edit = std::make_unique<CAMSNumericEdit>(this, kEditId, 9, 4);
        else
            m_edit = std::make_unique<CAMSIntegerEdit>(this, kEditId, 9);
        m_edit->setGeometry(editRect);
        m_edit->setAlignment(m_style.vertical ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
        m_edit->SetRange(m_rangeMinimum, m_rangeMaximum);
        m_edit->ModifyFlags(CAMSEdit::OnKillFocus_Max, 0);
        m_edit->AllowNegative(m_rangeMinimum < 0);
        // The same grey is used by CFancySpinButtonCtrl and by the strip RenderBackground paints,
        // so the parts of a flat style look like one surface.
        if (m_flat)
            m_edit->SetBackgroundColor(0xF6F6F6);
        m_edit->installEventFilter(this);
        m_edit->show();
        if (m_style.spin) {
            const QRect spinRect = m_style.framed ? QRect(editRect.right() + 1, 1, kSpinWidth, 22)
                                                  : QRect(editRect.right() + 1, -1, kSpinWidth, 26);
            if (m_flat)
                m_spin = std::make_unique<CFancySpinButtonCtrl>(this, kSpinId, UDS_SETBUDDYINT);
            else
                m_spin = std::make_unique<CUpDownCtrl>(this, kSpinId, UDS_SETBUDDYINT);
            m_spin->setGeometry(spinRect);
            // The buddy must exist before this call, which is why the spin is built inside the
            // edit's branch: a style with a spin but no edit gets no spin.
            m_spin->SetBuddy(m_edit.get());
            m_spin->SetRange32(static_cast<int>(m_rangeMinimum), static_cast<int>(m_rangeMaximum));
            if (m_step > 1)
                m_spin->SetAccel({UDACCEL{0, static_cast<UINT>(m_step)}});
            m_spin->installEventFilter(this);
            m_spin->show();
        }
    }
    if (!m_style.vertical)
        m_slider->SetMargin(2, 3, 2, 0);
    else
        m_slider->SetMargin(0, 0, 0, 0);
    const int position = static_cast<int>(m_defaultValue);
    // Writing the edit's text raises EN_CHANGE, which leads to OnEditChanged; the flag makes that
    // return at once. The spin and edit take the position read back from the slider, so they show
    // what it accepted.
    m_syncing = true;
    m_slider->SetPos(position);
    if (m_spin)
        m_spin->SetPos32(m_slider->GetPos());
    if (m_edit)
        m_edit->SetWindowText(QString::number(m_slider->GetPos()).toStdU16String());
    m_syncing = false;
    // The starting position counts as already reported, so applying a style sends the parent
    // nothing.
    m_lastNotified = position;
    // The frame is closed only when no edit or spin stands to the right of the slider: style 37
    // passes a closed frame, style 35 an open one.
    m_slider->SetFrame(m_style.framed, m_style.framed && !m_style.edit && !m_style.spin);
    update();
}

void CFancySlider::SetRangeAndValue(float minimum, float maximum, float value, const std::u16string* caption)
{
    if (caption)
        m_slider->SetCaption(*caption);
    // Works on the live controls, unlike SetLabelAndRange. The output range is reset as well, and
    // the value becomes the default without a range check.
    m_rangeMinimum = m_outputMinimum = minimum;
    m_rangeMaximum = m_outputMaximum = maximum;
    m_defaultValue = value;
    m_slider->SetRange(static_cast<int>(minimum), static_cast<int>(maximum));
    m_slider->SetPageSize(SliderPageSize());
    if (m_edit) {
        m_edit->SetRange(minimum, maximum);
        m_edit->AllowNegative(minimum < 0);
    }
    if (m_spin)
        m_spin->SetRange32(static_cast<int>(minimum), static_cast<int>(maximum));
    SetValue(static_cast<int>(value));
    // Records the new value as reported, so a change made by the program does not come back to the
    // parent as a message.
    m_lastNotified = GetValue();
}

void CFancySlider::SetOutputRange(float minimum, float maximum)
{
    m_outputMinimum = minimum;
    m_outputMaximum = maximum;
}

int CFancySlider::GetValue()
{
    const int position = m_slider->GetPos();
    // With equal ranges the position is the value, with no rounding involved.
    if (m_outputMinimum == m_rangeMinimum && m_outputMaximum == m_rangeMaximum)
        return position;
    // An empty range would divide by zero in the mapping below.
    if (m_rangeMinimum == m_rangeMaximum)
        return 0;
    // Linear mapping, with halves rounded away from zero. For range 0..200 and output 0..100,
    // position 75 gives 75 * 100 / 200 = 37.5, returned as 38.
    const double mapped = m_outputMinimum + (position - static_cast<double>(m_rangeMinimum)) *
                                                (static_cast<double>(m_outputMaximum) - m_outputMinimum) /
                                                (static_cast<double>(m_rangeMaximum) - m_rangeMinimum);
    return static_cast<int>(std::round(mapped));
}

void CFancySlider::SetValue(int value)
{
    // std::clamp needs its limits in order, so a range set with the minimum above the maximum is
    // sorted first. The argument is a slider position, not an output value: with range 0..200 and
    // output 0..100, SetValue(75) makes GetValue answer 38. The parent is not notified.
    const int clamped = std::clamp(value, std::min(m_slider->GetRangeMin(), m_slider->GetRangeMax()),
                                   std::max(m_slider->GetRangeMin(), m_slider->GetRangeMax()));
    m_syncing = true;
    if (m_edit)
        m_edit->SetWindowText(QString::number(clamped).toStdU16String());
    m_slider->SetPos(clamped);
    if (m_spin)
        m_spin->SetPos32(clamped);
    m_syncing = false;
}

void CFancySlider::SetStep(int step, int logScale, BOOL apply)
{
    m_step = step;
    m_logScale = logScale;
    // Without apply, the step is only stored, and the next ApplyStyle passes it on if it is above
    // 1.
    if (apply && step > 1) {
        m_slider->SetScale(step, logScale);
        if (m_spin)
            m_spin->SetAccel({UDACCEL{0, static_cast<UINT>(step)}});
    }
}

namespace {

QSize FancyIdealSize(const FancySliderStyle& style)
{
    int w = style.width;
    int h = style.height;
    // These additions match the width ApplyStyle sets. The height is the style's own, though, so
    // style 38 answers 17 while the applied control is 24 high.
    if (!style.vertical && style.edit)
        w += CFancySlider::kEditWidth + (style.framed ? 1 : 0);
    if (!style.vertical && style.spin)
        w += CFancySlider::kSpinWidth;
    // A vertical style has its edit below the channel, 16 pixels high, so 35 becomes 51.
    if (style.vertical && style.edit)
        h += 16;
    return {w, h};
}

} // namespace

QSize CFancySlider::GetIdealSize() const
{
    return FancyIdealSize(m_style);
}

QSize CFancySlider::IdealSizeOfStyle(int style)
{
    return FancyIdealSize(GetFancySliderStyle(style));
}

void CFancySlider::ResetToDefault()
{
    SetValue(static_cast<int>(m_defaultValue));
    // Sent directly instead of through Notify, so the parent hears of a reset even when the value
    // was already the default.
    if (m_notify) {
        SendToParent(kFancySliderChanged, 0);
        m_lastNotified = GetValue();
    }
}

void CFancySlider::SetValueText(std::function<std::u16string(int position)> text)
{
    m_slider->SetValueText(std::move(text));
    m_slider->update();
}

void CFancySlider::SetCaptionDivisor(int divisor)
{
    m_slider->SetValueDivisor(divisor);
    m_slider->update();
}

void CFancySlider::SetThumbActive(int active)
{
    if (m_slider->GetForceActiveThumb() != active) {
        m_slider->SetForceActiveThumb(active);
        m_slider->update();
    }
}

int CFancySlider::IsThumbActive() const
{
    return m_slider->GetForceActiveThumb();
}

void CFancySlider::ReloadChannelBitmaps(const SliderCacheRequest* recolour)
{
    // Only the channel images are replaced; thumb, range and position stay as they are, so this
    // can be called on a slider in use.
    m_slider->SetBitmapChannel(m_style.channel, m_style.activeChannel, FALSE, 0, 0, 0, recolour);
}

void CFancySlider::SetInvalidEntryWarning(BOOL warn)
{
    // Styles without an edit have nothing to warn about, and the call has no effect.
    if (!m_edit)
        return;
    const UINT warning = CAMSEdit::OnKillFocus_Beep_IfInvalid | CAMSEdit::OnKillFocus_SetFocus_IfInvalid;
    if (warn)
        m_edit->ModifyFlags(warning, 0);
    else
        m_edit->ModifyFlags(0, warning);
}

int CFancySlider::IsAltHeld() const
{
    // The high bit of GetKeyState means the key is down. The answer is 0 whenever Alt reporting is
    // switched off, even while the key is held.
    return m_altNotify && (GetKeyState(VK_MENU) & 0x8000) ? 1 : 0;
}

int CFancySlider::HasFocus() const
{
    return m_slider->hasFocus() || (m_edit && m_edit->hasFocus()) || (m_spin && m_spin->hasFocus()) ? 1 : 0;
}

void CFancySlider::SetReportMouseMoves(int report, int value)
{
    m_reportMouseMoves = report;
    m_mouseMoveValue = value;
}

void CFancySlider::SetReportButtonUp(int report, int value)
{
    m_reportButtonUp = report;
    m_buttonUpValue = value;
}

void CFancySlider::SendToParent(UINT message, LPARAM lParam)
{
    // wParam carries this window's handle, by which a parent with several sliders finds the
    // sender, as CDlgPopupSliders does.
    SendMessageW(orquil::widgets::HandleFromWidget(parentWidget()), message, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                 lParam);
}

void CFancySlider::Notify()
{
    if (!m_notify)
        return;
    // The mapped value is compared, not the position. With range 0..200 and output 0..100, moving
    // from 75 to 76 gives 38 both times and sends nothing.
    const int value = GetValue();
    if (value == m_lastNotified)
        return;
    SendToParent(kFancySliderChanged, 0);
    m_lastNotified = value;
}

void CFancySlider::SyncSpinAndEdit(bool writeEdit)
{
    const int position = m_slider->GetPos();
    // A spin already at the slider's position means the parts agree, and the edit is left
    // untouched. Without a spin there is nothing to compare, so the edit is written every time it
    // is asked for.
    const bool spinDiffers = !m_spin || m_spin->GetPos32() != position;
    if (!spinDiffers)
        return;
    m_syncing = true;
    if (m_spin)
        m_spin->SetPos32(position);
    if (writeEdit && m_edit)
        m_edit->SetWindowText(QString::number(position).toStdU16String());
    m_syncing = false;
}

void CFancySlider::MoveSliderBy(int steps)
{
    m_slider->SetPos(m_slider->GetPos() + steps);
    SyncSpinAndEdit(true);
    Notify();
}

void CFancySlider::OnEditChanged()
{
    // Text written by the slider's own code arrives here too and must not move the slider again.
    if (m_syncing || !m_edit)
        return;
    const auto value = FancyEditInteger(QString::fromStdU16String(m_edit->GetWindowText()));
    // Entries below the minimum are left alone while typing: they may be the start of a valid one.
    if (!value || *value == m_slider->GetPos() || *value < m_slider->GetRangeMin())
        return;
    // The edit's text isn't rewritten, which would disturb the typing. With a minimum of 10,
    // typing 25 does nothing at "2" and moves the slider at "25".
    m_slider->SetPos(*value);
    if (m_spin && m_spin->GetPos32() != m_slider->GetPos()) {
        m_syncing = true;
        m_spin->SetPos32(m_slider->GetPos());
        m_syncing = false;
    }
    Notify();
}

BOOL CFancySlider::PreTranslateMessage(MSG* message, bool autoRepeat)
{
    if (!message)
        return FALSE;
    switch (message->message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        // Press, release and menu request are all consumed when right-click reset is on, so no
        // context menu opens over the slider.
        if (m_resetOnRightClick) {
            ResetToDefault();
            return TRUE;
        }
        return FALSE;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Holding Alt reports the first press and the release but not the repeats between them.
        // The message doesn't say which it was; the parent can ask IsAltHeld.
        if (static_cast<int>(message->wParam) == VK_MENU && m_altNotify && m_notify &&
            (message->message == WM_SYSKEYUP || !autoRepeat)) {
            SendToParent(kFancySliderAlt, 0);
            return TRUE;
        }
        return FALSE;
    case WM_KEYDOWN:
        // Escape is reported but not consumed, so it still reaches the part that has the focus.
        if (static_cast<int>(message->wParam) == VK_ESCAPE)
            SendToParent(kFancySliderEscape, 0);
        return FALSE;
    case WM_LBUTTONUP:
        if (m_reportButtonUp)
            SendToParent(kFancySliderButtonUp, m_buttonUpValue);
        return FALSE;
    default: return FALSE;
    }
}

bool CFancySlider::eventFilter(QObject* watched, QEvent* event)
{
    // A message number of 0 means the event has no counterpart here and goes straight to the base
    // class.
    MSG message{GetSafeHwnd(), 0, 0, 0};
    bool autoRepeat = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool press = event->type() == QEvent::MouseButtonPress;
        // A left press is not translated; only its release is of interest, for the button-up
        // report.
        if (mouse->button() == Qt::RightButton)
            message.message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (mouse->button() == Qt::LeftButton && !press)
            message.message = WM_LBUTTONUP;
        break;
    }
    case QEvent::ContextMenu: message.message = WM_CONTEXTMENU; break;
    case QEvent::MouseMove:
        // The parts take their own moves; resting on any of them is resting on the slider.
        if (watched != this && m_reportMouseMoves)
            SendToParent(kFancySliderMouseMove, m_mouseMoveValue);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key a part leaves unused travels on to this window: it was seen at the part already.
        if (watched == this && QApplication::focusWidget() != this)
            break;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press = event->type() == QEvent::KeyPress;
        autoRepeat = key->isAutoRepeat();
        if (key->key() == Qt::Key_Alt) {
            // A release that is part of a key repeat is no release.
            if (!press && autoRepeat)
                return true;
            message.message = press ? WM_SYSKEYDOWN : WM_SYSKEYUP;
            message.wParam = VK_MENU;
        } else if (press && key->key() == Qt::Key_Escape) {
            message.message = WM_KEYDOWN;
            message.wParam = VK_ESCAPE;
        }
        break;
    }
    default: break;
    }
    // Returning true stops the event before the watched part sees it.
    if (message.message != 0 && PreTranslateMessage(&message, autoRepeat))
        return true;
    return CWnd::eventFilter(watched, event);
}

LRESULT CFancySlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kBitmapSliderMoved:
        // A zero wParam leaves the edit's text alone and updates only the spin.
        SyncSpinAndEdit(wParam != 0);
        Notify();
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // UDN_DELTAPOS arrives before the spin moves, with its present position and the intended
        // change: 40 and 1 put the slider at 41. When the edit's text then changes to 41,
        // OnEditChanged finds the slider there already and stops.
        if (header && header->code == UDN_DELTAPOS && m_spin && header->hwndFrom == m_spin->GetSafeHwnd()) {
            const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
            m_slider->SetPos(change->iPos + change->iDelta);
            Notify();
        }
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE)
            OnEditChanged();
        return 0;
    case WM_MOUSEWHEEL: {
        // The upper word must be read as signed. One notch backwards is 0xFF88, which is -120 as a
        // SHORT and gives -1 step; unsigned it would give 545. With Shift and a page size of 25
        // the same notch moves by -25.
        int steps = static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA;
        if (LOWORD(wParam) & MK_SHIFT)
            steps *= m_slider->GetPageSize();
        MoveSliderBy(steps);
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        const int x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
        // The right-hand stretch as wide as the edit is not part of the channel, so clicks there
        // do not move the thumb. Others are passed on with lParam unchanged, which works because
        // the slider sits at 0, 0 of this window.
        if (HorizontalWithEdit() && m_edit && x > width() - m_edit->width())
            return 0;
        return m_slider->WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    }
    case WM_MOUSEMOVE:
        m_tracking = 1;
        if (m_reportMouseMoves)
            SendToParent(kFancySliderMouseMove, m_mouseMoveValue);
        return 0;
    case WM_MOUSELEAVE: m_tracking = 0; return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CFancySlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        const bool enabled = isEnabled();
        // CBitmapSlider keeps an enabled flag of its own, so it is told through Enable, while the
        // edit and spin use Qt's state.
        m_slider->Enable(enabled);
        if (m_edit)
            m_edit->setEnabled(enabled);
        if (m_spin)
            m_spin->setEnabled(enabled);
        update();
    }
    CWnd::changeEvent(event);
}

void CFancySlider::focusInEvent(QFocusEvent* event)
{
    // Focus given to the control as a whole goes on to the edit, with its text selected so that
    // typing replaces it.
    if (m_edit) {
        m_edit->setFocus();
        m_edit->selectAll();
    }
    CWnd::focusInEvent(event);
}

QImage CFancySlider::RenderBackground()
{
    // 0 stands for a colour not yet taken. Once a parent colour other than black is stored, it is
    // kept, and later palette changes in the parent aren't followed.
    if (m_background == 0 && parentWidget()) {
        const QColor sampled = parentWidget()->palette().color(QPalette::Window);
        m_background = sampled.isValid() ? RGB(static_cast<BYTE>(sampled.red()), static_cast<BYTE>(sampled.green()),
                                               static_cast<BYTE>(sampled.blue()))
                                         : 0;
    }
    // At least one pixel each way, because a QImage of zero size is null and can't be painted on.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    if (m_background != 0)
        painter.fillRect(image.rect(), FancyColor(m_background));
    if (HorizontalWithEdit() && m_edit) {
        const bool enabled = m_edit->isEnabled();
        const QColor strip = m_flat    ? QColor(0xF6, 0xF6, 0xF6)
                             : enabled ? palette().color(QPalette::Base)
                                       : palette().color(QPalette::Button);
        // ApplyStyle places the edit 5 pixels down, so the strip above it is filled in a colour
        // chosen to match the edit's state.
        painter.fillRect(QRect(m_style.width, 0, m_edit->width(), 5), strip);
        if (enabled) {
            // The line along the top ends before the spin and the frame's right edge.
            int right = width() - (m_style.framed ? 1 : 0) - (m_style.spin ? kSpinWidth : 0);
            painter.setPen(QPen(FancyColor(0xFFBCB7), 0));
            painter.drawLine(0, 0, right - 1, 0);
        }
    }
    // Drawn last so that the frame covers the ends of the line and the strip.
    if (m_style.framed) {
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    return image;
}

void CFancySlider::OnPaint(CDC* dc)
{
    // Only the background is painted here, as the slider, edit and spin are child widgets that
    // paint themselves. Without a device context or painter nothing is drawn.
    if (QPainter* painter = dc ? dc->GetPainter() : nullptr)
        painter->drawImage(0, 0, RenderBackground());
}
