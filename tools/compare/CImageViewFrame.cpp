/*
 * A top-level preview window steps through a list of picture paths, disabling its owner window
 * while it is open. Creating it disables the owner and shows the first path; closing or destroying
 * it enables the owner again. Buttons, keys and loading mostly end in SetZoom, which sets the
 * view's scale, resizes the window around the picture, and refreshes the title and buttons. The
 * current index and zoom are the shared state, and the zoom carries over from one picture to the
 * next.
 */
#include "tools/compare/CImageViewFrame.h"

#include "imageio/DevelopedDocument.h"
#include "imageio/Image.h"
#include "platform/lang/LanguageBundle.h"
#include "imageview/ImageView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orquil::compare {

// Returns the first step strictly above the given zoom, so a zoom between two steps, as a fit can
// leave, moves to the next one up. This relies on the steps being in ascending order. At or above
// the last step the last one comes back.
int PreviewZoomIn(int percent)
{
    for (const int step : kPreviewZoomSteps)
        if (step > percent)
            return step;
    return kPreviewZoomSteps.back();
}

// Walks the same steps backwards for the nearest one strictly below. At or below the smallest step
// the answer is the smallest, which can be larger than the zoom passed in.
int PreviewZoomOut(int percent)
{
    for (auto it = kPreviewZoomSteps.rbegin(); it != kPreviewZoomSteps.rend(); ++it)
        if (*it < percent)
            return *it;
    return kPreviewZoomSteps.front();
}

// The largest whole percentage at which the picture fits both ways. For 1000 x 700 available and a
// 4000 x 3000 picture, across gives 25 and down gives 23, so the result is 23; with shrink off it
// is raised to 100. Zero means the picture has no size, and callers must not use it as a zoom.
int PreviewFitZoom(QSize available, QSize native, bool shrink, bool enlarge)
{
    if (native.width() <= 0 || native.height() <= 0)
        return 0;
    // Division rounds down, so the scaled picture does not outgrow the area. The 64-bit product
    // keeps large sizes from overflowing, and a negative available size counts as zero.
    const long long across = static_cast<long long>(std::max(available.width(), 0)) * 100 / native.width();
    const long long down = static_cast<long long>(std::max(available.height(), 0)) * 100 / native.height();
    // The lower bound of 1 keeps a valid fit apart from the zero returned for a picture without a
    // size.
    int zoom = static_cast<int>(std::clamp<long long>(std::min(across, down), 1, kPreviewZoomSteps.back()));
    if (!shrink)
        zoom = std::max(zoom, 100);
    if (!enlarge)
        zoom = std::min(zoom, 100);
    return zoom;
}

} // namespace orquil::compare

namespace {

QString PreviewText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

// The window has no Qt parent, so the owner does not delete it; m_owner only serves for enabling,
// activating and taking the icon.
CImageViewFrame::CImageViewFrame(QWidget* owner) : QWidget(nullptr, Qt::Window), m_owner(owner)
{
    // Closing only hides the window; whoever holds the object still has to destroy it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("ComparePreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setFixedHeight(30);
    layout->addWidget(m_toolBar);
    m_area = new QWidget(this);
    m_area->setAutoFillBackground(true);
    QPalette black = m_area->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_area->setPalette(black);
    layout->addWidget(m_area, 1);
    m_view = new ImageView(nullptr, m_area);
    m_view->SetRowOrder(1);
    // A double click on the picture closes the preview.
    m_view->installEventFilter(this);
    // The order matters: each command's position becomes its index in m_actions, and UpdateActions
    // addresses the buttons by those numbers. Inserting an entry in the middle means renumbering
    // there.
    const struct {
        UINT text;
        std::function<void()> run;
    } commands[] = {
        {23056, [this] { StepImage(-1, false); }}, {23057, [this] { StepImage(1, false); }},
        {23058, [this] { StepPage(-1); }},         {23059, [this] { StepPage(1); }},
        {23060, [this] { ToggleFullScreen(); }},   {23061, [this] { SetZoom(orquil::compare::PreviewZoomIn(m_zoom)); }},
        {23062, [this] { SetZoom(orquil::compare::PreviewZoomOut(m_zoom)); }}, {23063, [this] { SetZoom(100); }},
        {26242, [this] { ZoomToWorkArea(true, true); }},
    };
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        m_actions[i] = m_toolBar->addAction(PreviewText(commands[i].text));
        QObject::connect(m_actions[i], &QAction::triggered, this, commands[i].run);
    }
    resize(640, 480);
}

