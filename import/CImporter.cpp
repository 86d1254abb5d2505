/*
 * Carries out one import from start to finish, file by file. Run checks the folders, adds up the
 * checked sizes, takes a snapshot of the checked rows and then, for each, names a target, copies,
 * backs up, deletes the source if asked, and hands the copy to the host for metadata, catalogue,
 * rotation and date. MakeTargetPath names import copies and backups alike, on top of
 * GetTargetFolder, and partners of a pair share a name through m_names. Cancelling is polled
 * between steps and inside the copies. Every way out of Run goes through finish, which marks the
 * session complete.
 */
#include "import/CImporter.h"

#include "core/LocaleFormat.h"
#include "imageio/CFileOperation.h"
#include "import/ImportFileCopy.h"
#include "import/ImportNaming.h"
#include "import/ImportTypes.h"
#include "platform/base/TimeConv.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using namespace orquil::import;

namespace {

/// A backup copy on a thread of its own, waited for before its result is looked at (and at the
/// latest when it goes out of scope).
class ImportBackupCopy {
public:
    ImportBackupCopy() = default;
    ImportBackupCopy(const ImportBackupCopy&) = delete;
    ImportBackupCopy& operator=(const ImportBackupCopy&) = delete;
    // A std::thread destroyed while joinable ends the program, and the copy works on the caller's
    // locals.
    ~ImportBackupCopy() { Wait(); }
    /// Where no thread can be had, the copy is made at once.
    void Start(const std::function<void()>& copy)
    {
        try {
            m_thread = std::thread(copy);
        } catch (const std::system_error&) {
            copy();
        }
    }
    void Wait()
    {
        // Not joinable when nothing was started or it was joined before, so Wait can be called
        // again and again.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

/// Whether two files would lie in one folder, however their folders are spelled (a link, a dot,
/// another case where the file system ignores it).
bool InOneImportFolder(const std::u16string& a, const std::u16string& b)
{
    if (a == b)
        return true;
    // Only the parents are compared, as the files need not exist yet. "/a/./x.jpg" and "/a/y.jpg"
    // count as one folder; a folder that cannot be looked up counts as another.
    std::error_code error;
    return fs::equivalent(fs::path(a).parent_path(), fs::path(b).parent_path(), error) && !error;
}

std::u16string Trimmed(const std::u16string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.substr(begin, end - begin);
}

bool MakeFolderPath(const std::u16string& folder)
{
    std::error_code error;
    const fs::path path(folder);
    if (fs::is_directory(path, error))
        return true;
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
}

/// Every part of a subfolder text is a name cards and shares take.
bool IsSafeSubfolder(std::u16string_view text)
{
    bool any = false;
    std::size_t start = 0;
    // For "2024/05" the parts are "2024" and "05"; then start is 8, past the size of 7, and the
    // walk ends. Empty parts of doubled slashes are skipped, and a text with nothing else is
    // refused.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(u'/', start), text.size());
        const std::u16string_view part = text.substr(start, end - start);
        if (!part.empty()) {
            if (!IsSafeNameComponent(part))
                return false;
            any = true;
        }
        start = end + 1;
    }
    return any;
}

bool ModificationTime(const std::u16string& path, FILETIME& time)
{
    struct stat info {};
    if (::stat(fs::path(path).c_str(), &info) != 0)
        return false;
    // FILETIME counts steps of 100 ns from 1601, Unix time counts seconds from 1970, which is
    // 11644473600 seconds later. One second and 500 ns thus become 10000005 steps on top of that
    // offset.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL +
                                static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
    time = FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    return true;
}

} // namespace

// ---- Pause gate ----

void ImportPauseGate::Close()
{
    std::lock_guard lock(m_lock);
    m_open = false;
}

void ImportPauseGate::Open()
{
    {
        std::lock_guard lock(m_lock);
        m_open = true;
    }
    m_changed.notify_all();
}

bool ImportPauseGate::IsOpen() const
{
    std::lock_guard lock(m_lock);
    return m_open;
}

void ImportPauseGate::Pass(const std::function<bool()>& stop)
{
    std::unique_lock lock(m_lock);
    // Evaluated with m_lock held, so stop and the interrupt should be short and leave the gate
    // alone.
    const auto done = [&] { return m_open || (stop && stop()) || (m_interrupt && m_interrupt()); };
    // Tested at least every 100 ms or so, because a cancelled session does not notify the gate.
    // Pass does not say why it returned; the caller has to ask for the cancel flag again.
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(100), done)) {
    }
}

