/*
 * Builds the online list's two tool bars and the slider that sets its thumbnail width. While the
 * slider moves, a live width is held in memory and reported to the list; on commit it is stored in
 * the options and reported as final. The status bar observes the model, and an account change
 * makes it rebuild its three label texts on its own thread. Slider, activity icon and text area
 * are placed at each resize, and the labels are measured from the current texts whenever they are
 * painted. CreateBar has to run before the status bar has an icon or follows account changes.
 */
#include "online/filelist/bars/COnlineToolBars.h"
#include "online/filelist/bars/BarsHelpers.h"

#include "options/COptions.h"
#include "options/OnlineFileListOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/online/TransferActivityIndicator.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

using online_bars::Colour;

namespace {

// Index into the scheme colours; the pen made from it draws the label texts and also the frames
// around them.
constexpr int kBarTextColour = 143;

} // namespace

// ---- the size control ----

COnlineThumbSizeCtrl::COnlineThumbSizeCtrl(COptions* options, IOnlineThumbSizeNotificationReceiver* receiver)
    : CBaseThumbSizeCtrl(std::nullopt, 0), m_options(options), m_receiver(receiver)
{
}

// Reads the options on each call and does not clamp what it finds. Without options, or when the
// group cannot be locked, the minimum stands in.
int COnlineThumbSizeCtrl::StoredSize()
{
    if (!m_options)
        return kMinimumSize;
    auto ref = m_options->GetOnlineThumbnailOptions();
    auto guard = ref.GetGuard();
    const COnlineThumbnailOptions* group = guard.Lock();
    return group ? group->GetOnlineThumbWidth() : kMinimumSize;
}

int COnlineThumbSizeCtrl::GetMaxSize()
{
    if (!m_options)
        return kMinimumSize;
    auto ref = m_options->GetOnlineThumbnailOptions();
    auto guard = ref.GetGuard();
    const COnlineThumbnailOptions* group = guard.Lock();
    const int maximum = group ? static_cast<int>(group->GetMaxDisplayThumbSize()) : kMinimumSize;
    // The setters clamp between GetMinSize and this value, and std::clamp needs a lower bound that
    // does not exceed the upper one. A maximum of 60 in the options therefore counts as 75.
    return std::max(maximum, static_cast<int>(kMinimumSize));
}

SIZE COnlineThumbSizeCtrl::CellSizeFor(int size)
{
    SIZE cell{size, size};
    if (!m_options)
        return cell;
    auto ref = m_options->GetOnlineThumbnailOptions();
    auto guard = ref.GetGuard();
    const COnlineThumbnailOptions* group = guard.Lock();
    if (!group)
        return cell;
    // The options give the box of the stored width; another width keeps its aspect.
    const ThumbnailBoxSize box = group->GetThumbnailBoxSize();
    // With a box of 160 by 120, a size of 100 gives a cell 100 wide and 100 * 120 / 160 = 75 high.
    // The product is taken in 64 bits so that it cannot overflow, and the division drops
    // fractions. A box without positive sides leaves the cell square.
    if (box.width > 0 && box.height > 0)
        cell.cy = static_cast<LONG>(static_cast<std::int64_t>(size) * box.height / box.width);
    return cell;
}

void COnlineThumbSizeCtrl::ReadDisplaySize(SIZE& size)
{
    // Zero in m_liveSize means that no slider move is pending, so the stored width is shown;
    // during a move the live width wins although the options still hold the old one.
    size = CellSizeFor(m_liveSize ? m_liveSize : StoredSize());
}

void COnlineThumbSizeCtrl::StoreSize(int size)
{
    if (!m_options)
        return;
    auto ref = m_options->GetOnlineThumbnailOptions();
    auto guard = ref.GetGuard();
    if (COnlineThumbnailOptions* group = guard.Lock())
        group->SetOnlineThumbWidth(size);
}

void COnlineThumbSizeCtrl::ApplySize(int size)
{
    m_liveSize = std::clamp(size, GetMinSize(), GetMaxSize());
    if (m_receiver) {
        const SIZE cell = CellSizeFor(m_liveSize);
        m_receiver->OnThumbSizeChanging(static_cast<int>(cell.cx), static_cast<int>(cell.cy));
    }
}

