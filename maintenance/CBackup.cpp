/*
 * Backs up the catalogue, and the chosen files with it, into a new dated unit folder. The caller
 * sets the engine up, loads the list of sets, prepares a new set and its location or an update,
 * takes the sizes, checks the space and then runs. m_current carries the unit through all these
 * steps. The run registers the unit, copies files, writes the information file, copies the
 * catalogue and zips its tables. When a step fails or the user cancels, the unit folder and the
 * unit's catalogue row are removed.
 */
#include "maintenance/CBackup.h"

#include "maintenance/BackupInfoFile.h"
#include "core/FileCopy.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace orquil::backup {

namespace {

// Both limits count UTF-16 units. The base is the unit folder with its trailing slash, so even the
// longest base leaves 25 units for a file name.
constexpr std::size_t kMostBaseLength = 234;
constexpr std::size_t kMostPathLength = 259;
constexpr const char16_t* kZipName = u"OrquilDB.zip";
constexpr const char16_t* kLastBackupValue = u"ZELDBWizLastBackup";
constexpr const char16_t* kLastLocationValue = u"BackupLastLocal";

fs::path Native(const std::u16string& path)
{
    return fs::path(text::Utf16ToUtf8(path));
}

std::u16string FromNative(const fs::path& path)
{
    return text::Utf8ToUtf16Lossless(path.string());
}

bool Exists(const std::u16string& path)
{
    // Follows links, so a link that leads nowhere does not exist here, while NameTaken counts it.
    // A failed look-up also gives false.
    std::error_code error;
    return fs::exists(Native(path), error);
}

/// A name is taken by a link too, even one that leads nowhere.
bool NameTaken(const std::u16string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(Native(path), error));
}

