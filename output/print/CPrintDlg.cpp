/*
 * Runs the print dialog from its settings to the finished job, for full pages, contact sheets,
 * layouts and contact sheets written as picture files. The panes change two settings records,
 * Repaginate lays copies of them out on a worker thread, and OnPagesReady takes the pages back. A
 * second worker then decodes pictures into a locked cache that RenderPreview draws from. Print
 * sends the same pages to the printer, or to WriteSheetFiles for format 3. Initialise has to run
 * before pagination, and a worker is joined before the pages or pictures it uses are replaced.
 */
#include "output/print/CPrintDlg.h"
#include "output/print/PrintStrings.h"
#include "platform/registry/Registry.h"

#include "output/print/CContactSheetPane.h"
#include "output/print/CHeaderFooterPane.h"
#include "output/print/COverwriteWarning.h"
#include "output/print/CAddCustomFormat.h"
#include "output/print/CPageSettingsPane.h"
#include "output/print/ContactSheetFiles.h"
#include "output/print/PageRendering.h"
#include "output/print/PrintJob.h"

#include "core/DisplayDevices.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/Image.h"
#include "imageio/SaverDocument.h"
#include "imaging/CDIB.h"
#include "platform/base/WinMath.h"
#include "platform/gdi/CDC.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "core/RegistrySettings.h"
#include "core/ui/WindowState.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMoveEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPageSize>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStandardPaths>
#include <QThread>
#include <QToolButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orquil::print {

namespace {

constexpr UINT IDS_PRINTER_TAB = 13300;
constexpr UINT IDS_PAGE_TAB = 13301;
constexpr UINT IDS_TEXT_TABS[3] = {13340, 13341, 13342};
constexpr UINT IDS_PAGE_INDICATOR = 13319;
constexpr UINT IDS_ACTUAL_SIZE = 13329;
constexpr UINT IDS_FIT_TO_PAGE = 13330;
constexpr UINT IDS_PRINT_CAPTION = 13354;
constexpr UINT IDS_SIZE_LISTED = 13362;
constexpr UINT IDS_BAD_PAGE_RANGE = 13353; ///< the page count as %1
constexpr const char16_t* kSheetNameHistory = u"ContactSheetFN";
constexpr const char16_t* kMapNameHistory = u"ImageMapFN";
constexpr int kNameHistoryBytes = 1024;
constexpr UINT IDS_WRITE_IMAGE_MAP = 13646;
constexpr UINT IDS_IMAGE_MAP_FILE = 13647;
constexpr UINT IDS_SHEET_MARGIN_DOWN = 13648;
constexpr UINT IDS_SHEET_MARGIN_ACROSS = 13649;
constexpr UINT IDS_HTML_FILTER = 13650;
constexpr UINT IDS_ALL_FILES_FILTER = 13651;
constexpr UINT IDS_ALL_PAGES = 13644;
constexpr UINT IDS_PAGE_RANGE = 13645;
constexpr UINT IDS_ADD_SIZE_BUTTON = 13643;
constexpr UINT IDS_PRINTER_FAILED = 13357;
constexpr UINT IDS_WRITING_SHEETS = 13367;
constexpr UINT IDS_OVERWRITE = 13368;
constexpr UINT IDS_CANNOT_WRITE = 13369;
constexpr UINT IDS_SHEET_CAPTION = 13370;
constexpr UINT IDS_ENCODER_FAILED = 13371;
constexpr UINT IDS_WRONG_EXTENSION = 13372;
constexpr UINT IDS_TITLE_SHEET_FILE = 13373;
constexpr UINT IDS_CREATE_BUTTON = 13376;
constexpr UINT IDS_OUTPUT_TAB = 13364;
constexpr UINT IDS_TITLE_SHEET = 13374;
constexpr UINT IDS_TITLE_PRINT = 13375;
constexpr UINT IDS_PDF_PRINTER = 13470;
constexpr UINT IDS_NO_PRINTER_SETUP = 13482;
constexpr UINT IDS_PRINTING = 13483;
// Six consecutive strings, 13377 to 13382, are read as this id plus the row of the resolution
// list. The filter strings start right after them at 13383, so a seventh resolution would show the
// first filter's text.
constexpr UINT IDS_RESOLUTION_FIRST = 13377;
constexpr UINT IDS_FILTER_FIRST = 13383;
constexpr UINT IDS_FULL_PAGE_RADIO = 13471;
constexpr UINT IDS_SHEET_RADIO = 13472;
constexpr UINT IDS_LAYOUT_RADIO = 13473;
constexpr UINT IDS_PRINT_BUTTON = 13474;
constexpr UINT IDS_CLOSE_BUTTON = 13475;
constexpr UINT IDS_RESET_BUTTON = 13639;
constexpr UINT IDS_HELP_BUTTON = 13640;
constexpr int kSheetFileHelpContext = 17000;
constexpr int kFullPageHelpContext = 2700;
constexpr int kPrintHelpContext = 2000;
constexpr UINT IDS_LAYOUT_COPIES_LABEL = 13641;
constexpr UINT IDS_DOES_NOT_FIT = 13395;
constexpr UINT IDS_READING_PICTURES = 13391;
constexpr UINT IDS_ITEM_FAILED_CAPTION = 13333;
constexpr UINT IDS_READING_ITEM = 13334;  ///< before a picture is decoded for printing
constexpr UINT IDS_PRINTING_ITEM = 13331; ///< once it is decoded
constexpr UINT IDS_DECODE_FAILED = 13335;   ///< the file title as %1
constexpr UINT IDS_ITEM_NOT_PRINTED = 13336;
constexpr UINT IDS_NO_BITMAP = 13337;
constexpr UINT IDS_CROP_FAILED = 13338;
// Read as this id plus 0 to 3 while the intent list is filled. The next id, 13235, is already the
// first colour mode, so the order and the number of the intents are fixed by these ids.
constexpr UINT IDS_INTENT_FIRST = 13231;     ///< perceptual, relative, saturation, absolute
constexpr UINT IDS_COLOR_MODE_CONVERT = 13235;
constexpr UINT IDS_COLOR_MODE_PRINTER = 13236;
constexpr UINT IDS_COLOR_TEXT_PRINTER = 13238;
constexpr UINT IDS_COLOR_TEXT_CONVERT = 13239;
constexpr UINT IDS_COLOR_GROUP = 13240;
constexpr UINT IDS_PRINTER_PROFILE_LABEL = 13241;
constexpr UINT IDS_INTENT_LABEL = 13242;
constexpr UINT IDS_USE_EXIF22 = 13243;
constexpr UINT IDS_SOFT_PROOF = 13244;
constexpr UINT IDS_GAMUT_WARNING = 13245;
constexpr UINT IDS_PDF_FILE_LABEL = 13246;
constexpr UINT IDS_ENCODER_OPTIONS = 13248;

QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

} // namespace

namespace {

// The format's extension in lower case, for building a default file name. Just the letters A to Z
// are changed, so the result does not depend on the locale. A format without an extension of its
// own gives "jpg".
std::u16string ContactSheetExtension(DWORD formatCode)
{
    std::u16string extension = FormatExtension(formatCode);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return extension.empty() ? u"jpg" : extension;
}

} // namespace

// Draws a small picture of a layout for the layout list: white paper with a grey edge and a blue
// box per portrait cell. Two pixels are left free on each side, which is why 4 comes off both
// sizes and 2 is added to the positions.
QImage LayoutPreview(const CLayout& layout, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::darkGray);
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    // A layout without a page size of its own has cells in hundredths of the paper, so each
    // direction gets its own scale. In a 48 by 64 picture these are 0.44 and 0.60, and a cell from
    // 0 to 100 runs from 2 to 46 across and from 2 to 62 down. With a block of 2000 by 3000 the
    // scales are 0.022 and 0.020, and the smaller one serves both directions, so the cells keep
    // their shape.
    const bool fullPage = layout.PageWidth == 0 || layout.PageHeight == 0;
    const double sx = fullPage ? (size.width() - 4) / 100.0 : (size.width() - 4) / static_cast<double>(layout.PageWidth);
    const double sy = fullPage ? (size.height() - 4) / 100.0 : (size.height() - 4) / static_cast<double>(layout.PageHeight);
    const double scale = std::min(sx, sy);
    for (const RECT& cell : layout.PortraitCells) {
        const QRectF r(2 + cell.left * (fullPage ? sx : scale), 2 + cell.top * (fullPage ? sy : scale),
                       (cell.right - cell.left) * (fullPage ? sx : scale), (cell.bottom - cell.top) * (fullPage ? sy : scale));
        painter.fillRect(r, QColor(0x9a, 0xb8, 0xd8));
        painter.drawRect(r);
    }
    return image;
}

// The name that stands for printing into a PDF file. BuildWindow puts it in the printer list and
// SetPrinter compares the wanted name with it, so both must take it from here. It follows the
// interface language, and with it the name kept as the last printer.
std::u16string PdfPrinterName()
{
    std::u16string name = orquil::lang::LoadString(IDS_PDF_PRINTER);
    return name.empty() ? u"Print to PDF file" : name;
}

/// The preview area: the current page scaled into the largest rectangle of the paper's shape.
/// The first size of the list with exactly these sides, -1 for none.
int IndexOfSize(const std::vector<FullPageFormat>& formats, float height, float width)
{
    // The sides are compared as floats without a tolerance and in the order height, width. A size
    // of 10 by 15 and one of 15 by 10 are therefore two different sizes.
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].Height == height && formats[i].Width == width)
            return static_cast<int>(i);
    return -1;
}

// Qt::UserRole itself is taken: the layout box keeps the layout's id there, and 0 for a heading.
// The description and the heading mark need roles of their own.
constexpr int kLayoutDescriptionRole = Qt::UserRole + 1;
constexpr int kLayoutHeadingRole = Qt::UserRole + 2;

/// The layout list's rows: bold group headings over a line, and layouts with their picture, their
/// title and a grey description.
class CLayoutRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The 74 added to the width match paint: the text starts 64 pixels from the left edge and ends
    // 10 before the right one. A layout row is 70 high, which holds the 64 pixel picture with 3
    // above and below. Headings after the first get 10 more pixels, which part them from the group
    // above.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int width = QStyledItemDelegate::sizeHint(option, index).width() + 74;
        if (index.data(kLayoutHeadingRole).toBool())
            return QSize(width, index.row() == 0 ? 30 : 40);
        return QSize(std::max(width, 260), 70);
    }

    // Draws a heading completely by itself and returns early. For a layout row the style draws the
    // background and the delegate adds picture, title and description. The painter's state is
    // saved at the start and restored on both ways out, so pens and fonts do not leak into the
    // next row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        painter->save();
        if (index.data(kLayoutHeadingRole).toBool()) {
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            // Shown as text, though it cannot be chosen.
            painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
            const int top = r.top() + (index.row() == 0 ? 5 : 10);
            painter->drawText(QRect(r.left() + 10, top, r.width() - 20, r.bottom() - 12 - top), Qt::AlignLeft | Qt::AlignTop,
                              index.data(Qt::DisplayRole).toString());
            painter->setPen(QColor(50, 50, 225));
            painter->drawLine(r.left(), r.bottom() - 12, r.right(), r.bottom() - 12);
            painter->restore();
            return;
        }
        // The style draws just the row's panel, with its selection and hover look. Text and icon
        // are taken out of this copy of the option first, because they are placed by hand below.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(painter, QRect(r.left() + 10, r.top() + 3, 48, 64));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRect(r.left() + 64, r.top() + 8, r.width() - 74, 24), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(QRect(QPoint(r.left() + 64, r.top() + 35), QPoint(r.right() - 10, r.bottom())),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data(kLayoutDescriptionRole).toString());
        painter->restore();
    }
};

// The widget keeps no picture of its own. At each paint it asks the dialog for the page size and
// for a freshly drawn page, so a plain update() is enough after a change of page, settings or
// decoded pictures.
class CPrintPreview : public QWidget {
public:
    explicit CPrintPreview(CPrintDlg& dialog) : QWidget(&dialog), m_dialog(dialog)
    {
        setMinimumSize(240, 300);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        const RECT area{8, 8, width() - 8, height() - 8};
        const RECT page = PreviewPageRect(area, m_dialog.Metrics().width, m_dialog.Metrics().height);
        // RECT leaves its right and bottom edges out, while a QRect made from two points includes
        // both, hence the 1 taken off. A page from 8 to 108 becomes a QRect from 8 to 107 that is
        // 100 pixels wide. On a very small widget the rectangle shrinks to nothing, and painting
        // stops before an image without area is asked for.
        const QRect target(QPoint(page.left, page.top), QPoint(page.right - 1, page.bottom - 1));
        if (target.width() < 2 || target.height() < 2)
            return;
        painter.drawImage(target.topLeft(), m_dialog.RenderPreview(target.size()));
        painter.setPen(Qt::black);
        painter.drawRect(target.adjusted(0, 0, -1, -1));
    }

private:
    CPrintDlg& m_dialog;
};

// Prepares just what the setters need; the controls are made later, in Initialise, once the mode,
// pictures and settings key are known. That is why so many methods test a control for null before
// they use it. Of the measurement systems just MetricSystem counts as metric, so both inch-based
// ones give inches.
CPrintDlg::CPrintDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintDialog"));
    setSizeGripEnabled(true);
    m_layouts = BuildStandardLayouts();
    m_metric = QLocale().measurementSystem() == QLocale::MetricSystem;
    CreateHandle({}, {}, this);
}

// The cancel flag is set before the join, since PrintPages holds its address and the wait would
// otherwise last for the whole job. A job that sees the flag also asks no more questions about
// failed pictures. The window handle goes last, after the threads and the pictures.
CPrintDlg::~CPrintDlg()
{
    m_cancelPrint = true;
    if (m_printThread.joinable())
        m_printThread.join();
    StopWorkers();
    ClearImages();
    DestroyHandle();
}

// Drops the pictures together with what was made from them. Pagination works with raw pointers to
// these pictures, so the threads end and the pages go before m_images is emptied. The list of
// profiles runs parallel to m_images and has to be built anew for the next set.
void CPrintDlg::ClearImages()
{
    // A job still drawing uses the pictures: it ends first.
    if (m_printThread.joinable())
        m_printThread.join();
    StopWorkers();
    m_pages.clear();
    {
        std::lock_guard guard(m_previewLock);
        m_previewCache.clear();
    }
    m_images.clear();
    m_imageProfiles.reset();
}

// A string of the current language, or the given UTF-8 text when the language bundle has none. The
// fallback must carry the same "%1" marks as the string, because callers apply arg() to whichever
// comes back.
QString CPrintDlg::Text(UINT id, const char* fallback) const
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? QString::fromUtf8(fallback) : FromU16(text);
}

