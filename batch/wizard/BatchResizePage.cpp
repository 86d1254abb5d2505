#include "batch/wizard/BatchResizePage.h"

#include "batch/wizard/BatchWizardText.h"
#include "platform/widgets/CWnd.h"
#include "ui/edits/CUpDownCtrl.h"
#include "ui/sliders/ColorPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace bw = batchwizard;

namespace {

constexpr UINT kTypeMegapixels = 47150;
constexpr UINT kTypePrint = 47151;
constexpr UINT kPresets = 47152;
constexpr UINT kUnitPercent = 47153;
constexpr UINT kUnitPixels = 47154;
constexpr UINT kUnitPrint = 47155;
constexpr UINT kMegapixels = 47156;
constexpr UINT kSwap = 47157;
constexpr UINT kKeepOriginal = 47158;
constexpr UINT kAddBars = 47159;
constexpr UINT kStretch = 47160;
constexpr UINT kBarColour = 47161;
constexpr UINT kWidthBinds = 47162;
constexpr UINT kHeightBinds = 47163;
constexpr UINT kUnit = 47164;
constexpr UINT kInches = 47165;
constexpr UINT kCentimetres = 47166;
constexpr UINT kMillimetres = 47167;
constexpr UINT kResolution = 47168;
constexpr UINT kReduce = 47169;
constexpr UINT kEnlarge = 47170;
constexpr UINT kReduceOrEnlarge = 47171;
constexpr UINT kSizeChange = 47172;
constexpr UINT kResampling = 47173;
constexpr UINT kFirstFilter = 47174; // box, then the other filters in code order
constexpr UINT kDefaults = 47182;
constexpr UINT kType = 47183;

constexpr DWORD kMegaSpinId = 1101;
constexpr DWORD kWidthSpinId = 1102;
constexpr DWORD kHeightSpinId = 1103;
constexpr DWORD kBarPickerId = 1104;

using Preset = CDialogBatchProcessResize::Preset;

constexpr Preset kMegapixelRows[] = {
    {"0.1", 0.1, 0, 0}, {"0.2", 0.2, 0, 0}, {"0.3", 0.3, 0, 0}, {"0.4", 0.4, 0, 0}, {"0.5", 0.5, 0, 0}, {"1", 1, 0, 0},
    {"1.5", 1.5, 0, 0}, {"2", 2, 0, 0},     {"3", 3, 0, 0},     {"4", 4, 0, 0},     {"5", 5, 0, 0},     {"6", 6, 0, 0},
    {"7", 7, 0, 0},     {"8", 8, 0, 0},     {"9", 9, 0, 0},     {"10", 10, 0, 0},
};

constexpr Preset kPercentRows[] = {
    {"5%", 5, 5, 0},          {"10%", 10, 10, 0},    {"20%", 20, 20, 0},    {"25%", 25, 25, 0},
    {"33%", 33, 33, 0},       {"50%", 50, 50, 0},    {"100%", 100, 100, 0}, {"150%", 150, 150, 0},
    {"200%", 200, 200, 0},    {"300%", 300, 300, 0}, {"400%", 400, 400, 0}, {"500%", 500, 500, 0},
    {"1000%", 1000, 1000, 0},
};

// clang-format off
constexpr Preset kPixelRows[] = {
    {"160x160 (Zire 31, Handspring Visor)", 160, 160, 0},
    {"176x220 (Motorola)", 176, 220, 0},
    {"176x208 (Nokia)", 176, 208, 0},
    {"128x160 (Sony Ericcson)", 128, 160, 0},
    {"320x200", 320, 200, 0},
    {"320x240", 320, 240, 0},
    {"320x320 (Tungsten E, Zire 72)", 320, 320, 0},
    {"320x480 (Tungsten T3)", 320, 480, 0},
    {"640x480 (VGA / NTSC)", 640, 480, 0},
    {"720x480", 720, 480, 0},
    {"720x576", 720, 576, 0},
    {"800x600 (SVGA)", 800, 600, 0},
    {"1024x512", 1024, 512, 0},
    {"1024x768 (UVGA, XGA, EVGA)", 1024, 768, 0},
    {"1152x864 (XGA+)", 1152, 864, 0},
    {"1280x720 (HDTV 720p)", 1280, 720, 0},
    {"1280x768 (WXGA)", 1280, 768, 0},
    {"1280x960", 1280, 960, 0},
    {"1280x1024 (SXGA)", 1280, 1024, 0},
    {"1400x1050 (SXGA+)", 1400, 1050, 0},
    {"1680x1024 (WSXGA)", 1680, 1024, 0},
    {"1680x1050 (WSXGA+)", 1680, 1050, 0},
    {"1600x1200 (UXGA)", 1600, 1200, 0},
    {"1600x1280", 1600, 1280, 0},
    {"1792x1344", 1792, 1344, 0},
    {"1800x1440", 1800, 1440, 0},
    {"1856x1393", 1856, 1393, 0},
    {"1920x1080 (HDTV 1080i 16:9)", 1920, 1080, 0},
    {"1920x1200 (HDTV/WUXGA 16:10)", 1920, 1200, 0},
    {"1920x1440", 1920, 1440, 0},
    {"2048x1536 (QXGA)", 2048, 1536, 0},
    {"2560x1600 (WQXGA 16:10)", 2560, 1600, 0},
    {"2560x2048 (QSXGA)", 2560, 2048, 0},
    {"3200x2048  (WQSXGA)", 3200, 2048, 0},
    {"3200x2400 (QUXGA)", 3200, 2400, 0},
    {"3840x2400 (WQUXGA)", 3840, 2400, 0},
    {"5120x4096 (HSXGA)", 5120, 4096, 0},
    {"6400x4096 (WHSXGA)", 6400, 4096, 0},
    {"6400x4800 (HUXGA 4:3)", 6400, 4800, 0},
    {"7680x4320 (UHDTV/UHDV)", 7680, 4320, 0},
    {"7680x4800 (WHUXGA)", 7680, 4800, 0},
};

constexpr Preset kPrintRows[] = {
    {"1 x 1", 1, 1, CBatchProResize::INCHES},
    {"2 x 3", 2, 3, CBatchProResize::INCHES},
    {"2.5 x 3.5", 2.5, 3.5, CBatchProResize::INCHES},
    {"3 x 5", 3, 5, CBatchProResize::INCHES},
    {"4 x 3", 4, 3, CBatchProResize::INCHES},
    {"4 x 5", 4, 5, CBatchProResize::INCHES},
    {"4 x 6", 4, 6, CBatchProResize::INCHES},
    {"4.5 x 6", 4.5, 6, CBatchProResize::INCHES},
    {"5 x 7", 5, 7, CBatchProResize::INCHES},
    {"6 x 8", 6, 8, CBatchProResize::INCHES},
    {"6 x 9", 6, 9, CBatchProResize::INCHES},
    {"8 x 10", 8, 10, CBatchProResize::INCHES},
    {"8 x 12", 8, 12, CBatchProResize::INCHES},
    {"8.5 x 11", 8.5, 11, CBatchProResize::INCHES},
    {"8.5 x 14", 8.5, 14, CBatchProResize::INCHES},
    {"A0", 841, 1189, CBatchProResize::MM},
    {"A1", 594, 841, CBatchProResize::MM},
    {"A2", 420, 594, CBatchProResize::MM},
    {"A3", 297, 420, CBatchProResize::MM},
    {"A4", 210, 297, CBatchProResize::MM},
    {"A5", 148, 210, CBatchProResize::MM},
    {"A6", 105, 148, CBatchProResize::MM},
    {"A7", 74, 105, CBatchProResize::MM},
    {"A8", 52, 74, CBatchProResize::MM},
    {"A9", 37, 52, CBatchProResize::MM},
    {"A10", 26, 37, CBatchProResize::MM},
};
// clang-format on

bool HasSides(int type)
{
    return type == CBatchProResize::PERCENT || type == CBatchProResize::PIXEL_DIMENSIONS ||
           type == CBatchProResize::PRINT_DIMENSIONS;
}

bool HasBindings(int type)
{
    return type == CBatchProResize::PIXEL_DIMENSIONS || type == CBatchProResize::PRINT_DIMENSIONS;
}

double RoundHalfUp(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::floor(value * scale + 0.5) / scale;
}

int DecimalsOfUnit(int unit)
{
    return unit == CBatchProResize::INCHES ? 2 : unit == CBatchProResize::CM ? 1 : 0;
}

double ConversionFactor(int from, int to)
{
    using R = CBatchProResize;
    if (from == R::INCHES)
        return to == R::MM ? 25.4 : 2.54;
    if (from == R::MM)
        return to == R::INCHES ? 0.03937008 : 0.1;
    return to == R::INCHES ? 0.3937008 : 10.0;
}

/// The leading integer of a text, as a C library would read it; 0 without digits.
int LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 0x7FFFFFFF);
    return static_cast<int>(negative ? -value : value);
}