std::u16string DecimalText(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Numbered(const std::u16string& text, int number)
{
    return text + u"(" + DecimalText(number) + u")";
}

/// Whether a target stays within the longest path the run makes and the longest name a disk takes.
bool NameFits(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    const std::u16string_view name = std::u16string_view(path).substr(slash == std::u16string::npos ? 0 : slash + 1);
    // The path is counted in UTF-16 units but the name in UTF-8 bytes, as the disk counts it: 100
    // characters of three bytes each pass the first test and fail the second with 300.
    return path.size() <= kMostPathLength && text::Utf16ToUtf8(name).size() <= NAME_MAX;
}

std::u16string Folder(const std::u16string& path)
{
    // A file directly below "/" gives an empty folder, just as a bare name does.
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string FileName(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

/// The extension from the name's last dot, with the dot; empty when none.
std::u16string Extension(const std::u16string& name)
{
    // A name such as ".profile" is all extension, so a caller that cuts it off is left with an
    // empty stem.
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}

/// The parent of a special folder, with its trailing separator; empty when it has none.
std::u16string ParentOf(const std::u16string& folder)
{
    // "/home/u/Pictures" gives "/home/u/". A path that ends in a slash gives nothing, so trailing
    // slashes have to be trimmed first.
    const std::size_t slash = folder.rfind(u'/');
    if (slash == std::u16string::npos || slash + 1 == folder.size())
        return {};
    return folder.substr(0, slash + 1);
}

std::uint32_t AttributesOf(const std::u16string& path)
{
    std::error_code error;
    std::uint32_t attributes = 0;
    // Read-only means the owner's write permission is missing, hidden means the name starts with a
    // dot. When the status cannot be read, the read-only bit stays clear.
    const fs::file_status status = fs::status(Native(path), error);
    if (!error && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        attributes |= 1;
    if (const std::u16string name = FileName(path); !name.empty() && name[0] == u'.')
        attributes |= 2;
    return attributes;
}

bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && text::EqualsNoCase(std::u16string_view(text).substr(0, prefix.size()), prefix);
}

/// Files of a folder's sub-folders come after the folder's own files; folders and then whole
/// paths compare without case; entries without a source come last.
bool FolderOrder(const CBackupAsset& a, const CBackupAsset& b)
{
    // Two entries without a source count as equal, which a sort needs for a consistent order.
    if (a.SourcePath.empty() || b.SourcePath.empty())
        return !a.SourcePath.empty() && b.SourcePath.empty();
    const std::u16string folderA = Folder(a.SourcePath);
    const std::u16string folderB = Folder(b.SourcePath);
    // The folders are compared one path part at a time. On the whole text "/a-b" would sort
    // between "/a" and "/a/x", because "-" comes before "/", and would split a folder from its
    // sub-folders.
    std::size_t at = 0;
    std::size_t bt = 0;
    while (true) {
        const std::size_t aEnd = std::min(folderA.find(u'/', at), folderA.size());
        const std::size_t bEnd = std::min(folderB.find(u'/', bt), folderB.size());
        // After the last part the position is one past the size. For "/p" against "/p/sub" both
        // parts "p" match, then the first is done and the second is not, so "/p" comes first.
        const bool aDone = at > folderA.size();
        const bool bDone = bt > folderB.size();
        if (aDone || bDone) {
            if (aDone != bDone)
                return aDone; // the folder's own files before its sub-folders'
            break;
        }
        const int order = text::CompareNoCase(std::u16string_view(folderA).substr(at, aEnd - at),
                                              std::u16string_view(folderB).substr(bt, bEnd - bt));
        if (order != 0)
            return order < 0;
        at = aEnd + 1;
        bt = bEnd + 1;
    }
    return text::CompareNoCase(a.SourcePath, b.SourcePath) < 0;
}

bool IsZipMember(const std::u16string& name)
{
    static const std::u16string_view kExtensions[] = {u".dbin", u".cdx", u".dbf", u".fpt", u".bin"};
    const std::u16string extension = Extension(name);
    const bool known = std::any_of(std::begin(kExtensions), std::end(kExtensions),
                                   [&](std::u16string_view known) { return text::EqualsNoCase(extension, known); });
    if (!known)
        return false;
    // Tables whose name starts with "thumb" stay outside the zip, except those starting with
    // "thumbdefn".
    return !StartsWithNoCase(name, u"thumb") || StartsWithNoCase(name, u"thumbdefn");
}

/// The path with its extension from the name's last dot replaced by ".xmp" (appended when none).
std::u16string WithXmpExtension(const std::u16string& path)
{
    const std::size_t dot = path.rfind(u'.');
    const std::size_t slash = path.rfind(u'/');
    // A dot before the last slash belongs to a folder: "/a.b/c" becomes "/a.b/c.xmp", while
    // "/p/x.jpg" becomes "/p/x.xmp".
    const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + u".xmp";
}

/// Where a file that travels with another goes beside that one's copy: where a restore of the copy
/// looks for it. Empty when the source is none of the files that travel with it.
std::u16string RelatedTarget(const CBackupAsset& owner, const std::u16string& source)
{
    // Tests the source against the kinds of companion that AddRelatedFiles collects, and builds
    // the same relation on the owner's target. With "/p/x.jpg" copied to "/b/12.jpg", "/p/x.xmp"
    // goes to "/b/12.xmp" and "/p/x.jpg.xmp" to "/b/12.jpg.xmp". The two lists of kinds have to
    // change together.
    const std::u16string& from = owner.SourcePath;
    const std::u16string& to = owner.TargetPath;
    if (const std::u16string original = GetOriginalsPath(from); !original.empty()) {
        if (source == original)
            return GetOriginalsPath(to);
        if (source == original + u".xmp")
            return GetOriginalsPath(to) + u".xmp";
    }
    if (source == WithXmpExtension(from))
        return WithXmpExtension(to);
    if (source == from + u".xmp")
        return to + u".xmp";
    std::u16string developed;
    GetDevelopedPathForFile(from, developed);
    if (developed.empty() || source != developed)
        return {};
    GetDevelopedPathForFile(to, developed);
    return developed;
}

void RemoveFile(const fs::path& path)
{
    std::error_code error;
    // nofollow keeps the permission change on the entry itself and off the target of a link.
    // Errors are dropped, so a caller cannot tell whether the file is gone.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, error);
    fs::remove(path, error);
}

} // namespace

// ---- shared routines

void NormaliseBackupList(std::vector<CBackupInfo>& list)
{
    // The walk below depends on this order: the units of a set lie together, oldest ID first, and
    // a span's units follow one another.
    std::sort(list.begin(), list.end(), [](const CBackupInfo& a, const CBackupInfo& b) {
        return a.RootID != b.RootID ? a.RootID < b.RootID : a.UnitID < b.UnitID;
    });
    std::int32_t counter = 1;
    FILETIME setDate{};
    std::int64_t span = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        CBackupInfo& unit = list[i];
        CBackupInfo* previous = i > 0 ? &list[i - 1] : nullptr;
        if (!previous || unit.RootID != previous->RootID) {
            setDate = unit.Date;
            // A new set begins while a span is still open, so the unit before it was the span's
            // last and becomes its master.
            if (span > 0 && previous)
                previous->Master = true;
            span = unit.SpanID;
            counter = 1;
        }
        unit.SetDate = setDate;
        unit.UpdateNo = counter++;
        // Units 5, 6, 7, 8 of one set with spans 0, 5, 5, 0: at 6 the span changes from 0 to 5,
        // which is unit 5's ID, so unit 5 gets span 5 as well. At 8 the span closes and unit 7
        // becomes the master.
        if (unit.SpanID != span) {
            if (span > 0 && previous)
                previous->Master = true;
            else if (previous && unit.SpanID > 0 && unit.SpanID != unit.UnitID && unit.SpanID == previous->UnitID)
                previous->SpanID = previous->UnitID; // the first unit of a span is stored with 0
            span = unit.SpanID;
        }
    }
    // No later unit closes a span that reaches the end of the list, so its last unit is marked
    // here.
    if (span > 0 && !list.empty())
        list.back().Master = true;
}

void SortBackupsNewestFirst(std::vector<CBackupInfo>& list)
{
    std::sort(list.begin(), list.end(),
              [](const CBackupInfo& a, const CBackupInfo& b) { return time::ToTicks(a.Date) > time::ToTicks(b.Date); });
}

std::u16string GetBackupDisplayName(const CBackupInfo& record)
{
    // The set's first unit shows the plain name, the second "Name(2)".
    return record.UpdateNo < 2 ? record.Name : Numbered(record.Name, record.UpdateNo);
}

bool FormatBackupDate(const FILETIME& time, std::u16string& text)
{
    // The fields are used without a time zone shift, as the record's date is local time already.
    // The text is left untouched when the date cannot be converted.
    SYSTEMTIME fields{};
    if (!FileTimeToSystemTime(&time, &fields))
        return false;
    const QDateTime moment(QDate(fields.wYear, fields.wMonth, fields.wDay),
                           QTime(fields.wHour, fields.wMinute, fields.wSecond));
    if (!moment.isValid())
        return false;
    text = QLocale().toString(moment, QStringLiteral("MMMM dd yyyy HH:mm:ss")).toStdU16String();
    return true;
}

std::int64_t EstimatedMegabytes(double catalogue, double thumbnails, double files)
{
    // Only a sixth of the catalogue counts here, while CheckSpaceAndPrepare asks for the whole and
    // a sixth, since the plain copies lie beside the zip until it is finished. A 6 MiB catalogue
    // with 1 MiB of files gives 2; the least answer is 1.
    const double megabytes = std::trunc((catalogue / 6 + thumbnails + files) / 1048576.0);
    return megabytes < 1 ? 1 : static_cast<std::int64_t>(megabytes);
}

namespace {

bool CopyCreatingFolders(const std::u16string& source, const std::u16string& destination, bool failIfExists,
                         FileCopyLinks links)
{
    const std::u16string folder = Folder(destination);
    // The folders must exist before the copy starts; a destination without a folder part skips
    // this.
    if (!folder.empty() && BuildFolderPath(folder) != 1)
        return false;
    // The program's one file copy: a failed copy leaves no part of a file as if it were whole, and a
    // copy over an existing file leaves that file as it was.
    return CopyFileWithProgress(source, destination, !failIfExists, nullptr, nullptr, links);
}

/// A copy into the unit folder never follows a link found there out of it.
bool CopyIntoUnitFolder(const std::u16string& source, const std::u16string& destination)
{
    return CopyCreatingFolders(source, destination, false, FileCopyLinks::ReplaceLink);
}

/// The folders below the unit folder a copy may go to: those whose nearest existing folder lies
/// inside the unit folder with every link resolved. Another program may have put a link to a
/// folder elsewhere in it, whose files a backup must not replace.
class UnitFolders {
public:
    explicit UnitFolders(const std::u16string& unit)
    {
        std::error_code error;
        // The unit folder must exist by now, as canonical fails on a missing path. The root is
        // then left empty and Holds refuses every folder.
        m_unit = fs::canonical(Native(unit), error);
        if (error)
            m_unit.clear();
    }

    bool Holds(const std::u16string& folder)
    {
        if (m_unit.empty())
            return false;
        // Accepted folders are remembered, so the files of one folder cost one check. Refused ones
        // are checked again.
        if (m_inside.count(folder) != 0)
            return true;
        std::error_code error;
        fs::path nearest = Native(folder);
        // Climbs to the nearest entry that is really there. A link leading nowhere stops the climb
        // too, and canonical then fails on it, so the folder is refused.
        while (!fs::exists(fs::symlink_status(nearest, error)) && nearest.has_relative_path())
            nearest = nearest.parent_path();
        const fs::path real = fs::canonical(nearest, error);
        // Compares path part by part: "/b/unit2" does not count as inside "/b/unit", which a
        // comparison of the plain text would allow.
        if (error || std::mismatch(m_unit.begin(), m_unit.end(), real.begin(), real.end()).first != m_unit.end())
            return false;
        m_inside.insert(folder);
        return true;
    }

private:
    fs::path m_unit;
    std::set<std::u16string> m_inside;
};

} // namespace

bool CopyFileCreatingFolders(const std::u16string& source, const std::u16string& destination, bool failIfExists)
{
    // A restored file that is a link in the library is restored where the link leads, as cp would.
    return CopyCreatingFolders(source, destination, failIfExists, FileCopyLinks::WriteThrough);
}

SpecialFolderPaths CurrentSpecialFolders()
{
    auto read = [](SpecialFolder id) { return FromNative(SpecialFolderPath(id)); };
    return {read(SpecialFolder::Desktop), read(SpecialFolder::Personal), read(SpecialFolder::MyPictures),
            read(SpecialFolder::MyVideo), read(SpecialFolder::MyMusic)};
}

// ---- the engine

CBackup::CBackup() = default;
CBackup::~CBackup() = default;

void CBackup::Setup(std::u16string catalogFolder, std::u16string keyPath, IBackupCatalogue* catalogue)
{
    // The folder is kept with exactly the trailing slash that DefaultLocation takes off again. The
    // catalogue is held as a plain pointer, so it must outlive the later calls that use it.
    m_catalogFolder = std::move(catalogFolder);
    if (!m_catalogFolder.empty() && m_catalogFolder.back() != u'/')
        m_catalogFolder += u'/';
    m_keyPath = std::move(keyPath);
    m_catalogue = catalogue;
}

SpecialFolderPaths CBackup::Special() const
{
    // Folders set beforehand win over those of the machine. Target paths and the information file
    // both ask here, so they agree on the folders.
    return m_specialSet ? m_special : CurrentSpecialFolders();
}

SYSTEMTIME CBackup::LocalNow() const
{
    if (m_localClock)
        return m_localClock();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

SYSTEMTIME CBackup::UtcNow() const
{
    if (m_utcClock)
        return m_utcClock();
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return now;
}

// Leaves one entry for each set in m_list, its newest unit. Without a catalogue or any units the
// list ends up empty.
void CBackup::LoadBackupList()
{
    m_list.clear();
    std::vector<CBackupInfo> units;
    if (!m_catalogue || m_catalogue->GetBackupList(units) != kCatalogueOk || units.empty())
        return;
    // Numbering comes first because it sorts by IDs; the sort by date afterwards keeps the update
    // numbers and dates it gave.
    NormaliseBackupList(units);
    SortBackupsNewestFirst(units);
    for (CBackupInfo& unit : units) {
        // Newest first, so the first unit met of a set is its latest, and older ones are skipped.
        const bool known = std::any_of(m_list.begin(), m_list.end(),
                                       [&](const CBackupInfo& taken) { return taken.RootID == unit.RootID; });
        if (!known)
            m_list.push_back(std::move(unit));
    }
}

void CBackup::MakeDefaultName(std::u16string& name) const
{
    const std::u16string base = lang::LoadString(IDS_BACKUP_DEFAULT_NAME);
    // Names compare without case and only with the sets in m_list, so LoadBackupList has to run
    // before a default name is made.
    auto taken = [&](const std::u16string& candidate) {
        return std::any_of(m_list.begin(), m_list.end(),
                           [&](const CBackupInfo& set) { return text::EqualsNoCase(set.Name, candidate); });
    };
    if (!taken(base)) {
        name = base;
        return;
    }
    for (int number = 1; number <= 9999; ++number) {
        if (!taken(Numbered(base, number))) {
            name = Numbered(base, number);
            return;
        }
    }
    // The last resort is not tested for being free.
    name = Numbered(base, 10000);
}

bool CBackup::MakeUnitFolderPath(std::u16string& path) const
{
    // The path comes in as the parent folder and goes out as the unit folder.
    if (path.empty() || path.back() != u'/')
        path += u'/';
    const SYSTEMTIME today = LocalNow();
    const QString date = QDate(today.wYear, today.wMonth, today.wDay).toString(QStringLiteral("yyyy'-'MM'-'dd"));
    const std::u16string base = path + u"OrquilBK_" + date.toStdU16String();
    // The first backup of a day gets a name such as "OrquilBK_2024-03-05", the next
    // "OrquilBK_2024-03-05(1)". Links count as taken, so a unit folder never starts on one.
    if (!NameTaken(base)) {
        path = base;
        return true;
    }
    for (int number = 1; number <= 10000; ++number) {
        path = Numbered(base, number);
        if (!NameTaken(path))
            return true;
    }
    return false;
}

std::u16string CBackup::DefaultLocation() const
{
    // A catalogue in "/home/u/Cat/Main/" gives "/home/u/Cat/OrquilBK": the default lies beside the
    // catalogue folder, not in it.
    std::u16string folder = m_catalogFolder;
    if (!folder.empty())
        folder.pop_back();
    const std::size_t slash = folder.rfind(u'/');
    folder = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
    return folder + u"OrquilBK";
}

std::u16string CBackup::LastLocation() const
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, m_keyPath.c_str());
    DWORD size = 0;
    char16_t* stored = settings.ReadString(kLastLocationValue, &size);
    std::u16string location = stored ? std::u16string(stored) : std::u16string();
    // The string's buffer belongs to the caller here and is freed as the bytes it was allocated
    // as; a null pointer needs no test.
    delete[] reinterpret_cast<BYTE*>(stored);
    // A stored location above 260 units is treated as absent.
    return location.size() <= 260 ? location : std::u16string();
}

