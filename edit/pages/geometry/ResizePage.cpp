/*
 * Lets a picture be resized by pixels, percent or print size, and estimates the resulting file
 * size. The six fields live as texts in m_text, which work even before the controls exist; the
 * pair of the current mode is the master. A change runs through EditChanged, which limits it and
 * adjusts its partner side, then SyncEdits turns the master pair into scale factors and rewrites
 * the other fields. Rendering, CanApply and the estimate share ComputeTargetSize. The estimate
 * runs on a worker thread that reports back through queued calls and must be joined before a new
 * one starts or the page dies.
 */
#include "edit/pages/geometry/ResizePage.h"

#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "edit/pages/geometry/CustomRatioDialog.h"
#include "edit/pages/geometry/SizeEstimate.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <sys/sysinfo.h>

#include <chrono>
#include <cmath>

namespace {

namespace geo = orquil::geometry;
using orquil::pages::PageString;

constexpr int kResizeTitleId = 26627;
constexpr int kResizeDescriptionId = 26745;
constexpr int kUnitIds[3] = {26659, 26660, 26661};
constexpr int kOwnRatioTextId = 26654;
constexpr int kCustomTextId = 26657;
// The position in this table is the method number handed to the resampler and stored in presets,
// so reordering the entries would change what saved presets mean. BuildControls appends an eighth
// entry, number 7.
constexpr int kMethodIds[7] = {26701, 26702, 26703, 26704, 26705, 26706, 26707};
constexpr int kResizePresetIds[5] = {26602, 26700, 26811, 26812, 26813};
constexpr int kModeTextIds[3] = {28650, 28651, 28652};
constexpr int kKeepTextId = 28653;
constexpr int kMethodLabelId = 28654;
constexpr int kSharpnessLabelTextId = 28655;
constexpr int kMegapixelsLabelId = 28656;
constexpr int kEstimateButtonTextId = 28657;
constexpr int kResolutionLabelTextId = 28658;
constexpr int kSharpnessTextIds[4] = {28659, 28660, 28661, 28662};
constexpr const char16_t* kResolutions[] = {u"72", u"96", u"120", u"300", u"600"};
constexpr const char16_t* kRatioTexts[] = {u"1 x 1", u"2 x 3", u"3 x 2", u"3 x 5", u"5 x 3"};
// Height divided by width, in the order of kRatioTexts: 2 x 3 gives 3 / 2 = 1.5. The list has the
// picture's own ratio in front, so entry i uses element i - 1.
constexpr double kRatioValues[] = {1.0, 1.5, 0.6666666666666666, 1.6666666666666667, 0.6};
constexpr const char16_t* kSpinner[] = {u"|", u"/", u"--", u"\\"};
constexpr long long kEstimateMaxPixels = 6000000;

// One provider shared by the pages of the process. Being a static inside the function, it is
// created on first use and so does not depend on the order in which other globals start up.
CResizeDlg::MemoryProvider& MemoryHook()
{
    static CResizeDlg::MemoryProvider hook;
    return hook;
}

unsigned long long PhysicalMemory()
{
    if (MemoryHook())
        return MemoryHook()();
    struct sysinfo info {};
    // If the system call fails, 1 GiB is assumed, so a maximum size can still be worked out. On
    // success totalram counts units of mem_unit bytes, hence the product.
    if (sysinfo(&info) != 0)
        return 1ull << 30;
    return static_cast<unsigned long long>(info.totalram) * info.mem_unit;
}

std::int64_t NowMs()
{
    // The steady clock is not moved by changes to the system time, so the gaps measured between
    // progress ticks stay true.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString ResizeQText(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Rounds to the nearest whole number, 66.67 to 67, and despite its name also formats pixel counts.
// The clamp to 2e9 comes before the cast because a double outside the int range has no defined
// conversion.
std::u16string Pct(double v)
{
    return geo::FormatInt(static_cast<int>(std::clamp(std::trunc(v + 0.5), -2e9, 2e9)));
}

std::u16string ResizeText(int unit, int resolution, int ratioSel, double ratio, int filter, double sharpness, int keep,
                          int pixels, int percent, int actual, int pw, int ph, int qw, int qh, double aw, double ah)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Resize");
    parser.WriteInt(u"ActualUnit", unit);
    parser.WriteInt(u"ActualResolution", resolution);
    parser.WriteInt(u"AspectRatioSel", ratioSel);
    // The ratio is kept to six decimals: 2 / 3 is stored as 0.666667.
    parser.WriteFloat(u"AspectRatio", std::floor(1e6 * ratio + 0.5) / 1e6);
    parser.WriteInt(u"Filter", filter);
    parser.WriteFloat(u"Sharpness", sharpness);
    parser.WriteInt(u"KeepAspectRatio", keep);
    parser.WriteInt(u"RadioPixels", pixels);
    parser.WriteInt(u"RadioPercent", percent);
    parser.WriteInt(u"RadioActual", actual);
    parser.WriteInt(u"EditPixelWidth", pw);
    parser.WriteInt(u"EditPixelHeight", ph);
    parser.WriteInt(u"EditPercentWidth", qw);
    parser.WriteInt(u"EditPercentHeight", qh);
    // Print sizes keep their fraction: a replayed 4.50 in stays 4.50 in.
    parser.WriteFloat(u"EditActualWidth", aw);
    parser.WriteFloat(u"EditActualHeight", ah);
    return geo::WriteParameters(parser);
}

/// A float parameter, or an int one as older texts stored it.
bool ReadNumber(CEITCCXMLParser& parser, std::u16string_view id, double& value)
{
    if (parser.ReadFloat(id, value))
        return std::isfinite(value);
    std::int32_t whole = 0;
    if (parser.ReadInt(id, whole)) {
        value = whole;
        return true;
    }
    return false;
}

} // namespace