void ImportPauseGate::SetInterrupt(std::function<bool()> interrupt)
{
    std::lock_guard lock(m_lock);
    m_interrupt = std::move(interrupt);
}

void ImportPauseGate::Wake()
{
    {
        std::lock_guard lock(m_lock); // a waiter between its test and its sleep still hears it
    }
    m_changed.notify_all();
}

// ---- The run ----

CImporter::CImporter(ImportSessionPtr session, IImportHost* host, ImportPauseGate* gate)
    : m_session(std::move(session)), m_host(host ? host : &m_noHost), m_gate(gate)
{
}

void CImporter::Account(std::uint64_t add)
{
    // For a file that is given up, Run passes its whole share: 50 MB with a backup counts as 100
    // MB, so the bar moves on as if it had been copied.
    m_done += add;
    m_session->SetProgress(std::min(m_done, m_total), m_total);
}

bool CImporter::IsCompanion(const std::u16string& path) const
{
    // The pairs are kept by source path, so this needs the path as listed, not the imported one.
    switch (m_session->rawJpegMode) {
    case 1:
        return m_session->FindPairByJpeg(path);
    case 2:
        return m_session->FindPairByRaw(path);
    default:
        return false;
    }
}

std::uint64_t CImporter::SumSelectedSizes()
{
    IImportItems* items = m_session->GetFileList();
    if (items == nullptr)
        return 0;
    items->ClearCheckToggled();
    std::uint64_t sum = 0;
    const int count = items->GetItemCount();
    for (int row = 0; row < count; ++row)
        if (items->IsItemChecked(row)) {
            const std::uint64_t size = items->GetItemSize(row);
            // Compared before adding, so the sum cannot wrap; it stops at a quarter of the range
            // and still fits after doubling.
            sum = size > UINT64_MAX / 4 - sum ? UINT64_MAX / 4 : sum + size; // room for the backup factor
        }
    return sum;
}

// An empty result means no folder is set or it could not be had. The second case has already
// cancelled the session with an error, so it ends the run and not just this file.
std::u16string CImporter::GetTargetFolder(int row, bool isBackup, bool cacheDeviceTime)
{
    std::u16string folder = isBackup ? m_session->backupFolder : m_session->destinationFolder;
    if (folder.empty())
        return folder;
    const UINT failure = isBackup ? IDS_IMPORT_BACKUP_FAILED : IDS_IMPORT_DESTINATION_FAILED;
    const auto fail = [&] {
        m_session->Cancel();
        m_session->AddError(FormatImportMessage(failure, {folder}));
        return std::u16string();
    };
    const std::uint32_t mode = m_session->subfolderMode;
    // Mode 5 takes its name from the source path and needs no text; the other modes do without a
    // subfolder when the text is empty.
    if (m_session->useSubfolder && (!m_session->subfolderText.empty() || mode == 5)) {
        std::u16string name;
        switch (mode) {
        case 0:
            name = m_session->subfolderText;
            break;
        case 1:
        case 2: {
            SYSTEMTIME now{};
            GetLocalTime(&now);
            name = FormatDateFolder(m_session->subfolderText, now);
            break;
        }
        case 3:
        case 4: {
            FILETIME modified{};
            m_items->GetItemModificationTime(row, modified);
            // On a device's first pass the time is handed back to the list, as later passes ask
            // again when the row stands for the downloaded copy.
            if (cacheDeviceTime && m_session->sourceKind == kImportSourceDevice)
                m_items->SetItemModificationTime(row, modified);
            FILETIME local{};
            SYSTEMTIME time{};
            // Folders follow the local calendar: a file changed on 31 May at 23:30 UTC goes under
            // 1 June at UTC+2.
            FileTimeToLocalFileTime(&modified, &local);
            FileTimeToSystemTime(&local, &time);
            name = FormatDateFolder(m_session->subfolderText, time);
            break;
        }
        case 5:
            name = SourceSubfolder(m_items->GetItemPath(row), m_session->sourceRoot);
            break;
        default:
            break;
        }
        if (!name.empty() && (!IsSafeSubfolder(name) || !AppendPathChecked(folder, name, false)))
            return fail();
    }
    if (!MakeFolderPath(folder))
        return fail();
    return folder;
}

