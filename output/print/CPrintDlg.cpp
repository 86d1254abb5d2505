#include "output/print/CPrintDlg.h"

#include "output/print/PageRendering.h"
#include "output/print/PrintJob.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace orquil::print {

namespace {

constexpr UINT IDS_PRINTER_TAB = 13300;
constexpr UINT IDS_PAGE_TAB = 13301;
constexpr UINT IDS_PAGE_INDICATOR = 13319;
constexpr UINT IDS_ACTUAL_SIZE = 13329;
constexpr UINT IDS_FIT_TO_PAGE = 13330;
constexpr UINT IDS_PAGE_TOKEN = 13348;
constexpr UINT IDS_PAGES_TOKEN = 13349;
constexpr UINT IDS_PRINT_CAPTION = 13354;
constexpr UINT IDS_PRINTER_FAILED = 13357;
constexpr UINT IDS_TITLE_SHEET_FILE = 13373;
constexpr UINT IDS_TITLE_SHEET = 13374;
constexpr UINT IDS_TITLE_PRINT = 13375;
constexpr UINT IDS_PDF_PRINTER = 13380;
constexpr UINT IDS_FULL_PAGE_RADIO = 13381;
constexpr UINT IDS_SHEET_RADIO = 13382;
constexpr UINT IDS_LAYOUT_RADIO = 13383;
constexpr UINT IDS_PRINT_BUTTON = 13384;
constexpr UINT IDS_CLOSE_BUTTON = 13385;
constexpr UINT IDS_COPIES_LABEL = 13386;
constexpr UINT IDS_DOES_NOT_FIT = 13395;
constexpr int kStopWaitMs = 3000;

QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

} // namespace

std::u16string PdfPrinterName()
{
    std::u16string name = orquil::lang::LoadString(IDS_PDF_PRINTER);
    return name.empty() ? u"Print to PDF file" : name;
}

/// The preview area: the current page scaled into the largest rectangle of the paper's shape.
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

CPrintDlg::CPrintDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintDialog"));
    setSizeGripEnabled(true);
    m_layouts = BuildStandardLayouts();
}

CPrintDlg::~CPrintDlg()
{
    m_cancelPrint = true;
    if (m_printThread.joinable())
        m_printThread.join();
    StopWorkers();
    ClearImages();
}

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
}

QString CPrintDlg::Text(UINT id, const char* fallback) const
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? QString::fromUtf8(fallback) : FromU16(text);
}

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
    if (m_mode != 2 && m_mode != 3 && m_full.iLastUsedLayout > 0 && FindLayout(m_layouts, m_full.iLastUsedLayout))
        m_layoutId = m_full.iLastUsedLayout;
    BuildWindow();
    // A stored printer that is gone falls back to the default queue.
    SetPrinter(m_format == 2 ? m_sheet.lastPrinter : m_full.lastPrinter);
    UpdateTitle();
    UpdateNavigation();
}

int CPrintDlg::exec()
{
    Initialise();
    QMetaObject::invokeMethod(this, [this] { FireStartTimer(); }, Qt::QueuedConnection);
    const int result = QDialog::exec();
    StopWorkers();
    return result;
}

void CPrintDlg::FireStartTimer()
{
    if (!m_pagesReady && !IsPaginationRunning())
        Repaginate();
}

