#include "browser/CViewPane2.h"

#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBPtr.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace {

constexpr int kViewPaneStripTop = 145;
constexpr int kViewPaneStripBottom = 146;
constexpr int kViewPaneBackground = 56;

QColor ViewPaneQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

std::u16string ViewPaneCommandLabel(int command)
{
    // Command strings read "prompt\nlabel"; the menu wants the label.
    std::u16string text = orquil::lang::LoadString(static_cast<UINT>(command));
    if (const auto cut = text.rfind(u'\n'); cut != std::u16string::npos)
        text = text.substr(cut + 1);
    return text.empty() ? u"Preview mode " + std::u16string(1, char16_t(u'0' + command % 10)) : text;
}

} // namespace

CPreviewCtrlWnd::CPreviewCtrlWnd(CPreviewCtrl* control, QWidget* parent) : CWnd(parent), m_control(control) {}

void CPreviewCtrlWnd::SetPicture(QImage picture)
{
    m_picture = std::move(picture);
    update();
}

void CPreviewCtrlWnd::Reload()
{
    QImage picture;
    const DirEntryRefCountPtr entry = m_control ? m_control->GetEntry() : DirEntryRefCountPtr();
    if (!entry.IsNull() && width() > 0 && height() > 0) {
        const std::u16string path = entry->GetPath();
        Image document(path.c_str(), 0);
        ImageDecodeRequest request = WholePageRequest();
        if (document.Decode(request)) {
            CDIBPtr dib = document.GetPageDIB();
            if (dib.IsValid())
                picture = DibToQImage(dib->GetBitmapInfo(), dib->GetBits()).copy();
        }
    }
    SetPicture(std::move(picture));
}

void CPreviewCtrlWnd::OnPaint(CDC* dc)
{
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    const QRect area = rect();
    painter->fillRect(area, ViewPaneQColor(GetSchemeColor(kViewPaneBackground)));
    if (m_picture.isNull() || area.isEmpty())
        return;
    // Fitted: never enlarged past the picture's own size, centred.
    QSize fitted = m_picture.size();
    if (fitted.width() > area.width() || fitted.height() > area.height())
        fitted = fitted.scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.left() + (area.width() - fitted.width()) / 2,
                       area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_picture);
}

CViewPane2::CViewPane2(IBrowser* browser) : CPreviewOwner(browser) {}

CViewPane2::~CViewPane2()
{
    DestroyHandle();
    delete m_previewWnd;
    m_previewWnd = nullptr;
}

BOOL CViewPane2::Create(QWidget* parent)
{
    setObjectName(QStringLiteral("ViewPane2"));
    hide();
    return CWnd::Create({}, RECT{0, 0, 0, 0}, parent, kControlId);
}

int CViewPane2::OnCreate()
{
    // The frame's hub, or the frame itself when it is the observable.
    m_pHub = m_pBrowser ? m_pBrowser->GetObservable() : nullptr;
    if (!m_pHub)
        m_pHub = dynamic_cast<Observable*>(m_pBrowser);
    if (m_pHub)
        m_pHub->AddObserver(this);
    return 0;
}

void CViewPane2::OnDestroy()
{
    if (m_pHub)
        m_pHub->RemoveObserver(this);
    m_pHub = nullptr;
}

void CViewPane2::OnShownEntryChanged()
{
    if (m_previewWnd)
        m_previewWnd->Reload();
}

void CViewPane2::showEvent(QShowEvent* event)
{
    CWnd::showEvent(event);
    if (!m_initialised) {
        FirstShow();
        return;
    }
    m_toolBar.show();
}

void CViewPane2::hideEvent(QHideEvent* event)
{
    CWnd::hideEvent(event);
    // A hide before the first showing does nothing.
    if (m_initialised)
        m_toolBar.hide();
}