/// Whole numbers without decimals, others with as few as they need (at most six).
void WriteNumber(CNumericEdit* edit, double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    text.replace(u'.', QString::fromStdU16String(edit->GetDecimalSeparator()));
    edit->setText(text);
}

bool SelectByData(QComboBox* box, int value)
{
    const int index = box->findData(value);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

} // namespace

/// The window the page's controls live in: their notifications arrive here as messages.
class CDialogBatchProcessResize::Surface : public CWnd {
public:
    explicit Surface(QWidget* parent) : CWnd(parent) {}
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> handler;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (handler && handler(message, wParam, lParam, result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

void CDialogBatchProcessResize::CMyNumericEdit::focusOutEvent(QFocusEvent* event)
{
    CNumericEdit::focusOutEvent(event);
    if (m_page)
        m_page->OnEditLostFocus(this);
}

CDialogBatchProcessResize::Limits CDialogBatchProcessResize::LimitsOf(int type, int unit)
{
    switch (type) {
    case CBatchProResize::MEGAPIXELS: return {0.1, 0.1, 60.0};
    case CBatchProResize::PERCENT: return {1.0, 1.0, 10000.0};
    case CBatchProResize::PRINT_DIMENSIONS: {
        const double step = unit == CBatchProResize::INCHES ? 0.01 : unit == CBatchProResize::CM ? 0.1 : 1.0;
        return {step, step, 32767 * step};
    }
    default: return {1.0, 1.0, 32767.0};
    }
}

std::span<const CDialogBatchProcessResize::Preset> CDialogBatchProcessResize::PresetsOf(int type)
{
    switch (type) {
    case CBatchProResize::MEGAPIXELS: return kMegapixelRows;
    case CBatchProResize::PERCENT: return kPercentRows;
    case CBatchProResize::PIXEL_DIMENSIONS: return kPixelRows;
    case CBatchProResize::PRINT_DIMENSIONS: return kPrintRows;
    default: return {};
    }
}

CDialogBatchProcessResize::CDialogBatchProcessResize() : CTabFilterPageEx(bw::Text(IDS_BW_OP_RESIZE))
{
    RegisterColorPickerClasses(nullptr);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surface = new Surface(this);
    m_surface->Create(u"BatchResizePage", RECT{0, 0, 0, 0}, this, 0);
    outer->addWidget(m_surface);
    auto* grid = new QGridLayout(m_surface);
    int row = 0;
    auto label = [this](UINT id) { return new QLabel(bw::Text(id), m_surface); };

    m_type = new QComboBox(m_surface);
    m_type->addItem(bw::Text(kTypeMegapixels), CBatchProResize::MEGAPIXELS);
    m_type->addItem(bw::Text(IDS_BW_RESIZE_PERCENT), CBatchProResize::PERCENT);
    m_type->addItem(bw::Text(IDS_BW_RESIZE_PIXELS), CBatchProResize::PIXEL_DIMENSIONS);
    m_type->addItem(bw::Text(kTypePrint), CBatchProResize::PRINT_DIMENSIONS);
    m_presets = new QPushButton(bw::Text(kPresets), m_surface);
    auto buddied = [&label](UINT id, QWidget* buddy) {
        QLabel* caption = label(id);
        caption->setBuddy(buddy);
        return caption;
    };
    grid->addWidget(buddied(kType, m_type), row, 0);
    grid->addWidget(m_type, row, 1, 1, 2);
    grid->addWidget(m_presets, row++, 3);

    auto makeEdit = [this](CMyNumericEdit*& edit, CUpDownCtrl*& spin, DWORD spinId) {
        edit = new CMyNumericEdit(m_surface);
        edit->setMaxLength(8);
        edit->SetPage(this);
        spin = new CUpDownCtrl(m_surface, static_cast<int>(spinId), UDS_ARROWKEYS);
        spin->setFixedSize(18, 22);
    };
    makeEdit(m_megapixels, m_megaSpin, kMegaSpinId);
    makeEdit(m_width, m_widthSpin, kWidthSpinId);
    makeEdit(m_height, m_heightSpin, kHeightSpinId);
    m_megaSpin->SetRange32(1, 600);
    m_megaSpin->SetPos32(10);
    m_widthSpin->SetRange32(1, 20000);
    m_widthSpin->SetPos32(800);
    m_heightSpin->SetRange32(1, 20000);
    m_heightSpin->SetPos32(600);
    m_megaLabel = buddied(kMegapixels, m_megapixels);
    grid->addWidget(m_megaLabel, row, 0);
    grid->addWidget(m_megapixels, row, 1);
    grid->addWidget(m_megaSpin, row++, 2);
    m_widthLabel = buddied(IDS_BW_RESIZE_WIDTH, m_width);
    m_unitLabel = new QLabel(m_surface);
    grid->addWidget(m_widthLabel, row, 0);
    grid->addWidget(m_width, row, 1);
    grid->addWidget(m_widthSpin, row, 2);
    grid->addWidget(m_unitLabel, row++, 3);
    m_heightLabel = buddied(IDS_BW_RESIZE_HEIGHT, m_height);
    m_swap = new QPushButton(bw::Text(kSwap), m_surface);
    grid->addWidget(m_heightLabel, row, 0);
    grid->addWidget(m_height, row, 1);
    grid->addWidget(m_heightSpin, row, 2);
    grid->addWidget(m_swap, row++, 3);

    m_widthBinds = new QCheckBox(bw::Text(kWidthBinds), m_surface);
    m_heightBinds = new QCheckBox(bw::Text(kHeightBinds), m_surface);
    grid->addWidget(m_widthBinds, row, 0, 1, 2);
    grid->addWidget(m_heightBinds, row++, 2, 1, 2);

    m_original = new QRadioButton(bw::Text(kKeepOriginal), m_surface);
    m_addBars = new QRadioButton(bw::Text(kAddBars), m_surface);
    m_stretch = new QRadioButton(bw::Text(kStretch), m_surface);
    grid->addWidget(m_original, row++, 0, 1, 4);
    grid->addWidget(m_addBars, row, 0, 1, 2);
    grid->addWidget(m_stretch, row++, 2, 1, 2);
    m_barPicker = new ColorPicker(m_surface);
    m_barPicker->Create(u"ColorPicker", RECT{0, 0, 50, 20}, m_surface, static_cast<int>(kBarPickerId));
    m_barLabel = buddied(kBarColour, m_barPicker);
    m_barPicker->setMinimumSize(50, 20);
    grid->addWidget(m_barLabel, row, 0);
    grid->addWidget(m_barPicker, row++, 1);

    m_unit = new QComboBox(m_surface);
    m_unitCaption = buddied(kUnit, m_unit);
    m_unit->addItem(bw::Text(kInches), CBatchProResize::INCHES);
    m_unit->addItem(bw::Text(kCentimetres), CBatchProResize::CM);
    m_unit->addItem(bw::Text(kMillimetres), CBatchProResize::MM);
    grid->addWidget(m_unitCaption, row, 0);
    grid->addWidget(m_unit, row++, 1, 1, 3);
    m_resolution = new QComboBox(m_surface);
    m_resolutionLabel = buddied(kResolution, m_resolution);
    m_resolution->setEditable(true);
    m_resolution->setInsertPolicy(QComboBox::NoInsert);
    for (const char* dpi : {"72", "96", "100", "150", "200", "240", "300", "600"})
        m_resolution->addItem(QString::fromLatin1(dpi));
    grid->addWidget(m_resolutionLabel, row, 0);
    grid->addWidget(m_resolution, row++, 1, 1, 3);

    m_reduceEnlarge = new QComboBox(m_surface);
    m_reduceLabel = buddied(kSizeChange, m_reduceEnlarge);
    m_reduceEnlarge->addItem(bw::Text(kReduce), CBatchProResize::REDUCE);
    m_reduceEnlarge->addItem(bw::Text(kEnlarge), CBatchProResize::ENLARGE);
    m_reduceEnlarge->addItem(bw::Text(kReduceOrEnlarge), CBatchProResize::REDUCE_OR_ENLARGE);
    grid->addWidget(m_reduceLabel, row, 0);
    grid->addWidget(m_reduceEnlarge, row++, 1, 1, 3);
    m_resampling = new QComboBox(m_surface);
    for (int code = CBatchProResize::BOX; code <= CBatchProResize::VEDUVORO; ++code)
        m_resampling->addItem(bw::Text(kFirstFilter + static_cast<UINT>(code - CBatchProResize::BOX)), code);
    grid->addWidget(buddied(kResampling, m_resampling), row, 0);
    grid->addWidget(m_resampling, row++, 1, 1, 3);
    m_defaults = new QPushButton(bw::Text(kDefaults), m_surface);
    grid->addWidget(m_defaults, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);

    m_timer.setSingleShot(true);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(m_type, &QComboBox::activated, this, [this] { ChooseType(m_type->currentData().toInt()); });
    connect(m_presets, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        FillPresetsMenu(menu);
        menu.exec(m_presets->mapToGlobal(m_presets->rect().bottomLeft()));
    });
    for (CMyNumericEdit* edit : {m_megapixels, m_width, m_height})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { OnEditChanged(edit); });
    connect(m_swap, &QPushButton::clicked, this, [this] { SwapSides(); });
    connect(m_original, &QRadioButton::clicked, this, [this] { ChooseAspect(CBatchProResize::ORIGINAL); });
    connect(m_addBars, &QRadioButton::clicked, this, [this] { ChooseAspect(CBatchProResize::ADD_BARS); });
    connect(m_stretch, &QRadioButton::clicked, this, [this] { ChooseAspect(CBatchProResize::STRETCH); });
    connect(m_widthBinds, &QCheckBox::clicked, this, [this] { ClickWidthBinds(); });
    connect(m_heightBinds, &QCheckBox::clicked, this, [this] { ClickHeightBinds(); });
    connect(m_unit, &QComboBox::activated, this, [this] { ChooseUnit(m_unit->currentData().toInt()); });
    connect(m_resolution, &QComboBox::activated, this, [this](int index) { ChooseResolutionItem(index); });
    connect(m_resolution->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { OnResolutionTyped(text); });
    connect(m_reduceEnlarge, &QComboBox::activated, this, [this] {
        m_work.reduceEnlarge = m_reduceEnlarge->currentData().toInt();
        Restart();
    });
    connect(m_resampling, &QComboBox::activated, this, [this] {
        m_work.resampling = m_resampling->currentData().toInt();
        Restart();
    });
    connect(m_defaults, &QPushButton::clicked, this, [this] { ResetToDefaults(); });
    m_surface->handler = [this](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message == CPN_COLORCHANGED) {
            OnBarColourChanged(static_cast<COLORREF>(lParam));
            return true;
        }
        if (message == WM_NOTIFY && lParam) {
            const auto* notify = reinterpret_cast<const NMUPDOWN*>(lParam);
            if (notify->hdr.code != UDN_DELTAPOS)
                return false;
            for (CUpDownCtrl* spin : {m_megaSpin, m_widthSpin, m_heightSpin})
                if (spin->GetSafeHwnd() == notify->hdr.hwndFrom) {
                    result = OnSpin(spin, notify->iPos, notify->iDelta) ? 0 : 1;
                    return true;
                }
        }
        return false;
    };
}

