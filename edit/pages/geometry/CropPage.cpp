/*
 * Lets the user cut the picture to a rectangle, held in m_rect in pixels of the working image. The
 * on-picture frame, the size boxes, the ratio list and stored settings all end up changing m_rect,
 * and the change is then passed on to the view's crop tool and to the boxes. m_ratio is height
 * divided by width and binds the frame only while m_proportion is on. AttachManager has to run
 * first, as it sets the host that supplies the picture and tool and loads the saved ratios that
 * list positions refer to. Rendering clips a copy of m_rect and cuts the source with it.
 */
#include "edit/pages/geometry/CropPage.h"

#include "edit/pages/PageRegistry.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/CustomRatioDialog.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "edit/pages/geometry/SizeEstimate.h"
#include "edit/viewtools/CCropTool.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kCropTitleId = 28620;
constexpr int kCropDescriptionId = 28621;
// The position in this array is the unit number kept in m_unit, and unit 0 is pixels.
constexpr int kUnitNameIds[4] = {28622, 28623, 28624, 28625};
constexpr int kSquareNameId = 28626;
constexpr int kWalletNameId = 28627;
constexpr int kOwnRatioId = 28628;
constexpr int kCustomRatioId = 28629;
constexpr int kOutsideCaptionId = 28630;
constexpr int kCropDeleteCaptionId = 28631;
constexpr int kCropDeleteQuestionId = 28632;
constexpr int kCropDeleteTipId = 28633;
constexpr int kImageSizePrefixId = 28634;
constexpr int kProportionTextId = 28635;
constexpr int kLandscapeTextId = 28636;
constexpr int kWidthLabelId = 28637;
constexpr int kHeightLabelId = 28638;
constexpr int kResolutionLabelId = 28639;
constexpr int kEstimateTextId = 28640;
constexpr int kCropSliderStyle = 36;
// Used when the registry key holds no brightness value; it lies inside the slider's range of -50
// to 0.
constexpr int kDefaultOutside = -30;

// One hook shared by every crop page. While it is empty, DeleteSelectedRatio asks with a message
// box instead.
CCropDlg::Question& QuestionHook()
{
    static CCropDlg::Question hook;
    return hook;
}

QString QText(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Width goes in the high 16 bits and height in the low 16, so 4 and 6 give 0x00040006. Both must
// fit in 16 bits; LoadRatios skips larger ones before it packs them.
DWORD PackRatio(int w, int h)
{
    return (static_cast<DWORD>(w) << 16) | (static_cast<DWORD>(h) & 0xFFFF);
}

// Saves a ratio as a subkey named after it, with two DWORD values. An existing ratio of the same
// name is overwritten, and a key that can't be created is passed over silently.
void WriteRatio(const std::u16string& name, DWORD width, DWORD height)
{
    const std::u16string path = std::u16string(orquil::geometry::kCropRatiosKey) + u"\\" + name;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, u"Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof width);
    RegSetValueExW(key, u"Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), sizeof height);
    RegCloseKey(key);
}

// Opens the key, creating it if absent. A key that can't be opened gives 0, a missing value gives
// kDefaultOutside.
int ReadOutsideBrightness()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, orquil::geometry::kCropKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0;
    const bool found = ReadPageDword(key, u"OutsideBrightness", value);
    RegCloseKey(key);
    // The DWORD holds a signed number, so 0xFFFFFFE2 reads as -30. The clamp keeps an edited
    // registry value within the slider's range.
    return found ? std::clamp(static_cast<int>(static_cast<LONG>(value)), -50, 0) : kDefaultOutside;
}

void WriteOutsideBrightness(int value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, orquil::geometry::kCropKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD stored = static_cast<DWORD>(static_cast<LONG>(value));
    RegSetValueExW(key, u"OutsideBrightness", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
    RegCloseKey(key);
}

// Meant for values of zero or more, where 2.5 becomes 3 and 2.4 becomes 2. The clamp comes before
// the cast because converting a double that doesn't fit in a long is undefined.
long RoundHalfUp(double value)
{
    return static_cast<long>(std::clamp(std::trunc(value + 0.5), -1e9, 1e9));
}

} // namespace

namespace orquil::geometry {

// Scales the given values in place, and either pointer may be null. Without a resolution text, or
// with equal units, the values stay as they are.
void ConvertCropUnits(const std::u16string* resolutionText, double* x, double* y, int fromUnit, int toUnit)
{
    if (fromUnit == toUnit || !resolutionText)
        return;
    const double factor = CropUnitFactor(fromUnit, toUnit, TextToInt(*resolutionText));
    if (x)
        *x *= factor;
    if (y)
        *y *= factor;
}

// Gives the rectangle a new size around its old centre, then shifts it as far as needed to lie
// within a picture of pw by ph. A size larger than the picture is cut to the picture, without
// regard to any ratio.
RECT ResizeRectCentred(const RECT& rect, int width, int height, int pw, int ph)
{
    auto span = [](LONG lo, LONG hi, int size, int limit, LONG& outLo, LONG& outHi) {
        size = std::clamp(size, 0, std::max(limit, 0));
        // Working with twice the centre avoids losing a half pixel early, and the wider type keeps
        // the sum from overflowing.
        const long long centre2 = static_cast<long long>(lo) + hi; // twice the centre
        long long start = (centre2 - size) / 2;
        // Near an edge the span moves rather than shrinks: 900 to 1000 resized to 300 in a picture
        // of 1000 would start at 800, so it starts at 700 and ends at 1000.
        start = std::clamp<long long>(start, 0, std::max(limit - size, 0));
        outLo = static_cast<LONG>(start);
        outHi = static_cast<LONG>(start + size);
    };
    RECT r{};
    span(rect.left, rect.right, width, pw, r.left, r.right);
    span(rect.top, rect.bottom, height, ph, r.top, r.bottom);
    return r;
}

// Finds the rectangle with height / width equal to q whose longer side is the longer side of the
// starting one, centred on it. With spread set, the start is the whole picture instead of rect. An
// unusable ratio or an empty picture returns rect unchanged.
RECT FitRectToRatio(const RECT& rect, double q, bool spread, int pw, int ph)
{
    if (!(q > 0.0) || !std::isfinite(q) || pw <= 0 || ph <= 0)
        return rect;
    const RECT from = spread ? RECT{0, 0, pw, ph} : rect;
    const long m = std::max(from.right - from.left, from.bottom - from.top);
    // Only the comparison of a and b matters: a larger a means a tall shape, where height leads.
    // For 400 by 300 and q = 1.5, a is 600 and b is 400, so the height is 400 and the width 266.
    // With q = 0.75, a is 300 and b is 400, so the width leads and 400 by 300 stays.
    const long a = RoundHalfUp(m * q);
    const long b = RoundHalfUp(a / q);
    double width = 0, height = 0;
    if (a > b) {
        height = std::min<long>(m, ph);
        width = std::trunc(height / q);
    } else {
        width = std::min<long>(m, pw);
        height = std::trunc(width * q);
    }
    // Kept inside the picture with the ratio.
    if (width > pw) {
        width = pw;
        height = std::trunc(width * q);
    }
    // The leading side was limited to the picture, but the side derived from it can still be too
    // long. Each correction recomputes the partner from q, so the ratio survives up to truncation.
    if (height > ph) {
        height = ph;
        width = std::trunc(height / q);
    }
    return ResizeRectCentred(from, static_cast<int>(width), static_cast<int>(height), pw, ph);
}

} // namespace orquil::geometry

namespace geo = orquil::geometry;
using orquil::pages::PageString;

// Replaces the message box that confirms deleting a ratio, for all crop pages at once.
void CCropDlg::SetQuestion(Question question)
{
    QuestionHook() = std::move(question);
}

// The default brightness holds only until AttachManager reads the stored one. The format code is
// kept for the file size estimate.
CCropDlg::CCropDlg(int formatCode, QWidget* parent) : CTabFilterPage(kTemplateId, parent), m_formatCode(formatCode)
{
    m_outside.SetValue(kDefaultOutside);
}

// Ends the link made in RestoreViewTool, so that the tool isn't left attached to a page that is
// gone.
CCropDlg::~CCropDlg()
{
    if (CCropTool* tool = Tool())
        tool->Detach(this);
}

// The host has to be set before anything else here, since the picture size and the tool both come
// from it. The ratios are loaded before the list is filled from them, and the rectangle is chosen
// before RestoreViewTool hands it to the frame.
BOOL CCropDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x16086;
    info.kind = 0x801;
    geo::CopyTitle(info, GetPageTitle());
    m_outside.SetValue(ReadOutsideBrightness());
    LoadRatios();
    RefillRatioList();
    const SIZE size = SourceSize();
    if (size.cx > 0 && size.cy > 0) {
        m_ratio = static_cast<double>(size.cy) / size.cx;
        // A rectangle that was already set, for example by stored settings, is kept.
        if (!m_haveRect) {
            m_rect = MiddleHalf();
            m_haveRect = true;
        }
    }
    RestoreViewTool();
    ShowSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    if (host)
        host->PostViewCommand(6); // the whole picture in view, to draw the frame on
    return TRUE;
}

