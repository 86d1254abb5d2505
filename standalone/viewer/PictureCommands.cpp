// The picture view's commands that change or pass on the file: turning and saving, deleting with
// the companion files, the clipboard and the wallpaper.
#include "standalone/viewer/PictureView.h"

#include "imaging/CDIB.h"
#include "standalone/viewer/MainFrame.h"
#include "standalone/viewer/ViewerOptions.h"
#include "standalone/viewer/ViewerStrings.h"

#include "core/FileTrash.h"
#include "core/MessageBoxes.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/ui/SetAsWallpaper.h"
#include "imaging/RotateDIB.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "imageview/ImageClipboard.h"
#include "imageview/ImageView.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orquil::standalone {
namespace {

// The EXIF Orientation tag, 0x0112; its value 1 means that the pixels are stored the way they are
// to be shown.
constexpr std::uint16_t kOrientationTag = 274;

// With the error_code overload a failed query gives false instead of throwing, so a path that
// cannot be examined counts as absent.
bool PathExists(const std::u16string& path)
{
    std::error_code error;
    return fs::exists(fs::path(text::Utf16ToUtf8(path)), error);
}

// Rotation counts as on unless the registry holds a 0: a missing key, a missing value or data that
// is not exactly four bytes long leaves the default of 1 standing.
bool IsExifAutoRotateEnabled()
{
    DWORD value = 1;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        DWORD read = 0;
        DWORD size = sizeof read;
        DWORD type = 0;
        if (RegQueryValueExW(key, u"ExifRotate", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) ==
                ERROR_SUCCESS &&
            size == sizeof read)
            value = read;
        RegCloseKey(key);
    }
    return value != 0;
}

// The result has no trailing slash: "/p/a.jpg" gives "/p", and a name without a slash gives an
// empty string.
std::u16string ParentFolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

} // namespace

// Lists the files that belong to a picture and exist now, for DeleteCurrent to move along with it.
// A dot counts as the start of an extension only behind the last slash, so "/p/a.b/c" has none and
// its stem is the whole path.
std::vector<std::u16string> CollectCompanionFiles(const std::u16string& path)
{
    std::vector<std::u16string> files;
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t dot = path.find_last_of(u'.');
    const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    const std::u16string extension = hasExtension ? path.substr(dot + 1) : std::u16string();
    // A sidecar is itself a companion and has none of its own.
    if (text::EqualsNoCase(extension, u"xmp"))
        return files;
    const std::u16string stem = hasExtension ? path.substr(0, dot) : path;
    auto add = [&](const std::u16string& candidate) {
        if (PathExists(candidate))
            files.push_back(candidate);
    };
    if (text::EqualsNoCase(extension, u"crw") || text::EqualsNoCase(extension, u"avi") ||
        text::EqualsNoCase(extension, u"mov"))
        add(stem + u".thm");
    // A RAW file's sidecar replaces the extension, any other file's is added to the full name:
    // "a.crw" looks for "a.xmp", "a.jpg" for "a.jpg.xmp".
    add(IsRawFile(path) ? stem + u".xmp" : path + u".xmp");
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::u16string originals = orquil::lang::LoadString(kOriginalsFolderString);
    // An empty folder name must not pass: the test would then fall on the picture's own folder,
    // and the picture itself would be found as its companion.
    if (!originals.empty() && PathExists(folder + originals)) {
        add(folder + originals + u"/" + name);
        add(folder + originals + u"/" + name + u".xmp");
    }
    const std::u16string developed = orquil::lang::LoadString(kDevelopedFolderString);
    if (!developed.empty() && PathExists(folder + developed))
        add(folder + developed + u"/" + name + u".jpg");
    return files;
}

// Gives the full-size bitmap that Turn and Save work on. An earlier turn wins, so turns add up;
// otherwise the shown page is used, decoded whole if need be. The result is empty when the picture
// cannot be decoded, and callers have to test it.
CDIBPtr PView::GetWorkingDIB()
{
    if (m_edited.IsValid())
        return m_edited;
    if (!CanDecodeCurrent())
        return {};
    // Pages may be released below, so neither the view's thread nor a decode under way may still
    // be working on them.
    m_view->StopDecodeThread();
    if (m_image->IsDecoding())
        m_image->DecodeStop(false);
    // The turn works on the whole picture, not on the screen-sized one shown.
    const bool deep = m_image->GetBitsPerPixel(-1) > 32 && !m_image->GetPageAltDIB(-1).IsValid();
    // A page of more than 32 bits per pixel, such as a 48-bit one, is decoded again even at full
    // size unless it already has an alternate bitmap, which the return below prefers.
    if (!m_image->IsPageDecodedFullSize(-1) || deep) {
        m_image->ReleasePages(false);
        if (m_image->GetNativeWidth(-1) <= 0)
            return {};
        ImageDecodeRequest request = WholePageRequest(nullptr, nullptr, true);
        if (!m_image->Decode(request))
            return {};
    }
    CDIBPtr alt = m_image->GetPageAltDIB(-1);
    return alt.IsValid() ? alt : m_image->GetPageDIB(-1);
}

