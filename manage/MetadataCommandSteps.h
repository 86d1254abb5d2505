#pragma once
// The per-item decisions of the Manage frame's metadata, develop-settings, rotation and
// auto-exposure commands, apart from the frame so that each rule can be checked on its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::browser {

/// One line of a processing error log: operation, reason and detail strings, and the file.
struct ProcessingLogLine {
    std::uint32_t operation = 0;
    std::uint32_t reason = 0;
    std::uint32_t detail = 0;
    std::u16string path;
    bool operator==(const ProcessingLogLine&) const = default;
};
using ProcessingLog = std::vector<ProcessingLogLine>;

inline constexpr std::uint32_t kOperationString = 3137;

// ---- Remove metadata ----
struct RemoveMetadataChoice {
    bool exifAndIptc = true;   ///< box 22481
    bool programXmp = true;    ///< box 22482
    bool fromCatalogue = true; ///< box 22503, only with programXmp
};

/// What the removal does to one item besides rewriting its file.
class IMetadataRemovalItem {
public:
    virtual ~IMetadataRemovalItem() = default;
    virtual std::u16string Path() = 0;
    virtual void ResetFileInfo() = 0;
    virtual void DropCachedMetadata() = 0;
    /// Caption, rating, notes, author, catalogue date, label and tag.
    virtual void ClearCatalogueFields() = 0;
    virtual void SaveRecord(bool afterExifRemoval) = 0;
    virtual void SetEmbedPending(bool pending) = 0;
};

/// Rewrites a file without the chosen parts: 1 on success.
using MetadataRewriter = std::function<int(const std::u16string& path, bool exifAndIptc, bool programXmp)>;

/// The removal loop: a file that cannot be rewritten gets a log line and keeps all of its
/// catalogue data. Answers the items processed, for which the caller then drops keywords and
/// categories (when asked) before their embed flags are set here through finish.
std::vector<IMetadataRemovalItem*> RemoveMetadataFromItems(const std::vector<IMetadataRemovalItem*>& items,
                                                           const RemoveMetadataChoice& choice,
                                                           const MetadataRewriter& rewrite, ProcessingLog& log,
                                                           const std::function<bool()>& cancelled = {});
/// Sets the embed flags of the processed items after the catalogue's keywords and categories.
void FinishMetadataRemoval(const std::vector<IMetadataRemovalItem*>& processed, const RemoveMetadataChoice& choice);
inline constexpr std::uint32_t kRemoveMetadataFailedReason = 22484;
inline constexpr std::uint32_t kRemoveMetadataDetail = 22480;

// ---- Tag toggle ----
struct TagItem {
    bool isFolder = false;
    bool tagged = false;
};
/// The state every non-folder item takes: tagged when the items differ, else the opposite of
/// the first one's. None when there is no non-folder item.
std::optional<bool> ChooseTagState(const std::vector<TagItem>& items);

// ---- Rotation ----
/// The orientation field's text read as a decimal (no leading digits reads as 0); automatic
/// rotation is offered unless it is 0, 1, 5 or 9.
bool OrientationAllowsAutoRotate(std::u16string_view orientationText);
/// A quarter turn is made in the pixels (rather than in the develop settings) for a JPEG without
/// develop settings, an entry with a saved original, or an image type above 1.
bool RotatesInPixels(bool isJpeg, bool developed, bool hasOriginal, int imageType);

// ---- Applying develop settings ----
enum class DevelopTarget { Skip, Missing, ReadOnly, Work };
struct DevelopCandidate {
    bool isMediaFile = false;
    bool isImage = true;
    int imageType = 1;
    bool exists = true;
    bool readOnly = false;
};
DevelopTarget ClassifyDevelopTarget(const DevelopCandidate& candidate);
inline constexpr std::uint32_t kMissingReason = 1363;
inline constexpr std::uint32_t kReadOnlyReason = 22022;
inline constexpr std::uint32_t kDevelopDetail = 22021;

} // namespace orquil::browser