void CBackup::PrepareNewSet(std::uint32_t thumbnails, std::uint32_t kinds, std::uint32_t scope,
                            const std::u16string& folder)
{
    // Starting from a fresh record also sets UnitID to 0, which tells CleanUp that there is no
    // catalogue row to remove yet.
    m_current = CBackupInfo();
    m_update = false;
    m_previousUnit = 0;
    MakeDefaultName(m_current.Name);
    SYSTEMTIME now = LocalNow();
    SystemTimeToFileTime(&now, &m_current.Date);
    m_current.SetDate = m_current.Date;
    m_current.RootFlags = thumbnails & (kNoThumbnails | kAllThumbnails | kOfflineThumbnails);
    kinds &= kArchiveFiles | kMediaFiles | kImageFiles;
    // With none of the three kinds chosen only the catalogue is backed up, and scope and folder
    // are ignored.
    if (kinds == 0) {
        m_current.RootFlags |= kCatalogueOnly;
        return;
    }
    m_current.RootFlags |= kinds | scope;
    if (scope == kScopeFolderTree) {
        m_current.RootFolder = folder;
        // Trailing slashes go so that AssignTargetPaths can find the folder's own name after the
        // last slash; "/" itself is kept.
        while (m_current.RootFolder.size() > 1 && m_current.RootFolder.back() == u'/')
            m_current.RootFolder.pop_back();
    }
}