// Runs once, from exec or an earlier caller; later calls return at once. The mode decides which
// records are read: mode 0 lets the user switch formats and so needs both, modes 2 and 3 read the
// sheet record, the others the full-page record. The window is built from the loaded records, and
// the colour group and the printer follow because they fill controls that BuildWindow made.
// Nothing is laid out yet, as m_started is still false.
void CPrintDlg::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    switch (m_mode) {
    case 0:
        m_format = m_visibleRun ? LoadCurrentPrintFormat(m_settingsKey) : 1;
        LoadFullPageSettings(m_settingsKey, m_full);
        LoadContactSheetPreset(m_settingsKey, m_mode, m_sheet);
        break;
    case 2:
        m_format = 2;
        LoadContactSheetPreset(m_settingsKey, m_mode, m_sheet);
        break;
    case 3:
        m_format = 3;
        LoadContactSheetPreset(m_settingsKey, m_mode, m_sheet);
        if (m_sheetImagePath.empty())
            m_sheetImagePath = m_sheet.strLastOutputFilePath;
        if (m_sheetMapPath.empty())
            m_sheetMapPath = m_sheet.strLastOutputImageMap;
        // Without a stored name the sheet goes beside the first picture.
        if (m_sheetImagePath.empty() && !m_images.empty()) {
            const std::u16string& first = m_images.front()->GetName();
            // Both kinds of separator are accepted. A first picture named "/home/a/x.jpg" gives
            // the folder "/home/a/" and a sheet "/home/a/ContactSheet.jpg" when the format's
            // extension is jpg. A name without a separator leaves the folder empty, and the sheet
            // gets a bare file name.
            const std::size_t slash = first.find_last_of(u"/\\");
            const std::u16string folder = slash == std::u16string::npos ? u"" : first.substr(0, slash + 1);
            m_sheetImagePath = folder + u"ContactSheet." + ContactSheetExtension(m_sheet.dwFormatID);
            if (m_sheetMapPath.empty())
                m_sheetMapPath = folder + u"ContactSheet.html";
        }
        // The image map goes beside the sheet unless it was named before.
        if (m_sheetMapPath.empty() && !m_sheetImagePath.empty()) {
            const std::size_t slash = m_sheetImagePath.find_last_of(u"/\\");
            m_sheetMapPath = (slash == std::u16string::npos ? u"" : m_sheetImagePath.substr(0, slash + 1)) +
                             u"ContactSheet.html";
        }
        break;
    case 4:
        m_format = 4;
        LoadFullPageSettings(m_settingsKey, m_full);
        break;
    default:
        m_format = 1;
        LoadFullPageSettings(m_settingsKey, m_full);
        break;
    }
    // The stored layout is taken over when it is still among the known ones. Modes 2 and 3 are
    // left out because they did not read the full-page record that holds it.
    if (m_mode != 2 && m_mode != 3 && m_full.iLastUsedLayout > 0 && FindLayout(m_layouts, m_full.iLastUsedLayout))
        m_layoutId = m_full.iLastUsedLayout;
    BuildWindow();
    LoadColorGroup();
    // A stored printer that is gone falls back to the default queue.
    SetPrinter(m_format == 2 ? m_sheet.lastPrinter : m_full.lastPrinter);
    UpdateTitle();
    UpdateNavigation();
    if (m_visibleRun)
        RestorePosition();
}

// Puts the window where it was last closed. The stored rectangle goes through PlaceDialog together
// with the whole desktop, the free part of the primary screen and the smallest usable size. The
// key includes the format, so the print formats can have places of their own.
void CPrintDlg::RestorePosition()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The right edge is computed as left plus width, because QRect::right() is one less. A screen
    // 1920 wide that starts at 0 gives a RECT from 0 to 1920, not to 1919.
    const auto toRect = [](const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; };
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    const StoredDialogPosition stored = LoadDialogPosition(DialogPositionKey(m_settingsKey, m_format));
    const RECT r = PlaceDialog(stored.rect, toRect(screen->virtualGeometry()), toRect(screen->availableGeometry()),
                               SIZE{least.width(), least.height()});
    setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The state is added after setGeometry, so the rectangle set above stays the normal size the
    // window returns to when it is no longer maximized.
    if (stored.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Stores the place under the format chosen now, which in mode 0 may not be the one the window
// opened with. A maximized window stores its normal rectangle and the flag beside it. A hidden
// window stores nothing, so Print and reject call this before they hide the dialog.
void CPrintDlg::SavePosition()
{
    if (!isVisible())
        return;
    const bool maximized = isMaximized();
    const QRect r = maximized ? normalGeometry() : geometry();
    SaveDialogPosition(DialogPositionKey(m_settingsKey, m_format),
                       RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, maximized);
}

// Shows the dialog and stays until the user closes it or the job ends. The first layout is queued,
// so it starts once the event loop of QDialog::exec runs and the window is up.
int CPrintDlg::exec()
{
    Initialise();
    QMetaObject::invokeMethod(this, [this] { FireStartTimer(); }, Qt::QueuedConnection);
    int result = QDialog::exec();
    // The dialog hides while its job prints, and hiding ends the modal loop: the job's end is
    // waited for here, so that it reaches a dialog still there (its progress window goes, the
    // settings are kept). A job that could not start shows the dialog again, modal as before.
    while (m_printThread.joinable()) {
        QEventLoop loop;
        // The job's completion handler ends this loop through m_jobLoop after FinishPrint has run,
        // so result() is final when it is read. After a job that went out, accept() leaves the
        // dialog hidden and the while loop ends. After a job that could not start, FinishPrint has
        // shown the dialog, and it goes round again.
        m_jobLoop = &loop;
        loop.exec();
        m_jobLoop = nullptr;
        result = this->result();
        if (!isVisible())
            break;
        // FinishPrint showed the dialog with a plain show(). It is hidden first, so that
        // QDialog::exec can show it as a modal window again.
        hide();
        result = QDialog::exec();
    }
    StopWorkers();
    return result;
}

// Lays out the first pages unless something called Repaginate before the queued call arrived.
void CPrintDlg::FireStartTimer()
{
    if (!m_started)
        Repaginate();
}

namespace {

/// A settings column that asks for its whole content and scrolls only when it gets less.
class CScrollingColumn : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea caps its own hint at a multiple of the font height, which would make the dialog
    // open too small for its columns. This hint passes on the content's full height, and
    // BuildWindow limits the whole window to the screen instead.
    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const QSize wanted = content->sizeHint();
        return QSize(wanted.width() + verticalScrollBar()->sizeHint().width(), wanted.height());
    }
};

} // namespace