void CPrintDlg::BuildWindow()
{
    m_building = true;
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    if (m_mode == 0) {
        auto* box = new QGroupBox(this);
        auto* radios = new QVBoxLayout(box);
        m_formatButtons = new QButtonGroup(this);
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
    for (const FullPageFormat& format : ParseCustomFormats(m_full.customFormats))
        m_sizeBox->addItem(FromU16(FullPageFormatText(format)), 7);
    m_sizeBox->setCurrentIndex(std::max(0, m_sizeBox->findData(static_cast<int>(m_full.nSize))));
    connect(m_sizeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_building || index < 0)
            return;
        m_full.nSize = static_cast<std::uint8_t>(m_sizeBox->itemData(index).toInt());
        m_full.iLastUsedFormat = index;
        Repaginate();
    });
    form->addRow(tr("Size"), m_sizeBox);
    m_layoutBox = new QComboBox(this);
    for (const CLayout& layout : m_layouts)
        m_layoutBox->addItem(QString::number(layout.Id), layout.Id);
    m_layoutBox->setCurrentIndex(std::max(0, m_layoutBox->findData(m_layoutId)));
    connect(m_layoutBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_building && index >= 0)
            SetLayoutId(m_layoutBox->itemData(index).toInt());
    });
    form->addRow(tr("Layout"), m_layoutBox);
    m_columnsSpin = new QSpinBox(this);
    m_columnsSpin->setRange(1, 99);
    m_columnsSpin->setValue(std::max<int>(1, m_sheet.thumbColumns));
    m_rowsSpin = new QSpinBox(this);
    m_rowsSpin->setRange(1, 99);
    m_rowsSpin->setValue(std::max<int>(1, m_sheet.thumbRows));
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
    form->addRow(tr("Columns"), m_columnsSpin);
    form->addRow(tr("Rows"), m_rowsSpin);
    left->addLayout(form);
    left->addStretch(1);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel(Text(IDS_COPIES_LABEL, "Copies of each image:"), this));
    m_copiesSpin = new QSpinBox(this);
    m_copiesSpin->setRange(1, 999);
    m_copiesSpin->setValue(m_copies);
    connect(m_copiesSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_building && v != m_copies) {
            m_copies = v;
            Repaginate();
        }
    });
    copiesRow->addWidget(m_copiesSpin);
    left->addLayout(copiesRow);
    top->addLayout(left);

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
    m_pdfPathEdit = new QLineEdit(printerBox);
    connect(m_pdfPathEdit, &QLineEdit::textEdited, this, [this](const QString& text) { m_pdfPath = text.toStdU16String(); });
    printerForm->addRow(tr("PDF file"), m_pdfPathEdit);
    right->addWidget(printerBox);
    right->addStretch(1);
    top->addLayout(right);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_printButton = new QPushButton(Text(IDS_PRINT_BUTTON, "&Print"), this);
    auto* closeButton = new QPushButton(Text(IDS_CLOSE_BUTTON, "Close"), this);
    connect(m_printButton, &QPushButton::clicked, this, [this] { Print(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { reject(); });
    bottom->addWidget(m_printButton);
    bottom->addWidget(closeButton);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addLayout(bottom);
    resize(1024, 720);
    m_building = false;
    SelectFormat(m_format);
}

void CPrintDlg::UpdateTitle()
{
    const UINT id = m_format == 2 ? IDS_TITLE_SHEET : m_format == 3 ? IDS_TITLE_SHEET_FILE : IDS_TITLE_PRINT;
    const QString name = Text(id, m_format == 2 ? "Print Contact Sheet" : m_format == 3 ? "Create Contact Sheet" : "Print");
    setWindowTitle(m_appTitle.empty() ? name : FromU16(m_appTitle) + QStringLiteral(" - ") + name);
}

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
    }
    if (m_formatButtons && m_formatButtons->button(format))
        m_formatButtons->button(format)->setChecked(true);
    UpdateTitle();
    UpdateMetrics();
    if (m_initialised && !m_building)
        Repaginate();
}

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
    if (!stored.IsEmpty() && stored.DeviceName() == m_printerName.substr(0, 31) && stored.Orientation() == 2)
        m_printer->setPageOrientation(QPageLayout::Landscape);
    if (m_printerBox) {
        m_building = true;
        m_printerBox->setCurrentText(FromU16(m_printerName));
        m_building = false;
    }
    UpdateMetrics();
    if (m_initialised && !m_building && (m_pagesReady || IsPaginationRunning()))
        Repaginate();
}

std::u16string CPrintDlg::GetPrinterName() const { return m_printerName; }

void CPrintDlg::SetPdfOutputPath(std::u16string path)
{
    m_pdfPath = std::move(path);
    if (m_pdfPathEdit)
        m_pdfPathEdit->setText(FromU16(m_pdfPath));
}

void CPrintDlg::SetCopies(int copies)
{
    m_copies = std::clamp(copies, 1, 999);
    if (m_copiesSpin) {
        m_building = true;
        m_copiesSpin->setValue(m_copies);
        m_building = false;
    }
    if (m_initialised)
        Repaginate();
}

bool CPrintDlg::SetPrintRange(int first, int last)
{
    if (first < 1 || last > 9999 || last < first)
        return false;
    m_rangeFirst = first;
    m_rangeLast = last;
    return true;
}

void CPrintDlg::SetLayoutId(int id)
{
    if (!FindLayout(m_layouts, id))
        return;
    m_layoutId = id;
    m_full.iLastUsedLayout = id;
    if (m_initialised && m_format == 4)
        Repaginate();
}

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
}