void COnlineThumbSizeCtrl::OnSizeCommitted()
{
    // Zero here means ApplySize has not run since the last SetSize. Without the test, a commit
    // with no move before it would be clamped up to 75 and overwrite the stored width.
    if (m_liveSize)
        SetSize(m_liveSize);
}

void COnlineThumbSizeCtrl::SetSize(int size)
{
    size = std::clamp(size, GetMinSize(), GetMaxSize());
    // Order matters: clearing the live width lets ReadDisplaySize fall back to the stored one, and
    // storing comes before CellSizeFor because that takes its aspect from the box of the stored
    // width.
    m_liveSize = 0;
    StoreSize(size);
    if (m_receiver) {
        const SIZE cell = CellSizeFor(size);
        m_receiver->OnThumbSizeChanged(static_cast<int>(cell.cx), static_cast<int>(cell.cy));
    }
    repaint();
}

// ---- the bars ----

BOOL COnlineFileListToolBar::CreateBar(QWidget* parent, int id)
{
    setParent(parent);
    setObjectName(QStringLiteral("OnlineToolBar%1").arg(id));
    setMovable(false);
    setFloatable(false);
    setProperty("controlId", id);
    return TRUE;
}

BOOL COnlineViewToolBar::CreateBar(QWidget* parent, CCmdTarget* commands)
{
    if (!COnlineFileListToolBar::CreateBar(parent, kOnlineViewToolBarId))
        return FALSE;
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (int menuId : kMenus) {
        std::unique_ptr<QMenu> bar = orquil::ui::LoadMenuResource(static_cast<UINT>(menuId), this);
        QMenu* popup = bar ? orquil::ui::GetSubMenu(bar.get(), 0) : nullptr;
        if (!popup)
            continue;
        // The loaded menu bar is deleted at the end of this round and would take a popup it still
        // owned with it. The window flags are passed along because setParent without them clears
        // the window type, and the popup would become a plain child widget.
        popup->setParent(this, popup->windowFlags());
        if (commands)
            orquil::widgets::AttachCommandTarget(popup, commands);
        auto* button = new QToolButton(this);
        button->setText(popup->title());
        button->setMenu(popup);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setProperty("menuResource", menuId);
        addWidget(button);
    }
    return TRUE;
}

COnlineThumbToolBar::COnlineThumbToolBar(COptions* options, COnlineModel* model,
                                         IOnlineThumbSizeNotificationReceiver* receiver,
                                         const TransferStatus* transfers, QWidget* parent)
    : COnlineFileListToolBar(parent), m_sizeControl(std::make_unique<COnlineThumbSizeCtrl>(options, receiver)),
      m_options(options), m_model(model), m_transfers(transfers)
{
}

COnlineThumbToolBar::~COnlineThumbToolBar()
{
    // The model keeps a pointer to this bar while it is registered, so the registration has to end
    // before the object does.
    if (m_observing && m_model)
        m_model->GetNotifier().RemoveObserver(this);
    m_observing = false;
    if (m_indicator)
        m_indicator->Stop();
}

BOOL COnlineThumbToolBar::CreateBar(QWidget* parent)
{
    if (!COnlineFileListToolBar::CreateBar(parent, kOnlineThumbToolBarId))
        return FALSE;
    if (!m_sizeControl->Create(this, QRect(0, 0, 150, 25), "OnlineThumbSizeCtrl"))
        return FALSE;
    m_sizeControl->SetBackgroundColor(GetBarSchemeColor());
    // Mode 0 counts as a thumbnail mode, so the slider is visible when the options cannot be read.
    DWORD mode = 0;
    if (m_options) {
        auto ref = m_options->GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        if (const COnlineFileListOptions* group = guard.Lock())
            mode = group->GetViewMode();
    }
    ShowSizeControl(mode);
    if (!m_indicator) {
        m_indicator = std::make_unique<TransferActivityIndicator>(m_transfers, QRect(0, 0, 20, 20), this);
        m_indicator->Start();
    }
    RefreshAccountTexts();
    // The flag keeps a second CreateBar from registering again and tells the destructor whether
    // there is a registration to undo.
    if (m_model && !m_observing) {
        m_model->GetNotifier().AddObserver(this);
        m_observing = true;
    }
    return TRUE;
}

LRESULT COnlineThumbToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = COnlineFileListToolBar::WindowProc(message, wParam, lParam);
    if (message == WM_SYSCOLORCHANGE && m_sizeControl)
        m_sizeControl->SetBackgroundColor(GetBarSchemeColor());
    return result;
}

