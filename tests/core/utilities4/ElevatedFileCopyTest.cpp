// The copy with raised rights: what goes to pkexec, how its answers read, and the helper's own
// copy, which replaces a target whole or not at all.

#include "core/ElevatedFileCopy.h"

#include "platform/base/Text.h"
#include "platform/kernel/CommandRunner.h"

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Stands in for the process runner: it starts nothing, returns the prepared answer, and keeps the
// last command line and the number of calls for the test to inspect.
struct FakeCopier : orquil::CommandRunner {
    orquil::CommandResult answer{true, 0, 0, {}};
    std::string program;
    std::vector<std::string> arguments;
    int calls = 0;
    orquil::CommandResult Run(const std::string& p, const std::vector<std::string>& a, std::string_view) override
    {
        ++calls;
        program = p;
        arguments = a;
        return answer;
    }
};

// A file that cannot be opened reads as an empty string, so a missing target has to be checked
// with exists instead.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ElevatedFileCopy, PkexecRunsTheHelperAndOnlyItsSuccessCounts)
{
    FakeCopier fake;
    // The runner is global to the process and the fake lives on this stack frame, so the previous
    // one is put back at the end of the test.
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&fake);
    // A copy counts as done when the command started and exited with 0. pkexec itself returns 126
    // when the prompt is dismissed and 127 when authorisation is not obtained; 128 + 9 = 137 is
    // the usual status for a process killed by signal 9. The last case never starts at all.
    struct Case {
        const char* name;
        orquil::CommandResult answer;
        bool copied;
    } cases[] = {
        {"done", {true, 0, 0, {}}, true},
        {"declined", {true, 126, 0, {}}, false},
        {"not authorised", {true, 127, 0, {}}, false},
        {"the copy failed", {true, 1, 0, {}}, false},
        {"the helper was killed", {true, 128 + 9, 0, {}}, false},
        {"pkexec missing", {false, -1, 2, {}}, false},
    };
    for (const Case& c : cases) {
        fake.answer = c.answer;
        EXPECT_EQ(orquil::CopyFileAsAdministrator(nullptr, u"/photos/a.scr", u"/system/b.scr"), c.copied) << c.name;
    }
    EXPECT_EQ(fake.program, "pkexec");
    ASSERT_EQ(fake.arguments.size(), 3u);
    // Just the file name is compared, which leaves the helper's folder open.
    EXPECT_EQ(std::filesystem::path(fake.arguments[0]).filename(), orquil::kElevatedCopyHelperName);
    EXPECT_EQ(fake.arguments[1], "/photos/a.scr");
    EXPECT_EQ(fake.arguments[2], "/system/b.scr");

    // Paths: 259 characters go, 260 or an empty or relative one never reach the helper.
    fake.answer = {true, 0, 0, {}};
    // The slash and 258 letters make 259 characters, the longest path accepted; one more letter
    // makes 260.
    const std::u16string longest = u"/" + std::u16string(258, u'a');
    const std::u16string tooLong = longest + u"a";
    struct Path {
        std::u16string source;
        std::u16string target;
        bool tried;
    } paths[] = {{longest, u"/t", true}, {tooLong, u"/t", false}, {u"/s", tooLong, false}, {u"", u"/t", false},
                 {u"relative", u"/t", false}};
    for (const Path& p : paths) {
        // The fake would answer with success, so a false result and an unchanged call count
        // together show that the path was turned down before any prompt.
        const int before = fake.calls;
        EXPECT_EQ(orquil::CopyFileAsAdministrator(nullptr, p.source, p.target), p.tried) << p.source.size();
        EXPECT_EQ(fake.calls - before, p.tried ? 1 : 0) << p.source.size();
    }
    orquil::SetCommandRunner(previous);
}

TEST(ElevatedFileCopy, TheHelperReplacesTheTargetWholeOrNotAtAll)
{
    orquil::test::ScopedTempDir dir;
    const std::filesystem::path root = dir.path();
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // copy starts.
    std::ofstream(root / "new.scr", std::ios::binary) << "new version";
    std::ofstream(root / "old.scr", std::ios::binary) << "old version";
    // The cases share one folder and run in order. The helper's status is 0 for a finished copy, 1
    // for a copy that failed and 2 for paths it does not accept.
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        int status;
        const char* targetAfter; // null: no file there
    } cases[] = {
        {"over an existing file", (root / "new.scr").string(), (root / "old.scr").string(), 0, "new version"},
        {"a new file", (root / "new.scr").string(), (root / "fresh.scr").string(), 0, "new version"},
        {"a missing source", (root / "none.scr").string(), (root / "other.scr").string(), 1, nullptr},
        {"a missing folder", (root / "new.scr").string(), (root / "no" / "x.scr").string(), 1, nullptr},
        {"relative paths", "new.scr", "x.scr", 2, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orquil::RunElevatedCopy(c.source, c.target), c.status) << c.name;
        if (c.targetAfter)
            EXPECT_EQ(Read(c.target), c.targetAfter) << c.name;
        else
            EXPECT_FALSE(std::filesystem::exists(c.target)) << c.name;
    }
    // Nothing but the files themselves stays in the folder.
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(root))
        names.push_back(item.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fresh.scr", "new.scr", "old.scr"}));
}

TEST(ElevatedFileCopy, ANewTargetTakesTheSourcesPermissionsAndAReplacedOneKeepsItsOwn)
{
    orquil::test::ScopedTempDir dir;
    const std::filesystem::path root = dir.path();
    using std::filesystem::perms;
    const auto make = [&](const char* name, perms mode) {
        std::ofstream(root / name, std::ios::binary) << name;
        // Set explicitly after creation, because the mode of a newly created file depends on the
        // process's umask.
        std::filesystem::permissions(root / name, mode);
    };
    const perms program = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                          perms::others_exec;
    const perms document = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    make("show.scr", program);
    make("notes.txt", document);
    make("open.scr", perms::all);
    make("kept.scr", perms::owner_read | perms::owner_write);
    // In octal, program is 0755 and document 0644. The source with 0777 yields 0755, losing write
    // for group and others, while kept.scr stays at 0600 although its source has 0755.
    struct Case {
        const char* what;
        const char* source;
        const char* target;
        perms after;
    } cases[] = {
        {"a program stays a program", "show.scr", "installed.scr", program},
        {"a document stays a document", "notes.txt", "installed.txt", document},
        {"write for others is not handed on", "open.scr", "shared.scr", program},
        {"a replaced target keeps its permissions", "show.scr", "kept.scr", perms::owner_read | perms::owner_write},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(orquil::RunElevatedCopy((root / c.source).string(), (root / c.target).string()), 0) << c.what;
        // The mask also covers the set-user-ID, set-group-ID and sticky bits, so a copy that
        // gained one of them would fail here.
        EXPECT_EQ(std::filesystem::status(root / c.target).permissions() & perms::mask, c.after) << c.what;
    }
}

} // namespace
