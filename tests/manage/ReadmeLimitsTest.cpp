// The README's "What it does not do" against the program: every command an item names by the
// label a user reads (a menu item, a command's own name in the string table, an Edit-mode tool)
// must still be a limit. A command of the Manage window or of the viewer is greyed or says the
// tool is not available yet, an Edit-mode tool is greyed or says it is not implemented, a column
// header item does nothing.
// A command that runs fails with the item and the command, so the README is mended when the
// feature lands.
#include "FrameCommandFixture.h"

#include "manage/BrowserToolCommands.h"
#include "edit/CEditMgr.h"
#include "edit/CEditModePage.h"
#include "edit/CEditPanelFaces.h"
#include "edit/pages/CTabFilterSheet.h"
#include "edit/pages/ColorPages.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInManager.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/MenuResource.h"
#include "ui/frame/CTasksPane.h"
#include "viewer/Viewer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

constexpr UINT kEditToolMenu = CEditModePage::kToolMenu;
// The file list's item menu, whose "Header" pop-up is the Details view's column header menu.
constexpr UINT kFileListMenu = 410;
const std::string kHeaderPopup = "Header";
constexpr UINT kDetailsView = 2012;
constexpr UINT kViewImages = 2137;
constexpr UINT kEditCommand = 21902;
const std::string kNotImplemented = "Not implemented yet!";

/// The items of the README's section, each on one line.
std::vector<std::string> ReadmeLimits()
{
    std::ifstream in(fs::path(ORQUIL_SOURCE_DIR) / "README.md");
    std::vector<std::string> items;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## What it does not do";
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos)
            continue;
        if (line.compare(text, 2, "- ") == 0)
            items.push_back(line.substr(text + 2));
        else if (!items.empty())
            items.back() += " " + line.substr(text);
    }
    return items;
}

/// A command as a user reads it somewhere: the label without mnemonic or key, its dots kept.
struct CommandLabel {
    std::string label;
    /// The pop-ups it stands under, outermost first; empty for a name from the string table.
    std::vector<std::string> popups;
    UINT command = 0;
    /// The menu resource it stands in; 0 for a name from the string table.
    UINT menu = 0;
};

std::string Readable(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text.trimmed().toStdString();
}

void CollectMenu(const QWidget* menu, UINT id, std::vector<std::string> popups, std::vector<CommandLabel>& out)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            std::vector<std::string> inner = popups;
            inner.push_back(Readable(action->text()));
            CollectMenu(sub, id, inner, out);
        } else if (const int command = orquil::ui::GetActionCommand(action); command != 0) {
            out.push_back({Readable(action->text()), popups, static_cast<UINT>(command), id});
        }
    }
}

/// Every item of every menu resource of the bundle (the Edit-mode tool list is one), and the
/// name each of their commands has in the string table ("prompt\nname").
std::vector<CommandLabel> CommandLabels()
{
    std::vector<CommandLabel> labels;
    const QDir menus(orquil::lang::BundleFilePath(QStringLiteral("menus")));
    for (const QString& file : menus.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        const UINT id = file.chopped(4).toUInt();
        const std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(id);
        EXPECT_NE(menu, nullptr) << "menu " << id << " does not load";
        if (menu)
            CollectMenu(menu.get(), id, {}, labels);
    }
    std::set<UINT> commands;
    for (const CommandLabel& label : labels)
        commands.insert(label.command);
    for (const UINT command : commands) {
        const QString text = QString::fromStdU16String(orquil::lang::LoadString(command));
        if (text.contains(QLatin1Char('\n')))
            labels.push_back({Readable(text.section(QLatin1Char('\n'), 1)), {}, command, 0});
    }
    return labels;
}

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

/// Whether the text holds the phrase as whole words.
bool HoldsPhrase(const std::string& text, const std::string& phrase)
{
    for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
        const std::size_t end = at + phrase.size();
        const bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]) || !IsWordCharacter(phrase.front());
        const bool endsWord = end == text.size() || !IsWordCharacter(text[end]) || !IsWordCharacter(phrase.back());
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

/// Whether the README item names the command by this label. Labels are matched as they are
/// written (letter case included). A label shorter than six letters is never taken; one of a
/// single word is a plain word of prose ("Details view", "Develop mode") unless the item writes
/// it as the menu does, with its dots ("E-mail...") or under its pop-up ("Create > Archive...").
bool NamesCommand(const std::string& item, const CommandLabel& label)
{
    std::string bare = label.label;
    while (!bare.empty() && bare.back() == '.')
        bare.pop_back();
    if (bare.size() < 6)
        return false;
    if (bare.find(' ') != std::string::npos)
        return HoldsPhrase(item, bare);
    if (bare != label.label && HoldsPhrase(item, label.label))
        return true;
    return !label.popups.empty() && (HoldsPhrase(item, label.popups.back() + " > " + label.label) ||
                                     HoldsPhrase(item, label.popups.back() + " > " + bare));
}

