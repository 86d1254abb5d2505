// Every command of the Manage frame against what it brings up: the label a user reads wherever
// the command stands (the menu bar, the item menus, the tool bars, the task pane), the command's
// own names in the string table, and the tool, basket, pane, dialog, message or window that
// answers it when it runs on two selected pictures.
#include "FrameCommandFixture.h"

#include "browser/CImageBasket.h"
#include "manage/BrowserToolCommands.h"
#include "manage/CFramePaneBar.h"
#include "manage/CImageBasketBar.h"
#include "manage/CTaskPaneStateTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/MenuResource.h"
#include "ui/frame/CTasksPane.h"
#include "viewer/Viewer.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>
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

// These names become part of the outcome lines, as in "batch tool Rename" for BatchTool::Rename,
// so a changed spelling here must be changed in kTargets as well.
const char* ToolName(BatchTool tool)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new tool. Until it has a case here, such a tool is recorded as "batch tool ?".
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
    // Takes over the wrapped tools but only refers to the outcome list, so the list must outlive
    // this object. The fixture passes its own member.
    RecordingTools(std::unique_ptr<IBrowserTools> base, std::vector<std::string>& outcomes)
        : ForwardingBrowserTools(std::move(base)), m_outcomes(outcomes)
    {
    }
    // Reports success without looking at the entries or filling the results, so the command that
    // called it carries on as after a run while the pictures stay as they were.
    bool RunBatchTool(BatchTool tool, const CDirRefTable&, ToolResults&) override
    {
        m_outcomes.push_back(std::string("batch tool ") + ToolName(tool));
        return true;
    }
    // The answer is an optional that holds false, not an empty one. Callers can tell the two
    // apart, so keep that difference when changing this.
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
    // Both numbers go into the line because several print commands end here and differ only in
    // them: 2106 gives "print 0 format 1" and 2068 gives "print 3 format 3".
    bool Print(int launchKind, int format, const CDirRefTable&) override
    {
        m_outcomes.push_back("print " + std::to_string(launchKind) + " format " + std::to_string(format));
        return true;
    }
    // Answers true for both members and records nothing, so a frame that asks for the engines adds
    // no line of its own to the outcome.
    SlideshowEngines TestSlideshowEngines() override { return {true, true}; }
    bool RunSlideshowBuilder(bool) override
    {
        m_outcomes.push_back("the slideshow builder");
        return true;
    }

private:
    // Not owned. It is the same list that RecordingBurnContent writes to, so tool and basket lines
    // stand in the order of the calls.
    std::vector<std::string>& m_outcomes;
};

/// The program's burn basket as the frame reaches it: what it takes and whether it writes.
class RecordingBurnContent final : public IBurnBasketContent {
public:
    // Keeps a reference to the list, as RecordingTools does, so the list has to live as long as
    // the basket bar holds this content.
    explicit RecordingBurnContent(std::vector<std::string>& outcomes) : m_outcomes(outcomes) {}
    // Nothing that was put in is remembered, so an earlier command that filled the basket does not
    // change what a later one finds in it.
    bool Contains(const DirEntryRefCountPtr&) const override { return false; }
    // Adds one line for each entry, in table order. Command 102 on the two pictures therefore
    // gives a line for a.jpg and then one for b.jpg.
    void Put(const CDirRefTable& entries) override
    {
        for (const DirEntryRefCountPtr& entry : entries)
            m_outcomes.push_back("the burn basket takes " + orquil::text::Utf16ToUtf8(entry->GetName()));
    }
    // Goes with the empty basket that Contains describes: there is nothing that could be removed.
    bool CanRemove() const override { return false; }
    void RemoveSelected() override {}
    void Remove(const DirEntryRefCountPtr&) override {}
    bool AskSaveOnClose() override { return true; }
    // Claims that the disc was written, so the command finishes without a drive and without a
    // question about a failed write.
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
    // Section 0 is the text before the first tab, or the whole text when there is no tab.
    // "&Rename...\tF2" becomes "&Rename..." here, "Rename..." on the next line and "Rename" after
    // the loop.
    text = text.section(QLatin1Char('\t'), 0, 0);
    // Removes each ampersand, including both of a doubled one, so a label that shows a real
    // ampersand is compared without it.
    text.remove(QLatin1Char('&'));
    // Runs until no dot is left at the end, so "Options..." and "Options" count as the same label.
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Trimming comes after the dots are gone, so a space that stood between the label and its dots
    // is dropped too.
    return text.trimmed().toStdString();
}

/// Every command action of a menu and its pop-ups, with the path of pop-ups it stands under.
void CollectMenu(const QWidget* menu, const std::string& where, std::vector<std::pair<std::string, QAction*>>& out)
{
    // Goes depth first, so the actions come out in the order in which the menu lists them. It
    // takes a QWidget because tool bars are collected the same way. An action that opens a pop-up
    // is only descended into and is not listed itself, even if it carries a command number.
    // Separators and other actions with number 0 are left out. The pointers still belong to the
    // menu, which must live as long as they are used.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            CollectMenu(sub, where + "|" + Readable(action->text()), out);
        else if (orquil::widgets::GetActionCommandId(action) != 0)
            out.emplace_back(where, action);
    }
}

/// The names a command's string gives it: the tool tip of "prompt\ntool tip", or the whole text
/// when it has no line break (the task pane shows that).
std::string StringName(UINT command)
{
    // Splitting an empty text still gives one empty part, so parts[0] exists even for a command
    // without a string. With "prompt\ntool tip" there are two parts and the second is the name.
    const QStringList parts = QString::fromStdU16String(orquil::lang::LoadString(command)).split(QLatin1Char('\n'));
    return Readable(parts.size() > 1 ? parts[1] : parts[0]);
}

// The line break marks a string of the form "prompt\ntool tip". A string without one may be some
// other text under the same number, so the test trusts it as a name only for commands that also
// stand in the task pane.
bool IsCommandString(UINT command)
{
    return orquil::lang::LoadString(command).find(u'\n') != std::u16string::npos;
}

