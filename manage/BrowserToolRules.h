#pragma once
// What the Manage frame's batch, output, printing and presentation commands decide before a tool
// runs: the selection summary they read, whether each command is enabled, which entries each tool
// gets, and whether an extension command is offered for the selection.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class PlugInManager;

namespace orquil::browser::tools {

/// The command identifiers of the group.
enum ToolCommand : UINT {
    TOOLS_CONVERTFILEFORMAT = 2043,
    TOOLS_ROTATEFLIP = 2044,
    TOOLS_RESIZEIMAGES = 2045,
    TOOLS_ADJUSTEXPOSURE = 2046,
    TOOLS_CHANGETIMESTAMP = 2047,
    TOOLS_GENERATEFILELIST = 2048,
    TOOLS_BATCHRENAME = 2220,
    TOOLS_SETMETADATA = 2435,
    TOOLS_BATCH_PROCESSING = 10576,
    TOOLS_BATCH_RAW_PROCESSING = 11060,
    TOOLS_BATCHCOLORPROFILE = 11169,
    TOOLS_EXPORT = 22490,
    TOOLS_EXPORTTEST = 22507,
    TOOLS_DNGDISTORTIONINFO = 22770,
    FILE_EMAIL = 2071,
    CREATE_ARCHIVE = 2070,
    TOOLS_FINDDUPLICATES = 2073,
    CREATE_QUIMBEL = 2072,
    CREATE_QUIMBELMOBILE = 2066,
    FILE_FTP = 21803,
    CREATE_HTMLALBUM = 2069,
    FILE_ONLINESERVICES = 2894,
    TOOLS_COMPARE = 2528,
    TOOLS_SCREENCAPTURE = 2396,
    TOOLS_WALLPAPER_CENTERED = 2178,
    TOOLS_WALLPAPER_TILED = 2179,
    TOOLS_WALLPAPER_STRETCHED = 21897,
    TOOLS_WALLPAPER_RESTORE = 2180,
    CREATE_CREATECD = 2060,
    FILE_SHAREONLINE = 22214,
    FILE_PRINT1 = 2106,
    FILE_PRINT_FORMAT1 = 10377,
    FILE_PRINT_CONTACT = 10376,
    FILE_PRINT_FORMAT4 = 12230,
    CREATE_CONTACTSHEET = 2068,
    PRINT_PRINTOVA = 2858,
    CREATE_SLIDESHOW = 2042,
    CREATE_SLIDESHOW_CONFIGURE = 2201,
    CREATE_GALLIVO = 2049,
    CREATE_SLIDORA = 2193,
    CREATE_PDF = 2535,
    CREATE_PPT = 2536,
};

/// Every command of the group, in menu order.
const std::vector<UINT>& AllToolCommands();

/// The selection summary the commands read.
struct ToolSelection {
    /// False when the focused pane gives no summary.
    bool present = false;
    int count = 0;
    bool hasFiles = false;
    bool hasFolders = false;
    bool hasImages = false;
    bool hasEncodable = false;
    bool hasNonEncodable = false;
    bool hasRenamable = false;
    bool allImages = false;
    bool hasMedia = false;
    bool allMedia = false;
    bool hasRemovableMedia = false;
    bool hasFilesOrRemovable = false;
    bool hasRaw = false;
    bool allExist = false;
    bool inArchive = false;
    bool hasAssetAttr2 = false;
    bool isPrivate = false;
    bool hasSpecialRoots = false;
    bool hasShellLibraries = false;
    bool hasRoots = false;
    bool hasReadOnly = false;
    bool hasFileSystemItems = false;
    bool hasShortcuts = false;
};

/// A local file of an entry: the path, and whether it is a copy made for the command (an item
/// inside an archive) that the command must delete afterwards.
struct LocalFile {
    std::u16string path;
    bool temporary = false;
};

/// What the commands ask of an entry; the defaults ask the entry itself. Tests replace them.
struct EntryFacts {
    std::function<bool(const DirEntryRefCountPtr&)> isImage;
    std::function<bool(const DirEntryRefCountPtr&)> isMedia;
    std::function<bool(const DirEntryRefCountPtr&)> isMovie;
    std::function<bool(const DirEntryRefCountPtr&)> isFile;
    std::function<bool(const DirEntryRefCountPtr&)> isFolder;
    std::function<bool(const DirEntryRefCountPtr&)> canRename;
    std::function<bool(const DirEntryRefCountPtr&)> isShortcut;
    std::function<bool(const DirEntryRefCountPtr&)> exists;
    std::function<DirEntryRefCountPtr(const DirEntryRefCountPtr&)> shortcutTarget;
    /// The entry's file on disk (a shortcut's target's with follow); none when it cannot be had.
    std::function<std::optional<LocalFile>(const DirEntryRefCountPtr&, bool follow)> localFile;
    /// The catalogue file-type identifier; 0 when the catalogue has none.
    std::function<std::int64_t(const DirEntryRefCountPtr&)> fileTypeId;
    std::function<bool(const DirEntryRefCountPtr&)> hasEncoder;
    std::function<bool(const DirEntryRefCountPtr&)> isRaw;
    std::function<bool(const DirEntryRefCountPtr&)> isReadOnly;
    std::function<bool(const DirEntryRefCountPtr&)> inArchive;
    std::function<bool(const DirEntryRefCountPtr&)> isRoot;
    std::function<bool(const DirEntryRefCountPtr&)> isSpecialRoot;
    std::function<bool(const DirEntryRefCountPtr&)> isShellLibrary;
    std::function<bool(const DirEntryRefCountPtr&)> isPrivate;
    std::function<bool(const DirEntryRefCountPtr&)> onRemovableMedia;
};
EntryFacts DefaultEntryFacts();

/// The summary of the entries as the commands read it.
ToolSelection SummariseSelection(const CDirRefTable& entries, const EntryFacts& facts);

/// The encoder plug-ins as AddIfEncodable looks them up; an encoder is an opaque pointer, null
/// when none serves.
struct EncoderLookup {
    std::function<const void*(std::uint32_t formatId)> byFormatId;
    std::function<const void*(const std::u16string& extension)> byExtension;
    /// The plug-in's first capability test: it cannot encode.
    std::function<bool(const void*)> cannotEncode;
    /// Its second: it fails the second capability test.
    std::function<bool(const void*)> failsSecondTest;
};
/// Over the usable encoder plug-ins of the host.
EncoderLookup EncoderLookupOf(const PlugInManager& manager);

/// The values of AddIfEncodable's flag word.
inline constexpr int kEncodableBatch = 1;
inline constexpr int kEncodableSkipEncodeTest = 2;
inline constexpr int kEncodableSkipSecondTest = 4;
enum class AddResult { Added, Skipped, Failed };
/// Adds an image entry that an encoder plug-in can write; non-images and entries without a
/// suitable encoder are skipped; an entry whose local file cannot be had fails.
AddResult AddIfEncodable(const DirEntryRefCountPtr& entry, CDirRefTable& list, int flags, const EntryFacts& facts,
                         const EncoderLookup& encoders);

/// The batch tools, one handler for all.
enum class BatchTool {
    Convert,
    Rotate,
    Resize,
    Exposure,
    TimeStamp,
    Rename,
    Wizard,
    Develop,
    IccProfile,
    Export,
    ExportTest,
    DistortionReport,
    SetMetadata,
};
std::optional<BatchTool> BatchToolOf(UINT command);
/// The feature flag that gates the tool; 0 for none.
int BatchToolFeature(BatchTool tool);
/// The tool's entries from the selection, in selection order; false when an entry stops the
/// command before any tool runs.
bool BuildBatchList(BatchTool tool, const CDirRefTable& selection, CDirRefTable& list, const EntryFacts& facts,
                    const EncoderLookup& encoders);

/// The print commands' entries: images that are no movies, with a file on disk; a shortcut stands
/// for its target when the target exists. Entries that fail are left out.
CDirRefTable PrintableEntries(const CDirRefTable& selection, const EntryFacts& facts);

/// What the update rules read besides the summary.
struct RuleContext {
    ToolSelection selection;
    int focusedPane = 5;
    /// The focused entry of the selection is an image file.
    bool focusedEntryIsImage = false;
    std::function<bool(int feature)> featureEnabled;
    /// Whether the presentation program is installed.
    bool presentationProgramInstalled = false;
    /// The family's online frame has an active session.
    bool onlineSessionActive = false;
};
/// The command's enabled state; none for a command without an update handler of its own, which
/// the kit enables.
std::optional<bool> ToolCommandState(UINT command, const RuleContext& context);
/// The feature flag a command of the group needs to run; 0 for none.
int ToolCommandFeature(UINT command);

/// The output rule shared by printing, the web album and the uploader manager.
bool OutputRule(const ToolSelection& selection);

/// The bits of an extension command's information word.
enum CommandInfoBit : std::uint32_t {
    kInfoNotForOne = 1u << 0,
    kInfoNotForMany = 1u << 1,
    kInfoNotForFiles = 1u << 2,
    kInfoOnlyImages = 1u << 3,
    kInfoNotForFolders = 1u << 4,
    kInfoNotForRoots = 1u << 5,
    kInfoNotForReadOnly = 1u << 6,
    kInfoOnlyFileSystem = 1u << 7,
    kInfoOnlyListedTypes = 1u << 8,
    kInfoNotForNonEncodable = 1u << 9,
    kInfoWithoutSelection = 1u << 10,
};
/// Whether an extension command is offered for the selection: its information word, its type list
/// (a 0 or the sixteenth entry ends it) and the selected entries' file-type identifiers.
bool CommandExtensionEnabled(std::uint32_t info, const std::vector<std::uint32_t>& types,
                             const ToolSelection& selection, const std::vector<std::int64_t>& selectedTypes);

/// The batch develop dialog's box from "ThumbWidth" and "ThumbAspect" (thousandths).
SIZE BatchDevelopBox(int thumbWidth, int thumbAspectThousandths);

/// The wallpaper flags of a command ("StretchWallpaper" for the centred one).
int WallpaperFlags(UINT command, bool stretchOption);

} // namespace orquil::browser::tools
