/*
 * Gives the import tests their files on disk, a recording host and observer, and a polling wait.
 * Both recorders can be called on an import thread, so they append under a mutex and release it
 * before running a test's callback. The host's vectors are public and read without that lock, so
 * tests look at them once the run is over.
 */
#include "ImportTestSupport.h"

#include "import/CImportFileList.h"
#include "import/ImportNaming.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <fstream>

namespace fs = std::filesystem;

namespace orquil::test {

// Uses the error_code overloads, so a folder that was never created yields an empty set and no
// exception; tests rely on that to show that nothing was copied. Folders themselves are not
// listed, and a nested file appears as JPEG/z.JPG.
std::set<std::string> FilesBelow(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            names.insert(std::filesystem::relative(it->path(), folder).string());
    return names;
}

bool HasError(const CImportSession& session, std::u16string_view part)
{
    for (const std::u16string& error : session.GetErrors())
        if (error.find(part) != std::u16string::npos)
            return true;
    return false;
}

std::u16string U16Path(const fs::path& path)
{
    std::u16string text = path.u16string();
    // Cuts trailing slashes, so /x/in/ becomes /x/in; the size check keeps the root / from
    // becoming empty.
    while (text.size() > 1 && text.back() == u'/')
        text.pop_back();
    return text;
}

void WriteBytes(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    // The letters a to w repeat every 23 bytes, a period that does not divide the usual block
    // sizes, so shifted blocks differ too. Size 0 leaves an empty file.
    for (std::size_t i = 0; i < size; ++i)
        out.put(static_cast<char>('a' + i % 23));
    out.close();
    // Set after the close, because a later write would move the time back to the present.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
}

void LoadImportStrings()
{
    static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    (void)loaded;
}

// The folder is emptied on construction, so leftovers of an interrupted run do no harm, but two
// live objects must not share a name.
ScratchFolder::ScratchFolder(const char* name) : m_path(TestHome() / "import-scratch" / name)
{
    std::error_code error;
    fs::remove_all(m_path, error);
    fs::create_directories(m_path);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    // Owner rights come back before the removal, since tests leave read-only files behind. The
    // error_code overloads keep exceptions out of the destructor.
    for (auto it = fs::recursive_directory_iterator(m_path, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
}

void RecordingHost::ExcludeFromCatalogue(const std::u16string& folder)
{
    std::lock_guard guard(lock);
    excluded.push_back(folder);
}

namespace {
// Joins the texts in the order of Values(): A and B give A;B, and a single text stays without a
// separator.
std::u16string Joined(const CImportFileMetadata& record)
{
    std::u16string text;
    for (const auto& value : record.Values()) {
        if (!text.empty())
            text += u";";
        text += value.text;
    }
    return text;
}
} // namespace

void RecordingHost::ApplyFileMetadata(const std::u16string& path, const CImportFileMetadata& record, int)
{
    std::lock_guard guard(lock);
    fileMetadata.emplace_back(orquil::import::FileNameOf(path), Joined(record));
}

void RecordingHost::CatalogueFile(const std::u16string& path)
{
    {
        // The lock ends with this block. The mutex is not recursive, so a callback that led back
        // into the host would otherwise deadlock.
        std::lock_guard guard(lock);
        catalogued.push_back(path);
    }
    if (onCatalogue)
        onCatalogue(path);
}

int RecordingHost::ReadOrientation(const std::u16string& path)
{
    std::lock_guard guard(lock);
    const auto it = orientations.find(orquil::import::FileNameOf(path));
    // A file the test did not list reports 0.
    return it == orientations.end() ? 0 : it->second;
}

bool RecordingHost::RotateFile(const std::u16string& path, int angle)
{
    std::lock_guard guard(lock);
    rotated.emplace_back(orquil::import::FileNameOf(path), angle);
    return true;
}

void RecordingHost::ApplyCatalogueMetadata(const std::u16string& path, const CImportFileMetadata& record)
{
    std::lock_guard guard(lock);
    catalogueMetadata.emplace_back(orquil::import::FileNameOf(path), Joined(record));
}

void RecordingHost::SetCatalogueDate(const std::u16string& path, const FILETIME& time, bool toLocal)
{
    std::lock_guard guard(lock);
    dated.emplace_back(path, toLocal);
    dates.push_back(time);
}

// The hint arrives untyped, so the constructor's flag has to match the observed object; the wrong
// flag would read one struct as the other. The callback runs after the lock is released and may
// therefore call Hints or Count.
bool HintRecorder::Update(Observable*, void* hint)
{
    ImportHint record;
    if (m_fileListHints)
        record.code = static_cast<const ImportListHint*>(hint)->code;
    else
        record = *static_cast<const ImportHint*>(hint);
    {
        std::lock_guard guard(m_lock);
        m_hints.push_back(record);
    }
    if (onHint)
        onHint(record);
    return true;
}

std::vector<ImportHint> HintRecorder::Hints()
{
    std::lock_guard guard(m_lock);
    return m_hints;
}

int HintRecorder::Count(int code)
{
    std::lock_guard guard(m_lock);
    int count = 0;
    for (const ImportHint& hint : m_hints)
        count += hint.code == code ? 1 : 0;
    return count;
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        // Asks once more after the limit, so a condition that came true during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() > end)
            return done();
        // Handles events queued for this thread while it waits; without an application object the
        // loop only sleeps.
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace orquil::test
