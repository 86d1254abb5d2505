#include "platform/base/StoreFolders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace orquil::store;

TEST(StoreFolders, OrquilHomeRelocatesEveryStore)
{
    const fs::path home = orquil::test::TestHome();
    ASSERT_FALSE(home.empty());
    for (const fs::path& folder : {ConfigFolder(), DataFolder(), CacheFolder(), RuntimeFolder(), MachineFolder()})
        EXPECT_EQ(folder.parent_path(), home) << folder;
}

TEST(StoreFolders, XdgFoldersApplyWithoutOrquilHome)
{
    std::string saved = std::getenv("ORQUIL_HOME");
    ::unsetenv("ORQUIL_HOME");
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    ::setenv("XDG_RUNTIME_DIR", "/x/run", 1);
    EXPECT_EQ(ConfigFolder(), fs::path("/x/config/orquil-vantor"));
    EXPECT_EQ(RuntimeFolder(), fs::path("/x/run/orquil-vantor"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // relative values are ignored, as XDG asks
    EXPECT_NE(ConfigFolder(), fs::path("relative/orquil-vantor"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("ORQUIL_HOME", saved.c_str(), 1);
}

TEST(StoreFolders, EnsureFolderCreatesParents)
{
    const fs::path nested = orquil::test::TestHome() / "a" / "b" / "c";
    EXPECT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(EnsureFolder(nested));
    orquil::test::WriteFile(orquil::test::TestHome() / "file", "x");
    EXPECT_FALSE(EnsureFolder(orquil::test::TestHome() / "file" / "sub"));
    EXPECT_FALSE(EnsureFolder({}));
}
