/*
 * Keeps the two visible scroll bars and the tree's hidden ones in step. Creating the window runs
 * Initialise, which makes the tree and the bars and connects them in both directions. A change in
 * the tree's range or position comes back through LayoutScrollBars, while a step or drag on a
 * visible bar sets the tree's own bar, which in turn triggers that same mirroring. m_mirroring
 * tells the two directions apart, and the two shown flags decide when the pane needs laying out
 * again.
 */
#include "online/filelist/bars/COnlineFolderTreeBar.h"

#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "ui/ColorSchemes.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

namespace {

// The same entry as kTreeBackground in COnlineFolderTreeCtrl.cpp; the two must change together or
// the corner stands out against the tree.
constexpr int kCornerColour = 22;

int BarExtent(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

} // namespace

/// The pane's client: lays the tree and the bars out and paints the corner.
class COnlineFolderTreeBar::Body : public QWidget {
public:
    explicit Body(COnlineFolderTreeBar* bar) : QWidget(bar), m_bar(bar) {}

protected:
    // setWidget may resize the body while m_tree is still null; LayoutScrollBars returns early on
    // m_initialised before it looks at the tree.
    void resizeEvent(QResizeEvent*) override { m_bar->LayoutScrollBars(true); }
    void paintEvent(QPaintEvent*) override
    {
        const QRect corner = m_bar->GetCornerRect();
        if (corner.isEmpty())
            return;
        const COLORREF c = GetSchemeColor(kCornerColour);
        QPainter(this).fillRect(corner, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (COnlineFolderTreeCtrl* tree = m_bar->GetTree()) {
            // A key press has no useful pointer position, so (-1, -1) asks ShowContextMenu to
            // place the menu at the selected item.
            const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos();
            tree->ShowContextMenu(POINT{at.x(), at.y()});
        }
    }

private:
    COnlineFolderTreeBar* m_bar;
};

COnlineFolderTreeBar::COnlineFolderTreeBar(COptions* options, COnlineModel* model, IUpdateOnlineStatusBar* statusBar,
                                           Observable* frameObservable, QWidget* parent)
    : COrquilDockingControlBar(QString(), parent)
{
    m_body = new Body(this);
    setWidget(m_body);
    m_tree = new COnlineFolderTreeCtrl(options, model, statusBar, frameObservable, m_body);
    setWindowTitle(m_tree->windowTitle());
}

COnlineFolderTreeBar::~COnlineFolderTreeBar() = default;

LRESULT COnlineFolderTreeBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        // The base goes first because the window has to exist before the tree is made in it; -1
        // means that creation failed.
        const LRESULT result = COrquilDockingControlBar::WindowProc(message, wParam, lParam);
        if (result == -1)
            return -1;
        Initialise();
        return result;
    }
    if (message == WM_ONLINETREE_LAYOUTBARS) {
        LayoutScrollBars(wParam != 0);
        return 0;
    }
    return COrquilDockingControlBar::WindowProc(message, wParam, lParam);
}

