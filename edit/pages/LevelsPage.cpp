#include "edit/pages/LevelsPage.h"

#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ToneOperations.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/HistogramDisplay.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLevelsTitleId = 26631;
constexpr int kLevelsDescriptionId = 26751;
constexpr int kChannelTextIds[] = {26696, 26697, 26698, 26699};
constexpr int kChannelOfItem[] = {3, 0, 2, 1};
constexpr int kPresetIds[] = {26671, 26672, 26673};
constexpr int kBlackLabelId = 28909;
constexpr int kGammaLabelId = 28910;
constexpr int kWhiteLabelId = 28911;
constexpr int kLevelsResetTextId = 28904;
constexpr int kLevelsWarningTextId = 28905;

struct LevelSet {
    int black = 0;
    double gamma = 1.0;
    int white = 255;
};

// Parameter names of the channel sets, in the order they are written.
struct ChannelNames {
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

double ReadNumber(const QString& text, bool* ok)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return number.toDouble(ok);
}

LevelsSettings Record(int black, int white, double gamma, bool sixteen)
{
    LevelsSettings record;
    record.black = sixteen ? static_cast<int>(black * 257 + 0.5) : black;
    record.white = sixteen ? static_cast<int>(white * 257 + 0.5) : white;
    record.gamma = gamma;
    return record;
}

} // namespace

CExposureLevelsDlg::CExposureLevelsDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

BOOL CExposureLevelsDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x20047;
    info.kind = 4421;
    const std::u16string title = GetPageTitle();
    const std::size_t count = std::min<std::size_t>(title.size(), 255);
    std::copy_n(title.begin(), count, info.title);
    info.title[count] = 0;
    return TRUE;
}

std::u16string CExposureLevelsDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kLevelsTitleId);
}

std::u16string CExposureLevelsDlg::GetPageDescription() const
{
    return orquil::pages::PageString(kLevelsDescriptionId);
}

int CExposureLevelsDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    m_channelList = new QComboBox(surface);
    m_channelList->setProperty("controlId", kChannelId);
    for (int id : kChannelTextIds)
        m_channelList->addItem(QString::fromStdU16String(PageString(id)));
    m_channelList->setGeometry(12, 4, 160, 24);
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
    QObject::connect(m_blackEdit, &QLineEdit::textEdited, this, [this](const QString& t) { EnterBlack(t); });
    QObject::connect(m_whiteEdit, &QLineEdit::textEdited, this, [this](const QString& t) { EnterWhite(t); });
    QObject::connect(m_gammaEdit, &QLineEdit::textEdited, this, [this](const QString& t) { EnterGamma(t); });

    MakePageButton(surface, kResetId, PageString(kLevelsResetTextId), 12, 208, false)
        ->setVisible(GetExtendedControls() != 0);
    m_warning = MakePageButton(surface, kWarningId, PageString(kLevelsWarningTextId), 100, 208, true);
    m_warning->setVisible(GetExtendedControls() != 0);
    WriteChannelTexts();
    return GetExtendedControls() ? 240 : 206;
}

bool CExposureLevelsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving an edit brings its text into range and takes it.
        if (watched == m_blackEdit) {
            m_blackEdit->setText(CorrectBlack(m_blackEdit->text()));
            EnterBlack(m_blackEdit->text());
        } else if (watched == m_whiteEdit) {
            m_whiteEdit->setText(CorrectWhite(m_whiteEdit->text()));
            EnterWhite(m_whiteEdit->text());
        } else if (watched == m_gammaEdit) {
            m_gammaEdit->setText(CorrectGamma(m_gammaEdit->text()));
            EnterGamma(m_gammaEdit->text());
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
    return QString::asprintf("%5.2f", m_gamma[Index(m_channel)]).trimmed();
}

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

void CExposureLevelsDlg::UpdateDisplay()
{
    const int c = Index(m_channel);
    if (m_marker)
        m_marker->SetLevels(m_black[c], m_white[c], m_gamma[c]);
    if (m_histogram) {
        HistogramLevels levels;
        levels.gamma = m_gamma[c];
        levels.inputBlack = m_black[c];
        levels.inputWhite = m_white[c];
        m_histogram->SetDisplay(c, c == 0, c == 2, c == 1, c == 3, &levels, 0);
        m_histogram->update();
    }
}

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
    if (!ok || !(value >= 0.1 && value <= 10.0))
        return false;
    m_gamma[Index(m_channel)] = value;
    UpdateDisplay();
    RefreshPreview();
    return true;
}