/// Where a command stands and under which label.
struct Place {
    // The path of pop-ups joined by bars, such as "menu bar|File", or "task pane" with the state
    // and group names. The test recognises tasks by the "task pane" prefix, so that wording is
    // more than message text.
    std::string where;
    // Can be 0 only for a task of the task pane, because CollectMenu leaves such actions out. The
    // test reports a 0 as an item without a command.
    UINT command = 0;
    // Already passed through Readable, so it can be compared directly with the names in kTargets.
    std::string label;
};

} // namespace

// Opens a list frame on two selected pictures, with recorders in place of the tools and the burn
// basket content. Places gathers where the commands stand and Outcome runs one of them. All
// commands of a test run in the same frame, so Outcome has to put back what it finds changed.
class CommandTargetsTest : public orquil::test::FrameCommandFixture {
protected:
    // The order matters: the pictures must exist before they are shown, and both hooks must be in
    // place before OpenListFrame creates the frame that uses them.
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        // A skip here leaves SetUp at once and the test body does not run, but TearDown does. It
        // then clears hooks that were never set and must cope with no frame having been opened.
        if (!LoadDecoders())
            GTEST_SKIP() << "the standard decoder plug-in is not built";
        WritePictures({"a.jpg", "b.jpg"}, kPictureSize);
        // The hook is static and captures this fixture, so it would outlast the test if TearDown
        // did not take it away again.
        CBurnBasketBar::SetContentFactory([this](CBurnBasketBar&, CBrowser*) -> std::unique_ptr<IBurnBasketContent> {
            return std::make_unique<RecordingBurnContent>(m_outcomes);
        });
        // Called with the frame it is to serve. The default tools of that frame are wrapped, so
        // calls that RecordingTools does not override are left to them.
        CBrowser::SetToolServices([this](CBrowser& frame) {
            CBrowser::ToolServices services;
            services.tools = std::make_unique<RecordingTools>(MakeDefaultBrowserTools(&frame), m_outcomes);
            return services;
        });
        OpenListFrame();
        Show({"a.jpg", "b.jpg"});
        // Both pictures are selected, which decides many expected results: command 2190, for one,
        // is greyed because a note belongs to a single picture.
        Select({"a.jpg", "b.jpg"}, "a.jpg");
        m_browser->activateWindow();
    }
    void TearDown() override
    {
        // An empty function takes the place of each hook before the base class tears down, so
        // nothing created afterwards can call into a fixture that no longer exists. The outcome
        // list is a member and is still alive while the base class closes the frame.
        CBrowser::SetToolServices({});
        CBurnBasketBar::SetContentFactory({});
        FrameCommandFixture::TearDown();
    }

    /// Every command item of the menu bar, the tool bars and the item menus of the file list and
    /// of the image basket, and every task of every task-pane state.
    std::vector<Place> Places()
    {
        // Pairs of place and action. The actions are only borrowed from their menus until the list
        // of places is built from them.
        std::vector<std::pair<std::string, QAction*>> actions;
        CollectMenu(m_browser->GetMenuAndModeBar(), "menu bar", actions);
        // The search takes in tool bars at any depth below the frame, shown or hidden. A command
        // that turns up twice does no harm, since the test gathers labels in sets.
        for (QToolBar* bar : m_browser->findChildren<QToolBar*>())
            CollectMenu(bar, "tool bar " + bar->objectName().toStdString(), actions);
        // Keeps the loaded menus alive until the end of the function. The actions collected from
        // them would otherwise be destroyed with each menu before their labels are read.
        std::vector<std::unique_ptr<QMenu>> itemMenus;
        for (UINT menu : {410u, 411u, 22095u}) {
            itemMenus.push_back(orquil::ui::LoadMenuResource(menu));
            // A menu that cannot be loaded fails the test but does not end the search, so the
            // commands of the other menus are still checked. The null pointer left in the list is
            // never used.
            if (!itemMenus.back()) {
                ADD_FAILURE() << "no item menu " << menu;
                continue;
            }
            CollectMenu(itemMenus.back().get(), "item menu " + std::to_string(menu), actions);
        }
        std::vector<Place> places;
        // Copies the number and the label out of each action, so the returned places stay valid
        // after the item menus are gone.
        for (const auto& [where, action] : actions)
            places.push_back({where, orquil::widgets::GetActionCommandId(action), Readable(action->text())});
        // The shipped states, as a new user's first start writes them.
        CTaskPaneStateTable states([](int) { return true; });
        // EXPECT_TRUE and not ASSERT_TRUE, because the ASSERT macros return without a value and
        // cannot be used in a function that returns one. If loading fails, the slots are still
        // walked as they are.
        EXPECT_TRUE(states.Load((m_dir.path() / "states.xml").u16string()));
        // Slots without a state give a null pointer and are passed over. Each task becomes a place
        // of its own, so a task that stands in several states is listed once for each of them.
        for (int index = 0; index < CTaskPaneStateTable::kSlots; ++index)
            if (const CTaskPaneState* state = states.GetState(index))
                for (const auto& group : state->groups)
                    for (const CTaskPaneStateCommand& task : group->commands)
                        places.push_back({"task pane " + orquil::text::Utf16ToUtf8(state->name) + "|" +
                                              orquil::text::Utf16ToUtf8(group->name),
                                          task.commandId, Readable(QString::fromStdU16String(task.label))});
        return places;
    }

    /// Runs the command on the two pictures and tells what came up: the tools and baskets it
    /// reached, the dialogs and menus it opened (each closed at once), its messages, the panes
    /// it showed or hid (each put back) and the windows it opened (each closed, the viewer
    /// handed back). A command greyed for this selection tells only that.
    std::vector<std::string> Outcome(UINT command)
    {
        // A command before may have deleted or moved the pictures.
        WritePictures({"a.jpg", "b.jpg"}, kPictureSize);
        // A filter command before leaves the list filtered.
        Run(kFilterAll);
        // Shows and selects the pictures afresh for each command, since the one before may have
        // gone to another folder, changed the selection or emptied the list.
        Show({"a.jpg", "b.jpg"});
        Select({"a.jpg", "b.jpg"}, "a.jpg");
        // Each command starts with the focus in the file list, wherever the previous command left
        // it.
        List().GetListWidget()->setFocus(Qt::OtherFocusReason);
        // Lets the effects of the new list and selection settle first, so they are not taken for
        // something the command did.
        ProcessEvents();
        // The windows visible before the run. Whatever is visible afterwards and not in this set
        // counts as opened by the command, and that includes a window that existed before but was
        // hidden.
        std::set<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                windows.insert(window);
        // Holds guarded pointers because a command may rebuild the frame's panes. A pane that was
        // destroyed reads as null later and is passed over.
        std::vector<std::pair<QPointer<QDockWidget>, bool>> panes;
        for (QDockWidget* pane : m_browser->findChildren<QDockWidget*>())
            panes.emplace_back(pane, pane->isVisible());
        // Clears what the preparation above recorded. The messages gathered so far are dropped for
        // the same reason, by reading them and ignoring the result.
        m_outcomes.clear();
        Messages();
        // A command without an update rule is always enabled.
        bool enabled = true;
        // The state counts only when the call returns true, meaning that a rule exists. A greyed
        // command ends here without being run, so its outcome is that single line and nothing
        // needs to be put back.
        if (m_browser->UpdateCommandState(static_cast<int>(command), enabled) && !enabled)
            return {"greyed"};

        // Declared before the timer whose handler refers to it, so the timer is destroyed first
        // and cannot tick into a list that is gone.
        std::vector<std::string> outcome;
        // A modal dialog keeps Run from returning until it is closed. The timer also ticks in the
        // dialog's own event loop, which is the only chance to note the dialog and dismiss it.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&outcome] {
            // One tick deals with one modal window. If closing it brings up another, the next tick
            // finds that one, so a chain of dialogs gives one line each in the order they
            // appeared.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                outcome.push_back("dialog \"" + modal->windowTitle().toStdString() + "\"");
                // Rejecting ends a dialog as its Cancel button would, so the command takes the
                // answer as no and changes nothing on the strength of it. A modal window that is
                // not a QDialog can only be closed.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            // Checked on its own and not as an alternative, since a pop-up can be open on top of a
            // modal dialog. Menus and drop-down lists run by the command are recorded without
            // their contents.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                outcome.push_back("a pop-up list");
                popup->close();
            }
        });
        // Started only now, so that nothing from the preparation is closed or recorded. The short
        // interval keeps the long run over all commands quick.
        closer.start(5);
        Run(command);
        // Several rounds, because one handled event may post another that opens the dialog. The
        // timer is still running, so a dialog that blocks within these rounds is closed as well.
        for (int i = 0; i < 5; ++i)
            ProcessEvents();
        // From here on nothing more is added behind the function's back. Windows that appear later
        // are picked up by the search at the end.
        closer.stop();

        // Tool and basket lines go in front of the dialogs the timer noted, even if a dialog came
        // first. The full order is tools, dialogs, messages, panes, viewer and then other windows,
        // and the lists in kTargets must follow it.
        outcome.insert(outcome.begin(), m_outcomes.begin(), m_outcomes.end());
        // Messages may name folders that differ from one machine and run to the next. Their paths
        // are replaced by fixed words, so the help command's text reads "<program>/help/20.html"
        // wherever the test runs. The inner loop replaces each occurrence, starting again from the
        // front each time.
        for (std::string message : Messages()) {
            for (const auto& [path, name] : {std::pair{Photos().string(), "<photos>"},
                                             {QCoreApplication::applicationDirPath().toStdString(), "<program>"}})
                for (std::size_t at = message.find(path); at != std::string::npos; at = message.find(path))
                    message.replace(at, path.size(), name);
            // Only the text is recorded, not the answer that was given to it.
            outcome.push_back("message \"" + message + "\"");
        }
        // Compares only the panes that were there before the run. Their lines come in the order in
        // which the frame lists its children, which is why command 2075 expects Pane2003 ahead of
        // Pane2001.
        for (const auto& [pane, visible] : panes)
            if (pane && pane->isVisible() != visible) {
                // The word follows from the earlier state: a pane that was visible and is not any
                // more was hidden. Command 2001 finds its pane open and gives "hides Pane2001".
                outcome.push_back((visible ? "hides " : "shows ") + pane->objectName().toStdString());
                // Puts the pane back at once. Otherwise the next command for the same pane would
                // find it the other way round, and its expected line would depend on what ran
                // before.
                pane->setVisible(visible);
            }
        // The viewer is dealt with ahead of the other windows, because it is recorded by its mode
        // and not by its title, and is handed back instead of being closed.
        if (Viewer* viewer = app->GetViewerOfBrowser(m_browser); viewer && viewer->isVisible()) {
            // Develop is asked first, so a viewer with both flags set is recorded as being in
            // Develop.
            outcome.push_back(viewer->m_inDevelopMode ? "the viewer in Develop"
                              : viewer->m_inEditMode  ? "the viewer in Edit"
                                                      : "the viewer");
            // Back as the mode bar's Manage goes, which ends an Edit or Develop session first.
            viewer->OnModeManage();
            ProcessEvents();
            // Marks the viewer as known, so the loop below neither lists it a second time nor
            // closes it, even if it is still visible.
            windows.insert(viewer);
        }
        // Finds what did not block Run: windows without a modal loop, and dialogs or pop-ups that
        // appeared after the timer stopped. The About window of command 57664 is recorded here as
        // a window because it is not modal.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !windows.count(window)) {
                // A dialog opened modal to the frame is a dialog, whether or not it became the active
                // modal widget while the closer ticked.
                const bool modal = qobject_cast<QDialog*>(window) && window->windowModality() != Qt::NonModal;
                // Likewise a pop-up is a pop-up, though it showed only after the closer stopped.
                if (window->windowType() == Qt::Popup)
                    outcome.push_back("a pop-up list");
                else
                    outcome.push_back((modal ? "dialog \"" : "window \"") + window->windowTitle().toStdString() +
                                      "\"");
                // Closed so that it is not already visible when the next command takes its list of
                // windows, where it would hide the same window being opened again.
                window->close();
            }
        // Lets the closing take effect before the next command starts.
        ProcessEvents();
        return outcome;
    }

    // Run before each command by Outcome. The same number also stands in kTargets, where it brings
    // up nothing because the list is unfiltered by then.
    static constexpr UINT kFilterAll = 12077;
    /// Whole JPEG blocks both ways, so that a quarter turn is lossless either way.
    static constexpr QSize kPictureSize{48, 32};

    // Written by the recording tools and the recording basket through their references, and
    // cleared by Outcome just before the command runs.
    std::vector<std::string> m_outcomes;
};