CImageViewFrame::~CImageViewFrame()
{
    // Covers a preview destroyed without having been closed, which would otherwise leave the owner
    // disabled. After closeEvent the flag is set and the owner is left alone.
    if (!m_ownerReleased && m_owner)
        m_owner->setEnabled(true);
    m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
    m_view->Release();
}

// An empty list is refused before the owner is disabled, so a false return leaves nothing to undo.
bool CImageViewFrame::Create()
{
    if (m_paths.empty())
        return false;
    if (m_owner) {
        m_owner->setEnabled(false);
        setWindowIcon(m_owner->windowIcon());
    }
    m_view->SetGamma(m_gamma);
    // Shown before the first picture loads, because the window's frame size, needed to fit it to
    // the picture, is known only once it is on screen.
    show();
    ShowImage(0);
    return true;
}

int CImageViewFrame::GetPage() const
{
    Image* image = m_view->GetImage();
    return image ? image->GetCurrentPage() : 0;
}

int CImageViewFrame::GetPageCount() const
{
    Image* image = m_view->GetImage();
    return image ? image->GetPageCount() : 0;
}

void CImageViewFrame::ShowImage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_paths.size()))
        return;
    m_index = index;
    Load();
}

// Without wrap, a step past either end does nothing. With wrap and five pictures, stepping forward
// from index 4 gives (5 + 5) % 5 = 0 and back from 0 gives (-1 + 5) % 5 = 4.
void CImageViewFrame::StepImage(int step, bool wrap)
{
    const int count = static_cast<int>(m_paths.size());
    int next = m_index + step;
    if (next < 0 || next >= count) {
        // The count test also keeps the modulo below from dividing by zero.
        if (!wrap || count == 0)
            return;
        // The count is added first because % keeps the sign of a negative number in C++.
        next = (next + count) % count;
    }
    ShowImage(next);
}

// Pages are numbered from zero. Unlike a step to another picture, a step to another page goes back
// to the top left and to 100 percent.
void CImageViewFrame::StepPage(int step)
{
    Image* image = m_view->GetImage();
    // Some documents do not page.
    if (!image || image->GetInfoFlag1())
        return;
    const int page = image->GetCurrentPage() + step;
    if (page < 0 || page >= image->GetPageCount() || page == image->GetCurrentPage())
        return;
    image->FreePage(page);
    image->SetCurrentPage(page);
    m_view->SetPage(page);
    ImageDecodeRequest request;
    request.mode = 1;
    image->Decode(request);
    m_view->SetScrollPosition(0, 0);
    SetZoom(100);
}

// Replaces the view's picture with the one at m_index, which must be a valid index into the paths.
// The zoom in force is applied to the new picture.
void CImageViewFrame::Load()
{
    auto* image = new Image(m_paths[static_cast<std::size_t>(m_index)].c_str(), 0);
    ApplyKeptDevelopSettings(*image, m_paths[static_cast<std::size_t>(m_index)]);
    if (!image->CanOpen()) {
        // A file gone since it was listed shows nothing rather than failing.
        delete image;
        m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
        // The failure path has to refresh the title and buttons itself, since it returns before
        // the SetZoom call that does so for a loaded picture.
        UpdateTitle();
        UpdateActions();
        return;
    }
    ImageDecodeRequest request;
    request.mode = 1;
    image->Decode(request);
    // The view owns the image from here on, so it must not be deleted here.
    m_view->SetImage(image, kSetImageTakeOwnership, -1);
    SetZoom(m_zoom);
}

