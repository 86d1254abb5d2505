/*
 * Keeps the state that the thread of the run and the windows share. The list, the cancel flag, the
 * task and the collected results each sit behind a mutex of their own, while the progress figures
 * are atomics. Getters of results hand out copies, so a caller never walks a container that
 * another thread is filling. Observers are notified with no lock held here, which lets them call
 * straight back into the session. Pairs are found by comparing paths without extension and are
 * stored from the RAW to the JPEG.
 */
#include "import/CImportSession.h"

#include "filemodel/tasks/CBackgroundTask.h"
#include "platform/base/TimeConv.h"

#include <unordered_map>

namespace {

std::u16string SessionBaseName(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    // A leading dot is part of the name: ".thumb" stays whole, while "IMG_1.edit.JPG" becomes
    // "IMG_1.edit".
    if (dot != std::u16string::npos && dot > 0)
        name.resize(dot);
    return name;
}

/// Folder and base name: partners share both (a pair never spans two folders).
std::u16string SessionPairKey(const std::u16string& path)
{
    // "/card/A/IMG_1.CR2" and "/card/A/IMG_1.JPG" both give "/card/A/IMG_1". Letter case counts
    // here.
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    return folder + SessionBaseName(path);
}

} // namespace

CImportSession::CImportSession(std::u16string source, std::uint32_t kind) : sourcePath(std::move(source)), sourceKind(kind)
{
    GetLocalTime(&fixedDate);
}

CImportSession::~CImportSession() = default;

void CImportSession::SetFileList(std::unique_ptr<IImportItems> items)
{
    std::lock_guard lock(m_listLock);
    m_items = std::move(items);
}

// The lock covers only the reading of the pointer. SetFileList destroys the previous list, so it
// must not run while someone still uses it.
IImportItems* CImportSession::GetFileList()
{
    std::lock_guard lock(m_listLock);
    return m_items.get();
}

bool CImportSession::IsCancelled() const
{
    std::lock_guard lock(m_cancelLock);
    return m_cancelled;
}

void CImportSession::Cancel()
{
    std::lock_guard lock(m_cancelLock);
    m_cancelled = true;
}

void CImportSession::AddError(const std::u16string& text)
{
    std::lock_guard lock(m_lock);
    m_errors.push_back(text);
}

std::vector<std::u16string> CImportSession::GetErrors() const
{
    std::lock_guard lock(m_lock);
    return m_errors;
}

void CImportSession::SetProgress(std::uint64_t done, std::uint64_t total)
{
    m_total = total;
    // A done of 120 against a total of 100 is stored as 100.
    m_done = done < total ? done : total;
    ImportHint hint;
    hint.code = ImportProgress;
    hint.done = m_done.load();
    hint.total = total;
    NotifyObservers(&hint);
}

void CImportSession::NotifyItemStarted(int row)
{
    ImportHint hint;
    hint.code = ImportItemStarted;
    hint.row = row;
    NotifyObservers(&hint);
}

void CImportSession::SetComplete()
{
    // Set before the notice, so an observer that asks IsComplete gets true.
    m_complete = true;
    ImportHint hint;
    hint.code = ImportComplete;
    NotifyObservers(&hint);
}

void CImportSession::SetCurrentItem(int row)
{
    // The path is fetched before m_lock is taken, so the list is not called under it. Text is kept
    // rather than the row, because the run may give the row another path later.
    IImportItems* items = GetFileList();
    std::u16string path = items ? items->GetItemPath(row) : std::u16string();
    std::lock_guard lock(m_lock);
    m_current = std::move(path);
}

std::u16string CImportSession::GetCurrentPath() const
{
    std::lock_guard lock(m_lock);
    return m_current;
}

void CImportSession::AddImportedEntry(const std::u16string& path)
{
    std::lock_guard lock(m_lock);
    m_imported.push_back(path);
}

std::vector<std::u16string> CImportSession::GetImportedEntries() const
{
    std::lock_guard lock(m_lock);
    return m_imported;
}

std::size_t CImportSession::GetImportedCount() const
{
    std::lock_guard lock(m_lock);
    return m_imported.size();
}

std::u16string CImportSession::GetLastImportedEntry() const
{
    std::lock_guard lock(m_lock);
    return m_imported.empty() ? std::u16string() : m_imported.back();
}

void CImportSession::AddImportedFolder(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
    std::lock_guard lock(m_lock);
    for (const std::u16string& known : m_folders)
        if (known == folder)
            return;
    m_folders.push_back(folder);
}

std::vector<std::u16string> CImportSession::GetImportedFolders() const
{
    std::lock_guard lock(m_lock);
    return m_folders;
}