// Puts a filled column into a scroll area. Installing the layout moves the column's widgets from
// the dialog into the new content widget. The least width is taken from the content as it is now,
// so the column has to be complete before this is called.
QScrollArea* CPrintDlg::ScrollingColumn(QLayout* column)
{
    auto* content = new QWidget;
    content->setLayout(column);
    auto* scroll = new CScrollingColumn(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the scroll bar, so a scrolling column never hides its right edge.
    scroll->setMinimumWidth(content->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    return scroll;
}

// Makes the controls from the records that Initialise has loaded. m_building is on throughout, and
// the handlers that write into the records test it, so filling a control is not mistaken for a
// user's choice. At the end the flag is cleared and SelectFormat enables and fills what belongs to
// the format.
void CPrintDlg::BuildWindow()
{
    m_building = true;
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    if (m_mode == 0) {
        auto* box = new QGroupBox(this);
        auto* radios = new QVBoxLayout(box);
        m_formatButtons = new QButtonGroup(this);
        // The numbers are the format codes used throughout the dialog and serve as button ids.
        // Format 3, the sheet file, has no button, because it is reached through mode 3 alone.
        const std::pair<int, QString> formats[] = {{1, Text(IDS_FULL_PAGE_RADIO, "&Full page")},
                                                   {2, Text(IDS_SHEET_RADIO, "&Contact sheet")},
                                                   {4, Text(IDS_LAYOUT_RADIO, "&Layout")}};
        for (const auto& [id, label] : formats) {
            auto* radio = new QRadioButton(label, box);
            radio->setChecked(id == m_format);
            m_formatButtons->addButton(radio, id);
            radios->addWidget(radio);
        }
        connect(m_formatButtons, &QButtonGroup::idClicked, this, [this](int id) { SelectFormat(id); });
        left->addWidget(box);
    }
    auto* form = new QFormLayout;
    m_sizeBox = new QComboBox(this);
    for (const FullPageFormat& format : BuiltInFullPageFormats()) {
        QString label = format.Type == 1   ? Text(IDS_ACTUAL_SIZE, "Actual size")
                        : format.Type == 6 ? Text(IDS_FIT_TO_PAGE, "Fit to page")
                                           : FromU16(FullPageFormatText(format));
        m_sizeBox->addItem(label, format.Type);
    }
    {
        // A stored size that is already listed is left out.
        std::vector<FullPageFormat> listed = BuiltInFullPageFormats();
        // The stored sizes follow the built-in ones in the box, and a repeated size is left out of
        // both the box and the stored text. That keeps one rule which MakeInput and
        // DeleteCustomFormat depend on: the box index less the number of built-in sizes is the
        // index into the parsed custom sizes.
        for (const FullPageFormat& format : ParseCustomFormats(m_full.customFormats))
            if (IndexOfSize(listed, format.Height, format.Width) < 0) {
                m_sizeBox->addItem(FromU16(FullPageFormatText(format)), 7);
                listed.push_back(format);
            }
        m_full.customFormats = FormatCustomFormats(listed);
    }
    const int stored = m_full.iLastUsedFormat;
    // The stored index counts when it is still in the list and its type agrees with nSize, for
    // instance after custom sizes were removed. Otherwise the first entry of that type is chosen,
    // and the first entry of the list when the type is missing.
    m_sizeBox->setCurrentIndex(stored >= 0 && stored < m_sizeBox->count() &&
                                       m_sizeBox->itemData(stored).toInt() == m_full.nSize
                                   ? stored
                                   : std::max(0, m_sizeBox->findData(static_cast<int>(m_full.nSize))));
    connect(m_sizeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The Delete button is brought up to date before the test of m_building, so it follows a
        // change made by code too. Type 7 marks a user's own size, the one kind that can be
        // removed.
        if (m_deleteSizeButton)
            m_deleteSizeButton->setEnabled(index >= 0 && m_sizeBox->itemData(index).toInt() == 7);
        if (m_building || index < 0)
            return;
        m_full.nSize = static_cast<std::uint8_t>(m_sizeBox->itemData(index).toInt());
        m_full.iLastUsedFormat = index;
        Repaginate();
    });
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_sizeBox, 1);
    m_addSizeButton = new QPushButton(Text(IDS_ADD_SIZE_BUTTON, "Add..."), this);
    m_addSizeButton->setObjectName(QStringLiteral("AddSizeButton"));
    m_deleteSizeButton = new QPushButton(PrintText(IDS_PRINT_DELETE, "Delete"), this);
    m_deleteSizeButton->setObjectName(QStringLiteral("DeleteSizeButton"));
    m_deleteSizeButton->setEnabled(m_sizeBox->currentData().toInt() == 7);
    connect(m_addSizeButton, &QPushButton::clicked, this, [this] {
        CAddCustomFormat add(m_metric, this);
        float width = 0, height = 0;
        if (add.exec() == QDialog::Accepted && add.GetSize(width, height))
            AddCustomFormat(height, width);
    });
    connect(m_deleteSizeButton, &QPushButton::clicked, this, [this] { DeleteCustomFormat(); });
    sizeRow->addWidget(m_addSizeButton);
    sizeRow->addWidget(m_deleteSizeButton);
    form->addRow(PrintText(IDS_PRINT_SIZE, "Size"), sizeRow);
    m_layoutBox = new QComboBox(this);
    m_layoutBox->setIconSize(QSize(18, 24));
    m_layoutBox->setItemDelegate(new CLayoutRowDelegate(m_layoutBox));
    connect(m_layoutBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_building && index >= 0)
            SetLayoutId(m_layoutBox->itemData(index).toInt());
    });
    form->addRow(PrintText(IDS_PRINT_LAYOUT, "Layout"), m_layoutBox);
    m_columnsSpin = new QSpinBox(this);
    m_columnsSpin->setRange(1, 99);
    m_columnsSpin->setValue(std::max<int>(1, m_sheet.thumbColumns));
    m_rowsSpin = new QSpinBox(this);
    m_rowsSpin->setRange(1, 99);
    m_rowsSpin->setValue(std::max<int>(1, m_sheet.thumbRows));
    // The typed number goes into the record and a new layout starts. Pagination may settle on
    // another number; OnPagesReady writes that back into the spin box with m_building set, so it
    // does not start a further layout.
    connect(m_columnsSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_building) {
            m_sheet.thumbColumns = static_cast<std::int16_t>(v);
            Repaginate();
        }
    });
    connect(m_rowsSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_building) {
            m_sheet.thumbRows = static_cast<std::int16_t>(v);
            Repaginate();
        }
    });
    form->addRow(PrintText(IDS_PRINT_COLUMNS, "Columns"), m_columnsSpin);
    form->addRow(PrintText(IDS_PRINT_ROWS, "Rows"), m_rowsSpin);
    left->addLayout(form);
    if (m_mode == 0 || m_mode == 2 || m_mode == 3) {
        m_sheetPane = new CContactSheetPane(*this, this);
        left->addWidget(m_sheetPane);
    }
    auto* texts = new QTabWidget(this);
    const char* const tabNames[3] = {"Header", "Footer", "Caption"};
    for (int kind = 0; kind < 3; ++kind) {
        m_textPanes[kind] = new CHeaderFooterPane(*this, static_cast<CHeaderFooterPane::Kind>(kind), texts);
        texts->addTab(m_textPanes[kind], Text(IDS_TEXT_TABS[kind], tabNames[kind]));
    }
    texts->setCurrentIndex(2);
    left->addWidget(texts, 1);
    auto* copiesRow = new QHBoxLayout;
    m_layoutCopiesLabel = new QLabel(Text(IDS_LAYOUT_COPIES_LABEL, "Copies of the layout:"), this);
    copiesRow->addWidget(m_layoutCopiesLabel);
    m_layoutCopiesEdit = new QLineEdit(QString::number(m_layoutCopies), this);
    m_layoutCopiesEdit->setObjectName(QStringLiteral("LayoutCopiesEdit"));
    connect(m_layoutCopiesEdit, &QLineEdit::textEdited, this, [this] { OnLayoutCopiesEdited(); });
    // An arrow on "3.7" cuts to 3 and gives 4 upwards. An empty text counts as 0, so the down
    // arrow makes -1, which the check then replaces with "1" and a beep. The cut at 1e9 keeps a
    // long number inside the range of the cast. setText does not fire textEdited, so the check is
    // called by hand.
    copiesRow->addLayout(EditWithStepArrows(m_layoutCopiesEdit, [this](int step) {
        // The edit's number, cut to a whole one, moved by the arrow; the edit's rule then holds.
        const QString point = QLocale().decimalPoint();
        const double shown = ParsePrintNumber(m_layoutCopiesEdit->text().toStdU16String(),
                                              point.isEmpty() ? u'.' : point.at(0).unicode()).value_or(0.0);
        m_layoutCopiesEdit->setText(QString::number(static_cast<long long>(std::trunc(std::min(shown, 1e9))) + step));
        OnLayoutCopiesEdited();
    }, QStringLiteral("LayoutCopies")));
    left->addLayout(copiesRow);
    top->addWidget(ScrollingColumn(left));

    auto* centre = new QVBoxLayout;
    m_preview = new CPrintPreview(*this);
    centre->addWidget(m_preview, 1);
    auto* nav = new QHBoxLayout;
    m_firstButton = new QPushButton(QStringLiteral("|<"), this);
    m_prevButton = new QPushButton(QStringLiteral("<"), this);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_nextButton = new QPushButton(QStringLiteral(">"), this);
    m_lastButton = new QPushButton(QStringLiteral(">|"), this);
    // The four buttons pass their page without looking at the limits, as GoToPage cuts it to the
    // pages there are.
    connect(m_firstButton, &QPushButton::clicked, this, [this] { GoToPage(1); });
    connect(m_prevButton, &QPushButton::clicked, this, [this] { GoToPage(m_currentPage - 1); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { GoToPage(m_currentPage + 1); });
    connect(m_lastButton, &QPushButton::clicked, this, [this] { GoToPage(GetPageCount()); });
    nav->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_firstButton, m_prevButton, m_pageLabel, m_nextButton, m_lastButton})
        nav->addWidget(w);
    nav->addStretch(1);
    centre->addLayout(nav);
    top->addLayout(centre, 1);

    auto* right = new QVBoxLayout;
    if (m_mode == 3) {
        auto* outputBox = new QGroupBox(Text(IDS_OUTPUT_TAB, "Output"), this);
        auto* outputForm = new QFormLayout(outputBox);
        // The names typed before are offered again, the latest first.
        CRegistrySettings history;
        history.Open(HKEY_CURRENT_USER, (m_settingsKey + u"\\OutputContactSheet").c_str());
        m_sheetPathBox = new QComboBox(outputBox);
        m_sheetPathBox->setEditable(true);
        m_sheetPathBox->setInsertPolicy(QComboBox::NoInsert);
        FillComboFromSettingsList(history, m_sheetPathBox, kSheetNameHistory);
        m_sheetPathEdit = m_sheetPathBox->lineEdit();
        m_sheetPathEdit->setText(FromU16(m_sheetImagePath));
        m_sheetPathEdit->setObjectName(QStringLiteral("SheetPathEdit"));
        // textChanged is used and not textEdited, because a name also arrives from the history
        // list, the Browse button and SetSheetOutput, all of which must reach m_sheetImagePath.
        // The Create button depends on the names being there, hence the call to UpdateNavigation.
        connect(m_sheetPathEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_sheetImagePath = text.toStdU16String();
            UpdateNavigation();
        });
        auto* browseSheet = new QPushButton(QStringLiteral("..."), outputBox);
        browseSheet->setMaximumWidth(browseSheet->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
        connect(browseSheet, &QPushButton::clicked, this, [this] { BrowseSheetPath(false); });
        auto* sheetRow = new QHBoxLayout;
        sheetRow->addWidget(m_sheetPathBox, 1);
        sheetRow->addWidget(browseSheet);
        outputForm->addRow(PrintText(IDS_PRINT_FILE, "File"), sheetRow);
        m_imageMapBox = new QCheckBox(Text(IDS_WRITE_IMAGE_MAP, "Write an HTML image map"), outputBox);
        m_imageMapBox->setChecked(m_sheet.fImageMap != 0);
        m_mapPathBox = new QComboBox(outputBox);
        m_mapPathBox->setEditable(true);
        m_mapPathBox->setInsertPolicy(QComboBox::NoInsert);
        FillComboFromSettingsList(history, m_mapPathBox, kMapNameHistory);
        m_mapPathEdit = m_mapPathBox->lineEdit();
        m_mapPathEdit->setText(FromU16(m_sheetMapPath));
        m_mapPathEdit->setObjectName(QStringLiteral("MapPathEdit"));
        m_browseMapButton = new QPushButton(QStringLiteral("..."), outputBox);
        m_browseMapButton->setMaximumWidth(browseSheet->maximumWidth());
        connect(m_mapPathEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_sheetMapPath = text.toStdU16String();
            UpdateNavigation();
        });
        connect(m_browseMapButton, &QPushButton::clicked, this, [this] { BrowseSheetPath(true); });
        connect(m_imageMapBox, &QCheckBox::toggled, this, [this](bool on) {
            m_sheet.fImageMap = on ? 1 : 0;
            m_mapPathBox->setEnabled(on);
            m_browseMapButton->setEnabled(on);
        });
        m_mapPathBox->setEnabled(m_imageMapBox->isChecked());
        m_browseMapButton->setEnabled(m_imageMapBox->isChecked());
        outputForm->addRow(m_imageMapBox);
        auto* mapRow = new QHBoxLayout;
        mapRow->addWidget(m_mapPathBox, 1);
        mapRow->addWidget(m_browseMapButton);
        outputForm->addRow(Text(IDS_IMAGE_MAP_FILE, "Image map"), mapRow);
        m_sheetFormatBox = new QComboBox(outputBox);
        // The encoder plug-ins' formats; the toolkit's four when no plug-in is loaded.
        m_sheetFormats = ListSheetFormats();
        if (m_sheetFormats.empty())
            for (const char* code : {"JPG", "PNG", "BMP", "TIF"}) {
                SheetFormat format;
                // The code is packed with its first letter in the lowest byte. "JPG" is 0x4A,
                // 0x50, 0x47 and becomes 0x0047504A.
                format.id = static_cast<DWORD>(code[0]) | (static_cast<DWORD>(code[1]) << 8) |
                            (static_cast<DWORD>(code[2]) << 16);
                format.text = QString::fromLatin1(code).toStdU16String();
                m_sheetFormats.push_back(format);
            }
        for (const SheetFormat& format : m_sheetFormats)
            m_sheetFormatBox->addItem(FromU16(format.text), static_cast<uint>(format.id));
        m_sheetOptionsButton = new QPushButton(Text(IDS_ENCODER_OPTIONS, "Options..."), outputBox);
        connect(m_sheetFormatBox, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index < 0)
                return;
            // This handler does not test m_building, so it also runs while the list is first set
            // up and when SetSheetOutput picks a format. The record therefore holds a format that
            // is in the list.
            m_sheet.dwFormatID = m_sheetFormatBox->itemData(index).toUInt();
            // The cached options belong to the format they were made for.
            m_sheetParams.reset();
            const auto found = std::find_if(m_sheetFormats.begin(), m_sheetFormats.end(),
                                            [this](const SheetFormat& f) { return f.id == m_sheet.dwFormatID; });
            m_sheetOptionsButton->setEnabled(found != m_sheetFormats.end() && found->hasOptions);
        });
        connect(m_sheetOptionsButton, &QPushButton::clicked, this, [this] { ShowSheetOptions(); });
        const int selected = m_sheetFormatBox->findData(static_cast<uint>(m_sheet.dwFormatID));
        // Filling the list has already made its first entry current, and choosing that entry again
        // would send no signal. Going through -1 makes the handler run in every case, which sets
        // the state of the Options button. A stored format that is not offered gives way to the
        // first entry, and the record follows it.
        m_sheetFormatBox->setCurrentIndex(-1);
        m_sheetFormatBox->setCurrentIndex(std::max(0, selected));
        auto* formatRow = new QHBoxLayout;
        formatRow->addWidget(m_sheetFormatBox, 1);
        formatRow->addWidget(m_sheetOptionsButton);
        outputForm->addRow(PrintText(IDS_PRINT_FORMAT, "Format"), formatRow);
        m_outputWidthSpin = new QSpinBox(outputBox);
        m_outputHeightSpin = new QSpinBox(outputBox);
        // The same limits as in SetOutputPage, so a value from these boxes is not refused there.
        for (QSpinBox* spin : {m_outputWidthSpin, m_outputHeightSpin})
            spin->setRange(1, 3000);
        m_outputWidthSpin->setValue(m_sheet.siOutputPage.cx);
        m_outputHeightSpin->setValue(m_sheet.siOutputPage.cy);
        auto changed = [this](int) {
            if (!m_building)
                SetOutputPage(m_outputWidthSpin->value(), m_outputHeightSpin->value());
        };
        connect(m_outputWidthSpin, &QSpinBox::valueChanged, this, changed);
        connect(m_outputHeightSpin, &QSpinBox::valueChanged, this, changed);
        outputForm->addRow(PrintText(IDS_PRINT_WIDTH, "Width"), m_outputWidthSpin);
        outputForm->addRow(PrintText(IDS_PRINT_HEIGHT, "Height"), m_outputHeightSpin);
        // Margins in pixels: one for top and bottom, one for left and right.
        const std::pair<UINT, const char*> marginLabels[2] = {{IDS_SHEET_MARGIN_DOWN, "Top and bottom margin"},
                                                             {IDS_SHEET_MARGIN_ACROSS, "Left and right margin"}};
        for (int axis = 0; axis < 2; ++axis) {
            QLineEdit* edit = new QLineEdit(outputBox);
            edit->setObjectName(axis == 0 ? QStringLiteral("SheetMarginDown") : QStringLiteral("SheetMarginAcross"));
            m_sheetMarginEdits[axis] = edit;
            connect(edit, &QLineEdit::textEdited, this, [this, axis] { OnSheetMarginEdited(axis); });
            // The arrows work on whole pixels and an unreadable text counts as 0. A step down from
            // 0 writes "-1", which OnSheetMarginEdited refuses because it takes digits alone, and
            // the margin last accepted comes back with a beep.
            outputForm->addRow(Text(marginLabels[axis].first, marginLabels[axis].second),
                               EditWithStepArrows(edit, [this, axis, edit](int step) {
                                   bool ok = false;
                                   const int value = edit->text().toInt(&ok);
                                   edit->setText(QString::number((ok ? value : 0) + step));
                                   OnSheetMarginEdited(axis);
                               }, axis == 0 ? QStringLiteral("SheetMarginDown") : QStringLiteral("SheetMarginAcross")));
        }
        ShowSheetMargins();
        right->addWidget(outputBox);
    }
    auto* printerBox = new QGroupBox(Text(IDS_PRINTER_TAB, "Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    m_printerBox = new QComboBox(printerBox);
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        m_printerBox->addItem(name);
    m_printerBox->addItem(FromU16(PdfPrinterName()));
    connect(m_printerBox, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!m_building)
            SetPrinter(name.toStdU16String());
    });
    printerForm->addRow(m_printerBox);
    auto* setup = new QPushButton(PrintText(IDS_PRINT_PAGE_SETUP, "Page Setup..."), printerBox);
    // The page setup dialog changes m_printer itself, so nothing is copied back. The new paper
    // reaches the pages through UpdateMetrics, which has to come before Repaginate.
    connect(setup, &QPushButton::clicked, this, [this] {
        if (!m_printer)
            return;
        // The queue's own paper, orientation and options.
        QPageSetupDialog dialog(m_printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        UpdateMetrics();
        if (m_started)
            Repaginate();
        if (m_preview)
            m_preview->update();
    });
    auto* addPrinter = new QPushButton(PrintText(IDS_PRINT_ADD_PRINTER, "Add Printer..."), printerBox);
    connect(addPrinter, &QPushButton::clicked, this, [this] {
        // The desktop's own printer set-up adds queues; the list is read again when it ends.
        HANDLE process = orquil::StartProcess("/usr/bin/system-config-printer", {});
        if (!process) {
            const std::u16string caption = m_appTitle + u" - " + orquil::lang::LoadString(IDS_PRINT_CAPTION);
            MessageBoxW(nullptr, orquil::lang::LoadString(IDS_NO_PRINTER_SETUP).c_str(), caption.c_str(),
                        MB_OK | MB_ICONINFORMATION);
            return;
        }
        CloseHandle(process);
    });
    auto* setupRow = new QHBoxLayout;
    setupRow->addWidget(setup);
    setupRow->addWidget(addPrinter);
    printerForm->addRow(setupRow);
    m_allPagesRadio = new QRadioButton(Text(IDS_ALL_PAGES, "&All pages"), printerBox);
    m_rangeRadio = new QRadioButton(Text(IDS_PAGE_RANGE, "Pa&ges"), printerBox);
    m_allPagesRadio->setChecked(true);
    m_firstPageEdit = new QLineEdit(QStringLiteral("1"), printerBox);
    m_lastPageEdit = new QLineEdit(QStringLiteral("1"), printerBox);
    m_firstPageEdit->setObjectName(QStringLiteral("FirstPageEdit"));
    m_lastPageEdit->setObjectName(QStringLiteral("LastPageEdit"));
    for (QLineEdit* edit : {m_firstPageEdit, m_lastPageEdit}) {
        edit->setEnabled(false);
        edit->setMaximumWidth(64);
    }
    // The page numbers can be typed while a range is chosen. Going back to all pages writes 1 and
    // the page count into the edits again.
    connect(m_rangeRadio, &QRadioButton::toggled, this, [this](bool range) {
        m_firstPageEdit->setEnabled(range);
        m_lastPageEdit->setEnabled(range);
        if (!range)
            ShowPageRange();
    });
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_allPagesRadio);
    rangeRow->addWidget(m_rangeRadio);
    rangeRow->addWidget(m_firstPageEdit);
    rangeRow->addWidget(new QLabel(QStringLiteral("-"), printerBox));
    rangeRow->addWidget(m_lastPageEdit);
    rangeRow->addStretch(1);
    printerForm->addRow(rangeRow);
    m_pdfPathEdit = new QLineEdit(printerBox);
    connect(m_pdfPathEdit, &QLineEdit::textEdited, this, [this](const QString& text) { m_pdfPath = text.toStdU16String(); });
    printerForm->addRow(Text(IDS_PDF_FILE_LABEL, "PDF file"), m_pdfPathEdit);
    m_gammaBox = new QCheckBox(PrintText(IDS_PRINT_GAMMA_CORRECTION, "Gamma correction"), printerBox);
    m_gammaEdit = new QLineEdit(printerBox);
    connect(m_gammaBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_building)
            SetGamma(on, ActiveSettings().gamma);
    });
    // textEdited comes from typing alone, so writing the corrected text does not come back here.
    // The corrected text is selected, and the next key replaces it: an emptied edit turns into
    // "0.10" with all of it marked.
    connect(m_gammaEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString point = QLocale().decimalPoint();
        const MarginEntry entry = CheckGamma(text.toStdU16String(), point.isEmpty() ? u'.' : point.at(0).unicode());
        if (entry.replaced) {
            m_gammaEdit->setText(QString::fromStdU16String(FormatPrintNumber(entry.shown)));
            m_gammaEdit->setFocus();
            m_gammaEdit->selectAll();
        }
        SetGamma(m_gammaBox->isChecked(), entry.shown);
    });
    printerForm->addRow(m_gammaBox, m_gammaEdit);
    m_resolutionBox = new QComboBox(printerBox);
    const std::pair<int, const char*> resolutions[] = {{0, "Printer resolution"}, {75, "75 dpi"}, {150, "150 dpi"},
                                                       {200, "200 dpi"}, {300, "300 dpi"}, {600, "600 dpi"}};
    for (std::size_t i = 0; i < std::size(resolutions); ++i)
        m_resolutionBox->addItem(Text(IDS_RESOLUTION_FIRST + static_cast<UINT>(i), resolutions[i].second),
                                 resolutions[i].first);
    m_filterBox = new QComboBox(printerBox);
    const char* const filters[] = {"Default filter", "Nearest neighbour", "Bilinear", "Bicubic", "Bell",
                                   "B-spline", "Lanczos", "Mitchell"};
    // The data of an entry is its position less 1, so the default filter is -1 and the seven named
    // ones are 0 to 6. The texts follow the same order from IDS_FILTER_FIRST.
    for (int i = 0; i < 8; ++i)
        m_filterBox->addItem(Text(IDS_FILTER_FIRST + static_cast<UINT>(i), filters[i]), i - 1);
    connect(m_resolutionBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_building || index < 0 || m_format == 3)
            return;
        // Zero means the printer's own resolution. The filter list is switched off then and works
        // again once a fixed dpi value is chosen.
        ActiveSettings().netDPI = static_cast<std::uint16_t>(m_resolutionBox->itemData(index).toInt());
        m_filterBox->setEnabled(ActiveSettings().netDPI != 0);
    });
    connect(m_filterBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_building && index >= 0)
            ActiveSettings().nFilter = m_filterBox->itemData(index).toInt();
    });
    printerForm->addRow(PrintText(IDS_PRINT_RESOLUTION, "Resolution"), m_resolutionBox);
    printerForm->addRow(PrintText(IDS_PRINT_FILTER, "Filter"), m_filterBox);
    right->addWidget(printerBox);
    // A sheet file goes through no printer, so mode 3 builds no colour group and no page pane, and
    // the methods that use them test the pointers. The printer group is built in that mode too and
    // merely hidden, because SelectFormat and UpdateMetrics work with the same controls for the
    // other formats.
    if (m_mode != 3) {
        auto* colorBox = new QGroupBox(Text(IDS_COLOR_GROUP, "Colour management"), this);
        auto* colorForm = new QFormLayout(colorBox);
        BuildColorGroup(colorBox, colorForm);
        right->addWidget(colorBox);
    }
    printerBox->setVisible(m_mode != 3);
    if (m_mode != 3) {
        auto* pageBox = new QGroupBox(Text(IDS_PAGE_TAB, "Page"), this);
        auto* pageLayout = new QVBoxLayout(pageBox);
        m_pagePane = new CPageSettingsPane(*this, pageBox);
        pageLayout->addWidget(m_pagePane);
        right->addWidget(pageBox);
    }
    right->addStretch(1);
    top->addWidget(ScrollingColumn(right));

    auto* bottom = new QHBoxLayout;
    auto* resetButton = new QPushButton(Text(IDS_RESET_BUTTON, "Reset"), this);
    resetButton->setObjectName(QStringLiteral("ResetButton"));
    connect(resetButton, &QPushButton::clicked, this, [this] { ResetToDefaults(); });
    bottom->addWidget(resetButton);
    auto* helpButton = new QPushButton(Text(IDS_HELP_BUTTON, "Help"), this);
    helpButton->setObjectName(QStringLiteral("HelpButton"));
    connect(helpButton, &QPushButton::clicked, this, [this] { ShowHelp(); });
    bottom->addWidget(helpButton);
    bottom->addStretch(1);
    m_printButton = new QPushButton(m_mode == 3 ? Text(IDS_CREATE_BUTTON, "C&reate") : Text(IDS_PRINT_BUTTON, "&Print"), this);
    auto* closeButton = new QPushButton(Text(IDS_CLOSE_BUTTON, "Close"), this);
    connect(m_printButton, &QPushButton::clicked, this, [this] { Print(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { reject(); });
    bottom->addWidget(m_printButton);
    bottom->addWidget(closeButton);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addLayout(bottom);
    // As large as the settings want, but never past the screen: a low screen scrolls the columns
    // and keeps the page buttons, Print and Close on it.
    QSize size = sizeHint().expandedTo(QSize(1024, 720));
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    m_building = false;
    SelectFormat(m_format);
}

// Builds the colour controls and connects them after the lists are filled, so filling sends
// nothing to the handlers. The values shown here are just a start; LoadColorGroup replaces them
// with the stored ones and brings m_colorOptions in line.
void CPrintDlg::BuildColorGroup(QWidget* parent, QFormLayout* form)
{
    m_colorModeBox = new QComboBox(parent);
    m_colorModeBox->addItem(Text(IDS_COLOR_MODE_CONVERT, "Convert colours for the printer profile"), kPrintColorConvert);
    m_colorModeBox->addItem(Text(IDS_COLOR_MODE_PRINTER, "Let the printer manage colours"), kPrintColorPrinter);
    form->addRow(m_colorModeBox);
    m_colorText = new QLabel(parent);
    m_colorText->setWordWrap(true);
    form->addRow(m_colorText);
    m_profileBox = new QComboBox(parent);
    m_profileBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_profileBox->setMinimumContentsLength(16);
    m_profileLabel = new QLabel(Text(IDS_PRINTER_PROFILE_LABEL, "Printer profile"), parent);
    form->addRow(m_profileLabel, m_profileBox);
    m_intentBox = new QComboBox(parent);
    const char* const intents[] = {"Perceptual", "Relative colorimetric", "Saturation", "Absolute colorimetric"};
    for (int i = 0; i < 4; ++i)
        m_intentBox->addItem(Text(IDS_INTENT_FIRST + static_cast<UINT>(i), intents[i]), i);
    m_intentLabel = new QLabel(Text(IDS_INTENT_LABEL, "Rendering intent"), parent);
    form->addRow(m_intentLabel, m_intentBox);
    m_exifBox = new QCheckBox(Text(IDS_USE_EXIF22, "Use EXIF 2.2 printing"), parent);
    m_softProofBox = new QCheckBox(Text(IDS_SOFT_PROOF, "Soft proof the preview"), parent);
    m_gamutBox = new QCheckBox(Text(IDS_GAMUT_WARNING, "Gamut warning"), parent);
    form->addRow(m_exifBox);
    form->addRow(m_softProofBox);
    form->addRow(m_gamutBox);

    // The list of printer profiles starts on sRGB, the other lists on their first entry.
    m_profiles = BuildPrinterProfileList();
    for (const CString& description : m_profiles.descriptions)
        m_profileBox->addItem(QString::fromStdU16String(std::u16string(description.View())));
    if (m_profileBox->count() > 0)
        m_profileBox->setCurrentIndex(InitialProfileIndex(m_profiles));

    connect(m_colorModeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_building || index < 0)
            return;
        m_colorOptions.SetMode(m_colorModeBox->itemData(index).toInt());
        EnableColorControls();
        ColorChanged();
    });
    connect(m_profileBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_building || index < 0)
            return;
        // The box shows descriptions, while the options need a file, so the shown text is the key
        // into the map of paths. A text without a path leaves the profile as it was.
        const auto found = m_profiles.paths.find(CString(m_profileBox->itemText(index).toStdU16String()));
        if (found != m_profiles.paths.end())
            m_colorOptions.SetProfile(found->second);
        ColorChanged();
    });
    connect(m_intentBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_building || index < 0)
            return;
        m_colorOptions.SetIntent(m_intentBox->itemData(index).toInt());
        ColorChanged();
    });
    // This choice goes into the options without a call to ColorChanged, so the preview is not
    // drawn again for it.
    connect(m_exifBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_building && m_format != 3)
            m_colorOptions.SetUseExif22(on ? 1 : 0);
    });
    connect(m_softProofBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_building)
            return;
        m_colorOptions.SetSoftProof(on ? 1 : 0);
        EnableColorControls();
        ColorChanged();
    });
    connect(m_gamutBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_building)
            return;
        m_colorOptions.SetGamutWarning(on ? 1 : 0);
        ColorChanged();
    });
}

