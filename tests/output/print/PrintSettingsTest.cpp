#include "output/print/PrintFormats.h"
#include "output/print/PrintSettings.h"

#include "core/RegistrySettings.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <vector>

namespace print_settings_test {

using namespace orquil::print;

const std::u16string kKey = u"Software\\PrintSettingsTest\\PrintOptions";

struct Stored {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

Stored Read(const std::u16string& key, const char16_t* name)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    Stored stored;
    DWORD size = 0;
    if (settings.ReadTyped(name, &stored.type, nullptr, &size) != ERROR_SUCCESS)
        return stored;
    stored.bytes.resize(size);
    settings.ReadTyped(name, &stored.type, stored.bytes.data(), &size);
    stored.bytes.resize(size);
    return stored;
}

std::u16string ReadText(const std::u16string& key, const char16_t* name)
{
    const Stored stored = Read(key, name);
    std::u16string text(stored.bytes.size() / 2, u'\0');
    std::memcpy(text.data(), stored.bytes.data(), text.size() * 2);
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

void Write(const std::u16string& key, const char16_t* name, const void* data, DWORD size, DWORD type)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    ASSERT_EQ(settings.WriteValue(name, data, size, type), ERROR_SUCCESS);
}

void WriteText(const std::u16string& key, const char16_t* name, const std::u16string& text)
{
    Write(key, name, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2), REG_SZ);
}

class PrintSettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PrintSettingsTest");
    }
    void TearDown() override { RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PrintSettingsTest"); }
};

TEST_F(PrintSettingsStore, FullPageRoundTripsByteForByteWithPointFloatsInACommaLocale)
{
    // The user's locale writes decimal commas; the store must not.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    FullPageSettings s;
    s.marginLeft = 0.25f;
    s.gamma = 2.2f;
    s.nSize = 3;
    s.fIsAutoRotate = 1;
    s.strHdrText = u"Holiday [Page]";
    s.clrCaption = 0x00112233;
    s.lastPrinter = u"Office";
    s.lastDevMode = DevModeBlock::Make(u"Office", 9, 2, 4, "media=A4\n");
    s.customFormats = u"3.000000 2.000000";
    s.iLastUsedLayout = 5;
    SaveFullPageSettings(kKey, s);
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");

    const std::u16string key = kKey + u"\\FullPage";
    EXPECT_EQ(ReadText(key, u"MarginLeft"), u"0.25000000");
    EXPECT_EQ(ReadText(key, u"gamma"), u"2.20000005");
    EXPECT_EQ(Read(key, u"gamma").type, REG_SZ);
    EXPECT_EQ(Read(key, u"nSize").type, REG_DWORD);
    EXPECT_EQ(Read(key, u"fntHeader").bytes.size(), 92u);
    EXPECT_EQ(Read(key, u"clrCaption").bytes, (std::vector<BYTE>{0x33, 0x22, 0x11, 0x00}));
    const Stored devMode = Read(key, u"LastDevMode");
    ASSERT_EQ(devMode.bytes.size(), 220u + 9u);
    short copies = 0;
    std::memcpy(&copies, &devMode.bytes[86], 2);
    EXPECT_EQ(copies, 1) << "the stored device mode always asks for one copy";

    FullPageSettings back;
    LoadFullPageSettings(kKey, back);
    EXPECT_FLOAT_EQ(back.marginLeft, 0.25f);
    EXPECT_FLOAT_EQ(back.gamma, 2.2f);
    EXPECT_EQ(back.nSize, 3);
    EXPECT_EQ(back.fIsAutoRotate, 1);
    EXPECT_EQ(back.strHdrText, s.strHdrText);
    EXPECT_EQ(back.clrCaption, s.clrCaption);
    EXPECT_EQ(back.lastPrinter, u"Office");
    EXPECT_EQ(back.lastDevMode.PaperSize(), 9);
    EXPECT_EQ(back.lastDevMode.Copies(), 1);
    EXPECT_EQ(back.lastDevMode.DriverOptions(), "media=A4\n");
    EXPECT_EQ(back.customFormats, s.customFormats);
    EXPECT_EQ(back.iLastUsedLayout, 5);
    EXPECT_EQ(std::memcmp(&back.fntHeader, &s.fntHeader, 92), 0);

    // Saving what was read writes the same bytes again.
    const Stored before = Read(key, u"fntCaption");
    SaveFullPageSettings(kKey, back);
    EXPECT_EQ(Read(key, u"fntCaption").bytes, before.bytes);
    EXPECT_EQ(Read(key, u"LastDevMode").bytes, devMode.bytes);
}

