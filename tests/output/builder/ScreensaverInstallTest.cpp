/*
 * Checks the two ways a finished screensaver is put to use: copied to a folder and named in the
 * desktop settings, or entered in an XScreenSaver settings file. InstallScreensaver asks before it
 * replaces a file, copies, reports the outcome as a prompt and may write SCRNSAVE.EXE, so its
 * results are read from the disk, the prompt log and the registry. SelectInXScreenSaver edits a
 * text file, and its tests compare positions in the text afterwards. Files and HOME lie in the
 * fixture's temporary folder.
 */
#include "output/builder/ScreensaverInstall.h"

#include "output/builder/BuilderTexts.h"
#include "tests/output/builder/BuilderTestSupport.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

namespace builder_test {

using namespace orquil::builder;

class ScreensaverInstall : public BuilderTest {
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        fs::create_directories(m_dir.path() / "out");
        orquil::test::WriteFile(Source(), "new screensaver");
    }
    void TearDown() override
    {
        // The copier set by the table test refers to a loop variable, so it must not stay
        // installed after that test.
        SetScreensaverCopierForTest(nullptr);
        BuilderTest::TearDown();
    }
    fs::path Source() const { return m_dir.path() / "out" / "show.scr"; }
    // Not created by SetUp: a test that wants an existing target makes the folder itself.
    fs::path Folder() const { return m_dir.path() / "machine" / "Screensavers"; }
    fs::path Target() const { return Folder() / "show.scr"; }
    static std::u16string Current()
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Control Panel\\Desktop");
        DWORD length = 0;
        // The length comes back in bytes, hence the division by two: 20 bytes are 10 characters.
        // The search ends at the first terminator, or at the end if there is none.
        char16_t* text = settings.ReadString(u"SCRNSAVE.EXE", &length);
        if (!text)
            return {};
        std::u16string value(text, std::find(text, text + length / 2, u'\0'));
        // The buffer belongs to the caller and is released as the byte array it is, after its text
        // has been copied.
        delete[] reinterpret_cast<BYTE*>(text);
        return value;
    }
    // Uses m_dir, which is ready by now because the base class is built first.
    orquil::test::ScopedEnv m_home{"HOME", (m_dir.path() / "home").string()};
};

