// The viewer's file associations on a private XDG data and configuration folder, through the
// real xdg-mime; the desktop entry's Exec key read back by gio.
#include "core/FileAssociationCheck.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace {

// Each test points XDG_DATA_HOME and XDG_CONFIG_HOME at folders of its own, so that the check and
// the programs it starts work there and not in the user's settings. The fixture fills one setup
// object, which Check hands to VerifyFileAssociations with a callback that counts the questions
// and gives a fixed answer. Results are read back through xdg-mime, from files on disk and from
// the in-out verify option. Two tests swap in a local command runner and must restore the former
// one before theirs goes out of scope.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened gives an empty string. The polling loop on started.txt relies
    // on this, as that file does not exist at first.
    text << in.rdbuf();
    return text.str();
}

class AssociationCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        data = root.path() / "data";
        config = root.path() / "config";
        std::filesystem::create_directories(data / "applications");
        std::filesystem::create_directories(config);
        SaveVariable("XDG_DATA_HOME", data.string());
        SaveVariable("XDG_CONFIG_HOME", config.string());
        setup.mimeTypes = {"image/jpeg", "image/png"};
        setup.viewerProgram = "/opt/orquil/OrquilVXVantor7";
        setup.displayName = "Orquil Vantor";
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            // A variable that was unset before is removed again, not left empty. The list is
            // replayed front to back, so each name may be saved only once: a second save would
            // record the test's own value and restore that last.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void SaveVariable(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before setenv runs, since the pointer from getenv may not stay
        // valid afterwards.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    /// Another program that opens JPEG images and is their default.
    void InstallOtherJpegDefault()
    {
        // The temporary stream closes at the end of this statement, so the entry is complete on
        // disk before xdg-mime starts.
        std::ofstream(data / "applications" / "other-viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nMimeType=image/jpeg;\n";
        ASSERT_EQ(orquil::RunCommand("/usr/bin/xdg-mime", {"default", "other-viewer.desktop", "image/jpeg"}).exitStatus, 0);
    }

    std::string DefaultFor(const std::string& type)
    {
        std::string output = orquil::RunCommand("/usr/bin/xdg-mime", {"query", "default", type}).output;
        // The answer ends with a newline, which would break comparisons with plain file names.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        return output;
    }

    /// Runs the check; the number of questions goes to `asked`.
    int Check(std::int32_t& verify, int answer, int& asked)
    {
        asked = 0;
        return VerifyFileAssociations(setup, verify, [&] {
            ++asked;
            return answer;
        });
    }

    orquil::test::ScopedTempDir root;
    std::filesystem::path data;
    std::filesystem::path config;
    AssociationCheckSetup setup;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(AssociationCheckTest, YesMakesTheViewerTheDefaultOfEveryType)
{
    InstallOtherJpegDefault();
    ASSERT_EQ(DefaultFor("image/jpeg"), "other-viewer.desktop");
    std::int32_t verify = 1;
    int asked = 0;
    EXPECT_EQ(Check(verify, IDYES, asked), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(verify, 1);
    for (const std::string& type : setup.mimeTypes)
        EXPECT_EQ(DefaultFor(type), kViewerDesktopFile) << type;
    const std::string entry = ReadAll(data / "applications" / kViewerDesktopFile);
    EXPECT_NE(entry.find("Exec=/opt/orquil/OrquilVXVantor7 %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=image/jpeg;image/png;\n"), std::string::npos) << entry;

    // Everything is ours now: nobody is asked again.
    EXPECT_EQ(Check(verify, IDYES, asked), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(verify, 1);
}

TEST_F(AssociationCheckTest, NoSwitchesTheCheckOffAndChangesNothing)
{
    InstallOtherJpegDefault();
    const std::string before = ReadAll(config / "mimeapps.list");
    // Stores 1 first, so that the 0 read back below must come from the check and not from an
    // earlier state.
    ASSERT_TRUE(StoreAssociationCheck(1));
    std::int32_t verify = 1;
    int asked = 0;
    EXPECT_EQ(Check(verify, IDNO, asked), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(verify, 0);
    // Stored at once: the other program, or the next start, does not ask again.
    EXPECT_EQ(StoredAssociationCheck(), 0);
    EXPECT_EQ(DefaultFor("image/jpeg"), "other-viewer.desktop");
    EXPECT_FALSE(std::filesystem::exists(data / "applications" / kViewerDesktopFile));
    EXPECT_EQ(ReadAll(config / "mimeapps.list"), before);
}

TEST_F(AssociationCheckTest, NoAnswerOrNoProgramLeavesTheOptionAlone)
{
    InstallOtherJpegDefault();
    std::int32_t verify = 1;
    int asked = 0;
    // 0 is neither IDYES nor IDNO. The check reports it with a nonzero result and must not take it
    // for No, which would set verify to 0.
    EXPECT_NE(Check(verify, 0, asked), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(verify, 1);

    // xdg-mime cannot be started: nothing is asked.
    class NoProgram final : public orquil::CommandRunner {
    public:
        orquil::CommandResult Run(const std::string&, const std::vector<std::string>&, std::string_view) override
        {
            orquil::CommandResult result;
            result.startError = ENOENT;
            return result;
        }
    } missing;
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&missing);
    // IDNO is the telling answer: a question asked by mistake would also turn verify to 0. EXPECT
    // does not leave the test on failure, so the runner is still restored before missing is
    // destroyed.
    EXPECT_NE(Check(verify, IDNO, asked), 0);
    orquil::SetCommandRunner(previous);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(verify, 1);
}

TEST_F(AssociationCheckTest, AStoppedCheckEndsBetweenTypesAndAsksNothing)
{
    // The program closes while the check runs: it ends after the type it is at.
    class Counting final : public orquil::CommandRunner {
    public:
        orquil::CommandResult Run(const std::string&, const std::vector<std::string>&, std::string_view) override
        {
            ++runs;
            orquil::CommandResult result;
            result.started = true;
            result.exitStatus = 0;
            result.output = "other-viewer.desktop\n";
            return result;
        }
        int runs = 0;
    } counting;
    setup.mimeTypes = {"image/jpeg", "image/png", "image/tiff", "image/gif"};
    // Becomes true after the first command. With four types to go through, an unheeded stop would
    // raise the count above the 1 expected below.
    setup.stopped = [&] { return counting.runs >= 1; };
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&counting);
    std::int32_t verify = 1;
    int asked = 0;
    EXPECT_NE(Check(verify, IDNO, asked), 0);
    orquil::SetCommandRunner(previous);
    EXPECT_EQ(counting.runs, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(verify, 1);
}

TEST_F(AssociationCheckTest, ExecArgumentQuoting)
{
    struct Case {
        std::string_view argument;
        std::optional<std::string> exec;
    };
    // Two layers of escaping add up. Inside quotes a reserved character gets a backslash, then the
    // entry file's string rules double each backslash: $ ends up behind two backslashes, and a
    // single backslash becomes two and then four. A percent sign is only doubled, without quotes,
    // because a lone one would start a field code such as %F. An empty argument needs its quotes
    // to remain an argument.
    const Case cases[] = {
        {"/opt/orquil/OrquilVXVantor7", "/opt/orquil/OrquilVXVantor7"},
        {"/opt/My Programs/viewer", "\"/opt/My Programs/viewer\""},
        {"/opt/a$b/viewer", "\"/opt/a\\\\$b/viewer\""},
        {"/opt/a\\b/viewer", "\"/opt/a\\\\\\\\b/viewer\""},
        {"/opt/100%/viewer", "/opt/100%%/viewer"},
        {"/opt/q\"uote", "\"/opt/q\\\\\"uote\""},
        {"/opt/line\nbreak", std::nullopt},
        {"", "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.argument), c.exec) << c.argument;
}

TEST_F(AssociationCheckTest, ExecPathWithReservedCharactersRoundTrips)
{
    // The viewer stands in as a script that writes what it was started with.
    const std::filesystem::path folder = root.path() / "My $Programs\\x";
    std::filesystem::create_directories(folder);
    const std::filesystem::path viewer = folder / "OrquilVXVantor7";
    const std::filesystem::path record = root.path() / "started.txt";
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string() << "'\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    setup.viewerProgram = viewer;
    ASSERT_TRUE(WriteViewerDesktopEntry(data / "applications", setup));

    const std::filesystem::path entry = data / "applications" / kViewerDesktopFile;
    ASSERT_EQ(orquil::RunCommand("/usr/bin/gio", {"launch", entry.string(), "/tmp/a b.jpg"}).exitStatus, 0);
    // The launched program may still be running when gio returns, so the record is polled for up
    // to 3000 x 10 ms = 30 s. Waiting for .jpg, not just for the file, avoids reading it after the
    // shell has created it but before printf has written.
    for (int i = 0; i < 3000 && ReadAll(record).find(".jpg") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadAll(record), viewer.string() + "\n/tmp/a b.jpg\n");
}

TEST_F(AssociationCheckTest, FailedWriteKeepsTheOldEntry)
{
    const std::filesystem::path applications = data / "applications";
    std::ofstream(applications / kViewerDesktopFile) << "old";
    ::chmod(applications.c_str(), 0500);
    const bool writable = ::access(applications.c_str(), W_OK) == 0; // root writes anyway
    if (!writable) {
        // The mode bars creating or renaming files in the folder, while the old entry itself stays
        // writable. Failure is therefore expected only of a write that goes through another file,
        // not straight into the old one.
        EXPECT_FALSE(WriteViewerDesktopEntry(applications, setup));
        EXPECT_EQ(ReadAll(applications / kViewerDesktopFile), "old");
    }
    ::chmod(applications.c_str(), 0700);
    // A path that cannot be written into Exec= writes nothing.
    setup.viewerProgram = "/opt/line\nbreak/viewer";
    // The folder is writable again, so the refusal must come from the line break, for which
    // DesktopExecArgument gives no value.
    EXPECT_FALSE(WriteViewerDesktopEntry(applications, setup));
    EXPECT_EQ(ReadAll(applications / kViewerDesktopFile), "old");
}

} // namespace