// Reads the stored colour choices into the controls and the options, then builds the colour
// managers for the preview. In mode 3 there is no colour group and the method returns at once,
// which leaves m_previewManagers empty.
void CPrintDlg::LoadColorGroup()
{
    if (!m_colorModeBox)
        return;
    // The system engine draws no gamut warning.
    {
        // The guard covers the reading of the application's options and ends with this block,
        // before the preview managers are built on the same options object. The locked pointer may
        // be null, which is why the engine is asked for behind a test.
        auto guard = m_appColorOptions.GetGuard();
        IColorManagementOptions* application = guard.Lock();
        if (application && application->GetEngine() == kColorEngineSystem)
            m_gamutAllowed = false;
        int profileIndex = -1;
        m_building = true;
        if (LoadPrintColorManagement(m_settingsKey, application, m_profiles, m_colorOptions, profileIndex)) {
            if (profileIndex >= 0 && profileIndex < m_profileBox->count())
                m_profileBox->setCurrentIndex(profileIndex);
            // A stored value no entry has takes the first entry, and the options follow it.
            const int mode = m_colorModeBox->findData(m_colorOptions.GetMode());
            m_colorModeBox->setCurrentIndex(mode < 0 ? 0 : mode);
            m_colorOptions.SetMode(m_colorModeBox->currentData().toInt());
            const int intent = m_intentBox->findData(m_colorOptions.GetIntent());
            m_intentBox->setCurrentIndex(intent < 0 ? 0 : intent);
            m_colorOptions.SetIntent(m_intentBox->currentData().toInt());
            m_exifBox->setChecked(m_colorOptions.GetUseExif22() != 0);
            m_softProofBox->setChecked(m_colorOptions.GetSoftProof() != 0);
            m_gamutBox->setChecked(m_colorOptions.GetGamutWarning() != 0);
        } else {
            // Nothing to read: the options follow the entries shown.
            m_colorOptions.SetMode(m_colorModeBox->currentData().toInt());
            m_colorOptions.SetIntent(m_intentBox->currentData().toInt());
            const auto found = m_profiles.paths.find(CString(m_profileBox->currentText().toStdU16String()));
            if (found != m_profiles.paths.end())
                m_colorOptions.SetProfile(found->second);
        }
        m_building = false;
    }
    // The preview goes through the manager of the dialog's monitor, soft-proofing when asked.
    m_previewManagers = std::make_unique<CMultiMonitorColorManager>(m_appColorOptions, CMultiMonitorColorManager::Print,
                                                                    &m_colorOptions);
    m_previewManagers->ApplyToAll(SRGBProfilePath(), kColorFormatBGR8);
    EnableColorControls();
}

// The manager for the monitor the dialog is on, or an empty pointer while no print managers exist.
ColorManagerPtr CPrintDlg::PreviewColorManager() const
{
    return m_previewManagers ? m_previewManagers->GetManagerForWindow(GetSafeHwnd()) : ColorManagerPtr();
}

// Built at the first preview of a sheet file and then kept. It is made for display and without
// print options, since the file is written in sRGB and no printer profile takes part.
ColorManagerPtr CPrintDlg::SheetPreviewColorManager() const
{
    if (!m_sheetPreviewManagers) {
        m_sheetPreviewManagers =
            std::make_unique<CMultiMonitorColorManager>(m_appColorOptions, CMultiMonitorColorManager::Display, nullptr);
        m_sheetPreviewManagers->ApplyToAll(SRGBProfilePath(), kColorFormatBGR8);
    }
    return m_sheetPreviewManagers->GetManagerForWindow(GetSafeHwnd());
}

// The preview is converted for one monitor, so it has to be painted again when the dialog reaches
// another. A move within the same monitor ends at the comparison of device names and costs no
// repaint.
void CPrintDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    const std::u16string monitor = orquil::display::GetMonitorDeviceName(GetSafeHwnd());
    if (monitor == m_previewMonitor)
        return;
    m_previewMonitor = monitor;
    if (m_preview)
        m_preview->update();
}

// When the printer manages the colours, the EXIF choice is open and profile, intent and soft proof
// are closed; when the dialog converts, it is the other way round. The gamut warning needs three
// things at once: conversion, a checked soft proof and an engine that can draw it. Callers run
// this after a change of the mode or the soft proof.
void CPrintDlg::EnableColorControls()
{
    if (!m_colorModeBox)
        return;
    const bool printer = m_colorOptions.GetMode() == kPrintColorPrinter;
    m_colorText->setText(printer ? Text(IDS_COLOR_TEXT_PRINTER, "The printer driver manages the colours.")
                                 : Text(IDS_COLOR_TEXT_CONVERT, "The colours are converted for the printer profile."));
    m_exifBox->setEnabled(printer);
    for (QWidget* widget : {static_cast<QWidget*>(m_softProofBox), static_cast<QWidget*>(m_profileBox),
                            static_cast<QWidget*>(m_intentBox), static_cast<QWidget*>(m_profileLabel),
                            static_cast<QWidget*>(m_intentLabel)})
        widget->setEnabled(!printer);
    m_gamutBox->setEnabled(!printer && m_softProofBox->isChecked() && m_gamutAllowed);
}

// One profile path per picture, in the order of m_images, read at the first call and kept until
// ClearImages. A picture in memory, or one whose file cannot be opened, adds an empty path, so the
// positions still agree with the picture indexes. Reading opens the files, so the workers are
// given a finished copy.
const std::vector<CString>& CPrintDlg::ImageProfiles()
{
    if (!m_imageProfiles) {
        std::vector<CString> profiles;
        if (!m_profileResolver)
            m_profileResolver = std::make_unique<CImageProfileResolver>(m_appColorOptions);
        for (const auto& image : m_images) {
            std::u16string profile;
            // Pictures in memory have no file to read a profile from.
            if (image && !m_inMemory)
                if (std::unique_ptr<ISaverDocument> document = OpenSaverDocument(image->GetSourcePath()))
                    profile = m_profileResolver->GetProfilePath(document.get());
            profiles.emplace_back(profile);
        }
        m_imageProfiles = std::move(profiles);
    }
    return *m_imageProfiles;
}

// The cached preview pictures stay, because they are in sRGB and the conversion for the monitor is
// done anew at each paint. Invalidating the managers and painting again is therefore enough.
void CPrintDlg::ColorChanged()
{
    if (m_previewManagers)
        for (const ColorManagerPtr& manager : m_previewManagers->GetManagers())
            manager->Invalidate();
    if (m_preview)
        m_preview->update();
}

// Works through the check box, whose toggled handler updates the options, the other controls and
// the preview. Returns false and changes nothing when the box is missing or closed.
bool CPrintDlg::ToggleSoftProof()
{
    if (!m_softProofBox || !m_softProofBox->isEnabled())
        return false;
    m_softProofBox->setChecked(!m_softProofBox->isChecked());
    return true;
}