// Run may come here several times for one row: for the import copy, for the backup, and for the
// new name of a finished download. On false the caller gives that step up; the error is recorded
// by then.
bool CImporter::MakeTargetPath(int row, std::u16string& target, bool isBackup, bool deviceFirstPass)
{
    std::u16string folder = GetTargetFolder(row, isBackup, deviceFirstPass);
    if (folder.empty())
        return false;
    // The file's own source path, also once a downloaded copy stands in its row.
    const bool current = m_position >= 0 && static_cast<std::size_t>(m_position) < m_files.size() &&
                         m_files[m_position].itemIndex == row;
    const std::u16string sourcePath = current ? m_files[m_position].path : m_items->GetItemPath(row);
    const auto fileFailed = [&] {
        m_session->AddError(FormatImportMessage(IDS_IMPORT_FILE_FAILED, {sourcePath}));
        return false;
    };
    const std::u16string fileName = m_items->GetItemFileName(row);
    std::u16string name;
    if (m_session->renameTemplate.empty()) {
        name = fileName;
    } else {
        // The key is the source path without extension, in lower case: "/card/IMG_1.CR2" and
        // "/card/IMG_1.JPG" share "/card/img_1". If the first was imported as "Trip-004", the
        // second takes "Trip-004" too and keeps its own extension.
        const std::u16string key = LowerAscii(WithoutExtension(sourcePath));
        std::u16string base;
        if (const auto known = m_names.find(key); known != m_names.end()) {
            base = known->second;
            m_nameReused = true;
            // Counted once per row, however often the row is named, since the sequence below
            // subtracts it.
            if (!isBackup && m_lastReusedRow != row) {
                ++m_reusedNames;
                m_lastReusedRow = row;
            }
        } else {
            // A device's file gets the user's template only after the download, through the
            // renaming in Run.
            const std::u16string templateText = deviceFirstPass ? std::u16string(u"*") : m_session->renameTemplate;
            // A pair uses up one number: with two files imported, one of them under a reused name,
            // the next gets 2 - 1 + 1 = 2. The count grows only when a file is finished, so its
            // backup is named with the same number.
            const int sequence = static_cast<int>(m_session->GetImportedCount()) - static_cast<int>(m_reusedNames) + 1;
            if (m_items->GetItemTargetName(row, templateText, sequence, base)) {
                base = Trimmed(base);
                // A blank name falls back on the file's place in the run, "(7)" for m_position 6.
                if (base.empty())
                    base = u"(" + QString::number(m_position + 1).toStdU16String() + u")";
            } else {
                SYSTEMTIME now{};
                GetLocalTime(&now);
                base = FormatDateTimeLocal(now, true, true);
                for (char16_t& c : base)
                    if (IsInvalidNameChar(c))
                        c = u'-';
            }
        }
        name = base + ExtensionOf(fileName);
    }
    // A name from a card or a device is one component, never a way out of the folder.
    if (!IsSafeNameComponent(name))
        return fileFailed();
    if (m_position >= 0 && static_cast<std::size_t>(m_position) < m_files.size() &&
        !m_files[m_position].subfolder.empty()) {
        // The companion subfolder goes below the destination and below the backup folder alike.
        // Failing to create it cancels the run, as a failure in GetTargetFolder does.
        const std::u16string& companion = m_files[m_position].subfolder;
        if (!IsSafeSubfolder(companion) || !AppendPathChecked(folder, companion, false) || !MakeFolderPath(folder)) {
            m_session->Cancel();
            m_session->AddError(FormatImportMessage(isBackup ? IDS_IMPORT_BACKUP_FAILED : IDS_IMPORT_DESTINATION_FAILED,
                                                    {folder}));
            return false;
        }
    }
    target = folder;
    if (!AppendPathChecked(target, name, true))
        return fileFailed();
    if (!MakeUniqueName(target))
        return fileFailed();
    return true;
}

