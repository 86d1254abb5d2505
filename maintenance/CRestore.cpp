/*
 * Restores a backed-up catalogue and its pictures. AcceptBackupFile puts the chosen unit into
 * m_backup, and Run then unpacks the catalogue into a new folder beside the present one, adapts
 * its drives and special folders, copies thumbnails and pictures back and, as the last step, swaps
 * the new folder in. A failure up to and including the swap deletes the new folder. A cancel comes
 * in through Position, which the copying loops ask and which, once refused, stays refused until
 * the next Run. Failures that do not stop the restore are gathered in a log written after the
 * swap.
 */
#include "maintenance/CRestore.h"

#include "maintenance/BackupInfoFile.h"
#include "maintenance/CBackup.h"
#include "maintenance/CMapImportedDrivesDlg.h"
#include "core/FileSystem.h"
#include "core/ReplaceFileSafely.h"
#include "core/Volumes.h"
#include "filemodel/folders/ArchiveServices.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/AM_PlugIn.h"
#include "platform/qxm/ArchivePlugInRecords.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orquil::backup {

namespace restoreimpl {

namespace fs = std::filesystem;

fs::path Path(const std::u16string& path)
{
    return fs::path(text::Utf16ToUtf8(path));
}

std::u16string Text(const fs::path& path)
{
    return text::Utf8ToUtf16Lossless(path.string());
}

bool PathThere(const std::u16string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(Path(path), error);
}

// Leaves a lone slash standing: "/a//" becomes "/a", while "/" stays.
std::u16string Trimmed(std::u16string path)
{
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

// "/a/b" gives "/a/", but "/a/b/" comes back unchanged, which is why MakeRestoreFolderPath trims
// first. A path without a slash gives an empty text.
std::u16string ParentWithSeparator(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

/// The path with its extension replaced (or, without one, given) by ext.
std::u16string WithExtension(const std::u16string& path, std::u16string_view ext)
{
    // A dot counts only after the last slash: "/a.b/c" has no extension and becomes "/a.b/c.xmp",
    // while "/a/c.jpg" becomes "/a/c.xmp".
    const std::size_t dot = path.rfind(u'.');
    const std::size_t slash = path.rfind(u'/');
    const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + std::u16string(ext);
}

/// A member name that lands inside the folder: one plain file name.
bool IsBareName(std::string_view name)
{
    // Refuses an empty text, the two dot names and whatever holds a slash, backslash or colon,
    // since joined to the folder such a name could lead out of it: "table.dbf" passes,
    // "../table.dbf" does not.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find(':') == std::string_view::npos;
}

std::optional<std::uint64_t> FileSystemFreeSpace(const std::u16string& folder)
{
    std::error_code error;
    const fs::space_info space = fs::space(Path(folder), error);
    // The library reports an unknown amount as the largest value, which would read as endless
    // room. That and an error both give nullopt.
    if (error || space.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return static_cast<std::uint64_t>(space.available);
}

class CPlugInRestoreArchive : public IRestoreArchive {
public:
    explicit CPlugInRestoreArchive(FreeSpaceQuery freeSpace) : m_freeSpace(std::move(freeSpace))
    {
        if (!m_freeSpace)
            m_freeSpace = FileSystemFreeSpace;
    }

    // Opens the archive, checks the names, checks the room, then decodes one member after another;
    // the first result other than Ok stops what follows. Files already written are left in the
    // folder, and Run removes them with it when it fails.
    Result Extract(const std::u16string& zipPath, const std::u16string& folder,
                   const std::function<bool(int, int)>& progress) override
    {
        IArchivePlugInHost* host = GetArchivePlugInHost();
        AM_PlugIn* plugIn = host ? host->FindArchiver(zipPath) : nullptr;
        if (!plugIn)
            return NoPlugIn;
        const std::string path = text::Utf16ToUtf8(zipPath);
        AMP_OpenRequest open{1, 0, path.c_str(), nullptr, 0};
        std::intptr_t handle = 0;
        if (plugIn->OpenArchive(reinterpret_cast<std::intptr_t>(&open), reinterpret_cast<std::intptr_t>(&handle)) !=
                AMP_OK ||
            handle == 0)
            return Unreadable;
        Result result = Ok;
        AMP_ArchiveInfo info{};
        std::vector<AMP_FileInfo> members;
        if (plugIn->GetArchiveInfo(handle, reinterpret_cast<std::intptr_t>(&info)) != AMP_OK || info.count < 0 ||
            (info.count > 0 && info.files == nullptr))
            result = Unreadable;
        else
            members.assign(info.files, info.files + info.count);
        // Every name is checked before the first file is written.
        for (AMP_FileInfo& member : members) {
            // The name is a fixed array that might be full; a null in its last place keeps the
            // text from running on beyond it. The members are a copy, so the plug-in's own list is
            // not altered.
            member.name[sizeof member.name - 1] = 0;
            if ((member.flags & 1) != 0 || !IsBareName(member.name))
                result = Unreadable;
        }
        // The tables unpacked, not their zip, must fit; a volume that cannot tell counts as full.
        if (result == Ok) {
            std::uint64_t unpacked = 0;
            // A member without a full size counts with its size field: one with fullSize 300 and
            // one with fullSize 0 and size 50 need 350 bytes together.
            for (const AMP_FileInfo& member : members)
                unpacked += member.fullSize != 0 ? member.fullSize : member.size;
            const std::optional<std::uint64_t> free = m_freeSpace(folder);
            if (!free || unpacked > *free)
                result = NoRoom;
        }
        const int total = static_cast<int>(members.size());
        for (int i = 0; i < total && result == Ok; ++i) {
            const std::string target = text::Utf16ToUtf8(folder) + "/" + members[static_cast<std::size_t>(i)].name;
            AMP_DecodeOutput output{0, 0, target.c_str(), nullptr, nullptr, 0};
            if (plugIn->FileDecode(handle, reinterpret_cast<std::intptr_t>(&members[static_cast<std::size_t>(i)]),
                                   reinterpret_cast<std::intptr_t>(&output)) != AMP_OK)
                result = Unreadable;
            else if (progress && !progress(i + 1, total))
                result = Stopped;
        }
        // Reached with every result once the archive is open, so the handle is closed after a
        // refused name or a stop as well.
        AMP_CloseRequest close{};
        plugIn->CloseArchive(handle, reinterpret_cast<std::intptr_t>(&close));
        return result;
    }

private:
    FreeSpaceQuery m_freeSpace;
};

} // namespace restoreimpl

using namespace restoreimpl;

std::unique_ptr<IRestoreArchive> MakePlugInRestoreArchive(FreeSpaceQuery freeSpace)
{
    return std::make_unique<CPlugInRestoreArchive>(std::move(freeSpace));
}

CRestore::CRestore() = default;
CRestore::~CRestore() = default;

// A folder that is not empty is kept with a trailing slash, which the path-building methods trim
// again. The catalogue is stored as a plain pointer and not deleted here, so it has to outlive its
// use.
void CRestore::Setup(std::u16string catalogFolder, IRestoreCatalogue* catalogue)
{
    m_catalogFolder = std::move(catalogFolder);
    if (!m_catalogFolder.empty() && m_catalogFolder.back() != u'/')
        m_catalogFolder += u'/';
    m_catalogue = catalogue;
}

bool CRestore::AcceptBackupFile(const std::u16string& path)
{
    CBackupInfo read;
    if (!ReadBackupInfoFile(path, read))
        return false;
    // The folder in which the file lies now replaces the recorded one. In "/new/Unit1/" followed
    // by the file name, the name is found at 11, and the ten characters before the slash,
    // "/new/Unit1", are taken. Names that differ just in case keep the recorded spelling.
    const std::size_t at = path.find(kBackupInfoFileName, 1);
    if (at != std::u16string::npos && at > 0) {
        const std::u16string folder = path.substr(0, at - 1);
        if (!text::EqualsNoCase(folder, read.BackupPath))
            read.BackupPath = folder;
    }
    m_backup = read;
    return true;
}

// Returns 0 for the right folder, otherwise the ID of the message that tells what is amiss. A
// readable information file is not enough: unit, root and date must equal those of the chosen
// unit, so another unit's folder is turned down.
int CRestore::CheckBackupFolder(const std::u16string& folder) const
{
    std::error_code error;
    if (!fs::is_directory(Path(folder), error))
        return IDS_RESTORE_NO_FOLDER;
    if (!PathThere(folder + u"/OrquilDB.zip"))
        return IDS_RESTORE_NO_ZIP;
    if (!PathThere(folder + u"/" + kBackupInfoFileName))
        return IDS_RESTORE_NO_INFO;
    CBackupInfo read;
    if (!ReadBackupInfoFile(folder + u"/" + kBackupInfoFileName, read) || read.UnitID != m_backup.UnitID ||
        read.RootID != m_backup.RootID || time::ToTicks(read.Date) != time::ToTicks(m_backup.Date))
        return IDS_RESTORE_INFO_WRONG;
    return 0;
}

void CRestore::SetSpecialFolders(const SpecialFolderPaths& paths)
{
    m_special = std::make_unique<SpecialFolderPaths>(paths);
}

void CRestore::RebindSpecialFolders(const std::u16string& folder)
{
    const SpecialFolderPaths current = m_special ? *m_special : CurrentSpecialFolders();
    // A unit record without them: the unit's own information file has them.
    if (m_backup.Desktop.empty() || m_backup.MyDocuments.empty()) {
        // All five are replaced when Desktop or MyDocuments is missing, so they come from one
        // record. If the unit's file cannot be read they are emptied, and the loop below skips
        // empty ones, so nothing is rebound.
        CBackupInfo unit;
        const bool read = ReadBackupInfoFile(m_backup.BackupPath + u"/" + kBackupInfoFileName, unit);
        m_backup.Desktop = read ? unit.Desktop : std::u16string();
        m_backup.MyDocuments = read ? unit.MyDocuments : std::u16string();
        m_backup.MyPictures = read ? unit.MyPictures : std::u16string();
        m_backup.MyVideo = read ? unit.MyVideo : std::u16string();
        m_backup.MyMusic = read ? unit.MyMusic : std::u16string();
    }
    const std::pair<const std::u16string*, const std::u16string*> pairs[] = {
        {&current.desktop, &m_backup.Desktop},   {&current.documents, &m_backup.MyDocuments},
        {&current.pictures, &m_backup.MyPictures}, {&current.video, &m_backup.MyVideo},
        {&current.music, &m_backup.MyMusic},
    };
    // What could not be moved stays where it was recorded; the restore goes on.
    for (const auto& [here, recorded] : pairs)
        if (!here->empty() && !recorded->empty() && !text::EqualsNoCase(*here, *recorded))
            m_catalogue->RebindSpecialFolder(folder, *recorded, *here);
}

bool CRestore::IsOnRemovableMedia(bool browsed) const
{
    if (!browsed)
        return (m_backup.RootFlags & kRemovableMedia) != 0;
    const std::shared_ptr<VolumeProvider> volumes = m_volumes ? m_volumes : GetVolumeProvider();
    const std::optional<VolumeInfo> holder = FindVolumeForPath(*volumes, Trimmed(m_backup.BackupPath));
    return holder && (holder->removable || holder->optical);
}

bool CRestore::FindSetOnRemovableDrives()
{
    const std::shared_ptr<VolumeProvider> volumes = m_volumes ? m_volumes : GetVolumeProvider();
    std::vector<VolumeInfo> drives;
    for (const VolumeInfo& volume : volumes->GetVolumes())
        if ((volume.removable || volume.optical) && volume.hasSerial && volume.serial != 0)
            drives.push_back(volume);
    std::sort(drives.begin(), drives.end(), [](const VolumeInfo& a, const VolumeInfo& b) { return a.root < b.root; });
    // The mount point the unit was written under is not known here (media get mounted under a
    // new name), so every tail of the recorded path is tried, the longest first; the unit's own
    // information file decides.
    std::vector<std::u16string> parts;
    const std::u16string recorded = Trimmed(m_backup.BackupPath);
    for (std::size_t at = 0; at < recorded.size();) {
        const std::size_t slash = recorded.find(u'/', at);
        const std::size_t end = slash == std::u16string::npos ? recorded.size() : slash;
        if (end > at)
            parts.push_back(recorded.substr(at, end - at));
        at = end + 1;
    }
    for (const VolumeInfo& drive : drives) {
        // The root "/" becomes empty, as each part below brings its own slash and the candidate
        // would otherwise begin with two.
        std::u16string root = Trimmed(drive.root);
        if (root == u"/")
            root.clear();
        // For a unit recorded as /media/a/Backup/Unit1 and a drive now at /media/b, the candidates
        // are /media/b/media/a/Backup/Unit1, /media/b/a/Backup/Unit1, /media/b/Backup/Unit1 and
        // /media/b/Unit1. The first that passes the check wins; without one the recorded path is
        // left as it was.
        for (std::size_t first = 0; first < parts.size(); ++first) {
            std::u16string candidate = root;
            for (std::size_t i = first; i < parts.size(); ++i)
                candidate += u"/" + parts[i];
            if (CheckBackupFolder(candidate) == 0) {
                m_unitRoot = root + u"/";
                m_backup.BackupPath = candidate;
                return true;
            }
        }
    }
    return false;
}

std::u16string CRestore::MakeRestoreFolderPath() const
{
    // For the catalogue /home/u/Cat/ the first choice is /home/u/Restore, then Restore1, Restore2
    // and so on until a name is free. Nothing is created here; Run does that.
    const std::u16string base = ParentWithSeparator(Trimmed(m_catalogFolder)) + u"Restore";
    std::u16string path = base;
    for (int number = 1; PathThere(path); ++number) {
        const std::string digits = std::to_string(number);
        path = base + std::u16string(digits.begin(), digits.end());
    }
    return path;
}

void CRestore::Message(int textId)
{
    if (m_page && !m_cancelled)
        m_page->ShowMessage(textId);
}

bool CRestore::Position(int position)
{
    // Reports progress and asks for a cancel in one call. Without a page it goes on unless already
    // cancelled. Run uses Position(0) as a plain check between steps.
    const bool goOn = m_page ? m_page->SetPos(position) : true;
    if (!goOn)
        m_cancelled = true;
    return goOn && !m_cancelled;
}

void CRestore::Log(int textId, const std::u16string& insert)
{
    std::u16string entry = lang::LoadString(static_cast<UINT>(textId));
    if (const std::size_t at = entry.find(u"%s"); at != std::u16string::npos)
        entry.replace(at, 2, insert);
    m_log += entry;
    m_errors = true;
}

// Looks for roots whose volume is missing or mounted elsewhere, lets the page assign drives when
// there are some, and writes the chosen ones into the root records of the unpacked catalogue.
// False ends the restore, also when the user turns the choice down.
bool CRestore::RemapDrives(const std::u16string& folder, IRestoreProgress* page)
{
    std::vector<CDBFolderRootRec> roots;
    if (!m_catalogue || m_catalogue->GetLocalRoots(folder, roots) != kCatalogueOk)
        return false;
    // The present fixed drives with a serial number, numbered from 1000.
    if (!m_volumes)
        m_volumes = std::make_shared<MountTableVolumeProvider>();
    std::vector<CDBFolderRootRec> drives;
    for (const VolumeInfo& volume : m_volumes->GetVolumes()) {
        if (!volume.hasSerial || volume.serial == 0 || volume.removable || volume.optical || volume.network)
            continue;
        CDBFolderRootRec drive;
        // IDs start at 1000, so none of them is 0, which in the map means no drive.
        drive.FOLD_RT_ID = 1000 + std::int64_t(drives.size());
        drive.NAME = volume.root;
        drive.SYS_PATH = volume.root;
        // Eight upper-case hex digits with leading zeros: serial 0x1A2B becomes "00001A2B". With
        // the terminator that takes nine of the sixteen bytes.
        char serial[16];
        std::snprintf(serial, sizeof serial, "%08X", static_cast<unsigned>(volume.serial));
        drive.DISC_ID = text::Utf8ToUtf16(serial);
        drive.ROOT_TYPE = u"Local";
        drive.VOL_NAME = volume.label;
        drive.FS_TYPE = text::Utf8ToUtf16(volume.fsType);
        drives.push_back(std::move(drive));
    }
    std::map<std::u16string, std::int64_t> map;
    bool needed = false;
    for (const CDBFolderRootRec& root : roots) {
        const std::u16string key = maintenance::DriveMapKey(root);
        map[key] = 0;
        bool found = false;
        for (const CDBFolderRootRec& drive : drives) {
            if (maintenance::DriveMapKey(drive) != key)
                continue;
            map[key] = drive.FOLD_RT_ID;
            found = true;
            // The same volume mounted elsewhere: the user decides.
            needed = needed || !text::EqualsNoCase(drive.SYS_PATH, root.SYS_PATH);
            break;
        }
        needed = needed || !found;
    }
    if (!needed)
        return true;
    // The drive mounted where the root was is the guess for a root without one.
    for (const CDBFolderRootRec& root : roots) {
        std::int64_t& entry = map[maintenance::DriveMapKey(root)];
        if (entry != 0)
            continue;
        for (const CDBFolderRootRec& drive : drives) {
            // A drive already assigned, by its key or by an earlier guess, is not guessed again,
            // so a guess does not make two keys share one drive.
            const bool taken = std::any_of(map.begin(), map.end(), [&](const auto& item) { return item.second == drive.FOLD_RT_ID; });
            if (!taken && text::EqualsNoCase(drive.SYS_PATH, root.SYS_PATH)) {
                entry = drive.FOLD_RT_ID;
                break;
            }
        }
    }
    if (!page || !page->MapDrives(roots, drives, map))
        return !page; // without a page nothing is asked and nothing changes
    // Works on a copy that keeps the root's own ID and takes over the drive's path, serial and
    // names, so folders that refer to the root by ID still find it. A root left at 0 matches no
    // drive and is not edited.
    for (CDBFolderRootRec root : roots) {
        const std::int64_t id = map[maintenance::DriveMapKey(root)];
        const auto drive = std::find_if(drives.begin(), drives.end(), [&](const CDBFolderRootRec& d) { return d.FOLD_RT_ID == id; });
        if (drive == drives.end())
            continue;
        root.DISC_ID = drive->DISC_ID;
        root.SYS_PATH = drive->SYS_PATH;
        root.FS_TYPE = drive->FS_TYPE;
        root.NAME = drive->NAME;
        root.ROOT_TYPE = drive->ROOT_TYPE;
        root.VOL_NAME = drive->VOL_NAME;
        if (m_catalogue->EditRoot(folder, root) != kCatalogueOk)
            return false;
    }
    return true;
}

// The order matters: the catalogue must be unpacked before its roots and special folders can be
// edited and its list of pictures read. Pictures already copied back stay in their places when a
// later step fails, as the clean-up covers just the new folder.
bool CRestore::Run(IRestoreProgress* page)
{
    m_page = page;
    m_cancelled = false;
    m_log.clear();
    m_errors = false;
    const bool thumbnails = !(m_backup.RootFlags & kNoThumbnails);
    const bool files = !(m_backup.RootFlags & kCatalogueOnly);
    // Unpacking is step 1 and the swap is the last; thumbnails and pictures take the numbers
    // between when the unit has them. With pictures but no thumbnails there are 3 steps and the
    // pictures are step 2, which RestoreFiles works out from this count.
    m_steps = 2 + (thumbnails ? 1 : 0) + (files ? 1 : 0);

    const std::u16string folder = MakeRestoreFolderPath();
    if (!m_catalogue || BuildFolderPath(folder) != 1) {
        m_page = nullptr;
        return false;
    }
    auto fail = [&] {
        DeleteFolderTree(folder);
        m_page = nullptr;
        return false;
    };
    if (!Extract(folder))
        return fail();
    if (!RemapDrives(folder, m_page))
        return fail();
    if (!Position(0))
        return fail();
    RebindSpecialFolders(folder);
    if (!Position(0))
        return fail();
    // An incomplete set of thumbnail tables is logged and the restore goes on without it; a cancel
    // during the copy ends the run.
    if (thumbnails && !RestoreThumbnails(folder)) {
        if (m_cancelled)
            return fail();
        Log(IDS_RESTORE_THUMBNAILS_LOG, {});
    }
    if (files && !RestoreFiles(folder))
        return fail();
    // From here the page may not be closed. The check after it catches a cancel that came just
    // before, the last point at which one is heard.
    if (m_page)
        m_page->DisableClose();
    if (!Position(0))
        return fail();

    const int last = m_steps;
    if (m_page) {
        m_page->SetStep(last, IRestoreProgress::Running);
        m_page->SetRange(0, 1);
    }
    const int swapped = m_catalogue->Swap(folder);
    if (swapped != kCatalogueOk) {
        Message(IDS_RESTORE_SWAP_FAILED);
        if (m_page)
            m_page->SetStep(last, IRestoreProgress::Failed);
        return fail();
    }
    // The identification file lies beside the catalogue folder and bears its name.
    std::error_code error;
    // Trimmed is needed because += joins bare text: "/home/u/Cat" gives "/home/u/Cat.dbin", while
    // a trailing slash would put a file named ".dbin" inside the folder. The loop ends at the
    // first hit, so it does not walk on through a folder it has just changed.
    const fs::path catalogue = Path(Trimmed(m_catalogFolder));
    for (const fs::directory_entry& item : fs::directory_iterator(catalogue, error)) {
        if (item.path().extension() == ".dbin") {
            fs::path beside = catalogue;
            beside += ".dbin";
            fs::rename(item.path(), beside, error);
            break;
        }
    }
    if (m_errors)
        WriteErrorLog();
    if (m_page) {
        m_page->SetPos(1);
        m_page->SetStep(last, IRestoreProgress::Done);
    }
    m_page = nullptr;
    return true;
}

bool CRestore::Extract(const std::u16string& folder)
{
    if (!m_archive)
        m_archive = MakePlugInRestoreArchive();
    const std::u16string zip = m_backup.BackupPath + u"/OrquilDB.zip";
    const IRestoreArchive::Result result = m_archive->Extract(zip, folder, [&](int done, int total) {
        if (m_page)
            m_page->SetRange(0, total);
        return Position(done);
    });
    // A positive value is a message ID, -1 a cancel that needs no message, 0 success. The
    // catalogue is opened as a test only after the archive was unpacked in full.
    int failure = 0;
    if (result == IRestoreArchive::NoPlugIn)
        failure = IDS_RESTORE_NO_ZIP_PLUGIN;
    else if (result == IRestoreArchive::Unreadable)
        failure = IDS_RESTORE_ZIP_UNREADABLE;
    else if (result == IRestoreArchive::NoRoom)
        failure = IDS_RESTORE_NO_ROOM;
    else if (result == IRestoreArchive::Stopped || m_cancelled)
        failure = -1;
    if (failure == 0) {
        const int opened = m_catalogue->TryOpen(folder);
        if (opened == 1022)
            failure = IDS_RESTORE_OLDER_CATALOGUE;
        else if (opened != kCatalogueOk)
            failure = IDS_RESTORE_NOT_OPENED;
    }
    if (m_page)
        m_page->SetStep(1, failure == 0 ? IRestoreProgress::Done : IRestoreProgress::Failed);
    if (failure > 0)
        Message(failure);
    return failure == 0;
}

bool CRestore::RestoreThumbnails(const std::u16string& folder)
{
    if (m_page) {
        m_page->SetRange(0, 100);
        m_page->SetStep(2, IRestoreProgress::Running);
    }
    std::vector<fs::path> tables;
    std::uintmax_t total = 0;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(Path(m_backup.BackupPath), error)) {
        const std::u16string name = Text(item.path().filename());
        const std::u16string lower = text::ToLower(name);
        const std::u16string extension = text::ToLower(Text(item.path().extension()));
        // Takes names that begin with "thumb" in any case, but not "thumbdefn", and with one of
        // these three extensions: Thumb1.DBF passes, ThumbDefn.dbf does not.
        if (!lower.starts_with(u"thumb") || lower.starts_with(u"thumbdefn") ||
            (extension != u".cdx" && extension != u".dbf" && extension != u".fpt"))
            continue;
        std::error_code sizeError;
        total += item.file_size(sizeError);
        tables.push_back(item.path());
    }
    if (tables.empty()) {
        Position(100);
        return true;
    }
    // The count has to be a multiple of three, matching the three extensions: 6 files can be a
    // complete set, 5 cannot.
    if (tables.size() % 3 != 0 || total == 0)
        return false;
    bool failed = false;
    std::uint64_t done = 0;
    int shown = 0;
    for (const fs::path& table : tables) {
        if (!CopyWithProgress(Text(table), Text(Path(folder) / table.filename()), total, done, shown)) {
            failed = true;
            break;
        }
    }
    // One table that fails spoils the set: all of them are removed from the new folder, those
    // already copied included, so no partial set stays behind.
    if (failed) {
        for (const fs::path& table : tables) {
            std::error_code ignored;
            fs::remove(Path(folder) / table.filename(), ignored);
        }
        if (m_page)
            m_page->SetStep(2, IRestoreProgress::Failed);
        if (m_cancelled)
            return false;
    }
    Position(100);
    if (m_page && !failed)
        m_page->SetStep(2, IRestoreProgress::Done);
    return true;
}

// done and shown belong to the caller and run on over all tables, so the percentage covers the
// whole set: 2048 bytes of 10240 in total show 20. Position is called when the whole number grows,
// not for each block.
bool CRestore::CopyWithProgress(const std::u16string& from, const std::u16string& to, std::uint64_t total,
                                std::uint64_t& done, int& shown)
{
    // Tables can be large: a cancel is heard after every block, not after every table.
    std::ifstream in(Path(from), std::ios::binary);
    std::ofstream out(Path(to), std::ios::binary | std::ios::trunc);
    if (!in || !out || total == 0)
        return false;
    char block[2048];
    // The last, shorter block makes read fail while gcount still tells its size, so both are
    // tested: 5000 bytes come as 2048, 2048 and 904.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        if (!out.write(block, got))
            return false;
        done += static_cast<std::uint64_t>(got);
        const int percent = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
        if (percent > shown) {
            shown = percent;
            if (!Position(percent))
                return false;
        }
    }
    if (in.bad())
        return false;
    // Closing writes out what is still buffered, so a full disk may show only now; the state is
    // therefore read afterwards.
    out.close();
    return !out.fail();
}

bool CRestore::RestoreFiles(const std::u16string& folder)
{
    const int row = m_steps == 3 ? 2 : 3;
    if (m_page)
        m_page->SetStep(row, IRestoreProgress::Running);
    std::vector<CBackupAsset> assets;
    if (const int rc = m_catalogue->GetRestoreAssets(folder, m_backup, assets); rc != kCatalogueOk) {
        Message(rc == IRestoreCatalogue::kUnitsUnreadable  ? IDS_RESTORE_UNITS_UNREADABLE
                : rc == IRestoreCatalogue::kUnitNotRecorded ? IDS_RESTORE_UNIT_NOT_RECORDED
                                                            : IDS_RESTORE_FILES_UNREADABLE);
        if (m_page)
            m_page->SetStep(row, IRestoreProgress::Failed);
        return false;
    }
    // A unit folder that moved since the catalogue recorded it: its parent is found where the
    // chosen unit lies now.
    CBackupInfo recorded;
    std::u16string recordedParent;
    const std::u16string currentParent = ParentWithSeparator(m_backup.BackupPath);
    if (ReadBackupInfoFile(m_backup.BackupPath + u"/" + kBackupInfoFileName, recorded) &&
        !text::EqualsNoCase(recorded.BackupPath, m_backup.BackupPath))
        recordedParent = ParentWithSeparator(recorded.BackupPath);
    if (m_page)
        m_page->SetRange(0, static_cast<int>(assets.size()));
    int index = 0;
    for (CBackupAsset& asset : assets) {
        // With the unit recorded at /media/a/Sets/U2 and lying now at /media/b/Sets/U2, the source
        // /media/a/Sets/U1/x.jpg becomes /media/b/Sets/U1/x.jpg, so units that moved along with it
        // are found too. Sources outside the recorded parent are used as they are.
        std::u16string source = asset.SourcePath;
        if (!recordedParent.empty() && source.compare(0, recordedParent.size(), recordedParent) == 0)
            source = currentParent + source.substr(recordedParent.size());
        // The result is not used: a picture that could not be restored has been logged, and the
        // next one is tried. It counts in the progress as well.
        RestoreAsset(asset, source);
        if (!Position(++index))
            return false;
    }
    if (m_page)
        m_page->SetStep(row, IRestoreProgress::Done);
    return true;
}

bool CRestore::RestoreAsset(const CBackupAsset& asset, const std::u16string& source)
{
    const std::u16string& original = asset.TargetPath;
    if (original.empty()) {
        Log(IDS_RESTORE_FILE_LOG, lang::LoadString(IDS_RESTORE_UNKNOWN_PLACE) + u" " + source);
        return false;
    }
    std::error_code error;
    // An existing target may be read-only, which could make the copy onto it fail, so owner write
    // access is added first. An error here is passed over, as the copy below decides.
    if (PathThere(original))
        fs::permissions(Path(original), fs::perms::owner_write, fs::perm_options::add, error);
    if (!PathThere(source) || !CopyFileCreatingFolders(source, original, false)) {
        Log(IDS_RESTORE_FILE_LOG, original);
        return false;
    }
    // What travels with the file: its originals copy and that copy's sidecar, its developed
    // version, and its own sidecar, in the folders the backup found them in. Their failures do
    // not fail the file.
    const std::u16string originals = GetOriginalsPath(source);
    const std::u16string originalsTarget = GetOriginalsPath(original);
    if (!originals.empty() && !originalsTarget.empty() && PathThere(originals)) {
        CopyFileCreatingFolders(originals, originalsTarget, false);
        if (PathThere(originals + u".xmp"))
            CopyFileCreatingFolders(originals + u".xmp", originalsTarget + u".xmp", false);
    }
    std::u16string developed, developedTarget;
    GetDevelopedPathForFile(source, developed);
    GetDevelopedPathForFile(original, developedTarget);
    if (!developed.empty() && !developedTarget.empty() && PathThere(developed))
        CopyFileCreatingFolders(developed, developedTarget, false);
    // For a.jpg the sidecar a.xmp is preferred; a.jpg.xmp is looked for when that is missing. The
    // copy keeps whichever form of name was found.
    if (PathThere(WithExtension(source, u".xmp")))
        CopyFileCreatingFolders(WithExtension(source, u".xmp"), WithExtension(original, u".xmp"), false);
    else if (PathThere(source + u".xmp"))
        CopyFileCreatingFolders(source + u".xmp", original + u".xmp", false);

    // Read-only and hidden as recorded; a name that begins with a dot stays hidden whatever.
    const bool readOnly = (asset.Attributes & 1) != 0;
    const bool hidden = (asset.Attributes & 2) != 0;
    if (HasHiddenMark(original) != hidden)
        SetHiddenMark(original, hidden);
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Acts on a difference only. Read-only takes write access from owner, group and others;
    // writable gives it back to the owner alone. If the status cannot be read, the permissions
    // stay as they are.
    const fs::file_status status = fs::status(Path(original), error);
    if (!error && (((status.permissions() & fs::perms::owner_write) == fs::perms::none) != readOnly))
        fs::permissions(Path(original), readOnly ? writable : fs::perms::owner_write,
                        readOnly ? fs::perm_options::remove : fs::perm_options::add, error);
    return true;
}

void CRestore::WriteErrorLog() const
{
    m_logPath.clear();
    // A fixed name in the shared temporary folder could be another user's file or a link to one of
    // ours: the log gets a private folder of its own.
    std::u16string folder = m_logFolder;
    if (folder.empty() && !GetTempFolderInTempFolder(folder, u"RestoreLog"))
        return;
    const std::u16string text = lang::LoadString(IDS_RESTORE_LOG_HEADING) + m_log;
    std::string bytes;
    // UTF-16 with the low byte first, whatever the machine's own byte order: 0x0041 is written as
    // 41 00 and 0x20AC as AC 20.
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    // Written beside and renamed into place, so a link of the log's name is replaced, never followed.
    const std::u16string path = Trimmed(folder) + u"/" + kRestoreLogName;
    SafeFileWriter writer;
    if (writer.Open(path) && writer.WriteAll(bytes.data(), bytes.size()) && writer.Commit())
        m_logPath = path;
}

} // namespace orquil::backup