TEST_F(ScreensaverInstall, CopiesAsAskedAndNamesOnlyAScreensaverThatIsThere)
{
    struct Case {
        const char* name;
        bool targetBefore;
        // 0 queues no answer, for the rows in which no question is expected.
        int answer; ///< to the replace question
        bool copyWorks;
        bool makeCurrent;
        const char* targetAfter; ///< null: no target
        UINT said;               ///< 0: no outcome message
        // Whether SCRNSAVE.EXE names the target afterwards.
        bool current;
    };
    // The setting follows the file, not the copy. After "replace: no" the old file is still there
    // and is named; after "copy fails" there is no target, so nothing is named although
    // makeCurrent is on.
    const Case cases[] = {
        {"new target", false, 0, true, true, "new screensaver", IDS_BUILDER_INSTALLED, true},
        {"replace: yes", true, IDYES, true, true, "new screensaver", IDS_BUILDER_INSTALLED, true},
        {"replace: no", true, IDNO, true, true, "old screensaver", 0, true},
        {"copy fails", false, 0, false, true, nullptr, IDS_BUILDER_NOT_INSTALLED, false},
        {"box off", false, 0, true, false, "new screensaver", IDS_BUILDER_INSTALLED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one folder, so the target left by the row before has to go first.
        fs::remove_all(Folder());
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Control Panel\\Desktop");
        // Overwrites what the row before left: "copy fails" comes right after a row that ends with
        // the target named.
        settings.WriteString(u"SCRNSAVE.EXE", u"");
        settings.Close();
        if (c.targetBefore) {
            fs::create_directories(Folder());
            orquil::test::WriteFile(Target(), "old screensaver");
        }
        // Stands in for the real copy. The error_code forms turn a failure into a false result
        // instead of an exception, and without overwrite_existing the "replace: yes" row would
        // fail on the file already there.
        SetScreensaverCopierForTest([&c](QWidget*, const std::u16string& source, const std::u16string& target) {
            if (!c.copyWorks)
                return false;
            std::error_code error;
            fs::create_directories(fs::path(target).parent_path(), error);
            return fs::copy_file(fs::path(source), fs::path(target), fs::copy_options::overwrite_existing, error);
        });
        if (c.answer)
            m_prompts.QueueAnswer(c.answer);
        const std::size_t before = Asked().size();
        InstallScreensaver(nullptr, U(Source()), U(Folder()), c.makeCurrent);
        if (c.targetAfter)
            EXPECT_EQ(orquil::test::ReadFile(Target()), c.targetAfter);
        else
            EXPECT_FALSE(fs::exists(Target()));
        // Kept in a variable because both iterators below must come from the same vector, and
        // Asked() builds a new one at each call.
        const std::vector<std::u16string> all = Asked();
        const std::vector<std::u16string> asked(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(std::count(asked.begin(), asked.end(), S(IDS_BUILDER_SAVER_EXISTS)), c.targetBefore ? 1 : 0);
        // The outcome is the last prompt. "replace: yes" gives two, the replace question and then
        // the message; "replace: no" gives the question alone.
        if (c.said)
            EXPECT_EQ(asked.back(), S(c.said));
        else
            EXPECT_EQ(asked.size(), 1u) << "declining skips the copy and its message";
        EXPECT_EQ(Current(), c.current ? U(Target()) : u"");
    }
}

TEST_F(ScreensaverInstall, OurOwnCopyReplacesTheTargetWhole)
{
    // No copier is set here, so the builder's own copy runs.
    fs::create_directories(Folder());
    orquil::test::WriteFile(Target(), "old screensaver");
    m_prompts.QueueAnswer(IDYES);
    InstallScreensaver(nullptr, U(Source()), U(Folder()), false);
    EXPECT_EQ(orquil::test::ReadFile(Target()), "new screensaver");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(ScreensaverInstall, XScreenSaverListsItOnceAndSelectsIt)
{
    const fs::path file = m_dir.path() / "xscreensaver";
    // A program entry ends in a literal \n, and the backslash after it continues the value on the
    // next line. The empty line closes the list, so pointerHysteresis is a separate setting that
    // must survive.
    orquil::test::WriteFile(file, "timeout:\t0:10:00\n"
                                  "mode:\t\trandom\n"
                                  "selected:\t3\n"
                                  "programs:\t\t\t\t\t\t\t      \\\n"
                                  "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                                  "  GL: \t\t\t\tgears -root\t\t\t\t    \\n\\\n"
                                  "\n"
                                  "pointerHysteresis: 10\n");
    ASSERT_TRUE(SelectInXScreenSaver(file, U(Target())));
    // The second call finds its own entry already in the list and must not add another.
    ASSERT_TRUE(SelectInXScreenSaver(file, U(Target())));
    const std::string text = orquil::test::ReadFile(file);
    const std::string entry = "'" + Target().string() + "' -s";
    EXPECT_EQ(text.find(entry), text.rfind(entry)) << "listed once";
    // Needed beside the check above, which also holds when the entry is missing and both searches
    // return npos.
    EXPECT_NE(text.find(entry), std::string::npos);
    EXPECT_NE(text.find("mode:\t\tone\n"), std::string::npos);
    // The index counts from 0, so the old 3 becomes 0 for an entry placed at the head of the list.
    EXPECT_NE(text.find("selected:\t0\n"), std::string::npos) << "listed first";
    EXPECT_LT(text.find("programs:"), text.find(entry));
    EXPECT_NE(text.find("gears -root"), std::string::npos);
    EXPECT_NE(text.find("pointerHysteresis: 10\n"), std::string::npos);
    EXPECT_LT(text.find(entry), text.find("pointerHysteresis")) << "inside the programs list";
    EXPECT_FALSE(SelectInXScreenSaver(m_dir.path() / "missing", U(Target())));

    // A name the shell would read is one quoted word; one the file would read is not listed.
    orquil::test::WriteFile(file, "programs:\\\n  maze -root\n");
    ASSERT_TRUE(SelectInXScreenSaver(file, u"/s/it's $(touch x).scr"));
    // Inside single quotes the shell leaves $( ) alone. The apostrophe cannot stand there, so the
    // quotes are closed, an escaped one is added and they open again: it's becomes 'it'\''s'.
    EXPECT_NE(orquil::test::ReadFile(file).find("'/s/it'\\''s $(touch x).scr' -s"), std::string::npos);
    const std::string kept = orquil::test::ReadFile(file);
    EXPECT_FALSE(SelectInXScreenSaver(file, u"/s/back\\slash.scr"));
    // A refused name leaves the file exactly as the call before wrote it.
    EXPECT_EQ(orquil::test::ReadFile(file), kept);

    // A list written on the programs line itself, or no list at all, takes ours as well.
    struct Case {
        const char* before;
        const char* program; ///< still there after
    };
    // In turn: one program on the line itself, a list that starts there and continues, no programs
    // line, and a list with nothing in it.
    for (const Case& c : {Case{"programs: maze -root\nmode: random\n", "maze -root"},
                          Case{"programs: maze -root \\n\\\n  gears -root\n\n", "gears -root"},
                          Case{"timeout: 0:10:00\n", nullptr}, Case{"programs:\\\n", nullptr}}) {
        orquil::test::WriteFile(file, c.before);
        ASSERT_TRUE(SelectInXScreenSaver(file, U(Target()))) << c.before;
        const std::string after = orquil::test::ReadFile(file);
        EXPECT_NE(after.find(entry), std::string::npos) << c.before;
        // None of the four files has a selected line, so finding one shows that it was added.
        EXPECT_NE(after.find("selected:\t0"), std::string::npos) << c.before;
        if (c.program) {
            EXPECT_NE(after.find(c.program), std::string::npos) << c.before;
            // Ours has to come before the program already listed, or index 0 would select the
            // wrong one.
            EXPECT_LT(after.find(entry), after.find(c.program)) << c.before;
        }
    }
    // The failed call on a missing file must not have created it either.
    EXPECT_FALSE(fs::exists(m_dir.path() / "missing"));
}

} // namespace builder_test