CDialogBatchProcessResize::~CDialogBatchProcessResize()
{
    m_surface->handler = nullptr;
}

QRadioButton* CDialogBatchProcessResize::AspectButton(int aspect) const
{
    switch (aspect) {
    case CBatchProResize::ORIGINAL: return m_original;
    case CBatchProResize::ADD_BARS: return m_addBars;
    case CBatchProResize::STRETCH: return m_stretch;
    default: return nullptr;
    }
}

void CDialogBatchProcessResize::WriteControls(CBatchProOperation* settings)
{
    auto* resize = static_cast<CBatchProResize*>(settings);
    if (resize != &m_work)
        m_work.CopyFrom(*resize);
    SelectByData(m_type, m_work.type);
    SelectByData(m_unit, m_work.unit);
    // The first item that begins with the number is chosen; an unlisted number gets its own item.
    const QString dpi = QString::number(m_work.dpi);
    int found = -1;
    for (int i = 0; i < m_resolution->count() && found < 0; ++i)
        if (m_resolution->itemText(i).startsWith(dpi))
            found = i;
    if (found < 0) {
        m_resolution->addItem(dpi);
        found = m_resolution->count() - 1;
    }
    m_resolution->setCurrentIndex(found);
    SelectByData(m_reduceEnlarge, m_work.reduceEnlarge);
    SelectByData(m_resampling, m_work.resampling);
    if (QRadioButton* radio = AspectButton(m_work.aspectHandling))
        radio->setChecked(true);
    ShowFitBoxes();
    m_barPicker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(m_work.GetBarColor()));
    SetUpTypeControls();
    EnableEdits();
}