namespace {

/// What each command is called and what it brings up on two selected pictures of a plain folder:
/// "greyed" when it is disabled there, "not run" when it ends or replaces the frame under test.
struct Target {
    // Must be unique within the table; the test reports a second entry with the same number and
    // uses the first.
    UINT command;
    // Holds each readable form the command goes by, in the places where it stands and in the
    // string table. Any one of them is accepted anywhere, so the set does not say which label
    // belongs to which place.
    std::set<std::string> names;
    // Compared line by line and in order with what Outcome returns. An empty list means that the
    // command ran and none of the things Outcome watches for came up; its effect on the files or
    // the list is not looked at.
    std::vector<std::string> outcome;
};

// Must stand above kTargets, which copies it. Objects like these in one source file are
// initialised in the order of their definitions, so the other way round the copies would be taken
// before this one is built.
const std::vector<std::string> kNotRun{"not run"};

// To add a command, give it an entry here; the test prints a ready row for each command it finds
// without one. An entry that stands in none of the places fails the test too, so the table and the
// menus have to change together. For example, 2137 may be labelled "View" or "View Images" and
// must bring up the viewer.
const Target kTargets[] = {
    {102,
     {"Add to Burn Basket", "Add to burn basket"},
     {"the burn basket takes a.jpg", "the burn basket takes b.jpg", "shows Pane2000"}},
    {1112, {"Expanded month", "Month Expanded"}, {}},
    {1568, {"Folders", "Folders Pane"}, {}},
    {1569, {"Categories", "Categories Pane"}, {}},
    {1570, {"Search Pane"}, {"shows Pane2007"}},
    {1571, {"Calendar", "Calendar Pane"}, {}},
    {1572, {"Preview Pane"}, {}},
    {1573, {"Properties Pane", "Properties pane"}, {}},
    {1574, {"Image Basket Pane", "Image basket"}, {"shows Pane2008"}},
    {1575, {"Burn Basket Pane", "Burn basket"}, {"shows Pane2000"}},
    {1576, {"Private Folders Pane", "Show private folder"}, {"greyed"}},
    {1577, {"Favourites", "Favourites Pane"}, {"shows Pane1997"}},
    {1992, {"Next Picture"}, {}},
    {1993, {"Previous Picture"}, {"greyed"}},
    {1997, {"Favourites"}, {"shows Pane1997"}},
    {1998, {"Private Folders", "Private folders"}, {}},
    {1999, {"Tasks"}, {"shows Pane1999"}},
    {2000, {"Burn Basket", "Burn basket"}, {"shows Pane2000"}},
    {2001, {"Folders"}, {"hides Pane2001"}},
    {2002, {"Categories"}, {"hides Pane2002"}},
    {2003, {"Properties"}, {"hides Pane2003"}},
    {2005, {"Calendar"}, {"hides Pane2005"}},
    {2006, {"Preview"}, {"hides Pane2006"}},
    {2007, {"Search"}, {"shows Pane2007"}},
    {2008, {"Image Basket", "Image basket"}, {"shows Pane2008"}},
    {2009, {"Thumbnails"}, {}},
    {2010, {"Icons"}, {}},
    {2011, {"List"}, {}},
    {2012, {"Details"}, {}},
    {2013, {"Tiles"}, {}},
    {2014, {"Filmstrip"}, {}},
    {2015, {"Thumbnails Plus"}, {}},
    {2016, {"Customize"}, {"dialog \"Customize\""}},
    {2021, {"Forward"}, {"greyed"}},
    {2022, {"Up One Level"}, {}},
    {2025, {"New Folder", "New folder"}, {}},
    {2026, {"New Shortcut"}, {"dialog \"New Shortcut: choose the item it leads to\""}},
    {2027, {"Add to Favourites", "Add to favourites"}, {"dialog \"Add to Favorites\""}},
    {2028, {"From Camera or Card Reader", "Get photos from camera"}, {}},
    {2029, {"Properties"}, {}},
    {2031, {"Delete"}, {"message \"Do you want to move the selected items to the Trash?\""}},
    {2032, {"Rename"}, {"batch tool Rename"}},
    {2033, {"Copy to Folder", "Copy to folder"}, {"dialog \"Copy to Folder\""}},
    {2034, {"Move to Folder", "Move to folder"}, {"dialog \"Move to Folder\""}},
    {2035, {"Search"}, {"shows Pane2007"}},
    {2036, {"Copy Image"}, {"greyed"}},
    {2037, {"Select All", "Select all"}, {}},
    {2038, {"Select All Files"}, {}},
    {2039, {"Select All Images"}, {}},
    {2040, {"Select None"}, {}},
    {2041, {"Choose Details"}, {R"(dialog "Choose Fields")"}},
    {2042, {"Create Slideshow", "Slide show"}, {"message \"This tool is not available yet.\""}},
    {2043, {"Convert", "Convert File Format"}, {"batch tool Convert"}},
    {2044, {"Rotate", "Rotate and Flip"}, {"batch tool Rotate"}},
    {2045, {"Resize"}, {"batch tool Resize"}},
    {2046, {"Adjust Exposure"}, {"batch tool Exposure"}},
    {2047, {"Change Time Stamp"}, {"batch tool TimeStamp"}},
    {2048, {"Generate File List"}, {"message \"The file cannot be found.\""}},
    {2049, {"Screensaver"}, {"message \"This tool is not available yet.\""}},
    {2050, {"Options"}, {"dialog \"Options\""}},
    {2051, {"Plug-in Settings"}, {"dialog \"Plug-ins\""}},
    {2052, {"File Associations"}, {}},
    {2053,
     {"Catalogue Files", "Catalogue files"},
     {"message \"This catalogue tool is not available in this version.\""}},
    {2054, {"Export Catalogue Information"}, {"message \"This catalogue tool is not available in this version.\""}},
    {2055, {"Import Catalogue"}, {"message \"This catalogue tool is not available in this version.\""}},
    {2056, {"Rebuild Thumbnails"}, {}},
    {2057, {"Optimise"}, {"message \"This catalogue tool is not available in this version.\""}},
    {2058, {"Plug-in Quarantine"}, {"dialog \"Quarantined Images\""}},
    {2059, {"Convert Catalogue"}, {"message \"This catalogue tool is not available in this version.\""}},
    {2060, {"CD/DVD", "Write a disc"}, {"the burn basket writes a disc", "shows Pane2000"}},
    {2061, {"Extract to Folder", "Extract to folder"}, {"greyed"}},
    {2064, {"Go to File", "Shows the folder in the Manage window"}, {"greyed"}},
    {2066, {"Online Mobile Album"}, {"message \"This tool is not available yet.\""}},
    {2068, {"Contact Sheet", "Contact sheet"}, {"print 3 format 3"}},
    {2069, {"Web Album", "Web album"}, {"the web album"}},
    {2070, {"Archive", "Create archive"}, {"message \"This tool is not available yet.\""}},
    {2071, {"E-mail"}, {"message \"This tool is not available yet.\""}},
    {2072, {"Create Online Album", "Online Album"}, {"greyed"}},
    {2073, {"Find Duplicates"}, {"message \"This tool is not available yet.\""}},
    {2075, {"Full Screen"}, {"hides Pane2003", "hides Pane2005", "hides Pane2002", "hides Pane2001", "hides Pane2006"}},
    {2076, {"1 Star"}, {}},
    {2077, {"2 Stars"}, {}},
    {2078, {"3 Stars"}, {}},
    {2079, {"4 Stars"}, {}},
    {2080, {"5 Stars"}, {}},
    {2081, {"Not Rated"}, {}},
    // The notice on discs that are not offline discs comes first.
    {2082, {"Catalogue a Disc", "Catalogue a disc"}, {"dialog \"Multisession Disc\""}},
    // The category pane's tree answers them; the frame here has none.
    {2083, {"New category"}, {"greyed"}},
    {2086, {"Remove category"}, {"greyed"}},
    {2099, {"Include Subcategories", "Include subcategories"}, {"greyed"}},
    {2100, {"Category Options"}, {"dialog \"Options\""}},
    {2102, {"Open"}, {"dialog \"Open\""}},
    {2103, {"Cut"}, {}},
    {2104, {"Copy"}, {}},
    {2105, {"Paste"}, {}},
    {2106, {"Print"}, {"print 0 format 1"}},
    {2108, {"Paste"}, {"greyed"}},
    {2114, {"No Rating"}, {}},
    {2115, {"1 Star"}, {}},
    {2116, {"2 Stars"}, {}},
    {2117, {"3 Stars"}, {}},
    {2118, {"4 Stars"}, {}},
    {2119, {"5 Stars"}, {}},
    {2120, {"Fit to Pane"}, {}},
    {2121, {"Full Size"}, {}},
    {2122, {"Half Size"}, {}},
    {2123, {"Quarter Size"}, {}},
    {2124, {"Eighth Size"}, {}},
    {2137, {"View", "View Images"}, {"the viewer"}},
    {2138, {"Default Editor", "Open in Editor"}, {"greyed"}},
    {2139, {"Browse", "Browse folder", "Open Selected Folder"}, {"greyed"}},
    {2141, {"Sort Columns"}, {}},
    {2142, {"View pictures"}, {"the viewer"}},
    {2143, {"Refresh"}, {}},
    {2144, {"Add to Image Basket", "Add to image basket"}, {"shows Pane2008"}},
    {2146, {"Year"}, {}},
    {2147, {"Month"}, {}},
    {2148, {"Day"}, {}},
    {2149, {"Menu Bar"}, {}},
    {2151, {"Status Bar"}, {}},
    {2152, {"File List Bottom Bar"}, {}},
    {2153, {"File List Tool Bar"}, {}},
    {2154, {"Main Tool Bar"}, {}},
    {2155, {"Rotate Clockwise", "Rotate right"}, {}},
    {2156, {"Rotate Counter-clockwise", "Rotate left"}, {}},
    {2158, {"Extension Commands"}, {}},
    {2159, {"Pane Extensions"}, {}},
    {2160, {"Plug-in Folder"}, {}},
    {2163, {"Auto Exposure"}, {"greyed"}},
    {2171, {"Play or Stop"}, {"greyed"}},
    {2172, {"Back"}, {}},
    {2178, {"Centred"}, {"greyed"}},
    {2179, {"Tiled"}, {"greyed"}},
    {2180,
     {"Restore"},
     {"message \"The wallpaper can be set on the GNOME, KDE Plasma and Xfce desktops. On this desktop, please choose "
      "the picture in the desktop's own settings.\""}},
    {2181, {"Maximize File List"}, {"greyed"}},
    {2184, {"Configure Editors"}, {"dialog \"External Editors\""}},
    {2185, {"Default Program", "Open with Default Program"}, {"greyed"}},
    {2186, {"Default Program for Editing", "Edit with Default Program"}, {"greyed"}},
    {2189, {"Stop"}, {"greyed"}},
    // Two pictures are selected: a note is recorded for one.
    {2190, {"Record or Edit"}, {"greyed"}},
    {2193, {"Create Slide Show", "Slideshow Builder"}, {"the slideshow builder"}},
    {2194, {"Open Path List"}, {"a pop-up list"}},
    {2197, {"Back Up"}, {"message \"This catalogue tool is not available in this version.\""}},
    {2198, {"Restore"}, {"message \"This catalogue tool is not available in this version.\""}},
    {2201, {"Slideshow Settings"}, {"message \"This tool is not available yet.\""}},
    {2211, {"Contents"}, {"message \"The help page <program>/help/20.html could not be found.\""}},
    {2212, {"Plug-in Information"}, {}},
    {2220, {"Batch rename", "Rename"}, {"batch tool Rename"}},
    {2226, {"Import Disc Index", "Import disc index"}, {}},
    {2258, {"Open"}, {}},
    {2362, {"Rotate Left"}, {}},
    {2363, {"Rotate Right"}, {}},
    {2378, {"Previous Period", "Previous date"}, {}},
    {2379, {"Next Period", "Next date"}, {}},
    {2382, {"Clear Image Basket", "Clear image basket"}, {}},
    {2383, {"Update Offline Disc", "Update disc"}, {}},
    {2384, {"Remove from Image Basket"}, {"greyed"}},
    {2386, {"Refresh"}, {}},
    {2396, {"Screen Capture"}, {"message \"This tool is not available yet.\""}},
    {2398, {"Check for New Files Now"}, {}},
    {2399, {"Check for New Files Automatically"}, {}},
    {2400, {"Import Descriptions"}, {}},
    {2412, {"Describe"}, {"dialog \"Describe\""}},
    {2414, {"Export Descriptions"}, {"dialog \"Save As\""}},
    {2430, {"Auto-size Columns"}, {}},
    {2435, {"Set Metadata"}, {}},
    {2436, {"Set Keywords"}, {"message \"Keywords can be set only while a catalogue is open.\""}},
    {2437, {"Selective Browsing"}, {}},
    {2438, {"Folders in Scope"}, {}},
    {2439, {"Clear All Folders"}, {}},
    {2440, {"Show Folders Pane"}, {}},
    {2441, {"Organise Items in Scope"}, {}},
    {2442, {"Clear All Organise Items"}, {"greyed"}},
    {2443, {"Show Categories Pane"}, {}},
    {2444, {"Calendar in Scope"}, {}},
    {2445, {"Clear All Dates"}, {"greyed"}},
    {2446, {"Show Calendar Pane"}, {}},
    {2452, {"Categories: Match All"}, {}},
    {2453, {"Categories: Match Any"}, {}},
    {2461, {"Keywords: Match All"}, {}},
    {2462, {"Keywords: Match Any"}, {}},
    {2470, {"Plug-ins"}, {}},
    {2491, {"Play"}, {"greyed"}},
    {2494, {"Invert Selection"}, {}},
    {2528, {"Compare Images"}, {"the comparator"}},
    {2529, {"Categories"}, {}},
    {2531, {"Maintenance"}, {"message \"This catalogue tool is not available in this version.\""}},
    {2532, {"From Scanner"}, {}},
    {2535, {"PDF Document", "PDF document"}, {"message \"This tool is not available yet.\""}},
    {2536, {"Presentation"}, {"greyed"}},
    {2538, {"From Mobile Phone"}, {}},
    {2540, {"Excluded Folders"}, {"dialog \"Excluded folders\""}},
    {2542, {"Create Sync Folder"}, {"dialog \"Create Sync Folder\""}},
    {2543, {"Edit Sync Folders"}, {"greyed"}},
    {2546, {"Exclude folder", "Exclude from Catalogue"}, {"greyed"}},
    {2858, {"Print Designer"}, {"message \"This tool is not available yet.\""}},
    {2863, {"Edit Memory Card Syncs"}, {"greyed"}},
    {2872, {"Table of Contents"}, {"message \"The help page <program>/help/0.html could not be found.\""}},
    {2894, {"Online Gallery"}, {"greyed"}},
    {2990, {"Match All Categories", "Match all"}, {}},
    {2991, {"Match Any Category", "Match any"}, {}},
    {3882, {"Remove from Burn Basket"}, {"greyed"}},
    {10376, {"Print Contact Sheet"}, {"print 2 format 2"}},
    {10377, {"Print Full Page"}, {"print 1 format 1"}},
    {10576, {"Batch Convert", "Batch Processing"}, {"the batch wizard"}},
    {10579, {"Develop", "Develop Selected"}, {"the viewer in Develop"}},
    {10731, {"Parts Side by Side"}, {"greyed"}},
    {10732, {"Parts Stacked"}, {"greyed"}},
    {11014, {"Rotate by Orientation"}, {"greyed"}},
    // The log of either run is in its summary dialog.
    {11024, {"Import Develop Settings Files"}, {"dialog \"Import Develop Settings\""}},
    {11026, {"Export Develop Settings Files"}, {"dialog \"Export Develop Settings\""}},
    {11060, {"Batch Develop", "Batch RAW Processing"}, {"batch tool Develop"}},
    {11169, {"Batch Colour Profile"}, {"batch tool IccProfile"}},
    {12021, {"Tag / Untag"}, {}},
    {12022, {"Rebuild Develop Previews"}, {"greyed"}},
    {12077, {"All"}, {}},
    {12080, {"Rated"}, {}},
    {12081, {"1 Star"}, {}},
    {12082, {"2 Stars"}, {}},
    {12083, {"3 Stars"}, {}},
    {12084, {"4 Stars"}, {}},
    {12085, {"5 Stars"}, {}},
    {12086, {"Unrated"}, {}},
    {12150, {"Keywords"}, {}},
    {12151, {"Name"}, {}},
    {12152, {"Rating"}, {}},
    {12153, {"Author"}, {}},
    {12154, {"Camera Model"}, {}},
    {12155, {"Date Taken by Day"}, {}},
    {12156, {"Date Taken by Month"}, {}},
    {12157, {"Date Taken by Year"}, {}},
    {12158, {"Type"}, {}},
    {12159, {"Size"}, {}},
    {12160, {"Folder"}, {}},
    {12161, {"Image Properties"}, {}},
    {12162, {"Tagged"}, {}},
    {12163, {"Developed"}, {}},
    {12170, {"None"}, {}},
    {12171, {"Ascending"}, {}},
    {12172, {"Descending"}, {}},
    {12216, {"Events"}, {}},
    {12230, {"Print Layout"}, {"print 4 format 4"}},
    {12231, {"Date Catalogued"}, {}},
    {12232, {"Date Taken"}, {}},
    {12233, {"Date Created"}, {}},
    {12234, {"Date Modified"}, {}},
    {12235, {"Calendar Options"}, {"dialog \"Options\""}},
    {12238, {"Group Contents Pane"}, {}},
    {12260, {"Collapse All Groups"}, {}},
    {12261, {"Expand All Groups"}, {}},
    {12262, {"File Types"}, {"dialog \"File types\""}},
    {12270, {"Choose Columns"}, {"dialog \"Choose Fields\""}},
    {12271, {"Best Fit"}, {}},
    {12272, {"Reset Columns"}, {}},
    {21077, {"Cancel Previews"}, {}},
    {21078, {"Presets"}, {}},
    {21079, {"Show in Vitrelle"}, {}},
    {21260, {"Remove from Private Folder", "Restore from Private Folder", "Restore from private folder"}, {}},
    {21261, {"Add to Private Folder", "Move to private folder"}, {}},
    {21262, {"Default Programs"}, {}},
    {21297,
     {"Release Notes"},
     {"message \"The web page could not be opened. Check that a web browser is installed and try again.\""}},
    {21485, {"Restore Original"}, {"greyed"}},
    {21513, {"Start-up Panel"}, {}},
    {21570, {"Write Catalogue Information to Files"}, {}},
    {21654, {"From Folder"}, {}},
    {21656, {"From Device"}, {}},
    {21674, {"Sign Out of Online Service"}, {"greyed"}},
    {21777, {"Default Folder"}, {}},
    {21780, {"Manage Workspaces"}, {"dialog \"Workspaces\""}},
    {21781, {"Reset Workspace"}, {}},
    {21782, {"Navigation Layout"}, {"hides Pane2002", "hides Pane2006", "shows Pane1997", "hides Pane2003"}},
    {21783, {"Saved Workspaces"}, {}},
    {21803, {"FTP Upload"}, {"message \"This tool is not available yet.\""}},
    {21813,
     {"Write Pending Information of Selection"},
     {"message \"This catalogue tool is not available in this version.\""}},
    {21897, {"Stretched"}, {"greyed"}},
    {21901, {"Restore Developed"}, {"greyed"}},
    {21902, {"Edit"}, {"the viewer in Edit"}},
    {21973, {"Copy Develop Settings"}, {"greyed"}},
    {21974, {"Paste Develop Settings"}, {"greyed"}},
    {21994, {"Show Picture"}, {}},
    {21995, {"Show Shooting Information"}, {}},
    {21996, {"Show Histogram"}, {}},
    {22005, {"Catalogue Selected Folders"}, {"greyed"}},
    {22121, {"Discard Originals"}, {"greyed"}},
    {22147, {"What Is New"}, {}},
    {22152, {"Map"}, {"shows Pane22152"}},
    {22156, {"Geotag Selection"}, {"shows Pane22152"}},
    {22157, {"Show Selection on Map"}, {"greyed"}},
    {22158, {"Remove Geotags"}, {"greyed"}},
    {22214, {"Share Online"}, {"greyed"}},
    {22298, {"Organize Keywords"}, {}},
    {22314, {"Save Map Position"}, {"greyed"}},
    {22323, {"No Label"}, {}},
    {22324, {"Red"}, {}},
    {22325, {"Yellow"}, {}},
    {22326, {"Green"}, {}},
    {22327, {"Blue"}, {}},
    {22328, {"Purple"}, {}},
    {22329, {"Label 1"}, {}},
    {22330, {"Label 2"}, {}},
    {22331, {"Label 3"}, {}},
    {22332, {"Label 4"}, {}},
    {22333, {"Label 5"}, {}},
    {22334, {"No Label"}, {}},
    {22335, {"Labelled"}, {}},
    {22336, {"Red"}, {}},
    {22337, {"Yellow"}, {}},
    {22338, {"Green"}, {}},
    {22339, {"Blue"}, {}},
    {22340, {"Purple"}, {}},
    {22341, {"Unlabelled"}, {}},
    {22342, {"Colour Label"}, {}},
    {22357, {"Edit Label Presets"}, {"dialog \"Colour Label Presets\""}},
    {22480, {"Remove Metadata"}, {"dialog \"Remove Metadata\""}},
    {22490, {"Export"}, {"batch tool Export"}},
    {22507, {"Export Test"}, {"batch tool ExportTest"}},
    {22617, {"Match All Keywords"}, {}},
    {22618, {"Match Any Keyword"}, {}},
    {22730, {"Previous Overlay Mode"}, {}},
    {22731, {"Next Overlay Mode"}, {}},
    {22732, {"Previous Information Set"}, {}},
    {22733, {"Next Information Set"}, {}},
    {22770, {"Lens Distortion Report"}, {"batch tool DistortionReport"}},
    {22773, {"Open Catalogue"}, {"dialog \"Open Catalogue\""}},
    {22774, {"New Catalogue"}, {"dialog \"New catalogue\""}},
    {22776, {"Recent Catalogues"}, {}},
    {22780, {"Second Monitor"}, {"greyed"}},
    {22781, {"Copy Metadata"}, {"greyed"}},
    {22782, {"Paste Metadata"}, {"greyed"}},
    {22808, {"Metadata Presets"}, {"dialog \"Metadata Presets\""}},
    {22814, {"Clear Pending Flag of Selection"}, {}},
    {36099, {"Presets"}, {}},
    {57664, {"About Orquil Vantor 7"}, {"window \"About Orquil Vantor 7\""}},
    {2024, {"New Window"}, kNotRun},
    {2030, {"Exit"}, kNotRun},
};

} // namespace

