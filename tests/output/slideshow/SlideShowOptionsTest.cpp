/*
 * Checks how the slide show options are read from and written to the registry, where each value's
 * name begins with the prefix given to the options object. Small helpers read and write the raw
 * values beside that object, so type, size and bytes can be checked, or spoilt on purpose. Where a
 * test changes options and then looks at what was stored, it lets the object go out of scope
 * first. Several tests count on a hive that holds nothing from the others.
 */
#include "output/slideshow/SlideShowOptions.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace slideshow_options_test {

using orquil::slideshow::CSlideShowOptions;
using orquil::slideshow::DefaultGuiLogFont;
using orquil::slideshow::SlideLogFont;

// The bundle is loaded on the first call only; later calls just check that it worked.
void LoadTexts()
{
    static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    ASSERT_TRUE(loaded);
}

struct Stored {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    bool present = false;
};

// Reads in two steps: the first call has no buffer and only asks for type and size, the second
// fetches the bytes. A value that is missing comes back with present false and no bytes, which
// keeps it apart from one that is merely empty.
Stored Read(const char16_t* name)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    Stored stored;
    DWORD size = 0;
    if (settings.ReadTyped(name, &stored.type, nullptr, &size) != ERROR_SUCCESS)
        return stored;
    stored.bytes.resize(size);
    if (settings.ReadTyped(name, &stored.type, stored.bytes.data(), &size) == ERROR_SUCCESS)
        stored.present = true;
    stored.bytes.resize(size);
    return stored;
}

// Stores the bytes just as given and does not check them against the type, which lets a test write
// values of the wrong size or kind. The size is in bytes.
void Write(const char16_t* name, const void* data, DWORD size, DWORD type)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    ASSERT_EQ(settings.WriteValue(name, data, size, type), ERROR_SUCCESS);
}

void WriteDword(const char16_t* name, std::int32_t value)
{
    Write(name, &value, sizeof value, REG_DWORD);
}

void WriteList(const char16_t* name, const std::u16string& joined)
{
    // The size is in bytes, two for each character, and takes in the nulls between the names.
    Write(name, joined.data(), static_cast<DWORD>(joined.size() * 2), REG_BINARY);
}

TEST(SlideShowOptions, FreshHiveGivesTheDefaults)
{
    LoadTexts();
    CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
    EXPECT_EQ(options.GetDelay(), 9);
    EXPECT_EQ(options.GetDirection(), 0);
    EXPECT_EQ(options.GetRepeat(), 1);
    EXPECT_EQ(options.GetCacheSize(), 40);
    EXPECT_EQ(options.GetAutoHide(), 1);
    EXPECT_EQ(options.GetBGColor(), 0u);
    std::vector<std::u16string> transitions;
    options.GetTransitions(transitions);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0], orquil::lang::LoadString(32032));
    // If the text were missing, both sides of the comparison above would be empty and still agree;
    // this check rules that out.
    EXPECT_FALSE(transitions[0].empty());
    EXPECT_EQ(options.GetTheme(), orquil::lang::LoadString(32049));
    EXPECT_EQ(options.GetHeaderFontColor(), 0xFFFFFFu);
    EXPECT_EQ(options.GetHeaderBGColor(), 0u);
    SlideLogFont font;
    options.GetFooterFont(font);
    EXPECT_EQ(font, DefaultGuiLogFont());
    EXPECT_EQ(options.GetMediaFolder(), 5);
    EXPECT_EQ(options.GetShowSlideshowWarning(), 1);
    EXPECT_EQ(options.GetSetAsDefaultScreenSaver(), 1);
}

TEST(SlideShowOptions, TransitionCountOnlySaysWhetherTheListCounts)
{
    LoadTexts();
    // The length is given because the text would otherwise end at the first null. Five letters, a
    // null after each and one more to close the list make 11 characters.
    const std::u16string five = std::u16string(u"A\0B\0C\0D\0E\0\0", 11);
    struct Case {
        std::int32_t count;
        std::size_t loaded;
    } cases[] = {{0, 0}, {3, 5}, {-5, 0}, {1, 5}};
    for (const Case& c : cases) {
        WriteDword(u"SlideShowTransCount", c.count);
        WriteList(u"SlideShowTransitions", five);
        std::vector<std::u16string> names;
        {
            CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
            options.GetTransitions(names);
        }
        EXPECT_EQ(names.size(), c.loaded) << "count " << c.count;
        if (c.loaded == 5) {
            EXPECT_EQ(names[0], u"A");
            EXPECT_EQ(names[4], u"E");
        }
    }
}