void CDialogBatchProcessResize::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    m_work.Activated = settings->Activated;
    static_cast<CBatchProResize*>(settings)->CopyFrom(m_work);
}

double CDialogBatchProcessResize::ValueOf(const CMyNumericEdit* edit) const
{
    if (edit == m_megapixels)
        return m_work.megapixels;
    const bool width = edit == m_width;
    switch (m_work.type) {
    case CBatchProResize::PERCENT: return width ? m_work.percentWidth : m_work.percentHeight;
    case CBatchProResize::PIXEL_DIMENSIONS: return width ? m_work.pixelWidth : m_work.pixelHeight;
    case CBatchProResize::PRINT_DIMENSIONS: return width ? m_work.printWidth : m_work.printHeight;
    default: return 0.0;
    }
}

void CDialogBatchProcessResize::StoreValue(const CMyNumericEdit* edit, double value)
{
    if (edit == m_megapixels) {
        m_work.megapixels = value;
        return;
    }
    const bool width = edit == m_width;
    switch (m_work.type) {
    case CBatchProResize::PERCENT: (width ? m_work.percentWidth : m_work.percentHeight) = value; break;
    case CBatchProResize::PIXEL_DIMENSIONS:
        (width ? m_work.pixelWidth : m_work.pixelHeight) = static_cast<int32_t>(value);
        break;
    case CBatchProResize::PRINT_DIMENSIONS: (width ? m_work.printWidth : m_work.printHeight) = value; break;
    default: break;
    }
}