// The "[" key switches the soft proof. The event is accepted as soon as the box is visible, so the
// key goes no further even when the box is disabled and nothing changes.
void CPrintDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_BracketLeft && m_softProofBox && m_softProofBox->isVisible()) {
        ToggleSoftProof();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPrintDlg::UpdateTitle()
{
    const UINT id = m_format == 2 ? IDS_TITLE_SHEET : m_format == 3 ? IDS_TITLE_SHEET_FILE : IDS_TITLE_PRINT;
    const QString name = Text(id, m_format == 2 ? "Print Contact Sheet" : m_format == 3 ? "Create Contact Sheet" : "Print");
    setWindowTitle(m_appTitle.empty() ? name : FromU16(m_appTitle) + QStringLiteral(" - ") + name);
}

// Makes a format the active one and shows its settings in the controls. A dialog opened for one
// format ignores requests for another; in mode 0 a code other than 1, 2 or 4 becomes 1. The page
// sizes are measured again before the panes load, since a sheet file and a printed page use
// different metrics, and the new layout comes last.
void CPrintDlg::SelectFormat(int format)
{
    if (m_mode != 0 && format != m_format)
        return;
    if (m_mode == 0 && format != 1 && format != 2 && format != 4)
        format = 1;
    m_format = format;
    if (m_sizeBox) {
        m_sizeBox->setEnabled(format == 1);
        m_layoutBox->setEnabled(format == 4);
        m_columnsSpin->setEnabled(format == 2 || format == 3);
        m_rowsSpin->setEnabled(format == 2 || format == 3);
        // The layout's own copies count, beside its list.
        m_layoutCopiesLabel->setVisible(format == 4);
        m_layoutCopiesEdit->setVisible(format == 4);
        // EditWithStepArrows hands back a layout and not the buttons, so the arrows are found by
        // the names it gives them: "LayoutCopies" with "Up" and "Down" added.
        for (QToolButton* arrow : {findChild<QToolButton*>(QStringLiteral("LayoutCopiesUp")),
                                   findChild<QToolButton*>(QStringLiteral("LayoutCopiesDown"))})
            if (arrow)
                arrow->setVisible(format == 4);
    }
    if (m_formatButtons && m_formatButtons->button(format))
        m_formatButtons->button(format)->setChecked(true);
    UpdateTitle();
    UpdateMetrics();
    if (m_pagePane)
        m_pagePane->LoadControls();
    if (m_gammaBox) {
        // The former value is put back instead of false, so the method can also run inside a
        // longer update that has set the flag itself.
        const bool building = m_building;
        m_building = true;
        // A stored resolution or filter that is not in its list shows the first entry. The record
        // keeps its own value until the user picks something, because the handlers are quiet here.
        m_resolutionBox->setCurrentIndex(std::max(0, m_resolutionBox->findData(static_cast<int>(ActiveSettings().netDPI))));
        m_filterBox->setCurrentIndex(std::max(0, m_filterBox->findData(ActiveSettings().nFilter)));
        m_filterBox->setEnabled(ActiveSettings().netDPI != 0);
        m_gammaBox->setChecked(ActiveSettings().fGamma != 0);
        m_gammaEdit->setText(QString::fromStdU16String(FormatPrintNumber(ActiveSettings().gamma)));
        m_gammaEdit->setEnabled(ActiveSettings().fGamma != 0);
        m_building = building;
    }
    for (CHeaderFooterPane* pane : m_textPanes)
        if (pane)
            pane->UpdateControls();
    if (m_sheetPane) {
        m_sheetPane->setEnabled(format == 2 || format == 3);
        m_sheetPane->LoadControls();
    }
    ShowSheetMargins();
    // The first layout waits for the start timer, when every pane has its settings.
    if (m_started && !m_building)
        Repaginate();
}

// Chooses the queue to print on and builds a new QPrinter for it. An empty name means the default
// queue, or the PDF file when the system has none. A name that is no longer known falls back to
// the default queue and after that to the PDF file. So m_printer is set afterwards for every
// format but 3, which has no printer and just measures its output page.
void CPrintDlg::SetPrinter(const std::u16string& name)
{
    if (m_format == 3)
        return UpdateMetrics();
    const QString wanted = FromU16(name);
    const bool pdf = name.empty() ? QPrinterInfo::defaultPrinterName().isEmpty() : name == PdfPrinterName();
    QPrinterInfo info = pdf ? QPrinterInfo() : QPrinterInfo::printerInfo(wanted);
    if (!pdf && info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (pdf || info.isNull()) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setResolution(300);
        m_printerName = PdfPrinterName();
    } else {
        m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        m_printerName = info.printerName().toStdU16String();
    }
    m_printer->setFullPage(false);
    const DevModeBlock& stored = m_format == 2 ? m_sheet.lastDevMode : m_full.lastDevMode;
    // The stored block counts when it was made for this same queue. A device name in such a block
    // holds at most 31 characters, so the queue's name is cut to 31 before the comparison. Of its
    // contents the orientation is taken over, where 2 stands for landscape.
    if (!stored.IsEmpty() && stored.DeviceName() == m_printerName.substr(0, 31) && stored.Orientation() == 2)
        m_printer->setPageOrientation(QPageLayout::Landscape);
    if (m_printerBox) {
        // Setting the text fires the list's handler, which would call SetPrinter again; m_building
        // stops it there.
        m_building = true;
        m_printerBox->setCurrentText(FromU16(m_printerName));
        m_building = false;
    }
    UpdateMetrics();
    if (m_started && !m_building)
        Repaginate();
}

std::u16string CPrintDlg::GetPrinterName() const { return m_printerName; }

// The picture for the sheet's frame or background, or an empty image when a solid colour is
// wanted, no frame is used or no file is named. The two kinds have a cache entry each, since
// RenderPreview asks for both at each paint.
QImage CPrintDlg::DecorationPicture(bool background) const
{
    const ContactSheetSettings& s = m_sheet;
    const bool wanted = background ? !s.fUseBkgndSolidColor : (s.fUseFrame && !s.fUseFrameSolidColor);
    const std::u16string& path = background ? s.strBkgndImageFN : s.strFrameImageFN;
    if (!wanted || path.empty())
        return {};
    Decoration& cached = background ? m_background : m_frame;
    // The path is noted before decoding, so a file that fails is not tried again at each paint;
    // another path starts a new attempt. copy() gives the image pixels of its own, because the DIB
    // goes away at the end of this block.
    if (cached.path != path) {
        // Decoded once per file; a picture that cannot be read leaves the solid colour.
        cached.path = path;
        cached.picture = QImage();
        Image document(path.c_str(), 0);
        ImageDecodeRequest request;
        if (document.CanOpen() && document.Decode(request)) {
            CDIBPtr dib = document.GetPageDIB(-1);
            if (const CDIB* bits = dib.IsValid(); bits && bits->GetBits())
                cached.picture = DibToQImage(bits->GetBitmapInfo(), bits->GetBits()).copy();
        }
    }
    return cached.picture;
}

// The record behind the active format: the sheet settings for formats 2 and 3, the full-page
// settings for 1 and 4. The result is a reference to be written through, so the format must be the
// wanted one at the time of the call.
CommonPrintSettings& CPrintDlg::ActiveSettings()
{
    return m_format == 2 || m_format == 3 ? static_cast<CommonPrintSettings&>(m_sheet)
                                          : static_cast<CommonPrintSettings&>(m_full);
}

// Stores the gamma of the active format, cut to 0.1 to 3.0, and brings the controls in line. Gamma
// changes the decoded pictures and not their places, so a real change reloads the preview without
// a new layout.
void CPrintDlg::SetGamma(bool on, double gamma)
{
    // Pictures in memory are the viewer's: their decode stays as it is.
    if (m_inMemory)
        return;
    CommonPrintSettings& s = ActiveSettings();
    const float value = static_cast<float>(std::clamp(gamma, 0.1, 3.0));
    const bool changed = s.fGamma != (on ? 1 : 0) || s.gamma != value;
    s.fGamma = on ? 1 : 0;
    s.gamma = value;
    if (m_gammaBox && m_gammaBox->isChecked() != on) {
        const bool building = m_building;
        m_building = true;
        m_gammaBox->setChecked(on);
        m_building = building;
    }
    if (m_gammaEdit) {
        m_gammaEdit->setEnabled(on);
        // An edit the user is typing in keeps its text; otherwise "1.5" would turn into "1.50"
        // under the cursor. An empty one is filled even then.
        if (m_gammaEdit->text().isEmpty() || !m_gammaEdit->hasFocus())
            m_gammaEdit->setText(QString::fromStdU16String(FormatPrintNumber(value)));
    }
    if (changed)
        RefreshPreviewPictures();
}

// The worker is joined before the cache is emptied, as it could otherwise still add a picture
// decoded with the old settings. The join is needed for StartPreview too, which does nothing while
// a preview thread is unjoined.
void CPrintDlg::RefreshPreviewPictures()
{
    StopPreview();
    {
        std::lock_guard guard(m_previewLock);
        m_previewCache.clear();
    }
    StartPreview();
    if (m_preview)
        m_preview->update();
}

void CPrintDlg::SetPaperSize(const QPageSize& size)
{
    if (!m_printer || !size.isValid())
        return;
    m_printer->setPageSize(size);
    UpdateMetrics();
    if (m_started)
        Repaginate();
}

void CPrintDlg::SetPdfOutputPath(std::u16string path)
{
    m_pdfPath = std::move(path);
    if (m_pdfPathEdit)
        m_pdfPathEdit->setText(FromU16(m_pdfPath));
}

// Puts the active format back to its defaults and stores them at once. The printer, its device
// block and the user's own paper sizes survive, the last because the size box still lists them.
// Layouts have no reset and return early. Of the fields carried over, the two in keepDevice belong
// to the common part of both records.
void CPrintDlg::ResetToDefaults()
{
    if (m_format == 4)
        return;
    auto keepDevice = [](CommonPrintSettings& fresh, const CommonPrintSettings& old) {
        fresh.lastPrinter = old.lastPrinter;
        fresh.lastDevMode = old.lastDevMode;
    };
    if (m_format == 1) {
        FullPageSettings fresh;
        keepDevice(fresh, m_full);
        fresh.customFormats = m_full.customFormats;
        m_full = fresh;
        SaveFullPageSettings(m_settingsKey, m_full);
    } else {
        ContactSheetSettings fresh;
        keepDevice(fresh, m_sheet);
        if (m_format == 3) {
            // A sheet file measures in pixels.
            fresh.xFrameThickness = fresh.yFrameThickness = 10;
            fresh.xThumbSpacing = fresh.yThumbSpacing = 10;
        }
        m_sheet = fresh;
        SaveContactSheetPreset(m_settingsKey, m_mode, m_sheet, true);
    }
    if (m_format != 3)
        SetCopies(1);
    // The handlers are kept quiet while the boxes take the new values, so three changed boxes do
    // not start three layouts. SelectFormat below starts a single one.
    if (m_sizeBox) {
        m_building = true;
        m_sizeBox->setCurrentIndex(std::max(0, m_sizeBox->findData(static_cast<int>(m_full.nSize))));
        m_columnsSpin->setValue(std::max<int>(1, m_sheet.thumbColumns));
        m_rowsSpin->setValue(std::max<int>(1, m_sheet.thumbRows));
        m_building = false;
    }
    // Shows the format's panes with the new values and lays the pages out again.
    SelectFormat(m_format);
}

// A count outside 1 to 9999 becomes 1 and is not cut to the nearer limit, so both 0 and 10000 give
// 1. The edit is rewritten when its text differs, which leaves the cursor alone while the user
// types a valid count.
void CPrintDlg::SetCopies(int copies)
{
    const int kept = copies >= 1 && copies <= 9999 ? copies : 1;
    const bool changed = kept != m_copies;
    m_copies = kept;
    if (m_pagePane && m_pagePane->CopiesEdit()->text() != QString::number(m_copies))
        m_pagePane->ShowCopies();
    if (m_started && changed && m_format != 4)
        Repaginate();
}

// Unlike SetCopies this cuts to the nearer limit: 1500 gives 999 and -3 gives 1. A new layout
// starts just when the count has changed and the layout format is the active one.
void CPrintDlg::SetLayoutCopies(int copies)
{
    const int kept = std::clamp(copies, 1, 999);
    const bool changed = kept != m_layoutCopies;
    m_layoutCopies = kept;
    if (m_layoutCopiesEdit && m_layoutCopiesEdit->text() != QString::number(m_layoutCopies)) {
        m_building = true;
        m_layoutCopiesEdit->setText(QString::number(m_layoutCopies));
        m_building = false;
    }
    if (m_started && changed && m_format == 4)
        Repaginate();
}

// Checks what was typed and passes the count on. "1200" is replaced with "999" and "0" with "1",
// each with a beep and the new text selected for overtyping. A readable text that stands, such as
// "12", stays untouched.
void CPrintDlg::OnLayoutCopiesEdited()
{
    if (m_building)
        return;
    const QString point = QLocale().decimalPoint();
    const CountEntry entry = CheckLayoutCopies(m_layoutCopiesEdit->text().toStdU16String(),
                                               point.isEmpty() ? u'.' : point.at(0).unicode());
    if (!entry.replacement.empty()) {
        orquil::dialogs::Beep();
        m_building = true;
        m_layoutCopiesEdit->setText(QString::fromStdU16String(entry.replacement));
        m_building = false;
        m_layoutCopiesEdit->setFocus();
        m_layoutCopiesEdit->selectAll();
    }
    SetLayoutCopies(entry.count);
}

// Chooses a page range from code and shows it in the controls. The limits here are 1 and 9999 and
// the right order; whether the document has that many pages is checked by TakePageRange when
// printing starts. A refused range changes nothing.
bool CPrintDlg::SetPrintRange(int first, int last)
{
    if (first < 1 || last > 9999 || last < first)
        return false;
    m_rangeFirst = first;
    m_rangeLast = last;
    if (m_rangeRadio) {
        m_rangeRadio->setChecked(true);
        m_firstPageEdit->setText(QString::number(first));
        m_lastPageEdit->setText(QString::number(last));
    }
    return true;
}

void CPrintDlg::ShowPageRange()
{
    // A range the user chose stays; all pages follow the page count.
    if (!m_allPagesRadio || !m_allPagesRadio->isChecked())
        return;
    m_firstPageEdit->setText(QStringLiteral("1"));
    m_lastPageEdit->setText(QString::number(std::max(1, GetPageCount())));
}

// Turns the controls into m_rangeFirst and m_rangeLast just before a job. All pages become 1 to
// 9999, and Print cuts the end to the real page count. A typed range has to lie within the pages
// there are; otherwise the user is told, the wrong edit is marked and the job does not start.
bool CPrintDlg::TakePageRange()
{
    if (!m_rangeRadio || !m_rangeRadio->isChecked()) {
        m_rangeFirst = 1;
        m_rangeLast = 9999;
        return true;
    }
    const int count = GetPageCount();
    // An unreadable number becomes 0, which the test for a first page above 0 or the order test
    // then refuses.
    const auto number = [](const QLineEdit* edit) {
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    const int first = number(m_firstPageEdit), last = number(m_lastPageEdit);
    if (first > 0 && last >= first && last <= count) {
        m_rangeFirst = first;
        m_rangeLast = last;
        return true;
    }
    if (m_visibleRun) {
        const std::u16string text =
            Text(IDS_BAD_PAGE_RANGE, "Type pages from 1 to %1.").arg(count).toStdU16String();
        const std::u16string caption = m_appTitle + u" - " + orquil::lang::LoadString(IDS_PRINT_CAPTION);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    }
    // Of five pages, "3" to "2" marks the first edit and "2" to "9" marks the last one.
    QLineEdit* wrong = first <= 0 || last < first ? m_firstPageEdit : m_lastPageEdit;
    wrong->setFocus();
    wrong->selectAll();
    return false;
}

// Makes a known layout current and also the one to be stored as last used. An unknown id,
// including the 0 of a heading, is ignored. Called by the list's handler, so FillLayoutList has to
// keep that handler quiet.
void CPrintDlg::SetLayoutId(int id)
{
    if (!FindLayout(m_layouts, id))
        return;
    m_layoutId = id;
    m_full.iLastUsedLayout = id;
    if (m_started && m_format == 4)
        Repaginate();
}

// The layout ids in list order. Headings carry 0 and are skipped.
std::vector<int> CPrintDlg::OfferedLayouts() const
{
    std::vector<int> ids;
    if (m_layoutBox)
        for (int i = 0; i < m_layoutBox->count(); ++i)
            if (m_layoutBox->itemData(i).toInt() > 0)
                ids.push_back(m_layoutBox->itemData(i).toInt());
    return ids;
}

// Fills the list with the layouts for the present paper and picks one of them. UpdateMetrics calls
// it after each change of printer, paper or format, so the list follows the paper.
void CPrintDlg::FillLayoutList()
{
    if (!m_layoutBox)
        return;
    // Paper in tenths of a millimetre: only the layouts whose block fits it are offered.
    const int paperW = m_metrics.resX > 0 ? MulDiv(m_metrics.width, 254, m_metrics.resX) : 0;
    const int paperH = m_metrics.resY > 0 ? MulDiv(m_metrics.height, 254, m_metrics.resY) : 0;
    const bool building = m_building;
    // Clearing and filling move the current entry. Without the flag the handler would pass those
    // passing entries to SetLayoutId, which would overwrite the user's stored layout.
    m_building = true;
    m_layoutBox->clear();
    auto* model = qobject_cast<QStandardItemModel*>(m_layoutBox->model());
    for (const LayoutListRow& row : LayoutListForPaper(m_layouts, paperW, paperH, m_metric)) {
        const QString title = m_metric ? Text(row.titleMetric, row.fallbackMetric) : Text(row.title, row.fallback);
        const CLayout* layout = FindLayout(m_layouts, row.layoutId);
        if (!layout) {
            m_layoutBox->addItem(title, 0);
            // Headings only group the layouts: they cannot be chosen.
            if (model)
                model->item(m_layoutBox->count() - 1)->setFlags(Qt::NoItemFlags);
            m_layoutBox->setItemData(m_layoutBox->count() - 1, true, kLayoutHeadingRole);
            continue;
        }
        m_layoutBox->addItem(QIcon(QPixmap::fromImage(LayoutPreview(*layout, QSize(48, 64)))), title, layout->Id);
        m_layoutBox->setItemData(m_layoutBox->count() - 1, Text(row.description, row.fallbackDescription),
                                 kLayoutDescriptionRole);
    }
    // The user's layout when this paper offers it; else the first one, while the stored choice
    // stays for a larger paper.
    int index = m_full.iLastUsedLayout > 0 ? m_layoutBox->findData(m_full.iLastUsedLayout) : -1;
    if (index < 0)
        index = m_layoutBox->findData(m_layoutId);
    // Reached when neither the stored nor the current layout is offered: the first entry with an
    // id above 0 is taken, which passes over the headings. With no layout at all the index stays
    // -1 and the id becomes 1.
    for (int i = 0; index < 0 && i < m_layoutBox->count(); ++i)
        if (m_layoutBox->itemData(i).toInt() > 0)
            index = i;
    m_layoutId = index >= 0 ? m_layoutBox->itemData(index).toInt() : 1;
    m_layoutBox->setCurrentIndex(index);
    m_building = building;
}

int CPrintDlg::FindFullPageFormat(float height, float width) const
{
    std::vector<FullPageFormat> formats = BuiltInFullPageFormats();
    for (const FullPageFormat& format : ParseCustomFormats(m_full.customFormats))
        formats.push_back(format);
    return IndexOfSize(formats, height, width);
}

// Adds a size of the user's own, height first. Sides of 0 or less are refused silently, a size
// already listed with a message. The new size goes to the end of both the stored text and the box,
// which keeps the two in the same order.
bool CPrintDlg::AddCustomFormat(float height, float width)
{
    if (height <= 0 || width <= 0)
        return false;
    if (FindFullPageFormat(height, width) >= 0) {
        const std::u16string text = Text(IDS_SIZE_LISTED, "This size is already in the list.").toStdU16String();
        const std::u16string caption = m_appTitle + u" - " + orquil::lang::LoadString(IDS_PRINT_CAPTION);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    std::vector<FullPageFormat> custom = ParseCustomFormats(m_full.customFormats);
    FullPageFormat added;
    added.Type = 7;
    added.Height = height;
    added.Width = width;
    custom.push_back(added);
    m_full.customFormats = FormatCustomFormats(custom);
    if (m_sizeBox) {
        // Offered, not chosen.
        const bool building = m_building;
        m_building = true;
        m_sizeBox->addItem(FromU16(FullPageFormatText(added)), 7);
        m_building = building;
    }
    return true;
}

// Removes the chosen size if it is one of the user's own. With n built-in sizes, box entry n + 2
// is custom[2]; an entry of another type or an index outside the custom list returns false before
// anything is changed.
bool CPrintDlg::DeleteCustomFormat()
{
    if (!m_sizeBox)
        return false;
    const int index = m_sizeBox->currentIndex();
    const int builtIn = static_cast<int>(BuiltInFullPageFormats().size());
    std::vector<FullPageFormat> custom = ParseCustomFormats(m_full.customFormats);
    const int at = index - builtIn;
    if (index < 0 || m_sizeBox->itemData(index).toInt() != 7 || at < 0 || at >= static_cast<int>(custom.size()))
        return false;
    custom.erase(custom.begin() + at);
    m_full.customFormats = FormatCustomFormats(custom);
    const bool building = m_building;
    m_building = true;
    m_sizeBox->removeItem(index);
    m_building = building;
    // The size that takes its place, or the last one, is chosen with everything a choice does.
    const int next = std::min(index, m_sizeBox->count() - 1);
    // Removing the entry has already moved the current index while the handler was quiet. Going to
    // -1 first makes the second call a real change, so the handler stores the new size and lays
    // the pages out. After removing entry 9 of ten, nine are left and entry 8 is chosen.
    m_sizeBox->setCurrentIndex(-1);
    m_sizeBox->setCurrentIndex(next);
    return true;
}

void CPrintDlg::SetMetricUnits(bool metric)
{
    m_metric = metric;
    FillLayoutList();
}

// Works out the page that everything else measures with. For format 3 it is the output picture in
// pixels at 100 to the inch, so a width of 800 counts as 8 inches. For the other formats it comes
// from the printer, and the layout list is filled again for that paper. A caller that has shown
// pages must repaginate afterwards.
void CPrintDlg::UpdateMetrics()
{
    const QScreen* screen = QApplication::primaryScreen();
    const int sx = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    const int sy = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    if (m_format == 3) {
        m_metrics = PageMetrics{};
        m_metrics.width = m_sheet.siOutputPage.cx;
        m_metrics.height = m_sheet.siOutputPage.cy;
        m_metrics.resX = m_metrics.resY = 100;
        m_metrics.offsetX = m_metrics.offsetY = 0;
        m_metrics.screenX = sx;
        m_metrics.screenY = sy;
        return;
    }
    m_metrics = m_printer ? PrinterMetrics(*m_printer, sx, sy) : PageMetrics{};
    FillLayoutList();
}

// Collects what pagination needs. The settings are passed as pointers to the dialog's own records,
// and Repaginate replaces them with copies before the worker starts. The pictures are raw pointers
// as well, which is why ClearImages stops the workers first.
PaginationInput CPrintDlg::MakeInput()
{
    PaginationInput in;
    in.format = m_format;
    in.metrics = m_metrics;
    in.full = &m_full;
    in.sheet = &m_sheet;
    for (const auto& image : m_images)
        in.images.push_back(image.get());
    in.copies = m_format == 4 ? m_layoutCopies : m_copies;
    in.sourceRect = m_sourceRect;
    in.zoom = m_zoom;
    // For a custom size the box index less the number of built-in sizes finds its sides. When the
    // index is out of range the two sides keep their initial values.
    if (m_full.nSize == 7 && m_sizeBox) {
        const int index = m_sizeBox->currentIndex() - static_cast<int>(BuiltInFullPageFormats().size());
        const std::vector<FullPageFormat> custom = ParseCustomFormats(m_full.customFormats);
        if (index >= 0 && index < static_cast<int>(custom.size())) {
            in.customWidth = custom[static_cast<std::size_t>(index)].Width;
            in.customHeight = custom[static_cast<std::size_t>(index)].Height;
        }
    }
    in.layout = FindLayout(m_layouts, m_layoutId);
    // Captions read the catalogue: they are expanded here, on the dialog's thread, once per
    // template, and the worker only looks them up.
    const CommonPrintSettings& active = m_format == 2 || m_format == 3
                                            ? static_cast<const CommonPrintSettings&>(m_sheet)
                                            : static_cast<const CommonPrintSettings&>(m_full);
    if (m_expandCaption && active.fUseCaption && !active.strCaptionText.empty()) {
        // The expanded captions are made anew when the template has changed. They sit behind a
        // shared pointer that the lambda copies, so a running worker keeps its own list while the
        // dialog makes another.
        if (!m_captions || m_captionTemplate != active.strCaptionText) {
            auto captions = std::make_shared<std::vector<std::u16string>>();
            for (int i = 0; i < GetImageCount(); ++i)
                captions->push_back(m_expandCaption(i, active.strCaptionText));
            m_captions = std::move(captions);
            m_captionTemplate = active.strCaptionText;
        }
        in.expandCaption = [captions = m_captions](int index, const std::u16string& templ) {
            return index >= 0 && index < static_cast<int>(captions->size()) ? (*captions)[static_cast<std::size_t>(index)]
                                                                            : templ;
        };
    }
    in.measure = DefaultTextMeasure();
    in.stop = &m_stopPagination;
    return in;
}

bool CPrintDlg::StopPagination()
{
    if (!m_paginationThread.joinable())
        return true;
    // The flag stays set after the join and is cleared by Repaginate just before the next worker
    // starts.
    m_stopPagination = true;
    // The layout tests the flag once per item, so the join is short; it is never skipped, since
    // the worker reads this dialog's members.
    m_paginationThread.join();
    return true;
}

// The flag is tested between two pictures, so this waits for at most the picture being decoded.
// Clearing it afterwards is in order because the thread has ended.
bool CPrintDlg::StopPreview()
{
    if (!m_previewThread.joinable())
        return true;
    m_stopPreview = true;
    m_previewThread.join();
    m_stopPreview = false;
    return true;
}

void CPrintDlg::StopWorkers()
{
    StopPagination();
    StopPreview();
}

// Throws the present pages away and starts a new layout in the background. Both workers are joined
// first: one may be reading the settings' copies and the pictures, the other fills the cache
// emptied here. The Print button stays closed until OnPagesReady opens it. Returns false before
// Initialise has run.
bool CPrintDlg::Repaginate()
{
    if (!m_initialised)
        return false;
    if (!StopPagination() || !StopPreview())
        return false;
    if (m_format == 1 && m_pagePane)
        m_pagePane->EnableAspectControls(m_full.nSize != 1);
    m_started = true;
    m_stopPagination = false;
    m_pagesReady = false;
    m_pages.clear();
    {
        std::lock_guard guard(m_previewLock);
        m_previewCache.clear();
    }
    if (m_printButton)
        m_printButton->setEnabled(false);
    // Each run has its own number, which it hands back with its result. A message still in the
    // queue from an earlier run then no longer matches, and OnPagesReady drops it.
    const unsigned generation = ++m_generation;
    auto result = std::make_shared<PaginationResult>();
    m_pending = result;
    m_paginationDone = false;
    // The worker lays out copies of the settings, so the panes may change the dialog's records
    // at any time; what it computes comes back with the pages.
    auto full = std::make_shared<FullPageSettings>(m_full);
    auto sheet = std::make_shared<ContactSheetSettings>(m_sheet);
    m_pendingSheet = sheet;
    PaginationInput input = MakeInput();
    input.full = full.get();
    input.sheet = sheet.get();
    m_paginationThread = std::thread([this, input, full, sheet, result, generation]() {
        *result = Paginate(input);
        m_paginationDone = true;
        if (result->stopped)
            return;
        QMetaObject::invokeMethod(this, [this, generation] { OnPagesReady(generation); }, Qt::QueuedConnection);
    });
    return true;
}

// Takes over a finished layout on the dialog's thread. If run 4 finished just as Repaginate began
// run 5, its queued call arrives with 4 while m_generation is 5, and it is ignored. The thread is
// joined here so that the next run can start.
void CPrintDlg::OnPagesReady(unsigned generation)
{
    if (generation != m_generation || !m_pending)
        return;
    if (m_paginationThread.joinable())
        m_paginationThread.join();
    m_layoutResult = std::move(*m_pending);
    m_pending.reset();
    // Just the fields that the layout computes are copied back. Copying the whole record would
    // undo what the user changed in the panes while the worker was running.
    if (m_pendingSheet && (m_format == 2 || m_format == 3)) {
        const ContactSheetSettings& laidOut = *m_pendingSheet;
        m_sheet.thumbColumns = laidOut.thumbColumns;
        m_sheet.thumbRows = laidOut.thumbRows;
        m_sheet.iMaxColumns = laidOut.iMaxColumns;
        m_sheet.iMaxRows = laidOut.iMaxRows;
        m_sheet.siThumbFrame = laidOut.siThumbFrame;
        m_sheet.siThumbnail = laidOut.siThumbnail;
        m_sheet.captionHeight = laidOut.captionHeight;
        m_sheet.captionBelow = laidOut.captionBelow;
    }
    m_pendingSheet.reset();
    // The pages move into a member of their own, and the rest of the result stays in
    // m_layoutResult, which preview and print jobs get as their layout.
    m_pages = std::move(m_layoutResult.pages);
    m_layoutResult.pages.clear();
    m_doesNotFit = m_layoutResult.doesNotFit;
    if (m_doesNotFit)
        QApplication::beep();
    if (m_format == 2 || m_format == 3) {
        m_building = true;
        m_columnsSpin->setValue(std::max<int>(1, m_sheet.thumbColumns));
        m_rowsSpin->setValue(std::max<int>(1, m_sheet.thumbRows));
        m_building = false;
    }
    m_pagesReady = true;
    ++m_pagesReadyCount;
    UpdateNavigation();
    ShowPageRange();
    StartPreview();
    if (m_preview)
        m_preview->update();
    // A hidden run that cannot print ends, or nobody could ever close it.
    if (!m_visibleRun && !Print())
        reject();
}

// Starts decoding the pictures of the laid-out pages in the background. Nothing happens without
// finished pages or while an earlier preview thread is unjoined. The worker gets its own copies of
// the items and of the colour data, so the dialog may replace m_pages once the thread has been
// stopped.
void CPrintDlg::StartPreview()
{
    if (!m_pagesReady || m_previewThread.joinable() || m_pages.empty())
        return;
    // The preview decodes each picture once, at about the size the preview shows it.
    std::vector<PrintItem> items;
    for (const PrintPage& page : m_pages)
        for (const PrintItem& item : page.items)
            if (item.image)
                items.push_back(item);
    const int previewHeight = m_preview ? std::max(64, m_preview->height()) : 400;
    // The factor from page units to preview pixels. A preview 500 high for a page of 4000 gives
    // 0.125, so a picture 1600 wide is decoded at 201 pixels. Below 8 pixels the target is not
    // made smaller.
    const double scale = m_metrics.height > 0 ? static_cast<double>(previewHeight) / m_metrics.height : 0.02;
    const RECT source = m_sourceRect;
    const double gamma = m_format == 2 || m_format == 3 ? (m_sheet.fGamma ? m_sheet.gamma : 1.0)
                                                        : (m_full.fGamma ? m_full.gamma : 1.0);
    const bool inMemory = m_inMemory;
    // The preview's monitor transform starts from sRGB: each picture gets there from its own
    // profile (the input profile when it has none), as it does on its way to the printer.
    PrintColorConversion toSRGB;
    {
        auto guard = m_appColorOptions.GetGuard();
        toSRGB = MakePrintConversion(nullptr, guard.Lock(), true);
    }
    toSRGB.imageSources = ImageProfiles();
    m_stopPreview = false;
    m_previewDone = false;
    m_previewThread = std::thread([this, items = std::move(items), scale, source, gamma, inMemory,
                                   toSRGB = std::move(toSRGB)]() mutable {
        for (PrintItem& item : items) {
            if (m_stopPreview)
                break;
            const std::pair<int, int> key(item.imageIndex, item.page);
            {
                // The lock is held for the lookup and again for storing, but not while decoding,
                // so painting does not wait for a slow picture. The key is picture and page, so
                // several copies of a picture are decoded once.
                std::lock_guard guard(m_previewLock);
                if (m_previewCache.count(key))
                    continue;
            }
            const QSize target(std::max(8, static_cast<int>(item.width * scale) + 1),
                               std::max(8, static_cast<int>(item.height * scale) + 1));
            QImage picture =
                DecodeItem(item, target, m_format == 1 ? source : RECT{0, 0, 0, 0}, gamma, inMemory, {}, &toSRGB);
            {
                std::lock_guard guard(m_previewLock);
                m_previewCache[key] = std::move(picture);
            }
            QMetaObject::invokeMethod(this, [this] {
                if (m_preview)
                    m_preview->update();
            }, Qt::QueuedConnection);
        }
        m_previewDone = true;
        // The thread cannot join itself, so the dialog does it later. m_previewDone is tested
        // because a new preview may have started before this call arrives: StartPreview has set it
        // to false, and joining that running thread would block the window.
        QMetaObject::invokeMethod(this, [this] {
            if (m_previewDone && m_previewThread.joinable())
                m_previewThread.join();
        }, Qt::QueuedConnection);
    });
}

// Returns an empty image for a picture that is not decoded yet; the worker asks for another paint
// once it is there.
QImage CPrintDlg::PreviewPicture(const PrintItem& item) const
{
    std::lock_guard guard(m_previewLock);
    const auto found = m_previewCache.find({item.imageIndex, item.page});
    return found != m_previewCache.end() ? found->second : QImage();
}

// Draws the current page at the given size. The painter is scaled, so the same drawing code works
// in printer units for preview and paper: 310 pixels for a page of 2480 units give a factor of
// 0.125. Without a page size the result is a white sheet.
QImage CPrintDlg::RenderPreview(QSize size) const
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    if (m_metrics.width <= 0 || m_metrics.height <= 0)
        return canvas;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(static_cast<double>(size.width()) / m_metrics.width,
                  static_cast<double>(size.height()) / m_metrics.height);
    // Until the first pages are laid out there is nothing to show but that they are coming.
    const bool waiting = !m_pagesReady && m_pagesReadyCount == 0;
    if (m_doesNotFit || waiting || (m_pagesReady && m_pages.empty())) {
        QFont font = painter.font();
        // The size is in page units, as the painter is already scaled. A thirtieth of the page's
        // height is 110 units on a page of 3300, and the same share of the preview at any window
        // size.
        font.setPixelSize(std::max(1, m_metrics.height / 30));
        painter.setFont(font);
        painter.drawText(QRect(0, 0, m_metrics.width, m_metrics.height), Qt::AlignCenter | Qt::TextWordWrap,
                         m_doesNotFit ? Text(IDS_DOES_NOT_FIT, "The contact sheet does not fit on the page.")
                         : waiting    ? Text(IDS_READING_PICTURES, "Reading the pictures to print")
                                      : QString());
        return canvas;
    }
    RenderContext c;
    c.format = m_format;
    c.preview = true;
    c.metrics = m_metrics;
    c.full = &m_full;
    c.sheet = &m_sheet;
    c.framePicture = DecorationPicture(false);
    c.backgroundPicture = DecorationPicture(true);
    c.layout = &m_layoutResult;
    c.pageCount = GetPageCount();
    c.pageNumberToken = orquil::lang::LoadString(IDS_PAGE_TOKEN);
    c.pageCountToken = orquil::lang::LoadString(IDS_PAGES_TOKEN);
    // Painting never waits: it shows what the preview worker has decoded so far. Sheet files are
    // written in sRGB: their preview goes from there to the monitor, never through a printer.
    const ColorManagerPtr manager = m_format == 3 ? SheetPreviewColorManager() : PreviewColorManager();
    // The lambda keeps the manager alive and ignores the wanted size, since the cached picture is
    // drawn scaled.
    c.decode = [this, manager](PrintItem& item, QSize) {
        return ConvertForMonitor(PreviewPicture(item), manager.Get());
    };
    if (m_pagesReady && m_currentPage >= 1 && m_currentPage <= GetPageCount()) {
        // RenderPage takes a pointer it may write through, so it gets a copy and the laid-out
        // pages stay as they are for the job.
        PrintPage page = m_pages[static_cast<std::size_t>(m_currentPage - 1)];
        RenderPage(painter, c, &page, m_currentPage);
    }
    return canvas;
}

// Cuts the wanted page to the pages there are, so 0 becomes 1 and a page past the end becomes the
// last one. Without pages nothing happens.
void CPrintDlg::GoToPage(int page)
{
    if (GetPageCount() == 0)
        return;
    m_currentPage = std::clamp(page, 1, GetPageCount());
    UpdateNavigation();
    if (m_preview)
        m_preview->update();
}

// A sheet margin counts for two opposite sides, so each may take at most half of the output size.
// With a side of 801 pixels the whole-number half is 400: 400 is accepted and 401 gives nothing.
// The same goes for a text with a sign, a point or no digits.
std::optional<int> CheckSheetMargin(const std::u16string& text, int outputSide)
{
    const std::optional<int> value = ParseWholeNumber(text);
    if (!value || *value > outputSide / 2)
        return std::nullopt;
    return value;
}

void CPrintDlg::ShowSheetMargins()
{
    const float values[2] = {m_sheet.marginTop, m_sheet.marginLeft};
    for (int axis = 0; axis < 2; ++axis)
        if (QLineEdit* edit = m_sheetMarginEdits[axis])
            edit->setText(QString::number(static_cast<int>(values[axis])));
}

// Axis 0 is the margin down the page, checked against the height and stored for top and bottom;
// axis 1 does the same across with the width, left and right. Writing a text back does not fire
// textEdited, so the refusal does not call this method again.
void CPrintDlg::OnSheetMarginEdited(int axis)
{
    QLineEdit* edit = m_sheetMarginEdits[axis];
    if (!edit)
        return;
    const int side = axis == 0 ? m_sheet.siOutputPage.cy : m_sheet.siOutputPage.cx;
    const std::optional<int> value = CheckSheetMargin(edit->text().toStdU16String(), side);
    if (!value) {
        // The last margin that was taken comes back.
        orquil::dialogs::Beep();
        edit->setText(QString::number(static_cast<int>(axis == 0 ? m_sheet.marginTop : m_sheet.marginLeft)));
        edit->setFocus();
        edit->selectAll();
        return;
    }
    float& first = axis == 0 ? m_sheet.marginTop : m_sheet.marginLeft;
    float& second = axis == 0 ? m_sheet.marginBottom : m_sheet.marginRight;
    first = second = static_cast<float>(*value);
    if (m_started)
        Repaginate();
}

// Stores the file names of the sheet and the image map for the next time, the latest first. It
// runs after the sheets were written, so names that were merely typed do not enter the list. In
// other modes both boxes are null and are skipped.
void CPrintDlg::SaveFileNameHistory()
{
    CRegistrySettings history;
    history.Open(HKEY_CURRENT_USER, (m_settingsKey + u"\\OutputContactSheet").c_str());
    for (auto [box, name] : {std::pair{m_sheetPathBox, kSheetNameHistory}, std::pair{m_mapPathBox, kMapNameHistory}}) {
        if (!box)
            continue;
        // The name used goes to the top, once, whatever its letter case was before.
        const QString current = box->lineEdit() ? box->lineEdit()->text() : box->currentText();
        if (!current.isEmpty()) {
            // Runs from the end, so removing an entry does not shift the ones still to be
            // compared. The current name was copied beforehand, because removing the current entry
            // changes the text in the edit.
            for (int i = box->count() - 1; i >= 0; --i)
                if (box->itemText(i).compare(current, Qt::CaseInsensitive) == 0)
                    box->removeItem(i);
            box->insertItem(0, current);
            box->setCurrentIndex(0);
        }
        SaveComboHistoryToSettings(history, box, false, 0, kNameHistoryBytes, name);
    }
}

// Asks for a file name and writes it into the edit, whose textChanged handler stores the path.
// Both kinds of file start in the folder of the sheet picture. A cancelled question leaves the
// path as it was.
void CPrintDlg::BrowseSheetPath(bool map)
{
    QLineEdit* edit = map ? m_mapPathEdit : m_sheetPathEdit;
    if (!edit)
        return;
    const QString folder = QFileInfo(FromU16(m_sheetImagePath)).absolutePath();
    QString filters;
    QString selected;
    if (map) {
        filters = Text(IDS_HTML_FILTER, "HTML file") + QStringLiteral(" (*.htm *.html);;") +
                  Text(IDS_ALL_FILES_FILTER, "All files") + QStringLiteral(" (*)");
    } else {
        // The copy is sorted for the filter list; m_sheetFormats keeps the order in which the
        // format box was filled. An entry reads like "JPEG (*.jpg)", and the first one for jpg is
        // preselected.
        std::vector<SheetFormat> formats = m_sheetFormats;
        std::sort(formats.begin(), formats.end(), [](const SheetFormat& a, const SheetFormat& b) { return a.text < b.text; });
        QStringList parts;
        for (const SheetFormat& format : formats) {
            const QString extension = FromU16(FormatExtension(format.id)).toLower();
            const QString part = FromU16(format.text) + QStringLiteral(" (*.") + extension + QStringLiteral(")");
            parts << part;
            if (extension == QStringLiteral("jpg") && selected.isEmpty())
                selected = part;
        }
        filters = parts.join(QStringLiteral(";;"));
    }
    QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), folder, filters, &selected);
    if (chosen.isEmpty())
        return;
    // A name typed without an extension gets the usual one.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += map ? QStringLiteral(".htm") : QStringLiteral(".jpg");
    edit->setText(chosen);
}

