// The decisions of the batch, output, printing and presentation commands, kept apart from the
// frame so that each rule can be read against its command.
#include "manage/BrowserToolRules.h"

#include "browser/IBrowser.h"
#include "browser/PrivateFolderEntries.h"
#include "filemodel/CDirEntry.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orquil::browser::tools {

namespace {

// These two values match what the Windows GetDriveType call returns for a removable drive and for
// a CD-ROM drive.
constexpr int kDriveRemovable = 2;
constexpr int kDriveCdRom = 5;

// Takes what follows the last dot, without the dot and in the case it was written. "a/b.tar.gz"
// gives "gz"; a name that ends in a dot gives an empty string.
std::u16string ExtensionOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::size_t dot = path.find_last_of(u'.');
    // A dot that stands before the last separator belongs to a folder name: for "shots.2/cover"
    // the dot is at 5 and the slash at 7, so there is no extension. Without this test the result
    // would be "2/cover".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

bool FileExists(const std::u16string& path)
{
    // The overload with an error code reports a bad or unreachable path as false instead of
    // throwing. A folder is not a regular file, so it answers false too.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

// The guard in front of the yes/no facts: a fact that was not supplied, or a null entry, counts as
// "no". The facts may therefore use the entry without testing it. Facts that return something
// other than a bool are called directly, so those callers must test the function themselves and
// have ruled out a null entry first.
bool Ask(const std::function<bool(const DirEntryRefCountPtr&)>& fact, const DirEntryRefCountPtr& entry)
{
    return fact && !entry.IsNull() && fact(entry);
}

/// Image files that are no media files, with their file on disk; a shortcut stands for its existing
/// target. abortOnMissing: an entry without a file stops everything (false answered).
bool CollectImages(const CDirRefTable& selection, CDirRefTable& list, const EntryFacts& facts, bool excludeMovies,
                   bool abortOnMissing)
{
    for (const DirEntryRefCountPtr& entry : selection) {
        if (!Ask(facts.isImage, entry))
            continue;
        // With excludeMovies on, only videos drop out; with it off, anything that counts as video
        // or audio does.
        if (excludeMovies ? Ask(facts.isMovie, entry) : Ask(facts.isMedia, entry))
            continue;
        // This comes before the shortcut test, so a shortcut needs a file of its own as well as a
        // target. When the answer is false, entries added earlier stay in the list, so the caller
        // has to discard it.
        if (!facts.localFile || !facts.localFile(entry, false)) {
            if (abortOnMissing)
                return false;
            continue;
        }
        // The target goes into the list in place of the shortcut. A target that is null or gone is
        // left out quietly, even when abortOnMissing is on, because that flag covers only the
        // entry's own file.
        if (Ask(facts.isShortcut, entry)) {
            const DirEntryRefCountPtr target = facts.shortcutTarget ? facts.shortcutTarget(entry) : DirEntryRefCountPtr();
            if (!target.IsNull() && Ask(facts.exists, target))
                list.Add(target);
            continue;
        }
        list.Add(entry);
    }
    return true;
}

} // namespace

const std::vector<UINT>& AllToolCommands()
{
    // Built once, on the first call; the returned reference stays valid from then on, so callers
    // need not copy the list.
    static const std::vector<UINT> commands{
        TOOLS_BATCH_PROCESSING, TOOLS_BATCH_RAW_PROCESSING, TOOLS_BATCHCOLORPROFILE, TOOLS_CONVERTFILEFORMAT,
        TOOLS_ROTATEFLIP, TOOLS_RESIZEIMAGES, TOOLS_ADJUSTEXPOSURE, TOOLS_CHANGETIMESTAMP, TOOLS_BATCHRENAME,
        TOOLS_SETMETADATA, TOOLS_EXPORT, TOOLS_EXPORTTEST, TOOLS_DNGDISTORTIONINFO, TOOLS_GENERATEFILELIST,
        TOOLS_COMPARE, TOOLS_FINDDUPLICATES, TOOLS_SCREENCAPTURE, TOOLS_WALLPAPER_CENTERED, TOOLS_WALLPAPER_TILED,
        TOOLS_WALLPAPER_STRETCHED, TOOLS_WALLPAPER_RESTORE, FILE_EMAIL, FILE_FTP, FILE_ONLINESERVICES,
        CREATE_ARCHIVE, CREATE_QUIMBEL, CREATE_QUIMBELMOBILE, CREATE_HTMLALBUM, CREATE_CREATECD, FILE_PRINT1,
        FILE_PRINT_FORMAT1, FILE_PRINT_CONTACT, FILE_PRINT_FORMAT4, CREATE_CONTACTSHEET, PRINT_PRINTOVA,
        CREATE_SLIDESHOW, CREATE_SLIDESHOW_CONFIGURE, CREATE_GALLIVO, CREATE_SLIDORA, CREATE_PDF, CREATE_PPT,
    };
    return commands;
}

// Binds each question to the directory entry itself. The functions use the entry without a null
// test and rely on Ask, or on an earlier check by the caller, to keep null entries away. A test or
// another host can replace single facts without touching the rules.
EntryFacts DefaultEntryFacts()
{
    EntryFacts facts;
    facts.isImage = [](const DirEntryRefCountPtr& e) { return e->IsImage(); };
    facts.isMedia = [](const DirEntryRefCountPtr& e) { return e->IsVideoOrAudio(); };
    facts.isMovie = [](const DirEntryRefCountPtr& e) { return e->IsVideo(); };
    facts.isFile = [](const DirEntryRefCountPtr& e) { return e->IsFile(false); };
    facts.isFolder = [](const DirEntryRefCountPtr& e) { return e->IsFolder(0); };
    facts.canRename = [](const DirEntryRefCountPtr& e) { return e->CanRename(); };
    facts.isShortcut = [](const DirEntryRefCountPtr& e) { return e->IsShortcut(); };
    facts.exists = [](const DirEntryRefCountPtr& e) { return e->Exists(true); };
    facts.shortcutTarget = [](const DirEntryRefCountPtr& e) { return e->GetShortcutTarget(); };
    // An item inside an archive has no file of its own here: no extraction runs yet, so such an
    // item has no local file and the commands treat it as unreachable.
    facts.localFile = [](const DirEntryRefCountPtr& e, bool follow) -> std::optional<LocalFile> {
        const std::u16string path = e->GetPath(follow);
        if (!FileExists(path))
            return std::nullopt;
        return LocalFile{path, false};
    };
    facts.fileTypeId = [](const DirEntryRefCountPtr& e) { return e->GetFileTypeID(); };
    facts.hasEncoder = [](const DirEntryRefCountPtr& e) { return e->HasEncoderPlugIn(); };
    facts.isRaw = [](const DirEntryRefCountPtr& e) { return e->IsRAW(); };
    facts.isReadOnly = [](const DirEntryRefCountPtr& e) { return e->IsReadOnly(); };
    // Only the immediate parent is asked; an entry without a parent counts as outside an archive.
    facts.inArchive = [](const DirEntryRefCountPtr& e) {
        const DirEntryRefCountPtr parent = e->GetParent();
        return !parent.IsNull() && parent->IsArchiveFolder();
    };
    facts.isRoot = [](const DirEntryRefCountPtr& e) { return e->IsRootPath(); };
    facts.isSpecialRoot = [](const DirEntryRefCountPtr& e) { return e->IsSpecialRoot(); };
    facts.isShellLibrary = [](const DirEntryRefCountPtr& e) { return e->IsShellLibrary(); };
    facts.isPrivate = [](const DirEntryRefCountPtr& e) { return IsUnderPrivateFolders(e); };
    facts.onRemovableMedia = [](const DirEntryRefCountPtr& e) {
        const int type = e->GetDriveType();
        return type == kDriveRemovable || type == kDriveCdRom;
    };
    return facts;
}

// Boils the selection down to flags, so that the command rules need not go through the entries
// again. The "has" flags gather with OR and one entry is enough to set them; the "all" flags
// gather with AND and one entry is enough to clear them.
ToolSelection SummariseSelection(const CDirRefTable& entries, const EntryFacts& facts)
{
    ToolSelection s;
    s.present = true;
    s.count = entries.GetCount();
    // An empty selection must not pass as "all images", so these two start from the count.
    // allExist starts true even then, which is why rules that use it also look at the count or at
    // an image flag.
    s.allImages = s.count > 0;
    s.allMedia = s.count > 0;
    s.allExist = true;
    for (const DirEntryRefCountPtr& entry : entries) {
        // A null entry is still part of the count but has no say in the flags: two pictures and a
        // null give a count of 3 with allImages still true.
        if (entry.IsNull())
            continue;
        const bool folder = Ask(facts.isFolder, entry);
        // Folder wins over file, so an entry that answers yes to both is counted once, as a
        // folder.
        const bool file = !folder && Ask(facts.isFile, entry);
        const bool image = Ask(facts.isImage, entry);
        const bool media = Ask(facts.isMedia, entry);
        const bool removable = Ask(facts.onRemovableMedia, entry);
        s.hasFiles |= file;
        s.hasFolders |= folder;
        s.hasImages |= image;
        s.allImages &= image;
        s.hasMedia |= media;
        s.allMedia &= media;
        // Only pictures are sorted into encodable and non-encodable; a text file sets neither
        // flag.
        if (image) {
            const bool encodable = Ask(facts.hasEncoder, entry);
            s.hasEncodable |= encodable;
            s.hasNonEncodable |= !encodable;
        }
        s.hasRenamable |= Ask(facts.canRename, entry);
        s.hasRemovableMedia |= removable;
        // A folder on a removable drive sets this as well, while a folder on a fixed drive does
        // not. RuleA depends on that difference.
        s.hasFilesOrRemovable |= file || removable;
        s.hasRaw |= Ask(facts.isRaw, entry);
        s.allExist &= Ask(facts.exists, entry);
        s.inArchive |= Ask(facts.inArchive, entry);
        s.isPrivate |= Ask(facts.isPrivate, entry);
        s.hasSpecialRoots |= Ask(facts.isSpecialRoot, entry);
        s.hasShellLibraries |= Ask(facts.isShellLibrary, entry);
        s.hasRoots |= Ask(facts.isRoot, entry);
        s.hasReadOnly |= Ask(facts.isReadOnly, entry);
        s.hasFileSystemItems |= file || folder;
        s.hasShortcuts |= Ask(facts.isShortcut, entry);
    }
    return s;
}

// The lookups keep a reference to the manager, so it must outlive the returned object and all its
// copies. Encoders travel as untyped pointers, which keeps the rules free of the plug-in types.
EncoderLookup EncoderLookupOf(const PlugInManager& manager)
{
    EncoderLookup lookup;
    lookup.byFormatId = [&manager](std::uint32_t id) -> const void* { return manager.FindEncoderByFormatId(id); };
    lookup.byExtension = [&manager](const std::u16string& extension) -> const void* {
        return manager.FindEncoderForExtension(extension);
    };
    // A disabled encoder writes nothing; the host offers no further capability of an encoder, so
    // the second test passes every usable one.
    lookup.cannotEncode = [](const void* plugIn) { return !static_cast<const IE_PlugIn*>(plugIn)->IsEnabled(); };
    lookup.failsSecondTest = [](const void*) { return false; };
    return lookup;
}

// Finds the encoder for a picture, by type number first and by extension second, then applies the
// two capability tests and looks for the file. Skipped means the entry does not suit the tool and
// the batch goes on without it; Failed means its file cannot be reached, and BuildBatchList then
// gives up the whole batch.
AddResult AddIfEncodable(const DirEntryRefCountPtr& entry, CDirRefTable& list, int flags, const EntryFacts& facts,
                         const EncoderLookup& encoders)
{
    if (!Ask(facts.isImage, entry))
        return AddResult::Skipped;
    // Zero or a negative number counts as "no type" and goes straight to the lookup by extension.
    const std::int64_t typeId = facts.fileTypeId ? facts.fileTypeId(entry) : 0;
    const void* plugIn = nullptr;
    bool follow = true;
    if (typeId > 0) {
        plugIn = encoders.byFormatId ? encoders.byFormatId(static_cast<std::uint32_t>(typeId)) : nullptr;
        follow = false;
    }
    // The catalogue numbers its file types itself: a type no encoder's format carries is looked up
    // by the file's extension, as an entry without a type is.
    if (plugIn == nullptr) {
        // The extension is read from the path obtained with follow on, and the flag stays on for
        // the last test, so that the file checked there is the one whose extension chose the
        // encoder.
        follow = true;
        const std::optional<LocalFile> file = facts.localFile ? facts.localFile(entry, true) : std::nullopt;
        if (!file)
            return AddResult::Failed;
        plugIn = encoders.byExtension ? encoders.byExtension(ExtensionOf(file->path)) : nullptr;
    }
    if (plugIn == nullptr)
        return AddResult::Skipped;
    // A set flag switches its test off; with flags at 0 both tests run.
    if ((flags & kEncodableSkipEncodeTest) == 0 && encoders.cannotEncode && encoders.cannotEncode(plugIn))
        return AddResult::Skipped;
    if ((flags & kEncodableSkipSecondTest) == 0 && encoders.failsSecondTest && encoders.failsSecondTest(plugIn))
        return AddResult::Skipped;
    // An encoder found by type number has not needed the file so far, so this is the first check
    // that it is there. The entry itself is added, not a shortcut's target as in CollectImages.
    if (!facts.localFile || !facts.localFile(entry, follow))
        return AddResult::Failed;
    list.Add(entry);
    return AddResult::Added;
}

// Commands without a batch tool give none. TOOLS_SETMETADATA is among them, although
// BatchTool::SetMetadata has a feature number and a list rule below.
std::optional<BatchTool> BatchToolOf(UINT command)
{
    switch (command) {
    case TOOLS_CONVERTFILEFORMAT: return BatchTool::Convert;
    case TOOLS_ROTATEFLIP: return BatchTool::Rotate;
    case TOOLS_RESIZEIMAGES: return BatchTool::Resize;
    case TOOLS_ADJUSTEXPOSURE: return BatchTool::Exposure;
    case TOOLS_CHANGETIMESTAMP: return BatchTool::TimeStamp;
    case TOOLS_BATCHRENAME: return BatchTool::Rename;
    case TOOLS_BATCH_PROCESSING: return BatchTool::Wizard;
    case TOOLS_BATCH_RAW_PROCESSING: return BatchTool::Develop;
    case TOOLS_BATCHCOLORPROFILE: return BatchTool::IccProfile;
    case TOOLS_EXPORT: return BatchTool::Export;
    case TOOLS_EXPORTTEST: return BatchTool::ExportTest;
    case TOOLS_DNGDISTORTIONINFO: return BatchTool::DistortionReport;
    default: return std::nullopt;
    }
}

// The numbers agree with those ToolCommandFeature gives for the matching commands and must change
// together with them. 0 means that the tool depends on no feature.
int BatchToolFeature(BatchTool tool)
{
    switch (tool) {
    case BatchTool::Exposure: return 40;
    case BatchTool::Wizard: return 38;
    case BatchTool::Develop: return 37;
    case BatchTool::IccProfile: return 39;
    case BatchTool::Export: return 43;
    case BatchTool::SetMetadata: return 41;
    default: return 0;
    }
}

// False means that an entry's file could not be reached, and the list may then be partly filled.
// True with an empty list means that nothing in the selection suited the tool, so a caller has to
// look at both.
bool BuildBatchList(BatchTool tool, const CDirRefTable& selection, CDirRefTable& list, const EntryFacts& facts,
                    const EncoderLookup& encoders)
{
    switch (tool) {
    case BatchTool::Convert:
    case BatchTool::Wizard:
    case BatchTool::Develop:
    case BatchTool::Export:
    case BatchTool::ExportTest:
    case BatchTool::DistortionReport:
        return CollectImages(selection, list, facts, false, true);
    case BatchTool::Rotate:
    case BatchTool::Resize:
    case BatchTool::Exposure:
    case BatchTool::IccProfile:
        for (const DirEntryRefCountPtr& entry : selection)
            if (AddIfEncodable(entry, list, kEncodableBatch, facts, encoders) == AddResult::Failed)
                return false;
        return true;
    case BatchTool::TimeStamp:
    case BatchTool::Rename:
        for (const DirEntryRefCountPtr& entry : selection) {
            const bool kind = tool == BatchTool::TimeStamp ? Ask(facts.isFile, entry)
                                                           : Ask(facts.isFile, entry) || Ask(facts.isFolder, entry);
            // Entries of the wrong kind or without the right to be renamed go before the file is
            // looked for, so they cannot stop the batch.
            if (!kind || !Ask(facts.canRename, entry))
                continue;
            if (!facts.localFile || !facts.localFile(entry, false))
                return false;
            list.Add(entry);
        }
        return true;
    case BatchTool::SetMetadata:
        // Files and folders of the file system; a folder takes only some of the fields.
        for (const DirEntryRefCountPtr& entry : selection) {
            if (!Ask(facts.isFile, entry) && !Ask(facts.isFolder, entry))
                continue;
            if (!facts.localFile || !facts.localFile(entry, false))
                return false;
            list.Add(entry);
        }
        return true;
    }
    return false;
}

// Missing files are left out instead of stopping the job, so CollectImages has no way to answer
// false here and its result is not needed. Only videos are excluded, not everything that counts as
// media.
CDirRefTable PrintableEntries(const CDirRefTable& selection, const EntryFacts& facts)
{
    CDirRefTable list;
    CollectImages(selection, list, facts, true, false);
    return list;
}

// The strict rule shared by the web album, the online services, the contact sheet and the fixed
// print formats: every entry must qualify. Three existing pictures pass; add one video and
// hasMedia turns the command off.
bool OutputRule(const ToolSelection& s)
{
    return s.count > 0 && s.allImages && s.allExist && !s.hasMedia;
}

namespace {

bool RuleA(const ToolSelection& s)
{
    if (!s.hasRenamable)
        return false;
    // A selection with no file and nothing on a removable drive passes at once, for example one
    // renamable folder on a fixed disk. Otherwise the selection must not be private: one renamable
    // file passes, the same file in a private folder does not.
    return !s.hasFilesOrRemovable || (!s.isPrivate && (s.hasFiles || s.hasFolders));
}

bool RuleB(const ToolSelection& s)
{
    if (s.hasSpecialRoots || s.hasShellLibraries)
        return false;
    // One encodable or RAW picture outside an archive is enough, even on a removable drive.
    // Failing that, nothing may be on such a drive: a lone text file on a CD is refused, on a
    // fixed disk it passes.
    if ((s.hasEncodable || s.hasRaw) && !s.inArchive)
        return true;
    return !s.hasRemovableMedia;
}

bool RuleD(const RuleContext& c)
{
    return c.selection.count == 1 && c.selection.allExist && c.focusedEntryIsImage;
}

bool RuleS(const RuleContext& c)
{
    const ToolSelection& s = c.selection;
    // Looser on media than OutputRule: of two images where one also counts as media, allMedia is
    // false and the selection passes here, while hasMedia would refuse it there.
    return s.count > 0 && s.allImages && !s.allMedia && s.allExist && !s.inArchive && c.onlineSessionActive;
}

// One encodable picture is enough to enable the command, since AddIfEncodable later leaves out
// entries without a usable encoder.
bool Encodable(const ToolSelection& s)
{
    return s.count > 0 && s.hasEncodable && !s.inArchive;
}

// Entries that are no pictures do not matter here, because CollectImages drops them, but a single
// media entry turns the command off.
bool Convertible(const ToolSelection& s)
{
    return s.count > 0 && s.hasImages && !s.inArchive && !s.hasMedia;
}

bool ListOrBasket(int pane)
{
    return pane == kPaneFileList || pane == kPaneImageBasket;
}

} // namespace

// The number is what featureEnabled is asked about; 0 stands for a command that hangs on no
// feature and so is not held back by one.
int ToolCommandFeature(UINT command)
{
    switch (command) {
    case TOOLS_COMPARE: return 7;
    case CREATE_GALLIVO: return 12;
    case TOOLS_SCREENCAPTURE: return 13;
    case TOOLS_FINDDUPLICATES: return 14;
    case TOOLS_WALLPAPER_CENTERED:
    case TOOLS_WALLPAPER_TILED:
    case TOOLS_WALLPAPER_STRETCHED:
    case TOOLS_WALLPAPER_RESTORE: return 22;
    case TOOLS_GENERATEFILELIST: return 24;
    case TOOLS_BATCH_RAW_PROCESSING: return 37;
    case TOOLS_BATCH_PROCESSING: return 38;
    case TOOLS_BATCHCOLORPROFILE: return 39;
    case TOOLS_ADJUSTEXPOSURE: return 40;
    case TOOLS_SETMETADATA: return 41;
    case TOOLS_EXPORT: return 43;
    case CREATE_PDF: return 44;
    case CREATE_PPT: return 45;
    case CREATE_HTMLALBUM: return 46;
    case FILE_FTP: return 47;
    case FILE_EMAIL: return 48;
    case CREATE_QUIMBEL: return 50;
    case FILE_ONLINESERVICES: return 55;
    case CREATE_CONTACTSHEET: return 56;
    case CREATE_SLIDORA: return 57;
    case CREATE_ARCHIVE: return 58;
    default: return 0;
    }
}

// The feature is settled first, then the command's own rule. None is the answer for commands
// without a rule: with feature 13 off TOOLS_SCREENCAPTURE gives false, with it on the switch has
// no case for it and gives none.
std::optional<bool> ToolCommandState(UINT command, const RuleContext& c)
{
    const ToolSelection& s = c.selection;
    const int feature = ToolCommandFeature(command);
    // When no feature test was supplied, every feature counts as on.
    const bool featureOn = feature == 0 || !c.featureEnabled || c.featureEnabled(feature);
    // A feature that is off disables its command, even one that the kit would enable.
    if (!featureOn)
        return false;
    switch (command) {
    case TOOLS_CONVERTFILEFORMAT: return Convertible(s);
    case TOOLS_ROTATEFLIP:
    case TOOLS_RESIZEIMAGES: return Encodable(s);
    case TOOLS_ADJUSTEXPOSURE:
    case TOOLS_BATCHCOLORPROFILE: return featureOn && Encodable(s);
    case TOOLS_CHANGETIMESTAMP: return RuleA(s) && s.hasFiles;
    case TOOLS_BATCHRENAME: return RuleA(s);
    case TOOLS_SETMETADATA: return featureOn && RuleB(s);
    // Stricter than Convertible: all entries must be pictures, so a text file next to two pictures
    // disables this command but not the file format conversion.
    case TOOLS_BATCH_PROCESSING: return featureOn && s.count > 0 && s.allImages && !s.inArchive && !s.hasMedia;
    case TOOLS_EXPORT: return featureOn && Convertible(s);
    case CREATE_ARCHIVE:
        return featureOn && ListOrBasket(c.focusedPane) && s.count > 0 && s.allExist && !s.isPrivate;
    case TOOLS_FINDDUPLICATES: return featureOn && s.present && !s.isPrivate;
    // Any kind of file may go, picture or not; a single folder or shortcut in the selection turns
    // the command off.
    case FILE_FTP: return featureOn && s.count > 0 && s.allExist && !s.hasFolders && !s.hasShortcuts;
    case CREATE_HTMLALBUM: return featureOn && ListOrBasket(c.focusedPane) && OutputRule(s);
    case FILE_ONLINESERVICES: return featureOn && OutputRule(s);
    case TOOLS_COMPARE:
        return featureOn && s.count > 1 && s.allImages && s.allExist && !s.hasMedia && !s.hasAssetAttr2 &&
               !s.isPrivate;
    case TOOLS_WALLPAPER_CENTERED:
    case TOOLS_WALLPAPER_TILED:
    case TOOLS_WALLPAPER_STRETCHED: return featureOn && RuleD(c);
    case TOOLS_WALLPAPER_RESTORE: return featureOn;
    // No count is asked for, so a selection that is present but empty also enables the command.
    case CREATE_CREATECD: return s.present && !s.hasSpecialRoots && !s.hasShellLibraries;
    case FILE_SHAREONLINE: return RuleS(c);
    // One picture is enough here, while the fixed formats below need pictures only. Everything
    // selected must still exist, even the entries that are not pictures.
    case FILE_PRINT1:
    case PRINT_PRINTOVA: return s.count > 0 && s.hasImages && s.allExist && !s.hasMedia;
    case FILE_PRINT_FORMAT1:
    case FILE_PRINT_CONTACT:
    case FILE_PRINT_FORMAT4: return OutputRule(s);
    case CREATE_CONTACTSHEET: return featureOn && OutputRule(s);
    case CREATE_PDF: return featureOn;
    case CREATE_PPT: return featureOn && c.presentationProgramInstalled;
    default: return std::nullopt;
    }
}

// Judges a plug-in's command by its info bits: each restriction can only turn the command off, and
// the type list is consulted last.
bool CommandExtensionEnabled(std::uint32_t info, const std::vector<std::uint32_t>& types,
                             const ToolSelection& s, const std::vector<std::int64_t>& selectedTypes)
{
    if (s.count == 0 && (info & kInfoWithoutSelection) == 0)
        return false;
    // An empty selection let through above can still fail here: SummariseSelection leaves
    // allImages and hasFileSystemItems false for it, so kInfoOnlyImages or kInfoOnlyFileSystem
    // turns the command off.
    if ((s.count == 1 && (info & kInfoNotForOne)) || (s.count > 1 && (info & kInfoNotForMany)) ||
        (s.hasFiles && (info & kInfoNotForFiles)) || (s.hasFolders && (info & kInfoNotForFolders)) ||
        (s.hasRoots && (info & kInfoNotForRoots)) || (!s.allImages && (info & kInfoOnlyImages)) ||
        (s.hasReadOnly && (info & kInfoNotForReadOnly)) || (!s.hasFileSystemItems && (info & kInfoOnlyFileSystem)) ||
        (s.hasNonEncodable && (info & kInfoNotForNonEncodable)))
        return false;
    if ((info & kInfoOnlyListedTypes) == 0)
        return true;
    std::vector<std::uint32_t> listed;
    // The list ends at the first 0 or after 16 types, whichever comes first: {3, 7, 0, 9} admits 3
    // and 7 but not 9.
    for (std::size_t i = 0; i < types.size() && i < 16 && types[i] != 0; ++i)
        listed.push_back(types[i]);
    // An empty list admits no type, so the command is off for any selection.
    if (listed.empty())
        return false;
    // Every selected type must be listed; one stranger turns the command off. With no selected
    // types the test holds, as all_of does on an empty range.
    return std::all_of(selectedTypes.begin(), selectedTypes.end(), [&listed](std::int64_t type) {
        return std::find(listed.begin(), listed.end(), static_cast<std::uint32_t>(type)) != listed.end();
    });
}

// The aspect comes in thousandths. For a width of 100, 750 gives 100 by 75 and 1500 gives 50 by
// 100, so neither side exceeds the thumbnail width. Fractions are cut off, not rounded.
SIZE BatchDevelopBox(int thumbWidth, int thumbAspectThousandths)
{
    const double aspect = thumbAspectThousandths / 1000.0;
    // The width shrinks in a straight line as the aspect grows and reaches 0 at 2000, so the box
    // is usable only for values below that.
    if (aspect > 1.0)
        return SIZE{static_cast<LONG>((2.0 - aspect) * thumbWidth), static_cast<LONG>(thumbWidth)};
    return SIZE{static_cast<LONG>(thumbWidth), static_cast<LONG>(aspect * thumbWidth)};
}

// Each style has a bit of its own: 1 for tiled, 16 for centred with the stretch option on, 32 for
// stretched. The option matters to the centred command alone; without it that command gives 0, as
// the restore command does.
int WallpaperFlags(UINT command, bool stretchOption)
{
    switch (command) {
    case TOOLS_WALLPAPER_TILED: return 1 << 0;
    case TOOLS_WALLPAPER_CENTERED: return stretchOption ? 1 << 4 : 0;
    case TOOLS_WALLPAPER_STRETCHED: return 1 << 5;
    default: return 0;
    }
}

} // namespace orquil::browser::tools