CDialogBatchProcessResize::Limits CDialogBatchProcessResize::LimitsOfEdit(const CMyNumericEdit* edit) const
{
    return LimitsOf(edit == m_megapixels ? int(CBatchProResize::MEGAPIXELS) : m_work.type, m_work.unit);
}

CUpDownCtrl* CDialogBatchProcessResize::SpinOf(const CMyNumericEdit* edit) const
{
    return edit == m_megapixels ? m_megaSpin : edit == m_width ? m_widthSpin : m_heightSpin;
}

CDialogBatchProcessResize::CMyNumericEdit* CDialogBatchProcessResize::EditOf(const CUpDownCtrl* spin) const
{
    return spin == m_megaSpin ? m_megapixels : spin == m_widthSpin ? m_width : m_height;
}

void CDialogBatchProcessResize::ShowValue(CMyNumericEdit* edit, double value)
{
    SpinOf(edit)->SetPos32(static_cast<int>(std::lround(value / LimitsOfEdit(edit).step)));
    WriteNumber(edit, value);
}

void CDialogBatchProcessResize::SetUpTypeControls()
{
    const int type = m_work.type;
    const bool mega = type == CBatchProResize::MEGAPIXELS;
    const bool sides = HasSides(type);
    const bool binds = HasBindings(type);
    const bool print = type == CBatchProResize::PRINT_DIMENSIONS;
    for (QWidget* w : std::initializer_list<QWidget*>{m_megaLabel, m_megapixels, m_megaSpin})
        w->setVisible(mega);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_widthLabel, m_width, m_widthSpin, m_heightLabel, m_height, m_heightSpin,
                                         m_unitLabel, m_swap, m_original, m_addBars, m_stretch})
        w->setVisible(sides);
    ShowBarColour();
    m_widthBinds->setVisible(binds);
    m_heightBinds->setVisible(binds);
    for (QWidget* w : std::initializer_list<QWidget*>{m_unitCaption, m_unit, m_resolutionLabel, m_resolution})
        w->setVisible(print);
    m_reduceLabel->setVisible(type != CBatchProResize::PERCENT);
    m_reduceEnlarge->setVisible(type != CBatchProResize::PERCENT);

    auto setUp = [this](CMyNumericEdit* edit, int spinTop) {
        const Limits limits = LimitsOfEdit(edit);
        const double value = std::clamp(ValueOf(edit), limits.minimum, limits.maximum);
        StoreValue(edit, value);
        SpinOf(edit)->SetRange32(1, spinTop);
        ShowValue(edit, value);
    };
    if (mega) {
        setUp(m_megapixels, 600);
    } else if (sides) {
        const int top = type == CBatchProResize::PERCENT ? 10000 : 32767;
        setUp(m_width, top);
        setUp(m_height, top);
    }
    m_unitLabel->setText(type == CBatchProResize::PERCENT ? bw::Text(kUnitPercent)
                         : print                          ? bw::Text(kUnitPrint)
                         : sides                          ? bw::Text(kUnitPixels)
                                                          : QString());
    if (binds && m_work.aspectHandling == CBatchProResize::ORIGINAL)
        ApplyKeepOriginal();
}

