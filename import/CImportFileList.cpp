/*
 * Lists the importable files under a source folder, keeps their check marks, and copies or deletes
 * them for the import. The constructor walks the folder, classifies each regular file through
 * ReadRow and folds companion files into the row they belong to; Init then sorts the rows and
 * creates their metadata. m_rows and m_checks run in parallel by row number, while a row's file
 * index is fixed after sorting and leads to m_metadata and m_shown, so it stays valid when rows
 * are hidden. Copying has to precede deletion, because it drops the companions that could not be
 * copied.
 */
#include "import/CImportFileList.h"

#include "import/CImportSession.h"
#include "import/CMediaExtensionTable.h"
#include "import/ImportFileCopy.h"
#include "import/ImportNaming.h"
#include "import/ImportTypes.h"

#include "core/SystemVersion.h"
#include "filemodel/EntryServices.h"
#include "imageio/CFileOperation.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {



// Adds the seconds between 1601 and 1970 and scales to ticks: 1 s and 500 ns after 1970 gives
// 11644473601 * 10000000 + 5 = 116444736010000005, split into its low and high 32 bits. A negative
// tv_sec, before 1970, wraps in the cast and wraps back in the sum, so dates from 1601 on come out
// right.
FILETIME ToFileTime(const struct timespec& time)
{
    // 100 ns ticks since 1601.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.tv_sec) + 11644473600ULL) * 10000000ULL +
                                static_cast<std::uint64_t>(time.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

bool SameFile(const std::u16string& a, const std::u16string& b) { return orquil::import::LowerAscii(a) == orquil::import::LowerAscii(b); }

/// Gives each row the companion files found beside it (names compared without case, as cards
/// write them in either) and takes those files out of the rows: they travel with their file.
void GroupCompanions(std::vector<CImportFileList::Row>& rows, const std::unordered_map<std::u16string, std::u16string>& files,
                     CImportSession& session)
{
    // Collects the keys of all files claimed so far. The rows are erased only after the loop,
    // since erasing inside it would invalidate the iteration.
    std::unordered_set<std::u16string> companions;
    for (CImportFileList::Row& row : rows) {
        if (session.IsCancelled())
            return;
        const std::u16string own = orquil::import::LowerAscii(row.path);
        // A file already claimed by another row is about to leave the list and must not gather
        // companions of its own.
        if (companions.contains(own))
            continue;
        for (const std::u16string& path : SameFolderCompanionPaths(row.path, row.kind == ImportFileClass::Raw)) {
            const std::u16string key = orquil::import::LowerAscii(path);
            const auto found = files.find(key);
            // A file cannot be its own companion, or its row would be erased below; the insert
            // makes sure that a companion goes to the first row that claims it and to no other.
            if (found == files.end() || key == own || !companions.insert(key).second)
                continue;
            row.companions.push_back(found->second);
        }
    }
    std::erase_if(rows, [&](const CImportFileList::Row& row) {
        return companions.contains(orquil::import::LowerAscii(row.path));
    });
}

} // namespace

ImportFileClass ClassifyImportFile(std::u16string_view name, IAssetFormatHost& formats)
{
    // The text after the last dot decides: "IMG_1.CR2" gives "cr2". A name without a dot, or
    // ending in one, is None.
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot + 1 >= name.size())
        return ImportFileClass::None;
    const std::u16string extension = orquil::import::LowerAscii(name.substr(dot + 1));
    const CMediaExtensionTable& table = CMediaExtensionTable::Get();
    const std::u16string_view text = name.substr(dot + 1);
    static const std::u16string_view jpegs[] = {u"jpg", u"jpeg", u"jpe"};
    const auto in = [&extension](const auto& list) {
        return std::find(std::begin(list), std::end(list), extension) != std::end(list);
    };
    // What the browser's file list shows as a picture: any format a decoder plug-in lists.
    if (const std::uint32_t code = formats.CheckFileExtension(std::u16string(name)); code >= 2) {
        // The flags start at 0, so a format that reports none of the tested bits ends up as a
        // picture. The order of the tests matters: 0x28 is Raw because 0x20 is tested first, 8
        // alone is Audio, and 12 is Video because the audio test requires bit 4 to be clear.
        std::uint32_t flags = 0;
        formats.GetFormatFlags(code, flags);
        if ((flags & 0x20) != 0)
            return ImportFileClass::Raw;
        if ((flags & 8) != 0 && (flags & 4) == 0)
            return ImportFileClass::Audio;
        if ((flags & 12) != 0)
            return ImportFileClass::Video;
        return in(jpegs) ? ImportFileClass::Jpeg : ImportFileClass::Image;
    }
    // The common camera formats stay listed while no decoder claims them (plug-ins not loaded
    // yet, or one turned off): a card never imports without its pictures.
    static const std::u16string_view images[] = {u"png", u"tif", u"tiff", u"gif", u"bmp", u"webp", u"heic", u"heif"};
    static const std::u16string_view raws[] = {u"cr2", u"cr3", u"crw", u"nef", u"nrw", u"arw", u"srf", u"sr2",
                                               u"dng", u"orf", u"rw2", u"raf", u"pef", u"srw", u"x3f", u"erf",
                                               u"kdc", u"mrw", u"3fr", u"iiq", u"rwl"};
    static const std::u16string_view videos[] = {u"mov", u"mp4", u"m4v", u"avi", u"mts", u"m2ts", u"3gp",
                                                 u"mkv", u"wmv", u"mpg", u"mpeg"};
    static const std::u16string_view audios[] = {u"wav", u"mp3", u"m4a"};
    // Reached only when no decoder claims the extension. The extension table is asked after the
    // built-in list of the same kind, and it gets the extension in its original case.
    if (in(jpegs))
        return ImportFileClass::Jpeg;
    if (in(raws))
        return ImportFileClass::Raw;
    if (in(images))
        return ImportFileClass::Image;
    if (in(videos) || table.IsVideoExtension(text))
        return ImportFileClass::Video;
    if (in(audios) || table.IsAudioExtension(text))
        return ImportFileClass::Audio;
    return ImportFileClass::None;
}

