// Every command of the Manage frame against what it brings up: the label a user reads wherever
// the command stands (the menu bar, the item menus, the tool bars, the task pane) and the tool,
// basket or pane that answers it when it runs on two selected pictures.
#include "FrameCommandFixture.h"

#include "browser/frame/BrowserToolCommands.h"
#include "browser/frame/CFramePaneBar.h"
#include "browser/frame/CImageBasketBar.h"
#include "browser/CImageBasket.h"
#include "platform/widgets/CActionCmdUI.h"
#include "tests/support/DecoderPlugIns.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/MenuResource.h"
#include "ui/frame/CTasksPane.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QToolBar>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orquil::browser::tools;
using orquil::test::ProcessEvents;

// The names become part of the recorded outcomes, as in "batch tool Convert", and must match the
// target table below letter for letter. There is no default case, so a compiler that warns about
// unhandled enumerators can point out a tool added later; a value outside the enumeration gives
// "?".
const char* ToolName(BatchTool tool)
{
    switch (tool) {
    case BatchTool::Convert: return "Convert";
    case BatchTool::Rotate: return "Rotate";
    case BatchTool::Resize: return "Resize";
    case BatchTool::Exposure: return "Exposure";
    case BatchTool::TimeStamp: return "TimeStamp";
    case BatchTool::Rename: return "Rename";
    case BatchTool::Wizard: return "Wizard";
    case BatchTool::Develop: return "Develop";
    case BatchTool::IccProfile: return "IccProfile";
    case BatchTool::Export: return "Export";
    case BatchTool::ExportTest: return "ExportTest";
    case BatchTool::DistortionReport: return "DistortionReport";
    case BatchTool::SetMetadata: return "SetMetadata";
    }
    return "?";
}

/// The frame's own tools, with the ones of other subsystems recorded instead of run.
class RecordingTools final : public ForwardingBrowserTools {
public:
    // The base tools are taken over and answer whatever is not overridden here. The outcome list
    // is held by reference, so its owner has to outlive this object.
    RecordingTools(std::unique_ptr<IBrowserTools> base, std::vector<std::string>& outcomes)
        : ForwardingBrowserTools(std::move(base)), m_outcomes(outcomes)
    {
    }
    // The entries are ignored and the results left untouched: the record tells which tool was
    // reached, not what it was given.
    bool RunBatchTool(BatchTool tool, const CDirRefTable&, ToolResults&) override
    {
        m_outcomes.push_back(std::string("batch tool ") + ToolName(tool));
        return true;
    }
    std::optional<bool> RunBatchWizard(const CDirRefTable&) override
    {
        m_outcomes.push_back("the batch wizard");
        return false;
    }
    bool RunUploaderManager(const CDirRefTable&) override
    {
        m_outcomes.push_back("the uploader manager");
        return true;
    }
    bool RunComparator(const CDirRefTable&) override
    {
        m_outcomes.push_back("the comparator");
        return true;
    }
    std::optional<bool> RunWebAlbum(const CDirRefTable&) override
    {
        m_outcomes.push_back("the web album");
        return false;
    }
    bool Print(int launchKind, int format, const CDirRefTable&) override
    {
        // Both numbers go into the text, so kind 2 with format 1 would read "print 2 format 1".
        m_outcomes.push_back("print " + std::to_string(launchKind) + " format " + std::to_string(format));
        return true;
    }
    // Both engines are reported as present without asking the base, so the slideshow command does
    // not depend on what the machine has installed.
    SlideshowEngines TestSlideshowEngines() override { return {true, true}; }
    bool RunSlideshowBuilder(bool) override
    {
        m_outcomes.push_back("the slideshow builder");
        return true;
    }

private:
    std::vector<std::string>& m_outcomes;
};

/// The program's burn basket as the frame reaches it: what it takes and whether it writes.
class RecordingBurnContent final : public IBurnBasketContent {
public:
    explicit RecordingBurnContent(std::vector<std::string>& outcomes) : m_outcomes(outcomes) {}
    // Nothing is kept, so even an entry that was just put in is reported as absent.
    bool Contains(const DirEntryRefCountPtr&) const override { return false; }
    void Put(const CDirRefTable& entries) override
    {
        // There is one outcome for each entry, in the order given: two selected pictures leave two
        // lines.
        for (const DirEntryRefCountPtr& entry : entries)
            m_outcomes.push_back("the burn basket takes " + orquil::text::Utf16ToUtf8(entry->GetName()));
    }
    bool CanRemove() const override { return false; }
    void RemoveSelected() override {}
    void Remove(const DirEntryRefCountPtr&) override {}
    bool AskSaveOnClose() override { return true; }
    bool WriteDisc() override
    {
        m_outcomes.push_back("the burn basket writes a disc");
        return true;
    }

private:
    std::vector<std::string>& m_outcomes;
};