void CDialogBatchProcessResize::EnableEdits()
{
    const bool binds = HasBindings(m_work.type);
    m_width->setEnabled(!(binds && m_work.fit == CBatchProResize::HEIGHT));
    m_widthSpin->setEnabled(m_width->isEnabled());
    m_height->setEnabled(!(binds && m_work.fit == CBatchProResize::WIDTH));
    m_heightSpin->setEnabled(m_height->isEnabled());
}

void CDialogBatchProcessResize::ShowFitBoxes()
{
    const int fit = m_work.fit;
    const bool both = fit == CBatchProResize::WIDTH_AND_HEIGHT || fit == CBatchProResize::WIDTH_OR_HEIGHT;
    m_widthBinds->setChecked(both || fit == CBatchProResize::WIDTH);
    m_heightBinds->setChecked(both || fit == CBatchProResize::HEIGHT);
}

void CDialogBatchProcessResize::ShowBarColour()
{
    const bool shown = HasSides(m_work.type) && m_work.aspectHandling == CBatchProResize::ADD_BARS;
    m_barLabel->setVisible(shown);
    m_barPicker->setVisible(shown);
}

void CDialogBatchProcessResize::ApplyKeepOriginal()
{
    m_work.aspectHandling = CBatchProResize::ORIGINAL;
    m_original->setChecked(true);
    ShowBarColour();
    if (m_work.type == CBatchProResize::PERCENT) {
        m_work.percentHeight = m_work.percentWidth;
        m_busy = 1;
        ShowValue(m_height, m_work.percentHeight);
        m_busy = 0;
    } else if (HasBindings(m_work.type)) {
        // Kept proportions: only one side can bind.
        if (m_work.fit == CBatchProResize::WIDTH_AND_HEIGHT || m_work.fit == CBatchProResize::WIDTH_OR_HEIGHT)
            m_work.fit = CBatchProResize::WIDTH;
        ShowFitBoxes();
        EnableEdits();
    }
}