void CResizeDlg::SetMemoryProvider(MemoryProvider provider)
{
    MemoryHook() = std::move(provider);
}

CResizeDlg::CResizeDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_customEntry = PageString(kCustomTextId);
}

// The worker uses this page's members, and destroying a thread that is still joinable ends the
// program, so the stop must come before the members go.
CResizeDlg::~CResizeDlg()
{
    StopSizeEstimate();
    m_timers.StopAll();
}

void CResizeDlg::closeEvent(QCloseEvent* event)
{
    StopSizeEstimate();
    CTabFilterPage::closeEvent(event);
}

// The host must be set first, because InitFromImage reads the picture through it.
BOOL CResizeDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x12106;
    info.kind = 0x21;
    geo::CopyTitle(info, GetPageTitle());
    InitFromImage();
    return TRUE;
}

std::u16string CResizeDlg::GetPageTitle() const
{
    return PageString(kResizeTitleId);
}

std::u16string CResizeDlg::GetPageDescription() const
{
    return PageString(kResizeDescriptionId);
}

SIZE CResizeDlg::ImageSize() const
{
    if (!GetHost())
        return SIZE{0, 0};
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

// Sets the page back to the picture's own size with the ratio kept. With no picture it assumes 100
// x 100 at 24 bits so that the divisions below have something to work on. The limits come first
// because later steps clamp against them.
void CResizeDlg::InitFromImage()
{
    SIZE size = ImageSize();
    int bits = 24;
    if (GetHost()) {
        CDIBPtr image;
        GetHost()->GetWorkingImage(&image);
        if (image.IsValid())
            bits = image->GetBitCount();
    }
    if (size.cx <= 0 || size.cy <= 0)
        size = SIZE{100, 100};
    m_maximum = geo::ComputeMaximumSize(size.cx, size.cy, bits, PhysicalMemory());
    // The same limits in percent of the picture: a maximum of 5000 for a side of 2000 gives 250.
    m_maximumPercent = SIZE{static_cast<LONG>(std::trunc(static_cast<double>(m_maximum.cx) / size.cx * 100 + 0.5)),
                            static_cast<LONG>(std::trunc(static_cast<double>(m_maximum.cy) / size.cy * 100 + 0.5))};
    m_text[PixelWidth] = geo::FormatInt(size.cx);
    m_text[PixelHeight] = geo::FormatInt(size.cy);
    m_text[PercentWidth] = u"100";
    m_text[PercentHeight] = u"100";
    m_text[ActualWidth] = geo::FormatText("%.2f", size.cx / 300.0);
    m_text[ActualHeight] = geo::FormatText("%.2f", size.cy / 300.0);
    m_keepRatio = 1;
    m_ratioIndex = 0;
    m_ratio = static_cast<double>(size.cy) / size.cx;
    m_method = 5;
    m_sharpness = 1;
    m_mode = 0;
    m_initialised = true;
    // The texts above were written straight into m_text; this pass carries them to the boxes, if
    // these have been built.
    for (int i = 0; i < 6; ++i)
        SetEdit(i, m_text[static_cast<std::size_t>(i)]);
    SetSpinRanges();
    ApplyAspectFromWidth();
    EnableModeControls();
    SyncEdits();
}

int CResizeDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QCheckBox(ResizeQText(PageString(kModeTextIds[i])), surface);
        radio->setProperty("controlId", i == 0 ? kPixelRadioId : i == 1 ? kPercentRadioId : kActualRadioId);
        radio->move(12, y + 30 * i);
        radio->adjustSize();
        m_radios[i] = radio;
        for (int side = 0; side < 2; ++side) {
            // Fields are numbered in pairs, width then height, for pixels, percent and print size,
            // so edit / 2 is the mode and edit % 2 the side. Several methods below rely on this.
            const int edit = 2 * i + side;
            auto* box = new QLineEdit(ResizeQText(m_text[static_cast<std::size_t>(edit)]), surface);
            box->setProperty("controlId", kEditIds[edit]);
            box->setGeometry(110 + 76 * side, y + 30 * i, 56, 24);
            // Pixel and percent spins step their box's number; the actual-size spins only report
            // a step, taken in hundredths.
            auto* spin = new CSafeSpinButtonCtrl(surface, kSpinIds[edit], i < 2 ? UDS_SETBUDDYINT | UDS_ARROWKEYS : 0);
            spin->setGeometry(166 + 76 * side, y + 30 * i + 1, 16, 22);
            m_spins[edit] = spin;
            // The textEdited signal fires for typing but not for setText, so values that the page
            // writes itself do not come back through here.
            QObject::connect(box, &QLineEdit::textEdited, surface,
                             [this, edit](const QString& text) { EditChanged(edit, text.toStdU16String()); });
            QObject::connect(box, &QLineEdit::editingFinished, surface, [this, edit] {
                if (edit >= ActualWidth)
                    LeaveActual(edit);
            });
            m_edits[edit] = box;
        }
    }
    SetSpinRanges();
    // A buddy spin reads its position from the box; taking the box writes the spin's own
    // position there, so the box gets its text back.
    for (int edit = 0; edit < 4; ++edit) {
        m_spins[edit]->SetBuddy(m_edits[edit]);
        const QSignalBlocker block(m_edits[edit]);
        m_edits[edit]->setText(ResizeQText(m_text[static_cast<std::size_t>(edit)]));
    }
    y += 92;
    m_unitList = new QComboBox(surface);
    m_unitList->setProperty("controlId", kUnitListId);
    for (int id : kUnitIds)
        m_unitList->addItem(ResizeQText(PageString(id)));
    m_unitList->setGeometry(12, y, 110, 24);
    auto* resolutionLabel = new QLabel(ResizeQText(PageString(kResolutionLabelTextId)), surface);
    resolutionLabel->move(130, y + 4);
    resolutionLabel->adjustSize();
    m_resolutionList = new QComboBox(surface);
    m_resolutionList->setProperty("controlId", kResolutionListId);
    m_resolutionList->setEditable(true);
    for (const char16_t* r : kResolutions)
        m_resolutionList->addItem(ResizeQText(r));
    m_resolutionList->setCurrentText(ResizeQText(m_resolutionText));
    m_resolutionList->setGeometry(230, y, 60, 24);
    y += 32;
    m_keepCheck = new QCheckBox(ResizeQText(PageString(kKeepTextId)), surface);
    m_keepCheck->setProperty("controlId", kKeepRatioId);
    m_keepCheck->move(12, y);
    m_keepCheck->adjustSize();
    m_ratioList = new QComboBox(surface);
    m_ratioList->setProperty("controlId", kRatioListId);
    // Entry 0 is the picture's own ratio, 1 to 5 the fixed ones and 6 the custom one; m_ratioIndex
    // uses the same numbers.
    for (int i = 0; i < 7; ++i)
        m_ratioList->addItem(ResizeQText(GetRatioEntryText(i)));
    m_ratioList->setGeometry(170, y, 120, 24);
    y += 32;
    auto* methodLabel = new QLabel(ResizeQText(PageString(kMethodLabelId)), surface);
    methodLabel->move(12, y + 4);
    methodLabel->adjustSize();
    m_methodList = new QComboBox(surface);
    m_methodList->setProperty("controlId", kMethodListId);
    for (int id : kMethodIds)
        m_methodList->addItem(ResizeQText(PageString(id)));
    m_methodList->addItem(QStringLiteral("Quorvane"));
    m_methodList->setGeometry(110, y, 180, 24);
    y += 30;
    m_sharpnessLabel = new QLabel(ResizeQText(PageString(kSharpnessLabelTextId)), surface);
    m_sharpnessLabel->move(12, y + 4);
    m_sharpnessLabel->adjustSize();
    m_sharpnessList = new QComboBox(surface);
    m_sharpnessList->setProperty("controlId", kSharpnessListId);
    for (int id : kSharpnessTextIds)
        m_sharpnessList->addItem(ResizeQText(PageString(id)));
    m_sharpnessList->setGeometry(110, y, 180, 24);
    y += 30;
    auto* megaLabel = new QLabel(ResizeQText(PageString(kMegapixelsLabelId)), surface);
    megaLabel->move(12, y + 4);
    megaLabel->adjustSize();
    m_megapixelsLabel = new QLabel(ResizeQText(m_megapixels), surface);
    m_megapixelsLabel->setGeometry(110, y + 4, 80, 20);
    y += 28;
    MakePageButton(surface, kEstimateButtonId, PageString(kEstimateButtonTextId), 12, y, false);
    m_estimateLabel = new QLabel(ResizeQText(m_estimateText), surface);
    m_estimateLabel->setGeometry(170, y + 4, 110, 20);
    y += 34;

    // The activated signal is raised by a user's choice and not by setCurrentIndex, so
    // EnableModeControls can set the lists without starting these handlers.
    QObject::connect(m_unitList, &QComboBox::activated, surface, [this](int i) { SelectUnit(i); });
    QObject::connect(m_resolutionList, &QComboBox::activated, surface, [this](int i) { SelectResolution(i); });
    QObject::connect(m_resolutionList, &QComboBox::editTextChanged, surface, [this](const QString& text) {
        // Skips the text the page already holds, so a write of the page's own value does not start
        // another round.
        if (text.toStdU16String() != m_resolutionText)
            TypeResolution(text.toStdU16String());
    });
    QObject::connect(m_ratioList, &QComboBox::activated, surface, [this](int i) { SelectRatio(i); });
    QObject::connect(m_methodList, &QComboBox::activated, surface, [this](int i) { SelectMethod(i); });
    QObject::connect(m_sharpnessList, &QComboBox::activated, surface, [this](int i) { SelectSharpness(i); });
    // Settings may have been made before the controls existed, so the finished controls take their
    // state from the members here.
    EnableModeControls();
    return y;
}