PaginationInput CPrintDlg::MakeInput()
{
    PaginationInput in;
    in.format = m_format;
    in.metrics = m_metrics;
    in.full = &m_full;
    in.sheet = &m_sheet;
    for (const auto& image : m_images)
        in.images.push_back(image.get());
    in.copies = m_copies;
    in.sourceRect = m_sourceRect;
    in.zoom = m_zoom;
    if (m_full.nSize == 7 && m_sizeBox) {
        const int index = m_sizeBox->currentIndex() - static_cast<int>(BuiltInFullPageFormats().size());
        const std::vector<FullPageFormat> custom = ParseCustomFormats(m_full.customFormats);
        if (index >= 0 && index < static_cast<int>(custom.size())) {
            in.customWidth = custom[static_cast<std::size_t>(index)].Width;
            in.customHeight = custom[static_cast<std::size_t>(index)].Height;
        }
    }
    in.layout = FindLayout(m_layouts, m_layoutId);
    in.expandCaption = m_expandCaption;
    in.measure = DefaultTextMeasure();
    in.stop = &m_stopPagination;
    return in;
}

bool CPrintDlg::StopPagination()
{
    if (!m_paginationThread.joinable())
        return true;
    m_stopPagination = true;
    // The layout tests the flag once per item, so the join is short; it is never skipped, since
    // the worker reads this dialog's members.
    m_paginationThread.join();
    return true;
}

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

bool CPrintDlg::Repaginate()
{
    if (!m_initialised)
        return false;
    if (!StopPagination() || !StopPreview())
        return false;
    m_stopPagination = false;
    m_pagesReady = false;
    m_pages.clear();
    {
        std::lock_guard guard(m_previewLock);
        m_previewCache.clear();
    }
    if (m_printButton)
        m_printButton->setEnabled(false);
    const unsigned generation = ++m_generation;
    auto result = std::make_shared<PaginationResult>();
    m_pending = result;
    m_paginationDone = false;
    m_paginationThread = std::thread([this, input = MakeInput(), result, generation]() {
        *result = Paginate(input);
        m_paginationDone = true;
        if (result->stopped)
            return;
        QMetaObject::invokeMethod(this, [this, generation] { OnPagesReady(generation); }, Qt::QueuedConnection);
    });
    return true;
}

void CPrintDlg::OnPagesReady(unsigned generation)
{
    if (generation != m_generation || !m_pending)
        return;
    if (m_paginationThread.joinable())
        m_paginationThread.join();
    m_layoutResult = std::move(*m_pending);
    m_pending.reset();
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
    StartPreview();
    if (m_preview)
        m_preview->update();
    if (!m_visibleRun)
        Print();
}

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
    const double scale = m_metrics.height > 0 ? static_cast<double>(previewHeight) / m_metrics.height : 0.02;
    const RECT source = m_sourceRect;
    const double gamma = m_format == 2 || m_format == 3 ? (m_sheet.fGamma ? m_sheet.gamma : 1.0)
                                                        : (m_full.fGamma ? m_full.gamma : 1.0);
    const bool inMemory = m_inMemory;
    m_stopPreview = false;
    m_previewDone = false;
    m_previewThread = std::thread([this, items = std::move(items), scale, source, gamma, inMemory]() mutable {
        for (PrintItem& item : items) {
            if (m_stopPreview)
                break;
            const std::pair<int, int> key(item.imageIndex, item.page);
            {
                std::lock_guard guard(m_previewLock);
                if (m_previewCache.count(key))
                    continue;
            }
            const QSize target(std::max(8, static_cast<int>(item.width * scale) + 1),
                               std::max(8, static_cast<int>(item.height * scale) + 1));
            QImage picture = DecodeItem(item, target, m_format == 1 ? source : RECT{0, 0, 0, 0}, gamma, inMemory);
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
        QMetaObject::invokeMethod(this, [this] {
            if (m_previewDone && m_previewThread.joinable())
                m_previewThread.join();
        }, Qt::QueuedConnection);
    });
}

QImage CPrintDlg::PreviewPicture(const PrintItem& item) const
{
    std::lock_guard guard(m_previewLock);
    const auto found = m_previewCache.find({item.imageIndex, item.page});
    return found != m_previewCache.end() ? found->second : QImage();
}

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
    if (m_doesNotFit || (m_pagesReady && m_pages.empty())) {
        QFont font = painter.font();
        font.setPixelSize(std::max(1, m_metrics.height / 30));
        painter.setFont(font);
        painter.drawText(QRect(0, 0, m_metrics.width, m_metrics.height), Qt::AlignCenter | Qt::TextWordWrap,
                         m_doesNotFit ? Text(IDS_DOES_NOT_FIT, "The contact sheet does not fit on the page.")
                                      : QString());
        return canvas;
    }
    RenderContext c;
    c.format = m_format;
    c.metrics = m_metrics;
    c.full = &m_full;
    c.sheet = &m_sheet;
    c.layout = &m_layoutResult;
    c.pageCount = GetPageCount();
    c.pageNumberToken = orquil::lang::LoadString(IDS_PAGE_TOKEN);
    c.pageCountToken = orquil::lang::LoadString(IDS_PAGES_TOKEN);
    // Painting never waits: it shows what the preview worker has decoded so far.
    c.decode = [this](PrintItem& item, QSize) { return PreviewPicture(item); };
    if (m_pagesReady && m_currentPage >= 1 && m_currentPage <= GetPageCount()) {
        PrintPage page = m_pages[static_cast<std::size_t>(m_currentPage - 1)];
        RenderPage(painter, c, &page, m_currentPage);
    }
    return canvas;
}