/// A label as a user reads it: no mnemonic, no key after the tab, no trailing dots.
std::string Readable(QString text)
{
    // The key is cut off first, because the dots are looked for at the end of the text.
    // "&Resize...\tCtrl+R" becomes "&Resize...", then "Resize...", then "Resize"; with the key
    // still there the dots would stay.
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed().toStdString();
}

/// Every command action of a menu and its pop-ups, with the path of pop-ups it stands under.
void CollectMenu(const QWidget* menu, const std::string& where, std::vector<std::pair<std::string, QAction*>>& out)
{
    // The widget may be a menu, a menu bar or a tool bar, as all of them carry actions. An action
    // with a pop-up is not collected itself but adds its label to the path, as in "menu
    // bar|Tools", and actions with command id 0, such as separators, are left out. The collected
    // pointers stay valid only as long as the menus do.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            CollectMenu(sub, where + "|" + Readable(action->text()), out);
        else if (orquil::widgets::GetActionCommandId(action) != 0)
            out.emplace_back(where, action);
    }
}

} // namespace

// SetUp writes two small pictures, puts recorders in place of the tools and the burn basket's
// content, and opens a frame with both pictures selected. A test then runs a command and reads
// from m_outcomes what it reached.
class CommandTargetsTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
#ifdef ZELSTD_PLUGIN_PATH
        m_decoders.emplace();
#else
        // Skipping here leaves SetUp at once and the test body does not run, but TearDown still
        // does, so it has to cope with hooks that were not set and a frame that was not opened.
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#endif
        // The pictures are real JPEG files on disk, as the frame lists them from the folder.
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (const char* name : {"a.jpg", "b.jpg"})
            ASSERT_TRUE(picture.save(QString::fromStdString((Photos() / name).string()), "JPEG"));
        // Both hooks are installed before the frame is opened, so that the recorders are already
        // there when the frame asks for its tools or its basket content.
        CBurnBasketBar::SetContentFactory([this](CBurnBasketBar&, CBrowser*) -> std::unique_ptr<IBurnBasketContent> {
            return std::make_unique<RecordingBurnContent>(m_outcomes);
        });
        CBrowser::SetToolServices([this](CBrowser& frame) {
            CBrowser::ToolServices services;
            // The default tools are wrapped and not replaced, so a tool that the recorder does not
            // override still runs as the frame's own.
            services.tools = std::make_unique<RecordingTools>(MakeDefaultBrowserTools(&frame), m_outcomes);
            return services;
        });
        OpenListFrame();
        Show({"a.jpg", "b.jpg"});
        Select({"a.jpg", "b.jpg"}, "a.jpg");
        m_browser->activateWindow();
    }
    void TearDown() override
    {
        // The two hooks capture this fixture, so they are emptied before it goes away. The
        // decoders are let go last, after the frame fixture has been torn down.
        CBrowser::SetToolServices({});
        CBurnBasketBar::SetContentFactory({});
        FrameCommandFixture::TearDown();
        m_decoders.reset();
    }

    // The one log that all recorders write to; they hold references to it, so it must stay in
    // place while the frame lives.
    std::vector<std::string> m_outcomes;
#ifdef ZELSTD_PLUGIN_PATH
    std::optional<orquil::test::DecoderPlugIns> m_decoders;
#else
    std::optional<int> m_decoders;
#endif
};