TEST_F(PrintSettingsStore, StoredValuesOutOfRangeComeBackFixed)
{
    const std::u16string full = kKey + u"\\FullPage";
    const std::u16string preset = kKey + u"\\Presets\\PrintContactSheet\\Default";
    struct Case {
        const char* what;
        std::int32_t netDPI;
        std::int32_t filter;
        SIZE page;
        int wantDPI;
        int wantFilter;
        SIZE wantPage;
    };
    const Case cases[] = {
        {"601 dpi and filter 7", 601, 7, {0, 5000}, 0, -1, {1000, 1000}},
        {"600 dpi and filter 6", 600, 6, {3000, 1}, 600, 6, {3000, 1}},
        {"filter below the default", 75, -2, {-4, 2999}, 75, -1, {1000, 2999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(full, u"netDPI", &c.netDPI, 4, REG_DWORD);
        Write(full, u"nFilter", &c.filter, 4, REG_DWORD);
        Write(preset, u"nFilter", &c.filter, 4, REG_DWORD);
        Write(preset, u"siOutputPage", &c.page, 8, REG_BINARY);
        FullPageSettings s;
        LoadFullPageSettings(kKey, s);
        EXPECT_EQ(s.netDPI, c.wantDPI);
        EXPECT_EQ(s.nFilter, c.wantFilter);
        ContactSheetSettings sheet;
        LoadContactSheetPreset(kKey, 2, sheet);
        EXPECT_EQ(sheet.nFilter, c.wantFilter);
        EXPECT_EQ(sheet.siOutputPage.cx, c.wantPage.cx);
        EXPECT_EQ(sheet.siOutputPage.cy, c.wantPage.cy);
    }
}

TEST_F(PrintSettingsStore, DamagedValuesKeepTheDefaults)
{
    const std::u16string full = kKey + u"\\FullPage";
    std::vector<BYTE> shortMode(100, 0);
    std::vector<BYTE> extraPastEnd(230, 0);
    const WORD size = 220, extra = 50;
    std::memcpy(&extraPastEnd[68], &size, 2);
    std::memcpy(&extraPastEnd[70], &extra, 2);
    const BYTE shortFont[40] = {1, 2, 3};
    const BYTE shortColour[3] = {9, 9, 9};
    Write(full, u"LastDevMode", shortMode.data(), static_cast<DWORD>(shortMode.size()), REG_BINARY);
    Write(full, u"fntCaption", shortFont, sizeof shortFont, REG_BINARY);
    Write(full, u"clrHeader", shortColour, sizeof shortColour, REG_BINARY);
    WriteText(full, u"MarginTop", u"1.5.5");
    WriteText(full, u"gamma", u"nan");
    WriteText(full, u"MarginLeft", u"");
    WriteText(full, u"CustomFormats", u"|x y|0 4|5|\x00e9 2|2.5 3.5");
    FullPageSettings s;
    LoadFullPageSettings(kKey, s);
    const FullPageSettings defaults;
    EXPECT_TRUE(s.lastDevMode.IsEmpty());
    EXPECT_EQ(std::memcmp(&s.fntCaption, &defaults.fntCaption, 92), 0);
    EXPECT_EQ(s.clrHeader, 0u);
    EXPECT_FLOAT_EQ(s.marginTop, 1.0f);
    EXPECT_FLOAT_EQ(s.gamma, 1.2f);
    EXPECT_FLOAT_EQ(s.marginLeft, 1.0f);
    const std::vector<FullPageFormat> custom = ParseCustomFormats(s.customFormats);
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_FLOAT_EQ(custom[0].Height, 2.5f);
    EXPECT_FLOAT_EQ(custom[0].Width, 3.5f);

    Write(full, u"LastDevMode", extraPastEnd.data(), static_cast<DWORD>(extraPastEnd.size()), REG_BINARY);
    FullPageSettings again;
    LoadFullPageSettings(kKey, again);
    EXPECT_TRUE(again.lastDevMode.IsEmpty()) << "a driver-extra length past the end of the block";
}

TEST_F(PrintSettingsStore, SheetFilePresetsWithoutMarginsStartTightAndPrintPresetsDoNot)
{
    ContactSheetSettings file;
    LoadContactSheetPreset(kKey, 3, file);
    EXPECT_FLOAT_EQ(file.marginLeft, 0.0f);
    EXPECT_FLOAT_EQ(file.xThumbSpacing, 30.0f);
    EXPECT_FLOAT_EQ(file.xFrameThickness, 1.0f);
    ContactSheetSettings paper;
    LoadContactSheetPreset(kKey, 2, paper);
    EXPECT_FLOAT_EQ(paper.marginLeft, 1.0f);
    EXPECT_FLOAT_EQ(paper.xThumbSpacing, 0.5f);
}

TEST_F(PrintSettingsStore, PresetsSaveUnderTheirNameAndRefuseNamesThatClashWithKeys)
{
    struct Case {
        std::u16string name;
        bool saved;
    };
    const Case cases[] = {
        {u"Holiday", true}, {u"Default", false}, {u"dEFAULT", false}, {u"a\\b", false}, {u"", false},
    };
    for (const Case& c : cases) {
        ContactSheetSettings s;
        s.strPresetName = c.name;
        s.thumbColumns = 7;
        EXPECT_EQ(SaveContactSheetPreset(kKey, 2, s, false), c.saved) << std::string(c.name.begin(), c.name.end());
    }
    const std::vector<std::u16string> names = ListContactSheetPresets(kKey, PresetFamily::PrintContactSheet);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Holiday"});
    ContactSheetSettings reopened;
    reopened.strPresetName = u"Holiday";
    LoadContactSheetPreset(kKey, 2, reopened);
    EXPECT_EQ(reopened.thumbColumns, 7);
    EXPECT_TRUE(DeleteContactSheetPreset(kKey, PresetFamily::PrintContactSheet, u"Holiday"));
    EXPECT_TRUE(ListContactSheetPresets(kKey, PresetFamily::PrintContactSheet).empty());
    EXPECT_FALSE(DeleteContactSheetPreset(kKey, PresetFamily::PrintContactSheet, u"Default"));
}

TEST_F(PrintSettingsStore, TheCaptionRowPlacesCaptionsAboveBelowOrAsBefore)
{
    struct Case {
        int capAlign;
        std::uint8_t before, after;
    };
    const Case cases[] = {{1, 7, 0}, {7, 0, 7}, {4, 0, 0}, {4, 7, 7}};
    for (const Case& c : cases) {
        ContactSheetSettings stored;
        stored.capAlign = static_cast<std::uint8_t>(c.capAlign);
        ASSERT_TRUE(SaveContactSheetPreset(kKey, 2, stored, true));
        ContactSheetSettings s;
        s.captionBelow = c.before;
        LoadContactSheetPreset(kKey, 2, s);
        EXPECT_EQ(s.captionBelow, c.after) << c.capAlign << " after " << int(c.before);
    }
}

TEST_F(PrintSettingsStore, CurrentFormatReadsOnlyThePaperFormats)
{
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{2, 2}, {4, 4}, {3, 1}, {9, 1}}) {
        Write(kKey, u"CurPrintFormat", &stored, 4, REG_DWORD);
        EXPECT_EQ(LoadCurrentPrintFormat(kKey), expected) << stored;
    }
}