// Called both when the picture is read and when the controls are built, since either can come
// first; spins not yet made are skipped. Taking the larger of the two bounds keeps a range from
// turning upside down when a maximum lies below the minimum. The wide range of the print-size
// spins is no limit on the value, as SpinActual applies that itself.
void CResizeDlg::SetSpinRanges()
{
    const int upper[6] = {static_cast<int>(m_maximum.cx), static_cast<int>(m_maximum.cy),
                          static_cast<int>(m_maximumPercent.cx), static_cast<int>(m_maximumPercent.cy), 32767, 32767};
    const int lower[6] = {2, 2, 1, 1, -32768, -32768};
    for (int edit = 0; edit < 6; ++edit)
        if (m_spins[edit])
            m_spins[edit]->SetRange32(lower[edit], std::max(upper[edit], lower[edit]));
}

bool CResizeDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    int id = 0, delta = 0;
    if (ReadSpinStep(message, lParam, id, delta) && (id == kSpinIds[ActualWidth] || id == kSpinIds[ActualHeight])) {
        SpinActual(id == kSpinIds[ActualWidth] ? ActualWidth : ActualHeight, delta);
        return true;
    }
    // A pixel or percent spin has written its step into its box: the box's change follows.
    if (const int edit = SteppedSpin(message, lParam, m_spins, 4); edit >= 0 && m_edits[edit]) {
        EditChanged(edit, m_edits[edit]->text().toStdU16String());
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

// Brings the controls in line with the members. The three mode boxes are ordinary check boxes, so
// this is what makes them exclusive: clicking the mode already chosen ticks it again instead of
// leaving none. Fields of the other modes are disabled but still follow through SyncEdits.
void CResizeDlg::EnableModeControls()
{
    for (int i = 0; i < 3; ++i)
        if (m_radios[i])
            m_radios[i]->setChecked(i == m_mode);
    for (int edit = 0; edit < 6; ++edit)
        if (m_edits[edit])
            m_edits[edit]->setEnabled(edit / 2 == m_mode);
    for (int edit = 0; edit < 6; ++edit)
        if (m_spins[edit])
            m_spins[edit]->setEnabled(edit / 2 == m_mode);
    if (m_unitList) {
        m_unitList->setEnabled(m_mode == 2);
        m_unitList->setCurrentIndex(m_unit);
    }
    if (m_resolutionList)
        m_resolutionList->setEnabled(m_mode == 2);
    if (m_keepCheck)
        m_keepCheck->setChecked(m_keepRatio != 0);
    if (m_ratioList) {
        m_ratioList->setEnabled(m_keepRatio != 0);
        m_ratioList->setCurrentIndex(m_ratioIndex);
        m_ratioList->setItemText(6, ResizeQText(m_customEntry));
    }
    if (m_methodList)
        m_methodList->setCurrentIndex(m_method);
    if (m_sharpnessList) {
        m_sharpnessList->setCurrentIndex(m_sharpness);
        // The sharpness setting is offered for method 7 and hidden for the others, though its
        // value is kept and stored either way.
        m_sharpnessList->setVisible(m_method == 7);
        m_sharpnessLabel->setVisible(m_method == 7);
    }
}

std::u16string CResizeDlg::GetRatioEntryText(int index) const
{
    if (index == 0)
        return PageString(kOwnRatioTextId);
    if (index >= 1 && index <= 5)
        return kRatioTexts[index - 1];
    return index == 6 ? m_customEntry : std::u16string();
}

int CResizeDlg::GetResolution() const
{
    return geo::TextToInt(m_resolutionText);
}

// Inches per chosen unit: 1 for inches, 0.3937 for centimetres, 0.0394 for millimetres. Multiplied
// by the resolution it gives pixels per unit, 118.11 for centimetres at 300.
double CResizeDlg::UnitFactor() const
{
    return m_unit == 2 ? 0.0394 : m_unit == 1 ? 0.3937 : 1.0;
}

// Turns the current mode's two texts into factors of the picture's size; false without a picture.
// For a picture 3000 wide, 1500 pixels, 50 percent and 5.00 inches at 300 per inch (1500 / 3000)
// each give 0.5.
bool CResizeDlg::ScaleFactors(double& fx, double& fy) const
{
    const SIZE s = ImageSize();
    if (s.cx <= 0 || s.cy <= 0)
        return false;
    switch (m_mode) {
    case 0:
        fx = geo::TextToDouble(m_text[PixelWidth]) / s.cx;
        fy = geo::TextToDouble(m_text[PixelHeight]) / s.cy;
        return true;
    case 1:
        fx = geo::TextToDouble(m_text[PercentWidth]) / 100.0;
        fy = geo::TextToDouble(m_text[PercentHeight]) / 100.0;
        return true;
    case 2: {
        const double perInch = UnitFactor() * GetResolution();
        fx = geo::TextToDouble(m_text[ActualWidth]) * perInch / s.cx;
        fy = geo::TextToDouble(m_text[ActualHeight]) * perInch / s.cy;
        return true;
    }
    default: return false;
    }
}

// The size the picture will get, or 0 x 0 when there is no picture; callers that need a real size
// raise that to 1. Each side is rounded to the nearest pixel, 333.6 to 334, and held between 1 and
// the memory limit. The first clamp keeps a huge typed number within what the cast to LONG can
// hold.
SIZE CResizeDlg::ComputeTargetSize() const
{
    double fx = 0, fy = 0;
    if (!ScaleFactors(fx, fy))
        return SIZE{0, 0};
    const SIZE s = ImageSize();
    auto side = [](double v, LONG maximum) {
        const double t = std::trunc(std::clamp(v + 0.5, -1e9, 1e9));
        return static_cast<LONG>(std::clamp<double>(t, 1, std::max<LONG>(maximum, 1)));
    };
    return SIZE{side(s.cx * fx, m_maximum.cx), side(s.cy * fy, m_maximum.cy)};
}

// Stores the text and shows it if the box exists. The box's signals are blocked while it is
// written, so a computed value is not taken for a fresh change.
void CResizeDlg::SetEdit(int edit, const std::u16string& text)
{
    m_text[static_cast<std::size_t>(edit)] = text;
    if (QLineEdit* box = m_edits[edit]; box && box->text() != ResizeQText(text)) {
        const QSignalBlocker block(box);
        box->setText(ResizeQText(text));
    }
}

void CResizeDlg::UpdateMegapixels()
{
    const SIZE t = ComputeTargetSize();
    m_megapixels = geo::FormatText("%.2f", static_cast<float>(static_cast<float>(t.cx) * t.cy / 1e6f));
    if (m_megapixelsLabel)
        m_megapixelsLabel->setText(ResizeQText(m_megapixels));
}

// Recomputes the fields from the current mode's pair. The texts are worked out before the first
// one is written, so no write can alter its own input. With a picture 3000 wide and a width of 50
// percent at 300 per inch, the pixel width becomes 1500 and the print width 5.00.
void CResizeDlg::SyncEdits()
{
    if (m_syncGuard)
        return;
    m_syncGuard = 1;
    double fx = 0, fy = 0;
    if (!ScaleFactors(fx, fy)) {
        // The guard has to be released on this way out too, or later calls would return at once
        // for good.
        m_syncGuard = 0;
        return;
    }
    UpdateMegapixels();
    const SIZE s = ImageSize();
    const SIZE t = ComputeTargetSize();
    const double perInch = GetResolution() * UnitFactor();
    const std::u16string texts[6] = {geo::FormatInt(t.cx),
                                     geo::FormatInt(t.cy),
                                     Pct(fx * 100),
                                     Pct(fy * 100),
                                     geo::FormatText("%.2f", perInch != 0 ? s.cx * fx / perInch : 0.0),
                                     geo::FormatText("%.2f", perInch != 0 ? s.cy * fy / perInch : 0.0)};
    static constexpr int order[6] = {PercentWidth, PercentHeight, PixelWidth, PixelHeight, ActualWidth, ActualHeight};
    for (int edit : order)
        if (m_mayUpdate[static_cast<std::size_t>(edit)] && texts[edit] != m_text[static_cast<std::size_t>(edit)])
            SetEdit(edit, texts[edit]);
    m_syncGuard = 0;
    RefreshPreview();
}

// Derives the three heights from the three widths; m_ratio is height divided by width, and 0 means
// it is still to be taken from the picture. The percent height must be measured against the
// picture's own height: for 2000 x 1000, ratio 0.75 and width 50 percent, the height is 750
// pixels, which is 75 percent.
void CResizeDlg::ApplyAspectFromWidth()
{
    const SIZE s = ImageSize();
    if (s.cx <= 0 || s.cy <= 0)
        return;
    if (m_ratio == 0)
        m_ratio = static_cast<double>(s.cy) / s.cx;
    SetEdit(PixelHeight, Pct(geo::TextToDouble(m_text[PixelWidth]) * m_ratio));
    SetEdit(PercentHeight, Pct(geo::TextToDouble(m_text[PercentWidth]) / 100.0 * s.cx * m_ratio / s.cy * 100.0));
    SetEdit(ActualHeight, geo::FormatText("%.2f", geo::TextToDouble(m_text[ActualWidth]) * m_ratio));
}

// Takes a new text for one field: cuts it to the limit, stores it, derives the other side of the
// same pair when the ratio is kept, and lets SyncEdits update the remaining fields. For a ratio of
// 0.75, a pixel width of 1200 sets the height to 900 and a height of 900 sets the width to 1200.
// The field's flag is 0 throughout and must be back at 1 at the end, or SyncEdits would skip the
// field from then on.
void CResizeDlg::EditChanged(int edit, const std::u16string& typed)
{
    if (edit < 0 || edit > 5)
        return;
    const auto e = static_cast<std::size_t>(edit);
    const bool actual = edit >= ActualWidth;
    if (actual && !m_mayUpdate[e])
        return; // a partner set from the other handler does not answer back
    m_mayUpdate[e] = 0;
    std::u16string text = typed;
    const SIZE s = ImageSize();
    const bool widthSide = edit % 2 == 0;
    const double v = geo::TextToDouble(text);
    const double perInch = GetResolution() * UnitFactor();
    if (edit <= PixelHeight) {
        const LONG limit = widthSide ? m_maximum.cx : m_maximum.cy;
        if (v > limit)
            text = geo::FormatInt(limit);
    } else if (edit <= PercentHeight) {
        const LONG limit = widthSide ? m_maximumPercent.cx : m_maximumPercent.cy;
        if (v > limit)
            text = geo::FormatInt(limit);
    } else if (perInch > 0) {
        const double limit = (widthSide ? m_maximum.cx : m_maximum.cy) / perInch;
        // The half-hundredth of slack allows for the two-decimal text. A limit of 5000 / 300 =
        // 16.6667 is shown as 16.67, which is above the limit by 0.0033 and would otherwise be cut
        // again each time.
        if (v > limit + 0.005)
            text = geo::FormatText("%.2f", limit);
    }
    if (text != typed)
        if (QLineEdit* box = m_edits[edit]) {
            const QSignalBlocker block(box);
            box->setText(ResizeQText(text));
        }
    // An unchanged text stops here, so calling this with the stored text has an effect just when a
    // limit has cut it, which is how SelectResolution uses it.
    if (text != m_text[e]) {
        m_text[e] = text;
        if (m_keepRatio && m_ratio > 0 && s.cx > 0 && s.cy > 0) {
            const double value = geo::TextToDouble(text);
            switch (edit) {
            case PixelWidth: SetEdit(PixelHeight, Pct(value * m_ratio)); break;
            case PixelHeight: SetEdit(PixelWidth, Pct(value / m_ratio)); break;
            case PercentWidth: SetEdit(PercentHeight, Pct(value / 100 * s.cx * m_ratio / s.cy * 100)); break;
            case PercentHeight: SetEdit(PercentWidth, Pct(value / 100 * s.cy / m_ratio / s.cx * 100)); break;
            case ActualWidth: SetEdit(ActualHeight, geo::FormatText("%.2f", value * m_ratio)); break;
            default: SetEdit(ActualWidth, geo::FormatText("%.2f", value / m_ratio)); break;
            }
        }
        SyncEdits();
    }
    m_mayUpdate[e] = 1;
}

void CResizeDlg::SpinActual(int edit, int delta)
{
    if (edit != ActualWidth && edit != ActualHeight)
        return;
    // Steps are hundredths of the unit: a delta of 5 takes 4.50 to 4.55. Passing the result to
    // EditChanged makes the other side follow.
    double value = geo::TextToDouble(m_text[static_cast<std::size_t>(edit)]) + delta / 100.0;
    const double perInch = GetResolution() * UnitFactor();
    if (perInch > 0) {
        const double limit = (edit == ActualWidth ? m_maximum.cx : m_maximum.cy) / perInch;
        if (value > limit + 0.005)
            value = limit;
    }
    EditChanged(edit, geo::FormatText("%.2f", value));
}

void CResizeDlg::LeaveActual(int edit)
{
    if (edit != ActualWidth && edit != ActualHeight)
        return;
    const double value = geo::TextToDouble(m_text[static_cast<std::size_t>(edit)]);
    if (value > 32767)
        EditChanged(edit, u"32767.00");
    else if (value < 0.01)
        EditChanged(edit, u"0.01");
}

// The pairs are kept in step by SyncEdits, so the newly chosen one already describes the current
// size, up to rounding, and nothing needs recomputing.
void CResizeDlg::SelectMode(int mode)
{
    m_mode = std::clamp(mode, 0, 2);
    EnableModeControls();
}

void CResizeDlg::SetKeepRatio(bool keep)
{
    m_keepRatio = keep ? 1 : 0;
    // The heights must be fitted to the ratio before SyncEdits, which reads both sides of the
    // current mode as they stand.
    if (keep)
        ApplyAspectFromWidth();
    EnableModeControls();
    SyncEdits();
    RefreshPreview();
}

// Sets the ratio from the list and refits the heights to the widths. Choosing an entry other than
// 6 also drops the numbers from the custom entry's label.
void CResizeDlg::SelectRatio(int index)
{
    if (index < 0 || index > 6)
        return;
    const SIZE s = ImageSize();
    if (index != 6)
        m_customEntry = PageString(kCustomTextId);
    if (index == 0)
        m_ratio = s.cx > 0 ? static_cast<double>(s.cy) / s.cx : 1.0;
    else if (index <= 5)
        m_ratio = kRatioValues[index - 1];
    else {
        // The dialog's numbers are width and height, so 16 and 9 give 9 / 16 = 0.5625 and add
        // (16x9) to the entry's label. If it is cancelled, the old index is restored and
        // EnableModeControls moves the list back to it.
        CResizeCustomRatioDlg dialog(this);
        dialog.SetValues(m_customWidth, m_customHeight);
        if (dialog.DoModal() == CResizeCustomRatioDlg::kIdOk) {
            dialog.GetValues(m_customWidth, m_customHeight);
            m_ratio = static_cast<double>(m_customHeight) / m_customWidth;
            m_customEntry = PageString(kCustomTextId) + u"(" + geo::FormatInt(m_customWidth) + u"x" +
                            geo::FormatInt(m_customHeight) + u")";
        } else {
            index = m_ratioIndex; // nothing changes
        }
    }
    m_ratioIndex = index;
    EnableModeControls();
    ApplyAspectFromWidth();
    SyncEdits();
}

// In print-size mode the numbers stay and the picture's size changes: 10.00 at 300 per inch is
// 3000 pixels in inches but 1181 in centimetres. In the other modes the pixels stay and the print
// fields are converted, 10.00 inches becoming 25.40 centimetres.
void CResizeDlg::SelectUnit(int index)
{
    m_unit = std::clamp(index, 0, 2);
    SyncEdits();
    UpdateMegapixels();
    RefreshPreview();
}

// The resolution is held between 1 and 1000, so it cannot become a zero divisor. A corrected value
// is put back in the list with signals blocked, which keeps editTextChanged from calling this
// again.
void CResizeDlg::TypeResolution(const std::u16string& text)
{
    const int value = std::clamp(geo::TextToInt(text), 1, 1000);
    m_resolutionText = geo::FormatInt(value);
    if (m_resolutionList && m_resolutionList->currentText() != ResizeQText(m_resolutionText)) {
        const QSignalBlocker block(m_resolutionList);
        m_resolutionList->setCurrentText(ResizeQText(m_resolutionText));
    }
    SyncEdits();
    UpdateMegapixels();
    RefreshPreview();
}

void CResizeDlg::SelectResolution(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kResolutions)))
        return;
    m_resolutionText = kResolutions[index];
    // The allowed print size shrinks as the resolution grows: with a maximum of 5000 pixels it is
    // 69.44 inches at 72 but 8.33 at 600. Passing both stored texts through EditChanged applies
    // the new limit before the fields are synchronised.
    EditChanged(ActualWidth, m_text[ActualWidth]);
    EditChanged(ActualHeight, m_text[ActualHeight]);
    SyncEdits();
    UpdateMegapixels();
    RefreshPreview();
}

