/*
 * Checks how message boxes are answered without a user. The button type alone decides which
 * answers exist, which is the default and what Escape gives; a scripted service then answers
 * MessageBoxW from a queue and records each question. The installed service is shared by all
 * threads and is set for a scope, so the scripted object must outlive the scope that installs it.
 */
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orquil::window;

TEST(PromptService, ButtonsDefaultsAndEscapePerBoxType)
{
    struct Case {
        UINT type;
        std::vector<int> buttons;
        int defaultAnswer;
        int escapeAnswer;
    };
    // The default follows the MB_DEFBUTTON bits: the second button of MB_YESNO is IDNO. Escape
    // gives IDCANCEL where there is such a button, IDOK for a lone OK, and 0 where neither fits,
    // as with MB_YESNO. An unknown type falls back to a single OK.
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, 0},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, 0},
        {MB_RETRYCANCEL | MB_ICONWARNING, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCONTINUE, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, IDYES, 0}, // out of range: the first button
        {0x0000000F, {IDOK}, IDOK, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(PromptButtons(c.type), c.buttons);
        EXPECT_EQ(PromptDefaultAnswer(c.type), c.defaultAnswer);
        EXPECT_EQ(PromptEscapeAnswer(c.type), c.escapeAnswer);
    }
}

TEST(PromptService, ScriptedAnswersAreGivenInOrderAndQuestionsRecorded)
{
    CScriptedPromptService scripted;
    CScopedPromptService installed(&scripted);
    scripted.QueueAnswer(IDNO);
    scripted.QueueAnswer(IDCANCEL);

    EXPECT_EQ(MessageBoxW(nullptr, u"Delete?", u"Orquil Vantor 7", MB_YESNO | MB_ICONQUESTION), IDNO);
    int fromWorker = 0;
    // The join comes before the read, so a plain int is enough. The call takes the second queued
    // answer, which shows the queue serves other threads too.
    std::thread([&] { fromWorker = MessageBoxW(nullptr, u"Retry?", nullptr, MB_RETRYCANCEL); }).join();
    EXPECT_EQ(fromWorker, IDCANCEL);
    EXPECT_EQ(scripted.PendingAnswers(), 0u);
    // With the queue empty the default button answers, here the second one. The null text and
    // caption are recorded as empty strings.
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO) << "default button";

    const auto questions = scripted.Questions();
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0].text, u"Delete?");
    EXPECT_EQ(questions[0].caption, u"Orquil Vantor 7");
    EXPECT_EQ(questions[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(questions[1].caption, u"");
    EXPECT_EQ(questions[2].text, u"");
}

TEST(PromptService, WithoutAServiceNothingIsAnsweredYes)
{
    // Installing null removes any service for the scope. MessageBoxW then returns 0, which a
    // caller comparing with IDYES takes as no consent.
    CScopedPromptService none(nullptr);
    EXPECT_EQ(GetPromptService(), nullptr);
    EXPECT_EQ(MessageBoxW(nullptr, u"Overwrite?", u"", MB_YESNO), 0);

    CScriptedPromptService scripted;
    {
        CScopedPromptService inner(&scripted);
        EXPECT_EQ(GetPromptService(), &scripted);
    }
    EXPECT_EQ(GetPromptService(), nullptr) << "the previous service is put back";
}
