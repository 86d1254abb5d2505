#pragma once
// A Manage frame made by the application's frame management over offscreen windows, with its timers
// held, and helpers for the state it saves.

#include "browser/CFileListController.h"
#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "manage/CTaskPaneBar.h"
#include "core/ui/WindowState.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "tests/app/FramesTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <QByteArray>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {

/// The live layout's section, where the frame keeps its state between workspace operations.
inline const std::u16string kFrameSection = CBrowser::LiveWorkspaceBase() + u"\\Browser";

inline void WriteBinaryValue(const std::u16string& path, const char16_t* name, const QByteArray& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.constData()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

inline QByteArray ReadBinaryValue(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    DWORD type = 0;
    QByteArray bytes;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(static_cast<qsizetype>(size));
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    }
    RegCloseKey(key);
    return bytes;
}

inline void DeleteUserValue(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

/// A data manager over a new catalogue in the folder, for frames that list real files.
inline std::unique_ptr<CDataManager> MakeFrameDataManager(const std::filesystem::path& catalogFolder)
{
    auto manager = std::make_unique<CDataManager>(catalogFolder.u16string(), u"ORQVTAG", 0);
    manager->SetCatalogCreator([](const std::u16string&) { return 513; });
    manager->InitRootsAndOnline();
    return manager;
}

/// A data manager over a catalogue of its own with its metadata field table built, standing behind
/// the frames' shell data manager while it lives (menus and pickers read the fields from it).
class FieldTableDataSide {
public:
    explicit FieldTableDataSide(FakeShellDataManager* shell)
        : m_manager(MakeFrameDataManager(m_dir.path() / "Catalog")), m_shell(shell)
    {
        if (CMetadataHandler* handler = m_manager->GetMetadataHandler(); handler && !handler->IsBuilt())
            handler->Build();
        if (m_shell)
            m_shell->dataSide = m_manager.get();
    }
    ~FieldTableDataSide()
    {
        if (m_shell)
            m_shell->dataSide = nullptr;
    }
    FieldTableDataSide(const FieldTableDataSide&) = delete;
    FieldTableDataSide& operator=(const FieldTableDataSide&) = delete;

    CMetadataHandler* Handler() const { return m_manager->GetMetadataHandler(); }

private:
    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    FakeShellDataManager* m_shell;
};

/// Shows the folder as the frame's scope with the named items in its list, as a finished listing
/// leaves them (the fixtures' browse finds nothing); the folder's entry, null when there is none.
inline DirEntryRefCountPtr ShowFolderItems(CBrowser& browser, CDataManager& manager,
                                           const std::filesystem::path& folder,
                                           const std::vector<std::string>& names)
{
    DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(folder.u16string(), {});
    if (entry.IsNull())
        return entry;
    CDirRefTable scope;
    scope.Add(entry);
    browser.BrowseEntries(scope);
    browser.GetBrowseAndScanManager()->CancelAllJobs();
    ProcessEvents();
    CDirRefTable items;
    for (const std::string& name : names)
        items.Add(manager.GetDirEntryFromPath(orquil::text::Utf8ToUtf16Lossless((folder / name).string()), entry));
    CFileListController& list = *browser.GetFileListController();
    CGroupTable& groups = list.GetGroups();
    groups.RemoveAllGroups();
    groups.AddEntriesQuick(items);
    list.OnBrowseFinished(false, false, {}, {});
    ProcessEvents();
    return entry;
}

class BrowserFrameFixture : public FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        CBrowser::SetPrivateFolderCheck([] { return false; });
        CBrowser::SetPlugInSource({});
        DeleteUserValue(kProgramRegistryKey, u"ModeWndPos");
        for (const char16_t* name : {u"DockingState", u"MainToolBar", u"MenuBar", u"Accelerators"})
            DeleteUserValue(kFrameSection, name);
    }
    void TearDown() override
    {
        FramesFixture::TearDown();
        CBrowser::SetPrivateFolderCheck({});
        CBrowser::SetPlugInSource({});
    }

    /// A new Manage frame, shown for the first time.
    CBrowser* OpenFrame()
    {
        CBrowser* browser = app->NewBrowserFrame({}, false);
        if (browser)
            browser->ShowNewFrame();
        ProcessEvents();
        return browser;
    }

    /// Closes the frame's family as the user's close does: placement, then the family goes.
    void CloseFrame(CBrowser* browser)
    {
        SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", browser);
        app->OnBrowserFrameClose(browser);
        ProcessEvents();
    }

    TestClock clock;
};

} // namespace orquil::test
