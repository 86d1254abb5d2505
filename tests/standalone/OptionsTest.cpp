// The viewer's options in the registry: byte for byte both ways, defaults for what is missing or
// damaged, the main program's conversion settings kept, and locale numbers.
#include "core/FileAssociationCheck.h"
#include "standalone/viewer/ViewerOptions.h"
#include "standalone/viewer/ViewerStartUp.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace orquil::standalone;

namespace {

std::vector<unsigned char> ReadRaw(const char16_t* keyPath, const char16_t* name, DWORD* type = nullptr)
{
    HKEY key = nullptr;
    std::vector<unsigned char> bytes;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return bytes;
    DWORD size = 0;
    DWORD t = 0;
    if (RegQueryValueExW(key, name, nullptr, &t, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExW(key, name, nullptr, &t, bytes.data(), &size);
    }
    if (type)
        *type = t;
    RegCloseKey(key);
    return bytes;
}

void WriteRaw(const char16_t* name, const std::vector<unsigned char>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kViewerKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

TEST(ViewerOptions, TheRegistryFormIsByteExactBothWays)
{
    VelquoOptions written;
    written.autoFitWindow = 0;
    written.actualSize = 1;
    written.gammaEnable = 1;
    written.gammaFactor = 2.25;
    written.windowWidth = 1024;
    written.customColour = 0x00332211;
    written.useVelquo = 0;
    ASSERT_EQ(SaveVelquoOptions(written, kViewerKey), 1);

    struct Case {
        const char16_t* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> gamma(8);
    const double g = 2.25;
    std::memcpy(gamma.data(), &g, 8);
    const Case cases[] = {
        {u"AutoFitWindow", {0, 0, 0, 0}},
        {u"ActualSize", {1, 0, 0, 0}},
        {u"GammaEnable", {1}},
        {u"GammaFactor", gamma},
        {u"DisableAnim", {0}},
        {u"ViewWndWidth", {0x00, 0x04, 0, 0}},
        {u"PViewWndPos", {3, 0, 0, 0}},
        {u"CustomColor", {0x11, 0x22, 0x33, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        DWORD type = 0;
        EXPECT_EQ(ReadRaw(kViewerKey, c.name, &type), c.bytes);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    }
    DWORD type = 0;
    EXPECT_EQ(ReadRaw(kProgramKey, u"UseVelquo", &type), (std::vector<unsigned char>{0, 0, 0, 0}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

    VelquoOptions read;
    ASSERT_EQ(LoadVelquoOptions(read, kViewerKey), 1);
    EXPECT_EQ(read.autoFitWindow, 0);
    EXPECT_EQ(read.actualSize, 1);
    EXPECT_EQ(read.gammaEnable, 1);
    EXPECT_DOUBLE_EQ(read.gammaFactor, 2.25);
    EXPECT_EQ(read.windowWidth, 1024);
    EXPECT_EQ(read.customColour, 0x00332211u);
    EXPECT_EQ(read.useVelquo, 0u);
}

TEST(ViewerOptions, MissingOrDamagedValuesKeepTheirDefaults)
{
    VelquoOptions none;
    EXPECT_EQ(LoadVelquoOptions(none, kViewerKey), 0) << "no key at all";
    EXPECT_EQ(none.autoFitWindow, 1);
    EXPECT_EQ(none.windowWidth, 640);
    EXPECT_EQ(none.windowHeight, 480);
    EXPECT_EQ(none.windowShow, 3);
    EXPECT_EQ(none.showToolbar, 1);
    EXPECT_EQ(none.showStatus, 1);

    struct Case {
        const char* what;
        const char16_t* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"a width value two bytes short", u"ViewWndWidth", {0x10, 0x20}},
        {"a gamma of four bytes", u"GammaFactor", {1, 2, 3, 4}},
        {"a one-byte switch of four bytes", u"GammaEnable", {1, 0, 0, 0}},
        {"an empty value", u"ShowStatus", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyTree(HKEY_CURRENT_USER, kViewerKey);
        WriteRaw(c.name, c.bytes);
        VelquoOptions read;
        LoadVelquoOptions(read, kViewerKey);
        EXPECT_EQ(read.windowWidth, 640);
        EXPECT_DOUBLE_EQ(read.gammaFactor, 1.2);
        EXPECT_EQ(read.gammaEnable, 0);
        EXPECT_EQ(read.showStatus, 1);
    }

    // Fit mode and actual size stored alike load as fit mode.
    RegDeleteKeyTree(HKEY_CURRENT_USER, kViewerKey);
    WriteRaw(u"AutoFitWindow", {1, 0, 0, 0});
    WriteRaw(u"ActualSize", {1, 0, 0, 0});
    VelquoOptions both;
    LoadVelquoOptions(both, kViewerKey);
    EXPECT_EQ(both.autoFitWindow, 1);
    EXPECT_EQ(both.actualSize, 0);
}

TEST(ViewerOptions, AFirstRunReadsWhatTheMainProgramStoredAndSavesItBack)
{
    // The main program had its No to the default-viewer question; the viewer has no key yet.
    RegDeleteKeyTree(HKEY_CURRENT_USER, kViewerKey);
    ASSERT_TRUE(StoreAssociationCheck(0));
    VelquoOptions first;
    EXPECT_EQ(LoadVelquoOptions(first, kViewerKey), 0) << "the viewer's own key is not there yet";
    EXPECT_EQ(first.verifyFileAssocs, 0u);
    ASSERT_EQ(SaveVelquoOptions(first, kViewerKey), 1);
    EXPECT_EQ(StoredAssociationCheck(), 0) << "the viewer's save stored its default over the No";
    StoreAssociationCheck(1);
}

TEST(ViewerOptions, ConvertOptionsAreKeptAndADamagedValueNormalised)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> stored;
        std::array<std::int32_t, 7> loaded;
    };
    const std::array<std::int32_t, 7> defaults{3, 0, 0, 2, 1, 1, 0};
    std::vector<unsigned char> custom(28, 0);
    custom[0] = 7;
    custom[24] = 0xFF;
    custom[25] = 0xFF;
    custom[26] = 0xFF;
    custom[27] = 0xFF;
    const Case cases[] = {
        {"missing", {}, defaults},
        {"the main program's own values", custom, {7, 0, 0, 0, 0, 0, -1}},
        {"too short", std::vector<unsigned char>(27, 1), defaults},
        {"too long", std::vector<unsigned char>(32, 1), defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyTree(HKEY_CURRENT_USER, kViewerKey);
        if (!c.stored.empty())
            WriteRaw(u"ConvertOptions", c.stored);
        else
            WriteRaw(u"Other", {0});
        VelquoOptions options;
        options.convertOptions = {9, 9, 9, 9, 9, 9, 9};
        ASSERT_EQ(ReadConvertOptions(options, kViewerKey), 1);
        EXPECT_EQ(options.convertOptions, c.loaded);
        ASSERT_EQ(WriteConvertOptions(options, kViewerKey), 1);
        const std::vector<unsigned char> back = ReadRaw(kViewerKey, u"ConvertOptions");
        ASSERT_EQ(back.size(), 28u);
        if (c.loaded == defaults)
            EXPECT_EQ(back, (std::vector<unsigned char>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0,
                                                        0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
        else
            EXPECT_EQ(back, c.stored);
    }
}

TEST(ViewerOptions, LocaleNumbers)
{
    struct Case {
        std::u16string text;
        std::u16string separator;
        bool valid;
        double value;
    };
    const Case cases[] = {
        {u"1.20", u".", true, 1.2},  {u"0,05", u",", true, 0.05}, {u"3", u",", true, 3.0},
        {u",", u",", true, 0.0},     {u"", u".", false, 0},       {u"-1.0", u".", false, 0},
        {u"1.2.3", u".", false, 0},  {u" 1.0", u".", false, 0},   {u"1 000", u" ", true, 1.0},
        {u"2.", u".", true, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        double value = -7;
        EXPECT_EQ(ParseLocaleNumber(c.text, c.separator, value), c.valid);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

} // namespace
