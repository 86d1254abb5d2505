// The frame's first scope and the scope it leaves for the next frame: the stored scope while
// "StartInLastDir" is on, else the default folder (the Pictures folder when there is none or it
// cannot be browsed); written back under the program key when the frame goes.
#include "manage/CBrowser.h"

#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "browser/scope/ScopePersistence.h"
#include "core/RegistrySettings.h"
#include "core/ShellItemList.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/CNoShowMessageBox.h"

#include <QStandardPaths>

#include <filesystem>

namespace {

constexpr UINT IDS_CANNOT_BROWSE_START = 17161;
constexpr UINT IDS_APPLICATION_NAME = 1034;
constexpr UINT IDS_NO_START_FOLDER = 29;
constexpr int kInformationIcon = 32516;
constexpr int kDriveRemovable = 2;
constexpr int kDriveFixed = 3;
constexpr int kDriveRemote = 4;
constexpr int kDriveOptical = 5;

std::u16string FolderOrEmpty(QStandardPaths::StandardLocation location)
{
    const std::u16string folder = QStandardPaths::writableLocation(location).toStdU16String();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(std::filesystem::path(orquil::text::Utf16ToUtf8(folder)), error))
        return {};
    return folder;
}

} // namespace

bool CBrowser::ReadStartInLastDir()
{
    bool on = false;
    if (COptions* options = GetFrameOptions()) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (const CBrowserOptions* values = guard.Lock())
            on = values->StartInLastDir != 0;
    }
    return on;
}

orquil::scope::ScopeStoreServices CBrowser::ScopeStoreServices(bool forReading)
{
    using orquil::scope::StoredFolderKind;
    orquil::scope::ScopeStoreServices services;
    services.classify = [](const DirEntryRefCountPtr& folder) {
        const FolderKind kind = folder->GetFolderKind();
        if (kind == kFolderPrivateRoot || kind == kFolderPrivateArchive)
            return StoredFolderKind::LeftOut;
        if (folder->IsOfflineDiscFolder(true))
            return StoredFolderKind::OfflineDisc;
        if (kind == kFolderArchive || folder->IsArchiveFolder(true))
            return StoredFolderKind::Archive;
        return StoredFolderKind::Plain;
    };
    services.itemIdList = [](const DirEntryRefCountPtr& folder) {
        const UniquePidl list = PathToPidl(folder->GetPath(true), nullptr);
        if (!list)
            return std::vector<std::byte>();
        const std::span<const std::byte> bytes = PidlBytes(list.get());
        return std::vector<std::byte>(bytes.begin(), bytes.end());
    };
    services.archivePath = [](const DirEntryRefCountPtr& folder) { return folder->GetPath(); };
    // Offline discs are named by their catalogue folder; without one they are not restored.
    services.offlineFolderId = [](const DirEntryRefCountPtr&) { return std::int64_t{0}; };
    // Writing happens as the frame goes, when the data side may be gone already.
    if (!forReading)
        return services;
    CDataManager* data = GetDataManager();
    services.entryFromItemIdList = [data](std::span<const std::byte> bytes) -> DirEntryRefCountPtr {
        const UniquePidl list = PidlFromBytes(bytes);
        std::string native;
        if (!data || !list || !SHGetDesktopFolder()->PathOf(list.get(), native))
            return {};
        DirEntryRefCountPtr entry = data->GetDirEntryFromPath(orquil::text::Utf8ToUtf16(native), {});
        // A folder that is gone or unmounted since is dropped.
        if (entry.IsNull() || !entry->Exists(true))
            return {};
        return entry;
    };
    services.entryFromPath = [data](const std::u16string& path) -> DirEntryRefCountPtr {
        if (!data)
            return {};
        DirEntryRefCountPtr entry = data->GetDirEntryFromPath(path, {});
        return !entry.IsNull() && entry->Exists(true) ? entry : DirEntryRefCountPtr();
    };
    services.findCategory = [data](std::int64_t id) -> std::optional<CCategory> {
        CCategoryManager* categories = data ? data->GetCategoryManager() : nullptr;
        CategoryRecord record;
        if (!categories || !categories->GetCategory(id, record))
            return std::nullopt;
        return CCategory(record);
    };
    services.fallbackFolder = [this] { return DefaultStartFolder(false); };
    return services;
}

