/*
 * Two colours, the light and the tint, are the state that all of this code keeps up to date, and
 * the picture is corrected against each in turn by one colour cast filter run twice. Slider
 * reports, list choices, light sources, a picked pixel, the automatic button and a stored text all
 * end by setting those colours and asking for a new preview. Most paths go through Refresh, which
 * derives the light from the temperature slider; a stored text instead sets its own light colour
 * and keeps the sliders from replacing it. A quiet flag swallows slider reports while several
 * values change together. The automatic button depends on a render having measured the picture's
 * light first.
 */
#include "edit/pages/TemperaturePage.h"

#include "edit/pages/ColorPages.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/adjust/CColorCast.h"
#include "imaging/filters/effects/CAutoColor.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <string>

namespace {

using orquil::pages::PageString;

constexpr int kTemperatureTitleId = 29466;
constexpr int kTemperatureCaptionId = 29467;
constexpr int kTintCaptionId = 29468;
constexpr int kSwatchPrefixId = 29469;
constexpr int kWhiteNameIds[] = {29470, 29471, 29472, 29473, 29474, 29475, 29476};
constexpr int kGammaNameIds[] = {29477, 29478, 29479};
constexpr int kTemperaturePresetNameId = 28929;
constexpr int kTemperatureResetTextId = 28904;
constexpr int kTemperatureAutoTextId = 28921;

/// The swatch: the light colour through the tint, and in its corner what the correction makes of it.
class CTemperatureSwatch : public QWidget {
public:
    // The page is borrowed, not owned, and is read at paint time, so a plain update() is enough to
    // show new colours.
    CTemperatureSwatch(QWidget* parent, const CColorTemperatureDlg* page) : QWidget(parent), m_page(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto toQ = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
        const COLORREF swatch = m_page->GetSwatchColor();
        painter.fillRect(rect(), toQ(swatch));
        // The correction sees the same strength the render uses, so the triangle previews what the
        // filter does to a neutral lit this way.
        const QColor corrected = toQ(CColorCastDlg::CorrectedColor(swatch, m_page->GetStrength()));
        painter.setPen(corrected);
        painter.setBrush(corrected);
        // The three corners cover the lower right half; the upper left half keeps the uncorrected
        // colour for comparison.
        painter.drawPolygon(QPolygon({rect().bottomLeft(), rect().topRight(), rect().bottomRight()}));
    }

private:
    const CColorTemperatureDlg* m_page;
};

// Widens char by char, which is right for ASCII only; it is used here for the digits of
// std::to_string.
std::u16string TemperatureAscii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

// The row order is also the order of the light source list, so a list index is used directly as a
// row index. Row 0 has a second role: it is the fallback of RunAutomatic, and index 0 is what
// m_lightSource returns to when a slider is moved by hand.
const std::array<CColorTemperatureDlg::LightSource, 7>& CColorTemperatureDlg::LightSources()
{
    static const std::array<LightSource, 7> rows = {{{u"Raw", 4920, 5},
                                                     {u"Daylight", 5500, 10},
                                                     {u"Cloudy", 6500, 10},
                                                     {u"Shade", 7500, 10},
                                                     {u"Tungsten", 2850, 0},
                                                     {u"Florescent", 3800, 21},
                                                     {u"Flash", 5500, 0}}};
    return rows;
}

// The bytes come back in the order of m_light and m_tintColor, blue first, so the result can be
// assigned to the member as it is.
std::array<BYTE, 3> CColorTemperatureDlg::TintColor(int tint)
{
    const RGBTRIPLE c = ColorShiftToSwatch(tint);
    return {c.rgbtBlue, c.rgbtGreen, c.rgbtRed};
}

// The sliders hold values before their windows exist, so a page without controls can still be
// configured and rendered. The model's ranges are the same as those of the two sliders and of the
// clamps in SetXMLParameterString; change them together.
CColorTemperatureDlg::CColorTemperatureDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_strength.SetValue(100);
    m_temperature.SetValue(3000);
    m_tint.SetValue(0);
    m_model.SetRanges(1000, 50000, -150, 150);
}

BOOL CColorTemperatureDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x00020107, 7);
}

std::u16string CColorTemperatureDlg::GetPageTitle() const
{
    return PageString(kTemperatureTitleId);
}