// Every zoom change goes through here. With no picture shown the value is still kept and applies
// to the next one loaded. The view takes a factor, so 150 percent is passed as 1.5.
void CImageViewFrame::SetZoom(int percent)
{
    // Below the smallest step only a fit to the work area goes.
    m_zoom = std::clamp(percent, 1, orquil::compare::kPreviewZoomSteps.back());
    if (m_view->GetImage()) {
        m_view->SetZoom(m_zoom / 100.0, true);
        FitToPicture();
        // Centring comes after the window has taken its new size, as it depends on the space
        // around the view.
        m_view->CentreInOwner(0);
    }
    UpdateTitle();
    UpdateActions();
}

// The client size that holds the zoomed picture plus the tool bar, limited to the available size.
// The width does not go below 200 unless less is available: a picture 80 wide still gets 200.
QSize CImageViewFrame::FittedClientSize(QSize available) const
{
    Image* image = m_view->GetImage();
    // A tool bar not yet on screen counts with the 30 pixels it was fixed to in the constructor.
    const int toolBar = m_toolBar->isVisible() ? m_toolBar->height() : 30;
    const auto side = [this](int native) {
        // Rounds to the nearest pixel, so 333 at 50 percent gives 167, and caps a side at 32000.
        return std::min(static_cast<int>(native * (m_zoom / 100.0) + 0.5), 32000);
    };
    const int width = image ? side(image->GetNativeWidth(-1)) : 0;
    const int height = (image ? side(image->GetNativeHeight(-1)) : 0) + toolBar;
    return QSize(std::clamp(width, std::min(200, available.width()), std::max(available.width(), 1)),
                 std::clamp(height, 0, std::max(available.height(), 0)));
}

void CImageViewFrame::FitToPicture()
{
    // A maximised or full-screen preview keeps its size; otherwise it takes the picture's.
    if (m_fullScreen || isMaximized() || isFullScreen())
        return;
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return;
    const QRect work = on->availableGeometry();
    // The window frame's own width and height (none before the window is first shown).
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client = FittedClientSize(work.size() - frame);
    // The whole window, frame included, goes around the present centre and inside the work area.
    const QPoint inset = geometry().topLeft() - frameGeometry().topLeft();
    QRect outer(QPoint(0, 0), client + frame);
    outer.moveCenter(frameGeometry().center());
    // Right and bottom are corrected before left and top, so that a window too large for the work
    // area keeps its top left corner, and with it the title bar, in view.
    if (outer.right() > work.right())
        outer.moveRight(work.right());
    if (outer.bottom() > work.bottom())
        outer.moveBottom(work.bottom());
    outer.moveLeft(std::max(outer.left(), work.left()));
    outer.moveTop(std::max(outer.top(), work.top()));
    // setGeometry takes the client rectangle without the frame. With a frame 8 wide at the left
    // and 31 high at the top, an outer corner at (100, 100) puts the client at (108, 131).
    const QRect placed(outer.topLeft() + inset, client);
    setGeometry(placed);
}

void CImageViewFrame::ZoomToWorkArea(bool shrink, bool enlarge)
{
    Image* image = m_view->GetImage();
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!image || !on)
        return;
    // The tool bar is taken off too, so that the whole picture shows below it.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize available = on->availableGeometry().size() - frame - QSize(0, m_toolBar->height());
    const int zoom = orquil::compare::PreviewFitZoom(
        available, QSize(image->GetNativeWidth(-1), image->GetNativeHeight(-1)), shrink, enlarge);
    // Zero comes from a picture without a size; the present zoom then stays.
    if (zoom > 0)
        SetZoom(zoom);
}

void CImageViewFrame::ToggleFullScreen()
{
    m_fullScreen = !m_fullScreen;
    m_toolBar->setVisible(!m_fullScreen);
    if (m_fullScreen)
        showFullScreen();
    else
        showNormal();
}