TEST(SlideShowOptions, SavesEveryValueInItsStoredForm)
{
    LoadTexts();
    {
        // The inner scope ends the object's life before the values are read back below.
        CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
        options.SetDelay(4);
        options.SetTransitions({u"Fade", u"Cube"});
        options.SetMonitor(u"DP-1");
    }
    const Stored delay = Read(u"SlideShowDelay");
    ASSERT_TRUE(delay.present);
    EXPECT_EQ(delay.type, REG_DWORD);
    ASSERT_EQ(delay.bytes.size(), 4u);
    // The lowest byte is stored first, so the delay of 4 is found in byte 0.
    EXPECT_EQ(delay.bytes[0], 4);
    const Stored monitor = Read(u"SlideShowMonitor");
    EXPECT_EQ(monitor.type, REG_SZ);
    const Stored list = Read(u"SlideShowTransitions");
    EXPECT_EQ(list.type, REG_BINARY);
    // Each name is closed by a null and the list by one more: 4 + 1 + 4 + 1 + 1 is 11 characters,
    // or 22 bytes.
    const std::u16string expected(u"Fade\0Cube\0\0", 11);
    ASSERT_EQ(list.bytes.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(list.bytes.data(), expected.data(), list.bytes.size()), 0);
    const Stored count = Read(u"SlideShowTransCount");
    ASSERT_EQ(count.bytes.size(), 4u);
    EXPECT_EQ(count.bytes[0], 2);
    const Stored font = Read(u"SlideShowHeaderFont");
    EXPECT_EQ(font.type, REG_BINARY);
    // The font was never set here and is stored all the same, as the 92 bytes of a LOGFONTW: 28 of
    // numbers and flags and 64 for a face name of 32 characters.
    EXPECT_EQ(font.bytes.size(), 92u);
    // An empty list writes the count 0 and leaves the old list for the next load to ignore.
    {
        CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
        options.SetTransitions({});
    }
    EXPECT_EQ(Read(u"SlideShowTransCount").bytes[0], 0);
    EXPECT_TRUE(Read(u"SlideShowTransitions").present);
    CSlideShowOptions again(kProgramRegistryKey, u"SlideShow");
    std::vector<std::u16string> names;
    again.GetTransitions(names);
    EXPECT_TRUE(names.empty());
    // The second object set only the transitions, so the monitor chosen through the first must
    // still be there.
    EXPECT_EQ(again.GetMonitor(), u"DP-1");
}

TEST(SlideShowOptions, FamiliesShareOnlyTheScreensaverChoice)
{
    LoadTexts();
    {
        CSlideShowOptions gallivo(kProgramRegistryKey, u"Gallivo");
        gallivo.SetDelay(3);
        gallivo.SetSetAsDefaultScreenSaver(0);
    }
    EXPECT_TRUE(Read(u"GallivoDelay").present);
    // This one value is stored without a prefix, so both families see it: the 0 set through
    // Gallivo is read back through SlideShow, whose delay stays at 9.
    EXPECT_TRUE(Read(u"SetAsDefaultScreenSaver").present);
    EXPECT_FALSE(Read(u"GallivoSetAsDefaultScreenSaver").present);
    CSlideShowOptions slideShow(kProgramRegistryKey, u"SlideShow");
    EXPECT_EQ(slideShow.GetDelay(), 9);
    EXPECT_EQ(slideShow.GetSetAsDefaultScreenSaver(), 0);
}

TEST(SlideShowOptions, ValuesOfTheWrongSizeOrTypeGiveTheDefaults)
{
    LoadTexts();
    SlideLogFont stored = DefaultGuiLogFont();
    // A height that differs from the default shows whether a stored font was really taken: the
    // footer, with all 92 bytes, gives -40, and the header, with 91, falls back to the default.
    stored.lfHeight = -40;
    Write(u"SlideShowHeaderFont", &stored, 91, REG_BINARY); // one byte short
    Write(u"SlideShowFooterFont", &stored, 92, REG_BINARY);
    const std::uint16_t shortDelay = 3;
    Write(u"SlideShowDelay", &shortDelay, sizeof shortDelay, REG_BINARY);
    // The digit and its closing null take 4 bytes, just as many as a number would, so only the
    // type tells that this is not one.
    Write(u"SlideShowRepeat", u"0", 4, REG_SZ);
    const std::int32_t notText = 7;
    Write(u"SlideShowTheme", &notText, sizeof notText, REG_DWORD);
    // Six characters, a null and four more make 22 bytes. The text ends at the first null, so what
    // follows it is dropped and the folder is still accepted.
    Write(u"SlideShowMusicFolder", u"/music\0junk", 22, REG_SZ);
    CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
    SlideLogFont header;
    options.GetHeaderFont(header);
    EXPECT_EQ(header, DefaultGuiLogFont());
    SlideLogFont footer;
    options.GetFooterFont(footer);
    EXPECT_EQ(footer.lfHeight, -40);
    EXPECT_EQ(options.GetDelay(), 9);
    EXPECT_EQ(options.GetRepeat(), 1);
    EXPECT_EQ(options.GetTheme(), orquil::lang::LoadString(32049));
    EXPECT_EQ(options.GetMusicFolder(), u"/music");
}

} // namespace slideshow_options_test
