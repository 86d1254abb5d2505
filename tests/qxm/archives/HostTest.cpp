// The archive plug-ins as the host sees them: loaded by the archive kind class, their formats
// copied, and their entry points reached through its call wrappers.

#include "plugins/AM_PlugIn.h"
#include "plugins/PlugInEnvironment.h"

#include "ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace orquil::qxm::test {
namespace {

namespace fs = std::filesystem;
using orquil::test::ScopedTempDir;

// Widens byte by byte, which is correct for ASCII text only. The plug-in paths and column texts
// used here must keep to that.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The column text names all formats of a plug-in, while Extensions(0) gives only the first
// format's: the second library shows "7Z RAR TAR" but is checked for "7z" alone.
TEST(ArchiveHost, LoadsEachPlugInAndCopiesItsFormats)
{
    struct Case {
        const char* path;
        const char* columnText;
        std::vector<std::string> firstExtensions;
    };
    const Case cases[] = {
        {AM_ZIP_PATH, "ZIP", {"zip"}},
        {AM_ARCHIVE_PATH, "7Z RAR TAR", {"7z"}},
        {AM_CAB_PATH, "CAB", {"cab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(IsIgnoredPlugIn(Wide(c.path))); // AM_CAB is not the refused version 1.1.0
        AM_PlugIn plugIn;
        plugIn.SetPath(Wide(c.path));
        ASSERT_EQ(plugIn.Load(), 0);
        ASSERT_NE(plugIn.GetInfo(), nullptr);
        EXPECT_EQ(plugIn.GetInfo()->Extensions(0), c.firstExtensions);
        EXPECT_EQ(plugIn.GetColumnText(3, 100), Wide(c.columnText));
    }
}

TEST(ArchiveHost, WrappersReachTheEntryPoints)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, {{"a.txt", "alpha"}});
    AM_PlugIn plugIn;
    // Load is not called in this test. The first wrapper has to load the library from the path by
    // itself.
    plugIn.SetPath(Wide(AM_ZIP_PATH));

    const std::string path = zip.string();
    AMP_OpenRequest request{1, 0, path.c_str(), nullptr, 0};
    std::intptr_t handle = 0;
    // The wrappers take addresses as plain integers, so the compiler cannot check the record
    // types; each cast must match what the entry point expects.
    ASSERT_EQ(plugIn.OpenArchive(reinterpret_cast<std::intptr_t>(&request), reinterpret_cast<std::intptr_t>(&handle)),
              0);
    AMP_ArchiveInfo info{};
    ASSERT_EQ(plugIn.GetArchiveInfo(handle, reinterpret_cast<std::intptr_t>(&info)), 0);
    ASSERT_EQ(info.count, 1);
    // Copied out of the plug-in's array, as the host would keep it, and then handed back for
    // decoding.
    AMP_FileInfo member = info.files[0];
    std::string bytes(member.size, '\0');
    AMP_DecodeOutput output{0, 0, nullptr, bytes.data(), nullptr, 0};
    EXPECT_EQ(
        plugIn.FileDecode(handle, reinterpret_cast<std::intptr_t>(&member), reinterpret_cast<std::intptr_t>(&output)),
        0);
    EXPECT_EQ(bytes, "alpha");
    std::uint32_t size = 0;
    // Without a parameter buffer and with a size of 0, the call reports the buffer as too small
    // and returns the size it needs.
    EXPECT_EQ(plugIn.GetDefaultAddParams(static_cast<std::int32_t>(MakeFormatId("ZIP")),
                                         reinterpret_cast<std::intptr_t>(&size), 0),
              AMP_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 16u);
    AMP_CloseRequest close{};
    EXPECT_EQ(plugIn.CloseArchive(handle, reinterpret_cast<std::intptr_t>(&close)), 0);

    // The read-only plug-ins have no creation entry: the wrapper says so.
    AM_PlugIn cabinets;
    cabinets.SetPath(Wide(AM_CAB_PATH));
    EXPECT_EQ(cabinets.CreateArchive(0, 0), -7);
}

} // namespace
} // namespace orquil::qxm::test