namespace {

/// Makes the unit folder, proves it can be written and removes it again (parents stay).
bool ProbeUnitFolder(const std::u16string& path)
{
    // A folder that was already there is left in place. One made for the test is removed, so
    // choosing a location leaves no empty unit folder behind.
    const bool existed = Exists(path);
    if (!existed && BuildFolderPath(path) != 1)
        return false;
    const bool writable = IsFolderWritable(path) == 1;
    if (!existed) {
        std::error_code error;
        fs::remove(Native(path), error);
    }
    return writable;
}

} // namespace

int CBackup::ApplyLocation(const std::u16string& location)
{
    // Works on a copy, and m_current changes only on success. -5 means no free folder name, -6 a
    // folder that cannot be made or written.
    std::u16string path = location;
    if (!MakeUnitFolderPath(path))
        return -5;
    if (!ProbeUnitFolder(path))
        return -6;
    m_current.BackupPath = path;
    return 0;
}

int CBackup::PrepareUpdate(const CBackupInfo& entry)
{
    // Refused before m_current is touched, so whatever was prepared earlier remains.
    if (entry.RootFlags & kRemovableMedia)
        return -4;
    // The update keeps the set's ID, name, flags and root folder; what belongs to the single unit
    // is reset below.
    m_current.CopyFrom(entry);
    m_update = true;
    m_previousUnit = entry.UnitID;
    // Were the old ID kept, a run that fails before the new unit is registered would make CleanUp
    // remove the old unit's row.
    m_current.UnitID = 0;
    m_current.Master = false;
    m_current.SpanID = 0;
    m_current.SerialNumber = 0;
    m_current.Label.clear();
    m_current.Desktop.clear();
    m_current.MyDocuments.clear();
    m_current.UpdateNo = entry.UpdateNo + 1;
    SYSTEMTIME now = LocalNow();
    SystemTimeToFileTime(&now, &m_current.Date);

    // The new unit goes beside the one it updates: "/b/OrquilBK_2024-01-01" gives "/b". A unit
    // folder directly below "/" is refused.
    const std::size_t slash = entry.BackupPath.rfind(u'/');
    if (slash == std::u16string::npos || slash == 0)
        return -5;
    std::u16string path = entry.BackupPath.substr(0, slash);
    if (!MakeUnitFolderPath(path))
        return -5;
    if (!ProbeUnitFolder(path))
        return -6;
    // Until here BackupPath still names the earlier unit's folder. Run may follow only a result of
    // 0, since a failing run deletes the folder BackupPath names.
    m_current.BackupPath = path;
    return 0;
}

bool CBackup::GetSizes()
{
    double catalogue = 0, thumbnails = 0, files = 0;
    std::int64_t count = 0;
    const int rc = m_catalogue ? m_catalogue->GetBackupSize(m_current, catalogue, thumbnails, files, count) : 0;
    // Besides the space check, these sums set the progress shares in CopyFiles, so they have to be
    // taken before the run.
    m_catalogueBytes = catalogue;
    m_thumbnailBytes = thumbnails;
    m_fileBytes = files;
    m_fileCount = count;
    return rc == kCatalogueOk;
}

int CBackup::CheckSpaceAndPrepare()
{
    // The copied catalogue and the zip made of it exist side by side for a while, hence the whole
    // catalogue plus a sixth.
    const double needed = m_catalogueBytes + m_catalogueBytes / 6 + m_thumbnailBytes + m_fileBytes;
    // The room of the nearest folder that exists on the way to the unit folder.
    fs::path probe = Native(m_current.BackupPath);
    std::error_code error;
    // The parent of "/" is "/" itself, so the test for an unchanged parent ends the climb there.
    while (!probe.empty() && !fs::exists(probe, error) && probe.has_parent_path() && probe.parent_path() != probe)
        probe = probe.parent_path();
    const fs::space_info space = fs::space(probe, error);
    // Unknown free space counts as none, so any need above zero then gives -1.
    const double available = error ? 0.0 : static_cast<double>(space.available);
    if (needed > available)
        return -1;
    if (!Exists(m_current.BackupPath) && BuildFolderPath(m_current.BackupPath) != 1)
        return -3;
    if (IsFolderWritable(m_current.BackupPath) != 1)
        return -3;
    // Called only once the folder exists and can be written.
    if (m_excludeFolder)
        m_excludeFolder(m_current.BackupPath);
    return 0;
}