ImportFileClass ClassifyImportFile(std::u16string_view name) { return ClassifyImportFile(name, ThePlugInFormatHost()); }

bool ImportNameBefore(const std::u16string& first, const std::u16string& second, bool logical)
{
    // The logical comparison follows the file model's ordering; the other goes character by
    // character, so "img_10" comes before "img_9" because '1' is less than '9'.
    if (logical)
        return CompareNamesLogical(first.c_str(), second.c_str()) < 0;
    return orquil::import::LowerAscii(first) < orquil::import::LowerAscii(second);
}

bool CImportFileList::ReadRow(const std::u16string& path, Row& row) { return ReadRow(path, row, ThePlugInFormatHost()); }

// Fills the row from the file's state on disk. False means that the file cannot be read or is not
// a regular file; a file of an unknown type still returns true with kind None, so a caller that
// lists files has to test the kind too.
bool CImportFileList::ReadRow(const std::u16string& path, Row& row, IAssetFormatHost& formats)
{
    struct stat info {};
    const fs::path native(path);
    if (::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    row.path = path;
    row.size = static_cast<std::uint64_t>(info.st_size);
    row.modified = ToFileTime(info.st_mtim);
    row.kind = ClassifyImportFile(orquil::import::FileNameOf(path), formats);
    // "int" names many files that hold no picture: such a file is offered only when it opens.
    if (row.kind != ImportFileClass::None && orquil::import::LowerAscii(path.substr(path.rfind(u'.') + 1)) == u"int") {
        AssetImageInfo info;
        if (!formats.ReadImageInfo(path, {}, info))
            row.kind = ImportFileClass::None;
    }
    return true;
}

CImportFileList::CImportFileList(CImportSession* session) : CImportFileList(session, ThePlugInFormatHost(), true) {}

CImportFileList::CImportFileList(CImportSession* session, IAssetFormatHost& formats, bool logicalOrder)
    : m_session(session), m_logicalOrder(logicalOrder)
{
    std::vector<Row> rows;
    std::unordered_map<std::u16string, std::u16string> files; // every file, by its name without case
    const fs::path root(session->sourcePath);
    std::error_code error;
    // Links are not followed: a listing stays inside its source.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    // A failed query on one entry skips only that entry, because increment overwrites the error.
    // An error from opening the folder or from increment ends the walk and keeps the rows found so
    // far.
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (session->IsCancelled())
            break;
        if (it->is_symlink(error) || !it->is_regular_file(error))
            continue;
        Row row;
        const std::u16string path = it->path().u16string();
        // Recorded before classification, so that companions of a type the list does not offer can
        // still be found. Of two paths that differ only in case, the first one is kept.
        files.emplace(orquil::import::LowerAscii(path), path);
        if (!ReadRow(path, row, formats) || row.kind == ImportFileClass::None)
            continue;
        rows.push_back(std::move(row));
    }
    GroupCompanions(rows, files, *session);
    Init(std::move(rows));
}

