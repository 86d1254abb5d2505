/*
 * Runs the levels page, which edits black, gamma and white for four channels, coded 0 red, 1 blue,
 * 2 green and 3 luminance. Boxes, spins, markers, pickers, presets and automatic commands all end
 * in m_black, m_gamma and m_white, after which the controls are rewritten and RefreshPreview is
 * called. RenderFilteredImage applies the luminance set alone while that channel is selected, and
 * the three colour sets otherwise. Levels are held as 0 to 255 for every bit depth, and each
 * change keeps black at least 2 below white, which the clamps and divisions here depend on.
 */
#include "edit/pages/LevelsPage.h"

#include "edit/CEditViewTool.h"

#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/HistogramSet.h"
#include "imaging/Levels.h"
#include "imaging/ToneOperations.h"
#include "platform/registry/Registry.h"
#include "ui/sliders/CExposureLevelsToleranceDlg.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/HistogramDisplay.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int kLevelsTitleId = 26631;
constexpr int kLevelsDescriptionId = 26751;
constexpr int kChannelTextIds[] = {26696, 26697, 26698, 26699};
// Turns an item of the channel list into a channel code: item 2 is green with code 2, but item 3
// is blue with code 1. An item has to pass through this table before it indexes m_black, m_gamma
// or m_white.
constexpr int kChannelOfItem[] = {3, 0, 2, 1};
constexpr int kPresetIds[] = {26671, 26672, 26673};
constexpr int kBlackLabelId = 28909;
constexpr int kGammaLabelId = 28910;
constexpr int kWhiteLabelId = 28911;
constexpr int kLevelsResetTextId = 28904;
constexpr int kLevelsWarningTextId = 28905;
constexpr int kPickerTextIds[] = {28918, 28919, 28920};
constexpr int kPickerTipIds[] = {26281, 26282, 26280};
constexpr int kMenuTextId = 28921;
constexpr int kMenuItemIds[] = {26251, 26250, 26252, 26253};
constexpr char16_t kToleranceKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Exposure Tolerance";
constexpr char16_t kToleranceValue[] = u"ExposureTolerance";

// The defaults equal what ResetAfterApply sets and what CanApply takes as unchanged.
// StoreParameters leaves its three colour sets at them.
struct LevelSet {
    int black = 0;
    double gamma = 1.0;
    int white = 255;
};

// Parameter names of the channel sets, in the order they are written.
struct ChannelNames {
    // Index into the level arrays, which is not the row's position in the table below.
    int code;
    const char16_t* black;
    const char16_t* gamma;
    const char16_t* white;
};
constexpr ChannelNames kChannelNames[] = {
    {3, u"LuminanceBlack", u"LuminanceGamma", u"LuminanceWhite"},
    {0, u"RedBlack", u"RedGamma", u"RedWhite"},
    {2, u"GreenBlack", u"GreenGamma", u"GreenWhite"},
    {1, u"BlueBlack", u"BlueGamma", u"BlueWhite"},
};

// Writes both the built-in presets and the current settings. SetXMLParameterString reads through
// the same table, so writer and reader stay in step when a name changes there, but text stored
// earlier would no longer match.
std::u16string LevelsText(int luminance, const LevelSet sets[4], int warning)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ExposureLevels");
    parser.WriteInt(u"Luminance", luminance);
    for (const ChannelNames& names : kChannelNames) {
        const LevelSet& set = sets[names.code];
        parser.WriteInt(names.black, set.black);
        parser.WriteFloat(names.gamma, set.gamma);
        parser.WriteInt(names.white, set.white);
    }
    parser.WriteInt(u"Warning", warning);
    std::u16string text;
    parser.Write(text);
    return text;
}

// Accepts a comma or a point as the decimal sign, so 2,2 and 2.2 are the same number. Grouped
// digits fail: 1,234.5 becomes 1.234.5, and ok is set to false.
double ReadNumber(const QString& text, bool* ok)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return number.toDouble(ok);
}

// The factor 257 maps 0..255 exactly onto 0..65535: 128 becomes 32896 and 255 becomes 65535. Gamma
// does not depend on the bit depth and passes through unchanged.
LevelsSettings Record(int black, int white, double gamma, bool sixteen)
{
    LevelsSettings record;
    record.black = sixteen ? static_cast<int>(black * 257 + 0.5) : black;
    record.white = sixteen ? static_cast<int>(white * 257 + 0.5) : white;
    record.gamma = gamma;
    return record;
}

/// The last colour a picker took: a framed square of it and its red, green and blue values.
class PickedColourSwatch : public QWidget {
public:
    // Colour and text are fetched through the two functions at each paint, so the box holds no
    // copy that could go stale. Whoever changes the colour has to call update(), as OnToolNotify
    // does. The functions may capture their owner, which must then outlive the box.
    PickedColourSwatch(QWidget* parent, std::function<QColor()> colour, std::function<QString()> text)
        : QWidget(parent), m_colour(std::move(colour)), m_text(std::move(text))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height.
        // Shrinking it by one keeps the right and bottom lines inside the widget.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRect(frame);
        const QRect square(6, 4, 10, 10);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setBrush(m_colour());
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        painter.drawText(rect().adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text());
    }

private:
    std::function<QColor()> m_colour;
    std::function<QString()> m_text;
};

} // namespace

CExposureLevelsDlg::CExposureLevelsDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

QString CExposureLevelsDlg::SwatchText() const
{
    using orquil::pages::PageString;
    // Red, green and blue as the channel list names them; the bytes are kept blue, green, red.
    return QStringLiteral("%1 %2   %3 %4   %5 %6")
        .arg(QString::fromStdU16String(PageString(kChannelTextIds[1])))
        .arg(m_swatch[2])
        .arg(QString::fromStdU16String(PageString(kChannelTextIds[2])))
        .arg(m_swatch[1])
        .arg(QString::fromStdU16String(PageString(kChannelTextIds[3])))
        .arg(m_swatch[0]);
}