// ---- the run

void CBackup::Status(int textId)
{
    if (m_page)
        m_page->SetStatusText(lang::LoadString(static_cast<UINT>(textId)));
}

void CBackup::Message(int textId, const std::u16string& detail)
{
    if (m_page)
        m_page->ShowMessage(textId, detail);
}

bool CBackup::ReportProgress(double done, double total)
{
    // Calls without a usable total leave the bar and the cancel state alone.
    if (done < 0 || total <= 0)
        return true;
    const double share = std::min(done / total, 1.0);
    // Maps a step's share onto its part of the bar: half of a step from 3 to 100 gives 3 + 48 =
    // 51.
    const int position = m_rangeStart + static_cast<int>(std::trunc(share * (m_rangeEnd - m_rangeStart)));
    // The bar never moves back within a step; ZipCatalogue resets m_position to start over from 0.
    m_position = std::min(std::max(m_position, position), 100);
    const bool goOn = m_page ? m_page->SetPos(m_position) : true;
    // A stop from the page is remembered, so later steps see it as well.
    if (!goOn)
        m_cancelled = true;
    return goOn && !m_cancelled;
}

bool CBackup::Run(IBackupProgress* page)
{
    m_page = page;
    m_cancelled = false;
    // Both collections belong to one run; names left from an earlier run would keep catalogue
    // tables out of the zip.
    m_copyList.clear();
    m_topLevelCopies.clear();
    const bool ok = WriteFolderSet();
    // Cancelling ends here too, as the steps return false for it. Only a complete run is recorded
    // as the last backup.
    if (!ok)
        CleanUp();
    else
        RecordSuccess();
    m_page = nullptr;
    return ok;
}

bool CBackup::WriteFolderSet()
{
    if (m_page) {
        m_page->HideThirdStep();
        m_page->ShowFirstStepActive();
    }
    m_rangeStart = 0;
    m_rangeEnd = 100;
    m_position = 0;
    Status(IDS_BACKUP_STATUS_START);

    // The unit is registered first because the rows of the copied files are stored under its ID
    // later on.
    if (!m_catalogue || m_catalogue->AddBackupUnit(m_previousUnit, m_current) != kCatalogueOk) {
        Message(IDS_BACKUP_UNIT_NOT_ADDED);
        return false;
    }
    m_rangeStart = m_position = 3;
    if (!ReportProgress(0, 1))
        return false;
    if (!Exists(m_current.BackupPath) && BuildFolderPath(m_current.BackupPath) != 1) {
        Message(IDS_BACKUP_INFO_NOT_WRITTEN);
        return false;
    }

    if (!(m_current.RootFlags & kCatalogueOnly) && !CopyFiles())
        return false;

    // Written only after the files are copied, and for a catalogue-only backup too.
    if (!WriteUnitDescription()) {
        Message(IDS_BACKUP_INFO_NOT_WRITTEN);
        return false;
    }

    const int copied = CopyCatalogue();
    if (copied == kCatalogueOk) {
        if (!ReportProgress(100, 100))
            return false;
        if (!ZipCatalogue()) {
            // A cancelled run shows no error; the same holds for a catalogue copy that reports
            // being stopped.
            if (!m_cancelled)
                Message(IDS_BACKUP_ZIP_FAILED);
            return false;
        }
        return true;
    }
    if (copied != kCatalogueStopped)
        Message(IDS_BACKUP_CATALOGUE_COPY_FAILED);
    return false;
}

bool CBackup::CopyFiles()
{
    // With nothing to copy the step succeeds and stores no rows.
    if (m_catalogue->GetBackupAssets(m_current, m_copyList) != kCatalogueOk || m_copyList.empty()) {
        m_copyList.clear();
        return true;
    }
    // Adds the companion files to the list as well as setting the targets, so the loop below
    // copies both.
    if (!AssignTargetPaths(m_copyList)) {
        Message(IDS_BACKUP_PATH_TOO_LONG);
        return false;
    }
    Status(IDS_BACKUP_STATUS_COPY);

    const double total = m_thumbnailBytes + m_catalogueBytes + m_fileBytes;
    double copiedBytes = 0;
    std::u16string failures;
    // Made here because the unit folder exists by now, which its constructor needs.
    UnitFolders folders(m_current.BackupPath);
    for (CBackupAsset& entry : m_copyList) {
        // An entry for a file that left the set has nothing to copy but stays in the list, so the
        // catalogue is still told about it.
        if (entry.SourcePath.empty())
            continue;
        if (!Exists(entry.SourcePath)) {
            // Neither copied nor recorded: the next update lists it again.
            entry.AssetID = 0;
            entry.SourcePath.clear();
            entry.TargetPath.clear();
            continue;
        }
        // The folder is checked before the copy, because the copy itself creates missing folders
        // and would do so through a link.
        if (entry.TargetPath.empty() || !folders.Holds(Folder(entry.TargetPath)) ||
            !CopyIntoUnitFolder(entry.SourcePath, entry.TargetPath)) {
            // No target: its name differs only in case from another file's copy in the same folder,
            // which a file system that ignores case would have overwritten.
            failures += entry.SourcePath + u'\n';
            // Only what was copied is recorded, so a restore never looks for a missing copy.
            entry.AssetID = 0;
            entry.TargetPath.clear();
            continue;
        }
        std::error_code error;
        const auto size = fs::file_size(Native(entry.SourcePath), error);
        if (!error)
            copiedBytes += static_cast<double>(size);
        // The total includes the catalogue and thumbnails, so the files alone do not fill the bar.
        // With files at 600 of 1000 bytes and a start of 3, the last file brings it to 3 + 58 =
        // 61.
        if (total > 0) {
            const double share = std::min(copiedBytes / total, 1.0);
            const int position = m_rangeStart + static_cast<int>(std::trunc(share * (100 - m_rangeStart)));
            // The page is called only when the whole percent changes, not for every small file.
            if (position != m_position) {
                m_position = position;
                if (!(m_page ? m_page->SetPos(m_position) : true) || m_cancelled) {
                    m_cancelled = true;
                    return false;
                }
            }
        } else if (m_cancelled) {
            return false;
        }
    }
    // Files that could not be copied are listed for the user, but the run goes on without them.
    if (!failures.empty())
        Message(IDS_BACKUP_FILES_NOT_COPIED, failures);

    // Cuts off the unit folder and keeps the slash: "/b/OrquilBK_2024-03-05/Photos/x.jpg" is
    // stored as "/Photos/x.jpg". It has to wait until the copies are done, as they need the full
    // path.
    const std::size_t base = m_current.BackupPath.size();
    for (CBackupAsset& entry : m_copyList)
        if (entry.TargetPath.size() > base)
            entry.TargetPath.erase(0, base);

    if (m_catalogue->AddBackupAssetInfo(m_current.UnitID, m_copyList) != kCatalogueOk) {
        Message(IDS_BACKUP_ROWS_NOT_STORED);
        return false;
    }
    // Moves the start to where the files ended, so the catalogue copy fills the rest of the bar;
    // the files' share counts as used even when some were skipped.
    if (total > 0)
        m_rangeStart += static_cast<int>(std::trunc(std::min(m_fileBytes / total, 1.0) * (100 - m_rangeStart)));
    m_position = std::max(m_position, m_rangeStart);
    return ReportProgress(0, 1);
}

