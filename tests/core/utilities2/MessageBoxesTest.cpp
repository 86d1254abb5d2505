/*
 * Exercises the message box helpers with a scripted prompt service that records each question, so
 * no real box has to be answered. The tests call the helpers first and then compare the recorded
 * texts, captions and types, in call order, with strings of the test bundle or the system's error
 * texts. The last test instead runs the shell-open functions in a child process and reads what a
 * substitute opener logged.
 */
#include "core/MessageBoxes.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE));
        m_module = orquil::lang::GetResourceHandle();
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    orquil::window::CScriptedPromptService m_prompts;
    // Declared after m_prompts, so it is destroyed first, while the service it points to still
    // exists.
    orquil::window::CScopedPromptService m_scope{&m_prompts};
    HINSTANCE m_module = nullptr;
};

TEST_F(MessageBoxes, LoadFormatStringFormatsAndCuts)
{
    char16_t large[64];
    EXPECT_EQ(LoadFormatString(large, m_module, 40001, 3, u"five"), S_OK);
    EXPECT_EQ(std::u16string(large), u"Copied 3 of five");
    // Eight units hold the seven characters of "Copied " and the terminating null, so a cut text
    // is still terminated.
    char16_t small[8];
    EXPECT_EQ(LoadFormatString(small, m_module, 40001, 3, u"five"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), u"Copied ");
    // An unknown string number also empties the buffer, which held the text of the first call
    // until then.
    EXPECT_EQ(LoadFormatString(large, m_module, 49999), E_INVALIDARG);
    EXPECT_EQ(large[0], u'\0');
    EXPECT_EQ(LoadFormatString(std::span<char16_t>(), m_module, 40001, 1, u"x"), E_INVALIDARG);
}

TEST_F(MessageBoxes, ResourceBoxesTakeTheirTextsFromTheBundle)
{
    // One answer is queued, for the yes/no box. The MB_OK boxes after it return IDOK without one.
    m_prompts.QueueAnswer(IDYES);
    EXPECT_EQ(ResourceMessageBox(m_module, nullptr, 3002, 3001, MB_YESNO), IDYES);
    EXPECT_EQ(ResourceTextMessageBox(m_module, nullptr, 3009, u"Caption", MB_OK), IDOK);
    EXPECT_EQ(ResourceCaptionMessageBox(m_module, nullptr, u"Text", 3010, MB_OK), IDOK);
    EXPECT_EQ(ResourceMessageBox(m_module, nullptr, 49999, 3001, MB_OK), IDOK) << "a missing text still shows";
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0].text, u"Bad name test");
    EXPECT_EQ(questions[0].caption, u"New Folder Failed Test");
    EXPECT_EQ(questions[0].type, MB_YESNO);
    EXPECT_EQ(questions[1].text, u"bytes");
    EXPECT_EQ(questions[1].caption, u"Caption");
    EXPECT_EQ(questions[2].caption, u"KB");
    EXPECT_EQ(questions[3].text, u"");
}

TEST_F(MessageBoxes, ErrorTexts)
{
    // An invalid name gets its own text from the bundle and the information icon; access denied
    // below falls through to the system's text.
    SetLastError(ERROR_INVALID_NAME);
    EXPECT_TRUE(ShowLastErrorBox(m_module, nullptr, 3001));
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(ShowLastErrorBox(m_module, nullptr, 3001));
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(ShowLastErrorMessage(nullptr, u"Caption"));
    // There is no system text for 99999, so no box is shown and the list below has five questions,
    // not six. The code is still the last error afterwards, as FormatLastError returns it.
    SetLastError(99999);
    EXPECT_FALSE(ShowLastErrorMessage(nullptr, u"Caption"));
    std::u16string text;
    EXPECT_EQ(FormatLastError(text), 99999u);
    EXPECT_TRUE(text.empty());

    EXPECT_EQ(ShowErrorCodeMessage(u"HRESULT", 0x80070002u, MB_OK), IDOK);
    // Unlike ShowLastErrorMessage, the error code boxes show a general sentence when the system
    // has no text for the code.
    EXPECT_EQ(ShowErrorCodeMessageRes(m_module, 3001, 0xFFFFu, MB_OK), IDOK);

    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 5u);
    EXPECT_EQ(questions[0].text, u"Bad name test");
    EXPECT_EQ(questions[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(questions[1].text, SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(questions[2].text, SystemErrorText(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(questions[3].text, SystemErrorText(ERROR_FILE_NOT_FOUND)) << "the low 16 bits of the HRESULT";
    EXPECT_EQ(questions[4].text, u"An unknown error occurred");
    EXPECT_EQ(questions[4].caption, u"New Folder Failed Test");
}

// The default program is started with the target as one argument, never through a shell.
TEST_F(MessageBoxes, ShellOpenStartsTheOpenerWithOneArgument)
{
    orquil::test::ScopedTempDir dir;
    const fs::path log = dir.path() / "args.txt";
    const fs::path opener = dir.path() / "xdg-open";
    // The script appends the argument count and then each argument, each followed by a bar. A name
    // with spaces and a semicolon that arrives whole therefore logs "1|" and the name, where a
    // split one would log a higher count.
    orquil::test::WriteFile(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + log.string() + "'\n");
    ::chmod(opener.c_str(), 0755);
    // The child keeps the changed PATH out of the test process, and each return code tells which
    // step failed.
    const int status = orquil::test::RunInChild([&] {
        ::setenv("PATH", dir.path().c_str(), 1);
        if (!ShellOpenFile(nullptr, u"/photos/a b; rm -rf x.jpg"))
            return 1;
        if (!ShellOpenResourceString(m_module, nullptr, 40002))
            return 2;
        // A name the opener would read as an option still goes, as a path.
        if (!ShellOpenFile(nullptr, u"-x.jpg") || !ShellOpenFile(nullptr, u"--help"))
            return 3;
        // The empty name here and the missing resource text below must fail without starting the
        // opener, since the log holds exactly four entries.
        if (ShellOpenFile(nullptr, u""))
            return 4;
        return ShellOpenResourceString(m_module, nullptr, 49999) ? 5 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(orquil::test::ReadFile(log),
              "1|/photos/a b; rm -rf x.jpg|1|https://example.org/help|1|./-x.jpg|1|./--help|");
}

} // namespace
