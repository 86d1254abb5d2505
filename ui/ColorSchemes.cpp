/*
 * Holds one colour table per scheme and hands out entries by number, along with a few colour and
 * rectangle helpers. The tables are filled once, from fixed values and then from a handful of
 * blended ones, and the edit colours are copied from the current scheme's table. Reading a colour
 * does not build the tables: until EnsureSchemeTables has run, directly or through SetColorScheme
 * or IsThemeActiveCached, every entry is 0.
 */
#include "ui/ColorSchemes.h"

#include "core/ColorSchemeIndex.h"
#include "imaging/ClassicRandom.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/EditModeColors.h"

#include <QGuiApplication>

#include <array>
#include <cmath>

namespace {

// The order dark, light, medium has to match the rows of the included value list.
struct FixedEntry {
    int entry;
    std::uint32_t dark;
    std::uint32_t light;
    std::uint32_t medium;
};

constexpr FixedEntry kFixedEntries[] = {
#include "ui/SchemeColorValues.inc"
};

constexpr int kFlagEntry = 286;

std::array<std::array<COLORREF, SchemeEntryCount>, SchemeCount> g_tables{};
bool g_tablesBuilt = false;
BOOL g_themesActive = FALSE;
orquil::ui::SchemeBuildInputs g_inputs;

COLORREF FromRrggbb(std::uint32_t v)
{
    // COLORREF keeps red in the low byte, so the order is turned round: 0x648FB4 becomes
    // 0x00B48F64.
    return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

COLORREF DarkenByGamma(COLORREF c, double gamma)
{
    // A gamma below 1 darkens, while 0 and 255 stay as they are. With 0.65 the channel value 100
    // becomes 60.
    auto ch = [gamma](int v) { return static_cast<BYTE>(255.0 * std::pow(v / 255.0, 1.0 / gamma)); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

bool IsFoolsMorning()
{
    const bool control = g_inputs.controlDown ? g_inputs.controlDown()
                                              : (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    if (!control)
        return false;
    std::tm now{};
    if (g_inputs.localTime) {
        now = g_inputs.localTime();
    } else {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
    }
    // tm_mon counts from 0, so 3 is April: the test holds on 1 April before noon, with Control
    // down.
    return now.tm_hour < 12 && now.tm_mday == 1 && now.tm_mon == 3;
}

void InitSchemeTables()
{
    for (const FixedEntry& e : kFixedEntries) {
        // This entry is a plain value, not a colour, so its bytes are not reordered.
        if (e.entry == kFlagEntry) {
            g_tables[SchemeDark][e.entry] = e.dark;
            g_tables[SchemeLight][e.entry] = e.light;
            g_tables[SchemeMedium][e.entry] = e.medium;
            continue;
        }
        g_tables[SchemeDark][e.entry] = FromRrggbb(e.dark);
        g_tables[SchemeLight][e.entry] = FromRrggbb(e.light);
        g_tables[SchemeMedium][e.entry] = FromRrggbb(e.medium);
    }
    // The computed entries follow the loop so that they replace any fixed value there. Here 200 *
    // 0.8 gives 160 per channel.
    g_tables[SchemeLight][105] = BlendColorRef(RGB(0xC8, 0xC8, 0xC8), RGB(0, 0, 0), 0.8);
    g_tables[SchemeMedium][0] = BlendColorRef(RGB(0xC8, 0xC8, 0xC8), RGB(0, 0, 0), 0.8);
    g_tables[SchemeMedium][190] = BlendColorRef(RGB(0xC0, 0xC0, 0xC0), RGB(0x86, 0x85, 0x85), 0.5);
    g_tables[SchemeDark][105] = BlendColorRef(RGB(0x36, 0x36, 0x36), RGB(0xA1, 0xA1, 0xA1), 0.8);
    g_tables[SchemeDark][27] = DarkenByGamma(RGB(0x64, 0x8F, 0xB4), 0.65);

    ApplySchemeToEditColors();

    if (IsFoolsMorning()) {
        for (auto& table : g_tables) {
            for (COLORREF& entry : table) {
                // Three separate statements fix the order of the draws; as arguments of one call
                // their order would be unspecified.
                const int green = orquil::imaging::Random() % 256;
                const int blue = orquil::imaging::Random() % 256;
                const int red = orquil::imaging::Random() % 256;
                entry = RGB(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
            }
        }
    }
}

} // namespace

COLORREF GetSchemeColor(int entry)
{
    // No range check here: the entry must lie from 0 to SchemeEntryCount - 1. GetSchemeColorOf
    // checks both indexes and answers 0, which is also black.
    return g_tables[GetCurrentColorSchemeIndex()][entry];
}

COLORREF GetSchemeColorOf(int scheme, int entry)
{
    if (scheme < 0 || scheme >= SchemeCount || entry < 0 || entry >= SchemeEntryCount)
        return 0;
    return g_tables[scheme][entry];
}

int GetColorScheme()
{
    return GetCurrentColorSchemeIndex();
}

void SetColorScheme(int scheme)
{
    // The index changes first, since both calls below read the current scheme. The last call is
    // needed when the tables already exist and nothing is built.
    SetCurrentColorSchemeIndex(scheme);
    EnsureSchemeTables();
    ApplySchemeToEditColors();
}

void EnsureSchemeTables()
{
    if (g_tablesBuilt)
        return;
    // No visual-styles library on this platform: the themes-active value stays 0.
    g_themesActive = FALSE;
    InitSchemeTables();
    g_tablesBuilt = true;
}

bool AreSchemeTablesBuilt()
{
    return g_tablesBuilt;
}

BOOL IsThemeActiveCached()
{
    EnsureSchemeTables();
    return g_themesActive;
}

void ApplySchemeToEditColors()
{
    EditModeColors& colors = EditModeColors::Instance();
    const auto& t = g_tables[GetCurrentColorSchemeIndex()];
    const bool dark = GetCurrentColorSchemeIndex() == SchemeDark;
    // Slots are numbered by the order of the calls, so adding or moving one shifts those after it.
    // Entry 190 goes to plain slot 0, entries 186 to 179 of the first loop to 1 to 6, and 184 to
    // 7.
    int brush = 0;
    int plain = 0;
    colors.SetBrushColor(brush++, t[179]);
    colors.SetBrushColor(brush++, t[180]);
    colors.SetColor(plain++, t[190]);
    colors.SetBrushColor(brush++, t[181]);
    colors.SetBrushColor(brush++, t[182]);
    for (int entry : {186, 187, 188, 189, 185, 179})
        colors.SetColor(plain++, t[entry]);
    colors.SetBrushColor(brush++, t[183]);
    colors.SetColor(plain++, t[184]);
    colors.SetBrushColor(brush++, t[dark ? 156 : 155]);
    colors.SetDarkScheme(dark);
    for (int entry : {98, 99, 173, 175, 174, 176, 0, 177, 178, 287, 192, 191, 193, 194})
        colors.SetColor(plain++, t[entry]);
}

COLORREF BlendColorRef(COLORREF a, COLORREF b, double weight)
{
    // The weight is the share of the first colour, from 0 to 1, and fractions are cut off: 54 and
    // 161 at 0.8 give 75.4, stored as 75.
    auto ch = [weight](int ca, int cb) { return static_cast<BYTE>(cb * (1.0 - weight) + ca * weight); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

COLORREF OffsetColorRef(COLORREF color, int amount)
{
    const auto channel = [amount](unsigned value) {
        // The wide signed sum cannot overflow or wrap before it is clamped: 250 + 10 gives 255,
        // and 5 - 10 gives 0.
        const long long sum = static_cast<long long>(value) + amount;
        return static_cast<BYTE>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
    };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

void DrawFrameRect(CDC* dc, const RECT& r, COLORREF color)
{
    FillSolidRect(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
    // Right and bottom lie just outside the rectangle, so the frame stays within it: with a bottom
    // of 5 the lowest line is row 4.
    FillSolidRect(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
    FillSolidRect(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
    FillSolidRect(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

void FillRectOpaque(CDC* dc, const RECT& rect, COLORREF color)
{
    FillSolidRect(dc, rect, color);
}

namespace orquil::ui {

void SetSchemeBuildInputs(SchemeBuildInputs inputs)
{
    // The inputs are read only while the tables are built, so they must be set before that or be
    // followed by a reset.
    g_inputs = std::move(inputs);
}

void ResetSchemeTablesForTest()
{
    g_tablesBuilt = false;
    g_tables = {};
}

} // namespace orquil::ui