// Takes rows that are already built: nothing is read from disk and no companions are grouped.
CImportFileList::CImportFileList(CImportSession* session, std::vector<Row> rows) : m_session(session)
{
    Init(std::move(rows));
}

CImportFileList::~CImportFileList() = default;

void CImportFileList::Init(std::vector<Row> rows)
{
    // The browser's name order: IMG_9.JPG before IMG_10.JPG when the sort setting asks for it.
    std::stable_sort(rows.begin(), rows.end(), [this](const Row& a, const Row& b) {
        return ImportNameBefore(orquil::import::FileNameOf(a.path), orquil::import::FileNameOf(b.path),
                                m_logicalOrder);
    });
    m_rows = std::move(rows);
    // After a cancel m_metadata and m_checks stay empty although there are rows. IsItemChecked and
    // GetItemMetadata therefore test against the sizes of those vectors and answer false and null.
    if (m_session->IsCancelled())
        return; // rows as found, nothing else
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Numbered after the sort, so that file i, its metadata and its later m_shown entry all
        // share one index.
        m_rows[i].file = static_cast<int>(i);
        m_metadata.push_back(std::make_unique<CImportFileMetadata>(m_session));
    }
    m_checks.assign(m_rows.size(), 0);
}

bool CImportFileList::IsItemChecked(int row)
{
    return row >= 0 && static_cast<std::size_t>(row) < m_checks.size() && m_checks[static_cast<std::size_t>(row)] == 1;
}

std::u16string CImportFileList::GetItemPath(int row) { return InRange(row) ? m_rows[row].path : std::u16string(); }

std::u16string CImportFileList::GetItemFileName(int row)
{
    return InRange(row) ? orquil::import::FileNameOf(m_rows[row].path) : std::u16string();
}

std::uint64_t CImportFileList::GetItemSize(int row)
{
    if (!InRange(row))
        return 0;
    // The size is read from disk again on each call instead of taken from the row, so a file that
    // has since grown is measured as it is now, and one that has vanished counts as 0.
    Row fresh;
    return ReadRow(m_rows[row].path, fresh) ? fresh.size : 0;
}

bool CImportFileList::IsItemRaw(int row) { return InRange(row) && m_rows[row].kind == ImportFileClass::Raw; }
bool CImportFileList::IsItemJpeg(int row) { return InRange(row) && m_rows[row].kind == ImportFileClass::Jpeg; }

bool CImportFileList::IsItemMedia(int row)
{
    return InRange(row) && (m_rows[row].kind == ImportFileClass::Video || m_rows[row].kind == ImportFileClass::Audio);
}

bool CImportFileList::IsItemImage(int row)
{
    return InRange(row) && (m_rows[row].kind == ImportFileClass::Jpeg || m_rows[row].kind == ImportFileClass::Image ||
                            m_rows[row].kind == ImportFileClass::Raw);
}

bool CImportFileList::GetItemModificationTime(int row, FILETIME& time)
{
    if (!InRange(row))
        return false;
    time = m_rows[row].modified;
    return true;
}

void CImportFileList::SetItemModificationTime(int row, const FILETIME& time)
{
    // Changes only the time held in the row; the file on disk keeps its own.
    if (InRange(row))
        m_rows[row].modified = time;
}

bool CImportFileList::GetItemTargetName(int row, const std::u16string& templateText, int sequence, std::u16string& name)
{
    if (!InRange(row))
        return false;
    const std::u16string fileName = orquil::import::FileNameOf(m_rows[row].path);
    // Clips and sounds can keep their names, returned without the extension: "MVI_1.MOV" gives
    // "MVI_1". A name whose only dot comes first, such as ".mov", is kept whole. The template and
    // sequence are not used in this case.
    if (IsItemMedia(row) && m_session->keepMediaNames) {
        const std::size_t dot = fileName.rfind(u'.');
        name = dot == std::u16string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
        return true;
    }
    name = orquil::import::ExpandRenameTemplate(templateText, fileName, sequence, NameTokensFor(m_rows[row].path));
    return true;
}

