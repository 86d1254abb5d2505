/*
 * Builds a filter page's window, keeps its scroll position and directs its keys, colours and tool
 * events. LoadTemplate puts the presets bar and the derived page's controls on an inner widget;
 * OnInitDialog then needs those children in place to colour them and hook their keys. Scrolling
 * moves that inner widget inside the surface and tells the listener. Key events pass from
 * eventFilter through TakeKey to FilterKey, which acts on the host or its view. The host pointer
 * is shared by nearly all of this, is not owned, and may be null.
 */
#include "edit/pages/CTabFilterPage.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditViewTool.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/CMultiEditViewTool.h"

#include "core/vocabulary/EditVocabulary.h"
#include "edit/pages/CPresetControlsDialog.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "platform/widgets/CWnd.h"
#include "edit/CTabCtrlSetColors.h"
#include "ui/ColorSchemes.h"
#include "ui/CtlColor.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/SliderCommon.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Windows virtual key codes. A letter's code is its upper-case ASCII value, so B is 0x42. The
// keypad operators have codes of their own, apart from 0xBB and 0xBD on the main keys, which is
// why VirtualKeyOf looks at the keypad modifier.
constexpr int kKeyB = 0x42;
constexpr int kKeyE = 0x45;
constexpr int kKeyG = 0x47;
constexpr int kKeyS = 0x53;
constexpr int kKeyY = 0x59;
constexpr int kKeyZ = 0x5A;
constexpr int kKeySpace = 0x20;
constexpr int kKeyDelete = 0x2E;
constexpr int kKeyMultiply = 0x6A;
constexpr int kKeyAdd = 0x6B;
constexpr int kKeySubtract = 0x6D;
constexpr int kKeyDivide = 0x6F;
constexpr int kKeyF11 = 0x7A;
constexpr int kKeyNumpad5 = 0x65;
constexpr int kKeyEquals = 0xBB;
constexpr int kKeyMinus = 0xBD;

/// The surface the controls sit on: it has a handle, so the controls' messages reach the page.
class CPageSurface : public CWnd {
public:
    // The page pointer is stored before Create runs, so a message sent during creation already
    // finds it. The 10 x 10 rectangle is only a start: the layout or LoadTemplate sets the real
    // size.
    CPageSurface(QWidget* parent, CTabFilterPage* page) : CWnd(parent), m_page(page)
    {
        Create(u"", RECT{0, 0, 10, 10}, parent, 0);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Colour questions are answered before OnPageMessage sees anything, because their result
        // is a brush that must go back to the control; a handled page message can only return 0.
        if (m_page && (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC ||
                       message == orquil::sliders::kCtlColorBtnMessage))
            return m_page->AnswerControlColors(message, wParam);
        if (m_page && m_page->OnPageMessage(message, wParam, lParam))
            return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CTabFilterPage* m_page;
};

/// The virtual key of a key event, keypad keys told apart.
int VirtualKeyOf(const QKeyEvent* event)
{
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    // Main-row plus and equals share one code, so both end as view command 4, with or without
    // Shift.
    case Qt::Key_Plus: return keypad ? kKeyAdd : kKeyEquals;
    case Qt::Key_Equal: return kKeyEquals;
    case Qt::Key_Minus: return keypad ? kKeySubtract : kKeyMinus;
    case Qt::Key_Asterisk: return keypad ? kKeyMultiply : 0;
    case Qt::Key_Slash: return keypad ? kKeyDivide : 0;
    case Qt::Key_5: return keypad ? kKeyNumpad5 : 0x35;
    case Qt::Key_F11: return kKeyF11;
    case Qt::Key_Delete: return kKeyDelete;
    case Qt::Key_Space: return kKeySpace;
    default: return orquil::widgets::VirtualKeyFromQtKey(event->key());
    }
}

// A null widget counts as no edit, since qobject_cast of null gives null. Spin boxes are tested as
// well as line edits because the box itself holds the focus for its inner line edit.
bool IsEditWidget(const QWidget* widget)
{
    // The bubble's text box too: a space or a plus typed there is text.
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

} // namespace

// A virtual call here would reach only the base UsesPresets, so the bar object exists for each
// page and LoadTemplate decides whether it gets a parent and controls.
CTabFilterPage::CTabFilterPage(int templateId, QWidget* parent)
    : CDialog(templateId, parent), m_presets(std::make_unique<CPresetControlsDialog>())
{
}