BOOL CExposureLevelsDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    const BOOL attached = AttachPage(info, host, 0x20047, 4421);
    // The black, grey and white point pickers sample the picture through the eyedropper; it takes
    // the mouse only while a picker is on.
    AskForColourPicker(PickerToolMode());
    return attached;
}

void CExposureLevelsDlg::OnPageDeactivate()
{
    CloseColourPicker();
    CTabFilterPage::OnPageDeactivate();
}

std::u16string CExposureLevelsDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kLevelsTitleId);
}

std::u16string CExposureLevelsDlg::GetPageDescription() const
{
    return orquil::pages::PageString(kLevelsDescriptionId);
}

// Places everything at fixed coordinates and returns the height used: 322 when the extended row
// with reset and warning is shown, 290 when it is not. The texts are written near the end, once
// the boxes, marker and histogram they go to exist.
int CExposureLevelsDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    m_channelList = new QComboBox(surface);
    m_channelList->setProperty("controlId", kChannelId);
    for (int id : kChannelTextIds)
        m_channelList->addItem(QString::fromStdU16String(PageString(id)));
    m_channelList->setGeometry(12, 4, 160, 24);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex calls
    // elsewhere on this page do not lead back into SelectChannel.
    QObject::connect(m_channelList, &QComboBox::activated, this,
                     [this](int item) { SelectChannel(kChannelOfItem[std::clamp(item, 0, 3)]); });

    m_histogram = new HistogramDisplay(surface);
    m_histogram->Create(u"", RECT{12, 34, 268, 134}, surface, kHistogramId);
    m_marker = new CHistogramMarker(surface);
    m_marker->Create(u"", RECT{12, 136, 268, 152}, surface, kMarkerId);

    const struct {
        QLineEdit** edit;
        int id, label, x;
    } edits[] = {{&m_blackEdit, kBlackId, kBlackLabelId, 12},
                 {&m_gammaEdit, kGammaId, kGammaLabelId, 100},
                 {&m_whiteEdit, kWhiteId, kWhiteLabelId, 188}};
    for (const auto& e : edits) {
        auto* label = new QLabel(QString::fromStdU16String(PageString(e.label)), surface);
        label->setGeometry(e.x, 158, 80, 18);
        auto* edit = new QLineEdit(surface);
        edit->setProperty("controlId", e.id);
        edit->setGeometry(e.x, 178, 60, 22);
        edit->installEventFilter(this);
        *e.edit = edit;
    }
    for (auto [edit, id, x] : {std::tuple{&m_blackPercentEdit, kBlackPercentId, 12},
                               std::tuple{&m_whitePercentEdit, kWhitePercentId, 188}}) {
        auto* percent = new QLineEdit(surface);
        percent->setProperty("controlId", id);
        percent->setGeometry(x, 178 + 26, 60, 22);
        percent->installEventFilter(this);
        *edit = percent;
    }
    // Black and white step their numbers in their boxes; gamma and the shares step by a hundredth.
    const struct {
        QLineEdit* edit;
        int id;
        DWORD style;
    } spins[] = {{m_blackEdit, kBlackSpinId, UDS_SETBUDDYINT | UDS_ARROWKEYS},
                 {m_whiteEdit, kWhiteSpinId, UDS_SETBUDDYINT | UDS_ARROWKEYS},
                 {m_gammaEdit, kGammaSpinId, 0},
                 {m_blackPercentEdit, kBlackPercentSpinId, 0},
                 {m_whitePercentEdit, kWhitePercentSpinId, 0}};
    for (const auto& s : spins) {
        auto* spin = new CSafeSpinButtonCtrl(surface, s.id, s.style);
        const QRect box = s.edit->geometry();
        spin->setGeometry(box.right() + 1, box.top(), 16, box.height());
        spin->setProperty("controlId", s.id);
        // A non-zero style marks the two spins that write into a buddy box; the other three are
        // stepped by StepBox. The range 0..255 is wider than a channel may allow, so EnterBlack
        // and EnterWhite still check the distance between the ends.
        if (s.style != 0) {
            spin->SetRange32(0, 255);
            spin->SetBuddy(s.edit);
            // Slot 0 is black and slot 1 is white; OnPageMessage tells the spins apart by this
            // index.
            m_levelSpins[s.id == kBlackSpinId ? 0 : 1] = spin;
        }
    }
    // The textEdited signal fires for typing but not for setText, so the page can rewrite its
    // boxes without re-entering these handlers. Code that sets a text and wants its value taken
    // has to call the Enter method itself.
    QObject::connect(m_blackPercentEdit, &QLineEdit::textEdited, this,
                     [this](const QString& t) { EnterBlackPercent(t); });
    QObject::connect(m_whitePercentEdit, &QLineEdit::textEdited, this,
                     [this](const QString& t) { EnterWhitePercent(t); });
    QObject::connect(m_blackEdit, &QLineEdit::textEdited, this, [this](const QString& t) { EnterBlack(t); });
    QObject::connect(m_whiteEdit, &QLineEdit::textEdited, this, [this](const QString& t) { EnterWhite(t); });
    QObject::connect(m_gammaEdit, &QLineEdit::textEdited, this, [this](const QString& t) { EnterGamma(t); });

    auto* menu = MakePageButton(surface, kMenuId, PageString(kMenuTextId), 180, 4, false);
    menu->setGeometry(180, 4, 88, 24);
    for (int i = 0; i < 3; ++i) {
        // The picker ids must stay consecutive, because OnCommand subtracts kBlackPickerId to get
        // the picker number 1 to 3. The buttons land at x 12, 100 and 188.
        m_pickers[i] = MakePageButton(surface, kBlackPickerId + i, PageString(kPickerTextIds[i]), 12 + 88 * i, 234, true);
        m_pickers[i]->setToolTip(QString::fromStdU16String(PageString(kPickerTipIds[i])));
        m_pickers[i]->setFixedWidth(80);
    }
    m_swatchBox = new PickedColourSwatch(
        surface, [this] { return QColor(m_swatch[2], m_swatch[1], m_swatch[0]); }, [this] { return SwatchText(); });
    m_swatchBox->setProperty("controlId", kSwatchId);
    m_swatchBox->setGeometry(12, 264, 256, 20);
    MakePageButton(surface, kResetId, PageString(kLevelsResetTextId), 12, 290, false)
        ->setVisible(GetExtendedControls() != 0);
    m_warning = MakePageButton(surface, kWarningId, PageString(kLevelsWarningTextId), 100, 290, true);
    m_warning->setVisible(GetExtendedControls() != 0);
    WriteChannelTexts();
    ReadTolerance();
    return GetExtendedControls() ? 322 : 290;
}

