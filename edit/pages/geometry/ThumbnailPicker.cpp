/*
 * Fills an icon list with white tiles at once and swaps in the real ones as a worker thread
 * decodes the files. The worker touches no widget: it posts each finished tile to the window's own
 * thread, where Receive puts it on the row with the file's index. List rows, m_files and
 * m_placeholder therefore run in parallel, and Show rebuilds them together after Stop has joined
 * the previous worker. Choices reach the owner callback through Report, and both Cancel and Accept
 * end by closing the window.
 */
#include "edit/pages/geometry/ThumbnailPicker.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/BorderFiles.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int kPickerOkTextId = 28648;
constexpr int kPickerCancelTextId = 28649;

QIcon Placeholder()
{
    QPixmap white(CThumbnailPopupWnd::kTile, CThumbnailPopupWnd::kTile);
    white.fill(Qt::white);
    return QIcon(white);
}

/// A thumbnail tile: textures squeezed to 73 x 73, edges 68 x 68 on black at (2, 3).
QImage MakeTile(const std::u16string& path, int kind)
{
    // Called on the worker thread, so it stays with QImage; the QPixmap is made later, in Receive.
    const int d = kind == CThumbnailPopupWnd::Edges ? 68 : CThumbnailPopupWnd::kTile;
    QImageReader reader(QString::fromStdU16String(path));
    // Asking for the size before reading lets a decoder such as JPEG's scale while it decodes,
    // which is cheaper than unpacking a large picture in full.
    reader.setScaledSize(QSize(d, d));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != QSize(d, d))
        image = image.scaled(d, d, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage tile(CThumbnailPopupWnd::kTile, CThumbnailPopupWnd::kTile, QImage::Format_RGB888);
    // Black also shows through wherever a picture is transparent, because the tile itself has no
    // alpha.
    tile.fill(Qt::black);
    QPainter painter(&tile);
    // An edge of 68 at (2, 3) in a tile of 73 leaves margins of 2 left, 3 right, 3 above and 2
    // below.
    painter.drawImage(kind == CThumbnailPopupWnd::Edges ? QPoint(2, 3) : QPoint(0, 0), image);
    return tile;
}

} // namespace

CThumbnailPopupWnd::CThumbnailPopupWnd(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_list = new QListWidget(this);
    m_list->setProperty("controlId", 5299);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(kTile, kTile));
    m_list->setGridSize(QSize(76, 96));
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok = new QPushButton(QString::fromStdU16String(orquil::pages::PageString(kPickerOkTextId)), this);
    m_cancel = new QPushButton(QString::fromStdU16String(orquil::pages::PageString(kPickerCancelTextId)), this);
    connect(m_ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    // itemClicked covers a click on the row that is already current; keyboard moves arrive through
    // currentRowChanged. A click on another row raises both, so the owner can get the same path
    // twice.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Report(m_list->row(item)); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_owner)
            Report(row);
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Accept(); });
    Layout();
}

CThumbnailPopupWnd::~CThumbnailPopupWnd()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // first.
    Stop();
}

void CThumbnailPopupWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CThumbnailPopupWnd::keyPressEvent(QKeyEvent* event)
{
    // A pop-up's own Escape would only close it, keeping the last texture tried.
    switch (event->key()) {
    case Qt::Key_Escape: Cancel(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Accept(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void CThumbnailPopupWnd::Layout()
{
    // Keeps a strip of 44 pixels under the list for the buttons. In a 400 x 300 window the list is
    // 256 high, OK starts at x 199 and Cancel at x 299, both at y 267. A window lower than 44
    // gives the list no height.
    const QRect r = rect();
    m_list->setGeometry(0, 0, r.width(), std::max(0, r.height() - 44));
    m_cancel->setGeometry(r.right() - 100, r.bottom() - 32, 80, 20);
    m_ok->setGeometry(r.right() - 200, r.bottom() - 32, 80, 20);
}

void CThumbnailPopupWnd::Show(int kind, const std::u16string& folder)
{
    // Assigning to m_worker below while it still holds a running thread would end the program.
    Stop();
    m_kind = kind;
    m_files = orquil::geometry::ListBorderFiles(folder);
    m_placeholder.assign(m_files.size(), true);
    // Clearing and preselecting would raise currentRowChanged and, with an owner already set,
    // report a choice nobody made.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const QIcon white = Placeholder();
    int selected = -1;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const QFileInfo info(QString::fromStdU16String(m_files[i]));
        m_list->addItem(new QListWidgetItem(white, info.completeBaseName()));
        // The starting file is found by its whole path: "wood.png" is not "wood.jpg".
        if (m_files[i] == m_startingPath)
            selected = static_cast<int>(i);
    }
    if (selected >= 0)
        m_list->setCurrentRow(selected);
    m_list->setFocus();
    if (m_files.empty())
        return;
    // Both flags are set before the thread starts: its loop tests m_keepRunning at once, and
    // IsLoading must be true as soon as Show returns.
    m_keepRunning = 1;
    m_running = 1;
    // The worker walks its own copy of the list, so it never reads m_files.
    m_worker = std::thread([this, files = m_files, k = kind] {
        for (std::size_t i = 0; i < files.size() && m_keepRunning.load(); ++i) {
            QImage tile = MakeTile(files[i], k);
            // A file that cannot be decoded keeps its white placeholder, and the rows after it
            // keep their numbers.
            if (tile.isNull())
                continue;
            const int index = static_cast<int>(i);
            QMetaObject::invokeMethod(this, [this, index, tile] { Receive(index, tile); }, Qt::QueuedConnection);
        }
        // Cleared when decoding ends, while the last tiles may still be queued; IsLoading can be
        // false before their placeholders are gone.
        m_running = 0;
    });
}

void CThumbnailPopupWnd::Receive(int index, const QImage& thumbnail)
{
    if (index < 0 || index >= m_list->count())
        return;
    m_list->item(index)->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
    m_placeholder[static_cast<std::size_t>(index)] = false;
}

void CThumbnailPopupWnd::Report(int index)
{
    if (!m_owner || index < 0 || static_cast<std::size_t>(index) >= m_files.size())
        return;
    if (m_kind == Textures || m_kind == Edges)
        m_owner(m_kind, m_files[static_cast<std::size_t>(index)]);
}

void CThumbnailPopupWnd::ChooseItem(int index)
{
    if (index < 0 || index >= m_list->count())
        return;
    // The list's own signals are held back so that the direct Report below is the one call the
    // owner gets.
    const QSignalBlocker block(m_list);
    m_list->setCurrentRow(index);
    Report(index);
}

void CThumbnailPopupWnd::Stop()
{
    m_keepRunning = 0;
    // After a join the thread is no longer joinable, so Stop may run again, as it does when the
    // destructor follows Accept.
    if (m_worker.joinable())
        m_worker.join();
    m_running = 0;
}

void CThumbnailPopupWnd::Cancel()
{
    // Goes to the owner directly, not through Report, because the starting file need not be in the
    // listed folder. With no starting path nothing is reported.
    if (m_owner && !m_startingPath.empty() && (m_kind == Textures || m_kind == Edges))
        m_owner(m_kind, m_startingPath);
    Accept();
}

void CThumbnailPopupWnd::Accept()
{
    Stop();
    m_closed = true;
    // Closed, not hidden: a picker made to delete itself on close then goes with its list and icons.
    close();
}

int CThumbnailPopupWnd::GetItemCount() const
{
    return m_list->count();
}

int CThumbnailPopupWnd::GetSelectedItem() const
{
    return m_list->currentRow();
}

bool CThumbnailPopupWnd::IsPlaceholder(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_placeholder.size() &&
           m_placeholder[static_cast<std::size_t>(index)];
}
