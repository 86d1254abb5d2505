// Display profiles published by the display server: read from a private X server's root window,
// kept as files by content, and only where the user chose none.

#include "ColorTestSupport.h"
#include "UiTestSupport.h"

#include "core/ui/DisplayProfiles.h"
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace fs = std::filesystem;
using namespace orquil::color;
using orquil::test::WriteSRGBProfile;

namespace {

// Each char of the string becomes one uint8_t, so bytes from 128 up keep their bit pattern and
// profiles compare exactly.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    const std::string text = orquil::test::ReadFile(path);
    return {text.begin(), text.end()};
}

// A private X server kept from resetting, so what is published on its root window stays there.
class ProfileXServer : public orquil::test::PrivateXServer {
public:
    // An X server normally resets when its last client leaves, and Publish disconnects after each
    // property. A reset would drop the property before ReadDisplayServerProfile connects.
    ProfileXServer() : PrivateXServer(true) {}

    // Works over a connection of its own. A failing ASSERT in here ends this call, not the test
    // that made it.
    void Publish(const std::string& property, const std::vector<std::uint8_t>& bytes)
    {
        xcb_connection_t* c = xcb_connect(name().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(c), 0);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // The 0 is only_if_exists: the server creates the atom if the name is new to it.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(property.size()), property.c_str()), nullptr);
        ASSERT_NE(atom, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        std::free(atom);
        // xcb_change_property just queues its request. Waiting for a reply flushes the queue, and
        // since the server handles requests in order, the property is set once the reply arrives.
        // Disconnecting at once could lose it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip
        xcb_disconnect(c);
    }
};

class DisplayProfilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteSRGBProfile(m_dir.path() / "srgb.icc"));
        m_profile = ReadAll(m_dir.path() / "srgb.icc");
    }
    orquil::test::ScopedTempDir m_dir;
    std::vector<std::uint8_t> m_profile;
};

TEST_F(DisplayProfilesTest, PublishedProfilesAreReadPerScreen)
{
    ProfileXServer server;
    if (server.name().empty())
        GTEST_SKIP() << "no X server could be started";
    const char* display = server.name().c_str();
    EXPECT_TRUE(ReadDisplayServerProfile(0, display).empty()); // nothing published yet

    std::vector<std::uint8_t> second = m_profile;
    // Byte 44 lies in the flags field of the ICC header, away from the size (bytes 0 to 3) and the
    // signature (bytes 36 to 39), so the copy still passes for a profile of the same length.
    second[44] ^= 1; // another profile, still well formed
    server.Publish("_ICC_PROFILE", m_profile);
    server.Publish("_ICC_PROFILE_1", second);
    server.Publish("_ICC_PROFILE_2", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e'});
    // The 128-byte header survives whole, signature included, so the cut shows only when the size
    // it declares is compared with the 200 bytes received.
    std::vector<std::uint8_t> cut(m_profile.begin(), m_profile.begin() + 200); // declares more than it has
    server.Publish("_ICC_PROFILE_3", cut);

    // Screen 0 has the plain property name and screen n the suffix _n. Screen 4 has no property
    // and -1 is no screen; both must give an empty result, like the malformed data of 2 and 3.
    EXPECT_EQ(ReadDisplayServerProfile(0, display), m_profile);
    EXPECT_EQ(ReadDisplayServerProfile(1, display), second);
    EXPECT_TRUE(ReadDisplayServerProfile(2, display).empty());
    EXPECT_TRUE(ReadDisplayServerProfile(3, display).empty());
    EXPECT_TRUE(ReadDisplayServerProfile(4, display).empty());
    EXPECT_TRUE(ReadDisplayServerProfile(-1, display).empty());
}

TEST_F(DisplayProfilesTest, WithoutADisplayThereIsNoProfile)
{
    EXPECT_TRUE(ReadDisplayServerProfile(0, ":4999").empty());
}

TEST_F(DisplayProfilesTest, KeptProfilesAreNamedByScreenAndContent)
{
    // The test doesn't create this folder, so the first KeepDisplayProfile has to.
    const fs::path folder = m_dir.path() / "cache";
    const auto first = KeepDisplayProfile(m_profile, 0, folder);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(ReadAll(*first), m_profile);
    EXPECT_EQ(KeepDisplayProfile(m_profile, 0, folder), first); // the same content, the same file
    std::vector<std::uint8_t> changed = m_profile;
    changed[44] ^= 1;
    const auto second = KeepDisplayProfile(changed, 0, folder);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *first);
    EXPECT_EQ(ReadAll(*first), m_profile); // an open reader of the old one is not disturbed
    // The screen number is part of the name: equal bytes for screens 0 and 1 give two files.
    EXPECT_NE(KeepDisplayProfile(m_profile, 1, folder), first);
    EXPECT_FALSE(KeepDisplayProfile({}, 0, folder).has_value());
    // Nothing half-written is left behind.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), ".icc") << entry.path();
}

TEST_F(DisplayProfilesTest, TheUsersChoiceComesFirst)
{
    orquil::test::EnsureApp();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor\\70\\Monitor Profiles", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string chosen = u"chosen.icc";
    // The size is in bytes and counts the terminator: (10 + 1) * 2 = 22 for this name.
    RegSetValueExW(key, u"SCREEN-A", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen.c_str()),
                   static_cast<DWORD>((chosen.size() + 1) * 2));
    RegCloseKey(key);
    CDisplayServerProfileProvider provider(m_dir.path() / "cache");
    // The stored text comes back as it stands, without a folder and though no such file was made
    // here.
    EXPECT_EQ(provider.GetDeviceProfile(u"SCREEN-A"), chosen);
    // Away from X11 (the tests' offscreen screens) nothing else is asked.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        // SCREEN-B has no stored choice. Under xcb the answer would depend on what the running
        // server publishes, so it is checked elsewhere only.
        EXPECT_TRUE(provider.GetDeviceProfile(u"SCREEN-B").empty());
    }
}

} // namespace