void CResizeDlg::SelectMethod(int index)
{
    m_method = std::clamp(index, 0, 7);
    EnableModeControls();
    RefreshPreview();
}

void CResizeDlg::SelectSharpness(int index)
{
    m_sharpness = std::clamp(index, 0, 3);
    RefreshPreview();
}

bool CResizeDlg::OnCommand(int id, int code)
{
    switch (id) {
    case kPixelRadioId: SelectMode(0); return true;
    case kPercentRadioId: SelectMode(1); return true;
    case kActualRadioId: SelectMode(2); return true;
    case kKeepRatioId: SetKeepRatio(m_keepCheck ? m_keepCheck->isChecked() : !m_keepRatio); return true;
    case kEstimateButtonId: StartSizeEstimate(); return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

// A target equal to the picture's size leaves nothing to apply. Without a picture the answer is
// TRUE.
BOOL CResizeDlg::CanApply()
{
    const SIZE s = ImageSize();
    if (s.cx <= 0)
        return TRUE;
    const SIZE t = ComputeTargetSize();
    return t.cx == s.cx && t.cy == s.cy ? FALSE : TRUE;
}

BOOL CResizeDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                     ImagingProgress progress, void* context, RenderRequest&)
{
    output = CDIBPtr();
    // A running estimate is stopped and joined first, so it does not work alongside the render.
    // The message and timer left by an earlier failed render are cleared next.
    StopSizeEstimate();
    KillTimer(kMemoryTimer);
    if (m_memoryMessage && GetHost())
        GetHost()->DismissViewMessage(kMemoryMessageId);
    m_memoryMessage = false;
    if (!source.IsValid())
        return FALSE;
    SIZE target = ComputeTargetSize();
    target.cx = std::max<LONG>(target.cx, 1);
    target.cy = std::max<LONG>(target.cy, 1);
    CResample resample;
    CResampleParams params;
    params.targetSize = target;
    params.filterId = m_method;
    // The sharpness index counts halves: 0 to 3 stand for 0, 0.5, 1 and 1.5. Presets store the
    // halved value as well.
    params.sharpness = static_cast<float>(m_sharpness * 0.5);
    params.option = 1;
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr input = source;
    if (m_method == 7 && source->HasRowBlocks()) {
        input = CopyDIBForProcessing(source);
        if (!input.IsValid())
            return FALSE;
    }
    CDIBPtr out;
    output = resample.Apply(out, input, params);
    if (!output.IsValid()) {
        // The message is shown by OnTimer about 100 ms later; a render that starts before then
        // cancels it.
        ArmTimer(kMemoryTimer, 100);
        return FALSE;
    }
    // There are 39.37 inches in a metre, so the resolution is passed on in dots per metre: 300 per
    // inch is about 11811.
    if (m_mode == 2 && GetHost())
        GetHost()->SetOutputResolution(static_cast<int>(static_cast<float>(GetResolution()) * 39.37f));
    return TRUE;
}

// Loads a preset; a text that does not parse leaves the page as it was. Missing values fall back
// to defaults and numbers out of range are clamped, since the text may come from elsewhere or from
// a picture with other limits.
void CResizeDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(entry.text))
        return;
    m_unit = std::clamp(geo::ReadIntOr(parser, u"ActualUnit", 0), 0, 2);
    m_resolutionText = geo::FormatInt(std::clamp(geo::ReadIntOr(parser, u"ActualResolution", 300), 1, 1000));
    if (m_resolutionList) {
        const QSignalBlocker block(m_resolutionList);
        m_resolutionList->setCurrentText(ResizeQText(m_resolutionText));
    }
    const int ratioSel = geo::ReadIntOr(parser, u"AspectRatioSel", 0);
    m_ratioIndex = ratioSel >= 0 && ratioSel <= 6 ? ratioSel : 0;
    m_method = std::clamp(geo::ReadIntOr(parser, u"Filter", 5), 0, 7);
    double sharpness = 0.5;
    ReadNumber(parser, u"Sharpness", sharpness);
    m_sharpness = std::clamp(static_cast<int>(std::trunc(std::clamp(sharpness, 0.0, 10.0) * 2 + 0.5)), 0, 3);
    double ratio = 0;
    ReadNumber(parser, u"AspectRatio", ratio);
    // A ratio of zero or less, of a million or more, or that is not a number becomes 0, which
    // ApplyAspectFromWidth replaces by the picture's own.
    m_ratio = ratio > 0 && ratio < 1e6 ? ratio : 0.0;
    m_keepRatio = geo::ReadIntOr(parser, u"KeepAspectRatio", 0) != 0;
    // This runs before the stored sizes are read, so a stored width and height are both taken as
    // written even if they do not match the ratio.
    if (m_keepRatio)
        ApplyAspectFromWidth();
    auto clampText = [](double v, double hi) { return std::clamp(v, 0.0, hi); };
    // The three flags are tested in turn: if several are set the last one decides the mode, and if
    // none is, the current mode stays.
    if (geo::ReadIntOr(parser, u"RadioPixels", 0) == 1) {
        m_mode = 0;
        SetEdit(PixelWidth, geo::FormatInt(static_cast<int>(clampText(geo::ReadIntOr(parser, u"EditPixelWidth", 0), m_maximum.cx))));
        SetEdit(PixelHeight, geo::FormatInt(static_cast<int>(clampText(geo::ReadIntOr(parser, u"EditPixelHeight", 0), m_maximum.cy))));
    }
    if (geo::ReadIntOr(parser, u"RadioPercent", 0) == 1) {
        m_mode = 1;
        SetEdit(PercentWidth, geo::FormatInt(static_cast<int>(clampText(geo::ReadIntOr(parser, u"EditPercentWidth", 0), m_maximumPercent.cx))));
        SetEdit(PercentHeight, geo::FormatInt(static_cast<int>(clampText(geo::ReadIntOr(parser, u"EditPercentHeight", 0), m_maximumPercent.cy))));
    }
    if (geo::ReadIntOr(parser, u"RadioActual", 0) == 1) {
        m_mode = 2;
        double w = 0, h = 0;
        ReadNumber(parser, u"EditActualWidth", w);
        ReadNumber(parser, u"EditActualHeight", h);
        SetEdit(ActualWidth, geo::FormatText("%.2f", clampText(w, 32767)));
        SetEdit(ActualHeight, geo::FormatText("%.2f", clampText(h, 32767)));
    }
    EnableModeControls();
    SyncEdits();
    RefreshPreview();
}

