#include "options/ModeOptions.h"
#include "options/COptions.h"

#include "tests/options/OptionRowCheck.h"

#include <gtest/gtest.h>

#include <clocale>

namespace mode_options_test {

using options_test::DwordRow;
using options_test::kProgramKey;
using options_test::ReadStored;

const DwordRow kDisplayRows[] = {
    {u"Dither8", 1, 1},
    {u"Dither16", 1, 1},
    {u"Dither8PV", 1, 1},
    {u"Dither16PV", 1, 1},
    {u"Dither8TN", 1, 1},
    {u"Dither16TN", 1, 1},
    {u"UseGamma", 0, 0},
    {u"ViewingResampleLevel", 0, 0},
    {u"UseImageAnimation", 1, 1},
    {u"ShowBackupReminder", 1, 1},
    {u"BackupTimeInterval", 3, 2},
    {u"UseRAWEmbeddedPreview", 1, 1},
};
const DwordRow kDevelopModeRows[] = {
    {u"AutoSaveDevelopSettings", 0, 0},
    {u"AlwaysGenerateRIPs", 1, 0},
};
const DwordRow kEditModeRows[] = {{u"ShowEditModeIcons", 1, 1}};
const DwordRow kMediaRows[] = {{u"OpenMediaWithDefaultPlayer", 0, 0}};

TEST(ModeGroups, FreshStoreGivesTheLoadDefaults)
{
    options_test::ExpectFreshStoreGivesLoadDefaults<CDisplayOptions>(kProgramKey, kDisplayRows);
    options_test::ExpectFreshStoreGivesLoadDefaults<CDevelopModeOptions>(kProgramKey, kDevelopModeRows);
    options_test::ExpectFreshStoreGivesLoadDefaults<CEditModeOptions>(kProgramKey, kEditModeRows);
    options_test::ExpectFreshStoreGivesLoadDefaults<CMediaOptions>(kProgramKey, kMediaRows);
    const auto gamma = ReadStored(kProgramKey, u"GammaVal");
    ASSERT_TRUE(gamma.has_value());
    EXPECT_EQ(gamma->type, DWORD(REG_SZ));
    EXPECT_EQ(gamma->Text(), u"1.000000");
}

TEST(ModeGroups, StoredValuesComeBackAndSetDefaultsPutsItsColumn)
{
    options_test::ExpectPlantedValuesKeptThenDefaults<CDisplayOptions>(kProgramKey, kDisplayRows);
    options_test::ExpectPlantedValuesKeptThenDefaults<CDevelopModeOptions>(kProgramKey, kDevelopModeRows);
    options_test::ExpectPlantedValuesKeptThenDefaults<CEditModeOptions>(kProgramKey, kEditModeRows);
    options_test::ExpectPlantedValuesKeptThenDefaults<CMediaOptions>(kProgramKey, kMediaRows);
}

struct GammaCase {
    const char16_t* stored;
    double loaded;
};

TEST(ModeGroups, GammaTextLoadsOnlyAsAPositiveNumber)
{
    const GammaCase cases[] = {
        {u"2.200000", 2.2}, {u" 1.8 ", 1.8}, {u"+0.5", 0.5},   {u"0.000000", 1.0}, {u"-2.2", 1.0},
        {u"abc", 1.0},      {u"", 1.0},      {u"2,2", 1.0},    {u"2.2x", 1.0},     {u"nan", 1.0},
        {u"inf", 1.0},      {u"1e400", 1.0}, {u"1e-3", 0.001},
    };
    for (const GammaCase& c : cases) {
        SCOPED_TRACE(options_test::RowName({c.stored, 0, {}}));
        ASSERT_TRUE(options_test::WriteStoredText(kProgramKey, u"GammaVal", c.stored));
        CDisplayOptions group{std::u16string(kProgramKey)};
        EXPECT_DOUBLE_EQ(group.GammaVal, c.loaded);
    }
}

TEST(ModeGroups, GammaIsWrittenWithSixDecimalsWhateverTheLocale)
{
    // A comma locale must not turn the stored text into "1,000000".
    const char* const commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"};
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool switched = false;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name)) {
            switched = true;
            break;
        }
    {
        CDisplayOptions group{std::u16string(kProgramKey)};
        group.GammaVal = 1.0;
        group.Save();
        EXPECT_EQ(ReadStored(kProgramKey, u"GammaVal")->Text(), u"1.000000");
        group.GammaVal = 2.25;
    }
    EXPECT_EQ(ReadStored(kProgramKey, u"GammaVal")->Text(), u"2.250000");
    CDisplayOptions reloaded{std::u16string(kProgramKey)};
    EXPECT_DOUBLE_EQ(reloaded.GammaVal, 2.25);
    std::setlocale(LC_ALL, previous.c_str());
    if (!switched)
        RecordProperty("locale", "no comma locale installed: checked in the current locale only");
}

TEST(ModeGroups, DevelopAndEditChangesReachTheStoreOnlyThroughSave)
{
    {
        COptions set(kProgramKey);
        set.GetDevelopModeOptions().GetGuard().Lock()->AutoSaveDevelopSettings = 1;
        set.GetEditModeOptions().GetGuard().Lock()->ShowEditModeIcons = 0;
        set.GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer = 1;
        set.GetDisplayOptions().GetGuard().Lock()->BackupTimeInterval = 7;
    }
    EXPECT_FALSE(ReadStored(kProgramKey, u"AutoSaveDevelopSettings").has_value());
    EXPECT_FALSE(ReadStored(kProgramKey, u"ShowEditModeIcons").has_value());
    EXPECT_EQ(ReadStored(kProgramKey, u"OpenMediaWithDefaultPlayer")->Dword(), 1u);
    EXPECT_EQ(ReadStored(kProgramKey, u"BackupTimeInterval")->Dword(), 7u);

    COptions set(kProgramKey);
    set.GetDevelopModeOptions().GetGuard().Lock()->AutoSaveDevelopSettings = 1;
    set.SaveAll();
    EXPECT_EQ(ReadStored(kProgramKey, u"AutoSaveDevelopSettings")->Dword(), 1u);
}

TEST(ModeGroups, AHolderKeptPastTheSetAnswersNothing)
{
    LockedSharedRef<CBrowserOptions> browser;
    LockedSharedRef<CDisplayOptions> display;
    {
        COptions set(kProgramKey);
        browser = set.GetBrowserOptions();
        display = set.GetDisplayOptions();
        ASSERT_NE(browser.GetGuard().Lock(), nullptr);
    }
    EXPECT_EQ(browser.GetGuard().Lock(), nullptr);
    EXPECT_EQ(display.GetGuard().Lock(), nullptr);
}

} // namespace mode_options_test
