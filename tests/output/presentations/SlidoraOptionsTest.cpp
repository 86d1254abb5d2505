/*
 * Checks the defaults, saving, reloading and repair of CSlidoraOptions against kProgramRegistryKey
 * under HKEY_CURRENT_USER. The helper functions reach the same key through CRegistrySettings, so a
 * test can plant raw bytes before an options object is made, or compare what Save wrote without
 * going through the getters. The key is shared state: each test calls ClearAll before it builds
 * its options, since values left by an earlier test would otherwise be loaded as if they were its
 * own. Tests of persistence call Save on one object and then read through a second one.
 */
#include "output/presentations/SlidoraOptions.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace slidora_options_test {

using namespace orquil::presentations;
using orquil::slideshow::DefaultGuiLogFont;

struct Stored {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// ClearAll and Snapshot both walk this list, so it has to match what Save writes. A name that Save
// does not write fails the size check in the round-trip test, while a stored value missing from
// the list would survive ClearAll and leak into the next test.
const char16_t* const kAllNames[] = {
    u"SlidoraRecentFiles", u"SlidoraWarn", u"SlidoraSaveProject", u"SlidoraRecentAudioFolder", u"SlidoraFlashEx",
    u"SlidoraBGColor", u"SlidoraDelay", u"SlidoraAutoAdvance", u"SlidoraPlayExif", u"SlidoraStretchImages",
    u"SlidoraStretchVideo", u"SlidoraCacheSize", u"SlidoraAutoHide", u"SlidoraDirection", u"SlidoraRepeat",
    u"SlidoraOutputSize", u"SlidoraAudioMode", u"SlidoraAudioFiles", u"SlidoraOutputFolder", u"SlidoraProjectFolder",
    u"SlidoraProjectType", u"SlidoraProjectAction", u"SlidoraUseHeader", u"SlidoraUseHeaderBG", u"SlidoraHeaderAlign",
    u"SlidoraHeaderText", u"SlidoraHeaderBGColor", u"SlidoraHeaderFontColor", u"SlidoraHeaderFont",
    u"SlidoraUseFooter", u"SlidoraUseFooterBG", u"SlidoraFooterAlign", u"SlidoraFooterText",
    u"SlidoraFooterBGColor", u"SlidoraFooterFontColor", u"SlidoraFooterFont", u"SlidoraUseCaptionBG",
    u"SlidoraCaptionAlign", u"SlidoraCaptionText", u"SlidoraCaptionBGColor", u"SlidoraCaptionFontColor",
    u"SlidoraCaptionFont",
};

// Asks twice: the first call passes no buffer and only learns type and size, the second fetches
// the bytes. A value of zero length skips the second call and still counts as present, with empty
// bytes; false means that a read failed, as for an absent name.
bool Read(const char16_t* name, Stored& stored)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    DWORD size = 0;
    if (settings.ReadTyped(name, &stored.type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    stored.bytes.resize(size);
    if (size && settings.ReadTyped(name, &stored.type, stored.bytes.data(), &size) != ERROR_SUCCESS)
        return false;
    // The second call may change size, so the buffer is cut to the length it reported.
    stored.bytes.resize(size);
    return true;
}

void Write(const char16_t* name, const void* data, DWORD size, DWORD type)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_EQ(settings.WriteValue(name, data, size, type), ERROR_SUCCESS);
}

void ClearAll()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    // The result of DeleteValue is ignored, because on a fresh profile most of these names need
    // not exist.
    for (const char16_t* name : kAllNames)
        settings.DeleteValue(name);
}

// Names that cannot be read are left out, so the size of the map is the number of values present.
std::map<std::u16string, Stored> Snapshot()
{
    std::map<std::u16string, Stored> values;
    for (const char16_t* name : kAllNames) {
        Stored stored;
        if (Read(name, stored))
            values[name] = stored;
    }
    return values;
}