bool COnlineFolderTreeBar::Initialise()
{
    if (m_initialised)
        return true;
    m_initialised = true;
    const DWORD style = TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASBUTTONS;
    if (!m_tree->CreateTree(style, RECT{0, 0, 0, 0}, m_body, 1))
        return false;
    QTreeView* view = m_tree->GetView();
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_vertical = new QScrollBar(Qt::Vertical, m_body);
    m_vertical->setObjectName(QStringLiteral("OnlineTreeVerticalBar"));
    m_horizontal = new QScrollBar(Qt::Horizontal, m_body);
    m_horizontal->setObjectName(QStringLiteral("OnlineTreeHorizontalBar"));
    m_vertical->hide();
    m_horizontal->hide();
    for (const auto& pair :
         {std::pair{m_vertical, view->verticalScrollBar()}, std::pair{m_horizontal, view->horizontalScrollBar()}}) {
        QScrollBar* bar = pair.first;
        QScrollBar* treeBar = pair.second;
        QObject::connect(treeBar, &QScrollBar::rangeChanged, this, [this] { LayoutScrollBars(false); });
        QObject::connect(treeBar, &QScrollBar::valueChanged, this, [this] { LayoutScrollBars(false); });
        QObject::connect(bar, &QScrollBar::actionTriggered, this,
                         [this, bar, treeBar](int action) { OnBarAction(bar, treeBar, action); });
        // Dragging the thumb scrolls the tree at once.
        QObject::connect(bar, &QScrollBar::sliderMoved, this, [this, treeBar](int position) {
            if (!m_mirroring)
                treeBar->setValue(position);
        });
    }
    // The pane's focus is the tree's.
    m_body->setFocusProxy(m_tree->GetView());
    setFocusProxy(m_tree->GetView());
    // Runs once the signals are connected, so the ranges that the new root brings about reach the
    // bars.
    m_tree->Rebuild(true);
    LayoutScrollBars(true);
    return true;
}

void COnlineFolderTreeBar::OnBarAction(QScrollBar* bar, QScrollBar* treeBar, int action)
{
    // A thumb drag is reported here too, but sliderMoved already handles it.
    if (m_mirroring || action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
        return;
    // The bar has applied the step to its own position; the tree follows.
    treeBar->setValue(bar->sliderPosition());
}

void COnlineFolderTreeBar::LayoutScrollBars(bool force)
{
    if (!m_initialised || !m_vertical || !m_tree->GetView())
        return;
    QTreeView* view = m_tree->GetView();
    // While state is copied into the bars, their signals must not be sent back to the tree.
    m_mirroring = true;
    for (auto [bar, treeBar] :
         {std::pair{m_vertical, view->verticalScrollBar()}, std::pair{m_horizontal, view->horizontalScrollBar()}}) {
        bar->setRange(treeBar->minimum(), treeBar->maximum());
        bar->setPageStep(treeBar->pageStep());
        bar->setSingleStep(treeBar->singleStep());
        // A thumb being dragged keeps the position the mouse gave it.
        if (!bar->isSliderDown())
            bar->setValue(treeBar->value());
    }
    m_mirroring = false;
    const bool vertical = view->verticalScrollBar()->maximum() > view->verticalScrollBar()->minimum();
    const bool horizontal = view->horizontalScrollBar()->maximum() > view->horizontalScrollBar()->minimum();
    if (force || vertical != m_verticalShown || horizontal != m_horizontalShown) {
        // Stored before anything is resized: a new tree size can change its range and re-enter
        // through rangeChanged, which then finds the flags up to date.
        m_verticalShown = vertical;
        m_horizontalShown = horizontal;
        int w = m_body->width();
        int h = m_body->height();
        const int extent = BarExtent(m_body);
        if (vertical)
            w -= extent;
        if (horizontal)
            h -= extent;
        // In a 200 by 300 body with 16-pixel bars, both shown, the tree gets 184 by 284, the
        // vertical bar starts at x 184, the horizontal one at y 284, and the corner is the
        // 16-pixel square at (184, 284).
        m_tree->setGeometry(0, 0, std::max(0, w), std::max(0, h));
        m_vertical->setGeometry(w, 0, extent, std::max(0, h));
        m_vertical->setVisible(vertical);
        m_horizontal->setGeometry(0, h, std::max(0, w), extent);
        m_horizontal->setVisible(horizontal);
        m_body->update();
    }
    m_vertical->update();
    m_horizontal->update();
}

QRect COnlineFolderTreeBar::GetCornerRect() const
{
    if (!m_verticalShown || !m_horizontalShown || !m_tree)
        return {};
    const int extent = BarExtent(m_body);
    return QRect(m_tree->width(), m_tree->height(), extent, extent);
}

QWidget* COnlineFolderTreeBar::GetBody() const
{
    return m_body;
}