void COnlineThumbToolBar::ShowSizeControl(DWORD viewMode)
{
    m_sizeControl->setVisible(IsSizeControlMode(viewMode));
}

bool COnlineThumbToolBar::Update(Observable*, void* hint)
{
    // The hint is read only here, during the notification. The queued call captures nothing but
    // the bar, and Qt drops it if the bar is destroyed first.
    const COnlineChangeParms* change = AsOnlineChange(hint);
    if (!change || change->GetCode() != OCP_ACCOUNTCHANGED)
        return false;
    // May come from a worker: the bar reads the profile on its own thread.
    QMetaObject::invokeMethod(
        this, [this] { RefreshAccountTexts(); }, Qt::QueuedConnection);
    return true;
}

void COnlineThumbToolBar::RefreshAccountTexts()
{
    m_texts = FormatAccountInfo(m_model ? m_model->GetAccountInfo() : OnlineAccountInfo{});
    update();
}

void COnlineThumbToolBar::resizeEvent(QResizeEvent* event)
{
    COnlineFileListToolBar::resizeEvent(event);
    const QRect client = rect();
    if (client.isEmpty())
        return;
    const int l = client.left();
    const int t = client.top();
    // QRect's right and bottom are the last pixels inside, so one is added to get outer edges. In
    // a bar of 600 by 30 the slider starts at 450, 3, the icon covers x 427 to 442, and the text
    // area covers x 10 to 439.
    const int r = client.right() + 1;
    const int b = client.bottom() + 1;
    m_sizeControl->setGeometry(r - 150, (t + b) / 2 - 12, 150, 25);
    // A resize can arrive before CreateBar has made the indicator.
    if (m_indicator)
        m_indicator->SetPosition(QRect(QPoint(r - 173, t + (b - t - 1) / 2 - 7), QPoint(r - 157 - 1, t + 19 - 1)));
    m_textArea = QRect(QPoint(l + 10, t + 3), QPoint(r - 160 - 1, b - 2 - 1));
}

std::array<QRect, 3> COnlineThumbToolBar::GetLabelRects() const
{
    std::array<QRect, 3> rects;
    QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const QString* texts[3] = {&m_texts.Free, &m_texts.Quota, &m_texts.Files};
    int x = m_textArea.left();
    const int right = m_textArea.right() + 1;
    for (int i = 0; i < 3; ++i) {
        // Each label is its text plus 10 pixels, followed by a gap of 10. From x 10, a text 60
        // wide gives a label from 10 up to 80, and the next starts at 90. The font must be the one
        // paintEvent uses, or the widths no longer fit.
        const int unclipped = x + metrics.horizontalAdvance(*texts[i]) + 10;
        const int end = std::min(unclipped, right);
        // A label that crosses the right edge is cut there; one that would start at or beyond it
        // gets an empty rectangle, which paintEvent skips.
        rects[i] = end > x ? QRect(x, m_textArea.top(), end - x, m_textArea.height()) : QRect();
        x = unclipped + 10;
    }
    return rects;
}

void COnlineThumbToolBar::paintEvent(QPaintEvent* event)
{
    COnlineFileListToolBar::paintEvent(event);
    QPainter painter(this);
    painter.setFont(QApplication::font());
    const QColor text = Colour(GetSchemeColor(kBarTextColour));
    painter.setPen(text);
    const std::array<QRect, 3> rects = GetLabelRects();
    const QString* texts[3] = {&m_texts.Free, &m_texts.Quota, &m_texts.Files};
    for (int i = 0; i < 3; ++i) {
        if (rects[i].isEmpty())
            continue;
        // Only the first two labels are framed. The rectangle shrinks by one because a one-pixel
        // outline is drawn one pixel beyond the given width and height.
        if (i < 2)
            painter.drawRect(rects[i].adjusted(0, 0, -1, -1));
        painter.setClipRect(rects[i]);
        painter.drawText(rects[i].adjusted(5, 0, 0, 0), Qt::AlignBottom | Qt::AlignLeft | Qt::TextSingleLine,
                         *texts[i]);
        // The next frame is drawn before its own clip is set, so a clip left on would hide it.
        painter.setClipping(false);
    }
}