void CDialogBatchProcessResize::ChooseType(int type)
{
    SelectByData(m_type, type);
    m_work.type = type;
    EnableEdits();
    SetUpTypeControls();
    // The edits restart the timer only when their text changed; the type itself is a change.
    Restart();
}

void CDialogBatchProcessResize::OnEditChanged(CMyNumericEdit* edit)
{
    if (m_busy)
        return;
    m_busy = 1;
    double value = edit->GetValue();
    if (!m_fromSpin) {
        const Limits limits = LimitsOfEdit(edit);
        const double clamped = std::clamp(value, limits.minimum, limits.maximum);
        SpinOf(edit)->SetPos32(static_cast<int>(std::lround(clamped / limits.step)));
        // Only a value too large is rewritten while typing: one below the smallest may be the
        // start of a larger one ("0" of "0.5", an emptied edit), and rewriting it would mix the
        // smallest value into what is typed. Leaving the edit writes it back clamped.
        if (value > limits.maximum)
            WriteNumber(edit, clamped);
        value = clamped;
    }
    StoreValue(edit, value);
    if (edit != m_megapixels && m_work.type == CBatchProResize::PERCENT &&
        m_work.aspectHandling == CBatchProResize::ORIGINAL) {
        CMyNumericEdit* other = edit == m_width ? m_height : m_width;
        StoreValue(other, value);
        ShowValue(other, value);
    }
    Restart();
    m_busy = 0;
    m_fromSpin = 0;
}

void CDialogBatchProcessResize::OnEditLostFocus(CMyNumericEdit* edit)
{
    if (edit != m_megapixels && !HasSides(m_work.type))
        return;
    const Limits limits = LimitsOfEdit(edit);
    const double value = edit->GetValue();
    const double clamped = std::clamp(value, limits.minimum, limits.maximum);
    if (clamped != value || edit->text().isEmpty())
        WriteNumber(edit, clamped);
}

bool CDialogBatchProcessResize::OnSpin(CUpDownCtrl* spin, int position, int delta)
{
    CMyNumericEdit* edit = EditOf(spin);
    const Limits limits = LimitsOfEdit(edit);
    double value = (position + delta) * limits.step;
    bool moves = true;
    if (value < limits.step - limits.step / 2) {
        // The spin stays; the edit shows the smallest value.
        value = limits.step;
        moves = false;
    } else if (value > limits.maximum) {
        value = limits.maximum;
    }
    m_fromSpin = 1;
    WriteNumber(edit, value);
    m_fromSpin = 0;
    return moves;
}

void CDialogBatchProcessResize::ClickWidthBinds()
{
    ClickBinds(CBatchProResize::WIDTH, CBatchProResize::HEIGHT);
}

void CDialogBatchProcessResize::ClickHeightBinds()
{
    ClickBinds(CBatchProResize::HEIGHT, CBatchProResize::WIDTH);
}

void CDialogBatchProcessResize::ClickBinds(int self, int other)
{
    if (m_busy)
        return;
    // A box that alone binds stays ticked; kept proportions move the binding, the others add or
    // take away a side.
    if (m_work.fit != self) {
        if (m_work.aspectHandling == CBatchProResize::ORIGINAL)
            m_work.fit = m_work.fit == other ? self : other;
        else
            m_work.fit = m_work.fit == other ? int(CBatchProResize::WIDTH_AND_HEIGHT) : other;
    }
    ShowFitBoxes();
    EnableEdits();
    Restart();
}

