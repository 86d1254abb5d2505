// Fills the program key from the input with values of any name, type and length the option groups
// know (numbered names with any index), then builds an option set, asks every group, saves them all
// and deletes the set: hand-edited or old values must load and save without a crash or an overrun.
//
// Input: records of [key byte][name byte][index byte][type byte][length byte][length bytes of data].

#include "core/RegistrySettings.h"
#include "fuzz/support/ScratchFolder.h"
#include "options/COptions.h"
#include "tests/options/EveryOptionGroup.h"

#include "platform/registry/Registry.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using options_test::AskEveryGroup;

namespace {

// Root of everything this target touches: it is deleted at the start of a run, filled from the
// records and then handed to COptions. All three uses must name the same key, or the option set
// would load something other than the fuzzed values. It ends without a backslash because the
// entries of kSubKeys bring their own.
constexpr char16_t kFuzzProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Suffixes appended directly to kFuzzProgramKey, so each one that names a subkey starts with a
// backslash. A record selects its entry by remainder, which makes both order and count part of the
// input format: key byte 13 gives entry 3, \RawProcess, with ten entries, but would give entry 2
// with eleven. Changing the list therefore changes what saved inputs mean.
constexpr std::array<const char16_t*, 10> kSubKeys{
    u"",
    u"\\Columns",
    u"\\TPColumns",
    u"\\RawProcess",
    u"\\RawProcess\\Columns",
    u"\\RawProcess\\TPColumns",
    u"\\BurnBasket",
    u"\\BurnBasket\\Columns",
    u"\\ImpRenameTemplates",
    u"\\ImpRenameTemplates\\0",
};

// Every value name the groups store; "%02d" takes the record's index byte.
// clang-format off
const char16_t* const kValueNames[] = {
    u"AcquireAutoRotate", u"AcquireBrowseImages", u"AcquireDCName", u"AcquireDeleteFiles", u"AcquireDeviceType",
    u"AcquireImageEncodeFormatID", u"AcquireMSDDrive", u"AcquireNameTemplate", u"AcquireRenameFiles",
    u"AcquireTWAINSource", u"AcquireThumbSizeHeight", u"AcquireThumbSizeWidth", u"AcquireWIADeviceID",
    u"AlwaysExcludeCDDrives", u"AlwaysExcludeRemovableDrives", u"AlwaysGenerateRIPs", u"AutoDetectInserts",
    u"AutoHideInfoTips", u"AutoOpenPX", u"AutoRefresh", u"AutoRotateBrowserWarning", u"AutoRotateViewerWarning",
    u"AutoSaveDevelopSettings", u"AutoSelectNewFiles", u"BackupTimeInterval", u"BurnBasketLoadSaveFolder",
    u"BurnBasketShowWelcomePage", u"BurnBasketTempFolder", u"CalendarDayTime", u"CalendarGroupName",
    u"CalendarMonthExpandedTime", u"CalendarMonthTime", u"CalendarStartOfWeek", u"CalendarTagName",
    u"CalendarUse24HourClock", u"CalendarUseFileListFilters", u"CalendarViewMode", u"CalendarYearTime",
    u"CategoryBurnImageLocation", u"CategoryConfirmDelWithAssigned", u"CategoryConfirmDelWithSubDirs",
    u"CategoryConfirmFileRemoval", u"CategoryExpandedStates", u"CategoryShowAssignButtons", u"CategoryShowIcons",
    u"CategoryTreeIncludeSubCategories", u"CategoryTreeMatchAll", u"CategoryTreeSavedSearchesMatchAll",
    u"ClearHistoryOnExit", u"ClickToRename", u"ColCount", u"ColorScheme", u"Column%02dGroup", u"Column%02dTag",
    u"Column%02dWidth", u"ColumnAutoWidth", u"CommonlyUsedSize", u"CommonlyUsedSizeBytes", u"CompareHistBlue",
    u"CompareHistGreen", u"CompareHistGrey", u"CompareHistRed", u"CompareHistogram", u"CompareMaximized",
    u"CompareOEThreshold", u"CompareOEWarning", u"ComparePanLock", u"CompareText", u"CompareUEThreshold",
    u"CompareUEWarning", u"CompareZoomLock", u"CompareZoomMode", u"ConfirmDelete", u"ConfirmDirectoryDelete",
    u"ConfirmReadOnly", u"CopyPreserveDBInfo", u"CustomLabelWidth", u"DBDateMode", u"DBFile", u"DBFileHistory",
    u"DecodeThreadInitialQuanta", u"DecodeThreadPaintQuanta", u"DecodeThreadStepQuanta", u"DefaultFolderPIDL",
    u"DefaultPropertyTab", u"DefaultUploader", u"Dither16", u"Dither16PV", u"Dither16TN", u"Dither8", u"Dither8PV",
    u"Dither8TN", u"DontShowEmbedZELInfo", u"EmbedPendingForTagged", u"EnableAutoFadeFloatingWindows",
    u"EnableCategoryTreeEasySelectTooltip", u"EnableFolderTreeEasySelectTooltip", u"EnableOpenCL",
    u"ExifGroupPropertyStates", u"ExifLabelWidth", u"ExifSummaryLabelWidth", u"FLStyle", u"FieldNames",
    u"FilmStripMode", u"FilmstripMode", u"FolderTreeConfirmMove", u"FolderTreeMode",
    u"FolderTreeShowExcludedOverlay", u"FullRowSelect", u"GammaVal", u"GenerateHighQualityThumb",
    u"GetOpenDialogDefaultFilter", u"GroupArchives", u"GroupByID", u"GroupReverse", u"GroupingFieldTag",
    u"HighlightSortColumn", u"HighlightStyle", u"HistBlue", u"HistGreen", u"HistGrey", u"HistRed", u"HotTracking",
    u"IC_Window", u"IC_WindowBottom", u"IC_WindowLeft", u"IC_WindowRight", u"IC_WindowTop",
    u"ImageBasketDeleteFromFileSystem", u"ImageMetaDataFields", u"ImageShowFileName", u"ImageShowMetaData",
    u"ImpRenameTemplates", u"ImportExifMetadata", u"IncludeCatalog", u"IncludeNetworkFiles", u"InfoTips%02dCount",
    u"InfoTips%02dGroup", u"InfoTips%02dTag", u"InfoTipsModeItemCount", u"InformAboutFolderExclusion",
    u"InformAboutRemoveableDrives", u"InformAboutVaultrines", u"IptcConflictApplyToAll",
    u"IptcConflictKeywordsAction", u"IptcConflictKeywordsDontAskAgain", u"IptcConflictKeywordsReplaceChar",
    u"IptcConflictSuppCatsAction", u"IptcConflictSuppCatsDontAskAgain", u"IptcConflictSuppCatsReplaceChar",
    u"IptcGroupPropertyStates", u"IptcLabelWidth", u"KeywordTreeMatchAll", u"LockContext", u"MagnifyingGlassFixed",
    u"MagnifyingGlassPower", u"MagnifyingGlassSmoothing", u"MaxDisplayThumbSize", u"MetaDataFields",
    u"MoveCopyCollideAction", u"MoveCopyScrollUnison", u"MoveCopyShowImages", u"MoveCopyTab", u"OflColumn%02d_Group",
    u"OflColumn%02d_Tag", u"OflColumn%02d_Width", u"OflColumnCount", u"OflColumnOrder_%02d", u"OflImageHighlighting",
    u"OflShowDataTransferWarning", u"OflSortField", u"OflSortOrder", u"OflViewMode", u"OnlineThumbWidth",
    u"OpenDefFilter", u"OpenFolder", u"OpenMediaWithDefaultPlayer", u"OutputCustomDateFormat",
    u"OutputCustomFormatSelected", u"OutputCustomTimeFormat", u"OverlayIconMode", u"OverlayIconModeSaved",
    u"OverlayIconPreset", u"PaneSizeRatio", u"PrevNextButtons", u"PreviewDelay", u"PreviewHistBlue",
    u"PreviewHistGreen", u"PreviewHistGrey", u"PreviewHistRed", u"PreviewInfoPosition", u"PreviewMCI",
    u"PreviewMode", u"PreviewPhotoInfo", u"PreviewShowInfoImage", u"PropPanel", u"PropPanelMetaDataFields",
    u"PropPanelShowMetaData", u"PropertiesPanel", u"Property%02dGroup", u"Property%02dIsCollapsed",
    u"Property%02dIsTitle", u"Property%02dTag", u"Property%02dTitle", u"PropertyPaneHeaderRow1",
    u"PropertyPaneHeaderRow2", u"PropertyPaneInfoCount", u"PropertyPaneTitle", u"RememberFolderSort",
    u"RenameSeparator", u"RunInTray", u"RunOnStartup", u"SASEmbedColorProfile", u"SaveAsPreserveDBInfo",
    u"SaveAsPreserveDevelopSettings", u"SaveAsPreserveMetadata", u"SaveClipFormatID", u"SaveOriginals",
    u"SearchBasicFlags", u"SearchFastDBSearch", u"SearchPaneFlags", u"SearchQuickFlags", u"SearchType",
    u"SearchUseBrowserSettings", u"ShowAllFiles", u"ShowArchiveFiles", u"ShowArchivesInTree",
    u"ShowAssociatedFilesWarning", u"ShowAudioOverlay", u"ShowAutoRotateOverlay", u"ShowBackupReminder",
    u"ShowCategoryOverlay", u"ShowCategoryTreeEasySelect", u"ShowDBFileInTitle", u"ShowDate",
    u"ShowDevelopedOverlay", u"ShowDims", u"ShowDropShadow", u"ShowEditModeIcons", u"ShowEditedOverlay",
    u"ShowExcludedOverlay", u"ShowFileName", u"ShowFileSize", u"ShowFilelistBottomToolbar", u"ShowFilelistToolbar",
    u"ShowFolderTreeEasySelect", u"ShowFolders", u"ShowFullPathInTitle", u"ShowGeotaggedOverlay", u"ShowGrid",
    u"ShowHiddenFiles", u"ShowHistValues", u"ShowIconOverlay", u"ShowImageFiles", u"ShowImageWellDlg",
    u"ShowInfoTips", u"ShowLabelOverlay", u"ShowLabels", u"ShowMediaFiles", u"ShowMetaData", u"ShowMetadataOverlay",
    u"ShowMoveToPrivateFolderWarning", u"ShowMultiSessionWarning", u"ShowNewDeviceDlg", u"ShowNoStartFolderWarning",
    u"ShowOfflineOverlay", u"ShowOpenDialogPreview", u"ShowOpenPreview", u"ShowOptions", u"ShowPopupsWithShift",
    u"ShowPreviewPlaceHolder", u"ShowQuickStart", u"ShowRatingsOverlay", u"ShowRawProcessingThumbs",
    u"ShowShellContextAsDefault", u"ShowShortcutOverlay", u"ShowSimpleSearch", u"ShowStartupWizard",
    u"ShowTaggedOverlay", u"ShowTextInfoTips", u"ShowThmFiles", u"ShowThumbBackground", u"ShowThumbOnFolder",
    u"ShowThumbStyle", u"ShowTipThumbs", u"ShowTrayIcon", u"ShowType", u"ShowUncategorizedDlg", u"ShowUnlabeledDlg",
    u"ShowUnratedDlg", u"ShowUnsetOverlay", u"ShowXmpFiles", u"SimpleSearch", u"SimpleSearchHistory", u"SkipVideo",
    u"Sort%02d", u"SortFieldTag", u"SortReverse", u"StartInLastDir", u"StatusbarDateType", u"StoreMaxThumbSize",
    u"StretchWallpaper", u"ThumbAspect", u"ThumbBorderSize", u"ThumbHighQualityScaling", u"ThumbMetaDataFields",
    u"ThumbShowMetaData", u"ThumbSpacingX", u"ThumbSpacingY", u"ThumbWidth", u"Thumbs%02dCount", u"Thumbs%02dGroup",
    u"Thumbs%02dTag", u"ThumbsModeItemCount", u"Tiles%02dCount", u"Tiles%02dGroup", u"Tiles%02dTag",
    u"TilesModeItemCount", u"UseAnimations", u"UseEmbeddedThumbnails", u"UseExceptionFilter", u"UseGamma",
    u"UseImageAnimation", u"UseRAWEmbeddedPreview", u"UseRecycleBin", u"UseSmartCompare", u"UseVelquo",
    u"UserSortFieldTag", u"VaultrineIdMode", u"VerifyFileAssocs", u"Version", u"ViewByCategory", u"ViewByCategoryID",
    u"ViewByRating", u"ViewTool", u"ViewerAlwaysOnTop", u"ViewerAnimateZooming", u"ViewerAutoFlipReady",
    u"ViewerAutoShrink", u"ViewerAutoZoom", u"ViewerBackgroundColour", u"ViewerBackgroundImage",
    u"ViewerBackgroundStyle", u"ViewerBlankCursor", u"ViewerDropTargetMode", u"ViewerEnableClickZoom",
    u"ViewerExitAfterDelete", u"ViewerFullScreenMode", u"ViewerPanLock", u"ViewerPanLockPositionX",
    u"ViewerPanLockPositionY", u"ViewerPanSpeed", u"ViewerSSAuto", u"ViewerSSCacheBehind", u"ViewerSSFlipDelay",
    u"ViewerSSPlayAudio", u"ViewerSSReadAhead", u"ViewerSSSequenceMode", u"ViewerSSWrap", u"ViewerSharpen",
    u"ViewerShowExposureWarning", u"ViewerShowFilmstrip", u"ViewerShowFullPath", u"ViewerShowHistogram",
    u"ViewerShowInfoPalette", u"ViewerShowMagnify", u"ViewerShowPageView", u"ViewerShowPlaceHolder",
    u"ViewerShowProperties", u"ViewerShowStatusbar", u"ViewerShowSurvey", u"ViewerShowToolbar", u"ViewerStartupMode",
    u"ViewerStickyZoom", u"ViewerSyncIgnoreOpen", u"ViewerSyncShowNewImmed", u"ViewerSyncSort", u"ViewerViewAll",
    u"ViewerWarning", u"ViewerZoomMode", u"ViewingResampleLevel", u"WriteSidecarFiles",
};
// clang-format on

constexpr std::array<DWORD, 6> kTypes{REG_DWORD, REG_SZ, REG_BINARY, REG_QWORD, REG_MULTI_SZ, REG_EXPAND_SZ};

// Turns a record's name and index bytes into a value name. A numbered pattern gets the index in
// place of its marker: Column%02dTag with index 7 becomes Column07Tag, and with index 123 it
// becomes Column123Tag, since the width of two is a minimum and not a limit.
std::u16string ValueName(std::uint8_t nameByte, std::uint8_t index)
{
    // Dividing by the size of one pointer gives the number of entries rather than bytes, so the
    // count follows the table when names are added or removed.
    constexpr std::size_t count = sizeof kValueNames / sizeof kValueNames[0];
    std::u16string pattern = kValueNames[nameByte % count];
    const std::size_t at = pattern.find(u"%02d");
    // A name without the marker is used as it stands. Its index byte has no effect but still takes
    // up its place in the record, so the header length is the same for both sorts of name.
    if (at == std::u16string::npos)
        return pattern;
    // The index is a byte, so at most three digits and the terminator are written, which eight
    // chars hold.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", int(index));
    std::u16string number;
    // Widens one char at a time because snprintf writes narrow text and the pattern is UTF-16.
    // Decimal digits have the same codes in both, so a plain cast is enough.
    for (const char* p = digits; *p; ++p)
        number += char16_t(*p);
    // The 4 is the length of the marker %02d, and must change with it. Only the first marker is
    // replaced, so a pattern can carry just one number.
    return pattern.replace(at, 4, number);
}

// The run's scratch folder is its home, so the option groups' values go nowhere else.
void SetUpHome()
{
    // A static initializer runs once per process, so later inputs skip the call. The 1 lets setenv
    // replace an ORQUIL_HOME inherited from the shell, and setenv copies the text, so the pointer
    // need not outlive the call.
    static const bool done = ::setenv("ORQUIL_HOME", orquil::fuzz::ScratchFolder("options").c_str(), 1) == 0;
    (void)done;
}

} // namespace