DirEntryRefCountPtr CBrowser::DefaultStartFolder(bool warn)
{
    CDataManager* data = GetDataManager();
    if (!data)
        return {};
    COptions* options = GetFrameOptions();
    std::u16string folder;
    if (options) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* values = guard.Lock()) {
            std::string native;
            if (values->DefaultFolderPIDL && SHGetDesktopFolder()->PathOf(values->DefaultFolderPIDL.get(), native))
                folder = orquil::text::Utf8ToUtf16(native);
        }
    }
    const std::u16string pictures = [] {
        std::u16string found = FolderOrEmpty(QStandardPaths::PicturesLocation);
        return found.empty() ? FolderOrEmpty(QStandardPaths::DocumentsLocation) : found;
    }();
    auto storeDefault = [options](const std::u16string& path) {
        if (!options || path.empty())
            return;
        const UniquePidl list = PathToPidl(path, nullptr);
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* values = guard.Lock(); values && list)
            values->SetDefaultFolderPidl(list.get());
    };
    if (folder.empty()) {
        // Nothing stored yet: the Pictures folder is the default from now on.
        folder = pictures;
        storeDefault(folder);
    }
    DirEntryRefCountPtr entry = folder.empty() ? DirEntryRefCountPtr() : data->GetDirEntryFromPath(folder, {});
    const bool usable = !entry.IsNull() && entry->Exists(true);
    // A folder that is gone, or on a drive that is not there, is reported by its path.
    const int drive = entry.IsNull() ? kDriveFixed : entry->GetDriveType();
    if (!folder.empty() && !usable && warn) {
        if (drive == kDriveRemovable || drive == kDriveFixed || drive == kDriveRemote || drive == kDriveOptical) {
            std::u16string text = orquil::lang::LoadString(IDS_CANNOT_BROWSE_START);
            if (const auto at = text.find(u"%s"); at != std::u16string::npos)
                text.replace(at, 2, entry.IsNull() ? folder : entry->GetDisplayPath());
            const std::u16string caption = orquil::lang::LoadString(IDS_APPLICATION_NAME);
            MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.c_str()),
                        reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK);
        }
    }
    if (usable)
        return entry;
    storeDefault(pictures);
    if (pictures.empty() || pictures == folder)
        return {};
    entry = data->GetDirEntryFromPath(pictures, {});
    return !entry.IsNull() && entry->Exists(true) ? entry : DirEntryRefCountPtr();
}

void CBrowser::WarnNoStartFolder()
{
    // A frame hosted in another window starts quietly.
    COptions* options = GetFrameOptions();
    if (IsHostedView() || !options)
        return;
    {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        const CBrowserOptions* values = guard.Lock();
        if (!values || values->ShowNoStartFolderWarning == 0)
            return;
    }
    CNoShowMessageBox box(this, IDS_NO_START_FOLDER, IDS_APPLICATION_NAME, kInformationIcon);
    box.DoModal();
    auto ref = options->GetBrowserOptions();
    auto guard = ref.GetGuard();
    if (CBrowserOptions* values = guard.Lock())
        values->ShowNoStartFolderWarning = box.IsDontShowChecked() ? 0 : 1;
}

void CBrowser::ReadStoredScope()
{
    COptions* options = GetFrameOptions();
    if (!m_viewFilter || !options)
        return;
    // Kept for the frame's end, when its option set may be gone before it.
    m_scopeKeyPath = options->GetKeyPath();
    m_startInLastDir = ReadStartInLastDir();
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_scopeKeyPath.c_str());
    const DWORD toc = m_viewFilter->GetTOCInUse();
    m_storedScope = m_viewFilter->ReadFrom(settings, m_startInLastDir, ScopeStoreServices(true));
    // The contents pane keeps the frame's own default until a scope was stored once.
    DWORD size = 0;
    if (settings.ReadValue(u"TOCInUse", nullptr, &size) != 0)
        m_viewFilter->SetTOCInUse(toc);
}

void CBrowser::WriteStoredScope()
{
    if (!m_viewFilter || !m_scopeStarted || m_scopeKeyPath.empty())
        return;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_scopeKeyPath.c_str());
    m_viewFilter->WriteTo(settings, m_startInLastDir, ScopeStoreServices(false));
}

bool CBrowser::StartBrowsing(const DirEntryRefCountPtr& entry, bool browseNow)
{
    if (!m_viewFilter)
        return false;
    m_scopeStarted = true;
    m_viewFilter->SetEnabled(true);
    CDirRefTable folders;
    if (!entry.IsNull()) {
        ReadStoredScope();
        m_storedScope.reset();
        folders.Add(entry);
        if (browseNow)
            BrowseEntries(folders);
        return true;
    }
    // Read now rather than at creation: the frame's data manager resolves the stored folders.
    ReadStoredScope();
    std::optional<orquil::scope::StoredScope> stored = std::move(m_storedScope);
    m_storedScope.reset();
    // The folders of the last scope are all gone: the fallback folder stands in for them.
    if (stored && stored->foldersLost)
        WarnNoStartFolder();
    if (ReadStartInLastDir() && stored && stored->selection.folders.GetCount() > 0) {
        if (!browseNow)
            return true;
        const orquil::scope::ScopeSelection& selection = stored->selection;
        BrowseEntries(selection.folders);
        m_viewFilter->ApplySelection(selection);
        m_previousScopeMode = selection.mode;
        OnScopeChanged();
        // The panes select what the restored scope holds.
        HistoryInvokedUT invoked(&selection.folders, 1);
        GetNotificationHub().NotifyObservers(&invoked);
        return true;
    }
    if (!browseNow)
        return true;
    const DirEntryRefCountPtr folder = DefaultStartFolder(true);
    if (folder.IsNull())
        return true;
    folders.Add(folder);
    BrowseEntries(folders);
    return true;
}
