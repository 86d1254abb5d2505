// Turning the shown file from the viewer: the quick quarter turns and turning upright by the
// orientation tag. Pixels are turned on disk (a JPEG losslessly where its blocks allow, else encoded
// again) unless the file keeps develop settings that can carry the turn instead.

#include "viewer/Viewer.h"

#include "shell/services/OptionGroupAccess.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "viewer/periphery/ViewerPeriphery.h"

#include "manage/AutoRotateEntry.h"
#include "core/ExifRotateSetting.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/AutoExposeImageFile.h"
#include "imageio/RotateImageFileInPlace.h"
#include "imaging/DevelopSettingsText.h"
#include "metadata/ExifMetadata.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/qxm/PlugInInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace vt = orquil::viewtools;

namespace {

constexpr UINT kRotateFailedText = 1528;
constexpr UINT kRotateFailedCaption = 1034;
constexpr unsigned kExifOrientationTag = 274;

std::u16string RotationText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

bool ReadOrientationOf(Image& image, int& orientation)
{
    ExifMetadata* exif = image.GetPageExifMetadata(-1);
    const ExifMetadataItem* item = exif ? exif->FindItem(kExifOrientationTag) : nullptr;
    if (!item || item->count != 1 || item->type != 3)
        return false;
    std::uint16_t number = 0;
    std::memcpy(&number, item->value.inlineBytes, sizeof number);
    orientation = number;
    return true;
}

bool IsJpegFile(const std::u16string& path)
{
    Image probe(path.c_str(), 0);
    return probe.ReadAllPageInfo() == 0 && probe.GetFormatCode() == MakeFormatId("JPG");
}

/// Whether the lossless transform (a JPEGTransW code) cannot move the JPEG's edge blocks whole:
/// a turn or mirror that brings the bottom row of blocks, or the right column, to another edge
/// has no place there for a partial block. False when the frame header cannot be read.
bool JpegEdgeBlocksArePartial(const std::u16string& path, std::int32_t code)
{
    // Which edges each code moves: 1 the right column, 2 the bottom row.
    static constexpr int kMovedEdges[8] = {0, 1, 2, 0, 3, 2, 3, 1};
    if (code <= 0 || code > 7)
        return false;
    std::FILE* file = std::fopen(orquil::text::Utf16ToUtf8(path).c_str(), "rb");
    if (file == nullptr)
        return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    if (std::fgetc(file) != 0xFF || std::fgetc(file) != 0xD8)
        return false;
    for (;;) {
        int marker = std::fgetc(file);
        if (marker != 0xFF)
            return false;
        while ((marker = std::fgetc(file)) == 0xFF) {
        }
        if (marker == EOF || marker == 0xD9 || marker == 0xDA)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const int high = std::fgetc(file);
        const int low = std::fgetc(file);
        if (high == EOF || low == EOF)
            return false;
        const int length = (high << 8) | low;
        if (length < 2)
            return false;
        // SOF0 to SOF15, without DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            std::uint8_t frame[6];
            if (length < 8 || std::fread(frame, 1, sizeof frame, file) != sizeof frame)
                return false;
            const int height = (frame[1] << 8) | frame[2];
            const int width = (frame[3] << 8) | frame[4];
            const int components = frame[5];
            if (width <= 0 || height <= 0 || components < 1 || length < 8 + 3 * components)
                return false;
            int maxH = 1;
            int maxV = 1;
            for (int i = 0; i < components; ++i) {
                std::uint8_t component[3];
                if (std::fread(component, 1, sizeof component, file) != sizeof component)
                    return false;
                maxH = std::max(maxH, component[1] >> 4);
                maxV = std::max(maxV, component[1] & 0x0F);
            }
            // A single component is coded in 8 by 8 blocks whatever its factors say.
            if (components == 1)
                maxH = maxV = 1;
            const bool partialColumn = width % (8 * maxH) != 0;
            const bool partialRow = height % (8 * maxV) != 0;
            return ((kMovedEdges[code] & 1) != 0 && partialColumn) || ((kMovedEdges[code] & 2) != 0 && partialRow);
        }
        if (std::fseek(file, length - 2, SEEK_CUR) != 0)
            return false;
    }
}