QString CExposureLevelsDlg::CorrectBlack(const QString& text) const
{
    const int value = text.trimmed().toInt();
    const int limit = m_white[Index(m_channel)] - 2;
    return QString::number(value > limit ? limit : value < 0 ? 0 : value);
}

QString CExposureLevelsDlg::CorrectWhite(const QString& text) const
{
    const int value = text.trimmed().toInt();
    const int limit = m_black[Index(m_channel)] + 2;
    return QString::number(value >= 256 ? 255 : value < limit ? limit : value);
}

QString CExposureLevelsDlg::CorrectGamma(const QString& text)
{
    bool ok = false;
    const double value = ReadNumber(text, &ok);
    if (!ok)
        return QStringLiteral("1.00");
    return QString::asprintf("%5.2f", std::clamp(value, 0.1, 10.0)).trimmed();
}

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
        int d = w - b - 2;
        if (d <= 0)
            d = 1;
        const double gamma = std::pow(10.0, 1 - 2.0 * (level - b - 1) / d);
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

bool CExposureLevelsDlg::OnPageMessage(UINT message, WPARAM, LPARAM lParam)
{
    if (message != kHistogramMarkerMoved)
        return false;
    const auto packed = static_cast<DWORD>(lParam);
    OnMarkerMoved(static_cast<int>(packed & 0xFFFF), static_cast<int>((packed >> 16) & 0xFFFF));
    return true;
}

bool CExposureLevelsDlg::OnCommand(int id, int code)
{
    if (id == kResetId) {
        ResetToDefaults();
        return true;
    }
    if (id == kWarningId) {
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
            black = std::clamp(black, 0, white - 2);
            m_black[c] = black;
            m_white[c] = white;
            m_gamma[c] = std::isfinite(gamma) ? std::clamp(gamma, 0.1, 10.0) : 1.0;
        }
        if (m_channelList)
            m_channelList->setCurrentIndex(m_channel == kLuminance ? 0 : 1);
        WriteChannelTexts();
    }
    RefreshPreview();
}

void CExposureLevelsDlg::GetXMLParameterString(std::u16string& text)
{
    LevelSet sets[4];
    for (int c = 0; c < 4; ++c)
        sets[c] = LevelSet{m_black[c], m_gamma[c], m_white[c]};
    text = LevelsText(m_channel == kLuminance ? 1 : 0, sets, GetViewOption());
}

BOOL CExposureLevelsDlg::StoreParameters(IDefaultConfigListSet& list)
{
    const LevelSet luminance[] = {{0, 2.7, 255}, {0, 0.44, 255}, {94, 1.0, 156}};
    for (int i = 0; i < 3; ++i) {
        LevelSet sets[4];
        sets[kLuminance] = luminance[i];
        const std::u16string text = LevelsText(1, sets, 0);
        list.AddDefaultConfig(orquil::pages::PageString(kPresetIds[i]), static_cast<int>((text.size() + 1) * 2),
                              text);
    }
    return TRUE;
}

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
        m_histogram->SetImage(CDIBFactory::Acquire()->CopyDIB(image));
        UpdateDisplay();
    }
}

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
    if (format == 80)
        input = ConvertDIBPixelFormat(source, 48, nullptr, nullptr, nullptr, 0);
    else if (format != 40 && format != 48 && format != 72)
        input = ConvertDIBPixelFormat(source, 40, nullptr, nullptr, nullptr, 0);
    if (!input.IsValid())
        return FALSE;
    // The warning rule of the exposure pages: previews only, the switch inverted by the key.
    const int warning = request.preview ? ((PageSwitch() != 0) != (request.clippingWarning != 0)) : 0;
    const bool sixteen = input->GetBitCount() == 64;
    CDIBPtr result;
    if (m_channel == kLuminance) {
        result = ApplyLevels(input, Record(m_black[3], m_white[3], m_gamma[3], sixteen), progress, context, warning);
    } else {
        result = ApplyLevelsRGB(input, Record(m_black[0], m_white[0], m_gamma[0], sixteen),
                                Record(m_black[2], m_white[2], m_gamma[2], sixteen),
                                Record(m_black[1], m_white[1], m_gamma[1], sixteen), progress, context, warning);
    }
    if (!result.IsValid())
        return FALSE;
    output = result;
    return TRUE;
}