TEST_F(PrintSettingsStore, TheDialogsPlaceIsKeptPerFormatAsSixteenBytes)
{
    EXPECT_FALSE(LoadDialogPosition(DialogPositionKey(kKey, 1)).rect.has_value());
    SaveDialogPosition(DialogPositionKey(kKey, 1), RECT{10, 20, 810, 620}, true);
    SaveDialogPosition(DialogPositionKey(kKey, 3), RECT{5, 6, 705, 506}, false);
    const Stored bytes = Read(kKey, u"DlgPosSize");
    EXPECT_EQ(bytes.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(bytes.bytes.size(), 16u);
    const StoredDialogPosition paper = LoadDialogPosition(DialogPositionKey(kKey, 2));
    ASSERT_TRUE(paper.rect.has_value());
    EXPECT_EQ(paper.rect->left, 10);
    EXPECT_EQ(paper.rect->bottom, 620);
    EXPECT_TRUE(paper.maximized);
    const StoredDialogPosition file = LoadDialogPosition(kKey + u"\\OutputContactSheet");
    ASSERT_TRUE(file.rect.has_value());
    EXPECT_EQ(file.rect->right, 705);
    EXPECT_FALSE(file.maximized);
    // A value of another length is no rectangle.
    const BYTE shortValue[8] = {};
    Write(kKey, u"DlgPosSize", shortValue, sizeof shortValue, REG_BINARY);
    EXPECT_FALSE(LoadDialogPosition(kKey).rect.has_value());
}

TEST(PrintDialogPlace, StoredRectanglesStayOnTheScreenAndWithinTheWorkArea)
{
    const RECT screen{0, 0, 1920, 1080}, work{0, 0, 1920, 1040};
    const SIZE least{600, 400};
    struct Case {
        const char* what;
        std::optional<RECT> stored;
        RECT expected;
    };
    const Case cases[] = {
        {"none stored: the work area", std::nullopt, {0, 0, 1920, 1040}},
        {"on the screen: kept", RECT{100, 50, 900, 650}, {100, 50, 900, 650}},
        {"on a monitor that is gone", RECT{2000, 50, 2800, 650}, {0, 0, 600, 400}},
        {"left of the screen", RECT{-10, 50, 790, 650}, {0, 0, 600, 400}},
        {"smaller than the least size", RECT{100, 50, 400, 650}, {0, 0, 600, 400}},
        {"taller than the work area", RECT{0, 0, 800, 1080}, {0, 0, 800, 1040}},
    };
    for (const Case& c : cases) {
        const RECT r = PlaceDialog(c.stored, screen, work, least);
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
}

TEST(PrintFormatText, CustomFormatsAndSizeTexts)
{
    const std::vector<FullPageFormat> formats{{7, 3.5f, 2.0f}, {7, 88.0f / 25.4f, 5.0f}};
    const std::u16string text = FormatCustomFormats(formats);
    EXPECT_EQ(text, u"2.000000 3.500000|5.000000 3.464567");
    EXPECT_EQ(ParseCustomFormats(text).size(), 2u);
    EXPECT_EQ(ParseCustomFormats(u"2 3|2 3").size(), 1u) << "duplicates are refused";
    struct Case {
        FullPageFormat format;
        std::u16string text;
    };
    const Case cases[] = {
        {{2, 5.0f, 3.5f}, u"3.5\" x 5.0\" (88 x 127 mm)"},
        {{4, 7.0f, 5.0f}, u"5.0\" x 7.0\" (127 x 177 mm)"},
        {{7, 3.5f, 88.0f / 25.4f}, u"3.5\" x 3.5\" (88 x 88 mm)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FullPageFormatText(c.format), c.text);
}

TEST(PrintLayouts, PaperFiltersByTheLayoutsOwnBlock)
{
    const std::vector<CLayout> layouts = BuildStandardLayouts();
    auto ids = [&layouts](int w, int h, bool metric = true) {
        std::vector<int> found;
        for (const LayoutListRow& row : LayoutListForPaper(layouts, w, h, metric))
            if (row.layoutId > 0)
                found.push_back(row.layoutId);
        return found;
    };
    // 8 x 10 in: the 256.5 mm blocks of layouts 5, 6 and 8 run off it.
    EXPECT_EQ(ids(2032, 2540), (std::vector<int>{1, 2, 3, 4, 7, 10, 9}));
    // Letter and A4 take them all; 4 x 6 in only the full-page ones.
    EXPECT_EQ(ids(2159, 2794).size(), 10u);
    EXPECT_EQ(ids(2100, 2970).size(), 10u);
    EXPECT_EQ(ids(1016, 1524), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(2794, 2159).size(), 10u) << "landscape paper turns the block";
    // The 11 x 15 cm layout is a metric size.
    EXPECT_EQ(ids(2159, 2794, false), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The list groups the layouts under headings: Letter in inches has 16 rows (no metric group),
// A4 in metric all 18, small photo paper the first heading and the two full-page layouts, and a
// heading whose layouts all run off the paper is left out.
TEST(PrintLayouts, TheListGroupsLayoutsUnderHeadings)
{
    const std::vector<CLayout> layouts = BuildStandardLayouts();
    EXPECT_EQ(LayoutListRows().size(), 18u);
    EXPECT_EQ(LayoutListForPaper(layouts, 2159, 2794, false).size(), 16u);
    EXPECT_EQ(LayoutListForPaper(layouts, 2100, 2970, true).size(), 18u);
    const std::vector<LayoutListRow> photo = LayoutListForPaper(layouts, 1016, 1524, true);
    ASSERT_EQ(photo.size(), 3u);
    EXPECT_EQ(photo[0].layoutId, 0);
    EXPECT_EQ(photo[1].layoutId, 1);
    EXPECT_EQ(photo[2].layoutId, 2);
    // On 8 x 10 in the 5 x 7 in and 3.5 x 5 in groups have nothing left.
    std::vector<UINT> headings;
    for (const LayoutListRow& row : LayoutListForPaper(layouts, 2032, 2540, false))
        if (row.layoutId == 0)
            headings.push_back(row.title);
    EXPECT_EQ(headings, (std::vector<UINT>{13405, 13411, 13418, 13422, 13432}));
}

} // namespace print_settings_test