/// A command a README item names, with every place it stands.
struct NamedCommand {
    std::string item;
    std::string label;
    UINT command = 0;
    std::vector<CommandLabel> places;

    bool StandsIn(UINT menu, const std::string& popup = {}) const
    {
        for (const CommandLabel& place : places)
            if (place.menu == menu && (popup.empty() || (!place.popups.empty() && place.popups.front() == popup)))
                return true;
        return false;
    }
    std::string Failure(const std::string& what) const
    {
        return "The README item \"" + item + "\" names \"" + label + "\" (command " + std::to_string(command) +
               "), but " + what + ": mend the README item.";
    }
};

/// Every command a README item names, once per item.
std::vector<NamedCommand> NamedCommands()
{
    const std::vector<std::string> items = ReadmeLimits();
    EXPECT_FALSE(items.empty()) << "README.md has no items under \"What it does not do\"";
    const std::vector<CommandLabel> labels = CommandLabels();
    EXPECT_FALSE(labels.empty()) << "the bundle holds no menus";
    std::map<UINT, std::vector<CommandLabel>> places;
    for (const CommandLabel& label : labels)
        places[label.command].push_back(label);
    std::vector<NamedCommand> named;
    for (const std::string& item : items) {
        std::set<UINT> seen;
        for (const CommandLabel& label : labels)
            if (NamesCommand(item, label) && seen.insert(label.command).second)
                named.push_back({item, label.label, label.command, places[label.command]});
    }
    return named;
}

bool IsEditTool(const NamedCommand& named)
{
    return named.StandsIn(kEditToolMenu);
}

bool IsHeaderItem(const NamedCommand& named)
{
    return named.StandsIn(kFileListMenu, kHeaderPopup);
}

bool InViewerMenu(const NamedCommand& named)
{
    return named.StandsIn(Viewer::kViewerMenu);
}

bool InMenu(const QWidget* menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (InMenu(sub, command))
                return true;
        } else if (static_cast<UINT>(orquil::ui::GetActionCommand(action)) == command) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(ReadmeLimitsMatching, LabelsAreTakenAsTheReadmeWritesThem)
{
    const CommandLabel email{"E-mail...", {"File", "Share"}, 2071, 128};
    const CommandLabel archive{"Archive...", {"Tools", "Create"}, 2070, 128};
    const CommandLabel details{"Details", {"View"}, 2012, 128};
    const CommandLabel bestFit{"Best Fit", {"Header"}, 12271, 410};
    const CommandLabel album{"Online Album...", {"File"}, 2072, 128};
    const CommandLabel open{"Open", {"File"}, 2102, 128};
    const struct {
        const char* item;
        const CommandLabel& label;
        bool names;
    } cases[] = {
        {"E-mail... is not built.", email, true},
        {"The program sends no e-mail itself.", email, false},
        {"Create > Archive... is not built.", archive, true},
        {"Only zip archives can be changed.", archive, false},
        {"An Archive of old pictures stays.", archive, false},
        {"In the Details view nothing changes.", details, false},
        {"Best Fit and Reset Columns do nothing.", bestFit, true},
        {"best fit does nothing.", bestFit, false},
        {"Online Album is not built.", album, true},
        {"Online Albums are not built.", album, false},
        {"File > Open is never named: too short.", open, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesCommand(c.item, c.label), c.names) << c.item << " / " << c.label.label;
}

class ReadmeLimitsTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        if (!LoadDecoders())
            GTEST_SKIP() << "the standard decoder plug-in is not built";
        StartCommandPlugIns();
        WritePictures({"a.jpg", "b.jpg"});
        OpenListFrame();
        Show({"a.jpg", "b.jpg"});
        Select({"a.jpg", "b.jpg"}, "a.jpg");
        m_browser->activateWindow();
        ProcessEvents();
    }
    void TearDown() override
    {
        FrameCommandFixture::TearDown();
        CBrowser::SetCommandPlugInManager(nullptr);
        m_commandPlugIns.Shutdown();
    }

    /// The first picture opened in Edit mode by the Manage frame's Edit command.
    void EnterEditMode(Viewer*& viewer, CEditPanelFaces*& faces)
    {
        Select({"a.jpg"}, "a.jpg");
        Run(kEditCommand);
        for (int i = 0; i < 5; ++i)
            ProcessEvents();
        viewer = app->GetViewerOfBrowser(m_browser);
        ASSERT_TRUE(viewer && viewer->m_inEditMode) << "Edit does not bring up Edit mode";
        faces = viewer->GetEditPanelFaces();
        ASSERT_NE(faces, nullptr);
    }

    /// The command plug-ins the build puts beside the program, so that a command extension that
    /// lands there runs here too.
    void StartCommandPlugIns()
    {
        const fs::path built = fs::path(ORQUIL_BIN_DIR) / "PlugIns";
        std::error_code error;
        if (fs::is_directory(built, error))
            fs::copy(built, m_program.path() / "PlugIns", fs::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = m_program.path().u16string();
        m_commandPlugIns.Init(startup);
        m_commandPlugIns.ScanPlugIns(PLUGIN_KIND_COMMAND);
        CBrowser::SetCommandPlugInManager(&m_commandPlugIns);
    }

    /// What running it brings up: the messages and the dialogs and windows it opened (each closed
    /// at once).
    std::vector<std::string> Brings(const std::function<void()>& run)
    {
        std::set<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                windows.insert(window);
        Messages();
        std::vector<std::string> outcome;
        {
            orquil::test::ModalCloser closer(outcome);
            run();
            for (int i = 0; i < 5; ++i)
                ProcessEvents();
        }
        for (const std::string& message : Messages())
            outcome.push_back("message \"" + message + "\"");
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !windows.count(window)) {
                outcome.push_back("window \"" + window->windowTitle().toStdString() + "\"");
                window->close();
            }
        return outcome;
    }

    /// What the command brings up on the two selected pictures: "greyed" when its update state
    /// refuses it, else what running it brings up.
    std::vector<std::string> Outcome(UINT command)
    {
        bool enabled = true;
        if (m_browser->UpdateCommandState(static_cast<int>(command), enabled) && !enabled)
            return {"greyed"};
        return Brings([&] { Run(command); });
    }

    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += (text.empty() ? "" : ", ") + line;
        return text.empty() ? "nothing" : text;
    }

    std::string Unavailable() const
    {
        return "message \"" +
               orquil::text::Utf16ToUtf8(orquil::lang::LoadString(orquil::browser::tools::kToolUnavailableText)) + "\"";
    }

    orquil::test::ScopedTempDir m_program;
    PlugInManager m_commandPlugIns;
};