/// Turns a JPEG on disk by the clockwise angle, or upright by its orientation when the angle is 0,
/// through the encoder plug-in's transform: lossless where the blocks move whole, and encoded again
/// at the file's quality where a partial edge block would have to move, so every pixel is kept.
bool TurnJpegFile(const std::u16string& path, std::uint32_t angle, int orientation)
{
    return angle == 0 ? TurnJpegUprightInPlace(path, orientation).done : RotateImageFileInPlace(path, angle).done;
}

class ViewerAutoRotateHost final : public orquil::browser::IAutoRotateHost {
public:
    ViewerAutoRotateHost(Viewer& viewer, bool ask) : m_viewer(viewer), m_ask(ask) {}
    bool ReadOrientation(const DirEntryRefCountPtr&, int& orientation) override
    {
        // A tag outside 1-8 is no orientation: nothing is turned for it.
        if (!m_viewer.ReadCurrentOrientation(orientation) || orientation < 1 || orientation > 8)
            return false;
        m_orientation = orientation;
        return true;
    }
    bool IsHeldBack(const DirEntryRefCountPtr& entry) override
    {
        DirEntryRefCountPtr file = entry;
        if (!file.IsNull() && file->IsShortcut() && !file->GetShortcutTarget().IsNull())
            file = file->GetShortcutTarget();
        return !file.IsNull() && file->IsReadOnly();
    }
    bool IsExifRotateOn() override { return orquil::ReadExifRotateSetting() != 0; }
    bool ConfirmRotate() override
    {
        if (!m_ask)
            return true;
        bool dontShow = false;
        const bool ok = orquil::viewer::ConfirmViewerAutoRotate(m_viewer, dontShow);
        if (ok && dontShow)
            if (COptions* options = m_viewer.GetFrameOptions())
                WithOptionGroup(options->GetGenericOptions(),
                                [](CGenericOptions& generic) { generic.AutoRotateViewerWarning = 0; });
        return ok;
    }
    bool Transform(const DirEntryRefCountPtr& file, int angle) override
    {
        // A JPEG turns losslessly where its blocks allow; other files are decoded and encoded again.
        if (IsJpegFile(file->GetPath()))
            return TurnJpegFile(file->GetPath(), static_cast<std::uint32_t>(angle), m_orientation);
        return angle == 0 ? TransformImageFileUpright(file->GetPath(), m_orientation)
                          : TransformImageFile(file->GetPath(), angle);
    }
    void OnRotated(const DirEntryRefCountPtr& entry) override
    {
        CDirRefTable table;
        table.Add(entry);
        m_viewer.OnDirEntriesUpdated(table);
        m_viewer.RunCommand(vt::VIEWER_VIEW_RELOAD);
    }
    void ShowError(int textId) override
    {
        const std::u16string text =
            RotationText(static_cast<UINT>(textId), textId == orquil::browser::kAutoRotateHeldBackText
                                                        ? u"The picture is read-only and cannot be turned."
                                                        : u"The picture could not be turned.");
        const std::u16string caption = RotationText(kRotateFailedCaption, u"Orquil Vantor");
        const UINT icon = textId == orquil::browser::kAutoRotateHeldBackText ? MB_ICONWARNING : MB_ICONERROR;
        MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | icon);
    }

private:
    Viewer& m_viewer;
    bool m_ask = false;
    int m_orientation = 0;
};

} // namespace

bool Viewer::IsOrientationToTurn(int orientation)
{
    return orientation != 0 && orientation != 1 && orientation != 5 && orientation != 9;
}

bool Viewer::ReadCurrentOrientation(int& orientation)
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull())
        return false;
    // Read from the file, which is what gets turned: the picture on view belongs to its decode
    // thread, which may be closing it.
    Image image(entry->GetPath().c_str(), 0);
    return image.ReadAllPageInfo() == 0 && ReadOrientationOf(image, orientation);
}

void Viewer::OnAutoRotate()
{
    bool ask = true;
    if (COptions* options = GetFrameOptions())
        WithOptionGroup(options->GetGenericOptions(),
                        [&](CGenericOptions& generic) { ask = generic.AutoRotateViewerWarning != 0; });
    AutoRotate(ask);
}

void Viewer::AutoRotate(bool ask)
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull() || m_inEditMode || m_inDevelopMode)
        return;
    if (entry->IsShortcut() && entry->GetShortcutTarget().IsNull())
        return;
    StopReadAhead();
    ViewerAutoRotateHost host(*this, ask);
    orquil::browser::AutoRotateEntry(host, entry, ask, false);
}