bool CExposureLevelsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving an edit brings its text into range and takes it.
        if (watched == m_blackEdit) {
            // With white at 200, typing 250 takes 2 and then 25, and refuses 250, so the box and
            // m_black differ. Leaving the box corrects the text to 198, and the call below stores
            // it, since setText alone would not.
            m_blackEdit->setText(CorrectBlack(m_blackEdit->text()));
            EnterBlack(m_blackEdit->text());
        } else if (watched == m_whiteEdit) {
            m_whiteEdit->setText(CorrectWhite(m_whiteEdit->text()));
            EnterWhite(m_whiteEdit->text());
        } else if (watched == m_gammaEdit) {
            m_gammaEdit->setText(CorrectGamma(m_gammaEdit->text()));
            EnterGamma(m_gammaEdit->text());
        } else if (watched == m_blackPercentEdit || watched == m_whitePercentEdit) {
            auto* edit = static_cast<QLineEdit*>(watched);
            edit->setText(CorrectPercent(edit->text()));
            if (edit == m_blackPercentEdit)
                EnterBlackPercent(edit->text());
            else
                EnterWhitePercent(edit->text());
        }
    }
    return CTabFilterPage::eventFilter(watched, event);
}

QString CExposureLevelsDlg::BlackText() const
{
    return QString::number(m_black[Index(m_channel)]);
}

QString CExposureLevelsDlg::WhiteText() const
{
    return QString::number(m_white[Index(m_channel)]);
}

QString CExposureLevelsDlg::GammaText() const
{
    // Width 5 pads 1.0 to five characters and trimming removes the padding, which leaves 1.00.
    // CanApply compares with exactly that text, so the format and the comparison have to change
    // together.
    return QString::asprintf("%5.2f", m_gamma[Index(m_channel)]).trimmed();
}

// Shows the stored values of the current channel in the boxes, the marker and the histogram. The
// pointers are tested because settings can also be changed while the controls do not exist.
void CExposureLevelsDlg::WriteChannelTexts()
{
    if (m_blackEdit)
        m_blackEdit->setText(BlackText());
    if (m_whiteEdit)
        m_whiteEdit->setText(WhiteText());
    if (m_gammaEdit)
        m_gammaEdit->setText(GammaText());
    UpdateDisplay();
}

// Looks up which percentage of the current channel's histogram lies below low and above high.
// Without histogram data it returns false and leaves below and above untouched, so callers test
// the result before using them.
bool CExposureLevelsDlg::Shares(int low, int high, double& below, double& above) const
{
    HistogramSet* set = m_histogram ? m_histogram->GetHistogramSet() : nullptr;
    HistogramRangeStatistics statistics;
    if (!set || !set->HasData() || !set->GetRangeStatistics(Index(m_channel), low, high, statistics))
        return false;
    below = statistics.percentBelow;
    above = statistics.percentAbove;
    return true;
}

QString CExposureLevelsDlg::BlackPercentText() const
{
    double below = 0, above = 0;
    const int c = Index(m_channel);
    return Shares(m_black[c], m_white[c], below, above) ? QString::asprintf("%5.2f", below).trimmed() : QString();
}

QString CExposureLevelsDlg::WhitePercentText() const
{
    double below = 0, above = 0;
    const int c = Index(m_channel);
    return Shares(m_black[c], m_white[c], below, above) ? QString::asprintf("%5.2f", above).trimmed() : QString();
}

void CExposureLevelsDlg::WritePercentTexts()
{
    // A box with the focus is left alone. EnterBlackPercent gets here on each accepted keystroke,
    // and rewriting the box then would replace a half-typed number with the share the histogram
    // really has.
    if (m_blackPercentEdit && !m_blackPercentEdit->hasFocus())
        m_blackPercentEdit->setText(BlackPercentText());
    if (m_whitePercentEdit && !m_whitePercentEdit->hasFocus())
        m_whitePercentEdit->setText(WhitePercentText());
}