void CColorTemperatureDlg::OnPageActivate()
{
    AskForColourPicker(3);
}

// The colour picker asked for on activation is closed before the base class takes the page down.
void CColorTemperatureDlg::OnPageDeactivate()
{
    CloseColourPicker();
    CTabFilterPage::OnPageDeactivate();
}

// Lays the controls out from top to bottom with y as the running position and returns the height
// used. The values and list indices already held by the page are carried into the new controls
// rather than reset.
int CColorTemperatureDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    auto slider = [&](CSafeFancySlider& s, int id, int caption, int minimum, int maximum) {
        // The value is read before the control is made and written back afterwards, so that
        // creation with a start value of 0 does not lose the setting.
        const int value = s.GetValue();
        CFancySlider* control = orquil::pages::MakeCaptionedSlider(s, surface, id, y, caption, minimum, maximum, 0);
        s.SetValue(value);
        y = control->geometry().bottom() + 6;
    };
    {
        const int value = m_strength.GetValue();
        CFancySlider* control = m_strength.Create(surface, kStrengthId, 7, y, u"", 0, 100, 0);
        FitSlider(control);
        m_strength.SetValue(value);
        y = control->geometry().bottom() + 6;
    }
    slider(m_temperature, kTemperatureId, kTemperatureCaptionId, 1000, 50000);
    slider(m_tint, kTintId, kTintCaptionId, -150, 150);

    // The colour system the model works in: primaries, reference white and transfer curve.
    struct ComboRow {
        int id;
        int* index;
        std::vector<std::u16string> items;
    };
    std::vector<std::u16string> primaries;
    {
        // A scratch table is stepped through the colour systems just to read their names, which
        // leaves m_model's own system untouched. The position in this list is the number later
        // handed to SetColorSystem.
        CIEObserverTable names;
        for (int i = 0; i <= 8; ++i) {
            names.SetColorSystem(i, -1, 0);
            primaries.emplace_back(names.GetColorSystem().name);
        }
    }
    std::vector<std::u16string> whites, gammas, sources;
    for (int id : kWhiteNameIds)
        whites.push_back(PageString(id));
    for (int id : kGammaNameIds)
        gammas.push_back(PageString(id));
    for (const LightSource& row : LightSources())
        sources.emplace_back(row.name);
    // The order fixes the slots of m_combos: ShowLightSource relies on slot 0 being the light
    // source, and Reset on slots 1 to 3 being primaries, white and transfer curve.
    ComboRow rows[] = {{kLightSourceId, &m_lightSource, sources},
                       {kPrimariesId, &m_primaries, primaries},
                       {kWhiteId, &m_white, whites},
                       {kGammaId, &m_gamma, gammas}};
    int column = 0;
    for (ComboRow& row : rows) {
        auto* combo = new QComboBox(surface);
        combo->setProperty("controlId", row.id);
        for (const std::u16string& item : row.items)
            combo->addItem(QString::fromStdU16String(item));
        combo->setCurrentIndex(*row.index);
        // Two lists to a row: slot 3, for example, gets x = 7 + 130 = 137 and lies 28 below y.
        combo->setGeometry(7 + (column % 2) * 130, y + (column / 2) * 28, 124, 24);
        // The id is copied because the lambda outlives the local rows array.
        const int id = row.id;
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // the page can move the lists itself without coming back here. It also comes when the same
        // item is chosen again, which lets a light source be applied anew after the sliders have
        // moved.
        QObject::connect(combo, &QComboBox::activated, this, [this, id](int item) {
            if (id == kLightSourceId) {
                SelectLightSource(item);
                // The conditional picks the member itself, not a copy, so the assignment lands in
                // the chosen index.
                return;
            }
            (id == kPrimariesId ? m_primaries : id == kWhiteId ? m_white : m_gamma) = item;
            Refresh(0);
        });
        m_combos[column] = combo;
        ++column;
    }
    y += 60;
    m_swatch = new CTemperatureSwatch(surface, this);
    m_swatch->setProperty("controlId", kSwatchId);
    m_swatch->setGeometry(7, y, 60, 40);
    m_captionPrefix = PageString(kSwatchPrefixId);
    m_label = new QLabel(surface);
    m_label->setGeometry(74, y + 10, 180, 20);
    MakePageButton(surface, kResetId, PageString(kTemperatureResetTextId), 7, y + 48, false);
    MakePageButton(surface, kAutomaticId, PageString(kTemperatureAutoTextId), 100, y + 48, false);
    // The swatch and label exist from here on, so the state can be shown; ShowLightSource skips
    // whatever has not been created.
    RefreshPreview();
    ShowLightSource();
    return y + 82;
}

