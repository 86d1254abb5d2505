#pragma once
// What Done in Develop mode keeps of the developed picture. A file the program writes in its own
// format is rewritten with the result, its untouched copy kept in the originals folder with the
// settings in force; any other file (camera RAW) keeps its settings beside it and only gets its
// processed preview and thumbnail written again.

#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class DeltaTimer;
class ISaverDataManager;
class ISaverEntry;
class MD_MetadataList;

namespace orquil::viewer {

/// Render flags of the developed picture.
inline constexpr int kRenderForOwnFormat = 0x4;
inline constexpr int kRenderPreviewAlways = 0x8;
/// Added for a second try when the first render of a file in its own format came back empty.
inline constexpr int kRenderRetry = 0x10;

/// 4 for a file written in its own format; otherwise 8 with "AlwaysGenerateRIPs", else 0.
int DevelopRenderFlags(bool canEncode, bool alwaysGeneratePreviews);

/// The thumbnail box of "ThumbWidth" and "ThumbAspect": (w × (2 − a), w) above 1, else (w, w × a).
SIZE DevelopThumbnailBox(int thumbWidth, double aspect);

/// Renders the developed picture of the session.
class IDevelopResultRenderer {
public:
    virtual ~IDevelopResultRenderer() = default;
    /// The developed picture, null when none could be made; reduced tells whether it is smaller
    /// than the full render.
    virtual CDIBPtr Render(int flags, bool& reduced) = 0;
    /// The developed picture's full size; zero parts when it is not known.
    virtual SIZE GetFullSize() = 0;
};

/// Where the settings and the result go.
class IDevelopResultStore {
public:
    virtual ~IDevelopResultStore() = default;
    /// Stores the settings with the file (XMP, sidecar or the kept original's sidecar).
    virtual bool StoreSettings(const DirEntryRefCountPtr& entry, const std::u16string& settings) = 0;
    /// Writes the result with its thumbnail: for a file in its own format a replacement waiting
    /// for CommitResult, otherwise the processed preview. previewPath names what was written.
    virtual bool WriteResult(const CDIBPtr& result, const std::u16string& settings, const DirEntryRefCountPtr& entry,
                             SIZE thumbBox, int maxDisplayThumb, bool reduced, std::u16string& previewPath) = 0;
    /// Puts the written replacement in the file's place, keeping the file's first original.
    virtual bool CommitResult(const DirEntryRefCountPtr& entry, const std::u16string& previewPath,
                              const std::u16string& settings) = 0;
};

/// The data manager given, or a plain file-system one for a frame without the family's.
ISaverDataManager* SaverDataOr(ISaverDataManager* data);
/// The saver's view of an entry in that data manager.
std::shared_ptr<ISaverEntry> SaverEntryFor(const DirEntryRefCountPtr& entry, ISaverDataManager* data);

/// Puts the profile file at path into the list as its colour profile, in place of any it held;
/// false, with the list as it was, when the file gives no bytes.
bool AttachColourProfile(MD_MetadataList* list, const std::u16string& path);

/// The store of the program: the entry's develop settings and the developed-image saver of the
/// data manager given (a plain file-system one when null).
class CDevelopResultStore final : public IDevelopResultStore {
public:
    explicit CDevelopResultStore(ISaverDataManager* data);
    bool StoreSettings(const DirEntryRefCountPtr& entry, const std::u16string& settings) override;
    bool WriteResult(const CDIBPtr& result, const std::u16string& settings, const DirEntryRefCountPtr& entry,
                     SIZE thumbBox, int maxDisplayThumb, bool reduced, std::u16string& previewPath) override;
    bool CommitResult(const DirEntryRefCountPtr& entry, const std::u16string& previewPath,
                      const std::u16string& settings) override;

private:
    ISaverDataManager* m_data;
};

struct DevelopRunInput {
    DirEntryRefCountPtr entry;
    std::u16string settings;
    /// The session reports changed settings and saving them is allowed.
    bool storeSettings = false;
    bool canEncode = false;
    bool alwaysGeneratePreviews = true;
    /// The thumbnail box for a file in its own format; the View image window for any other.
    SIZE thumbBox{};
    SIZE viewBox{};
    int maxDisplayThumb = 320;
    /// The run's stopwatch: a lap is logged after the settings, the render and the write.
    DeltaTimer* stopwatch = nullptr;
};

struct DevelopRunResult {
    /// The settings could not be stored: message 22124, nothing further written.
    bool settingsFailed = false;
    /// The result was written (and, for a file in its own format, put in its place).
    bool succeeded = false;
    int renderFlags = 0;
    bool reduced = false;
    CDIBPtr result;
    std::u16string previewPath;
    /// The entry's preview is to be made again in the background after the session.
    bool queueRegeneration = false;
};

/// Stores the settings, renders and writes the result, as Done in Develop mode does.
DevelopRunResult CompleteDevelopRun(const DevelopRunInput& input, IDevelopResultRenderer& renderer,
                                    IDevelopResultStore& store);

/// The entries whose previews are made again when the session ends, each once.
class DevelopTouchedEntries {
public:
    void Add(const DirEntryRefCountPtr& entry);
    bool Contains(const DirEntryRefCountPtr& entry) const;
    bool Empty() const { return m_entries.empty(); }
    std::vector<DirEntryRefCountPtr> Take();

private:
    std::vector<DirEntryRefCountPtr> m_entries;
};

} // namespace orquil::viewer