bool CExposureLevelsDlg::EnterBlackPercent(const QString& text)
{
    bool ok = false;
    const double x = ReadNumber(text, &ok);
    const int c = Index(m_channel);
    double below = 0, above = 0;
    // The highest black allowed is white - 2, so the share below that level is the largest one
    // that can be entered. The range test is written as a negation so that a NaN, which compares
    // false with everything, is refused too.
    if (!ok || !Shares(m_white[c] - 2, 255, below, above) || !(x >= 0 && x <= below))
        return false;
    // The boxes count in percent and the search in fractions: 0.5 is looked up as 0.005, from the
    // dark end because of the true.
    const int level = m_histogram->GetHistogramSet()->FindLevelForShare(c, x / 100.0, true);
    // White is at least 2 as long as the distance rule holds, so the upper bound is never below 0,
    // as std::clamp requires.
    m_black[c] = std::clamp(level, 0, m_white[c] - 2);
    if (m_blackEdit)
        m_blackEdit->setText(BlackText());
    UpdateDisplay();
    RefreshPreview();
    return true;
}

// Mirrors EnterBlackPercent from the bright end: the largest share is the one above black + 2, the
// search runs with false, and the level found is held between black + 2 and 255. Refused text
// changes nothing.
bool CExposureLevelsDlg::EnterWhitePercent(const QString& text)
{
    bool ok = false;
    const double x = ReadNumber(text, &ok);
    const int c = Index(m_channel);
    double below = 0, above = 0;
    if (!ok || !Shares(0, m_black[c] + 2, below, above) || !(x >= 0 && x <= above))
        return false;
    const int level = m_histogram->GetHistogramSet()->FindLevelForShare(c, x / 100.0, false);
    m_white[c] = std::clamp(level, m_black[c] + 2, 255);
    if (m_whiteEdit)
        m_whiteEdit->setText(WhiteText());
    UpdateDisplay();
    RefreshPreview();
    return true;
}

// Redraws from the stored values but leaves the black, gamma and white boxes alone, so the Enter
// methods can call it without disturbing the text being typed.
void CExposureLevelsDlg::UpdateDisplay()
{
    WritePercentTexts();
    const int c = Index(m_channel);
    if (m_marker)
        m_marker->SetLevels(m_black[c], m_white[c], m_gamma[c]);
    if (m_histogram) {
        HistogramLevels levels;
        levels.gamma = m_gamma[c];
        levels.inputBlack = m_black[c];
        levels.inputWhite = m_white[c];
        // The four flags stand in the order red, green, blue, luminance, which is why the codes
        // are compared as 0, 2, 1, 3.
        m_histogram->SetDisplay(c, c == 0, c == 2, c == 1, c == 3, &levels, 0);
        m_histogram->update();
    }
}

// Changes more than the view: moving between luminance and a colour channel also switches which
// sets RenderFilteredImage applies, so a preview is due although no level has changed.
void CExposureLevelsDlg::SelectChannel(int code)
{
    m_channel = Index(code);
    if (m_channelList) {
        for (int item = 0; item < 4; ++item)
            if (kChannelOfItem[item] == m_channel)
                m_channelList->setCurrentIndex(item);
    }
    WriteChannelTexts();
    RefreshPreview();
}

// Takes the text only if it is a whole number from 0 to white - 2; with white at 255 that is 0 to
// 253. Other text is refused without touching the box, so an unfinished entry can stand until the
// box loses the focus.
bool CExposureLevelsDlg::EnterBlack(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    const int c = Index(m_channel);
    if (!ok || value < 0 || value > m_white[c] - 2)
        return false;
    m_black[c] = value;
    UpdateDisplay();
    RefreshPreview();
    return true;
}

// Accepts black + 2 to 255. Typing 180 over a black of 20 refuses the first digit 1 and then 18,
// and takes only the finished 180, so the old white holds until then.
bool CExposureLevelsDlg::EnterWhite(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    const int c = Index(m_channel);
    if (!ok || value < m_black[c] + 2 || value > 255)
        return false;
    m_white[c] = value;
    UpdateDisplay();
    RefreshPreview();
    return true;
}

bool CExposureLevelsDlg::EnterGamma(const QString& text)
{
    bool ok = false;
    const double value = ReadNumber(text, &ok);
    // Written as a negated range so that a NaN is refused along with numbers outside 0.1 to 10.
    if (!ok || !(value >= 0.1 && value <= 10.0))
        return false;
    m_gamma[Index(m_channel)] = value;
    UpdateDisplay();
    RefreshPreview();
    return true;
}

// Unreadable or empty text counts as 0, because toInt returns 0 when it fails. The result always
// passes EnterBlack, which has the same limit.
QString CExposureLevelsDlg::CorrectBlack(const QString& text) const
{
    const int value = text.trimmed().toInt();
    const int limit = m_white[Index(m_channel)] - 2;
    return QString::number(value > limit ? limit : value < 0 ? 0 : value);
}

// Empty text counts as 0 and so becomes the lowest allowed white: with black at 10 that is 12.
// Anything from 256 up becomes 255.
QString CExposureLevelsDlg::CorrectWhite(const QString& text) const
{
    const int value = text.trimmed().toInt();
    const int limit = m_black[Index(m_channel)] + 2;
    return QString::number(value >= 256 ? 255 : value < limit ? limit : value);
}

// Limits the text to 0 to 100 only. The tighter limit set by the opposite end depends on the
// histogram and is left to the Enter methods, which may still refuse the corrected number.
QString CExposureLevelsDlg::CorrectPercent(const QString& text)
{
    bool ok = false;
    const double value = ReadNumber(text, &ok);
    return QString::asprintf("%5.2f", ok ? std::clamp(value, 0.0, 100.0) : 0.0).trimmed();
}

// Unreadable text becomes the neutral 1.00 and not the nearest limit; readable numbers are held
// within 0.1 to 10, the range EnterGamma takes.
QString CExposureLevelsDlg::CorrectGamma(const QString& text)
{
    bool ok = false;
    const double value = ReadNumber(text, &ok);
    if (!ok)
        return QStringLiteral("1.00");
    return QString::asprintf("%5.2f", std::clamp(value, 0.1, 10.0)).trimmed();
}