TEST(SlidoraOptions, AFreshProfileGivesTheDefaults)
{
    ClearAll();
    CSlidoraOptions options(kProgramRegistryKey);
    EXPECT_EQ(options.GetWarn(), 0);
    EXPECT_EQ(options.GetSaveProject(), 1);
    EXPECT_EQ(options.GetDelay(), 3);
    EXPECT_EQ(options.GetAutoAdvance(), 1);
    EXPECT_EQ(options.GetCacheSize(), 5);
    EXPECT_EQ(options.GetOutputSize(), 5);
    EXPECT_EQ(options.GetHeaderAlign(), 1);
    EXPECT_EQ(options.GetUseCaptionBG(), 1);
    EXPECT_EQ(options.GetCaptionFontColor(), 0xFFFFFFu);
    SlideLogFont font;
    options.GetFooterFont(font);
    EXPECT_EQ(font, DefaultGuiLogFont());
    const SlidoraFlashSettings& flash = *options.GetFlashSettings();
    EXPECT_EQ(flash.transitionTime, 2);
    EXPECT_EQ(flash.delayTime, 2);
    EXPECT_EQ(flash.fps, 30);
    EXPECT_EQ(flash.stretch, 0);
    EXPECT_EQ(flash.flashRepeat, 1);
    EXPECT_EQ(flash.showButtons, 0);
    EXPECT_EQ(flash.generateHtml, 1);
    EXPECT_EQ(flash.saveFlashProject, 1);
    EXPECT_EQ(flash.flashWidth, 400);
    EXPECT_EQ(flash.flashHeight, 400);
    EXPECT_EQ(flash.flashDirection, 0);
    EXPECT_EQ(flash.bgColor, 0u);
}

// Saves, loads into a new object and saves again. Identical bytes after the second save show that
// loading loses nothing that saving writes, including values the test never set.
TEST(SlidoraOptions, SavedValuesComeBackByteForByte)
{
    ClearAll();
    {
        CSlidoraOptions options(kProgramRegistryKey);
        options.SetDelay(17);
        options.SetBGColor(0x00123456);
        options.SetAudioFiles({u"/music/a.mp3", u"/music/b.wav"});
        options.SetHeaderText(u"%Filename%");
        options.SetFooterFontColor(0x00ABCDEF);
        options.SetRecentAudioFolder(u"/music");
        SlideLogFont font = DefaultGuiLogFont();
        font.lfHeight = -27;
        font.lfItalic = 1;
        options.SetCaptionFont(font);
        options.AddRecentFile(u"/shows/one.kvd");
        options.GetFlashSettings()->saveFlashProject = 0;
        options.Save();
    }
    const auto first = Snapshot();
    // Holds only if one Save writes the whole list, untouched options included.
    ASSERT_EQ(first.size(), std::size(kAllNames));
    Stored flash;
    ASSERT_TRUE(Read(u"SlidoraFlashEx", flash));
    // The two lengths pin the stored layout of the records; 92 is also the only font length that
    // the damaged-value test below expects to be accepted.
    EXPECT_EQ(flash.bytes.size(), 36u);
    Stored font;
    ASSERT_TRUE(Read(u"SlidoraCaptionFont", font));
    EXPECT_EQ(font.bytes.size(), 92u);

    {
        CSlidoraOptions again(kProgramRegistryKey);
        EXPECT_EQ(again.GetDelay(), 17);
        EXPECT_EQ(again.GetHeaderText(), u"%Filename%");
        EXPECT_EQ(again.GetRecentFiles(), std::vector<std::u16string>{u"/shows/one.kvd"});
        EXPECT_EQ(again.GetFlashSettings()->saveFlashProject, 0);
        again.Save();
    }
    const auto second = Snapshot();
    for (const auto& [name, stored] : first) {
        // Checked first because at() throws for a name that is missing.
        ASSERT_TRUE(second.count(name));
        EXPECT_EQ(second.at(name).type, stored.type);
        EXPECT_EQ(second.at(name).bytes, stored.bytes) << std::string(name.begin(), name.end());
    }
}

// Both fields are changed from their defaults, 400 and 1, before Save. The width of 640 must come
// back as 400, while the flag must stay 0.
TEST(SlidoraOptions, OnlyTheSaveFlagOfTheFlashRecordOutlivesASession)
{
    ClearAll();
    {
        CSlidoraOptions options(kProgramRegistryKey);
        options.GetFlashSettings()->flashWidth = 640;
        options.GetFlashSettings()->saveFlashProject = 0;
        options.Save();
    }
    CSlidoraOptions again(kProgramRegistryKey);
    EXPECT_EQ(again.GetFlashSettings()->flashWidth, 400);
    EXPECT_EQ(again.GetFlashSettings()->saveFlashProject, 0);
}