namespace orquil::browser {

// ---- Description files ----
struct DescribedFile {
    std::string name;    ///< the file's name, UTF-8
    std::string caption; ///< UTF-8
};
struct DescriptionExportResult {
    int described = 0;
    /// Names a line cannot hold (a double quote or a line break), left out.
    std::vector<std::string> skipped;
    bool written = false;
};
/// Writes a fresh description file (the old one's lines all go) from the captions; files without
/// a caption are left out, line breaks of a caption become spaces. Nothing is written when no
/// file has a caption.
DescriptionExportResult ExportDescriptions(std::u16string_view path, const std::vector<DescribedFile>& files);

} // namespace orquil::browser

namespace orquil::browser {

// ---- Discarding kept originals ----
/// An entry as discarding its kept original sees it.
struct DiscardCandidate {
    bool developedOrHasOriginal = false;
    /// The parent folder exists and takes no new items (read-only).
    bool inReadOnlyFolder = false;
    /// Deletes the kept original and its sidecar and clears the develop state; false on failure.
    std::function<bool()> discard;
    std::u16string path;
};
inline constexpr std::uint32_t kDiscardReadOnlyReason = 22122;
inline constexpr std::uint32_t kDiscardFailedReason = 22123;
inline constexpr std::uint32_t kDiscardDetail = 22121;
/// Discards what each developed entry keeps; a read-only folder or a failed discard is a log line
/// and the run goes on. Answers how many were discarded.
/// before is told of each item (0-based index of the count) as the run reaches it.
int DiscardKeptOriginals(const std::vector<DiscardCandidate>& candidates, ProcessingLog& log,
                         const std::function<void(int index, int count)>& before = {});

} // namespace orquil::browser

namespace orquil::browser {

// ---- Quarter turns ----
/// One selected entry as the rotate commands see it.
struct RotateCandidate {
    bool isImage = true;
    bool isMediaFile = false;
    bool exists = true;
    bool readOnly = false;
    bool opens = true;
    bool isJpeg = false;
    bool developed = false;
    bool hasOriginal = false;
    int imageType = 1;
    std::u16string path;
};
struct RotateActions {
    /// Turns the file's pixels by the angle; false on failure.
    std::function<bool(const RotateCandidate&, int angle)> transform;
    /// Adds a quarter turn (+1 clockwise, -1 counter-clockwise) to the develop settings.
    std::function<bool(const RotateCandidate&, int direction)> developRotate;
    /// Told once how many files passed the checks and will be turned; never when none did.
    std::function<void(int count)> start;
    /// Asked before file index (0-based) of count is turned; false stops the run (Cancel).
    std::function<bool(int index, int count)> proceed;
};
inline constexpr std::uint32_t kRotateMissingReason = 1363;
inline constexpr std::uint32_t kRotateMissingDetail = 22021;
inline constexpr std::uint32_t kRotateReadOnlyReason = 22094;
inline constexpr std::uint32_t kRotateCannotOpenReason = 22108;
inline constexpr std::uint32_t kRotateDetail = 22093;
inline constexpr std::uint32_t kRotateFailedReason = 22124;
/// Turns each entry clockwise (or not): in its pixels (90 or 270) or by a step in its develop
/// settings, as RotatesInPixels decides. Media files and non-images are passed over; missing,
/// read-only and unreadable files and failed turns are log lines, and the others go on. A stop
/// asked for by proceed ends the run after the file in hand.
int RotateEntries(const std::vector<RotateCandidate>& candidates, bool clockwise, const RotateActions& actions,
                  ProcessingLog& log);

/// The settings text with one more quarter turn (direction +1 clockwise, -1 counter-clockwise)
/// in its rotation group, which is switched on, every group written; an empty text becomes the
/// settings of a fresh RAW or other picture. None for a text that cannot be read, which is kept.
std::optional<std::u16string> AddQuarterTurn(std::u16string_view settings, int direction, bool raw);

} // namespace orquil::browser