// Moves one end or the gamma of the current channel. The ends stop 2 levels apart, so a marker
// dragged past the other stays next to it: with white at 100, black goes no higher than 98.
void CExposureLevelsDlg::OnMarkerMoved(int marker, int level)
{
    const int c = Index(m_channel);
    if (marker == CHistogramMarker::Low) {
        m_black[c] = std::clamp(level, 0, m_white[c] - 2);
    } else if (marker == CHistogramMarker::High) {
        m_white[c] = std::clamp(level, m_black[c] + 2, 255);
    } else if (marker == CHistogramMarker::Mid) {
        // The grey marker stands for a gamma: halfway is 1, next to black 10, next to white 0.1.
        const int b = m_black[c], w = m_white[c];
        // The grey marker travels from black + 1 to white - 1, a distance of white - black - 2.
        // That is 0 when the ends are as close as allowed, and 1 then stands in to avoid a
        // division by zero.
        int d = w - b - 2;
        if (d <= 0)
            d = 1;
        // For black 0 and white 255, d is 253: level 1 gives 10, level 254 gives 0.1, and level
        // 127 gives 10 to the power 0.004, about 1.01.
        const double gamma = std::pow(10.0, 1 - 2.0 * (level - b - 1) / d);
        // Rounding through the text makes the stored gamma the number that the box will show.
        const QString text = QString::asprintf("%5.2f", std::clamp(gamma, 0.1, 10.0));
        m_gamma[c] = static_cast<float>(text.trimmed().toDouble());
    } else {
        return;
    }
    if (m_blackEdit)
        m_blackEdit->setText(BlackText());
    if (m_whiteEdit)
        m_whiteEdit->setText(WhiteText());
    if (m_gammaEdit)
        m_gammaEdit->setText(GammaText());
    if (m_histogram) {
        HistogramLevels levels;
        levels.gamma = m_gamma[c];
        levels.inputBlack = m_black[c];
        levels.inputWhite = m_white[c];
        m_histogram->SetDisplay(c, c == 0, c == 2, c == 1, c == 3, &levels, 0);
    }
    RefreshPreview();
}

// Moves gamma or a share by delta hundredths, so a delta of 5 takes 1.00 to 1.05. The step starts
// from the text in the box, not from the stored value, and a text that is no number counts as 0.
bool CExposureLevelsDlg::StepBox(int spinId, int delta)
{
    const auto number = [](QLineEdit* edit) {
        bool ok = false;
        const double value = edit ? ReadNumber(edit->text(), &ok) : 0.0;
        return ok ? value : 0.0;
    };
    const double step = delta / 100.0;
    if (spinId == kGammaSpinId) {
        const double gamma = number(m_gammaEdit) + step;
        if (gamma < 0.1 || gamma > 10.0)
            return false;
        m_gammaEdit->setText(QString::asprintf("%5.2f", gamma).trimmed());
        return EnterGamma(m_gammaEdit->text());
    }
    const bool black = spinId == kBlackPercentSpinId;
    QLineEdit* edit = black ? m_blackPercentEdit : m_whitePercentEdit;
    if (!edit)
        return false;
    const double share = number(edit) + step;
    const double other = number(black ? m_whitePercentEdit : m_blackPercentEdit);
    // The two shares together must stay below 100, or no levels would be left between black and
    // white: 60 beside 40 is refused.
    if (share < 0 || share + other >= 100 || share > 100)
        return false;
    edit->setText(QString::asprintf("%5.2f", share).trimmed());
    // The level found rarely has exactly the share asked for. If the box does not have the focus,
    // the display update behind this call replaces the stepped number with the share really
    // reached.
    return black ? EnterBlackPercent(edit->text()) : EnterWhitePercent(edit->text());
}

bool CExposureLevelsDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    int spinId = 0, delta = 0;
    // The hundredth spins have no buddy, so their step is worked out here. The message counts as
    // handled even when StepBox refuses the step at a limit.
    if (ReadSpinStep(message, lParam, spinId, delta) &&
        (spinId == kGammaSpinId || spinId == kBlackPercentSpinId || spinId == kWhitePercentSpinId)) {
        StepBox(spinId, delta);
        return true;
    }
    // A level spin has written its step into its box: the box takes it as typed.
    if (const int spin = SteppedSpin(message, lParam, m_levelSpins, 2); spin >= 0) {
        if (spin == 0)
            EnterBlack(m_blackEdit->text());
        else
            EnterWhite(m_whiteEdit->text());
        return true;
    }
    if (message != kHistogramMarkerMoved)
        return false;
    // The marker number is in the low 16 bits and the level in the high 16: 0x00800001 is marker 1
    // at level 128.
    const auto packed = static_cast<DWORD>(lParam);
    OnMarkerMoved(static_cast<int>(packed & 0xFFFF), static_cast<int>((packed >> 16) & 0xFFFF));
    return true;
}