// Has to run before each question to the model, because the list handlers only store indices.
// Refresh, RunAutomatic and OnToolNotify all call it first.
void CColorTemperatureDlg::PassModelSettings()
{
    // Index 0 of the transfer list keeps the primaries' own curve.
    m_model.SetColorSystem(m_primaries, m_white, m_gamma);
}

// Restores the previous flag instead of clearing it, so a call made while reports are already
// silenced does not switch them on again.
void CColorTemperatureDlg::SetSliderQuietly(CSafeFancySlider& slider, int value)
{
    const int quiet = m_quiet;
    m_quiet = 1;
    slider.SetValue(value);
    m_quiet = quiet;
}

// Brings the list, swatch and label in line with the state. The null checks let it run on a page
// whose controls were never built.
void CColorTemperatureDlg::ShowLightSource()
{
    if (m_combos[0]) {
        const QSignalBlocker quiet(m_combos[0]);
        m_combos[0]->setCurrentIndex(m_lightSource);
    }
    if (m_swatch)
        m_swatch->update();
    if (m_label) {
        const COLORREF c = GetSwatchColor();
        m_label->setText(QString::fromStdU16String(m_captionPrefix + u" " + TemperatureAscii(std::to_string(GetRValue(c))) + u"," +
                                                   TemperatureAscii(std::to_string(GetGValue(c))) + u"," +
                                                   TemperatureAscii(std::to_string(GetBValue(c)))));
    }
}

// Strength changes neither colour, so its report only redraws. Any other id recomputes the light
// from the temperature slider, which also replaces a light colour that came from a stored text.
// The tint colour follows only for the tint's own id, so a change of colour system leaves it as it
// is.
void CColorTemperatureDlg::Refresh(int id)
{
    if (id != kStrengthId) {
        PassModelSettings();
        const COLORREF light = m_model.TemperatureToColor(m_temperature.GetValue());
        // RGB values are turned into the blue, green, red order of the member.
        m_light = {GetBValue(light), GetGValue(light), GetRValue(light)};
        if (id == kTemperatureId || id == kTintId)
            m_lightSource = 0;
        if (id == kTintId)
            m_tintColor = TintColor(m_tint.GetValue());
    }
    RefreshPreview();
    ShowLightSource();
}

// A report names its slider either by window in wParam or, with wParam 0, by control id in lParam,
// as MoveSlider sends it. A window that matches none of the three sliders counts as id 0. In quiet
// mode the message is still reported as handled, so the base class does not act on it either.
bool CColorTemperatureDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        if (m_quiet)
            return true;
        const void* window = reinterpret_cast<const void*>(wParam);
        int id = window ? 0 : static_cast<int>(lParam);
        if (m_strength.IsSlider(window))
            id = kStrengthId;
        else if (m_temperature.IsSlider(window))
            id = kTemperatureId;
        else if (m_tint.IsSlider(window))
            id = kTintId;
        Refresh(id);
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

bool CColorTemperatureDlg::OnCommand(int id, int code)
{
    if (id == kResetId) {
        Reset();
        return true;
    }
    if (id == kAutomaticId) {
        RunAutomatic();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

// An id other than strength or temperature means the tint. The report is sent directly, so the
// colours are up to date on return, unless the quiet flag is set, in which case the report is
// dropped.
void CColorTemperatureDlg::MoveSlider(int id, int value)
{
    CSafeFancySlider* slider = id == kStrengthId ? &m_strength : id == kTemperatureId ? &m_temperature : &m_tint;
    slider->SetValue(value);
    OnPageMessage(kPageSliderChanged, 0, id);
}

// Going from Daylight (5500, 10) to Flash (5500, 0) moves only the tint slider, since the
// temperature already matches.
void CColorTemperatureDlg::SelectLightSource(int index)
{
    const auto& rows = LightSources();
    // An index outside the table is pulled to its nearest end: -1 gives row 0 and 9 gives row 6.
    const auto& row = rows[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(rows.size()) - 1))];
    const bool same = m_temperature.GetValue() == row.temperature && m_tint.GetValue() == row.tint;
    // Each slider reports its change as the user's; the same values report nothing, so the
    // colours are refreshed here.
    if (m_temperature.GetValue() != row.temperature)
        MoveSlider(kTemperatureId, row.temperature);
    if (m_tint.GetValue() != row.tint)
        MoveSlider(kTintId, row.tint);
    if (same)
        Refresh(0);
    // Must come after the slider moves: each of their reports passes through Refresh, which sets
    // the index back to 0.
    m_lightSource = std::clamp(index, 0, static_cast<int>(rows.size()) - 1);
    ShowLightSource();
}