// Pairs every listed file, checked or not. RAW and media rows go to one side and JPEGs to the
// other, then both are joined by key, so the partners may stand in either order.
void CImportSession::BuildRawJpegPairs()
{
    IImportItems* items = GetFileList();
    if (items == nullptr)
        return;
    std::unordered_map<std::u16string, std::u16string> raws;
    std::vector<std::pair<std::u16string, std::u16string>> jpegs; // in list order
    std::unordered_map<std::u16string, bool> jpegSeen;
    const int count = items->GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (IsCancelled())
            return; // a stopped walk adds nothing
        const std::u16string path = items->GetItemPath(row);
        const std::u16string key = SessionPairKey(path);
        if (items->IsItemRaw(row) || items->IsItemMedia(row))
            raws.emplace(key, path);
        else if (items->IsItemJpeg(row) && jpegSeen.emplace(key, true).second)
            jpegs.emplace_back(key, path);
    }
    std::lock_guard lock(m_lock);
    for (const auto& [key, jpegPath] : jpegs) {
        const auto raw = raws.find(key);
        if (raw != raws.end())
            m_pairs.emplace(raw->second, jpegPath);
    }
}

// Looks at checked RAW and JPEG rows alone, in one walk: the first row of a key is remembered, and
// a later one with the same key is paired with it.
void CImportSession::PairItems()
{
    IImportItems* items = GetFileList();
    if (items == nullptr)
        return;
    std::unordered_map<std::u16string, int> firstRow;
    std::vector<std::pair<std::u16string, std::u16string>> found;
    const int count = items->GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (!items->IsItemChecked(row))
            continue;
        const bool raw = items->IsItemRaw(row);
        if (!raw && !items->IsItemJpeg(row))
            continue;
        const auto [it, added] = firstRow.emplace(SessionPairKey(items->GetItemPath(row)), row);
        if (added)
            continue;
        const int earlier = it->second;
        // m_pairs is keyed by the RAW path. With the JPEG in row 3 and the RAW in row 4, the later
        // row has to go first.
        if (items->IsItemRaw(earlier))
            found.emplace_back(items->GetItemPath(earlier), items->GetItemPath(row));
        else
            found.emplace_back(items->GetItemPath(row), items->GetItemPath(earlier));
    }
    std::lock_guard lock(m_lock);
    for (auto& [raw, jpeg] : found)
        m_pairs.emplace(std::move(raw), std::move(jpeg));
}

void CImportSession::UnpairItem(int row)
{
    IImportItems* items = GetFileList();
    if (items == nullptr)
        return;
    const std::u16string path = items->GetItemPath(row);
    const bool raw = items->IsItemRaw(row);
    std::lock_guard lock(m_lock);
    if (raw) {
        m_pairs.erase(path);
        return;
    }
    // The JPEG is the mapped side, so it takes a search through the map. Returning right after
    // erase matters, as the iterator is dead by then.
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it)
        if (it->second == path) {
            m_pairs.erase(it);
            return;
        }
}

bool CImportSession::FindPairByJpeg(const std::u16string& jpegPath, std::u16string* rawPath) const
{
    std::lock_guard lock(m_lock);
    for (const auto& [raw, jpeg] : m_pairs)
        if (jpeg == jpegPath) {
            if (rawPath)
                *rawPath = raw;
            return true;
        }
    return false;
}

bool CImportSession::FindPairByRaw(const std::u16string& rawPath, std::u16string* jpegPath) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_pairs.find(rawPath);
    if (it == m_pairs.end())
        return false;
    if (jpegPath)
        *jpegPath = it->second;
    return true;
}

std::map<std::u16string, std::u16string> CImportSession::GetPairs() const
{
    std::lock_guard lock(m_lock);
    return m_pairs;
}

void CImportSession::SetBackgroundTask(CBackgroundTask* task)
{
    std::lock_guard lock(m_taskLock);
    m_task = task;
}

bool CImportSession::HasBackgroundTask() const
{
    std::lock_guard lock(m_taskLock);
    return m_task != nullptr;
}

void CImportSession::PauseJob()
{
    std::lock_guard lock(m_taskLock);
    m_paused = true;
    // The task is called under m_taskLock: SetBackgroundTask(nullptr) waits for the call to end,
    // and afterwards no pause or resume can reach the old task.
    if (m_task)
        m_task->Pause();
}

void CImportSession::ResumeJob()
{
    std::lock_guard lock(m_taskLock);
    m_paused = false;
    if (m_task)
        m_task->Resume();
}

void CImportSession::SetStatusWindowShower(std::function<void()> show)
{
    std::lock_guard lock(m_taskLock);
    m_showStatusWindow = std::move(show);
}

void CImportSession::ShowStatusWindow()
{
    std::function<void()> show;
    {
        std::lock_guard lock(m_taskLock);
        // Called from a copy outside the lock, since the shower may itself ask for
        // HasBackgroundTask and the mutex cannot be taken twice.
        show = m_showStatusWindow;
    }
    if (show) {
        show();
        statusWindowShown = true;
    }
}