// Works in three steps: it indexes the table, checks each label where it stands, then runs each
// command once and compares the outcome. The checks are EXPECT and not ASSERT throughout, so one
// run reports all mismatches.
TEST_F(CommandTargetsTest, EachCommandIsLabelledAndBringsUpWhatItsLabelSays)
{
    // No helper program runs: the desktop's opener and mail program are not found.
    orquil::test::ScopedEnv path("PATH", (m_dir.path() / "no programs").string());
    // Points into kTargets, which lives as long as the program, so the pointers stay valid.
    std::map<UINT, const Target*> byCommand;
    // The second member of the result is false when the number is already there, which exposes an
    // entry given twice.
    for (const Target& target : kTargets)
        EXPECT_TRUE(byCommand.emplace(target.command, &target).second) << "two entries for " << target.command;

    // One set for each command, so a label that appears in several places is kept once. The map is
    // ordered by number, which fixes the order in which the commands run below.
    std::map<UINT, std::set<std::string>> labels;
    // Keeps the first place found for each command, since emplace does not overwrite. It only
    // serves to say in a failure where to look.
    std::map<UINT, std::string> places;
    // Commands that stand in the task pane. Their string has to match even when it has no line
    // break, because the pane shows it.
    std::set<UINT> tasks;
    for (const Place& place : Places()) {
        labels[place.command].insert(place.label);
        places.emplace(place.command, place.where);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        if (place.where.rfind("task pane", 0) == 0)
            tasks.insert(place.command);
        // A command without an entry is passed over here and reported once below, not once for
        // each place it stands in.
        const auto found = byCommand.find(place.command);
        if (found == byCommand.end())
            continue;
        EXPECT_TRUE(found->second->names.count(place.label))
            << place.where << ": command " << place.command << " is labelled \"" << place.label << "\" but brings up "
            << (found->second->outcome.empty() ? "nothing" : found->second->outcome.front());
    }

    // Gathers rows for the commands without an entry, so that they can be shown together in one
    // failure at the end.
    std::string missing;
    // Runs each command once, however many places it has, in rising order of number. The frame is
    // shared, so this order is also the order in which leftovers of one command could meet the
    // next.
    for (const auto& [command, shown] : labels) {
        SCOPED_TRACE(places[command]);
        // Only a task can bring a 0 this far, because menu and tool bar actions with that number
        // were not collected.
        EXPECT_NE(command, 0u) << "a command item without a command";
        // The string table's name is the tool bar button's text, the status prompt's subject
        // and the task pane's text.
        if (IsCommandString(command) || tasks.count(command))
            if (const auto found = byCommand.find(command); found != byCommand.end())
                EXPECT_TRUE(found->second->names.count(StringName(command)))
                    << "command " << command << " calls itself \"" << StringName(command) << "\"";
        const auto found = byCommand.find(command);
        // The condition is read as a whole before the question mark: a command is run if it has no
        // entry, or if its entry is not marked "not run". Commands 2024 and 2030 are thus never
        // started, and a newly added command is run so that its outcome can be shown.
        const std::vector<std::string> outcome =
            found == byCommand.end() || found->second->outcome != kNotRun ? Outcome(command) : kNotRun;
        // Builds a row in the form of kTargets from the labels and the outcome seen. A command
        // 9999 labelled "Sample" that brings up nothing would give {9999, {"Sample", }, {}}, which
        // can be pasted as it is.
        if (found == byCommand.end()) {
            std::set<std::string> names = shown;
            // The string's own name joins the labels, because the check above will ask for it as
            // soon as the row is in the table.
            if (IsCommandString(command))
                names.insert(StringName(command));
            missing += "    {" + std::to_string(command) + ", {";
            for (const std::string& name : names)
                missing += "\"" + name + "\", ";
            missing += "}, {";
            // Outcome lines hold quotation marks around dialog titles, so they are written as raw
            // strings and need no escaping.
            for (const std::string& line : outcome)
                missing += "R\"(" + line + ")\", ";
            missing += "}},\n";
            continue;
        }
        // A command that is not run compares the marker with itself and passes. The set of labels
        // has at least one member, since it was created by inserting one, so taking the first is
        // allowed.
        EXPECT_EQ(outcome, found->second->outcome) << "command " << command << " labelled " << *shown.begin();
    }
    // Comparing with an empty text, and not asking whether it is empty, makes the failure print
    // the collected rows.
    EXPECT_EQ(missing, "") << "commands without an entry";
    // The check in the other direction: an entry whose command was taken out of all the menus,
    // bars and tasks would otherwise stay in the table unnoticed.
    for (const Target& target : kTargets)
        EXPECT_TRUE(labels.count(target.command)) << target.command << " stands nowhere";
}