void CBackup::AddRelatedFiles(std::vector<CBackupAsset>& list, std::size_t index)
{
    // A copy, not a reference: adding to the list can move its entries.
    const std::u16string source = list[index].SourcePath;
    const std::u16string name = FileName(source);
    auto add = [&](const std::u16string& path) {
        // A companion keeps AssetID 0, as the catalogue has no entry of its own for it here.
        CBackupAsset related;
        related.SourcePath = path;
        related.Attributes = AttributesOf(path);
        list.push_back(std::move(related));
    };
    // The originals and developed folders carry the names the rest of the program gives them.
    const std::u16string original = GetOriginalsPath(source);
    if (!original.empty() && Exists(original)) {
        add(original);
        if (Exists(original + u".xmp"))
            add(original + u".xmp");
    }
    // A sidecar gets no sidecar of its own. For other files "x.xmp" is preferred, and "x.jpg.xmp"
    // is taken only when the first is missing.
    if (Extension(name) != u".xmp") {
        const std::u16string replaced = WithXmpExtension(source);
        if (Exists(replaced))
            add(replaced);
        else if (Exists(source + u".xmp"))
            add(source + u".xmp");
    }
    std::u16string developed;
    GetDevelopedPathForFile(source, developed);
    if (!developed.empty() && Exists(developed))
        add(developed);
}