// The sliders move in quiet mode so that no report computes colours from a mixture of old and new
// settings.
void CColorTemperatureDlg::Reset()
{
    m_light = {255, 255, 255};
    m_tintColor = {255, 255, 255};
    m_quiet = 1;
    m_strength.SetValue(100);
    m_temperature.SetValue(3000);
    m_tint.SetValue(0);
    m_primaries = 4;
    m_white = 2;
    m_gamma = 2;
    m_lightSource = 0;
    // Slots 1 to 3 get the same indices as the members above. Slot 0 is left to ShowLightSource,
    // which Refresh calls.
    for (int i = 1; i < 4; ++i)
        if (m_combos[i]) {
            const QSignalBlocker quiet(m_combos[i]);
            m_combos[i]->setCurrentIndex(i == 1 ? 4 : 2);
        }
    m_quiet = 0;
    // Id 0 recomputes the light for 3000 kelvin and leaves the tint colour at the white set above.
    Refresh(0);
    RefreshPreview();
}

void CColorTemperatureDlg::ResetToDefaults()
{
    Reset();
}

// Works from the light a render measured, so before the first successful measurement it changes
// nothing.
void CColorTemperatureDlg::RunAutomatic()
{
    if (!HasIlluminant())
        return;
    m_quiet = 1;
    m_lightSource = 0;
    PassModelSettings();
    int temperature = 0, tint = 0;
    m_model.FindTemperatureAndTint(m_illuminant[0], m_illuminant[1], m_illuminant[2], &temperature, &tint);
    // A corner of the search box explains nothing: take the camera's own light instead.
    if ((temperature <= 1000 || temperature >= 50000) && (tint <= -150 || tint >= 150)) {
        // Both values must be at a limit for this. A result of 1000 and 20 is kept, while 1000 and
        // -150 becomes 4920 and 5.
        temperature = LightSources()[0].temperature;
        tint = LightSources()[0].tint;
    }
    m_temperature.SetValue(temperature);
    m_tint.SetValue(tint);
    m_quiet = 0;
    // The slider reports were silenced, so the colours are brought up to date by hand: the light
    // from the temperature, then the tint colour.
    Refresh(kTemperatureId);
    Refresh(kTintId);
    RefreshPreview();
}

// Other kinds and a missing pixel are ignored. The quiet flag stays set across both refreshes, so
// the sliders cannot start a further one while the found values are being put in.
void CColorTemperatureDlg::OnToolNotify(int kind, void* data)
{
    if (kind != 1 || !data)
        return;
    const auto* pixel = static_cast<const BYTE*>(data);
    // Holds the picked colour only until the first Refresh below, which replaces it with the
    // model's colour for the temperature found.
    m_light = {pixel[0], pixel[1], pixel[2]};
    m_lightSource = 0;
    m_quiet = 1;
    m_tint.SetValue(0);
    PassModelSettings();
    int temperature = 0, tint = 0;
    m_model.FindTemperatureAndTintOfPixel(pixel, &temperature, &tint);
    m_temperature.SetValue(temperature);
    m_tint.SetValue(tint);
    Refresh(kTemperatureId);
    Refresh(kTintId);
    m_quiet = 0;
    RefreshPreview();
}

COLORREF CColorTemperatureDlg::GetLightColor() const
{
    return RGB(m_light[2], m_light[1], m_light[0]);
}

COLORREF CColorTemperatureDlg::GetTintColor() const
{
    return RGB(m_tintColor[2], m_tintColor[1], m_tintColor[0]);
}

