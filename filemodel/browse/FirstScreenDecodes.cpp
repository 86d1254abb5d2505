/*
 * Decodes a folder's first pictures on background threads and hands each result out at most once,
 * as a future. The first thread runs the chooser, fills the picture table and then makes helpers;
 * they all draw the next index under m_lock and decode outside it. Take claims a picture by path
 * under the same lock, so a picture is either begun here or left to the caller. One process-wide
 * slot holds the current set, and replacing or clearing it stops the previous one. Code that needs
 * both locks takes m_joinLock before m_lock.
 */
#include "filemodel/browse/FirstScreenDecodes.h"

#include "filemodel/EntryServices.h"
#include "filemodel/browse/BrowseParams.h"
#include "imageio/SaverPaths.h"
#include "imaging/OneThreadScope.h"
#include "metadata/CMetadataSorter.h"
#include "metadata/MetadataField.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace orquil::browse {

namespace {

// The lock guards just the pointer; the set it points to has locks of its own.
struct Installed {
    std::mutex lock;
    std::shared_ptr<FirstScreenDecodes> decodes;
};

Installed& InstalledDecodes()
{
    // Not deleted at exit, so no destructor stops a set that is still installed:
    // EndFirstScreenDecodes has to be called for that.
    static Installed* installed = new Installed;
    return *installed;
}

// The file's size and last change, to tell a file changed since its decode began.
std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> StampOf(const std::u16string& path)
{
    std::error_code sizeError;
    std::error_code timeError;
    const std::filesystem::path native = orquil::saving::NativePath(path);
    const std::uintmax_t size = std::filesystem::file_size(native, sizeError);
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(native, timeError);
    // A half-read stamp counts as none, and Take refuses a decode without one.
    if (sizeError || timeError)
        return std::nullopt;
    return std::make_pair(size, time);
}

std::exception_ptr StoppedBeforeItsEnd()
{
    return std::make_exception_ptr(std::runtime_error("first-screen decode stopped"));
}

} // namespace

int FirstScreenDecodeWidth(unsigned hardwareThreads)
{
    // Of 8 threads 5 are used; 32 would give 21 but are capped at 15; 0 or 1 give 1. The inner max
    // keeps the upper bound from falling below the lower, which clamp does not allow.
    const long long twoThirds = static_cast<long long>(hardwareThreads) * 2 / 3;
    return static_cast<int>(std::clamp<long long>(twoThirds, 1, std::max(1, DecodeAheadWidth(hardwareThreads))));
}

FirstScreenDecodes::FirstScreenDecodes(ListDecodeForm form, int threads) : m_form(form), m_threads(std::max(1, threads))
{
}

FirstScreenDecodes::~FirstScreenDecodes()
{
    Stop();
}