// Brings the page number, buttons and label in line with the pages. A sheet that does not fit
// counts as no pages, which sets the current page to 0; when pages come back the same clamp turns
// 0 into page 1. The Print button needs finished pages as well.
void CPrintDlg::UpdateNavigation()
{
    const int count = m_doesNotFit ? 0 : GetPageCount();
    if (count == 0)
        m_currentPage = 0;
    else
        m_currentPage = std::clamp(m_currentPage, 1, count);
    if (m_firstButton) {
        m_firstButton->setEnabled(count > 0 && m_currentPage > 1);
        m_prevButton->setEnabled(count > 0 && m_currentPage > 1);
        m_nextButton->setEnabled(count > 0 && m_currentPage < count);
        m_lastButton->setEnabled(count > 0 && m_currentPage < count);
        // A sheet file needs both names, the image map's also when none is written.
        const bool named = m_format != 3 || (!m_sheetImagePath.empty() && !m_sheetMapPath.empty());
        m_printButton->setEnabled(count > 0 && m_pagesReady && named);
        m_pageLabel->setText(Text(IDS_PAGE_INDICATOR, "Page %1 of %2").arg(m_currentPage).arg(count));
    }
}

// Starts the job and says whether one was started. The range and the PDF file name are settled
// first, since both may ask the user and end the method. Then the settings are packed into a
// context, the dialog hides, and the pages are printed either here or on a thread of their own.
// FinishPrint ends both ways.
bool CPrintDlg::Print()
{
    // As the disabled Print button: no page, no job (and no question where to write it).
    if (!m_pagesReady || m_printThread.joinable() || m_doesNotFit || m_pages.empty())
        return false;
    if (m_format == 3)
        return WriteSheetFiles();
    if (!TakePageRange())
        return false;
    // The job decodes its pictures at printing size itself, so a preview still running would
    // merely compete with it.
    StopWorkers();
    if (!m_printer) {
        SetPrinter(m_printerName);
        if (!m_printer)
            return false;
    }
    const std::u16string caption = m_appTitle + u" - " + orquil::lang::LoadString(IDS_PRINT_CAPTION);
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        if (m_pdfPath.empty() && m_visibleRun) {
            // Printing into a file asks where, as saving does; a cancel prints nothing.
            // Named after the first picture, in the documents folder (else the home folder).
            QString name = QStringLiteral("Print");
            if (!m_images.empty() && m_images.front())
                if (const QString base = QFileInfo(FromU16(m_images.front()->GetSourcePath())).completeBaseName();
                    !base.isEmpty())
                    name = base;
            QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (folder.isEmpty() || !QFileInfo(folder).isDir())
                folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
            const QString start = folder + QStringLiteral("/") + name + QStringLiteral(".pdf");
            const QString chosen =
                QFileDialog::getSaveFileName(this, FromU16(caption), start, QStringLiteral("PDF (*.pdf)"));
            if (chosen.isEmpty())
                return false;
            SetPdfOutputPath(chosen.toStdU16String());
        }
        if (m_pdfPath.empty()) {
            if (m_visibleRun)
                MessageBoxW(nullptr, orquil::lang::LoadString(IDS_PRINTER_FAILED).c_str(), caption.c_str(),
                            MB_OK | MB_ICONERROR);
            return false;
        }
        m_printer->setOutputFileName(FromU16(m_pdfPath));
    }
    // Also kept for a contact sheet, whose own record gets the name as well. The device block goes
    // into the record of the active format alone, and SetPrinter reads its orientation from there
    // the next time.
    m_full.lastPrinter = m_printerName;
    if (m_format == 2)
        m_sheet.lastPrinter = m_printerName;
    const QPageLayout::Orientation orientation = m_printer->pageLayout().orientation();
    DevModeBlock block = DevModeBlock::Make(m_printerName, PaperCodeFor(m_printer->pageLayout().pageSize()),
                                            orientation == QPageLayout::Landscape ? 2 : 1,
                                            static_cast<short>(m_printer->copyCount()));
    (m_format == 2 ? m_sheet.lastDevMode : m_full.lastDevMode) = block;

    RenderContext c;
    c.format = m_format;
    c.metrics = m_metrics;
    c.full = &m_full;
    c.sheet = &m_sheet;
    c.framePicture = DecorationPicture(false);
    c.backgroundPicture = DecorationPicture(true);
    c.layout = &m_layoutResult;
    c.pageCount = GetPageCount();
    c.pageNumberToken = orquil::lang::LoadString(IDS_PAGE_TOKEN);
    c.pageCountToken = orquil::lang::LoadString(IDS_PAGES_TOKEN);
    // Just the full-page format prints a part of the picture; the empty rectangle stands for no
    // cut in the others.
    const RECT source = m_format == 1 ? m_sourceRect : RECT{0, 0, 0, 0};
    const CommonPrintSettings& active = m_format == 2 ? static_cast<const CommonPrintSettings&>(m_sheet) : m_full;
    const double gamma = active.fGamma ? active.gamma : 1.0;
    const bool inMemory = m_inMemory;
    const DecodeResolution resolution{active.netDPI, m_metrics.resX, m_metrics.resY, active.nFilter, m_format == 4};
    PrintColorConversion colour;
    {
        auto guard = m_appColorOptions.GetGuard();
        colour = MakePrintConversion(&m_colorOptions, guard.Lock(), false);
    }
    if (!colour.target.IsEmpty())
        colour.imageSources = ImageProfiles();
    const std::u16string reading = Text(IDS_READING_ITEM, "Reading").toStdU16String();
    const std::u16string printing = Text(IDS_PRINTING_ITEM, "Printing").toStdU16String();
    // Everything is captured by value, because the context is copied into the job's thread and is
    // used long after this method has returned.
    c.decodeAhead = [source, gamma, inMemory, resolution, colour](PrintItem& item, QSize target) {
        ItemPicture decoded;
        decoded.picture = DecodeItem(item, target, source, gamma, inMemory, resolution, &colour, &decoded.failure);
        return decoded;
    };
    c.itemStarted = [this, reading](const PrintItem& item) {
        ShowItemProgress(ItemProgressText(reading, item.name, item.page));
    };
    c.itemDecoded = [this, printing](const PrintItem& item, ItemDecodeFailure why) {
        ShowItemProgress(ItemProgressText(printing, item.name, item.page));
        if (why != ItemDecodeFailure::None)
            ReportItemFailure(item, why);
    };
    // The place is stored before hide(), as SavePosition ignores a hidden window.
    SavePosition();
    hide();
    // All pages arrive here as 1 to 9999, and of twelve pages the end becomes 12. The format is
    // copied for FinishPrint, which gets it with the job's result.
    const int first = m_rangeFirst, last = std::min(m_rangeLast, GetPageCount()), format = m_format;
    m_cancelPrint = false;
    // Unless it is set from outside, a dialog with a parent window prints on a thread and one
    // without prints here and blocks until the job ends.
    const bool onWorker = m_printOnWorker.value_or(parentWidget() != nullptr);
    if (!onWorker) {
        const PrintJobResult result = PrintPages(*m_printer, c, m_pages, first, last, &m_cancelPrint, m_progressHook,
                                                 [this](int, const std::u16string& error) { ReportPageFailure(error); });
        FinishPrint(result.started, result.cancelled, result.pagesPrinted, format);
        return result.started;
    }
    // The job owns what it draws; the dialog stays hidden and waits for its end. Its progress
    // window stands over the calling window and carries the job's Cancel.
    if (m_visibleRun && last >= first) {
        m_progress = new QProgressDialog(Text(IDS_PRINTING, "Printing..."), PrintText(IDS_PRINT_CANCEL, "Cancel"), 0,
                                         last - first + 1, parentWidget());
        m_progress->setWindowTitle(windowTitle());
        m_progress->setMinimumDuration(0);
        m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(m_progress, &QProgressDialog::canceled, this, [this] { m_cancelPrint = true; });
        m_progress->show();
    }
    auto hook = m_progressHook;
    // The context and the hook are copies, but the printer, the pages and the settings records are
    // the dialog's own. They must stay untouched until the thread is joined, which is why Print
    // refuses a second job and ClearImages and the destructor join first.
    m_printThread = std::thread([this, c, first, last, format, hook]() {
        auto progress = [this, first, &hook](int page) {
            if (hook)
                hook(page);
            QMetaObject::invokeMethod(this, [this, page, first] {
                if (m_progress)
                    m_progress->setValue(page - first);
            }, Qt::QueuedConnection);
        };
        const PrintJobResult result = PrintPages(*m_printer, c, m_pages, first, last, &m_cancelPrint, progress,
                                                 [this](int, const std::u16string& error) { ReportPageFailure(error); });
        // The end of the job is handled on the dialog's thread, and in this order: join, so that
        // exec sees no running job; remove the progress window; FinishPrint, which may show a
        // message or accept the dialog; and last the loop in exec, which then reads the final
        // result.
        QMetaObject::invokeMethod(this, [this, result, format] {
            if (m_printThread.joinable())
                m_printThread.join();
            if (m_progress) {
                m_progress->hide();
                m_progress->deleteLater();
                m_progress = nullptr;
            }
            FinishPrint(result.started, result.cancelled, result.pagesPrinted, format);
            if (m_jobLoop)
                m_jobLoop->quit();
        }, Qt::QueuedConnection);
    });
    return true;
}

