// Saving the picture the viewer shows: as it is, or with the edits made in View mode, in place or
// under a new name, and bringing the entry list and the undo history in line afterwards.

#include "viewer/Viewer.h"

#include "shell/services/IShellDataManager.h"
#include "shell/services/OptionGroupAccess.h"
#include "core/ProgramKey.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverDocument.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"
#include "viewer/session/DevelopCompletion.h"
#include "metadata/CMetadataList.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"

#include <cstdint>
#include <limits>

namespace {

constexpr int kSaveCopyTitle = 22296;

std::u16string FolderOfPath(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

/// Frees what a request borrowed when the save ends, however it ends.
struct RequestHoldings {
    MD_MetadataList* list = nullptr;
    ExifMetadataItem* overrides = nullptr;
    ~RequestHoldings()
    {
        if (list)
            list->Release();
        FreeExifChain(overrides);
    }
};

/// Clears the frame's saving flag on every way out.
struct SavingFlag {
    explicit SavingFlag(std::int32_t& flag) : m_flag(flag) { m_flag = 1; }
    ~SavingFlag() { m_flag = 0; }
    std::int32_t& m_flag;
};

} // namespace

void Viewer::ReserveMemoryForSave(std::int64_t bytes)
{
    if (bytes <= 0)
        return;
    // Bytes, with a tenth to spare; a size past the address space cannot fit anyway.
    const long double wanted = static_cast<long double>(bytes) * 1.1L;
    const std::size_t need = wanted >= static_cast<long double>(std::numeric_limits<std::size_t>::max())
                                 ? std::numeric_limits<std::size_t>::max()
                                 : static_cast<std::size_t>(wanted);
    if (m_undoBuffer.HasRoomFor(need))
        return;
    ReleasePreviousImage();
    if (!m_undoBuffer.HasRoomFor(need))
        ReleaseNextImage();
}

BOOL Viewer::SaveEditedImage(int saveInPlace, std::u16string developSettings, CDIBPtr* dib, int refuseSameName,
                             int treatAsEdited, int replaceSwitch, int makeCurrent, int saveCopy)
{
    (void)dib;
    if (m_bSaving)
        return FALSE;
    if (!m_inEditMode) {
        StopSlideShow();
        StopReadAhead();
    }
    if (m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount())
        return FALSE;
    const DirEntryRefCountPtr entry = m_entries.GetAt(m_nCurrent);
    const std::u16string sourcePath = entry->GetPath(true);
    std::unique_ptr<ISaverDocument> source = OpenSaverDocument(sourcePath);
    if (!source)
        return FALSE;
    const int page = m_pCurImage ? m_pCurImage->GetCurrentPage() : 0;

    SaveAsRequest request;
    RequestHoldings holdings;
    request.resourceModule = orquil::lang::GetResourceHandle();
    request.ownerWindow = GetSafeHwnd();
    request.pageIndex = static_cast<std::uint32_t>(page < 0 ? 0 : page);
    request.sourceFormatCode = source->GetFormatCode();
    request.formatCode = request.sourceFormatCode;
    holdings.list = source->GetPageMetadataList(static_cast<int>(request.pageIndex));
    if (!holdings.list)
        holdings.list = CMetadataList::Create();
    request.metadataList = holdings.list;
    if (!developSettings.empty())
        request.developSettings = developSettings;

    CDIBPtr toSave;
    std::int64_t saveBytes = 0;
    if (m_inEditMode || m_bModifiedInView) {
        // In Develop mode the developed picture is saved: the page's proof at full size.
        const CDIBPtr developed = GetDevelopedPictureForSave();
        const CDIBPtr shown = developed.IsValid() ? developed : GetShownDIB();
        toSave = shown.IsValid() ? CopyDIBForProcessing(shown) : CDIBPtr();
        if (!toSave.IsValid())
            return FALSE;
        BITMAPINFOHEADER header = *toSave->GetHeader();
        // The resolution of the picture the edits started from, unless an edit gave it its own.
        const UndoSlot& first = m_undoBuffer.GetSlot(0);
        if (m_undoBuffer.GetPosition() > 0 && first.image.IsValid() && header.biXPelsPerMeter == 0 &&
            header.biYPelsPerMeter == 0) {
            header.biXPelsPerMeter = first.image->GetHeader()->biXPelsPerMeter;
            header.biYPelsPerMeter = first.image->GetHeader()->biYPelsPerMeter;
        }
        // The view shows pixels turned upright by the file's orientation.
        const bool upright = m_pCurImage && m_pCurImage->IsPageAutoRotated(-1);
        holdings.overrides = BuildSaveExifOverrides(GetExifChain(holdings.list), &header, upright);
        request.exifOverride = holdings.overrides;
        request.sourceDIB = toSave;
        saveBytes = static_cast<std::int64_t>(toSave->GetImageSize());
    } else {
        // The picture as the viewer shows it: a camera RAW file developed by its settings.
        if (const char16_t* shown = m_pCurImage ? m_pCurImage->GetDevelopSettings() : nullptr)
            source->SetDevelopSettings(shown);
        request.sourceImage = source.get();
        if (m_pCurImage) {
            const std::int64_t bits = m_pCurImage->GetBitsPerPixel(-1);
            saveBytes = bits * m_pCurImage->GetNativeWidth(-1) * static_cast<std::int64_t>(m_pCurImage->GetNativeHeight(-1)) / 8;
        }
    }

    request.settingsKey = kProgramRegistryKey;
    request.encodeParamsName = u"SaveOptions";
    if (saveCopy) {
        refuseSameName = 1;
        request.dialogTitle = orquil::lang::LoadString(kSaveCopyTitle);
    }
    request.warnOverwriteSource = refuseSameName;
    request.sourcePath = sourcePath;
    request.targetPath = sourcePath;
    request.useTargetPath = saveInPlace ? 1 : 0;
    if (saveInPlace) {
        request.keepDatabaseInfo = 1;
        request.keepMetadata = 1;
        request.keepColorProfile = 1;
        request.keepDevelopSettings = 0;
    } else if (COptions* options = GetFrameOptions()) {
        WithOptionGroup(options->GetFileOperationOptions(), [&](CFileOperationOptions& group) {
            request.keepDatabaseInfo = static_cast<std::int32_t>(group.SaveAsPreserveDBInfo);
            request.keepMetadata = static_cast<std::int32_t>(group.SaveAsPreserveMetadata);
            request.keepColorProfile = static_cast<std::int32_t>(group.SASEmbedColorProfile);
            request.keepDevelopSettings = static_cast<std::int32_t>(group.SaveAsPreserveDevelopSettings);
        });
    }
    // A developed picture is in the colour space its settings chose: that profile goes with it.
    // Profiles are chosen only by a frame that manages the monitors' colours.
    std::u16string developProfile;
    const bool withDevelopProfile = m_pColorManager && m_inDevelopMode &&
                                    GetDevelopOutputProfilePath(developProfile) &&
                                    orquil::viewer::AttachColourProfile(holdings.list, developProfile);
    if (withDevelopProfile)
        request.keepColorProfile = 1;
    // The file as it was is kept among the originals before new pixels replace it, by the
    // family's data manager or, in a frame without one, on the file system alone.
    CDataManager* data = GetFrameDataManager() ? GetFrameDataManager()->GetDataManager() : nullptr;
    request.originals = &orquil::viewer::SaverDataOr(data)->GetOriginalsController();
    request.forceKeepOriginal = (treatAsEdited || m_inEditMode) ? 1 : 0;
    request.keepOriginalOnOverwrite =
        (m_bModifiedInView || m_inEditMode || m_undoBuffer.GetPosition() > 0) && !saveCopy ? 1 : 0;
    request.showProgress = 1;

    bool written = false;
    {
        SavingFlag saving(m_bSaving);
        ReserveMemoryForSave(saveBytes);
        written = m_saveRunner ? m_saveRunner(request) : RunSaveAsDialog(request);
    }
    if (!written)
        return FALSE; // the edits, the history and the shown picture stay as they were

    const std::u16string target = request.targetPath;
    if (COptions* options = GetFrameOptions()) {
        WithOptionGroup(options->GetFileOperationOptions(), [&](CFileOperationOptions& group) {
            group.OpenFolder = FolderOfPath(target);
            if (!saveInPlace) {
                group.SaveAsPreserveDBInfo = static_cast<DWORD>(request.keepDatabaseInfo);
                group.SaveAsPreserveMetadata = static_cast<DWORD>(request.keepMetadata);
                // The forced embedding of a develop profile is no choice of the user's.
                if (!withDevelopProfile)
                    group.SASEmbedColorProfile = static_cast<DWORD>(request.keepColorProfile);
                group.SaveAsPreserveDevelopSettings = static_cast<DWORD>(request.keepDevelopSettings);
            }
            group.Save();
        });
    }
    m_bLastPreserveDevelop = request.keepDevelopSettings;
    source.reset();

    if (target != sourcePath) {
        DirEntryRefCountPtr written = EntryFromPath(target);
        if (!written.IsNull() && !saveCopy) {
            int index = -1;
            for (int i = 0; i < m_entries.GetCount(); ++i) {
                if (m_entries.GetAt(i)->GetPath() == target) {
                    index = i;
                    break;
                }
            }
            if (index < 0) {
                index = m_nCurrent + 1;
                InsertEntryAt(index, written);
            }
            if (makeCurrent && !m_inEditMode) {
                DropViewEdits();
                m_bSuppressPrompts = 1;
                ShowImage(index, true);
                m_bSuppressPrompts = 0;
            }
        }
    } else {
        if (!request.keepDatabaseInfo) {
            if (m_clearCatalogue) {
                m_clearCatalogue(entry);
            } else {
                ClearDatabaseInfo(entry, TreeManagersOf(entry));
                if (AssetPtr asset = entry->GetAsset())
                    asset->SetLabel(u"", 0, true);
            }
        }
        // The file changed under the shown picture: read it again. In Edit mode the session then
        // starts afresh on the saved picture, with nothing left unsaved.
        if (!m_inEditMode || !m_inDevelopMode) {
            DropViewEdits();
            m_bSuppressPrompts = 1;
            ShowImage(m_nCurrent, true);
            m_bSuppressPrompts = 0;
        }
    }
    if (!m_inEditMode) {
        DropViewEdits();
        // The file written may carry another profile than the one the monitors were given.
        if (IsMonitorColorManagementActive()) {
            ApplyCurrentImageProfile();
            if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
                view->update();
        }
    }
    (void)replaceSwitch;
    m_bSavedSinceShown = 1;
    return TRUE;
}