bool CBackup::AssignTargetPaths(std::vector<CBackupAsset>& list)
{
    const std::u16string base = m_current.BackupPath + u"/";
    // Also keeps the subtraction of the base length further down from wrapping below zero.
    if (base.size() > kMostBaseLength)
        return false;

    std::u16string root;
    std::u16string rootParent;
    if (!m_current.RootFolder.empty()) {
        const std::size_t slash = m_current.RootFolder.rfind(u'/');
        // With "/home/u/Photos" as root the parent is "/home/u/", so targets start with "Photos/".
        // A root of "/" has no name to keep and is handled like none.
        if (slash != std::u16string::npos && slash + 1 != m_current.RootFolder.size()) {
            root = m_current.RootFolder;
            rootParent = m_current.RootFolder.substr(0, slash + 1);
        }
    }
    // Without a root, the special folders in the order they are tried.
    std::vector<std::pair<std::u16string, std::u16string>> specials;
    if (root.empty()) {
        const SpecialFolderPaths paths = Special();
        // The first match wins, so pictures, video and music come before documents, in which they
        // may lie.
        for (const std::u16string* folder :
             {&paths.pictures, &paths.video, &paths.music, &paths.documents, &paths.desktop}) {
            std::u16string trimmed = *folder;
            while (trimmed.size() > 1 && trimmed.back() == u'/')
                trimmed.pop_back();
            if (const std::u16string parent = ParentOf(trimmed); !parent.empty())
                specials.emplace_back(trimmed, parent);
        }
    }

    // Gives a folder's own files their names before its sub-folders' files. Being stable, it keeps
    // the listed order of names that differ only in case, so the same list gives the same targets.
    std::stable_sort(list.begin(), list.end(), FolderOrder);
    // Companions are appended behind this count, and a new pass drops them and collects them
    // again.
    const std::size_t listed = list.size();
    const std::set<std::u16string> topLevelBefore = m_topLevelCopies;
    std::set<std::u16string> numberedFirst;
    // A pass is repeated only when a source was newly added to numberedFirst. Only listed files
    // get there, not companions, so the passes come to an end.
    for (bool again = true; again;) {
        again = false;
        // Another pass starts from the list as it came, sorted.
        list.resize(listed);
        for (CBackupAsset& entry : list)
            if (!entry.SourcePath.empty())
                entry.TargetPath.clear();
        m_topLevelCopies = topLevelBefore;
        std::set<std::u16string> idNames;
        // A file system that ignores case (a FAT stick, a case-folding folder) takes "a.jpg" for
        // "A.jpg": every target of the run is kept folded, with the source copied there. A second file
        // whose target differs only in case gets a numbered name of its own, which the catalogue
        // records for the restore; the files that travel with it follow its name, where the restore
        // looks for them.
        std::map<std::u16string, std::u16string> taken;
        constexpr std::size_t kNoOwner = static_cast<std::size_t>(-1);
        // Three lists run parallel to the file list: which entry a companion came with, whether
        // its name was changed, and whether its group is left out. They must grow together with
        // it.
        std::vector<std::size_t> owners(list.size(), kNoOwner);
        std::vector<char> renamed(list.size(), 0);
        std::vector<char> dropped(list.size(), 0);
        auto rootOf = [&](std::size_t at) {
            while (owners[at] != kNoOwner)
                at = owners[at];
            return at;
        };
        // The size is read anew each time, so companions added along the way are visited too and
        // can bring companions of their own.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].SourcePath.empty())
                continue;
            const std::size_t firstCompanion = list.size();
            AddRelatedFiles(list, i);
            // The entries just added all get the current one as their owner.
            owners.resize(list.size(), i);
            renamed.resize(list.size(), 0);
            dropped.resize(list.size(), 0);
            // Taken only after AddRelatedFiles, which can move the list's entries and would leave
            // an earlier reference dangling.
            CBackupAsset& entry = list[i];
            std::u16string folder = Folder(entry.SourcePath);
            std::u16string name = FileName(entry.SourcePath);

            std::u16string relative = folder;
            bool matched = false;
            if (!root.empty()) {
                if (folder.compare(0, root.size(), root) == 0) {
                    // "/home/u/Photos/2024" with the root "/home/u/Photos" becomes "Photos/2024".
                    relative = folder.substr(rootParent.size());
                    matched = true;
                }
            } else {
                for (const auto& [special, parent] : specials) {
                    if (special.size() <= folder.size() && folder.compare(0, special.size(), special) == 0) {
                        relative = folder.substr(parent.size());
                        matched = true;
                        break;
                    }
                }
            }
            // A file outside the root and the special folders keeps its whole path without the
            // leading slash: "/media/card" becomes "media/card". An empty folder stays empty.
            if (!matched)
                relative.erase(0, relative.find_first_not_of(u'/'));

            // Whether a copy at the candidate and the files that travel with it, beside it where the
            // restore looks for them, all stay within the limits.
            const auto fits = [&](const std::u16string& candidate) {
                // Works on a copy of the entry, so a rejected candidate leaves no trace in the
                // list.
                CBackupAsset moved = entry;
                moved.TargetPath = candidate;
                if (!NameFits(candidate))
                    return false;
                for (std::size_t j = firstCompanion; j < list.size(); ++j)
                    if (const std::u16string companion = RelatedTarget(moved, list[j].SourcePath);
                        !companion.empty() && !NameFits(companion))
                        return false;
                return true;
            };
            // A sidecar named after the whole file name needs the extension on an ID name too: the
            // restore would take one beside a copy without it for a sidecar that replaces it.
            const bool wholeNameSidecar =
                std::any_of(list.begin() + firstCompanion, list.end(),
                            [&](const CBackupAsset& c) { return c.SourcePath == entry.SourcePath + u".xmp"; });
            // The dot counts, so ".jpeg" with 5 characters stays and ".heics" with 6 goes: asset
            // 12 is then named "12". With a sidecar "photo.heics.xmp" it becomes "12.heics", and
            // the sidecar "12.heics.xmp".
            const auto idExtension = [&](const std::u16string& extension) {
                return extension.size() <= 5 || wholeNameSidecar ? extension : std::u16string();
            };
            const std::size_t owner = owners[i];
            // A companion follows only an owner whose name was changed; otherwise its own folder
            // and name already put it in the right place.
            const bool follows = owner != kNoOwner && renamed[owner];
            // A folder too long for the base is given up altogether, and the file goes to the top
            // of the unit folder under its ID.
            bool idName = relative.size() > kMostBaseLength - base.size();
            if (idName)
                relative.clear();
            std::u16string folderPart = relative.empty() ? base : base + relative + u"/";
            if (!follows && (idName || folderPart.size() + name.size() > kMostPathLength ||
                             (owner == kNoOwner && !fits(folderPart + name)))) {
                const std::u16string extension = Extension(name);
                const std::u16string stem = DecimalText(entry.AssetID);
                const std::u16string kept = idExtension(extension);
                name = stem + kept;
                // The same ID name can come up twice, so the second "12.jpg" becomes "12(1).jpg".
                // Names are kept folded, to hold on a file system that ignores case.
                for (int number = 1; idNames.count(text::FoldCase(name)) != 0; ++number)
                    name = Numbered(stem, number) + kept;
                idNames.insert(text::FoldCase(name));
                // Where even its companions named after the ID would not fit, all go to the top.
                if (!fits(folderPart + name))
                    folderPart = base;
                // Its companions follow the ID name, or the restore would not find them beside it.
                renamed[i] = 1;
            }
            std::u16string target = folderPart + name;
            if (follows) {
                target = RelatedTarget(list[owner], entry.SourcePath);
                // Marked as changed as well, so companions of this companion follow in turn.
                renamed[i] = 1;
            }
            auto clashes = [&](const std::u16string& candidate) {
                const auto found = taken.find(text::FoldCase(candidate));
                // The same source may come twice, listed by itself and as a companion; meeting its
                // own target again is no clash.
                return found != taken.end() && found->second != entry.SourcePath;
            };
            // Only a file that belongs to no other is numbered here. One in numberedFirst is
            // numbered even without a clash of its own, because a companion of it clashed in an
            // earlier pass.
            if (owner == kNoOwner && (clashes(target) || numberedFirst.count(entry.SourcePath) != 0)) {
                std::u16string extension = Extension(name);
                std::u16string stem = name.substr(0, name.size() - extension.size());
                const std::u16string id = DecimalText(entry.AssetID);
                // The files that travel with it take its new name, some with more after it.
                int number = 0;
                do {
                    // After "A.jpg", a source "a.jpg" in the same folder gets "a(1).jpg", then
                    // "a(2).jpg", until no other source holds the name.
                    target = folderPart + Numbered(stem, ++number) + extension;
                    // A number on a name near the longest a disk takes makes one it refuses: the
                    // ID name goes there instead, as it does for a path too long.
                    if (stem != id && !fits(target)) {
                        stem = id;
                        extension = idExtension(extension);
                        target = folderPart + stem + extension;
                        // Back to 0, so the plain ID name is tried first and "12(1)" comes next if
                        // that is taken.
                        number = 0;
                    }
                } while (clashes(target));
                renamed[i] = 1;
            }
            if (target.empty() || clashes(target)) {
                // A file that travels with another keeps its place beside that one's copy, or the
                // restore would find the other file's. A picture of its own name gets a numbered
                // name, which its companions follow, on another pass; else the whole group is left
                // out and reported. A picture under its ID name is numbered the same way.
                const std::size_t root = rootOf(i);
                // The first clash of a group asks for another pass with its main file numbered. If
                // the source is in the set already, numbering has not helped and the group stays
                // dropped.
                if (numberedFirst.insert(list[root].SourcePath).second)
                    again = true;
                dropped[root] = 1;
                continue;
            }
            taken.emplace(text::FoldCase(target), entry.SourcePath);
            entry.TargetPath = target;
            // Remembers the files copied directly into the unit folder, so that ZipCatalogue does
            // not take a user's own ".bin" for a catalogue table and delete it after zipping.
            if (Folder(target).size() + 1 == base.size())
                m_topLevelCopies.insert(FileName(target));
        }
        // A separate loop, because companions that were placed before the clash showed up must
        // lose their targets too. CopyFiles reports entries without a target as not copied.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!list[i].SourcePath.empty() && dropped[rootOf(i)])
                list[i].TargetPath.clear();
    }
    return true;
}