void CViewPane2::FirstShow()
{
    CPreviewCtrl* control = CreatePreviewCtrl();
    m_previewWnd = new CPreviewCtrlWnd(control, this);
    m_previewWnd->setObjectName(QStringLiteral("PreviewCtrl2"));
    m_previewWnd->Create({}, RECT{0, 0, 0, 0}, this, CPreviewCtrlWnd::kControlId);
    m_previewWnd->show();

    m_toolBar.setParent(this);
    m_toolBar.setProperty("controlId", QVariant(kToolBarId));
    m_toolBar.setFloatable(false);
    m_toolBar.setMovable(false);
    m_toolBar.setWindowTitle(QString());
    m_toolBar.show();
    m_stripHeight = m_toolBar.sizeHint().height() + 3;
    m_toolBarCreated = true;
    m_initialised = true;
    OnSize(width(), height());
}

void CViewPane2::OnSize(int cx, int cy)
{
    if (!m_initialised)
        return;
    const QSize before = m_previewWnd->size();
    m_previewWnd->setGeometry(0, 0, std::max(0, cx), std::max(0, cy - m_stripHeight));
    const int barWidth = std::min(std::max(0, cx), m_toolBar.sizeHint().width());
    m_toolBar.setGeometry((cx - barWidth) / 2, cy - m_stripHeight, barWidth, m_stripHeight);
    m_toolBar.raise();
    if (before != m_previewWnd->size())
        m_previewWnd->Reload();
}

void CViewPane2::OnPaint(CDC* dc)
{
    // Only the bottom strip: the rest is the preview control's.
    const RECT client = GetClientRect();
    const RECT strip{client.left, client.bottom - m_stripHeight, client.right, client.bottom};
    if (m_stripHeight <= 0)
        return;
    if (m_toolBar.HasSchemeBackground()) {
        if (QPainter* painter = dc->GetPainter())
            painter->fillRect(QRect(strip.left, strip.top, strip.right - strip.left, m_stripHeight),
                              ViewPaneQColor(m_toolBar.GetBarSchemeColor()));
        return;
    }
    DrawGradientRect(dc, strip, GetSchemeColor(kViewPaneStripTop), GetSchemeColor(kViewPaneStripBottom), FALSE, FALSE);
}

void CViewPane2::ShowEntry(const DirEntryRefCountPtr& entry) { SetShownEntry(entry, true); }

void CViewPane2::RefreshPreview()
{
    CPreviewOwner::RefreshPreview();
    if (m_previewWnd)
        m_previewWnd->Reload();
}

void CViewPane2::ReshowPreview()
{
    CPreviewOwner::ReshowPreview();
    if (m_previewWnd)
        m_previewWnd->Reload();
}

int CViewPane2::CheckedModeCommand(int previewMode)
{
    switch (previewMode) {
    case 0: return 2121;
    case 1: return 2122;
    case 2: return 2123;
    case 3: return 2124;
    case 4: return 2120;
    default: return 0;
    }
}

QMenu* CViewPane2::BuildContextMenu(int previewMode, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const int checked = CheckedModeCommand(previewMode);
    for (const int command : {2120, 2121, 2122, 2123, 2124}) {
        QAction* action = menu->addAction(QString::fromStdU16String(ViewPaneCommandLabel(command)));
        action->setData(command);
        action->setCheckable(true);
        action->setChecked(command == checked);
    }
    return menu;
}

void CViewPane2::contextMenuEvent(QContextMenuEvent* event)
{
    int mode = -1;
    if (COptions* options = m_pBrowser ? m_pBrowser->GetOptions() : nullptr) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* group = guard.Lock())
            mode = static_cast<int>(group->PreviewMode);
    }
    QMenu* menu = BuildContextMenu(mode, this);
    // The mode commands are the frame's: they change the docked preview, this pane keeps mode 4.
    if (QAction* chosen = menu->exec(event->globalPos()))
        if (m_pBrowser && m_pBrowser->GetFrameWindow())
            PostMessageW(m_pBrowser->GetFrameWindow(), WM_COMMAND, static_cast<WPARAM>(chosen->data().toInt()), 0);
    delete menu;
}

LRESULT CViewPane2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (m_pBrowser && m_pBrowser->GetFrameWindow())
            return SendMessageW(m_pBrowser->GetFrameWindow(), message, wParam, lParam);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