bool CExposureLevelsDlg::OnCommand(int id, int code)
{
    if (id == kMenuId) {
        QMenu menu(this);
        // Each entry carries its own id into RunAutomatic, so kMenuItemIds may be reordered freely
        // as long as the ids stay the ones that method tests for.
        for (int item : kMenuItemIds)
            menu.addAction(QString::fromStdU16String(orquil::pages::PageString(item)), this,
                           [this, item] { RunAutomatic(item); });
        if (QWidget* button = GetDlgItem(kMenuId))
            menu.exec(button->mapToGlobal(button->rect().bottomLeft()));
        return true;
    }
    if (id >= kBlackPickerId && id <= kWhitePickerId) {
        ClickPicker(id - kBlackPickerId + 1);
        return true;
    }
    if (id == kResetId) {
        ResetToDefaults();
        return true;
    }
    if (id == kWarningId) {
        // Nothing is stored here, because PageSwitch reads the button's state at each render.
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

void CExposureLevelsDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        std::int32_t luminance = 0;
        parser.ReadInt(u"Luminance", luminance);
        // Any non-zero value selects luminance. Otherwise the page shows red, which stands for the
        // colour mode as a whole, so the text does not keep which colour channel was open.
        m_channel = luminance ? kLuminance : 0;
        for (const ChannelNames& names : kChannelNames) {
            const int c = names.code;
            std::int32_t black = m_black[c], white = m_white[c];
            double gamma = m_gamma[c];
            parser.ReadInt(names.black, black);
            parser.ReadInt(names.white, white);
            parser.ReadFloat(names.gamma, gamma);
            // A set that cannot be applied as it stands is taken back into range.
            white = std::clamp(white, 2, 255);
            // White is settled first and black gives way to it: a stored black of 200 with white
            // 100 becomes black 98, white 100.
            black = std::clamp(black, 0, white - 2);
            m_black[c] = black;
            m_white[c] = white;
            // std::clamp would let a NaN through, so numbers that are not finite are replaced by
            // 1.0 before the range is applied.
            m_gamma[c] = std::isfinite(gamma) ? std::clamp(gamma, 0.1, 10.0) : 1.0;
        }
        if (m_channelList)
            m_channelList->setCurrentIndex(m_channel == kLuminance ? 0 : 1);
        WriteChannelTexts();
    }
    RefreshPreview();
}

// Writes all four sets whichever channel is shown, so levels of the mode not in use survive in the
// text too.
void CExposureLevelsDlg::GetXMLParameterString(std::u16string& text)
{
    LevelSet sets[4];
    for (int c = 0; c < 4; ++c)
        sets[c] = LevelSet{m_black[c], m_gamma[c], m_white[c]};
    text = LevelsText(m_channel == kLuminance ? 1 : 0, sets, GetViewOption());
}

BOOL CExposureLevelsDlg::StoreParameters(IDefaultConfigListSet& list)
{
    // Two presets change only gamma, to 2.7 and 0.44; the third keeps gamma at 1 and narrows the
    // range to 94..156. They are written in luminance mode, so applying one also switches the page
    // to that channel.
    const LevelSet luminance[] = {{0, 2.7, 255}, {0, 0.44, 255}, {94, 1.0, 156}};
    for (int i = 0; i < 3; ++i) {
        LevelSet sets[4];
        sets[kLuminance] = luminance[i];
        const std::u16string text = LevelsText(1, sets, 0);
        orquil::pages::HandPreset(list, kPresetIds[i], text);
    }
    return TRUE;
}

// Clears all four channels but stays on the current one; ResetToDefaults goes back to luminance
// first and then comes here.
void CExposureLevelsDlg::ResetAfterApply()
{
    for (int c = 0; c < 4; ++c) {
        m_black[c] = 0;
        m_white[c] = 255;
        m_gamma[c] = 1.0;
    }
    WriteChannelTexts();
    RefreshPreview();
}

// Comparing texts makes the test as coarse as the display: a gamma of 1.004 from a preset shows as
// 1.00 and counts as unchanged.
BOOL CExposureLevelsDlg::CanApply()
{
    // Only the shown channel counts, as its three edits show it.
    return BlackText() != QLatin1String("0") || WhiteText() != QLatin1String("255") ||
           GammaText() != QLatin1String("1.00");
}

void CExposureLevelsDlg::ResetToDefaults()
{
    m_channel = kLuminance;
    if (m_channelList)
        m_channelList->setCurrentIndex(0);
    ResetAfterApply();
}

void CExposureLevelsDlg::UpdateHistogram(const CDIBPtr& image)
{
    if (m_histogram && image.IsValid())
        m_histogram->SetImage(image);
}

void CExposureLevelsDlg::OnImageChanged()
{
    CDIBPtr image;
    if (GetHost())
        GetHost()->GetDisplayImage(&image, 0);
    if (image.IsValid() && m_histogram) {
        // The histogram gets a copy, so it does not share the host's display image.
        m_histogram->SetImage(CDIBFactory::Acquire()->CopyDIB(image));
        UpdateDisplay();
    }
}

// The button decides only when the extended controls are shown; without them it is hidden, and the
// host-side view option takes its place.
int CExposureLevelsDlg::PageSwitch() const
{
    if (GetExtendedControls())
        return m_warning && m_warning->isChecked() ? 1 : 0;
    return GetViewOption();
}

BOOL CExposureLevelsDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                             ImagingProgress progress, void* context, RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    CDIBPtr input = source;
    const int format = source->GetPixelFormat();
    // The level functions are handed formats 40, 48 or 72 only: 80 goes to 48, and everything else
    // outside the three goes to 40. Source itself is not changed, since input is a separate
    // pointer.
    if (format == 80)
        input = ConvertDIBPixelFormat(source, 48, nullptr, nullptr, nullptr, 0);
    else if (format != 40 && format != 48 && format != 72)
        input = ConvertDIBPixelFormat(source, 40, nullptr, nullptr, nullptr, 0);
    if (!input.IsValid())
        return FALSE;
    // The warning rule of the exposure pages: previews only, the switch inverted by the key.
    const int warning = request.preview ? ((PageSwitch() != 0) != (request.clippingWarning != 0)) : 0;
    // Decides whether the stored 0..255 levels are widened by Record. It is read from the
    // converted input and not from source, because the conversion may have changed the depth.
    const bool sixteen = input->GetBitCount() == 64;
    CDIBPtr result;
    if (m_channel == kLuminance) {
        result = ApplyLevels(input, Record(m_black[3], m_white[3], m_gamma[3], sixteen), progress, context, warning);
    } else {
        // The sets are passed in the order red, green, blue, hence the indices 0, 2, 1. All three
        // are applied, not just the channel on show.
        result = ApplyLevelsRGB(input, Record(m_black[0], m_white[0], m_gamma[0], sixteen),
                                Record(m_black[2], m_white[2], m_gamma[2], sixteen),
                                Record(m_black[1], m_white[1], m_gamma[1], sixteen), progress, context, warning);
    }
    if (!result.IsValid())
        return FALSE;
    // Output is assigned only after success, so a failed render leaves the caller's image as it
    // was.
    output = result;
    return TRUE;
}