// The test has two halves. It first gathers every place where a command stands and compares the
// labels, then runs each command and compares what was recorded. A command can therefore fail on
// its wording, on its target, or on standing in no menu.
TEST_F(CommandTargetsTest, EachCommandIsLabelledAndBringsUpWhatItsLabelSays)
{
    struct Target {
        UINT command;
        std::set<std::string> labels;
        /// Nothing for a command whose feature the shipped table turns off.
        std::vector<std::string> outcome;
    };
    // A row allows several labels because places may word one command differently: 11060 may read
    // "Batch Develop" or "Batch RAW Processing". Command 2894 has no outcome, so it must still be
    // labelled but record nothing when it runs.
    const Target targets[] = {
        {102, {"Add to Burn Basket"}, {"the burn basket takes a.jpg", "the burn basket takes b.jpg"}},
        {2060, {"CD/DVD", "Write a Disc"}, {"the burn basket writes a disc"}},
        {11169, {"Batch Colour Profile", "Convert Colour Profiles"}, {"batch tool IccProfile"}},
        {2043, {"Convert File Format"}, {"batch tool Convert"}},
        {2044, {"Rotate and Flip"}, {"batch tool Rotate"}},
        {2045, {"Resize"}, {"batch tool Resize"}},
        {2046, {"Adjust Exposure"}, {"batch tool Exposure"}},
        {11060, {"Batch Develop", "Batch RAW Processing"}, {"batch tool Develop"}},
        {10576, {"Batch Processing", "Batch Convert"}, {"the batch wizard"}},
        {22490, {"Export"}, {"batch tool Export"}},
        {2528, {"Compare Images"}, {"the comparator"}},
        {2894, {"Online Gallery"}, {}},
        {2069, {"Web Album"}, {"the web album"}},
        {2193, {"Create Slide Show", "Slideshow Builder"}, {"the slideshow builder"}},
    };
    // The map points into the array above, which is neither moved nor resized while the map is in
    // use.
    std::map<UINT, const Target*> byCommand;
    for (const Target& target : targets)
        byCommand[target.command] = &target;

    // Where each command stands: the frame's menu bar and tool bars, the item menus of the file
    // list and of the image basket, and the task pane's tasks for the selected picture.
    std::vector<std::pair<std::string, QAction*>> places;
    CollectMenu(m_browser->GetMenuAndModeBar(), "menu bar", places);
    for (QToolBar* bar : m_browser->findChildren<QToolBar*>())
        CollectMenu(bar, "tool bar " + bar->objectName().toStdString(), places);
    // This vector owns the loaded menus and has to live as long as the action pointers in places
    // are used.
    std::vector<std::unique_ptr<QMenu>> itemMenus;
    for (UINT menu : {410u, 411u, 22095u}) {
        itemMenus.push_back(orquil::ui::LoadMenuResource(menu));
        ASSERT_NE(itemMenus.back(), nullptr) << menu;
        CollectMenu(itemMenus.back().get(), "item menu " + std::to_string(menu), places);
    }
    std::map<UINT, int> seen;
    for (const auto& [where, action] : places) {
        const UINT command = orquil::widgets::GetActionCommandId(action);
        const auto found = byCommand.find(command);
        if (found == byCommand.end())
            continue;
        // Only menus and tool bars are counted. The task pane is looked at separately below and
        // does not help a command past the count.
        ++seen[command];
        EXPECT_TRUE(found->second->labels.count(Readable(action->text())))
            << where << ": command " << command << " is labelled \"" << Readable(action->text()) << "\" but brings up "
            << (found->second->outcome.empty() ? std::string("nothing") : found->second->outcome.front());
    }
    for (CTasksPane* pane : m_browser->findChildren<CTasksPane*>())
        for (int group = 0; group < pane->GetGroupCount(); ++group)
            for (int task = 0; task < pane->GetTaskCount(group); ++task) {
                const auto found = byCommand.find(pane->GetTaskCommand(group, task));
                // For the task pane only the presence of a text is checked; its wording is not
                // compared with the labels.
                if (found != byCommand.end())
                    EXPECT_FALSE(pane->GetTaskText(group, task).isEmpty()) << "task pane: " << found->first;
            }

    for (const Target& target : targets) {
        SCOPED_TRACE(target.command);
        EXPECT_GT(seen[target.command], 0) << "the command stands in no menu";
        // The log is emptied for each command, so an outcome is charged to the command that caused
        // it.
        m_outcomes.clear();
        // A basket or pane a command shows takes the keyboard; the next command starts from the list.
        List().GetListWidget()->setFocus(Qt::OtherFocusReason);
        ProcessEvents();
        Run(target.command);
        // The whole list is compared, so the order matters and an extra entry fails as well:
        // command 102 must record a.jpg, then b.jpg, and nothing else.
        EXPECT_EQ(m_outcomes, target.outcome);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
    }
}