// Copies the row's file first and then its companions under matching names. The result speaks for
// the main file alone: a companion that fails adds an error to the session, but the method still
// returns true.
bool CImportFileList::CopyItemTo(int row, std::u16string& target, const ImportCopyProgress& progress)
{
    // A copy whose source will be deleted must be on the disk first.
    if (!InRange(row) || !orquil::import::CopyFileExclusive(m_rows[row].path, target, progress, m_session->deleteSources))
        return false;
    // The companions take the copy's name; one that cannot be copied is reported, the file stays.
    const std::u16string folder = target.substr(0, target.rfind(u'/') + 1);
    const std::u16string name = orquil::import::FileNameOf(target);
    // Only companions that were copied may go with the source afterwards.
    std::erase_if(m_rows[row].companions, [&](const std::u16string& companion) {
        std::u16string companionName;
        if (SameFolderCompanionName(companion, IsItemRaw(row), name, true, companionName) != 0 &&
            orquil::import::CopyFileExclusive(companion, folder + companionName, {}, m_session->deleteSources))
            return false;
        m_session->AddError(orquil::import::FormatImportMessage(IDS_IMPORT_FILE_FAILED, {companion}));
        return true;
    });
    return true;
}

// Works in two passes: the first only collects paths, then the fetcher is stopped, and the second
// removes the files. One refusal does not end the run; the other files are still tried, and the
// result is false if anything was refused.
bool CImportFileList::DeleteItems(const std::vector<int>& rows)
{
    std::vector<std::u16string> paths;
    bool allGone = true;
    const auto refuse = [this, &allGone](const std::u16string& path) {
        m_session->AddError(orquil::import::FormatImportMessage(IDS_IMPORT_SOURCE_NOT_DELETED, {path}));
        allGone = false;
    };
    for (int row : rows) {
        if (!InRange(row))
            continue;
        const std::u16string& path = m_rows[row].path;
        // A read-only file is reported, and its companions and thumbnail are left in place with
        // it. A read-only companion of a deletable file is skipped without an error and does not
        // affect the result.
        if (orquil::import::IsReadOnly(path)) {
            refuse(path);
            continue;
        }
        paths.push_back(path);
        for (const std::u16string& companion : m_rows[row].companions)
            if (!orquil::import::IsReadOnly(companion))
                paths.push_back(companion);
        if (orquil::import::IsDcfImagePath(path)) {
            // For ".../IMG_1.JPG" this is ".../IMG_1.THM". It is added only if it is neither one
            // of the given rows nor already collected, because a second removal of the same path
            // would fail and be reported.
            const std::u16string thumbnail = path.substr(0, path.rfind(u'.')) + u".THM";
            std::error_code error;
            const bool listed = std::any_of(rows.begin(), rows.end(),
                                            [&](int other) { return InRange(other) && SameFile(m_rows[other].path, thumbnail); }) ||
                                std::any_of(paths.begin(), paths.end(), [&](const std::u16string& held) { return SameFile(held, thumbnail); });
            if (!listed && fs::is_regular_file(fs::path(thumbnail), error))
                paths.push_back(thumbnail);
        }
    }
    StopFetcher(8000);
    for (const std::u16string& path : paths) {
        std::error_code error;
        // remove also returns false without an error when the file no longer exists, so a file
        // that is already gone is reported as not deleted.
        if (!fs::remove(fs::path(path), error) || error)
            refuse(path);
    }
    return allGone;
}

CImportFileMetadata* CImportFileList::GetItemMetadata(int row)
{
    if (!InRange(row))
        return nullptr;
    // Looked up by file index and not by row, because hiding rows shifts the row numbers while
    // m_metadata stays as it was.
    const int file = m_rows[row].file;
    return file >= 0 && static_cast<std::size_t>(file) < m_metadata.size() ? m_metadata[file].get() : nullptr;
}

void CImportFileList::Notify(int code)
{
    // The hint lives on the stack, so an observer must not keep the pointer after this call.
    ImportListHint hint{code};
    NotifyObservers(&hint);
}

int CImportFileList::GetCheckedCount() const
{
    return static_cast<int>(std::count(m_checks.begin(), m_checks.end(), 1));
}

void CImportFileList::AfterUnchecking()
{
    // Callers run this after a possible ShowAll(true), so the count covers the rows as they stand
    // after the restore.
    if (GetCheckedCount() == 0 && m_nothingChecked)
        m_nothingChecked();
}

// Expects a valid row in checked-only mode. The file index is read before the erase, and both
// vectors lose the same position, so later rows move up by one.
void CImportFileList::HideRow(int row)
{
    const int file = m_rows[row].file;
    if (file >= 0 && static_cast<std::size_t>(file) < m_shown.size())
        m_shown[file] = 0;
    m_rows.erase(m_rows.begin() + row);
    m_checks.erase(m_checks.begin() + row);
}