// ---- automatic settings, pickers and the clip tolerance ----

void CExposureLevelsDlg::OnPageActivate()
{
    // The tolerance is kept per user in the registry, so it is read again at each activation in
    // case it was changed since. The histogram is then refilled from the current picture.
    ReadTolerance();
    OnImageChanged();
}

// The inverse of kChannelOfItem; a code that is not in the table falls back to item 0, luminance.
int CExposureLevelsDlg::GetChannelItem() const
{
    for (int item = 0; item < 4; ++item)
        if (kChannelOfItem[item] == m_channel)
            return item;
    return 0;
}

// Handles the entries of the automatic menu. The tolerance entry asks for a clip percentage and
// applies it at once; the other three measure the picture with that percentage at both ends and
// then show the channel they set.
void CExposureLevelsDlg::RunAutomatic(int command)
{
    if (command == kToleranceId) {
        std::optional<double> asked;
        // A function in m_askTolerance takes the place of the dialog. Either way an empty result
        // means cancelled, and neither the tolerance nor the levels change.
        if (m_askTolerance) {
            asked = m_askTolerance(m_tolerance);
        } else {
            CExposureLevelsToleranceDlg dialog(this);
            dialog.SetMaximum(10);
            dialog.SetValue(m_tolerance);
            if (dialog.exec() == QDialog::Accepted)
                asked = dialog.GetValue();
        }
        if (!asked)
            return;
        // Goes through text to get the same two decimals and upper limit of 10 as typed input:
        // 0.126 is kept as 0.13.
        m_tolerance = CorrectTolerance(QString::number(*asked, 'f', 2)).toDouble();
        WriteTolerance();
        // The new tolerance clips the shown channel at both ends at once, as the share boxes do.
        const QString share = QString::asprintf("%5.2f", m_tolerance).trimmed();
        if (m_blackPercentEdit)
            m_blackPercentEdit->setText(share);
        // Black is set first, and EnterWhitePercent then measures its limit from the new black.
        // Both do nothing without histogram data, but the tolerance has been stored by then.
        EnterBlackPercent(share);
        if (m_whitePercentEdit)
            m_whitePercentEdit->setText(share);
        EnterWhitePercent(share);
        WriteChannelTexts();
        return;
    }
    CDIBPtr image;
    if (GetHost())
        GetHost()->GetDisplayImage(&image, 0);
    const bool sixteen = image.IsValid() && image->GetBitCount() == 64;
    // Brings levels of a 16-bit picture down to the page's scale: 65535 gives 255 and 32896 gives
    // 128, while 32895 is cut to 127. Record widens them again for the render.
    const auto scale = [sixteen](int value) { return sixteen ? static_cast<int>(value * 255LL / 65535) : value; };
    if (command == kAutoChannelLevelsId) {
        const Histogram* histogram = GetHost() && image.IsValid() ? GetHost()->GetHistogram(CDIBPtr()) : nullptr;
        int rb = 0, rw = 0, gb = 0, gw = 0, bb = 0, bw = 0;
        if (histogram && FindChannelClipPoints(image->GetHeader(), &rb, &rw, &gb, &gw, &bb, &bw, *histogram,
                                               m_tolerance, m_tolerance, nullptr, nullptr)) {
            const int blacks[3] = {scale(rb), scale(gb), scale(bb)};
            const int whites[3] = {scale(rw), scale(gw), scale(bw)};
            const int codes[3] = {0, 2, 1};
            for (int i = 0; i < 3; ++i) {
                // Black stops at 253 so that white, at least black + 2, still fits below 256. A
                // nearly blank channel measured as 254 and 254 becomes 253 and 255.
                m_black[codes[i]] = std::clamp(blacks[i], 0, 253);
                m_white[codes[i]] = std::clamp(whites[i], m_black[codes[i]] + 2, 255);
                m_gamma[codes[i]] = 1.0;
            }
        }
        // Runs even when nothing was found. Showing red puts the page in colour mode, without
        // which the render would ignore the three sets.
        SelectChannel(0);
    } else if (command == kAutoColorLevelsId) {
        int dr = 0, lr = 0, dg = 0, lg = 0, db = 0, lb = 0;
        if (image.IsValid() && FindShadowHighlightColors(image->GetHeader(), image->GetBits(), &dr, &lr, &dg, &lg, &db,
                                                         &lb, m_tolerance, m_tolerance)) {
            const int blacks[3] = {scale(dr), scale(dg), scale(db)};
            const int whites[3] = {scale(lr), scale(lg), scale(lb)};
            const int codes[3] = {0, 2, 1};
            for (int i = 0; i < 3; ++i) {
                // Only the two ends are set for this command; the gammas of the colour channels
                // keep their values.
                m_black[codes[i]] = std::clamp(blacks[i], 0, 253);
                m_white[codes[i]] = std::clamp(whites[i], m_black[codes[i]] + 2, 255);
            }
        }
        SelectChannel(0);
    } else if (command == kAutoLuminanceLevelsId) {
        const Histogram* histogram = GetHost() && image.IsValid() ? GetHost()->GetHistogram(CDIBPtr()) : nullptr;
        int black = 0, white = 255;
        if (histogram &&
            FindLevelsClipPoints(image, &black, &white, *histogram, m_tolerance, m_tolerance, nullptr, nullptr)) {
            m_black[kLuminance] = std::clamp(scale(black), 0, 253);
            m_white[kLuminance] = std::clamp(scale(white), m_black[kLuminance] + 2, 255);
            m_gamma[kLuminance] = 1.0;
        }
        // Makes luminance the current channel, so the render uses the set just written instead of
        // the colour sets.
        SelectChannel(kLuminance);
    }
}