// Multiplies the light by the gains a cast of the tint colour yields at the current strength, so
// the strength slider changes the swatch even though it changes neither stored colour.
COLORREF CColorTemperatureDlg::GetSwatchColor() const
{
    float red = 1, green = 1, blue = 1;
    CastColorGains(RGBQUAD{m_tintColor[0], m_tintColor[1], m_tintColor[2], 0}, m_strength.GetValue(), &red, &green,
                   &blue);
    const auto channel = [](int light, float gain) {
        // The product is cut to a whole number and then limited: 101 * 0.5 gives 50, and 200 * 1.5
        // gives 255.
        return static_cast<BYTE>(std::clamp(static_cast<int>(light * gain), 0, 255));
    };
    return RGB(channel(m_light[2], red), channel(m_light[1], green), channel(m_light[0], blue));
}

// The second pass works on the result of the first, and output is assigned only when both have
// succeeded, so a failure leaves the caller's picture alone.
BOOL CColorTemperatureDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                               ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    // Measured on the uncorrected source, and only once until OnImageChanged clears it. If the
    // estimate fails the value stays negative and the next render tries again.
    if (!HasIlluminant()) {
        float r = 0, g = 0, b = 0;
        if (EstimateWhitePoint(source, &r, &g, &b))
            m_illuminant = {r, g, b};
    }
    CColorCastParams params;
    params.Strength = m_strength.GetValue();
    params.Color = RGBQUAD{m_light[0], m_light[1], m_light[2], 0};
    params.progress = progress;
    params.progressUser = context;
    CColorCast filter;
    CDIBPtr first;
    first = filter.Apply(first, source, params);
    if (!first.IsValid())
        return FALSE;
    // Only the colour changes for the second pass; the strength and the progress callback are
    // shared by both.
    params.Color = RGBQUAD{m_tintColor[0], m_tintColor[1], m_tintColor[2], 0};
    CDIBPtr second;
    second = filter.Apply(second, first, params);
    if (!second.IsValid())
        return FALSE;
    output = second;
    return TRUE;
}

// Color is the light as a COLORREF, red in the low byte: red 255, green 180, blue 107 is written
// as 7058687. It is stored beside the temperature because reading it back uses this colour and not
// the model.
void CColorTemperatureDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ColorTemperature");
    parser.WriteInt(u"Strength", m_strength.GetValue());
    parser.WriteInt(u"Temperature", m_temperature.GetValue());
    parser.WriteInt(u"Color", static_cast<std::int32_t>(GetLightColor()));
    parser.WriteInt(u"Tint", m_tint.GetValue());
    parser.Write(text);
}

// A text that does not parse leaves the settings as they are, and the preview is refreshed in
// either case. A text without a temperature keeps the slider where it stands.
void CColorTemperatureDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        using orquil::pages::ReadIntOr;
        m_strength.SetValue(std::clamp(ReadIntOr(parser, u"Strength", 0), 0, 100));
        const auto bits = static_cast<std::uint32_t>(ReadIntOr(parser, u"Color", 0));
        // Undoes the packing of GetLightColor, so blue comes from bits 16 to 23: 7058687 gives
        // 107, 180, 255.
        m_light = {static_cast<BYTE>((bits >> 16) & 0xFF), static_cast<BYTE>((bits >> 8) & 0xFF),
                   static_cast<BYTE>(bits & 0xFF)};
        const int tint = std::clamp(ReadIntOr(parser, u"Tint", 0), -150, 150);
        // Has to be quiet: a report would run Refresh, which would overwrite the stored light with
        // one computed from the temperature slider.
        SetSliderQuietly(m_tint, tint);
        m_tintColor = TintColor(tint);
        // The slider shows the stored temperature; the light colour stays the stored one.
        std::int32_t temperature = 0;
        if (parser.ReadInt(u"Temperature", temperature))
            SetSliderQuietly(m_temperature, std::clamp(temperature, 1000, 50000));
        ShowLightSource();
    }
    RefreshPreview();
}

BOOL CColorTemperatureDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ColorTemperature");
    parser.WriteInt(u"Strength", 90);
    // Read back by SetXMLParameterString, 65280 is 0x00FF00, a light with green 255 and no red or
    // blue.
    parser.WriteInt(u"Color", 65280);
    parser.WriteInt(u"Temperature", 2);
    orquil::pages::HandPreset(list, kTemperaturePresetNameId, parser);
    return TRUE;
}