TEST_F(ReadmeLimitsTest, ManageFrameCommandsTheReadmeNamesAreGreyedOrSayTheyAreNotAvailable)
{
    const std::string unavailable = Unavailable();
    ASSERT_NE(unavailable, "message \"\"");
    std::vector<std::unique_ptr<QMenu>> itemMenus;
    for (const UINT menu : {410u, 411u})
        itemMenus.push_back(orquil::ui::LoadMenuResource(menu));
    for (const NamedCommand& named : NamedCommands()) {
        if (IsEditTool(named) || IsHeaderItem(named))
            continue;
        SCOPED_TRACE(named.label);
        bool inFrame = InMenu(m_browser->GetMenuAndModeBar(), named.command);
        for (const std::unique_ptr<QMenu>& menu : itemMenus)
            inFrame = inFrame || (menu && InMenu(menu.get(), named.command));
        if (!inFrame) {
            // The viewer's own commands are the next test's.
            if (!InViewerMenu(named))
                ADD_FAILURE() << named.Failure("no check here knows where that command runs");
            continue;
        }
        const std::vector<std::string> outcome = Outcome(named.command);
        EXPECT_TRUE(outcome == std::vector<std::string>{"greyed"} || outcome == std::vector<std::string>{unavailable})
            << named.Failure("the Manage window runs it: it brings up " + Joined(outcome));
    }
}

TEST_F(ReadmeLimitsTest, ViewerCommandsTheReadmeNamesAreGreyedOrSayTheyAreNotAvailable)
{
    const std::string unavailable = Unavailable();
    Select({"a.jpg"}, "a.jpg");
    Run(kViewImages);
    Viewer* viewer = app->GetViewerOfBrowser(m_browser);
    ASSERT_TRUE(viewer && viewer->isVisible() && !viewer->m_inEditMode) << "View Images does not bring up the viewer";
    for (const NamedCommand& named : NamedCommands()) {
        if (!InViewerMenu(named) || IsEditTool(named) || IsHeaderItem(named))
            continue;
        SCOPED_TRACE(named.label);
        const WORD command = static_cast<WORD>(named.command);
        bool enabled = true, checked = false;
        viewer->GetMenuCommandState(command, enabled, checked);
        if (!enabled)
            continue;
        const std::vector<std::string> outcome = Brings([&] { viewer->RunCommand(command); });
        EXPECT_EQ(outcome, std::vector<std::string>{unavailable})
            << named.Failure("the viewer runs it: it brings up " + Joined(outcome));
    }
    viewer->HandBackToBrowser();
    ProcessEvents();
}