void CDialogBatchProcessResize::ChooseAspect(int aspect)
{
    if (aspect == CBatchProResize::ORIGINAL) {
        ApplyKeepOriginal();
    } else {
        m_work.aspectHandling = aspect;
        if (QRadioButton* radio = AspectButton(aspect))
            radio->setChecked(true);
        ShowBarColour();
    }
    Restart();
}

void CDialogBatchProcessResize::ChooseUnit(int unit)
{
    SelectByData(m_unit, unit);
    if (unit == m_work.unit)
        return;
    const double factor = ConversionFactor(m_work.unit, unit);
    const Limits limits = LimitsOf(CBatchProResize::PRINT_DIMENSIONS, unit);
    auto convert = [&](double value) {
        return std::clamp(RoundHalfUp(value * factor, DecimalsOfUnit(unit)), limits.minimum, limits.maximum);
    };
    m_work.unit = unit;
    m_work.printWidth = convert(m_work.printWidth);
    m_work.printHeight = convert(m_work.printHeight);
    if (m_work.type == CBatchProResize::PRINT_DIMENSIONS) {
        const double width = m_work.printWidth, height = m_work.printHeight;
        ShowValue(m_width, width);
        ShowValue(m_height, height);
    }
    Restart();
}

void CDialogBatchProcessResize::ChooseResolutionItem(int index)
{
    if (index < 0 || index >= m_resolution->count())
        return;
    m_resolution->setCurrentIndex(index);
    m_work.dpi = LeadingInteger(m_resolution->itemText(index));
    Restart();
}

void CDialogBatchProcessResize::OnResolutionTyped(const QString& text)
{
    m_work.dpi = LeadingInteger(text);
    Restart();
}

void CDialogBatchProcessResize::OnBarColourChanged(COLORREF colour)
{
    // The picker reports its colour at a paint after it changed, the page's own writes too.
    if (colour == m_work.GetBarColor())
        return;
    m_work.SetBarColor(colour);
    Restart();
}

void CDialogBatchProcessResize::FillPresetsMenu(QMenu& menu)
{
    menu.clear();
    const auto rows = PresetsOf(m_work.type);
    for (size_t i = 0; i < rows.size(); ++i) {
        QAction* action = menu.addAction(QString::fromLatin1(rows[i].text));
        connect(action, &QAction::triggered, this, [this, i] { ChoosePreset(static_cast<int>(i)); });
    }
}

void CDialogBatchProcessResize::ChoosePreset(int row)
{
    const auto rows = PresetsOf(m_work.type);
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return;
    const Preset& preset = rows[static_cast<size_t>(row)];
    switch (m_work.type) {
    case CBatchProResize::MEGAPIXELS: m_work.megapixels = preset.width; break;
    case CBatchProResize::PERCENT:
        m_work.percentWidth = preset.width;
        m_work.percentHeight = preset.height;
        break;
    case CBatchProResize::PIXEL_DIMENSIONS:
        m_work.pixelWidth = static_cast<int32_t>(preset.width);
        m_work.pixelHeight = static_cast<int32_t>(preset.height);
        break;
    case CBatchProResize::PRINT_DIMENSIONS:
        m_work.printWidth = preset.width;
        m_work.printHeight = preset.height;
        m_work.unit = preset.unit;
        break;
    default: return;
    }
    Reload();
    Restart();
}

void CDialogBatchProcessResize::SwapSides()
{
    switch (m_work.type) {
    case CBatchProResize::PERCENT: std::swap(m_work.percentWidth, m_work.percentHeight); break;
    case CBatchProResize::PIXEL_DIMENSIONS: std::swap(m_work.pixelWidth, m_work.pixelHeight); break;
    case CBatchProResize::PRINT_DIMENSIONS: std::swap(m_work.printWidth, m_work.printHeight); break;
    default: return;
    }
    Reload();
    Restart();
}

void CDialogBatchProcessResize::ResetToDefaults()
{
    m_work.SetDefaults();
    Reload();
    Restart();
}

void CDialogBatchProcessResize::Reload()
{
    LoadSettings(&m_work, false);
}

void CDialogBatchProcessResize::Restart()
{
    if (Reporting())
        m_timer.start();
}

void CDialogBatchProcessResize::ReportPendingChange()
{
    if (m_timer.isActive())
        OnTimer();
}

void CDialogBatchProcessResize::OnTimer()
{
    m_timer.stop();
    if (isVisible() && Reporting())
        Changed();
}