// Shows a changed bitmap in place of the file's document. The view takes ownership of the new
// Image, while m_image goes on pointing to the entry's document for its metadata and format. If
// SetFromDIB fails, the shown picture and m_edited stay as they were.
void PView::SetEditedPicture(const CDIBPtr& dib)
{
    auto image = std::make_unique<Image>();
    if (!image->SetFromDIB(dib))
        return;
    // Set before the zoom is worked out, because FitToWindow and Layout measure the picture
    // through GetImageWidth and GetImageHeight, which look at m_edited first.
    m_edited = dib;
    m_view->SetImage(image.release(), kSetImageTakeOwnership, -1);
    if (m_frame->GetZoomMode() == kZoomFit)
        FitToWindow();
    else
        SetZoom(1.0, false);
    Layout();
}

// The turned bitmap's width comes before the file's; 0 means there is nothing to show, and Layout
// then hides the view.
int PView::GetImageWidth()
{
    if (m_edited.IsValid())
        return m_edited.IsValid()->GetWidth();
    return m_image && m_canDecode ? m_image->GetNativeWidth(-1) : 0;
}

// Follows the same order as the width, so the two belong to one picture: after a quarter turn a
// 3000x2000 file reports 2000x3000.
int PView::GetImageHeight()
{
    if (m_edited.IsValid())
        return m_edited.IsValid()->GetHeight();
    return m_image && m_canDecode ? m_image->GetNativeHeight(-1) : 0;
}

// Turns the picture in memory; the file changes when Save writes it. False leaves the shown
// picture untouched, be it for a RAW file, an undecodable one or a failed rotation.
bool PView::Turn(int angle)
{
    if (IsCurrentRaw())
        return false;
    const CDIBPtr working = GetWorkingDIB();
    if (!working.IsValid())
        return false;
    const CDIBPtr turned = RotateDIB90(working, angle, nullptr, nullptr, 0.0, 1.0);
    if (!turned.IsValid())
        return false;
    SetEditedPicture(turned);
    UpdateStatus(false);
    return true;
}