// Ends a job on the dialog's thread. A job that did not start stores nothing; a visible dialog
// reports it, comes back and lays its pages out again. A job that started stores the settings of
// its format, even when it was cancelled, and closes the dialog with accept().
void CPrintDlg::FinishPrint(bool started, bool cancelled, int pages, int format)
{
    m_pagesPrinted = pages;
    if (!started) {
        if (m_visibleRun) {
            const std::u16string caption = m_appTitle + u" - " + orquil::lang::LoadString(IDS_PRINT_CAPTION);
            MessageBoxW(nullptr, orquil::lang::LoadString(IDS_PRINTER_FAILED).c_str(), caption.c_str(),
                        MB_OK | MB_ICONERROR);
            show();
            Repaginate();
        }
        return;
    }
    // A cancelled job still ends its document, keeps the settings and ends the dialog.
    if (format == 1 || format == 4) {
        m_full.customFormats = FormatCustomFormats(ParseCustomFormats(m_full.customFormats));
        SaveFullPageSettings(m_settingsKey, m_full);
    } else if (format == 2) {
        // The next contact sheet starts from this one.
        SaveContactSheetPreset(m_settingsKey, m_mode, m_sheet, true);
        KeepCustomFormats();
    }
    SaveCurrentPrintFormat(m_settingsKey, format);
    // The colour choices are kept once a job went out; a new proof pair is the application's.
    if (!cancelled && m_colorModeBox) {
        bool shared = false;
        {
            auto guard = m_appColorOptions.GetGuard();
            shared = SavePrintColorManagement(m_settingsKey, guard.Lock(), m_colorOptions);
        }
        // Called after the guard's block has ended, so the receiver does not run while this method
        // holds the application's options.
        if (shared && m_proofChanged)
            m_proofChanged();
    }
    m_pages.clear();
    accept();
}