bool FirstScreenDecodes::Start(Chooser choose)
{
    // Held until m_first is assigned, so that a concurrent Stop cannot look at the thread object
    // halfway.
    std::lock_guard join(m_joinLock);
    {
        std::lock_guard lock(m_lock);
        if (m_started || m_stop.IsCancelled())
            return false;
        // Stays set when the thread cannot be made, so a later Start answers false too.
        m_started = true;
    }
    // Only the first thread is made here and it makes the others: making each of them held the
    // interface thread, which builds the window meanwhile, for a further while.
    try {
        m_first = std::thread([this, choose] { Run(true, choose); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void FirstScreenDecodes::Run(bool chooses, Chooser choose)
{
    bool anyChosen = false;
    if (chooses) {
        std::vector<std::u16string> paths;
        try {
            // Runs without m_lock, so a Take meanwhile does not wait for the folder to be listed;
            // it just finds nothing yet.
            paths = choose ? choose() : std::vector<std::u16string>();
        } catch (const std::exception&) {
            paths.clear();
        }
        std::lock_guard lock(m_lock);
        if (!m_stop.IsCancelled()) {
            // The table is filled in this one locked step and does not grow afterwards. The
            // threads rely on that: they keep a pointer to a promise in it after letting go of the
            // lock.
            m_pictures.reserve(paths.size());
            for (std::u16string& path : paths) {
                if (m_waiting.count(path) != 0)
                    continue;
                // The key is copied before the path is moved into the table, and the size before
                // the append is the new picture's index.
                m_waiting.emplace(path, m_pictures.size());
                Chosen& chosen = m_pictures.emplace_back(Chosen{std::move(path), {}, {}, false});
                chosen.future = chosen.result.get_future();
            }
        }
        anyChosen = !m_pictures.empty();
    }
    // The chosen pictures are known: each helper begins on them as soon as it is made.
    if (anyChosen) {
        // Counts from 1 because this thread decodes as well.
        for (int i = 1; i < m_threads; ++i) {
            if (m_stop.IsCancelled())
                break;
            try {
                m_helpers.emplace_back([this] { Run(false, Chooser()); });
            } catch (const std::system_error&) {
                // The threads made so far carry on with the work.
                break;
            }
        }
    }
    // Several pictures decode at once: each keeps its pixel loops to its own thread.
    const OneThreadScope oneThread;
    for (;;) {
        std::u16string path;
        std::promise<DecodedPicture>* result = nullptr;
        {
            std::lock_guard lock(m_lock);
            // Everything below m_next has begun or been skipped; nothing from m_next on has begun.
            while (m_next < m_pictures.size() && m_pictures[m_next].leftToTheWalk)
                ++m_next;
            if (m_next >= m_pictures.size() || m_stop.IsCancelled())
                return;
            Chosen& chosen = m_pictures[m_next++];
            path = chosen.path;
            result = &chosen.result;
            // Taken before the file is read: a write during the decode then shows as a changed
            // stamp in Take.
            chosen.stamp = StampOf(path);
        }
        DecodedPicture decoded = DecodeListPicture(path, m_form, true, nullptr, &m_stop);
        // A cancelled decode may be cut short, so its result is replaced by an exception, on which
        // the walk's DecodeAhead decodes the picture itself.
        if (m_stop.IsCancelled())
            result->set_exception(StoppedBeforeItsEnd());
        else
            result->set_value(std::move(decoded));
    }
}

std::optional<std::future<DecodedPicture>> FirstScreenDecodes::Take(const std::u16string& path, ListDecodeForm form)
{
    std::lock_guard lock(m_lock);
    // Returns before the entry is erased, so asking in another form does not use the picture up.
    if (form != m_form || m_stop.IsCancelled())
        return std::nullopt;
    const auto found = m_waiting.find(path);
    if (found == m_waiting.end())
        return std::nullopt;
    const std::size_t place = found->second;
    // Erased whatever follows, so a second request for the path finds nothing.
    m_waiting.erase(found);
    Chosen& chosen = m_pictures[place];
    // With m_next at 3, a picture at place 5 has not begun: it is marked here, and Run steps over
    // it on reaching 5.
    if (place >= m_next) {
        chosen.leftToTheWalk = true;
        return std::nullopt;
    }
    // A file written since (a copy still coming in) is decoded again as it is now.
    if (!chosen.stamp || StampOf(path) != chosen.stamp)
        return std::nullopt;
    ++m_taken;
    // The decode may still be running; the caller waits on the future after m_lock is released.
    return std::move(chosen.future);
}

void FirstScreenDecodes::Stop()
{
    // Cancelled before waiting, so that running decodes can end early. m_lock must not be held
    // during the joins, because Run needs it to finish.
    m_stop.Cancel();
    std::lock_guard join(m_joinLock);
    // The first thread first: it alone makes helpers, and makes none once it has ended.
    if (m_first.joinable())
        m_first.join();
    for (std::thread& helper : m_helpers)
        helper.join();
    m_helpers.clear();
    // Only begun decodes were handed out, and each has its answer now; the rest never begin.
    std::lock_guard lock(m_lock);
    m_waiting.clear();
}

int FirstScreenDecodes::TakenCount() const
{
    std::lock_guard lock(m_lock);
    return m_taken;
}

int FirstScreenDecodes::BegunCount() const
{
    std::lock_guard lock(m_lock);
    int begun = 0;
    // With m_next at 4 and one of those four left to the walk, the answer is 3.
    for (std::size_t i = 0; i < m_next; ++i)
        begun += m_pictures[i].leftToTheWalk ? 0 : 1;
    return begun;
}

std::vector<std::u16string> FirstPicturesOfFolder(const std::u16string& folder, std::size_t count)
{
    namespace fs = std::filesystem;
    struct Named {
        std::u16string name;
        fs::path path;
    };
    std::vector<Named> files;
    std::error_code error;
    // Take compares path text exactly, so a request spelled differently from this normalized form
    // finds nothing.
    const fs::path root = fs::path(orquil::text::Utf16ToUtf8(folder)).lexically_normal();
    // An unreadable folder gives an empty list; an error partway ends the listing and keeps the
    // names read so far.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::u16string name = orquil::text::Utf8ToUtf16(it->path().filename().string());
        if (!name.empty() && name.front() != u'.')
            files.push_back({std::move(name), it->path()});
    }
    const SortRule byName(kSortKeyFileName, 0, 0, 0, 1, 1, 1, kFieldTypeString, 0);
    // The whole folder is sorted before count applies, since directory order is unspecified; the
    // format checks below then stop once enough pictures are found.
    std::sort(files.begin(), files.end(), [&](const Named& a, const Named& b) {
        return CMetadataSorter::CompareNames(a.name, b.name, byName) < 0;
    });
    IAssetFormatHost& formats = ThePlugInFormatHost();
    std::vector<std::u16string> paths;
    for (const auto& [name, path] : files) {
        if (paths.size() >= count)
            break;
        const std::u16string extension = orquil::saving::ExtensionOf(name);
        const std::uint32_t format = formats.CheckFileExtension(name);
        std::uint32_t flags = 0;
        // As the walk decodes ahead: a picture (format 2 and up) that is written as well as read,
        // no camera format (flag 0x20) and no TIFF.
        if (format < 2 || (formats.GetFormatFlags(format, flags) && (flags & 0x20) != 0) ||
            !formats.HasEncoderForExtension(extension) || orquil::text::EqualsNoCase(extension, u"tif") ||
            orquil::text::EqualsNoCase(extension, u"tiff"))
            continue;
        paths.push_back(orquil::text::Utf8ToUtf16(path.string()));
    }
    return paths;
}

void InstallFirstScreenDecodes(std::shared_ptr<FirstScreenDecodes> decodes)
{
    std::shared_ptr<FirstScreenDecodes> previous;
    {
        Installed& installed = InstalledDecodes();
        std::lock_guard lock(installed.lock);
        // Just the swap happens under the lock. Stop waits for threads, and would otherwise block
        // each TakeFirstScreenDecode meanwhile.
        previous = std::exchange(installed.decodes, std::move(decodes));
    }
    if (previous)
        previous->Stop();
}

std::optional<std::future<DecodedPicture>> TakeFirstScreenDecode(const std::u16string& path, ListDecodeForm form)
{
    std::shared_ptr<FirstScreenDecodes> decodes;
    {
        Installed& installed = InstalledDecodes();
        std::lock_guard lock(installed.lock);
        // The copied pointer keeps the set alive through Take even if it is uninstalled meanwhile;
        // once stopped, it answers none.
        decodes = installed.decodes;
    }
    return decodes ? decodes->Take(path, form) : std::nullopt;
}

void EndFirstScreenDecodes()
{
    InstallFirstScreenDecodes(nullptr);
}

} // namespace orquil::browse
