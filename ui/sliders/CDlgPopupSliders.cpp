/*
 * Builds a stack of CFancySlider rows in a frameless pop-up and passes what happens in it to the
 * owner as messages. The constructor only copies the row data; the first ShowAt creates the window
 * and the sliders, then sizes the pop-up around them. A slider reports to WindowProc, which sends
 * the value on under the id the owner chose. Keys enter through event, where Escape and Return
 * become commands and the keys with a virtual code go to the owner. The ways of closing meet in
 * End, whose m_ending flag lets just the first of them count.
 */
#include "ui/sliders/CDlgPopupSliders.h"

#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPopupMargin = 7;
constexpr int kPopupGap = 4;
constexpr int kPopupFrame = 3; // the dialog frame width and height

/// The virtual key of a Qt key for the owner's key handlers; 0 when it has none.
int PopupVirtualKey(const QKeyEvent* event)
{
    const int key = event->key();
    // Qt numbers the letters and digits consecutively, as the virtual keys do, so an offset is
    // enough: Key_C gives 'A' + 2, or 0x43.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    default: return 0;
    }
}

} // namespace

CDlgPopupSliders::CDlgPopupSliders(CWnd* owner, int tag, int count, const std::u16string* labels, const int* sliderIds,
                                   const int* minimums, const int* maximums, const int* startValues, const int* styles)
    : CWnd(owner, Qt::Popup), m_owner(owner), m_tag(tag), m_count(std::clamp(count, 1, kMaxSliders))
{
    // m_count is already clamped to 1..10 here, so the loop stays inside the fixed arrays. Each
    // source array may be null on its own; one that is given must hold at least m_count entries.
    for (int i = 0; i < m_count; ++i) {
        m_labels[i] = labels ? labels[i] : std::u16string();
        m_sliderIds[i] = sliderIds ? sliderIds[i] : kFirstSliderId + i;
        m_minimums[i] = minimums ? minimums[i] : 0;
        m_maximums[i] = maximums ? maximums[i] : 100;
        m_startValues[i] = startValues ? startValues[i] : 0;
        m_styles[i] = styles ? styles[i] : kDefaultStyle;
    }
}

CDlgPopupSliders::~CDlgPopupSliders()
{
    // The sliders are children of this widget but owned by the unique_ptrs, so they go first,
    // while the pop-up's window still exists.
    for (auto& slider : m_sliders)
        slider.reset();
    DestroyHandle();
}

void CDlgPopupSliders::OnInitDialog()
{
    // The rows stand where a dialog template would put them: under each other, one gap apart.
    const int rowHeight = CFancySlider::IdealSizeOfStyle(m_styles[0]).height();
    // All rows use the row height of the first style. With style 35, 24 high, the tops are 3 + 7 =
    // 10, then 38, then 66.
    for (int i = 0; i < m_count; ++i) {
        const QSize own = CFancySlider::IdealSizeOfStyle(m_styles[i]);
        const int left = kPopupFrame + kPopupMargin, top = kPopupFrame + kPopupMargin + i * (rowHeight + kPopupGap);
        auto slider = std::make_unique<CFancySlider>(this);
        slider->Create(u"CFancySlider", RECT{left, top, left + own.width(), top + own.height()}, this,
                       kFirstSliderId + i);
        // The range and start value must be set before ApplyStyle, which reads them to set up the
        // slider, the edit and the spin. The child id given to Create is internal; the owner hears
        // the id from m_sliderIds.
        slider->SetLabelAndRange(m_labels[i], static_cast<float>(m_minimums[i]), static_cast<float>(m_maximums[i]),
                                 static_cast<float>(m_startValues[i]), 0);
        slider->ApplyStyle(m_styles[i]);
        m_sliders[i] = std::move(slider);
    }
}

BOOL CDlgPopupSliders::ShowAt(POINT point)
{
    if (!GetSafeHwnd() && !CreateHandle(u"", {}, this))
        return FALSE;
    // The rows are built once; a later call finds them in place and only measures, shows and
    // moves.
    if (!m_sliders[0])
        OnInitDialog();
    const QSize ideal = m_sliders[0]->GetIdealSize();
    const QRect first = m_sliders[0]->geometry();
    const int gap = m_count >= 2 ? m_sliders[1]->geometry().top() - (first.bottom() + 1) : 0;
    for (int i = 0; i < m_count; ++i)
        m_sliders[i]->show();
    // The first slider's offset is used as the margin on both sides. Two rows of style 35 start at
    // 10 and 38, so the gap is 38 - 34 = 4 and the height 2 * 24 + 4 + 2 * 10 = 72.
    const int w = ideal.width() + 2 * first.left();
    const int h = ideal.height() * m_count + gap * (m_count - 1) + 2 * first.top();
    setGeometry(point.x, point.y, w, h);
    show();
    return TRUE;
}

void CDlgPopupSliders::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_owner && m_owner->GetSafeHwnd())
        SendMessageW(m_owner->GetSafeHwnd(), message, wParam, lParam);
}

void CDlgPopupSliders::End(int result, bool tellOnlyWhenVisible)
{
    // The owner learns of the end exactly once, whatever closes the pop-up first.
    if (m_ending)
        return;
    // Visibility has to be read before hide(), or a close on lost activation could never be
    // reported.
    const bool wasVisible = isVisible();
    // Set before hide(), because hiding raises a Hide event whose handler would otherwise call End
    // again with IDOK.
    m_ending = true;
    m_result = result;
    hide();
    if (!tellOnlyWhenVisible || wasVisible)
        SendToOwner(PSN_CLOSED, static_cast<WPARAM>(m_tag), result == IDOK ? 1 : 2);
}

void CDlgPopupSliders::Cancel()
{
    End(IDCANCEL, false);
}

LRESULT CDlgPopupSliders::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kFancySliderChanged: {
        const auto from = reinterpret_cast<HWND>(wParam);
        // The sender is found by its window handle, and the owner gets its own id with the value
        // from GetValue, which is already mapped to the output range.
        for (int i = 0; i < m_count; ++i) {
            if (m_sliders[i] && from && m_sliders[i]->GetSafeHwnd() == from) {
                SendToOwner(PSN_SLIDERCHANGED, static_cast<WPARAM>(m_sliderIds[i]), m_sliders[i]->GetValue());
                break;
            }
        }
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            End(IDOK, false);
        else if (LOWORD(wParam) == IDCANCEL)
            End(IDCANCEL, false);
        return 0;
    case PSM_CANCEL: End(IDCANCEL, false); return 0;
    case WM_ACTIVATE:
        // Passing true keeps the owner uninformed when a pop-up that isn't on screen loses the
        // activation.
        if (LOWORD(wParam) == WA_INACTIVE)
            End(IDOK, true);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (m_owner && m_owner->GetSafeHwnd())
            SendMessageW(m_owner->GetSafeHwnd(), message, wParam, lParam);
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

bool CDlgPopupSliders::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool press = e->type() == QEvent::KeyPress;
        if (press && key->key() == Qt::Key_Escape) {
            WindowProc(WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        if (press && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            WindowProc(WM_COMMAND, IDOK, 0);
            return true;
        }
        // Keys without a virtual code are not sent, yet they are consumed like the rest, so no key
        // press or release reaches the base class from here.
        if (const int vk = PopupVirtualKey(key))
            WindowProc(press ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), 1);
        return true;
    }
    case QEvent::Hide:
        // A pop-up hidden from outside (a click elsewhere) has lost the activation.
        if (!m_ending)
            End(IDOK, false);
        break;
    default: break;
    }
    return CWnd::event(e);
}

void CDlgPopupSliders::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().dark().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