// Loads a small states file and checks that its three command names lead to the right numbers and
// labels. It goes through the table alone and runs no command.
TEST_F(CommandTargetsTest, TheBurnBasketTasksShowUnderTheirNames)
{
    // A states file that puts the burn basket's commands in the task pane, as a user may.
    const std::u16string text = u"\uFEFF<XMLTaskPane Version=\"1.0\">\r<XMLTaskPaneState>\r"
                                u"<XMLStateName>FolderPane_FolderSelected</XMLStateName>\r<XMLTaskGroup>\r"
                                u"<XMLTaskGroupName>Burn</XMLTaskGroupName>\r<Collapsed>FALSE</Collapsed>\r"
                                u"<XMLTaskCommands>\r<XMLTaskCommand>ADD_TO_BURNBASKET</XMLTaskCommand>"
                                u"<XMLTaskCommand>VIEW_BURNBASKET</XMLTaskCommand>"
                                u"<XMLTaskCommand>CREATE_CREATECD</XMLTaskCommand></XMLTaskCommands>\r"
                                u"</XMLTaskGroup>\r</XMLTaskPaneState>\r</XMLTaskPane>\r";
    const fs::path file = m_dir.path() / "burn-states.xml";
    // Writes the characters as they lie in memory, two bytes each, which is why the size is
    // doubled. The mark at the start of the text is written the same way and tells the reader the
    // byte order.
    orquil::test::WriteFile(file, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    CTaskPaneStateTable states([](int) { return true; });
    // ASSERT from here on, because each later step uses what the one before it found: the state
    // must exist before its groups are counted, and a group must exist before the first is read.
    ASSERT_TRUE(states.Load(file.u16string()));
    // The state is looked up by the name given in the file, so the test does not depend on which
    // slot it was put in.
    const CTaskPaneState* state = states.GetState(states.GetStateIndex(u"FolderPane_FolderSelected"));
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->groups.size(), 1u);
    std::vector<std::pair<UINT, std::string>> tasks;
    // Collected in the order of the file and compared in one go, so a failure shows the numbers
    // and labels side by side.
    for (const CTaskPaneStateCommand& task : state->groups[0]->commands)
        tasks.emplace_back(task.commandId, orquil::text::Utf16ToUtf8(task.label));
    // The labels are compared as they are, without Readable, so a mnemonic or trailing dots in the
    // task pane would show up here. The three numbers match the entries 102, 1575 and 2060 of
    // kTargets, and each label is among the names given there.
    EXPECT_EQ(tasks, (std::vector<std::pair<UINT, std::string>>{
                         {102, "Add to burn basket"}, {1575, "Burn basket"}, {2060, "Write a disc"}}));
}