// Only the current mode's pair is written with its values; the other two pairs are stored as 0 and
// are not read back, since their flags are 0.
void CResizeDlg::GetXMLParameterString(std::u16string& text)
{
    const auto asInt = [this](int edit) { return geo::TextToInt(m_text[static_cast<std::size_t>(edit)]); };
    const auto asFloat = [this](int edit) { return geo::TextToDouble(m_text[static_cast<std::size_t>(edit)]); };
    text = ResizeText(m_unit, GetResolution(), m_ratioIndex, m_ratio, m_method, m_sharpness * 0.5, m_keepRatio,
                      m_mode == 0, m_mode == 1, m_mode == 2, m_mode == 0 ? asInt(PixelWidth) : 0,
                      m_mode == 0 ? asInt(PixelHeight) : 0, m_mode == 1 ? asInt(PercentWidth) : 0,
                      m_mode == 1 ? asInt(PercentHeight) : 0, m_mode == 2 ? asFloat(ActualWidth) : 0.0,
                      m_mode == 2 ? asFloat(ActualHeight) : 0.0);
}

// Two presets scale to 50 and 200 percent, three set fixed pixel sizes. All have the ratio
// switched off, so 640 x 480 is applied to both sides whatever the picture's shape, and a ratio of
// 0.0 does no harm.
BOOL CResizeDlg::StoreParameters(IDefaultConfigListSet& list)
{
    struct Row {
        double ratio;
        int pixels, percent, pw, ph, qw, qh;
    } rows[] = {{0.0, 0, 1, 0, 0, 50, 50},
                {0.0, 0, 1, 0, 0, 200, 200},
                {0.75, 1, 0, 640, 480, 0, 0},
                {0.75, 1, 0, 800, 600, 0, 0},
                {0.75, 1, 0, 1024, 768, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        geo::HandPreset(list, kResizePresetIds[i],
                        ResizeText(0, 300, 0, r.ratio, 5, 0.5, 0, r.pixels, r.percent, 0, r.pw, r.ph, r.qw, r.qh, 0, 0));
    }
    return TRUE;
}

// ---- the size estimate ----

int CResizeDlg::EstimateProgress(void* user, int, int)
{
    auto* page = static_cast<CResizeDlg*>(user);
    if (!page->m_continue.load())
        return 0;
    const std::int64_t now = NowMs();
    if (now - page->m_lastTick.load() > 100) {
        page->m_lastTick = now;
        page->PostTimer(kSpinnerTimer, 10);
    }
    return 1;
}

// The worker must not touch the page's timers directly; the queued call runs ArmTimer on the
// thread the page belongs to.
void CResizeDlg::PostTimer(int id, int milliseconds)
{
    QMetaObject::invokeMethod(this, [this, id, milliseconds] { ArmTimer(id, milliseconds); }, Qt::QueuedConnection);
}

void CResizeDlg::StartSizeEstimate()
{
    // Joins the previous worker. Assigning a new thread to m_worker while the old one is joinable
    // would end the program.
    StopSizeEstimate();
    if (!GetHost())
        return;
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    if (!image.IsValid())
        return;
    SIZE target = ComputeTargetSize();
    target.cx = std::max<LONG>(target.cx, 1);
    target.cy = std::max<LONG>(target.cy, 1);
    // The flags must be set before the thread starts, or the worker could see the cleared
    // m_continue of the last stop and give up at once.
    m_continue = 1;
    m_lastTick = NowMs();
    m_running = 1;
    const auto format = static_cast<std::uint32_t>(m_outputFormat);
    m_worker = std::thread([this, image, target, format] {
        SIZE size = target;
        std::uint64_t factor = 1;
        // Large targets are estimated at half the width and height, and the byte count is
        // multiplied by 4. A target of 4000 x 3000 has 12 million pixels, above the 6 million
        // limit, so 2000 x 1500 is tried instead.
        if (static_cast<long long>(size.cx) * size.cy > kEstimateMaxPixels) {
            size.cx = std::max<LONG>(size.cx / 2, 1);
            size.cy = std::max<LONG>(size.cy / 2, 1);
            factor = 4;
        }
        if (const auto bytes = orquil::geometry::EstimateResizedFileSize(image, size, 0, format, &m_continue,
                                                                         &CResizeDlg::EstimateProgress, this)) {
            {
                // The lock covers the number and its text together, as OnTimer and
                // GetEstimateBytes read them from the page's side. It is released before the
                // queued call is posted.
                std::lock_guard lock(m_resultLock);
                m_resultBytes = *bytes * factor;
                m_result = orquil::geometry::FormatEstimate(m_resultBytes);
            }
            QMetaObject::invokeMethod(this, [this] {
                KillTimer(kSpinnerTimer);
                ArmTimer(kResultTimer, 10);
            }, Qt::QueuedConnection);
        }
        m_running = 0;
    });
}

// The flag is cleared before the join, so the wait lasts until the worker next checks it and not
// for the full estimate. Calling this with no worker is harmless.
void CResizeDlg::StopSizeEstimate()
{
    m_continue = 0;
    if (m_worker.joinable()) {
        m_worker.join();
        KillTimer(kSpinnerTimer);
    }
}

std::uint64_t CResizeDlg::GetEstimateBytes() const
{
    std::lock_guard lock(m_resultLock);
    return m_resultBytes;
}

void CResizeDlg::ArmTimer(int id, int milliseconds)
{
    m_timers.Start(id, milliseconds, false);
}

void CResizeDlg::KillTimer(int id)
{
    m_timers.Stop(id);
}

bool CResizeDlg::IsTimerArmed(int id) const
{
    return m_timers.IsRunning(id);
}

void CResizeDlg::OnTimer(int id)
{
    // Timers count as single shots here: the spinner goes on turning just as long as
    // EstimateProgress arms it again.
    KillTimer(id);
    switch (id) {
    case kSpinnerTimer:
        if (m_continue.load()) {
            m_estimateText = kSpinner[m_spinnerFrame];
            m_spinnerFrame = (m_spinnerFrame + 1) % 4;
        } else {
            // A tick that arrives after the estimate was stopped shows two dashes in place of the
            // next spinner frame.
            m_estimateText = u"--";
        }
        break;
    case kResultTimer: {
        std::lock_guard lock(m_resultLock);
        m_estimateText = m_result;
        break;
    }
    case kMemoryTimer:
        m_memoryMessage = true;
        if (GetHost())
            GetHost()->ShowViewMessage(kMemoryMessageId, PageString(26166), 3);
        break;
    default: return;
    }
    if (m_estimateLabel)
        m_estimateLabel->setText(ResizeQText(m_estimateText));
}