CTabFilterPage::~CTabFilterPage()
{
    // The bar has two owners once it is parented: the unique_ptr and the Qt parent. Taking it out
    // of the parent before the reset leaves a single deletion. DetachFromTool still calls the
    // host, so the host must be alive here or have been cleared with SetHost(nullptr).
    if (m_presets)
        m_presets->ClearEntries();
    // The bar's window is a child of the page and goes with it; the object goes here.
    if (m_presets && m_presets->parent())
        m_presets->setParent(nullptr);
    m_presets.reset();
    DetachFromTool();
}

BOOL CTabFilterPage::CreatePage(QWidget* parent)
{
    return Create(parent) ? TRUE : FALSE;
}

std::unique_ptr<QDialog> CTabFilterPage::LoadTemplate()
{
    auto content = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(content.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_surface = new CPageSurface(content.get(), this);
    layout->addWidget(m_surface);
    // The surface stays put and clips; this inner widget carries the bar and the controls and is
    // what scrolling moves, to y = -m_scrollPos.
    m_inner = new QWidget(m_surface);
    int top = 0;
    if (UsesPresets()) {
        // The bar is set up before the controls because its height fixes where they start: a bar
        // 28 high puts them at 32.
        m_presets->SetSchemeColors(UsesSchemeColors());
        m_presets->setParent(m_inner);
        m_presets->SetOwnerPage(this);
        m_presets->CreateBar();
        top = m_presets->height() + 4;
    }
    auto* controls = new CPageSurface(m_inner, this);
    const int height = std::max(1, BuildControls(controls));
    // childrenRect().right() is the last pixel column covered, not one past it. A control at x = 7
    // and 280 wide gives 286, so the width is 294; narrower content is widened to 260.
    const int width = std::max(controls->childrenRect().right() + 8, 260);
    controls->setGeometry(0, top, width, height);
    // Centring has to wait until BuildControls has settled the width. With a width of 294 a bar of
    // 200 sits at x = 47; a bar wider than the page starts at 0 rather than at a negative x.
    if (UsesPresets())
        m_presets->move(std::max(0, (width - m_presets->width()) / 2), 0);
    m_contentHeight = top + height;
    m_inner->setGeometry(0, 0, width, m_contentHeight);
    content->resize(width, m_contentHeight);
    return content;
}

COLORREF CTabFilterPage::GetBackgroundColor() const
{
    // Until the scheme tables are built the widget's palette answers, so the colour can be asked
    // for at any time. After OnInitDialog has applied the scheme, both sources give the tab
    // colour.
    const bool scheme = UsesSchemeColors() && AreSchemeTablesBuilt();
    const QColor color = scheme ? EditTabColors::FromCurrentScheme().tab : palette().color(QPalette::Window);
    return RGB(color.red(), color.green(), color.blue());
}

COLORREF CTabFilterPage::GetTextColor() const
{
    const bool scheme = UsesSchemeColors() && AreSchemeTablesBuilt();
    const QColor color = scheme ? EditTabColors::FromCurrentScheme().text : palette().color(QPalette::WindowText);
    return RGB(color.red(), color.green(), color.blue());
}

LRESULT CTabFilterPage::AnswerControlColors(UINT message, WPARAM wParam)
{
    const COLORREF back = GetBackgroundColor();
    // For edit, dialog and static messages wParam must be the address of a CtlColorAnswer, which
    // is filled in place. The button message does not carry one, so it gets just the brush.
    if (message != orquil::sliders::kCtlColorBtnMessage && wParam) {
        auto* answer = reinterpret_cast<orquil::ui::CtlColorAnswer*>(wParam);
        answer->textColor = GetTextColor();
        answer->backColor = back;
    }
    return orquil::ui::MakeCtlColorBrush(back);
}

BOOL CTabFilterPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The palette is set once, here, and LoadTemplate passes the flag to the bar once too, so
    // SetSchemeColors has to be called before the page is created to colour everything alike.
    if (UsesSchemeColors() && AreSchemeTablesBuilt()) {
        // The Qt controls of the page take the scheme's panel colours too; edits keep their own.
        const EditTabColors scheme = EditTabColors::FromCurrentScheme();
        QPalette colors = palette();
        colors.setColor(QPalette::Window, scheme.tab);
        colors.setColor(QPalette::WindowText, scheme.text);
        colors.setColor(QPalette::Button, scheme.inactive);
        colors.setColor(QPalette::ButtonText, scheme.text);
        colors.setColor(QPalette::Base, scheme.panel);
        colors.setColor(QPalette::Text, scheme.text);
        setPalette(colors);
        // A child widget does not paint its Window colour by itself; without this the parent would
        // show through.
        setAutoFillBackground(true);
    }
    InstallKeyFilter();
    m_scrollPos = 0;
    UpdateScrollRange();
    return TRUE;
}