// Brings the buttons and the host's view tool in line with the picker state. It has to follow each
// change of m_armedPicker or m_activePicker.
void CExposureLevelsDlg::SetPickerButtons()
{
    for (int i = 0; i < 3; ++i)
        if (m_pickers[i])
            m_pickers[i]->setChecked(m_armedPicker == i + 1 || m_activePicker == i + 1);
    if (GetHost())
        if (CEditViewTool* tool = GetHost()->GetViewTool())
            tool->SetMode(PickerToolMode());
}

int CExposureLevelsDlg::PickerToolMode() const
{
    static constexpr int kModes[] = {0, 2, 1, 4}; // none, black point, grey, white point
    // The tool numbers its modes differently from the pickers: grey is picker 2 but mode 1, and
    // white is picker 3 but mode 4. A picker that is only armed gives mode 0.
    return m_activePicker >= 1 && m_activePicker <= 3 ? kModes[m_activePicker] : 0;
}

// The first click on a picker arms it, a second makes it active, and a click on the active one
// clears both states. Only m_activePicker sets the tool mode and lets OnToolNotify take a colour.
void CExposureLevelsDlg::ClickPicker(int picker)
{
    if (picker < 1 || picker > 3)
        return;
    if (picker == m_activePicker) {
        m_activePicker = 0;
        m_armedPicker = 0;
    } else if (m_armedPicker == picker) {
        m_activePicker = picker;
    } else {
        m_armedPicker = picker;
    }
    SetPickerButtons();
    if (m_channelList && picker != 0)
        m_channelList->setFocus();
    RefreshPreview();
}

// Takes a colour from the view tool. Data points to bytes in the order blue, green, red and is
// read only during the call; other kinds of notice, or a colour while no picker is active, are
// ignored.
void CExposureLevelsDlg::OnToolNotify(int kind, void* data)
{
    if (kind != 1 || !data || m_activePicker == 0)
        return;
    const auto* pixel = static_cast<const BYTE*>(data);
    const int B = pixel[0], G = pixel[1], R = pixel[2];
    const int item = GetChannelItem();
    const int target = item == 0 ? m_channel : kChannelOfItem[item];
    const int byChannel = item == 1 ? R : item == 2 ? G : B;
    if (m_activePicker == 1 || m_activePicker == 3) {
        // Luminance weighs the three colours and cuts off the fraction: red 200, green 100, blue
        // 50 give 59 + 60 + 5.5, so 124. A colour channel uses its own byte. The clamps below then
        // keep the distance to the opposite end.
        const int value = item == 0 ? static_cast<int>(G * 0.59 + R * 0.3 + B * 0.11) : byChannel;
        if (m_activePicker == 1)
            m_black[target] = std::clamp(value, 0, m_white[target] - 2);
        else
            m_white[target] = std::clamp(value, m_black[target] + 2, 255);
    } else {
        const int v = item == 0 ? R : byChannel;
        const int b = m_black[target], w = m_white[target];
        int d = w - b - 2;
        if (d == 0)
            d = 1;
        m_gamma[target] = std::clamp(std::pow(10.0, 2.0 * (v - b - 1) / d - 1), 0.1, 10.0);
    }
    m_swatch[0] = pixel[0];
    m_swatch[1] = pixel[1];
    m_swatch[2] = pixel[2];
    // The swatch reads m_swatch only when it paints, so it needs this call to show the new colour.
    if (m_swatchBox)
        m_swatchBox->update();
    WriteChannelTexts();
    RefreshPreview();
}

void CExposureLevelsDlg::ReadTolerance()
{
    // Set first, so that each early return and each rejected value below leaves the default of 0.1
    // in place.
    m_tolerance = 0.1;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kToleranceKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    DWORD type = 0;
    float value = 0;
    // Holds the room available going in and the bytes stored coming out, which is why it is
    // compared again after the query.
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExW(key, kToleranceValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Four bytes of a float in a REG_DWORD; anything else, or a number out of range, is the default.
    if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && std::isfinite(value) && value >= 0 &&
        value <= 10)
        m_tolerance = value;
}

void CExposureLevelsDlg::WriteTolerance() const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kToleranceKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // Narrowed to a float to fit the four bytes that ReadTolerance expects; 0.1 comes back
    // slightly off, which two decimals do not show. If the key cannot be opened, the new tolerance
    // lasts only until the next ReadTolerance.
    const float value = static_cast<float>(m_tolerance);
    RegSetValueExW(key, kToleranceValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// The limit 10 matches the dialog's maximum and the largest value ReadTolerance accepts, so the
// three have to change together.
QString CExposureLevelsDlg::CorrectTolerance(const QString& text)
{
    return QString::asprintf("%5.2f", CExposureLevelsToleranceDlg::CorrectedValue(text, 10)).trimmed();
}
