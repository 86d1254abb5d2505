#pragma once
// The browser's file-list controller over a recording frame and a plain grouped list, for the
// context-menu and drag-and-drop tests.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "GroupTableRowList.h"
#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/TestSupport.h"
#include "ui/CGroupingListCtrl.h"

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orquil::test {

/// The frame window: keeps the commands posted to it.
class DndFrameWindow final : public CWnd {
public:
    // The window is created at once because SetUp passes its handle to the frame before the
    // controller is made.
    DndFrameWindow() { Create(u"", RECT{0, 0, 10, 10}, nullptr, 1); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The whole wParam is kept, not just its low word, so a notification code in the high word
        // would show up in the stored number.
        if (message == WM_COMMAND)
            commands.push_back(static_cast<int>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
};

/// A frame that answers command states and records what the list tells it.
class DndFrame final : public FakeBrowserFrame {
public:
    CViewFilter* GetViewFilter() override { return &scope; }
    BOOL IsHostedView() override { return online ? TRUE : FALSE; }
    bool UpdateCommandState(int commandId, bool& enabled) override
    {
        // A command is enabled unless it is listed or everything is off. The return value is true
        // even for a disabled command; the state itself travels in enabled.
        enabled = !disableAll && !disabled.count(commandId);
        return true;
    }
    void ComputeSelectionProperties(const CDirRefTable& entries, int, int) override { propertiesFor = entries.GetCount(); }
    bool GetSingleScopeFolder(DirEntryRefCountPtr& folder) override
    {
        // Without a scopeFolder the caller gets a null entry and false.
        folder = scopeFolder;
        return static_cast<bool>(folder);
    }
    bool CanUseUserSortOrder() override { return canReorder; }
    void UseUserSortOrder() override { ++manualOrders; }
    void NotifyDragStart() override { ++dragStarts; }
    void OnDirEntriesChanged(const CDirRefTable& entries) override { changed.push_back(entries.GetCount()); }
    void Refresh() override { ++refreshes; }
    // Goes up at the start and down at the end of an operation, so 0 afterwards means that the
    // calls were balanced.
    void BeginFileOperation() override { ++fileOperations; }
    void EndFileOperation() override { --fileOperations; }

    CViewFilter scope;
    DirEntryRefCountPtr scopeFolder;
    bool online = false;
    bool disableAll = false;
    std::set<int> disabled;
    // -1 means that the frame was never asked, which differs from being asked about an empty
    // table.
    int propertiesFor = -1;
    bool canReorder = true;
    int manualOrders = 0;
    int dragStarts = 0;
    // One element per notification, holding the number of entries it carried.
    std::vector<int> changed;
    int refreshes = 0;
    int fileOperations = 0;
};

/// The controller's rows without header rows.
class DndRowList final : public GroupTableRowList {
public:
    DndRowList() : GroupTableRowList(GroupHeaderRows::None) {}
};

// Connects the controller's list hooks to a list it does not own, and opens its group table to the
// tests. The list has to outlive the controller, whose destructor still uses the connection.
class DndController final : public CFileListController {
public:
    DndController(IBrowser* frame, DndRowList* list) : CFileListController(frame), m_list(list)
    {
        SetGroupingList(list);
        SetListWnd(list->GetSafeHwnd());
    }
    ~DndController() override
    {
        // The fetcher is stopped while this class is still whole. Once this body ends, virtual
        // calls no longer reach the overrides below, and m_list is gone.
        StopFetcher(2000);
        SetGroupingList(nullptr);
    }
    CGroupTable& Groups() { return m_groups; }

protected:
    void ListLoadRows() override { m_list->Load(m_groups); }
    void ListResetContents() override
    {
        m_list->Clear();
        Refill();
    }
    void ListShowBusyIndicator(bool) override {}
    void ListSetEmptyText(UINT, bool, bool, int) override {}
    void ListSetDisplayGamma() override {}

private:
    DndRowList* m_list;
};

inline void PumpDnd()
{
    // Handling one event may queue another, so there are several rounds. The number is fixed: this
    // does not wait for work on other threads or in other processes.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

/// Puts the entries ungrouped, in the given order, into the controller and its rows into the list.
inline void LoadDndEntries(DndController& controller, DndRowList& list, const std::vector<DirEntryRefCountPtr>& entries)
{
    CDirRefTable table;
    for (const auto& e : entries)
        table.Add(e);
    // The old groups go first, so a second call replaces the entries instead of adding to them.
    controller.Groups().RemoveAllGroups();
    controller.Groups().AddEntriesQuick(table);
    controller.Refill();
    list.Load(controller.Groups());
}

/// Selects the rows alone, the focus on the first.
inline void SelectDndRows(DndRowList& list, const std::vector<int>& rows)
{
    list.ClearSelection();
    for (int row : rows)
        list.SelectItem(row, FALSE, FALSE);
    // With no rows the selection is cleared but the focus is not moved.
    if (!rows.empty())
        list.SetFocusItem(rows.front());
}

class DndControllerTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_DND_LANGUAGE_BUNDLE));
        m_folder = m_manager.Folder(U16(m_dir.path()));
        m_frame.scope.SetFolders(Table({m_folder}));
        m_frame.SetFrameWindow(m_frameWnd.GetSafeHwnd());
        m_controller = std::make_unique<DndController>(&m_frame, &m_list);
    }
    void TearDown() override
    {
        // The controller goes before the bundle, and before the frame and the list it points to,
        // which are members and live on until the fixture is destroyed.
        m_controller.reset();
        orquil::lang::UnloadBundle();
    }

    static CDirRefTable Table(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        CDirRefTable table;
        for (const auto& e : entries)
            table.Add(e);
        return table;
    }
    DirEntryRefCountPtr File(const std::string& name, const std::string& bytes = "x")
    {
        // An existing file is left as it is, so asking for the same name twice does not rewrite it
        // and the second call's bytes are ignored.
        if (!std::filesystem::exists(m_dir.path() / name))
            WriteFile(m_dir.path() / name, bytes);
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    DirEntryRefCountPtr SubFolder(const std::string& name)
    {
        std::filesystem::create_directories(m_dir.path() / name);
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    /// Shows the entries ungrouped, in the given order.
    void Show(const std::vector<DirEntryRefCountPtr>& entries)
    {
        LoadDndEntries(*m_controller, m_list, entries);
        PumpDnd();
    }
    void SelectRows(const std::vector<int>& rows) { SelectDndRows(m_list, rows); }
    // Goes from row to item index to entry, always in group 0, which is where ungrouped entries
    // are. Returns -1 for an entry that is not shown; SelectRows does not filter that out.
    int RowOfEntry(const DirEntryRefCountPtr& e)
    {
        for (int row = 0; row < m_list.GetRowCount(); ++row)
            if (m_controller->GetEntry(0, m_list.GetRow(row).itemIndex) == e)
                return row;
        return -1;
    }
    std::vector<DirEntryRefCountPtr> RowEntries()
    {
        std::vector<DirEntryRefCountPtr> out;
        for (int row = 0; row < m_list.GetRowCount(); ++row)
            out.push_back(m_controller->GetEntry(0, m_list.GetRow(row).itemIndex));
        return out;
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    DndFrameWindow m_frameWnd;
    DndFrame m_frame;
    DndRowList m_list;
    std::unique_ptr<DndController> m_controller;
};

} // namespace orquil::test