// Covers the children that exist at the time of the call, at any depth. Controls added later need
// another call; repeating it is harmless, as Qt keeps one installation per filter and object.
void CTabFilterPage::InstallKeyFilter()
{
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CTabFilterPage::SetXMLParameterString(const PresetEntry&, int) {}

// Variant 0 stores the full parameter text, any other variant the compare text. The two are the
// same unless a page overrides GetXMLCompareString.
BOOL CTabFilterPage::FillPresetEntry(PresetEntry& entry, int variant)
{
    if (variant == 0)
        GetXMLParameterString(entry.text);
    else
        GetXMLCompareString(entry.text);
    return TRUE;
}

BOOL CTabFilterPage::StoreParameters(IDefaultConfigListSet&)
{
    return FALSE;
}

// The answer is the bar's selection state, or -1 for a page without presets.
int CTabFilterPage::PrepareRender()
{
    if (UsesPresets() && m_presets)
        return m_presets->EnsureSelectionState();
    return -1;
}

void CTabFilterPage::RememberRenderKey(int numerator, int denominator, const RECT& rect, int pixelFormat)
{
    m_keyNumerator = numerator;
    m_keyDenominator = denominator;
    m_keyRect = rect;
    m_keyFormat = pixelFormat;
}

// RECT has no comparison of its own, so its sides are compared one by one. ForgetRenderKey stores
// zeros, which no request with a non-zero denominator can match.
bool CTabFilterPage::IsSameRenderKey(int numerator, int denominator, const RECT& rect, int pixelFormat) const
{
    return numerator == m_keyNumerator && denominator == m_keyDenominator && rect.left == m_keyRect.left &&
           rect.top == m_keyRect.top && rect.right == m_keyRect.right && rect.bottom == m_keyRect.bottom &&
           pixelFormat == m_keyFormat;
}

bool CTabFilterPage::SupportsImageFormat(int pixelFormat) const
{
    return IsEditOperationAvailable(GetPageKind(), pixelFormat) != 0;
}

void CTabFilterPage::RefreshPreview()
{
    if (m_host)
        m_host->RequestPreview(0, 1, 1, 0);
}

void CTabFilterPage::DetachFromTool()
{
    // The view tool is the session's and may outlive the page: it must not report to it any more.
    if (m_host)
        if (CEditViewTool* tool = m_host->GetViewTool())
            tool->Detach(this);
}

void CTabFilterPage::OnNotify(int code, void* data)
{
    // The readout beside the eyedropper shows the sample the page is handed, picked or hovered.
    if ((code == CColorSelectTool::kDragSample || code == CColorSelectTool::kHoverSample) && data && m_host)
        if (auto* picker = dynamic_cast<CColorSelectTool*>(m_host->GetViewTool()))
            if (picker->GetSampleDepth() == 3) {
                // For these two codes data must point to a ColorSample; the cast does not check
                // it. The readout is set before OnToolNotify, so a page reacting to the sample
                // finds it up to date.
                const auto* sample = static_cast<const ColorSample*>(data);
                picker->SetValues(sample->Red(), sample->Green(), sample->Blue());
            }
    OnToolNotify(code, data);
}

void CTabFilterPage::AskForColourPicker(int mode)
{
    if (m_host)
        if (CEditViewTool* tool = m_host->SetViewTool(kColourPickerTool)) {
            tool->Attach(this);
            tool->SetMode(mode);
        }
}

void CTabFilterPage::CloseColourPicker()
{
    // Detaching comes first because it finds the tool through GetViewTool, which may not lead to
    // it once SetViewTool(-1) has run.
    DetachFromTool();
    if (m_host && m_host->GetViewTool())
        m_host->SetViewTool(-1);
}

void CTabFilterPage::FitSlider(CFancySlider* slider)
{
    if (!slider)
        return;
    const QSize size = slider->GetIdealSize();
    slider->setGeometry(7, slider->y(), size.width(), size.height());
}

// ---- scrolling ----

void CTabFilterPage::UpdateScrollRange()
{
    if (FillsSheet())
        return;
    const int old = m_scrollPos;
    m_visibleHeight = height();
    // Keeps the bottom edge filled when the page grows. With content 500 high and position 200, a
    // height of 350 pulls the position back to 150; a height of 600 gives -100, which becomes 0.
    int position = std::min(m_scrollPos, m_contentHeight - m_visibleHeight);
    if (position < 1)
        position = 0;
    m_scrollPos = position;
    if (old != m_scrollPos && m_inner)
        m_inner->move(0, -m_scrollPos);
    // Called even when the position stayed the same, since the visible height may have changed.
    if (m_scrollListener)
        m_scrollListener();
}

void CTabFilterPage::ResetScroll()
{
    ScrollTo(0);
}

void CTabFilterPage::ScrollTo(int position)
{
    // The upper limit is negative when the content is shorter than the page; taking the maximum
    // with 0 last turns that into 0.
    position = std::max(0, std::min(position, m_contentHeight - m_visibleHeight));
    // A listener that sets a scroll bar may cause the same position to be sent back; the exchange
    // ends here.
    if (position == m_scrollPos)
        return;
    m_scrollPos = position;
    if (m_inner)
        m_inner->move(0, -m_scrollPos);
    if (m_scrollListener)
        m_scrollListener();
}

void CTabFilterPage::ScrollByWheel(int delta)
{
    // A positive delta moves towards the top: 240 takes 8 pixels off the position, -120 adds 4.
    ScrollTo(m_scrollPos - (delta / WHEEL_DELTA) * 4);
}

void CTabFilterPage::ScrollByCode(int code, int position)
{
    // Targets may lie outside the range, as ScrollTo limits them. With content 1000, height 300
    // and position 600, a page down asks for 900 and gets 700. An unknown code leaves the target
    // where it is, so nothing moves.
    int target = m_scrollPos;
    switch (code) {
    case SB_LINEUP: target -= 4; break;
    case SB_LINEDOWN: target += 4; break;
    case SB_PAGEUP: target -= m_visibleHeight; break;
    case SB_PAGEDOWN: target += m_visibleHeight; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = position; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = m_contentHeight - m_visibleHeight; break;
    default: break;
    }
    ScrollTo(target);
}

void CTabFilterPage::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    UpdateScrollRange();
}

