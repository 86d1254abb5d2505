/*
 * Checks where the program's config, data, cache, runtime and machine folders are placed, and when
 * a runtime folder is refused. ORQUIL_HOME puts them all under one folder; without it the XDG
 * variables decide, and the runtime folder may fall back to the temporary folder and from there to
 * the cache folder. The environment and the current folder belong to the whole process, so the
 * tests that change ORQUIL_HOME put it back before the next one runs.
 */
#include "platform/base/StoreFolders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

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
    // Copied into a string because the pointer from getenv need not survive the changes below.
    // ORQUIL_HOME must be set on entry, since a string cannot be built from null.
    std::string saved = std::getenv("ORQUIL_HOME");
    ::unsetenv("ORQUIL_HOME");
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    ::setenv("XDG_RUNTIME_DIR", "/x/run", 1);
    // The XDG folders are shared with other programs, so a subfolder with the program's name is
    // added; under ORQUIL_HOME the subfolders are plain "config", "run" and so on.
    EXPECT_EQ(ConfigFolder(), fs::path("/x/config/orquil-vantor"));
    EXPECT_EQ(RuntimeFolder(), fs::path("/x/run/orquil-vantor"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // relative values are ignored, as XDG asks
    EXPECT_NE(ConfigFolder(), fs::path("relative/orquil-vantor"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("ORQUIL_HOME", saved.c_str(), 1);
}

TEST(StoreFolders, ARelativeOrquilHomeIsTakenFromTheCurrentFolderAtStart)
{
    orquil::test::ScopedTempDir start, elsewhere;
    const fs::path previous = fs::current_path();
    fs::current_path(start.path());
    {
        orquil::test::ScopedEnv home("ORQUIL_HOME", "myhome");
        // Taken from current_path() rather than start.path(), because the system reports the
        // current folder with links resolved and the two spellings could differ.
        const fs::path expected = fs::current_path() / "myhome";
        EXPECT_EQ(ConfigFolder(), expected / "config");
        EXPECT_EQ(RuntimeFolder(), expected / "run");
        // Rewrites the variable itself as an absolute path. Otherwise the change of folder below
        // would move the data folder to "elsewhere".
        AnchorOrquilHome();
        EXPECT_EQ(fs::path(std::getenv("ORQUIL_HOME")), expected);
        fs::current_path(elsewhere.path());
        EXPECT_EQ(DataFolder(), expected / "data") << "the folder of the start, not the current one";
        AnchorOrquilHome(); // an absolute one is left as it is
        EXPECT_EQ(fs::path(std::getenv("ORQUIL_HOME")), expected);
    }
    // Leaves the temporary folders before their guards are destroyed, so the process is not left
    // standing in a folder that is gone.
    fs::current_path(previous);
}

TEST(StoreFolders, EnsureFolderCreatesParents)
{
    const fs::path nested = orquil::test::TestHome() / "a" / "b" / "c";
    EXPECT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    // A folder that already exists counts as success.
    EXPECT_TRUE(EnsureFolder(nested));
    // A plain file in the middle of the path makes creation impossible, and that is reported as
    // false. An empty path fails too.
    orquil::test::WriteFile(orquil::test::TestHome() / "file", "x");
    EXPECT_FALSE(EnsureFolder(orquil::test::TestHome() / "file" / "sub"));
    EXPECT_FALSE(EnsureFolder({}));
}

TEST(StoreFolders, APlantedRuntimeFolderInTheTemporaryFolderIsRefused)
{
    // Without ORQUIL_HOME and XDG_RUNTIME_DIR the runtime folder's name in the temporary folder can
    // be computed: another user may make it first. Whatever stands there that is not a private
    // folder of this user's is refused, and left as it is.
    orquil::test::ScopedTempDir temporary;
    std::string saved = std::getenv("ORQUIL_HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable is saved as empty text, and the end of the test writes it back only when
    // it is not empty.
    const std::string savedRuntime = runtime ? runtime : "";
    ::unsetenv("ORQUIL_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    orquil::test::ScopedEnv tmp("TMPDIR", temporary.path().string());
    // The cache folder is the second choice when the shared name is refused, so it too is kept
    // inside this test's temporary folder.
    orquil::test::ScopedEnv cache("XDG_CACHE_HOME", (temporary.path() / "cache").string());
    // The same name the code under test computes, with the effective user id in it. The cases
    // plant things exactly here.
    const fs::path shared = temporary.path() / ("orquil-vantor-" + std::to_string(::geteuid()));
    const fs::path own = temporary.path() / "cache" / "orquil-vantor";
    fs::create_directories(temporary.path() / "elsewhere");
    struct Case {
        const char* what;
        std::function<bool()> plant; ///< false: the case cannot be made here
        bool used;
    } cases[] = {
        {"nothing there: made private and used", [] { return true; }, true},
        {"a private folder of ours", [&] { return ::mkdir(shared.c_str(), 0700) == 0; }, true},
        {"a folder of ours others may enter", [&] {
             // The mode given to mkdir is cut by the umask, so chmod sets 0755 exactly.
             return ::mkdir(shared.c_str(), 0700) == 0 && ::chmod(shared.c_str(), 0755) == 0;
         }, false},
        {"a link to a private folder of ours", [&] {
             ::chmod((temporary.path() / "elsewhere").c_str(), 0700);
             // The target alone would pass as private, so this is refused only if the link itself
             // is examined and not followed.
             return ::symlink((temporary.path() / "elsewhere").c_str(), shared.c_str()) == 0;
         }, false},
        {"a file", [&] { orquil::test::WriteFile(shared, "x"); return true; }, false},
        {"another user's private folder", [&] {
             // Only root can give a folder away; for other users this returns false and the case
             // is skipped.
             return ::geteuid() == 0 && ::mkdir(shared.c_str(), 0700) == 0 && ::chown(shared.c_str(), 65534, 65534) == 0;
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // Each case starts with the name free. A link is removed itself, not what it points to.
        fs::remove_all(shared, ignored);
        if (!c.plant())
            continue;
        // Zeroed because lstat fails when nothing was planted. The values are compared only in the
        // refused cases, where something stands there.
        struct stat before {};
        ::lstat(shared.c_str(), &before);
        const fs::path folder = RuntimeFolder();
        if (c.used) {
            EXPECT_EQ(folder, shared);
            struct stat made {};
            ASSERT_EQ(::lstat(shared.c_str(), &made), 0);
            // The mask drops the file type but keeps the special bits, so exactly 0700 is
            // required.
            EXPECT_EQ(made.st_mode & 07777, 0700u);
        } else {
            EXPECT_NE(folder, shared);
            EXPECT_EQ(folder.parent_path(), own);
            struct stat after {};
            ASSERT_EQ(::lstat(shared.c_str(), &after), 0);
            // The mode includes the file type, so equality also shows that a link is still a link
            // and a file still a file.
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
        }
    }
    fs::remove_all(shared);
    ::setenv("ORQUIL_HOME", saved.c_str(), 1);
    if (!savedRuntime.empty())
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}