void CImportFileList::SetItemChecked(int row, bool on)
{
    // Setting the state a row already has does nothing: no toggle is recorded, no pairing runs and
    // observers are not notified.
    if (!InRange(row) || static_cast<std::size_t>(row) >= m_checks.size() || IsItemChecked(row) == on)
        return;
    m_checkToggled = true;
    if (on) {
        m_checks[row] = 1;
        m_session->PairItems();
    } else {
        // Unpairing comes first, while the row number still refers to this item; HideRow would
        // give that number to the next row.
        m_session->UnpairItem(row);
        if (m_checkedOnly)
            HideRow(row);
        else
            m_checks[row] = 0;
        // An empty checked-only view is left at once. HideRow has cleared every m_shown entry by
        // then, so the full list returns with nothing checked.
        if (GetCheckedCount() == 0 && m_checkedOnly)
            ShowAll(true);
        AfterUnchecking();
    }
    Notify(1);
}

void CImportFileList::SetItemsChecked(const std::vector<int>& rows, bool on)
{
    m_checkToggled = true;
    if (on) {
        for (int row : rows)
            if (row >= 0 && static_cast<std::size_t>(row) < m_checks.size())
                m_checks[row] = 1;
        m_session->PairItems();
    } else {
        // Rows are handled from the highest down and without duplicates, since HideRow shifts
        // those above. For {2, 5, 2} row 5 goes first, then row 2; going upwards, hiding 2 would
        // turn row 5 into row 4, and the repeated 2 would hit a different file.
        std::vector<int> sorted(rows);
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
            if (!IsItemChecked(*it))
                continue;
            m_session->UnpairItem(*it);
            if (m_checkedOnly)
                HideRow(*it);
            else
                m_checks[*it] = 0;
        }
        if (GetCheckedCount() == 0 && m_checkedOnly)
            ShowAll(true);
        AfterUnchecking();
    }
    Notify(1);
}

void CImportFileList::CheckAll(bool on)
{
    m_checkToggled = true;
    if (m_checkedOnly) {
        if (on) {
            // Hidden files are appended behind the visible ones, so the view loses the listing
            // order until ShowAll(true) restores it. The list stays in checked-only mode.
            for (std::size_t file = 0; file < m_fullList.size(); ++file)
                if (!m_shown[file]) {
                    m_shown[file] = 1;
                    m_rows.push_back(m_fullList[file]);
                    m_checks.push_back(1);
                }
        } else {
            // Clearing the marks before the restore makes ShowAll bring back every row unchecked.
            std::fill(m_shown.begin(), m_shown.end(), 0);
            ShowAll(true);
            AfterUnchecking();
        }
    } else {
        std::fill(m_checks.begin(), m_checks.end(), on ? 1 : 0);
        if (!on)
            AfterUnchecking();
    }
    Notify(1);
    m_session->BuildRawJpegPairs();
}

void CImportFileList::ShowCheckedOnly()
{
    // A second call must not go on, or the filtered rows would replace the full list saved in
    // m_fullList.
    if (m_checkedOnly)
        return;
    // With four files of which 1 and 3 are checked, m_fullList keeps all four, m_shown becomes {0,
    // 1, 0, 1}, m_rows holds files 1 and 3, and m_checks is {1, 1}.
    m_fullList = m_rows;
    m_shown.assign(m_metadata.size(), 0);
    std::vector<Row> kept;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (IsItemChecked(static_cast<int>(row))) {
            if (m_rows[row].file >= 0 && static_cast<std::size_t>(m_rows[row].file) < m_shown.size())
                m_shown[m_rows[row].file] = 1;
            kept.push_back(m_rows[row]);
        }
    m_rows = std::move(kept);
    m_checks.assign(m_rows.size(), 1);
    m_checkedOnly = true;
}

// Leaves checked-only mode. Without restore the filtered rows become the whole list, and the
// hidden ones are dropped along with m_fullList.
void CImportFileList::ShowAll(bool restore)
{
    if (!m_checkedOnly)
        return;
    if (restore) {
        // Rows carry the times the run may have stored; the listing order comes back.
        m_rows = m_fullList;
        m_checks.assign(m_rows.size(), 0);
        for (std::size_t row = 0; row < m_rows.size(); ++row) {
            const int file = m_rows[row].file;
            // HideRow and CheckAll keep m_shown current, so it holds the marks to restore: if file
            // 3 of {0, 1, 0, 1} was hidden meanwhile, all four rows return with checks {0, 1, 0,
            // 0}.
            m_checks[row] = file >= 0 && static_cast<std::size_t>(file) < m_shown.size() ? m_shown[file] : 0;
        }
    }
    m_fullList.clear();
    m_shown.clear();
    m_checkedOnly = false;
}