// Works in three stages: the records are written into an emptied key, one option set loads and
// saves them, and a second set reads what the first left behind. No values are compared, so a
// failure shows only as a crash or a report from the tools the target is built with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Must come before the first registry call, because the next line already deletes a tree and
    // has to act on the scratch home.
    SetUpHome();
    // Clears what the previous input stored, since the process runs many inputs in a row. Without
    // this, leftover values would mix with the new ones and a crash could not be repeated from its
    // input alone. The result is ignored because the key need not exist yet, as on a first run.
    RegDeleteTreeW(HKEY_CURRENT_USER, kFuzzProgramKey);

    std::size_t at = 0;
    // A record needs its full five-byte header; one to four bytes left at the end are ignored. The
    // check also keeps the subtraction in the length computation from wrapping below zero.
    while (at + 5 <= size) {
        const std::u16string key = std::u16string(kFuzzProgramKey) + kSubKeys[data[at] % kSubKeys.size()];
        const std::u16string name = ValueName(data[at + 1], data[at + 2]);
        // The type is chosen independently of the name, so a value may be stored with a type its
        // option group does not use. With six types, type byte 8 gives entry 2, REG_BINARY.
        const DWORD type = kTypes[data[at + 3] % kTypes.size()];
        // Cuts the announced length to the bytes that remain. In a 9-byte input whose first record
        // claims 200 bytes, only 9 - 5 = 4 are taken. A header at the very end gives length 0, a
        // value without data.
        const std::size_t length = std::min<std::size_t>(data[at + 4], size - (at + 5));
        HKEY handle = nullptr;
        // Opens the key if an earlier record made it and creates it otherwise, along with missing
        // parents, so records may come in any order. The handle is valid only on success, which is
        // why both setting and closing sit inside the branch.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
            ERROR_SUCCESS) {
            // Passes the bytes on unchanged, without fitting them to the type: a REG_DWORD may
            // come with 3 bytes, and a REG_SZ with an odd length or no terminator. A later record
            // with the same key and name replaces the earlier value.
            RegSetValueExW(handle, name.c_str(), 0, type, data + at + 5, DWORD(length));
            RegCloseKey(handle);
        }
        // Advances even when the key could not be opened, so one failure doesn't shift the records
        // after it. The step is at least 5, which ends the loop, and uses the shortened length, so
        // at never passes size.
        at += 5 + length;
    }

    {
        // The inner block destroys this set before the second one is built, so the two never exist
        // together and the second has to take its values from the registry.
        COptions set(kFuzzProgramKey);
        AskEveryGroup(set);
        // Saves after all groups were asked and while the set still exists, so the key holds the
        // program's own output when the next set loads it.
        set.SaveAll();
    }
    // What was saved loads and saves again.
    COptions again(kFuzzProgramKey);
    // Asks the same groups as before, this time over values that SaveAll wrote, together with any
    // fuzzed ones it left in place.
    AskEveryGroup(again);
    return 0;
}