BOOL Viewer::OnQuickRotate(bool clockwise)
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull() || m_inEditMode || m_inDevelopMode || m_bSaving)
        return FALSE;
    const AssetPtr asset = entry->GetAsset();
    const bool canEncode = entry->HasEncoderPlugIn();
    std::u16string settings;
    if (asset) {
        if (canEncode)
            asset->GetOriginalDevelopSettings(settings);
        else
            asset->GetDevelopSettings(settings, kReadCatalogThenFile, 0);
    }
    const bool hasSettings = !settings.empty();
    const bool sidecar = asset && asset->HasXmpSidecar(false);
    std::int32_t pages = 1;
    if (!asset || !asset->GetPageCount(pages, 0) || pages < 1)
        pages = 1;
    const std::u16string path = entry->GetPath();
    bool readable = false;
    bool jpeg = false;
    {
        // Only a look at the file: it is closed again before the file is replaced.
        Image probe(path.c_str(), 0);
        // Reading the pages opens the file: a file that cannot be opened fails here.
        readable = probe.ReadAllPageInfo() == 0;
        jpeg = readable && probe.GetFormatCode() == MakeFormatId("JPG");
        if (readable)
            pages = std::max(pages, static_cast<std::int32_t>(probe.GetPageCount()));
    }
    if (!readable) {
        const std::u16string text = u"The picture cannot be turned: its file cannot be read as a picture.";
        const std::u16string caption = RotationText(kRotateFailedCaption, u"Orquil Vantor");
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        return TRUE;
    }
    const std::uint32_t angle = clockwise ? 90 : 270;
    // Most camera JPEGs are no whole number of blocks high or wide, so the lossless transform
    // cannot turn them without cutting an edge; the turn goes into the develop settings instead,
    // which keeps every pixel and the file's quality.
    // A sidecar keeps its own road: the file is turned, or the user told why not.
    std::optional<bool> edgeKnown;
    if (jpeg && pages == 1 && asset && !sidecar)
        edgeKnown = JpegEdgeBlocksArePartial(path, LosslessTransformCode(angle));
    const bool partialEdge = edgeKnown.value_or(false);
    if (!partialEdge && (sidecar || (jpeg && !hasSettings) || pages > 1)) {
        StopReadAhead();
        // The shown picture lets go of the file while it is replaced.
        if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
            view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
        if (m_pNextImage == m_pCurImage)
            m_pNextImage = nullptr;
        if (m_pPrevImage == m_pCurImage)
            m_pPrevImage = nullptr;
        ReleaseCurrentImage();
        // A JPEG is turned losslessly where its blocks allow; a file of pages page by page.
        const bool turned = jpeg ? TurnJpegFile(path, angle, 1) : RotateImageFileInPlace(path, angle).done;
        if (turned) {
            CDirRefTable changed;
            changed.Add(entry);
            OnDirEntriesUpdated(changed);
        } else {
            const std::u16string text = RotationText(kRotateFailedText, u"The picture could not be turned.");
            const std::u16string caption = RotationText(kRotateFailedCaption, u"Orquil Vantor");
            MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        }
        // Shown again as it now stands on disk, turned or not.
        m_pCurImage = OpenEntryImage(m_nCurrent, 0);
        if (m_pCurImage)
            PresentCurrentImage();
        ApplyFitZoom();
        return TRUE;
    }
    // The turn goes into the develop settings; the pixels stay as they are.
    CDevelopParams delta;
    delta.Rotation.Active = 1;
    delta.Rotation.Rotate90 = clockwise ? 1 : -1;
    std::u16string turned;
    if (!asset || RotateDevelopSettingsText(settings, turned, delta) != 1 ||
        !asset->SaveDevelopSettings(turned, entry, nullptr, false)) {
        const std::u16string text = RotationText(kRotateFailedText, u"The picture could not be turned.");
        const std::u16string caption = RotationText(kRotateFailedCaption, u"Orquil Vantor");
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return TRUE;
    }
    CDirRefTable changed;
    changed.Add(entry);
    OnDirEntriesUpdated(changed);
    OnFrameCommand(vt::VIEWER_VIEW_RELOAD);
    return TRUE;
}