std::u16string CCropDlg::GetPageTitle() const
{
    return PageString(kCropTitleId);
}

std::u16string CCropDlg::GetPageDescription() const
{
    return PageString(kCropDescriptionId);
}

// Null without a host, and also when the view's current tool is of another kind, so callers have
// to test the result.
CCropTool* CCropDlg::Tool() const
{
    return GetHost() ? dynamic_cast<CCropTool*>(GetHost()->GetViewTool()) : nullptr;
}

// Asks the host for the working image on each call, so the size follows a picture that has
// changed. 0 by 0 means that there is no host or no valid picture.
SIZE CCropDlg::SourceSize() const
{
    if (!GetHost())
        return SIZE{0, 0};
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

// The sides are w / 2 and h / 2 long whatever the rounding: a width of 1001 gives 250 to 750.
RECT CCropDlg::MiddleHalf() const
{
    const SIZE s = SourceSize();
    const LONG w = s.cx, h = s.cy;
    return RECT{w / 4, h / 4, w / 2 + w / 4, h / 2 + h / 4};
}

// Makes the crop tool the view's tool, attaches the page to it and gives it the shade, rectangle
// and ratio. If the host returns no crop tool, the page's state stays untouched.
void CCropDlg::RestoreViewTool()
{
    IFilterCB* host = GetHost();
    if (!host)
        return;
    CEditViewTool* tool = host->SetViewTool(kCropToolKind);
    if (auto* crop = dynamic_cast<CCropTool*>(tool)) {
        crop->Attach(this);
        // The frame may have taken the view's selection as its rectangle: it wins over the page's
        // own default, never over a rectangle the user or a stored text gave.
        const RECT held = crop->GetCropRect();
        const SIZE s = SourceSize();
        const RECT middle = MiddleHalf();
        // The default is recognised by its coordinates alone, so a rectangle that happens to equal
        // the middle half counts as the default too.
        const bool defaultRect = m_rect.left == middle.left && m_rect.top == middle.top &&
                                 m_rect.right == middle.right && m_rect.bottom == middle.bottom;
        // The tool's rectangle is taken only if it is at least 2 pixels each way and doesn't pass
        // the picture's right or bottom edge, and not while stored settings are being loaded.
        if (!m_loading && held.right - held.left > 1 && held.bottom - held.top > 1 && held.right <= s.cx &&
            held.bottom <= s.cy && (!m_haveRect || defaultRect))
            m_rect = held;
        crop->SetShade(m_outside.GetValue());
        PushRectToTool();
    }
}

// Only the link to the tool is cut. The page keeps m_rect, and RestoreViewTool uses it when the
// page attaches again.
void CCropDlg::OnPageDeactivate()
{
    if (CCropTool* tool = Tool())
        tool->Detach(this);
    CTabFilterPage::OnPageDeactivate();
}

// Passes a ratio of 0.0 when proportions are off, which leaves the frame unbound even though
// m_ratio keeps its last value.
void CCropDlg::PushRectToTool()
{
    if (CCropTool* tool = Tool()) {
        tool->SetCropRect(m_rect);
        tool->SetRatio(m_proportion ? m_ratio : 0.0);
    }
}

// Sets the rectangle from code and brings both the frame and the boxes in line with it. The
// rectangle is taken as given; clipping to the picture happens at render time.
void CCropDlg::SetRect(const RECT& rect)
{
    m_rect = rect;
    m_haveRect = true;
    PushRectToTool();
    ShowSize(rect.right - rect.left, rect.bottom - rect.top);
}

// Parsed from the text each time, so m_dpiText is the one place where the resolution is held.
int CCropDlg::Resolution() const
{
    return geo::TextToInt(m_dpiText);
}

// Turns a size in pixels into texts in the current unit, without changing m_rect. During a load it
// does nothing, otherwise the size texts just read from the settings would be replaced.
void CCropDlg::ShowSize(int width, int height)
{
    if (m_loading)
        return;
    double w = width, h = height;
    geo::ConvertCropUnits(&m_dpiText, &w, &h, 0, m_unit);
    m_widthText = geo::FormatCropValue(w, m_unit);
    m_heightText = geo::FormatCropValue(h, m_unit);
    WriteBoxes();
}

void CCropDlg::WriteBoxes()
{
    // Both boxes may still be null before the controls are built, which QSignalBlocker accepts. A
    // box that already shows the right text is left alone, because setText would move the cursor
    // to the end.
    const QSignalBlocker a(m_widthEdit), b(m_heightEdit);
    if (m_widthEdit && m_widthEdit->text() != QText(m_widthText))
        m_widthEdit->setText(QText(m_widthText));
    if (m_heightEdit && m_heightEdit->text() != QText(m_heightText))
        m_heightEdit->setText(QText(m_heightText));
}

// The largest width allowed, in the current unit, or -1 without a picture, which callers take as
// no limit.
double CCropDlg::MaxWidth() const
{
    const SIZE s = SourceSize();
    if (s.cx <= 0)
        return -1;
    double w = s.cx;
    // With a fixed ratio the picture's height limits the width too: for 1000 by 500 and a ratio of
    // 1, the width can be at most 500.
    if (m_proportion && m_ratio > 0)
        w = std::min(w, s.cy / m_ratio);
    geo::ConvertCropUnits(&m_dpiText, &w, nullptr, 0, m_unit);
    return w;
}

// The counterpart of MaxWidth: here the picture's width times the ratio limits the height.
double CCropDlg::MaxHeight() const
{
    const SIZE s = SourceSize();
    if (s.cy <= 0)
        return -1;
    double h = s.cy;
    if (m_proportion && m_ratio > 0)
        h = std::min(h, s.cx * m_ratio);
    geo::ConvertCropUnits(&m_dpiText, nullptr, &h, 0, m_unit);
    return h;
}

// Rebuilds m_ratios from the registry in the order in which the keys are enumerated. If there are
// no subkeys at all, the defaults are written and a second pass reads them. Deleting every ratio
// therefore brings the defaults back at the next load.
void CCropDlg::LoadRatios()
{
    m_ratios.clear();
    for (int pass = 0; pass < 2; ++pass) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, geo::kCropRatiosKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        DWORD subKeys = 0;
        for (DWORD index = 0;; ++index) {
            char16_t name[256];
            // Has to be reset on each turn, because the call replaces the buffer size with the
            // length of the name it found.
            DWORD nameSize = 256;
            if (RegEnumKeyExW(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // Counted before the entry is checked, so a key with only unusable ratios still
            // doesn't count as fresh.
            ++subKeys;
            HKEY ratio = nullptr;
            if (RegOpenKeyExW(key, name, 0, KEY_READ, &ratio) != ERROR_SUCCESS)
                continue;
            DWORD w = 0, h = 0;
            const bool ok = ReadPageDword(ratio, u"Width", w) && ReadPageDword(ratio, u"Height", h);
            RegCloseKey(ratio);
            // A zero would break the later division, and a number above 0xFFFF wouldn't fit in the
            // packed form.
            if (ok && w != 0 && h != 0 && w <= 0xFFFF && h <= 0xFFFF)
                m_ratios.push_back(Ratio{std::u16string(name, nameSize), PackRatio(static_cast<int>(w), static_cast<int>(h))});
        }
        RegCloseKey(key);
        if (subKeys != 0 || pass == 1)
            return;
        // A fresh profile: the default ratios, then listed again.
        WriteRatio(PageString(kSquareNameId), 1, 1);
        // The order of the two numbers doesn't affect the crop, since SelectRatio turns the ratio
        // to match the landscape setting.
        static constexpr struct {
            const char16_t* name;
            DWORD w, h;
        } kDefaults[] = {{u"2 x 3", 2, 3}, {u"3 x 5", 3, 5}, {u"4 x 3", 4, 3},  {u"4 x 5", 4, 5},
                         {u"4 x 6", 4, 6}, {u"5 x 7", 5, 7}, {u"5 x 8", 5, 8}, {u"8 x 10", 8, 10}, {u"16 x 9", 9, 16}};
        for (const auto& row : kDefaults)
            WriteRatio(row.name, row.w, row.h);
        WriteRatio(PageString(kWalletNameId), 5, 7);
    }
}

// Fixes the meaning of the list positions: 0 is the picture's own ratio, 1 to n are the entries of
// m_ratios, and n + 1 is the custom entry. A saved ratio's index in m_ratios is thus its list
// position less one.
std::vector<std::u16string> CCropDlg::GetRatioNames() const
{
    std::vector<std::u16string> names{PageString(kOwnRatioId)};
    for (const Ratio& r : m_ratios)
        names.push_back(r.name);
    names.push_back(PageString(kCustomRatioId));
    return names;
}

// A selection of -1 leaves the box with nothing chosen.
void CCropDlg::RefillRatioList()
{
    if (!m_ratioList)
        return;
    const QSignalBlocker block(m_ratioList);
    m_ratioList->clear();
    for (const std::u16string& name : GetRatioNames())
        m_ratioList->addItem(QText(name));
    m_ratioList->setCurrentIndex(m_ratioSelection);
}

// Lays the controls out from top to bottom and returns the y position below the last row. The
// check boxes and buttons are handled by id in OnCommand, while the text boxes and lists are
// connected here.
int CCropDlg::BuildControls(QWidget* surface)
{
    CFancySlider* slider = m_outside.Create(surface, kSliderId, 7, 4, PageString(kOutsideCaptionId), -50, 0,
                                            kCropSliderStyle);
    FitSlider(slider);
    int y = slider->geometry().bottom() + 8;
    m_proportionCheck = new QCheckBox(QText(PageString(kProportionTextId)), surface);
    m_proportionCheck->setProperty("controlId", kProportionCheckId);
    m_proportionCheck->move(12, y);
    m_proportionCheck->adjustSize();
    m_landscapeCheck = new QCheckBox(QText(PageString(kLandscapeTextId)), surface);
    m_landscapeCheck->setProperty("controlId", kLandscapeCheckId);
    m_landscapeCheck->move(150, y);
    m_landscapeCheck->adjustSize();
    y += 26;
    m_ratioList = new QComboBox(surface);
    m_ratioList->setProperty("controlId", kRatioListId);
    m_ratioList->setGeometry(12, y, 170, 24);
    m_deleteButton = MakePageButton(surface, kDeleteRatioId, u"\u2715", 188, y, false);
    m_deleteButton->setToolTip(QText(PageString(kCropDeleteTipId)));
    m_deleteButton->resize(24, 24);
    QObject::connect(m_ratioList, &QComboBox::activated, surface, [this](int index) { SelectRatio(index); });
    y += 32;
    auto label = [surface](int id, int x, int top) {
        auto* l = new QLabel(QText(PageString(id)), surface);
        l->move(x, top + 4);
        l->adjustSize();
        return l;
    };
    label(kWidthLabelId, 12, y);
    m_widthEdit = new QLineEdit(surface);
    m_widthEdit->setProperty("controlId", kWidthEditId);
    m_widthEdit->setGeometry(80, y, 70, 24);
    // The size spins only report their steps: the boxes hold the values.
    m_widthSpin = new CZELSpinButtonCtrl(surface, kWidthSpinId, 0);
    m_widthSpin->setGeometry(150, y + 1, 16, 22);
    m_unitList = new QComboBox(surface);
    m_unitList->setProperty("controlId", kUnitListId);
    for (int id : kUnitNameIds)
        m_unitList->addItem(QText(PageString(id)));
    m_unitList->setGeometry(172, y, 110, 24);
    y += 28;
    label(kHeightLabelId, 12, y);
    m_heightEdit = new QLineEdit(surface);
    m_heightEdit->setProperty("controlId", kHeightEditId);
    m_heightEdit->setGeometry(80, y, 70, 24);
    m_heightSpin = new CZELSpinButtonCtrl(surface, kHeightSpinId, 0);
    m_heightSpin->setGeometry(150, y + 1, 16, 22);
    for (CZELSpinButtonCtrl* spin : {m_widthSpin, m_heightSpin}) {
        // The position itself carries no meaning here; OnPageMessage uses the step that the spin
        // reports.
        spin->SetRange32(-32768, 32767);
        spin->SetPos32(-32768);
    }
    y += 28;
    label(kResolutionLabelId, 12, y);
    m_dpiEdit = new QLineEdit(QText(m_dpiText), surface);
    m_dpiEdit->setProperty("controlId", kResolutionEditId);
    m_dpiEdit->setGeometry(130, y, 60, 24);
    m_dpiSpin = new CZELSpinButtonCtrl(surface, kResolutionSpinId);
    m_dpiSpin->setGeometry(190, y + 1, 16, 22);
    m_dpiSpin->SetRange32(1, 10000);
    m_dpiSpin->SetPos32(Resolution() > 0 ? Resolution() : 300);
    m_dpiSpin->SetBuddy(m_dpiEdit);
    // Read back once the spin is tied to the box, so that the stored text and the shown one agree.
    // The box's signal is connected further down, so setting up the spin can't resize the
    // rectangle.
    m_dpiText = m_dpiEdit->text().toStdU16String();
    y += 32;
    m_imageSizeLabel = new QLabel(surface);
    m_imageSizeLabel->setGeometry(12, y, 250, 20);
    y += 22;
    MakePageButton(surface, kEstimateId, PageString(kEstimateTextId), 12, y, false);
    m_fileSizeLabel = new QLabel(QText(m_fileSizeText), surface);
    m_fileSizeLabel->setGeometry(170, y + 4, 100, 20);
    y += 34;

    // textEdited fires only for the user's own typing, so texts set by WriteBoxes don't come back
    // here as input.
    QObject::connect(m_widthEdit, &QLineEdit::textEdited, surface,
                     [this](const QString& text) { TypeWidth(text.toStdU16String()); });
    QObject::connect(m_heightEdit, &QLineEdit::textEdited, surface,
                     [this](const QString& text) { TypeHeight(text.toStdU16String()); });
    // Changed text, typed or stepped by the spin, resizes the rectangle.
    QObject::connect(m_dpiEdit, &QLineEdit::textChanged, surface,
                     [this](const QString& text) { SetResolutionText(text.toStdU16String()); });
    QObject::connect(m_unitList, &QComboBox::activated, surface, [this](int index) { SetUnit(index); });
    RefillRatioList();
    m_unitList->setCurrentIndex(m_unit);
    UpdateChecks();
    WriteBoxes();
    return y;
}

// Brings the controls in line with the state and changes none of it. It copes with controls that
// don't exist yet, so the setters may call it at any time.
void CCropDlg::UpdateChecks()
{
    if (m_proportionCheck)
        m_proportionCheck->setChecked(m_proportion);
    if (m_landscapeCheck) {
        m_landscapeCheck->setChecked(m_landscape);
        m_landscapeCheck->setEnabled(m_proportion);
    }
    if (m_ratioList) {
        m_ratioList->setEnabled(m_proportion);
        const QSignalBlocker block(m_ratioList);
        m_ratioList->setCurrentIndex(m_ratioSelection);
    }
    // Only saved ratios can be deleted, not the picture's own ratio at 0 or the custom entry at
    // the end.
    if (m_deleteButton)
        m_deleteButton->setEnabled(m_ratioSelection > 0 && m_ratioSelection <= static_cast<int>(m_ratios.size()));
    // In pixels the resolution plays no part, so its box and spin are greyed out.
    if (m_dpiEdit)
        m_dpiEdit->setEnabled(m_unit != 0);
    if (m_dpiSpin) {
        m_dpiSpin->setEnabled(m_unit != 0);
        m_dpiSpin->update();
    }
}

bool CCropDlg::OnCommand(int id, int code)
{
    switch (id) {
    // A clicked check box already shows its new state, so that is read. Without a check box the
    // command toggles the current state.
    case kProportionCheckId: SetProportion(m_proportionCheck ? m_proportionCheck->isChecked() : !m_proportion); return true;
    case kLandscapeCheckId: SetLandscape(m_landscapeCheck ? m_landscapeCheck->isChecked() : !m_landscape); return true;
    case kDeleteRatioId: DeleteSelectedRatio(); return true;
    case kEstimateId: EstimateFileSize(); return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

bool CCropDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged && m_outside.IsSlider(reinterpret_cast<void*>(wParam))) {
        SetOutsideBrightness(m_outside.GetValue());
        return true;
    }
    int id = 0, delta = 0;
    // Steps of the resolution spin don't end here, since that spin changes its buddy's text, and
    // the text drives SetResolutionText.
    if (ReadSpinStep(message, lParam, id, delta) && (id == kWidthSpinId || id == kHeightSpinId)) {
        ApplySpin(id == kWidthSpinId, delta);
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CCropDlg::OnToolNotify(int code, void* data)
{
    if (code == CCropTool::kRectChanged && data) {
        // Marks that the user has shaped the frame. From now on a chosen saved ratio is fitted to
        // this rectangle instead of spreading over the whole picture.
        m_touched = 1;
        m_rect = *static_cast<const RECT*>(data);
        m_haveRect = true;
        ShowSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    } else if (code == CCropTool::kApplyRequested) {
        QWidget* target = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        // Posted rather than sent, so the tool's own handling finishes before the window two
        // levels up starts to apply the crop.
        if (auto* window = dynamic_cast<CWnd*>(target))
            PostMessageW(window->GetSafeHwnd(), kApplyMessage, 0, 0);
    }
}

// Fits m_rect to m_ratio, starting from the whole picture if spread is set. With keep off, the
// rectangle still gets the shape, but the frame is then free to leave it.
void CCropDlg::FitToRatio(bool spread, bool keep)
{
    const SIZE s = SourceSize();
    m_rect = geo::FitRectToRatio(m_rect, m_ratio, spread, s.cx, s.cy);
    m_haveRect = true;
    if (CCropTool* tool = Tool()) {
        tool->SetCropRect(m_rect);
        tool->SetRatio(keep ? m_ratio : 0.0);
    }
    ShowSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
}

// Turning it off frees the frame but keeps the selection and the ratio. Turning it on with nothing
// selected falls back to the picture's own ratio.
void CCropDlg::SetProportion(bool on)
{
    m_proportion = on;
    if (!on) {
        UpdateChecks();
        if (CCropTool* tool = Tool())
            tool->SetRatio(0.0);
        return;
    }
    if (m_ratioSelection < 0)
        m_ratioSelection = 0;
    SelectRatio(m_ratioSelection);
    // Tested again because SelectRatio switches proportions off when its dialog is cancelled.
    if (m_proportion)
        FitToRatio(false, true);
}

// Takes a list position as laid out by GetRatioNames, turns proportions on and fits the rectangle.
// Positions outside the list are ignored.
void CCropDlg::SelectRatio(int index)
{
    const int last = static_cast<int>(m_ratios.size()) + 1;
    if (index < 0 || index > last)
        return;
    m_proportion = true;
    m_ratioSelection = index;
    const SIZE s = SourceSize();
    if (index == 0) {
        m_ratio = s.cx > 0 && s.cy > 0 ? static_cast<double>(s.cy) / s.cx : 1.0;
    } else if (index == last) {
        CResizeCustomRatioDlg dialog(this);
        dialog.SetValues(1, 1);
        if (dialog.DoModal() != CResizeCustomRatioDlg::kIdOk) {
            // Cancelling doesn't bring back the former choice: no ratio stays selected and the
            // frame is free.
            m_ratioSelection = -1;
            m_proportion = false;
            UpdateChecks();
            if (CCropTool* tool = Tool())
                tool->SetRatio(0.0);
            return;
        }
        int w = 1, h = 1;
        dialog.GetValues(w, h);
        m_ratio = static_cast<double>(h) / w;
        // The orientation follows the numbers entered, so the turning step below leaves them as
        // they are: 3 by 2 gives 0.667 and landscape. A square keeps the earlier setting.
        if (w != h)
            m_landscape = h < w;
        const std::u16string name = geo::FormatInt(w) + u" x " + geo::FormatInt(h);
        // The name is matched whole: "3 x 2" is not "3 x 25".
        int found = -1;
        for (std::size_t i = 0; i < m_ratios.size(); ++i)
            if (m_ratios[i].name == name)
                found = static_cast<int>(i);
        // A ratio whose name is already saved is selected again instead of being stored twice.
        if (found < 0) {
            WriteRatio(name, static_cast<DWORD>(w), static_cast<DWORD>(h));
            m_ratios.push_back(Ratio{name, PackRatio(w, h)});
            found = static_cast<int>(m_ratios.size()) - 1;
        }
        // The selection moves from the custom entry to the saved one before the list is refilled,
        // because the refill shows m_ratioSelection.
        m_ratioSelection = found + 1;
        RefillRatioList();
    } else {
        const DWORD data = m_ratios[static_cast<std::size_t>(index - 1)].data;
        m_ratio = static_cast<double>(data >> 16) / static_cast<double>(data & 0xFFFF);
    }
    // Turns the ratio to the chosen orientation: at most 1 for landscape, at least 1 for portrait.
    // The saved 4 and 6 give 0.667, which stays for landscape and becomes 1.5 for portrait.
    if (m_landscape && m_ratio > 1)
        m_ratio = 1 / m_ratio;
    else if (!m_landscape && m_ratio < 1)
        m_ratio = 1 / m_ratio;
    UpdateChecks();
    // A saved ratio takes as much of the picture as it can until the user has moved the frame. The
    // picture's own ratio is fitted to the current rectangle in either case.
    FitToRatio(m_ratioSelection != 0 && m_touched == 0, true);
}

// Inverts the ratio on every call, whatever the former state, so it should be called only when the
// state changes. A ratio of 1.5 becomes 0.667.
void CCropDlg::SetLandscape(bool on)
{
    m_landscape = on;
    if (m_ratio > 0)
        m_ratio = 1 / m_ratio;
    UpdateChecks();
    FitToRatio(m_ratioSelection >= 1 && m_touched == 0, m_proportion);
}

// Only the way the size is written changes; the rectangle keeps its pixels.
void CCropDlg::SetUnit(int index)
{
    m_unit = std::clamp(index, 0, 3);
    if (m_unitList && m_unitList->currentIndex() != m_unit) {
        const QSignalBlocker block(m_unitList);
        m_unitList->setCurrentIndex(m_unit);
    }
    UpdateChecks();
    ShowSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
}

// Keeps the size in the boxes and works out the pixels again for the new resolution, the reverse
// of SetUnit. The text is cut to 20 characters, the same limit as when settings are read.
void CCropDlg::SetResolutionText(const std::u16string& text)
{
    m_dpiText = text.substr(0, 20);
    if (m_dpiEdit && m_dpiEdit->text() != QText(m_dpiText)) {
        // Without the block, setText would fire textChanged and enter this method again.
        const QSignalBlocker block(m_dpiEdit);
        m_dpiEdit->setText(QText(m_dpiText));
    }
    // While settings load, the rectangle comes from the stored coordinates and not from the size
    // texts.
    if (m_loading)
        return;
    double w = geo::TextToDouble(m_widthText), h = geo::TextToDouble(m_heightText);
    geo::ConvertCropUnits(&m_dpiText, &w, &h, m_unit, 0);
    const SIZE s = SourceSize();
    m_rect = geo::ResizeRectCentred(m_rect, static_cast<int>(RoundHalfUp(w)), static_cast<int>(RoundHalfUp(h)), s.cx, s.cy);
    PushRectToTool();
}

// The common path for typed and stepped sizes, in the current unit. The value is held between 0
// and the largest size allowed, the other side follows if proportions are on, and both are turned
// into pixels around the old centre.
void CCropDlg::ApplyTypedSize(bool widthBox, const std::u16string& typed)
{
    std::u16string text = typed;
    double value = geo::TextToDouble(text);
    double other = geo::TextToDouble(widthBox ? m_heightText : m_widthText);
    const double maximum = widthBox ? MaxWidth() : MaxHeight();
    const double otherMaximum = widthBox ? MaxHeight() : MaxWidth();
    QLineEdit* box = widthBox ? m_widthEdit : m_heightEdit;
    // The small margin allows for a limit that was rounded up when it was written as text.
    if (maximum >= 0 && value > maximum + 0.001) {
        value = maximum;
        text = geo::FormatCropValue(value, m_unit);
    } else if (value < 0) {
        value = 0;
        text = geo::FormatCropValue(value, m_unit);
    }
    if (box && box->text() != QText(text)) {
        const QSignalBlocker block(box);
        box->setText(QText(text));
    }
    std::u16string& stored = widthBox ? m_widthText : m_heightText;
    if (text == stored)
        return;
    if (m_proportion && m_ratio > 0) {
        // The ratio is height over width, so with 0.75 a width of 400 gives a height of 300, and a
        // height of 300 gives a width of 400.
        other = widthBox ? value * m_ratio : value / m_ratio;
        if (otherMaximum >= 0 && other > otherMaximum + 0.001)
            other = otherMaximum;
        if (other < 0)
            other = 0;
        (widthBox ? m_heightText : m_widthText) = geo::FormatCropValue(other, m_unit);
        WriteBoxes();
    }
    stored = text;
    double w = widthBox ? value : other, h = widthBox ? other : value;
    geo::ConvertCropUnits(&m_dpiText, &w, &h, m_unit, 0);
    const SIZE s = SourceSize();
    m_rect = geo::ResizeRectCentred(m_rect, static_cast<int>(RoundHalfUp(w)), static_cast<int>(RoundHalfUp(h)), s.cx, s.cy);
    m_haveRect = true;
    PushRectToTool();
    const double tw = widthBox ? value : other, th = widthBox ? other : value;
    // The landscape setting follows the new shape. Equal sides say nothing about orientation and
    // leave it as it was.
    if (tw != th) {
        m_landscape = tw > th;
        UpdateChecks();
    }
}

void CCropDlg::TypeWidth(const std::u16string& text)
{
    ApplyTypedSize(true, text);
}

void CCropDlg::TypeHeight(const std::u16string& text)
{
    ApplyTypedSize(false, text);
}

// Adds the step to the stored text's value, limits the result and passes it on as if it had been
// typed, so both ways of entry keep the same rules.
void CCropDlg::ApplySpin(bool widthBox, int delta)
{
    double value = geo::TextToDouble(widthBox ? m_widthText : m_heightText) + geo::GetCropSpinStep(delta, m_unit);
    const double maximum = widthBox ? MaxWidth() : MaxHeight();
    if (maximum >= 0 && value > maximum + (widthBox ? 0.001 : 0.0))
        value = maximum;
    if (value < 0)
        value = 0;
    ApplyTypedSize(widthBox, geo::FormatCropValue(value, m_unit));
}

void CCropDlg::SpinWidth(int delta)
{
    ApplySpin(true, delta);
}

void CCropDlg::SpinHeight(int delta)
{
    ApplySpin(false, delta);
}

// Each change goes to the slider, the tool and the registry, from where AttachManager reads it the
// next time.
void CCropDlg::SetOutsideBrightness(int value)
{
    value = std::clamp(value, -50, 0);
    m_outside.SetValue(value);
    if (CCropTool* tool = Tool())
        tool->SetShade(value);
    WriteOutsideBrightness(value);
}

// Removes the selected saved ratio from the registry and the list after a confirmation. Other
// selections are ignored.
void CCropDlg::DeleteSelectedRatio()
{
    const int index = m_ratioSelection;
    if (index < 1 || index > static_cast<int>(m_ratios.size()))
        return;
    // A copy, since the name is still needed for the registry path and the question while the
    // entry itself is about to be erased.
    const std::u16string name = m_ratios[static_cast<std::size_t>(index - 1)].name;
    const std::u16string question = orquil::pages::FormatPageString(kCropDeleteQuestionId, name);
    bool yes = false;
    if (QuestionHook())
        yes = QuestionHook()(question);
    else
        yes = QMessageBox::question(this, QText(PageString(kCropDeleteCaptionId)), QText(question)) == QMessageBox::Yes;
    if (!yes)
        return;
    const std::u16string path = std::u16string(geo::kCropRatiosKey) + u"\\" + name;
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    m_ratios.erase(m_ratios.begin() + (index - 1));
    // The later entries have moved up by one, so the old position would now mean another ratio.
    // The rectangle keeps its shape, and the frame becomes free.
    m_ratioSelection = -1;
    m_proportion = false;
    RefillRatioList();
    UpdateChecks();
    if (CCropTool* tool = Tool())
        tool->SetRatio(0.0);
}

std::u16string CCropDlg::GetFileSizeText() const
{
    return m_fileSizeText;
}

// Empty until the controls exist; after that it is whatever the last render wrote to the label.
std::u16string CCropDlg::GetImageSizeText() const
{
    return m_imageSizeLabel ? m_imageSizeLabel->text().toStdU16String() : std::u16string();
}

namespace {

/// The rectangle held to the picture: right and bottom to its size, a left or top outside to 0.
bool ClipCropRect(RECT& r, int w, int h)
{
    r.right = std::min<LONG>(r.right, w);
    r.bottom = std::min<LONG>(r.bottom, h);
    // A left edge at or past the clipped right edge also goes to 0: 120 to 200 in a width of 100
    // becomes 0 to 100. The result is empty, and the return value false, only when right or bottom
    // is 0 or less.
    if (r.left < 0 || r.left >= r.right)
        r.left = 0;
    if (r.top < 0 || r.top >= r.bottom)
        r.top = 0;
    return r.right > r.left && r.bottom > r.top;
}

} // namespace

// Cuts the picture for real and has the result measured for the page's format. If a step fails,
// the earlier estimate stays on show.
void CCropDlg::EstimateFileSize()
{
    if (!GetHost())
        return;
    CDIBPtr source;
    GetHost()->GetWorkingImage(&source);
    if (!source.IsValid())
        return;
    // Clipping works on a copy, so an estimate never changes the user's rectangle.
    RECT r = m_rect;
    if (!ClipCropRect(r, source->GetWidth(), source->GetHeight()))
        return;
    CCrop crop;
    CCropParams params;
    params.rect = r;
    CDIBPtr target;
    const CDIBPtr cut = crop.Apply(target, source, params);
    if (!cut.IsValid())
        return;
    if (const auto size = orquil::geometry::EstimateFileSize(cut, static_cast<std::uint32_t>(m_formatCode))) {
        m_fileSizeText = geo::FormatEstimate(*size);
        if (m_fileSizeLabel)
            m_fileSizeLabel->setText(QText(m_fileSizeText));
    }
}

// The rectangle and scale arguments are ignored. m_rect is applied to the source as it is, so the
// source has to be at the scale of the working image.
BOOL CCropDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                   ImagingProgress progress, void* context, RenderRequest&)
{
    // Cleared first, so a failed render doesn't leave an older picture in the output.
    output = CDIBPtr();
    if (!source.IsValid())
        return FALSE;
    if (m_imageSizeLabel)
        m_imageSizeLabel->setText(QText(PageString(kImageSizePrefixId) + u" " + geo::FormatInt(source->GetWidth()) + u" x " +
                                        geo::FormatInt(source->GetHeight())));
    RECT r = m_rect;
    if (!m_haveRect || !ClipCropRect(r, source->GetWidth(), source->GetHeight()))
        return FALSE;
    CCrop crop;
    CCropParams params;
    params.rect = r;
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr target;
    output = crop.Apply(target, source, params);
    if (!output.IsValid())
        return FALSE;
    const int dpi = Resolution();
    // Passed on only when a physical unit is chosen and the resolution isn't 0. The factor turns
    // dots per inch into dots per metre, so 300 becomes roughly 11811.
    if (m_unit != 0 && dpi != 0 && GetHost())
        GetHost()->SetOutputResolution(static_cast<int>(static_cast<float>(dpi) * 39.37f));
    return TRUE;
}

// Restores the page from stored settings. Text that can't be parsed changes nothing. The ratio
// position is checked against m_ratios, so the ratios must have been loaded before.
void CCropDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(entry.text))
        return;
    // While this is set, ShowSize and SetResolutionText leave the texts and the rectangle alone,
    // even if the tool reports back when it gets the new rectangle.
    m_loading = 1;
    RECT loaded{geo::ReadIntOr(parser, u"RectLeft", 0), geo::ReadIntOr(parser, u"RectTop", 0), geo::ReadIntOr(parser, u"RectRight", 0),
                geo::ReadIntOr(parser, u"RectBottom", 0)};
    const bool proportion = geo::ReadIntOr(parser, u"CropPortion", 0) != 0;
    m_landscape = geo::ReadIntOr(parser, u"CropLandscape", 0) != 0;
    const int proportionIndex = geo::ReadIntOr(parser, u"Proportion", 0);
    const int units = geo::ReadIntOr(parser, u"Units", 0);
    std::u16string width, height, dpi;
    parser.ReadString(u"Width", width, 20);
    parser.ReadString(u"Height", height, 20);
    if (parser.ReadString(u"DPI", dpi, 20))
        m_dpiText = dpi;
    // The custom entry would open its dialog: a stored index there or beyond means no ratio.
    const int saved = static_cast<int>(m_ratios.size());
    m_ratioSelection = proportionIndex >= 0 && proportionIndex <= saved ? proportionIndex : -1;
    m_unit = std::clamp(units, 0, 3);
    m_proportion = proportion && m_ratioSelection >= 0;
    if (m_unitList) {
        const QSignalBlocker block(m_unitList);
        m_unitList->setCurrentIndex(m_unit);
    }
    if (m_dpiEdit) {
        const QSignalBlocker block(m_dpiEdit);
        m_dpiEdit->setText(QText(m_dpiText));
    }
    const SIZE s = SourceSize();
    const bool known = s.cx > 0 && s.cy > 0;
    const bool outside = known && (loaded.left < 0 || loaded.top < 0 || loaded.right > s.cx || loaded.bottom > s.cy);
    // A rectangle that doesn't fit this picture, or is under 2 pixels either way, gives way to the
    // middle half without proportions. If the picture isn't known yet, only the minimum size can
    // be checked.
    if (outside || loaded.right - loaded.left < 2 || loaded.bottom - loaded.top < 2) {
        m_rect = known ? MiddleHalf() : RECT{0, 0, 0, 0};
        m_haveRect = known;
        m_proportion = false;
    } else {
        m_rect = loaded;
        m_haveRect = true;
        // Taken from the rectangle and not from the list, so the frame keeps the stored shape
        // exactly: 400 wide and 300 high gives 0.75.
        if (m_proportion)
            m_ratio = static_cast<double>(loaded.bottom - loaded.top) / (loaded.right - loaded.left);
    }
    PushRectToTool();
    // Has to be cleared before the ShowSize call below, which would otherwise return at once.
    m_loading = 0;
    m_widthText = width.empty() ? geo::FormatCropValue(m_rect.right - m_rect.left, 0) : width;
    m_heightText = height.empty() ? geo::FormatCropValue(m_rect.bottom - m_rect.top, 0) : height;
    // A stored width is normally kept as it was written. If it was missing, or the rectangle was
    // replaced, both texts are written again from the rectangle in the chosen unit.
    if (m_widthText != width || outside || !m_haveRect)
        ShowSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    UpdateChecks();
    WriteBoxes();
    RefreshPreview();
}

// Writes the same names that SetXMLParameterString reads. A selection of -1 is stored as such and
// comes back as no ratio. The ratio's value isn't stored, since loading derives it from the
// rectangle.
void CCropDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Crop");
    parser.WriteInt(u"CropPortion", m_proportion ? 1 : 0);
    parser.WriteInt(u"CropLandscape", m_landscape ? 1 : 0);
    parser.WriteInt(u"Proportion", m_ratioSelection);
    parser.WriteInt(u"Units", m_unit);
    parser.AddStringParam(u"Width", m_widthText);
    parser.AddStringParam(u"Height", m_heightText);
    parser.AddStringParam(u"DPI", m_dpiText);
    parser.WriteInt(u"RectLeft", m_rect.left);
    parser.WriteInt(u"RectTop", m_rect.top);
    parser.WriteInt(u"RectRight", m_rect.right);
    parser.WriteInt(u"RectBottom", m_rect.bottom);
    text = geo::WriteParameters(parser);
}

BOOL CCropDlg::StoreParameters(IDefaultConfigListSet&)
{
    return FALSE;
}

void CCropDlg::ResetAfterApply()
{
    // The picture is now the cut one: the frame starts again on it.
    m_rect = MiddleHalf();
    // Without a picture the middle half is empty, so it doesn't count as a rectangle, and
    // rendering refuses it.
    m_haveRect = SourceSize().cx > 0;
    PushRectToTool();
    ShowSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
}