TEST_F(ReadmeLimitsTest, EditModeToolsTheReadmeNamesAreGreyedOrSayTheyAreNotImplemented)
{
    Viewer* viewer = nullptr;
    CEditPanelFaces* faces = nullptr;
    ASSERT_NO_FATAL_FAILURE(EnterEditMode(viewer, faces));
    CEditModePage* page = faces->GetEditModePage();
    CTasksPane* tools = page->GetTasks();
    // The tool list stands for the picture: some tool of it takes the picture.
    bool someToolRuns = false;
    for (int group = 0; group < tools->GetGroupCount(); ++group)
        for (int task = 0; task < tools->GetTaskCount(group); ++task)
            someToolRuns = someToolRuns || page->OnUpdateToolCommand(static_cast<int>(tools->GetTaskCommand(group, task)));
    ASSERT_TRUE(someToolRuns) << "the tool list greys every tool";

    Messages();
    for (const NamedCommand& named : NamedCommands()) {
        if (!IsEditTool(named))
            continue;
        SCOPED_TRACE(named.label);
        int group = -1, task = -1;
        // A tool the installation leaves out of the list cannot run.
        if (!tools->FindTaskByCommand(named.command, group, task))
            continue;
        if (!page->OnUpdateToolCommand(static_cast<int>(named.command)))
            continue;
        tools->onTaskClicked(named.command);
        ProcessEvents();
        const std::vector<std::string> messages = Messages();
        const bool pageOpened = faces->currentWidget() != page;
        EXPECT_TRUE(messages == std::vector<std::string>{kNotImplemented} && !pageOpened)
            << named.Failure(std::string("Edit mode runs it: it ") +
                             (pageOpened ? "opens its settings page" : "brings up " + Joined(messages)));
        if (pageOpened)
            viewer->GetEditManager()->CloseTool(1);
    }
    viewer->HandBackToBrowser();
    ProcessEvents();
}

// A Colour tool opens the page its label names: "Colour Curves" once stood on the channel mixer's
// command, so the user who chose it got the black-and-white mix, and "Channel Mixer" opened nothing.
TEST_F(ReadmeLimitsTest, ColourToolsOpenThePageTheirLabelNames)
{
    struct Row {
        UINT command;
        const char* label;
        std::function<bool(CTabFilterPage*)> isPage;
    };
    const Row rows[] = {
        {27288, "Channel Mixer", [](CTabFilterPage* page) { return dynamic_cast<CChannelMixerDlg*>(page) != nullptr; }},
        {27563, "Split Toning", [](CTabFilterPage* page) { return dynamic_cast<CSplitToneDlg*>(page) != nullptr; }},
    };
    Viewer* viewer = nullptr;
    CEditPanelFaces* faces = nullptr;
    ASSERT_NO_FATAL_FAILURE(EnterEditMode(viewer, faces));
    CEditModePage* page = faces->GetEditModePage();
    CTasksPane* tools = page->GetTasks();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        int group = -1, task = -1;
        ASSERT_TRUE(tools->FindTaskByCommand(row.command, group, task));
        EXPECT_EQ(tools->GetTaskText(group, task).remove(QLatin1Char('&')).toStdString(), row.label);
        tools->onTaskClicked(row.command);
        ProcessEvents();
        auto* sheet = dynamic_cast<CTabFilterSheet*>(viewer->GetEditManager()->GetSheet());
        ASSERT_NE(sheet, nullptr) << "no settings page opens";
        EXPECT_TRUE(row.isPage(sheet->GetActivePage())) << "another page opens";
        viewer->GetEditManager()->CloseTool(1);
        ProcessEvents();
    }
    viewer->HandBackToBrowser();
    ProcessEvents();
}

TEST_F(ReadmeLimitsTest, ColumnHeaderItemsTheReadmeNamesDoNothing)
{
    Run(kDetailsView);
    QHeaderView* header = List().GetListWidget()->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr) << "the Details view has no column header";
    ASSERT_GE(header->count(), 2);
    // Columns as a user leaves them: the first squeezed, the second moved before it, so that a
    // best fit or a reset would show.
    header->resizeSection(header->logicalIndex(0), 12);
    header->moveSection(1, 0);
    ProcessEvents();
    auto columns = [header] {
        std::vector<std::pair<int, int>> state;
        for (int visual = 0; visual < header->count(); ++visual)
            state.emplace_back(header->logicalIndex(visual), header->sectionSize(header->logicalIndex(visual)));
        return state;
    };
    const auto before = columns();

    for (const NamedCommand& named : NamedCommands()) {
        if (!IsHeaderItem(named))
            continue;
        SCOPED_TRACE(named.label);
        const std::vector<std::string> outcome = Outcome(named.command);
        const bool changed = columns() != before;
        EXPECT_TRUE((outcome.empty() || outcome == std::vector<std::string>{"greyed"}) && !changed)
            << named.Failure("the column header runs it: it " +
                             (changed ? std::string("changes the columns") : "brings up " + Joined(outcome)));
    }
}
