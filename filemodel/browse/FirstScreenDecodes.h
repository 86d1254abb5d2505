#pragma once
// Pictures decoded for the file list off the scan's walk: the one decode both the walk's decodes
// ahead and a start's first screen make, and the first screen's decodes themselves.
//
// A start on a folder builds its window for some tens of milliseconds before the list knows its
// rows and the scan begins; only then would the first pictures be decoded. Where every picture of
// the folder will be decoded anyway (a catalogue made by this start knows none of them), the
// folder's first pictures are decoded from the start instead, on fewer threads than the cores
// (the window is built meanwhile), and the scan's walk takes each decode as it comes to it.

#include "filemodel/browse/BrowseServices.h"
#include "filemodel/folders/FolderServices.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orquil::browse {

/// The form a picture is decoded in for the list: the thumbnail box, and whether the quick form
/// (an embedded preview where large enough) is wanted and allowed.
struct ListDecodeForm {
    int width = 0;
    int height = 0;
    bool quick = false;
    bool quickAllowed = false;
    friend bool operator==(const ListDecodeForm&, const ListDecodeForm&) = default;
};

/// One picture decoded for the list.
struct DecodedPicture {
    std::unique_ptr<Image> image;
    bool decoded = false;
    bool error = false;
    int mode = 0;
    std::uint32_t refine = 0;
    /// The list thumbnail fitted to the box (null when not made) and the store's bytes of it
    /// (empty when the store encodes it as it stores it).
    CDIBPtr list;
    std::vector<std::uint8_t> listBytes;
};

/// Decodes the picture at the path in the form; fitList: its list thumbnail is fitted too, and
/// encoded when an encoder is given. The job cuts the decode short when cancelled (none: never).
DecodedPicture DecodeListPicture(const std::u16string& path, ListDecodeForm form, bool fitList,
                                 const IListThumbnailStore::ThumbnailEncoder* encoder, const BrowseJob* job);

/// The threads a start's first-screen decodes take: two of every three cores, at least one and at
/// most as many as the walk's decodes ahead. The window is built meanwhile on the interface
/// thread, and the catalogue opens and the plug-ins are scanned on threads of their own: on every
/// core the decodes slowed the window's build more than they gained.
int FirstScreenDecodeWidth(unsigned hardwareThreads);

/// A start's first screen: the pictures at the paths decoded in their order, in one form, on
/// threads of their own, each kept until a walk takes it. A picture whose decode has not begun by
/// the time a walk comes to it is left to the walk, which decodes on all its threads.
class FirstScreenDecodes {
public:
    /// What chooses the pictures, run on the first of the threads (an empty list decodes nothing).
    using Chooser = std::function<std::vector<std::u16string>()>;

    FirstScreenDecodes(ListDecodeForm form, int threads);
    /// Stops.
    ~FirstScreenDecodes();
    FirstScreenDecodes(const FirstScreenDecodes&) = delete;
    FirstScreenDecodes& operator=(const FirstScreenDecodes&) = delete;

    /// Starts the threads, once; false when none could be made.
    bool Start(Chooser choose);
    /// The decode of the picture at the path, to be waited for by the caller; none when it was
    /// not chosen, is taken already, was made in another form, has not begun (it then never
    /// begins) or its file has changed since it began. A decode stopped before its end answers
    /// with an exception.
    std::optional<std::future<DecodedPicture>> Take(const std::u16string& path, ListDecodeForm form);
    /// Drops what no walk took: no further decode begins, those under way are cut short and
    /// waited for. Idempotent.
    void Stop();
    /// How many decodes were taken, and how many have begun.
    int TakenCount() const;
    int BegunCount() const;

private:
    struct Chosen {
        std::u16string path;
        std::promise<DecodedPicture> result;
        std::future<DecodedPicture> future;
        bool leftToTheWalk = false;
        /// The file's size and time as its decode began (none: it could not be read).
        std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> stamp;
    };
    void Run(bool chooses, Chooser choose);

    const ListDecodeForm m_form;
    const int m_threads;
    BrowseJob m_stop;
    mutable std::mutex m_lock;
    bool m_started = false;
    std::vector<Chosen> m_pictures;
    std::size_t m_next = 0;
    std::map<std::u16string, std::size_t> m_waiting; // untaken, by path: their place in m_pictures
    int m_taken = 0;
    std::mutex m_joinLock;
    std::thread m_first;                // made by Start
    std::vector<std::thread> m_helpers; // the others, made by the first
};

/// The pictures of the folder that a list of it shows first, by name (numbers in their order) and
/// without hidden files, whose thumbnails a scan decodes ahead: files of a format that a plug-in
/// reads and writes, camera formats and TIFF left out; at most count of them.
std::vector<std::u16string> FirstPicturesOfFolder(const std::u16string& folder, std::size_t count);

/// The process's first-screen decodes, which every full scan's walk asks; one at a time.
void InstallFirstScreenDecodes(std::shared_ptr<FirstScreenDecodes> decodes);
/// Takes the installed decodes' picture (see FirstScreenDecodes::Take); none when none are installed.
std::optional<std::future<DecodedPicture>> TakeFirstScreenDecode(const std::u16string& path, ListDecodeForm form);
/// Stops and uninstalls the installed decodes: a full scan's end, and the program's before its
/// decoders go.
void EndFirstScreenDecodes();

} // namespace orquil::browse