TEST(SlidoraOptions, DamagedValuesFallBackToTheirDefaults)
{
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        DWORD type;
        bool defaultFont;
    };
    SlideLogFont custom = DefaultGuiLogFont();
    custom.lfWeight = 700;
    const auto* raw = reinterpret_cast<const BYTE*>(&custom);
    // Only the exact record length is accepted: one byte less or more gives the default font, not
    // a partly filled or truncated one. The weight of 700 makes a loaded font differ from the
    // fallback.
    const Case cases[] = {
        {"exactly 92 bytes", std::vector<BYTE>(raw, raw + 92), REG_BINARY, false},
        {"91 bytes", std::vector<BYTE>(raw, raw + 91), REG_BINARY, true},
        {"93 bytes", [&] { std::vector<BYTE> b(raw, raw + 92); b.push_back(0); return b; }(), REG_BINARY, true},
        {"empty", {}, REG_BINARY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearAll();
        Write(u"SlidoraHeaderFont", c.bytes.data(), static_cast<DWORD>(c.bytes.size()), c.type);
        CSlidoraOptions options(kProgramRegistryKey);
        SlideLogFont font;
        options.GetHeaderFont(font);
        EXPECT_EQ(font, c.defaultFont ? DefaultGuiLogFont() : custom);
    }
}

TEST(SlidoraOptions, TheRecentAudioFolderIsAlwaysTerminated)
{
    struct Case {
        const char* what;
        std::u16string stored;
        std::u16string expected;
    };
    // Expected to be cut to its first 260 characters out of 300.
    const std::u16string longFolder(300, u'x');
    const Case cases[] = {
        {"plain", std::u16string(u"/music") + u'\0', u"/music"},
        {"no terminator", u"/music", u"/music"},
        {"longer than the buffer", longFolder, longFolder.substr(0, 260)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearAll();
        // The size is in bytes, two per char16_t: "/music" alone is 12 bytes with no terminator,
        // and 14 in the first case, which appends one explicitly.
        Write(u"SlidoraRecentAudioFolder", c.stored.data(), static_cast<DWORD>(c.stored.size() * 2), REG_SZ);
        CSlidoraOptions options(kProgramRegistryKey);
        EXPECT_EQ(options.GetRecentAudioFolder(), c.expected);
    }
}

TEST(SlidoraOptions, RecentFilesKeepTenDistinctPathsNewestFirst)
{
    ClearAll();
    CSlidoraOptions options(kProgramRegistryKey);
    // Adds a.kvd to k.kvd, eleven paths for ten places, so the oldest, a.kvd, drops out and b.kvd
    // becomes the last.
    for (int i = 0; i < 11; ++i)
        options.AddRecentFile(u"/shows/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".kvd");
    ASSERT_EQ(options.GetRecentFiles().size(), 10u);
    EXPECT_EQ(options.GetRecentFiles().front(), u"/shows/k.kvd");
    EXPECT_EQ(options.GetRecentFiles().back(), u"/shows/b.kvd");
    // Paths are matched without regard to case: the entry for e.kvd is replaced by the new
    // spelling and moves to the front, so the count stays at ten.
    options.AddRecentFile(u"/SHOWS/E.KVD");
    ASSERT_EQ(options.GetRecentFiles().size(), 10u);
    EXPECT_EQ(options.GetRecentFiles().front(), u"/SHOWS/E.KVD");
    EXPECT_EQ(std::count(options.GetRecentFiles().begin(), options.GetRecentFiles().end(), u"/shows/e.kvd"), 0);
}

TEST(SlidoraOptions, SetDefaultsKeepsTheSaveFlagsAndTheHistories)
{
    ClearAll();
    CSlidoraOptions options(kProgramRegistryKey);
    // Both flags default to 1, so they are set to 0 here; a reset that touched them would show.
    options.SetSaveProject(0);
    options.GetFlashSettings()->saveFlashProject = 0;
    options.AddRecentFile(u"/shows/one.kvd");
    options.SetRecentAudioFolder(u"/music");
    options.SetDelay(30);
    options.SetAudioFiles({u"/music/a.mp3"});
    options.SetOutputFolder(u"/out");
    options.SetDefaults();
    EXPECT_EQ(options.GetSaveProject(), 0);
    EXPECT_EQ(options.GetFlashSettings()->saveFlashProject, 0);
    EXPECT_EQ(options.GetRecentFiles().size(), 1u);
    EXPECT_EQ(options.GetRecentAudioFolder(), u"/music");
    EXPECT_EQ(options.GetDelay(), 3);
    std::vector<std::u16string> audio;
    options.GetAudioFiles(audio);
    EXPECT_TRUE(audio.empty());
    EXPECT_TRUE(options.GetOutputFolder().empty());
}

} // namespace slidora_options_test