void CPrintDlg::GoToPage(int page)
{
    if (GetPageCount() == 0)
        return;
    m_currentPage = std::clamp(page, 1, GetPageCount());
    UpdateNavigation();
    if (m_preview)
        m_preview->update();
}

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
        m_printButton->setEnabled(count > 0 && m_pagesReady);
        m_pageLabel->setText(Text(IDS_PAGE_INDICATOR, "Page %1 of %2").arg(m_currentPage).arg(count));
    }
}

bool CPrintDlg::Print()
{
    if (!m_pagesReady || m_format == 3 || m_printThread.joinable())
        return false;
    StopWorkers();
    if (!m_printer) {
        SetPrinter(m_printerName);
        if (!m_printer)
            return false;
    }
    const std::u16string caption = m_appTitle + u" - " + orquil::lang::LoadString(IDS_PRINT_CAPTION);
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        if (m_pdfPath.empty()) {
            if (m_visibleRun)
                MessageBoxW(nullptr, orquil::lang::LoadString(IDS_PRINTER_FAILED).c_str(), caption.c_str(),
                            MB_OK | MB_ICONERROR);
            return false;
        }
        m_printer->setOutputFileName(FromU16(m_pdfPath));
    }
    m_full.lastPrinter = m_printerName;
    if (m_format == 2)
        m_sheet.lastPrinter = m_printerName;
    const QPageLayout::Orientation orientation = m_printer->pageLayout().orientation();
    DevModeBlock block = DevModeBlock::Make(m_printerName, 0, orientation == QPageLayout::Landscape ? 2 : 1,
                                            static_cast<short>(m_printer->copyCount()));
    (m_format == 2 ? m_sheet.lastDevMode : m_full.lastDevMode) = block;

    RenderContext c;
    c.format = m_format;
    c.metrics = m_metrics;
    c.full = &m_full;
    c.sheet = &m_sheet;
    c.layout = &m_layoutResult;
    c.pageCount = GetPageCount();
    c.pageNumberToken = orquil::lang::LoadString(IDS_PAGE_TOKEN);
    c.pageCountToken = orquil::lang::LoadString(IDS_PAGES_TOKEN);
    const RECT source = m_format == 1 ? m_sourceRect : RECT{0, 0, 0, 0};
    const CommonPrintSettings& active = m_format == 2 ? static_cast<const CommonPrintSettings&>(m_sheet) : m_full;
    const double gamma = active.fGamma ? active.gamma : 1.0;
    const bool inMemory = m_inMemory;
    c.decode = [source, gamma, inMemory](PrintItem& item, QSize target) {
        return DecodeItem(item, target, source, gamma, inMemory);
    };
    hide();
    const int first = m_rangeFirst, last = std::min(m_rangeLast, GetPageCount()), format = m_format;
    m_cancelPrint = false;
    const bool onWorker = m_printOnWorker.value_or(parentWidget() != nullptr);
    if (!onWorker) {
        const PrintJobResult result = PrintPages(*m_printer, c, m_pages, first, last, &m_cancelPrint, m_progressHook);
        FinishPrint(result.started, result.cancelled, result.pagesPrinted, format);
        return result.started;
    }
    // The job owns what it draws; the dialog stays hidden and waits for its end.
    m_printThread = std::thread([this, c, first, last, format]() {
        const PrintJobResult result = PrintPages(*m_printer, c, m_pages, first, last, &m_cancelPrint, m_progressHook);
        QMetaObject::invokeMethod(this, [this, result, format] {
            if (m_printThread.joinable())
                m_printThread.join();
            FinishPrint(result.started, result.cancelled, result.pagesPrinted, format);
        }, Qt::QueuedConnection);
    });
    return true;
}

void CPrintDlg::FinishPrint(bool started, bool cancelled, int pages, int format)
{
    (void)cancelled;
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
    }
    SaveCurrentPrintFormat(m_settingsKey, format);
    m_pages.clear();
    accept();
}

void CPrintDlg::closeEvent(QCloseEvent* event)
{
    StopWorkers();
    QDialog::closeEvent(event);
}

void CPrintDlg::reject()
{
    StopWorkers();
    QDialog::reject();
}

} // namespace orquil::print