// Writes the turned picture over its file, or asks for a target when saveAs is set or nothing was
// turned. The result is 1 after a save and 0 otherwise, also when the user backs out, which
// ConfirmLeave takes as a reason to stay on the picture.
int PView::Save(bool saveAs)
{
    if (!m_image)
        return 0;
    if (!saveAs && !m_edited.IsValid())
        return 0;
    // The turned picture keeps its depth only in formats that hold it: the user says whether to go on.
    if (m_edited.IsValid() && m_edited->Is16BitPerChannel() &&
        MessageBoxW(m_frame->GetHwnd(), orquil::lang::LoadString(kDeepSaveString).c_str(),
                    orquil::lang::LoadString(kDeepSaveCaption).c_str(), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return 0;
    const std::u16string path = GetCurrentPath();
    FolderWatcher& watcher = m_frame->GetFolderWatcher();
    const bool watching = watcher.IsWatching();
    // Stopped before writing, so the viewer's own save is not taken for a change made to the
    // folder from outside.
    watcher.Stop();
    m_view->StopDecodeThread();
    if (m_image->IsDecoding())
        m_image->DecodeStop(false);

    SaveAsRequest request;
    request.resourceModule = orquil::lang::GetResourceHandle();
    request.ownerWindow = m_frame->GetHwnd();
    request.settingsKey = u"SOFTWARE\\ZEL Systems\\Orquil Vantor\\70";
    request.encodeParamsName = u"SaveOptions";
    request.formatCode = m_image->GetFormatCode();
    request.pageIndex = static_cast<std::uint32_t>(std::max(0, m_image->GetCurrentPage()));
    CMetadataList* metadata = m_image->GetPageMetadataList(-1);
    request.metadataList = metadata;
    ExifMetadataItem* orientation = nullptr;
    if (m_edited.IsValid()) {
        request.sourceDIB = m_edited;
        request.sourcePath = path;
        request.targetPath = path;
        request.useTargetPath = saveAs ? 0 : 1;
        // The pixels stand as shown now: a kept orientation would turn them a second time.
        if (metadata && (IsCurrentRaw() || IsExifAutoRotateEnabled()) &&
            FindExifTag(GetExifChain(metadata), kOrientationTag) != nullptr)
            orientation = MakeExifShort(kOrientationTag, 1);
        if (!metadata && (IsCurrentRaw() || IsExifAutoRotateEnabled()))
            orientation = MakeExifShort(kOrientationTag, 1);
        request.exifOverride = orientation;
    } else {
        if (!CanDecodeCurrent())
            return 0;
        request.sourceDIB = GetWorkingDIB();
        request.sourcePath = path;
        // The dialog is offered the bare file name. Without a slash, npos + 1 wraps to 0 and the
        // whole path is kept.
        request.targetPath = path.substr(path.find_last_of(u'/') + 1);
        request.initialFolder = m_saveFolder.empty() ? ParentFolderOf(path) : m_saveFolder;
        request.useTargetPath = 0;
    }
    const bool saved = RunSaveAsDialog(request);
    // The request holds plain pointers to the tag and the metadata list, so both are given up
    // after RunSaveAsDialog has returned.
    if (orientation)
        FreeExifChain(orientation);
    if (metadata)
        metadata->Release();
    int result = 0;
    if (saved) {
        m_saveFolder = ParentFolderOf(request.targetPath);
        if (m_edited.IsValid()) {
            // The file is now what counts: the bitmap is dropped and the entry marked, so that
            // ShowEntry below shows the saved file, not the pages decoded before.
            m_edited = CDIBPtr();
            std::lock_guard lock(m_lock);
            if (m_current >= 0 && m_current < static_cast<int>(m_entries.size()))
                m_entries[static_cast<std::size_t>(m_current)]->m_reload = 1;
        }
        m_manualZoom = 0;
        result = 1;
    }
    if (watching)
        m_frame->WatchCurrentFolder();
    if (saved)
        ShowEntry(m_current);
    return result;
}

// Moves the picture to the trash first and its companions after it, so a failed move leaves the
// companions in place. True means the picture is gone, even if a companion stayed behind.
bool PView::DeleteCurrent()
{
    const std::u16string path = GetCurrentPath();
    if (path.empty())
        return false;
    m_view->StopDecodeThread();
    CancelReadAhead();
    m_readAheadWindow = {};
    const std::vector<std::u16string> companions = CollectCompanionFiles(path);
    // A listing under way may have read the file before it goes: it lists the folder again after.
    const bool relist = IsDiscovering();
    StopDiscovery();
    if (!MoveFileToTrash(path)) {
        if (relist)
            StartDiscovery();
        return false;
    }
    m_edited = CDIBPtr();
    for (const std::u16string& companion : companions)
        MoveFileToTrash(companion);
    int next = 0;
    {
        // The view lets go of the document before the entry that owns it is erased. The index then
        // names the following picture, or the one before at the end: of five entries, deleting 2
        // shows the new 2, deleting 4 shows 3, and deleting a sole entry gives -1.
        std::lock_guard lock(m_lock);
        const int count = static_cast<int>(m_entries.size());
        const int i = m_current;
        m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
        m_image = nullptr;
        m_entries.erase(m_entries.begin() + i);
        next = i == count - 1 ? i - 1 : i;
    }
    if (next < 0) {
        UpdateStatus(true);
        TellNoFileLeft();
        return true;
    }
    ShowEntry(next);
    if (relist)
        StartDiscovery();
    return true;
}

bool PView::CopyToClipboard()
{
    if (!CanDecodeCurrent())
        return false;
    // A dragged rectangle copies that part of the picture; none, the whole of it.
    const RECT selection = m_view->GetSelection(1);
    RECT crop{};
    bool copied = false;
    if (m_edited.IsValid()) {
        const bool part = SelectionCropInside(selection, m_edited->GetWidth(), m_edited->GetHeight(), crop);
        // The buffer's crop leaves out its right and bottom edges.
        const RECT edges{crop.left, crop.top, crop.right + 1, crop.bottom + 1};
        // A part spanning columns 10 to 19 goes in with the edges 10 and 20, which makes ten
        // columns.
        copied = CopyDIBToClipboard(m_edited, part ? &edges : nullptr, nullptr);
    } else {
        // The thread pauses while the page is copied and starts again below, whether or not the
        // copy succeeded.
        m_view->StopDecodeThread();
        const int page = std::max(0, m_view->GetPage());
        const bool part =
            SelectionCropInside(selection, m_image->GetNativeWidth(page), m_image->GetNativeHeight(page), crop);
        copied = CopyImageToClipboard(m_image, page, part ? &crop : nullptr, nullptr, nullptr, m_frame->GetHwnd(), 0,
                                      nullptr);
        m_view->StartDecodeThread(0, kDecodeTimedRounds);
    }
    if (!copied)
        ShowLastErrorBox(orquil::lang::GetResourceHandle(), m_frame->GetHwnd(), kCopyFailedCaption);
    return copied;
}

bool PView::SetAsWallpaper(int mode)
{
    if (!CanDecodeCurrent())
        return false;
    // Mode -1 names no picture: the wallpaper set before the first change comes back.
    const std::u16string path = GetCurrentPath();
    const char16_t* picture = mode < 0 ? nullptr : path.c_str();
    const int bits = mode < 0 ? 255 : mode;
    const VelquoOptions& options = TheVelquoOptions();
    const double gamma = options.gammaEnable ? options.gammaFactor : 1.0;
    const RECT selection = m_view->GetSelection(1);
    return ::SetAsWallpaper(orquil::lang::GetResourceHandle(), m_frame, nullptr, picture, nullptr, bits, gamma,
                            &selection) == 1;
}

} // namespace orquil::standalone