bool CBackup::WriteUnitDescription()
{
    // The special folders go into a copy, so the run's own record stays as the catalogue got it.
    CBackupInfo written = m_current;
    const SpecialFolderPaths paths = Special();
    written.Desktop = paths.desktop;
    written.MyDocuments = paths.documents;
    written.MyPictures = paths.pictures;
    written.MyVideo = paths.video;
    written.MyMusic = paths.music;
    return WriteBackupInfoFile(m_current.BackupPath + u"/" + kBackupInfoFileName, written);
}

int CBackup::CopyCatalogue()
{
    Status(IDS_BACKUP_STATUS_COPY);
    std::u16string folder = m_catalogFolder;
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    const std::u16string name = FileName(folder);
    // The ".dbin" file lies beside the catalogue folder and has its name: "/home/u/Cat/Main.dbin"
    // for "/home/u/Cat/Main/". A missing one is skipped; a failed copy returns 0, which the caller
    // reports as a failed catalogue copy.
    if (!name.empty() && Exists(folder + u".dbin") &&
        !CopyIntoUnitFolder(folder + u".dbin", m_current.BackupPath + u"/" + name + u".dbin"))
        return 0;

    int last = -1;
    // A true answer from this function asks the catalogue to stop. Repeated percentages are not
    // passed to the page, but the cancel flag is still looked at.
    return m_catalogue->CopyCatalogue(m_current, m_current.BackupPath, [&](int percent) {
        if (percent != last) {
            last = percent;
            if (!ReportProgress(percent, 100))
                return true;
        }
        return m_cancelled.load();
    });
}

bool CBackup::ZipCatalogue()
{
    // The position must go back to 0 with the range, as ReportProgress never lowers it and the bar
    // would stay at 100.
    m_rangeStart = m_position = 0;
    m_rangeEnd = 100;
    if (m_page) {
        m_page->ShowSecondStepActive();
        m_page->SetPos(0);
    }
    Status(IDS_BACKUP_STATUS_ZIP);

    std::vector<std::pair<std::u16string, std::u16string>> files;
    std::error_code error;
    // Looks at the top of the unit folder only; tables further down are copied user files. On an
    // error the loop has nothing to visit.
    for (const fs::directory_entry& item : fs::directory_iterator(Native(m_current.BackupPath), error)) {
        std::error_code kind;
        // Checks the entry itself, so a link to a table is neither zipped nor deleted.
        if (!fs::is_regular_file(item.symlink_status(kind)))
            continue;
        const std::u16string name = FromNative(item.path().filename());
        if (IsZipMember(name) && m_topLevelCopies.count(name) == 0)
            files.emplace_back(FromNative(item.path()), name);
    }
    // A directory is read in no fixed order; sorting gives the zip the same order each time.
    std::sort(files.begin(), files.end());

    // An archiver that is already set is used as it is; otherwise the plug-in one is made on first
    // use and kept.
    if (!m_archiver)
        m_archiver = MakePlugInArchiver();
    const std::u16string zipPath = m_current.BackupPath + u"/" + kZipName;
    const IBackupArchiver::Result result =
        m_archiver->Zip(zipPath, files, [&](std::int64_t done, std::int64_t total) {
            return ReportProgress(static_cast<double>(done), static_cast<double>(total));
        });
    if (result == IBackupArchiver::NoPlugIn)
        Message(IDS_BACKUP_NO_ZIP_PLUGIN);
    else if (result == IBackupArchiver::CannotCreate)
        Message(IDS_BACKUP_ZIP_NOT_CREATED);
    // The plain tables go whatever the result. That loses nothing on a failure, since the whole
    // unit folder is removed then.
    for (const auto& file : files)
        RemoveFile(Native(file.first));
    // Cancelling discards the zip even when the archiver had finished it.
    if (result != IBackupArchiver::Ok || m_cancelled) {
        RemoveFile(Native(zipPath));
        return false;
    }
    return true;
}

void CBackup::CleanUp()
{
    // Deletes the whole tree, which is why the unit folder gets a name that was free when it was
    // prepared.
    if (!m_current.BackupPath.empty())
        DeleteFolderTree(m_current.BackupPath);
    // An ID of 0 means the unit was never registered, so there is no row to take back.
    if (m_catalogue && m_current.UnitID != 0)
        m_catalogue->RemoveBackupUnit(m_current.UnitID);
}

void CBackup::RecordSuccess()
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.SetWriteKey(HKEY_CURRENT_USER, m_keyPath.c_str());
    const SYSTEMTIME now = UtcNow();
    // Stored in UTC as the raw bytes of a SYSTEMTIME, unlike the unit's own date, which is local.
    settings.WriteBinary(kLastBackupValue, &now, sizeof now);
    const std::size_t slash = m_current.BackupPath.rfind(u'/');
    if (slash != std::u16string::npos && slash > 0) {
        const std::u16string location = m_current.BackupPath.substr(0, slash);
        // The folder above the unit folder is what LastLocation reads back. The default location
        // is not stored, and an earlier stored value then stays in place.
        if (!text::EqualsNoCase(location, DefaultLocation()))
            settings.WriteString(kLastLocationValue, location.c_str());
    }
}

} // namespace orquil::backup