bool CImporter::CopyToBackup(int row, const std::u16string& imported)
{
    std::u16string target;
    if (!MakeTargetPath(row, target, true, false))
        return false;
    const std::uint64_t start = m_done;
    const auto progress = [this, start](std::uint64_t copied) {
        m_session->SetProgress(std::min(start + copied, m_total), m_total);
        return !m_session->IsCancelled();
    };
    if (!CopyFileExclusive(imported, target, progress, m_session->deleteSources)) {
        m_session->AddError(FormatImportMessage(IDS_IMPORT_FILE_FAILED, {target}));
        return false;
    }
    MakeReadOnly(target);
    // A companion that fails is reported, but the backup of the file itself still counts.
    BackUpCompanions(row, imported, target);
    return true;
}

void CImporter::BackUpCompanions(int row, const std::u16string& imported, const std::u16string& target)
{
    // The companions the copy brought along (thumbnail file, sidecar) are backed up with it.
    if (m_session->sourceKind == kImportSourceDevice)
        return;
    const bool raw = m_items->IsItemRaw(row);
    const std::u16string folder = target.substr(0, target.rfind(u'/') + 1);
    // Looked up beside the imported file, not the source, and named after the file name the backup
    // finally got.
    for (const std::u16string& companion : SameFolderCompanionPaths(imported, raw)) {
        std::error_code error;
        std::u16string name;
        if (!fs::is_regular_file(fs::path(companion), error) ||
            SameFolderCompanionName(companion, raw, FileNameOf(target), true, name) == 0)
            continue;
        if (CopyFileExclusive(companion, folder + name, {}, m_session->deleteSources))
            MakeReadOnly(folder + name);
        else
            m_session->AddError(FormatImportMessage(IDS_IMPORT_FILE_FAILED, {folder + name}));
    }
}

void CImporter::SetDate(const std::u16string& path, int /*row*/)
{
    FILETIME time{};
    switch (m_session->dateMode) {
    case 0:
        // Without an EXIF date, mode 0 goes on with the modification time of the imported file.
        if (m_host->GetExifDate(path, time)) {
            m_host->SetCatalogueDate(path, time, true);
            break;
        }
        [[fallthrough]];
    case 1:
        if (ModificationTime(path, time))
            m_host->SetCatalogueDate(path, time, true);
        break;
    case 2:
        if (SystemTimeToFileTime(&m_session->fixedDate, &time))
            m_host->SetCatalogueDate(path, time, false);
        break;
    default:
        break;
    }
}

