// The Help of every page of the per-tool wizards opens the tool's own help topic.

#include "batch/wizards/CConvertWizard.h"
#include "batch/wizards/CFilterWizard.h"
#include "batch/wizards/CIccProfileWizard.h"
#include "batch/wizards/CRenameWizard.h"
#include "batch/wizards/CResizeWizard.h"
#include "batch/wizards/CRotateWizard.h"
#include "batch/wizards/CTimeStampWizard.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/batch/wizards/WizardTestSupport.h"
#include "ui/dialogs/HelpPages.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Asks each page of seven tool wizards for help and checks which topic it wanted. The help folder
// holds no pages, so each request ends in a message naming the missing one, and a scripted prompt
// service records that message instead of showing it. The sheets are made one at a time and are
// never run, so OnHelp has to work on pages that were not activated here.
class ToolWizardHelpTest : public batchtest::WizardToolTest {};

TEST_F(ToolWizardHelpTest, EveryPageOpensItsToolsTopic)
{
    // No help pages here: the message that names the missing page tells which one was asked for.
    orquil::dialogs::SetHelpFolder(Folder() / "help");
    orquil::window::CScriptedPromptService prompts;
    // Declared after prompts, so it is destroyed first and never refers to a dead service.
    orquil::window::CScopedPromptService scoped{&prompts};
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, batchtest::kPng, 20, 10));
    entries.Add(Entry(source));

    CDirRefTable replaced;
    CBatchConvert convert(&host, &changed, &added, &removed, u"help.chm", &replaced);
    CBatchFilter filter(&host, &changed, &added, &removed, u"help.chm");
    CBatchIccProfile icc(&host, &changed, &added, &removed, u"help.chm");
    CBatchRename rename(&host, &changed, &added, &removed, u"help.chm");
    CBatchResize resize(&host, &changed, &added, &removed, u"help.chm");
    CBatchRotate rotate(&host, &changed, &added, &removed, u"help.chm");
    CBatchTimeStamp stamp(&host, &changed, &added, &removed, u"help.chm");
    for (CBatchOperation* tool : std::initializer_list<CBatchOperation*>{&convert, &filter, &icc, &rename, &resize,
                                                                         &rotate, &stamp})
        tool->SetEntries(&entries);
    // Handed over by address, so the list has to outlive the sheet made from it.
    const IccProfileList profiles;
    struct Case {
        const char* topic;
        // The sheet is built only when the loop calls this, after the tools have their entries.
        std::function<std::unique_ptr<CBatchToolSheet>()> make;
    };
    const Case cases[] = {
        {"300.html", [&] { return MakeConvertWizard(convert, nullptr); }},
        {"1000.html", [&] { return MakeFilterWizard(filter, nullptr, u""); }},
        {"5700.html", [&] { return MakeIccProfileWizard(icc, nullptr, {}, &profiles); }},
        {"3000.html", [&] { return MakeRenameWizard(rename, nullptr); }},
        {"3500.html", [&] { return MakeResizeWizard(resize, nullptr); }},
        {"5500.html", [&] { return MakeRotateWizard(rotate, nullptr); }},
        {"5000.html", [&] { return MakeTimeStampWizard(stamp, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        const std::unique_ptr<CBatchToolSheet> sheet = c.make();
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            SCOPED_TRACE(i);
            const std::size_t before = prompts.Questions().size();
            // The answer has to be queued before OnHelp, which asks its question during the call.
            prompts.QueueAnswer(IDOK);
            sheet->GetPage(i)->OnHelp();
            // Exactly one new question is required; otherwise back() could be the message of an
            // earlier page and pass wrongly.
            ASSERT_EQ(prompts.Questions().size(), before + 1);
            const std::string text = orquil::text::Utf16ToUtf8(prompts.Questions().back().text);
            // A substring search suffices, as no topic contains another: "3000.html" holds
            // "000.html" but not "300.html".
            EXPECT_NE(text.find(c.topic), std::string::npos) << text;
        }
    }
    // The folder is set through a free function, not in the fixture, so it is cleared here for the
    // tests that follow.
    orquil::dialogs::SetHelpFolder({});
}

} // namespace