void CTabFilterPage::wheelEvent(QWheelEvent* event)
{
    ScrollByWheel(event->angleDelta().y());
    event->accept();
}

void CTabFilterPage::paintEvent(QPaintEvent* event)
{
    // The sheet mirrors the scroll state when it changes (UpdateScrollRange, ScrollTo), not from
    // here: moving its scroll bar inside a paint would paint again.
    CDialog::paintEvent(event);
}

// ---- keyboard ----

bool CTabFilterPage::FilterKey(bool down, int vk, bool ctrl, bool shift, bool autoRepeat, bool focusInEdit)
{
    if (down && !ctrl && !shift) {
        // HoldViewTab gets 0 on the press and 1 on the release. When the host declines the press,
        // the key goes on to the tests below.
        if (vk == kKeyZ && m_host && m_host->HoldViewTab(0))
            return true;
        if (vk == kKeyE && UsesClippingKey()) {
            // Repeats are consumed without a new request, so holding the key renders once.
            if (autoRepeat)
                return true;
            if (m_host) {
                // The hint is set before the preview is requested, because a page reads it through
                // IsClippingKeyHeld while rendering.
                m_host->SetRenderHint(1);
                m_host->RequestPreview(1, 1, 1, 0);
            }
            return true;
        }
        // The mask keys: S shows the mask while held, B and G toggle the panel's mask buttons. A
        // letter typed into an edit box stays a letter.
        if (m_host && !autoRepeat && !focusInEdit) {
            // State 3 reports the press, state 4 in the release part below reports the end of the
            // hold.
            if (vk == kKeyS && m_host->NotifyKeyState(3, GetActiveMaskIndex()))
                return true;
            if (vk == kKeyB && m_host->ToggleMaskButtonB())
                return true;
            if (vk == kKeyG && m_host->ToggleMaskButtonG())
                return true;
        }
        // Space held over the picture: the hand, whatever tool is on the view. Its repeats are
        // swallowed too, or they would press the button with the focus.
        if (vk == kKeySpace && !focusInEdit && m_host) {
            if (CEditDIBView* view = m_host->GetEditView(); view && view->OnPanKey(true))
                return true;
        }
    }
    if (down && m_host) {
        if (ctrl && !shift) {
            // Ctrl+Z and Ctrl+Y are consumed even with no step left, so they do not reach the
            // focused control, edit boxes included.
            if (vk == kKeyZ || vk == kKeyY) {
                const int redo = vk == kKeyY ? 1 : 0;
                if (m_host->GetUndoSteps(redo) > 0)
                    m_host->UndoStep(redo);
                return true;
            }
        } else if (!focusInEdit) {
            // Reached without Ctrl, or with Shift held, so a plus typed as Shift and the equals
            // key still works: it arrives as 0xBB and posts command 4.
            int code = 0;
            if (vk == kKeyAdd || vk == kKeyEquals)
                code = 4;
            else if (vk == kKeySubtract || vk == kKeyMinus)
                code = 5;
            else if (vk == kKeyMultiply)
                code = 6;
            else if (vk == kKeyDivide)
                code = 7;
            if (code) {
                m_host->PostViewCommand(code);
                return true;
            }
        }
    }
    if (!down && !ctrl && !shift) {
        if (vk == kKeyZ || vk == kKeyF11) {
            // The release is consumed even without a host, unlike the press.
            if (m_host)
                m_host->HoldViewTab(1);
            return true;
        }
        if (vk == kKeyE || vk == kKeyNumpad5) {
            if (m_host) {
                m_host->SetRenderHint(0);
                m_host->RequestPreview(1, 1, 1, 0);
            }
            return true;
        }
        if (vk == kKeyS && m_host && m_host->NotifyKeyState(4, GetActiveMaskIndex()))
            return true;
        // The focus is not tested here, so a pan started over the picture ends even if an edit box
        // has taken the focus since.
        if (vk == kKeySpace && m_host) {
            if (CEditDIBView* view = m_host->GetEditView())
                return view->OnPanKey(false);
        }
        // Delete takes the selected item of a tool that keeps several (a red-eye point); in an
        // edit box it deletes a character.
        if (vk == kKeyDelete && !focusInEdit && m_host) {
            // Acts on the release, so a held Delete key does not run through several items. The
            // key passes on when the tool has nothing to delete.
            if (auto* tool = dynamic_cast<CMultiEditViewTool*>(m_host->GetViewTool()); tool && tool->DeleteSelected())
                return true;
        }
    }
    return false;
}