void CImporter::Run(const std::function<void()>& beforeComplete)
{
    const auto finish = [&] {
        // Runs ahead of the notice of the end, so the caller can let go of what observers must not
        // reach any more.
        if (beforeComplete)
            beforeComplete();
        m_session->SetComplete();
    };
    m_items = m_session->GetFileList();
    if (m_items == nullptr) {
        m_session->AddError(FormatImportMessage(IDS_IMPORT_NOTHING_TO_IMPORT, {}));
        finish();
        return;
    }
    m_items->StopFetcher(5000);

    const std::u16string destination = m_session->destinationFolder;
    if (destination.empty() || !MakeFolderPath(destination)) {
        m_session->AddError(FormatImportMessage(IDS_IMPORT_DESTINATION_FAILED, {destination}));
        finish();
        return;
    }
    const std::u16string backup = m_session->backupFolder;
    m_backupFactor = 1;
    if (!backup.empty()) {
        if (!MakeFolderPath(backup)) {
            m_session->AddError(FormatImportMessage(IDS_IMPORT_BACKUP_FAILED, {backup}));
            finish();
            return;
        }
        m_host->ExcludeFromCatalogue(backup);
        m_backupFactor = 2;
    }
    const std::uint64_t k = static_cast<std::uint64_t>(m_backupFactor);
    // With a backup each byte is copied twice: 30 MB checked make a total of 60 MB.
    m_total = SumSelectedSizes() * k;
    if (m_total == 0) {
        m_session->Cancel();
        m_session->AddError(FormatImportMessage(IDS_IMPORT_NOTHING_TO_IMPORT, {}));
        finish();
        return;
    }
    m_done = 0;
    m_session->SetProgress(0, m_total);

    m_files.clear();
    const int count = m_items->GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (!m_items->IsItemChecked(row))
            continue;
        // The source path is noted now, because a device's row is later pointed at the downloaded
        // file. Rows must keep their numbers during the run, as itemIndex leads back into the
        // list.
        CImportFile file;
        file.path = m_items->GetItemPath(row);
        file.isRaw = m_items->IsItemRaw(row);
        file.itemIndex = row;
        if (IsCompanion(file.path))
            file.subfolder = m_session->companionSubfolder;
        m_files.push_back(std::move(file));
    }

    int metadataCounter = 0;
    const auto cancelled = [this] { return m_session->IsCancelled(); };
    for (std::size_t p = 0; p < m_files.size(); ++p) {
        if (cancelled())
            break;
        if (m_gate)
            m_gate->Pass(cancelled);
        // The wait at the gate also ends on a cancel, hence the second look.
        if (cancelled())
            break;
        const CImportFile& file = m_files[p];
        const int row = file.itemIndex;
        m_position = static_cast<int>(p);
        m_session->SetCurrentItem(row);
        m_session->NotifyItemStarted(row);
        const std::uint64_t size = m_items->GetItemSize(row);

        std::u16string target;
        // MakeTargetPath only ever sets this to true, so each file has to start from false.
        m_nameReused = false;
        if (!MakeTargetPath(row, target, false, m_session->sourceKind == kImportSourceDevice)) {
            Account(size * k);
            continue;
        }
        if (cancelled())
            break;
        // A file copied from a folder or a card is backed up from its source while the import
        // copy is made, the two copies taking little more time than one; a device's download is
        // backed up once it has arrived.
        bool backupAlongside = k == 2 && m_session->sourceKind != kImportSourceDevice;
        std::u16string backupTarget;
        bool backupNamed = false;
        bool backedUp = false;
        // Declared after the variables its thread reads and writes: it is destroyed first and
        // waits for the thread while they still exist.
        ImportBackupCopy backupCopy;
        if (backupAlongside) {
            backupNamed = MakeTargetPath(row, backupTarget, true, false);
            // A backup into the destination itself is named once the imported file stands there.
            if (backupNamed && InOneImportFolder(backupTarget, target))
                backupAlongside = false;
            else if (backupNamed)
                backupCopy.Start([this, &file, &backupTarget, &backedUp] {
                    // Reports no progress: the import copy beside it does, and two sources would
                    // make the figure jump.
                    const auto stop = [this](std::uint64_t) { return !m_session->IsCancelled(); };
                    backedUp = CopyFileExclusive(file.path, backupTarget, stop, m_session->deleteSources);
                });
        }
        // A backup made beside an import copy that did not count goes again.
        const auto dropBackup = [&] {
            // backedUp is written by the copying thread and may be read only after the join.
            backupCopy.Wait();
            if (backedUp) {
                std::error_code error;
                fs::remove(fs::path(backupTarget), error);
                backedUp = false;
            }
        };
        const std::uint64_t start = m_done;
        const auto progress = [this, start](std::uint64_t copied) {
            if (m_session->IsCancelled())
                return false;
            m_session->SetProgress(std::min(start + copied, m_total), m_total);
            return true;
        };
        const bool copied = m_items->CopyItemTo(row, target, progress);
        backupCopy.Wait();
        if (!copied) {
            dropBackup();
            if (!cancelled())
                m_session->AddError(FormatImportMessage(IDS_IMPORT_FILE_FAILED, {file.path}));
            Account(size * k);
            continue;
        }
        if (cancelled()) {
            dropBackup();
            break;
        }
        m_done += size;

        // Taken after the copy, as CopyItemTo gets target by reference and may settle on another
        // name.
        std::u16string imported = target;
        if (m_session->sourceKind == kImportSourceDevice) {
            const bool media = m_items->IsItemMedia(row);
            // From here the list answers for the downloaded file, while file.path still holds the
            // device's path for messages and for m_names.
            m_items->ReplaceItemPath(row, imported);
            // A partner that took its pair's new name already was downloaded under it.
            if ((!media || !m_session->keepMediaNames) && !m_session->renameTemplate.empty() && !m_nameReused) {
                std::u16string renamed;
                if (MakeTargetPath(row, renamed, false, false)) {
                    std::error_code error;
                    // If renaming fails, the file keeps its downloaded name and the import goes
                    // on.
                    fs::rename(fs::path(imported), fs::path(renamed), error);
                    if (!error) {
                        imported = renamed;
                        m_items->ReplaceItemPath(row, imported);
                    }
                }
            }
        }
        if (backupAlongside) {
            if (!backupNamed)
                continue; // reported by its naming
            // Without its backup a file goes no further, so its source is not deleted.
            if (!backedUp) {
                m_session->AddError(FormatImportMessage(IDS_IMPORT_FILE_FAILED, {backupTarget}));
                continue;
            }
            MakeReadOnly(backupTarget);
            BackUpCompanions(row, imported, backupTarget);
            m_done += size;
            m_session->SetProgress(std::min(m_done, m_total), m_total);
        } else if (k == 2) {
            if (!CopyToBackup(row, imported))
                continue;
            m_done += size;
            m_session->SetProgress(std::min(m_done, m_total), m_total);
        }
        if (cancelled())
            break;

        if (m_session->deleteSources) {
            std::error_code error;
            // The source goes only when the imported file has exactly the size listed before the
            // copy. If the size cannot be read, or a cancel has come in, the source stays.
            const std::uintmax_t importedSize = fs::file_size(fs::path(imported), error);
            if (!error && importedSize == size) {
                if (cancelled()) {
                    m_session->AddError(FormatImportMessage(IDS_IMPORT_SOURCE_NOT_DELETED, {file.path}));
                } else {
                    m_items->DeleteItems({row}); // each refused file is reported by the list
                }
            }
        }
        if (cancelled())
            break;

        CImportFileMetadata* metadata = m_items->GetItemMetadata(row);
        const bool hasMetadata = metadata != nullptr && !metadata->IsEmpty();
        if (hasMetadata) {
            // A copy that came over read-only would refuse the metadata written next.
            if (IsReadOnly(imported))
                MakeWritable(imported);
            m_host->ApplyFileMetadata(imported, *metadata, metadataCounter++);
        }
        // Stands between the two metadata calls: the first changes the file itself, the second
        // sets fields that need a catalogue entry.
        m_host->CatalogueFile(imported);
        if (cancelled())
            break;
        if (!m_items->IsItemRaw(row)) {
            if (m_session->autoRotate) {
                const std::optional<int> angle = ImportRotation(m_host->ReadOrientation(imported),
                                                                m_host->IsExifAutoRotateEnabled(),
                                                                m_items->IsItemImage(row));
                if (angle)
                    m_host->RotateFile(imported, *angle);
            }
            if (cancelled())
                break;
        }
        if (hasMetadata)
            m_host->ApplyCatalogueMetadata(imported, *metadata);
        if (cancelled())
            break;
        SetDate(imported, row);
        // Raises the imported count, from which the next sequence number is worked out.
        m_session->AddImportedEntry(imported);
        if (!IsCompanion(file.path))
            m_session->AddImportedFolder(imported);
        m_session->SetProgress(std::min(m_done, m_total), m_total);
        // Recorded last, after renaming and making unique, so a partner takes over the name that
        // really stands on disk.
        m_names[LowerAscii(WithoutExtension(file.path))] = WithoutExtension(FileNameOf(imported));
    }
    finish();
}