// Sets the names and the format of a sheet file from code. The members are set first, so this also
// works before the controls exist, and Initialise fills in a path just where it is empty. Once the
// controls are there, a format that is not in the list selects the first entry, whose handler puts
// that format into the record.
void CPrintDlg::SetSheetOutput(std::u16string imagePath, std::u16string mapPath, bool imageMap, DWORD formatCode)
{
    m_sheetImagePath = std::move(imagePath);
    m_sheetMapPath = std::move(mapPath);
    m_sheet.fImageMap = imageMap ? 1 : 0;
    m_sheet.dwFormatID = formatCode;
    if (m_sheetPathEdit)
        m_sheetPathEdit->setText(FromU16(m_sheetImagePath));
    if (m_mapPathEdit)
        m_mapPathEdit->setText(FromU16(m_sheetMapPath));
    if (m_imageMapBox)
        m_imageMapBox->setChecked(imageMap);
    if (m_sheetFormatBox)
        m_sheetFormatBox->setCurrentIndex(std::max(0, m_sheetFormatBox->findData(static_cast<uint>(formatCode))));
}

// The size of the sheet picture in pixels, from 1 to 3000 each way. A size outside is refused
// without a change. For format 3 the size is the page itself, so the metrics and the layout
// follow.
bool CPrintDlg::SetOutputPage(int width, int height)
{
    if (width < 1 || width > 3000 || height < 1 || height > 3000)
        return false;
    m_sheet.siOutputPage = SIZE{width, height};
    if (m_format == 3) {
        UpdateMetrics();
        if (m_started)
            Repaginate();
    }
    return true;
}

// A prompt set from outside answers in place of the window, which lets a run without a user decide
// about existing files.
int CPrintDlg::AskOverwrite(const std::u16string& path, bool map)
{
    if (m_overwritePrompt)
        return m_overwritePrompt(path, map);
    QString text = Text(IDS_OVERWRITE, "%1 already exists. Do you want to replace it?");
    return COverwriteWarning(this).Ask(text.arg(FromU16(path)));
}

// The text is converted and copied before the call is queued, since the job goes on meanwhile.
// m_progress is tested when the call arrives and not here, because the window may be gone by then.
void CPrintDlg::ShowItemProgress(const std::u16string& text)
{
    // The job draws on its own thread; the window belongs to the dialog's.
    QMetaObject::invokeMethod(this, [this, text = FromU16(text)] {
        if (m_progress)
            m_progress->setLabelText(text);
    }, Qt::QueuedConnection);
}

// Tells the user why a picture is missing from the page and lets the job be stopped. Printing
// calls it from the job's thread and sheet writing from the dialog's, which AskDuringJob sorts
// out. A failed crop has an OK button alone; the other cases offer Cancel too.
void CPrintDlg::ReportItemFailure(const PrintItem& item, ItemDecodeFailure why)
{
    // A silent run prints what it can; a cancelled one asks nothing more.
    if (!m_visibleRun || m_cancelPrint.load())
        return;
    const std::u16string& name = item.name;
    const QString title = QFileInfo(FromU16(name)).fileName();
    std::u16string text, caption;
    UINT buttons = MB_OKCANCEL;
    switch (why) {
    case ItemDecodeFailure::Decode:
        text = Text(IDS_DECODE_FAILED, "%1 could not be decoded.").arg(title).toStdU16String();
        caption = orquil::lang::LoadString(IDS_ITEM_FAILED_CAPTION);
        break;
    case ItemDecodeFailure::Crop:
        text = Text(IDS_CROP_FAILED, "The part of the picture to print could not be cut out.").toStdU16String();
        caption = orquil::lang::LoadString(IDS_ITEM_FAILED_CAPTION);
        buttons = MB_OK;
        break;
    default:
        text = orquil::lang::LoadString(IDS_ITEM_NOT_PRINTED) + u": " + name + u"\n" +
               orquil::lang::LoadString(IDS_NO_BITMAP);
        caption = windowTitle().toStdU16String();
        break;
    }
    AskDuringJob(text, caption, buttons | MB_ICONWARNING);
}

void CPrintDlg::ReportPageFailure(const std::u16string& error)
{
    if (!m_visibleRun || m_cancelPrint.load())
        return;
    AskDuringJob(error, orquil::lang::LoadString(IDS_ITEM_FAILED_CAPTION), MB_OKCANCEL | MB_ICONERROR);
}

// Shows a question during a job and waits for the answer on whichever thread it is asked. A
// blocking call to the thread one is already on would wait for itself for ever, hence the test.
// The lambda may refer to local variables because the caller does not go on before it has run.
// Cancel sets the flag the job is watching.
void CPrintDlg::AskDuringJob(const std::u16string& text, const std::u16string& caption, UINT type)
{
    int answer = IDOK;
    const auto ask = [&] { answer = MessageBoxW(nullptr, text.c_str(), caption.c_str(), type); };
    if (QThread::currentThread() == thread())
        ask();
    else
        QMetaObject::invokeMethod(this, ask, Qt::BlockingQueuedConnection);
    if (answer == IDCANCEL)
        m_cancelPrint = true;
}

// The options are loaded once per format and kept in m_sheetParams, where WriteSheetFiles picks
// them up; choosing another format drops them. They are stored just when the options window is
// confirmed.
bool CPrintDlg::ShowSheetOptions()
{
    if (!m_sheetParams)
        m_sheetParams = LoadSheetEncodeParams(m_settingsKey, m_sheet.dwFormatID);
    if (!m_sheetParams || !ShowSheetEncodeOptions(m_sheet.dwFormatID, this, m_sheetParams.get()))
        return false;
    SaveSheetEncodeParams(m_settingsKey, m_sheet.dwFormatID, m_sheetParams.get());
    return true;
}

// Writes the laid-out sheets as picture files, with an image map if wanted. Names and extension
// are checked before anything is written. The work is done on the dialog's thread, and
// WriteContactSheetFiles returns when it is finished, so the job may refer to local variables. On
// success the names and settings are stored and the dialog closes.
bool CPrintDlg::WriteSheetFiles()
{
    StopWorkers();
    SavePosition();
    const std::u16string caption = m_appTitle + u" - " + orquil::lang::LoadString(IDS_SHEET_CAPTION);
    auto warn = [&caption](UINT id, const std::u16string& path, UINT icon) {
        QString text = QString::fromStdU16String(orquil::lang::LoadString(id));
        if (text.contains(QStringLiteral("%1")))
            text = text.arg(QString::fromStdU16String(path));
        MessageBoxW(nullptr, text.toStdU16String().c_str(), caption.c_str(), MB_OK | icon);
    };
    // The paths must name files that exist or can be made.
    for (const std::u16string* path : {&m_sheetImagePath, m_sheet.fImageMap ? &m_sheetMapPath : nullptr}) {
        if (!path)
            continue;
        // An existing file is no obstacle here; the question whether to replace it comes later
        // through askOverwrite. The map's path is probed just when a map is to be written.
        const int probe = ProbeOutputFile(*path);
        if (probe != 0 && probe != kProbeFileExists) {
            warn(IDS_CANNOT_WRITE, *path, MB_ICONWARNING);
            return false;
        }
    }
    if (!HasFormatExtension(m_sheetImagePath, m_sheet.dwFormatID)) {
        const int answer = MessageBoxW(nullptr, orquil::lang::LoadString(IDS_WRONG_EXTENSION).c_str(), caption.c_str(),
                                       MB_YESNOCANCEL | MB_ICONWARNING);
        // Yes changes the extension to the format's own, No writes under the name as typed, and
        // Cancel, or a message box that could not be shown, closes the whole dialog.
        if (answer == IDCANCEL || answer == 0) {
            reject();
            return false;
        }
        if (answer == IDYES)
            SetSheetOutput(ReplaceFileExtension(m_sheetImagePath, FormatExtension(m_sheet.dwFormatID)), m_sheetMapPath,
                           m_sheet.fImageMap != 0, m_sheet.dwFormatID);
    }
    SheetFileJob job;
    job.context.format = 3;
    job.context.metrics = m_metrics;
    job.context.sheet = &m_sheet;
    job.context.framePicture = DecorationPicture(false);
    job.context.backgroundPicture = DecorationPicture(true);
    job.context.layout = &m_layoutResult;
    job.context.pageCount = GetPageCount();
    job.context.pageNumberToken = orquil::lang::LoadString(IDS_PAGE_TOKEN);
    job.context.pageCountToken = orquil::lang::LoadString(IDS_PAGES_TOKEN);
    const double gamma = m_sheet.fGamma ? m_sheet.gamma : 1.0;
    const bool inMemory = m_inMemory;
    PrintColorConversion colour;
    {
        auto guard = m_appColorOptions.GetGuard();
        colour = MakePrintConversion(nullptr, guard.Lock(), true);
    }
    colour.imageSources = ImageProfiles();
    job.context.decodeAhead = [gamma, inMemory, colour](PrintItem& item, QSize target) {
        ItemPicture decoded;
        decoded.picture = DecodeItem(item, target, RECT{0, 0, 0, 0}, gamma, inMemory, {}, &colour, &decoded.failure);
        return decoded;
    };
    job.context.itemDecoded = [this](const PrintItem& item, ItemDecodeFailure why) {
        if (why != ItemDecodeFailure::None)
            ReportItemFailure(item, why);
    };
    job.pages = &m_pages;
    job.imagePath = m_sheetImagePath;
    job.mapPath = m_sheetMapPath;
    job.imageMap = m_sheet.fImageMap != 0;
    job.formatCode = m_sheet.dwFormatID;
    job.askOverwrite = [this](const std::u16string& path, bool map) { return AskOverwrite(path, map); };
    job.reportUnwritable = [&warn](const std::u16string& path) { warn(IDS_CANNOT_WRITE, path, MB_ICONWARNING); };
    job.cancel = &m_cancelPrint;
    job.encode = m_sheetEncoder;
    if (!job.encode) {
        // The encoder's options as last chosen, else as stored, else its defaults.
        std::shared_ptr<const std::uint8_t[]> params(m_sheetParams ? std::move(m_sheetParams)
                                                                   : LoadSheetEncodeParams(m_settingsKey, m_sheet.dwFormatID));
        // The options are held by a shared pointer because a std::function must be copyable.
        // Taking them over empties m_sheetParams, so a later attempt loads the stored ones again.
        job.encode = [params](const QImage& page, const std::u16string& path, DWORD format, int quality) {
            return EncodeSheetPage(page, path, format, params.get(), quality);
        };
    }
    m_cancelPrint = false;
    // Many sheets take a while: the window names the file being written and its Cancel stops
    // after that file.
    std::unique_ptr<QProgressDialog> progress;
    if (m_visibleRun && !m_pages.empty()) {
        progress = std::make_unique<QProgressDialog>(Text(IDS_WRITING_SHEETS, "Writing contact sheets..."),
                                                     PrintText(IDS_PRINT_CANCEL, "Cancel"), 0,
                                                     static_cast<int>(m_pages.size()), this);
        progress->setWindowTitle(FromU16(caption));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        // Reaching the last page would otherwise reset and hide the window while files are still
        // being written. It stays until progress.reset() below, before any message about the
        // result.
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        connect(progress.get(), &QProgressDialog::canceled, this, [this] { m_cancelPrint = true; });
        progress->show();
        QProgressDialog* window = progress.get();
        // Pages count from 1, so the bar shows the files already finished: 0 while the first is
        // written. processEvents lets a click on Cancel through, as the writing keeps the dialog's
        // own thread busy.
        job.progress = [this, window](int page, const std::u16string& path) {
            window->setLabelText(QFileInfo(FromU16(path)).fileName());
            window->setValue(page - 1);
            QCoreApplication::processEvents();
            if (window->wasCanceled())
                m_cancelPrint = true;
        };
    }
    const SheetFileResult result = WriteContactSheetFiles(job);
    progress.reset();
    m_pagesPrinted = result.imagesWritten;
    if (result.encoderFailed) {
        // The dialog stays open with its pages, so the user can pick another format or place.
        warn(IDS_ENCODER_FAILED, m_sheetImagePath, MB_ICONERROR);
        // StopWorkers at the start may have ended the preview early; this decodes the pictures
        // still missing from the cache.
        StartPreview();
        return false;
    }
    m_sheet.strLastOutputFilePath = m_sheetImagePath;
    m_sheet.strLastOutputImageMap = m_sheetMapPath;
    SaveContactSheetPreset(m_settingsKey, m_mode, m_sheet, true);
    SaveFileNameHistory();
    m_pages.clear();
    accept();
    return true;
}

// The place is stored while the window is still visible. QDialog goes on to reject(), which
// repeats both steps; stopping workers that have ended does nothing.
void CPrintDlg::closeEvent(QCloseEvent* event)
{
    StopWorkers();
    SavePosition();
    QDialog::closeEvent(event);
}

void CPrintDlg::KeepCustomFormats()
{
    // Only where the full-page settings were read, so that none are lost.
    if (m_initialised && (m_mode == 0 || m_mode == 1 || m_mode == 4))
        SaveCustomFormats(m_settingsKey, FormatCustomFormats(ParseCustomFormats(m_full.customFormats)));
}

// The position comes before QDialog::reject(), which hides the window. The paper sizes the user
// added or deleted are kept even though the other settings of a cancelled dialog are not stored
// here.
void CPrintDlg::reject()
{
    StopWorkers();
    SavePosition();
    KeepCustomFormats();
    QDialog::reject();
}

// The sheet file has a help page of its own, a dialog opened for full pages another, and the rest
// share the general one. In mode 0 the full-page format also gets the general page, since the mode
// decides and not the format.
int CPrintDlg::HelpContext() const
{
    if (m_format == 3)
        return kSheetFileHelpContext;
    return m_mode == 1 ? kFullPageHelpContext : kPrintHelpContext;
}

void CPrintDlg::ShowHelp()
{
    orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this),
                                   QString::number(HelpContext()).toStdU16String());
}

} // namespace orquil::print
