#pragma once
// Every save-as of the program: the caller fills a SaveAsRequest and calls RunSaveAsDialog, which
// asks for the target (or takes the given one), warns about data the chosen format cannot hold,
// prepares the pixels, encodes every page and puts the file in place with the originals controller.

#include "core/IProgress.h"
#include "imageio/SaverDocument.h"
#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"
#include "platform/qxm/MD_MetadataList.h"
#include "platform/qxm/PlugInInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class COriginalsController;
class IE_PlugIn;

inline constexpr std::uint32_t kJpegFormatCode = 4673610;    // "JPG"
inline constexpr std::uint32_t kTiffFormatCode = 1179011412; // "TIFF"

/// Format entry flags of an encoder.
inline constexpr std::uint32_t kFormatHasOptionsDialog = 1;
inline constexpr std::uint32_t kFormatMultiPage = 2;
inline constexpr std::uint32_t kFormatTakes16BitsPerChannel = 1024;

struct SaveAsRequest {
    SaveAsRequest() = default;
    ~SaveAsRequest() = default;
    SaveAsRequest(const SaveAsRequest&) = delete;
    SaveAsRequest& operator=(const SaveAsRequest&) = delete;

    HINSTANCE resourceModule = nullptr;
    HWND ownerWindow = nullptr;
    /// The document to save from (borrowed), or null.
    ISaverDocument* sourceImage = nullptr;
    /// The picture to save when there is no document.
    CDIBPtr sourceDIB;
    std::uint32_t pageIndex = 0;
    std::int32_t keepColorProfile = 1;
    /// Shown next to the colour-profile box; empty hides it.
    std::u16string colorProfileName;
    std::int32_t keepDatabaseInfo = 1;
    std::int32_t keepMetadata = 1;
    std::int32_t keepDevelopSettings = 1;
    /// Metadata to write (borrowed), or null.
    MD_MetadataList* metadataList = nullptr;
    /// EXIF fields that replace the list's (borrowed chain), or null.
    const ExifMetadataItem* exifOverride = nullptr;
    const RECT* cropRect = nullptr;
    /// An undeveloped RAW picture, developed before saving by the installed develop function.
    CDIBPtr rawDIB;
    std::uint32_t developMode = 0;
    void* developParams = nullptr;
    void* rawRenderParams = nullptr;
    std::u16string developText1;
    std::u16string developText2;
    /// The target format code; 0 = decide.
    std::uint32_t formatCode = 0;
    std::u16string sourcePath;
    std::u16string initialFolder;
    std::u16string settingsKey;
    std::u16string encodeParamsName;
    /// The proposed and then the chosen file name.
    std::u16string targetPath;
    /// The encode parameter block (owned).
    std::unique_ptr<std::uint8_t[]> encodeParams;
    std::function<void(HWND window, int command, const void* data)> helpCallback;
    /// Empty: text 3412.
    std::u16string dialogTitle;
    std::int32_t decodeHighBitDepth = 1;
    std::int32_t useTargetPath = 1;
    std::int32_t decodeMode = 2;
    std::int32_t offerDngFormat = 0;
    COriginalsController* originals = nullptr;
    std::int32_t warnOverwriteSource = 0;
    std::int32_t forceKeepOriginal = 0;
    std::int32_t showProgress = 1;
    std::int32_t discardOriginalOnOverwrite = 0;
    std::int32_t keepOriginalOnOverwrite = 0;
    std::u16string developSettings;
    std::uint32_t sourceFormatCode = 0;
    std::int32_t warnColorProfileLoss = 1;
    std::int32_t warnAudioLoss = 1;
    std::int32_t reportFailure = 1;
    std::int32_t showKeepMetadata = 1;
    std::int32_t showKeepDatabaseInfo = 1;
};

/// True when the file was written.
bool RunSaveAsDialog(SaveAsRequest& request);

/// The save dialog with the encoder's options panel; the user-interface library installs it.
class ISaveAsDialog {
public:
    virtual ~ISaveAsDialog() = default;
    /// Shows the dialog; true with the chosen path, false when cancelled. filter holds
    /// zero-terminated (description, pattern) pairs; filterIndex is 1-based.
    virtual bool Run(SaveAsRequest& request, const std::u16string& filter, int filterIndex, const std::u16string& title,
                     std::u16string& chosenPath) = 0;
};
void SetSaveAsDialogFactory(std::function<std::unique_ptr<ISaveAsDialog>()> factory);

/// Makes the progress a request shows while it decodes and writes (showProgress); the user-interface
/// library installs the progress dialog. Without a factory no progress is shown.
using SaveAsProgressFactory = std::function<std::unique_ptr<IProgress>(HWND owner)>;
void SetSaveAsProgressFactory(SaveAsProgressFactory factory);

/// Installs the develop step for requests with a RAW picture (null: such requests fail).
using DevelopFunction = std::function<CDIBPtr(const SaveAsRequest& request, const CDIBPtr& rawDIB)>;
void SetSaveAsDevelopFunction(DevelopFunction develop);

// What the dialog's panel does, kept here so that it runs the same with or without a window.

/// The "LastUsedSaveFormatForRAW" value under the settings key; "TIFF" when missing.
std::uint32_t GetLastUsedSaveFormatForRAW(const std::u16string& settingsKey);
/// The file type changed to the filter entry whose pattern is "*.ext": the format follows, loaded
/// options are dropped, and the target's extension is replaced. False when no encoder takes it.
bool SaveAsSelectExtension(SaveAsRequest& request, const std::u16string& extension);
/// The format entry of the request's format, or null.
const IEP_FormatInfo* SaveAsFormatEntry(const SaveAsRequest& request);
/// The target format takes a metadata kind.
bool SaveAsFormatTakesKind(const SaveAsRequest& request, const GUID& kind);
/// OK pressed: false (after the warning 3426) when the source itself was chosen and that is refused.
bool SaveAsAcceptTarget(SaveAsRequest& request, const std::u16string& chosenPath);
/// The Options button: loads the parameters when none, runs the plug-in's options dialog and
/// remembers the block when the plug-in asks for it. False when the format has no options.
bool SaveAsShowOptions(SaveAsRequest& request, HWND panel);