// A picture photo.jpg of 4000 x 3000 at 50 percent reads "photo.jpg (4000 x 3000 JPG) @ 50%" after
// the program name. The format is just the upper-cased file extension, and without a picture only
// the name and zoom follow.
void CImageViewFrame::UpdateTitle()
{
    if (m_paths.empty())
        return;
    const std::u16string& path = m_paths[static_cast<std::size_t>(m_index)];
    const std::size_t slash = path.find_last_of(u"/\\");
    const QString name = QString::fromStdU16String(slash == std::u16string::npos ? path : path.substr(slash + 1));
    // "<program> - <file> (<width> x <height> <format>) [page/pages] @ <zoom>%"
    QString title = PreviewText(647) + QStringLiteral(" - ");
    Image* image = m_view->GetImage();
    if (!image) {
        setWindowTitle(title + name + QStringLiteral(" @ %1%").arg(m_zoom));
        return;
    }
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString format = dot >= 0 ? name.mid(dot + 1).toUpper() : QString();
    title += QStringLiteral("%1 (%2 x %3 %4)")
                 .arg(name)
                 .arg(image->GetNativeWidth(-1))
                 .arg(image->GetNativeHeight(-1))
                 .arg(format);
    if (image->GetPageCount() > 1 && !image->GetInfoFlag1())
        title += QStringLiteral(" [%1/%2]").arg(image->GetCurrentPage() + 1).arg(image->GetPageCount());
    setWindowTitle(title + QStringLiteral(" @ %1%").arg(m_zoom).left(304));
}

// The previous and next buttons go grey at the ends of the list, matching their steps without
// wrap.
void CImageViewFrame::UpdateActions()
{
    const int count = static_cast<int>(m_paths.size());
    Image* image = m_view->GetImage();
    const bool pages = image && image->GetPageCount() > 1 && !image->GetInfoFlag1();
    m_actions[0]->setEnabled(m_index > 0);
    m_actions[1]->setEnabled(m_index < count - 1);
    m_actions[2]->setEnabled(pages && GetPage() > 0);
    m_actions[3]->setEnabled(pages && GetPage() < GetPageCount() - 1);
    m_actions[5]->setEnabled(m_zoom < orquil::compare::kPreviewZoomSteps.back());
    // Also off when a fit has gone below the smallest step, where zooming out would pick that step
    // and enlarge the picture.
    m_actions[6]->setEnabled(m_zoom > orquil::compare::kPreviewZoomSteps.front());
}

// The arrow keys stop at the ends of the list, while Backspace and Space wrap around. Escape
// closes the preview even in full screen; F is what leaves full screen.
void CImageViewFrame::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: StepImage(-1, false); break;
    case Qt::Key_Right: StepImage(1, false); break;
    case Qt::Key_Backspace: StepImage(-1, true); break;
    case Qt::Key_Space: StepImage(1, true); break;
    case Qt::Key_PageUp: StepPage(-1); break;
    case Qt::Key_PageDown: StepPage(1); break;
    case Qt::Key_F: ToggleFullScreen(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: SetZoom(orquil::compare::PreviewZoomIn(m_zoom)); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: SetZoom(orquil::compare::PreviewZoomOut(m_zoom)); break;
    case Qt::Key_8:
    case Qt::Key_Asterisk: SetZoom(100); break;
    case Qt::Key_Escape: close(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

bool CImageViewFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::MouseButtonDblClick) {
        // The close is queued so that it runs after the view's double click has been dispatched,
        // not in the middle of it.
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CImageViewFrame::closeEvent(QCloseEvent* event)
{
    // The owner is enabled before it is activated, because a disabled window cannot take the
    // focus.
    if (m_owner && !m_ownerReleased) {
        m_owner->setEnabled(true);
        m_owner->activateWindow();
    }
    m_ownerReleased = true;
    QWidget::closeEvent(event);
}

void CImageViewFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view->GetImage())
        m_view->CentreInOwner(0);
}