bool CTabFilterPage::TakeKey(const QKeyEvent& key, const QWidget* focus)
{
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    return FilterKey(key.type() == QEvent::KeyPress, VirtualKeyOf(&key), ctrl, shift, key.isAutoRepeat(),
                     IsEditWidget(focus));
}

bool CTabFilterPage::ClaimsKey(const QKeyEvent& key, const QWidget* focus) const
{
    // This only answers a question and must change nothing, as the real press follows. Keys with
    // Ctrl or Shift, and keys typed into an edit, are left to the shortcuts.
    if (!m_host || (key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) || IsEditWidget(focus))
        return false;
    const int vk = VirtualKeyOf(&key);
    if (vk == kKeySpace)
        return m_host->GetEditView() != nullptr;
    if (vk == kKeyDelete)
        return dynamic_cast<CMultiEditViewTool*>(m_host->GetViewTool()) != nullptr;
    return false;
}

bool CTabFilterPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key is looked at once, where it arrives first.
        const QWidget* focus = QApplication::focusWidget();
        // An ignored key event travels from the focused child up through its parents, each of
        // which has this filter. Without the test one press would run FilterKey several times.
        // With no focus widget the page itself is the one place.
        if (watched == focus || (!focus && watched == this)) {
            if (type == QEvent::ShortcutOverride) {
                // The page's own keys come as key presses, not as the frame's shortcuts.
                if (ClaimsKey(*key, focus)) {
                    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press,
                    // which then comes back here and goes to TakeKey.
                    key->accept();
                    return true;
                }
            } else if (TakeKey(*key, focus)) {
                return true;
            }
        }
    }
    return CDialog::eventFilter(watched, event);
}

bool CTabFilterPage::OnPageMessage(UINT, WPARAM, LPARAM)
{
    return false;
}

// For use in a derived page's AttachManager. Until it has run the host is null, and previews,
// tools and most keys do nothing.
BOOL CTabFilterPage::AttachPage(PageInfo& info, IFilterCB* host, std::uint32_t flags, std::uint32_t kind)
{
    SetHost(host);
    info.flags = flags;
    info.kind = kind;
    orquil::pages::CopyTitle(info, GetPageTitle());
    return TRUE;
}
