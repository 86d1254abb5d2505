#include "import/acquire/CAcquireFLController.h"

#include "import/ImportFileCopy.h"
#include "import/ImportNaming.h"
#include "import/acquire/AcquireNaming.h"
#include "imageio/CFileOperation.h"
#include "imageio/CFileSystemDataManager.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace orquil::acquire {

namespace {

/// The card's files go for good, without questions, and the views hear of it from the wizard.
constexpr std::uint32_t kCardDeleteFlags = CFileOperation::kNoUndo | CFileOperation::kNoFileConfirmation |
                                           CFileOperation::kNoReadOnlyConfirmation | CFileOperation::kNoBroadcast;

std::uint64_t AcquireTicksOf(const fs::file_time_type& time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count() / 100;
    const long long fromEpoch = ticks + 116444736000000000LL;
    return fromEpoch > 0 ? static_cast<std::uint64_t>(fromEpoch) : 0;
}

} // namespace

void CAcquireFLController::ResetChecks()
{
    m_checks.assign(static_cast<std::size_t>(std::max(GetCount(), 0)), 1);
}

bool CAcquireFLController::IsChecked(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < m_checks.size() && m_checks[static_cast<std::size_t>(row)] != 0;
}

void CAcquireFLController::SetCheck(int row, bool checked)
{
    if (row >= 0 && static_cast<std::size_t>(row) < m_checks.size())
        m_checks[static_cast<std::size_t>(row)] = checked ? 1 : 0;
}

void CAcquireFLController::SetAllChecks(bool checked)
{
    std::fill(m_checks.begin(), m_checks.end(), checked ? 1 : 0);
}

void CAcquireFLController::ToggleSelectedChecks(int row, const std::vector<int>& selected)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_checks.size())
        return;
    const bool state = !IsChecked(row);
    for (int other : selected)
        SetCheck(other, state);
}

int CAcquireFLController::CheckedCount() const
{
    return static_cast<int>(std::count_if(m_checks.begin(), m_checks.end(), [](int c) { return c != 0; }));
}

std::vector<SyncItem> CAcquireFLController::MakeSyncItems() const
{
    std::vector<SyncItem> items;
    for (int row = 0; row < GetCount(); ++row) {
        SyncItem item;
        item.name = GetItemFileName(row);
        item.sourcePath = GetItemSourcePath(row);
        item.size = GetItemSize(row);
        item.lastWrite = GetItemTime(row);
        item.checked = IsChecked(row);
        items.push_back(std::move(item));
    }
    return items;
}

void CAcquireFLController::TakeChecks(const std::vector<SyncItem>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        SetCheck(static_cast<int>(i), items[i].checked);
}

// ---------------------------------------------------------------------------------------------

CAcquireFLControllerMSD::CAcquireFLControllerMSD(std::u16string root, ISaverDataManager* files)
    : m_root(std::move(root)), m_dataManager(files)
{
    std::error_code ec;
    // Symbolic links are not followed: a card's files are its own.
    for (fs::recursive_directory_iterator it(fs::path(m_root), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError))
            continue;
        File file;
        file.path = it->path().u16string();
        file.size = it->file_size(entryError);
        if (entryError)
            file.size = 0;
        const auto time = it->last_write_time(entryError);
        file.time = entryError ? 0 : AcquireTicksOf(time);
        m_files.push_back(std::move(file));
    }
    std::sort(m_files.begin(), m_files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    ResetChecks();
}

std::u16string CAcquireFLControllerMSD::GetItemFileName(int row) const
{
    if (row < 0 || row >= GetCount())
        return {};
    return fs::path(m_files[static_cast<std::size_t>(row)].path).filename().u16string();
}

std::u16string CAcquireFLControllerMSD::GetItemSourcePath(int row) const
{
    return row >= 0 && row < GetCount() ? m_files[static_cast<std::size_t>(row)].path : std::u16string();
}

std::uint64_t CAcquireFLControllerMSD::GetItemSize(int row) const
{
    return row >= 0 && row < GetCount() ? m_files[static_cast<std::size_t>(row)].size : 0;
}

std::uint64_t CAcquireFLControllerMSD::GetItemTime(int row) const
{
    return row >= 0 && row < GetCount() ? m_files[static_cast<std::size_t>(row)].time : 0;
}

bool CAcquireFLControllerMSD::TransferItem(int row, const std::u16string& destination)
{
    if (row < 0 || row >= GetCount() || destination.empty())
        return false;
    // Written beside its name and renamed into place: a failed copy (a full disk) leaves neither
    // a partial file nor a damaged one it would have replaced.
    const fs::path target(destination);
    // A file of the user's that happens to carry the beside name is left alone.
    const fs::path partial(FreeBesidePath(destination));
    std::error_code ec;
    // Every byte or nothing, on the disk before the card's file may be deleted; the bar moves
    // within a large file and Cancel stops it.
    if (!orquil::import::CopyFileExclusive(m_files[static_cast<std::size_t>(row)].path, partial.u16string(),
                                           [this](std::uint64_t bytes) { return ReportTransfer(bytes); })) {
        fs::remove(partial, ec);
        return false;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return false;
    }
    return true;
}

bool CAcquireFLControllerMSD::CanDeleteFromDevice() const
{
    struct statvfs info{};
    const std::string path = fs::path(m_root).string();
    if (::statvfs(path.c_str(), &info) != 0)
        return false;
    return (info.f_flag & ST_RDONLY) == 0;
}

bool CAcquireFLControllerMSD::DeleteItems(const std::vector<int>& rows)
{
    std::set<std::u16string> listed;
    for (int row : rows)
        if (row >= 0 && row < GetCount())
            listed.insert(m_files[static_cast<std::size_t>(row)].path);
    // The program's delete: the files' companions, catalogue records and queued tasks go with them.
    CFileSystemDataManager plainFiles;
    ISaverDataManager* manager = m_dataManager != nullptr ? m_dataManager : &plainFiles;
    CFileOperation set(manager);
    set.kind = FileOperationKind::Delete;
    set.flags = kCardDeleteFlags;
    std::set<std::u16string> added;
    const auto add = [&](const std::u16string& path) {
        if (!added.insert(path).second)
            return;
        if (SaverEntryPtr entry = manager->GetDirEntryFromPath(path); entry && entry->Exists())
            set.AddEntry(entry);
    };
    for (const std::u16string& path : listed) {
        add(path);
        // A camera's picture takes its thumbnail companion with it.
        if (IsDcfImagePath(m_root, path)) {
            fs::path companion(path);
            companion.replace_extension(u".THM");
            std::error_code ec;
            if (!listed.contains(companion.u16string()) && fs::is_regular_file(companion, ec))
                add(companion.u16string());
        }
    }
    StopThumbnailFetch();
    if (set.GetGroupCount() == 0 || set.Delete(true) != 0)
        return false;
    std::error_code ec;
    return std::none_of(listed.begin(), listed.end(),
                        [&](const std::u16string& path) { return fs::exists(fs::symlink_status(fs::path(path), ec)); });
}

bool IsDcfImagePath(std::u16string_view root, std::u16string_view path)
{
    if (path.size() < root.size() || path.substr(0, root.size()) != root)
        return false;
    std::u16string_view rest = path.substr(root.size());
    if (!rest.empty() && rest.front() == u'/')
        rest.remove_prefix(1);
    // Right below the root: "DCIM/", the folder, "/" and the name.
    return rest.size() == 5 + 8 + 1 + 12 && orquil::import::IsDcfImagePath(rest);
}

} // namespace orquil::acquire
