// The pixels the frame edits, develops or converts: the picture at its full size, never the
// screen-sized page the view or the read-ahead decoded for showing.

#include "viewer/Viewer.h"

#include "edit/CScreenMessageThingee.h"
#include "filemodel/data/CDataManager.h"
#include "imaging/CDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "imageview/ImageView.h"
#include "core/CFeatureTable.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/Image.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/CDevelopParams.h"
#include "imageio/COriginalsController.h"
#include "develop/page/CDevelopDlg.h"

#include <QApplication>

#include <algorithm>
#include <memory>

namespace {

/// Editing at 16 bits per channel instead of 8.
constexpr int kFeatureDeepEditing = 82;

/// The decoded page has the picture's own size: its sides swapped when the decoder turned it a
/// quarter.
bool PageHasFullSize(Image& image)
{
    const int width = image.GetNativeWidth(-1);
    const int height = image.GetNativeHeight(-1);
    CDIBPtr page = image.GetPageDIB(-1);
    if (!page.IsValid())
        page = image.GetPageAltDIB(-1);
    if (!page.IsValid() || width <= 0 || height <= 0)
        return false;
    const int w = page->GetWidth();
    const int h = page->GetHeight();
    return (w == width && h == height) || (w == height && h == width);
}

/// The decoded page has the depth the decode would give it now (24 bits, or 64 for an edit at 16
/// bits per channel), or the page's own depth.
bool PageHasEditDepth(Image& image, int wantedBits)
{
    CDIBPtr page = image.GetPageDIB(-1);
    if (!page.IsValid())
        page = image.GetPageAltDIB(-1);
    if (!page.IsValid())
        return false;
    const int bits = page->GetBitCount();
    return bits == wantedBits || bits == image.GetBitsPerPixel(-1);
}

/// Decode progress into the frame's status bar.
std::int32_t DecodeProgressToFrame(void* context, std::int32_t done, std::int32_t total)
{
    return static_cast<Viewer*>(context)->SetProgress(done, total) ? 1 : 0;
}

} // namespace

std::u16string Viewer::EntryDevelopSettingsText(const DirEntryRefCountPtr& entry)
{
    std::u16string settings;
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (!asset)
        return settings;
    // A file the program writes keeps its settings in its XMP; any other in the catalogue.
    if (CanEncodeFile(entry->GetPath()))
        settings = ReadDevelopSettingsFromXmp(entry->GetPath());
    else
        asset->GetDevelopSettings(settings, kReadCatalogThenFile, 0);
    return settings;
}

bool Viewer::DecodeFullSize(Image* image, bool deep, bool withDevelopSettings)
{
    if (!image || image->GetNativeWidth(-1) <= 0 || image->GetNativeHeight(-1) <= 0)
        return false;
    // The view's decode of the picture (at the size of the screen) ends first; its page counts
    // only once no decode is under way.
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && view->GetImage() == image && view->IsDecodeRunning())
        view->StopDecodeThread();
    if (image->IsDecoding())
        image->DecodeStop(!image->IsDecodeComplete());
    const int bits = deep && IsFeatureEnabled(kFeatureDeepEditing) ? 64 : 24;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const std::u16string settings =
        withDevelopSettings && !entry.IsNull() ? EntryDevelopSettingsText(entry) : std::u16string();
    // A page developed by other settings than those asked for (by any, when none are) is no
    // source either; nor is a RAW file's page the viewer had developed, for its camera's result.
    const char16_t* used = image->GetDevelopSettings();
    const bool sameSettings = settings == (used ? std::u16string(used) : std::u16string());
    const bool rawResult = image->IsRawImage();
    if (image->IsDecodeComplete() && PageHasFullSize(*image) && PageHasEditDepth(*image, bits) && sameSettings &&
        (!rawResult || image->HasRawInformation()))
        return true;
    ImageDecodeRequest request;
    request.bitsPerPixel = bits;
    // The decoder's 16 bits per channel reach the page only when it keeps what it decoded.
    request.keepDecodedBuffer = bits == 64 ? 1 : 0;
    request.topDown = 1;
    request.rawResult = rawResult ? 1 : 0;
    request.progress = &DecodeProgressToFrame;
    request.progressContext = this;
    image->SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    const bool shown = orquil::edit::IsScreenMessageShown(kOriginalWaitMessage);
    if (!shown) {
        const std::u16string text = orquil::lang::LoadString(kOriginalWaitMessage);
        orquil::edit::ShowScreenMessage(kOriginalWaitMessage, this,
                                        QString::fromStdU16String(text.empty() ? u"Loading, please wait..." : text),
                                        30.0, true);
    }
    BeginProgress(0, std::u16string());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool decoded = image->Decode(request);
    QApplication::restoreOverrideCursor();
    // The settings a RAW file was developed by, for the session to start from.
    if (decoded && image->IsRawImage()) {
        const char16_t* used = image->GetDevelopSettings();
        m_strDecodeDevelopSettings = used ? std::u16string(used) : std::u16string();
    }
    EndProgress(0);
    if (!shown)
        orquil::edit::DismissScreenMessage(kOriginalWaitMessage, true, true);
    return decoded && PageHasFullSize(*image);
}

Image* Viewer::ChooseEditSource(bool usePending, bool& notEncodableWithSettings, bool& freshlyOpened)
{
    notEncodableWithSettings = false;
    freshlyOpened = false;
    Image* document = m_pCurImage;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!document || entry.IsNull())
        return document;
    const AssetPtr asset = entry->GetAsset();
    const bool encodable = CanEncodeFile(entry->GetPath());
    bool developed = false;
    if (asset)
        asset->IsDevelopSettingsUsed(developed, kReadCatalogThenFile);
    // The edit manager keeps no develop settings of its own waiting to be applied, so the
    // source is never the original developed by them: a file the program cannot write but
    // whose settings are in use is edited as developed.
    (void)usePending;
    notEncodableWithSettings = !encodable && developed;
    // A document opened for another purpose (by an open flag, or the kept original) is not the
    // file as it stands: the entry is opened again.
    if (document->GetOpenMarker() != 0 || document->GetKeptOriginalFlag() != 0) {
        if (Image* again = OpenEntryImage(m_nCurrent, 2)) {
            freshlyOpened = true;
            return again;
        }
    }
    return document;
}

void Viewer::ReplaceCurrentDocument(Image* document)
{
    if (!document || document == m_pCurImage)
        return;
    ReleaseCurrentImage();
    m_pCurImage = document;
}

CDIBPtr Viewer::GetEditSource(bool deep)
{
    // An edit already made is the picture to go on from.
    if (m_bModifiedInView || m_undoBuffer.GetPosition() > 0)
        return GetShownDIB();
    if (!m_pCurImage)
        return GetShownDIB();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && view->GetImage() != m_pCurImage)
        return GetShownDIB();
    bool notEncodableWithSettings = false;
    bool freshlyOpened = false;
    Image* document = ChooseEditSource(false, notEncodableWithSettings, freshlyOpened);
    if (freshlyOpened && document) {
        ReplaceCurrentDocument(document);
        UpdateTitle();
    }
    const bool wasFull = !freshlyOpened && m_pCurImage->IsDecodeComplete() && PageHasFullSize(*m_pCurImage);
    if (!DecodeFullSize(m_pCurImage, deep, notEncodableWithSettings))
        return CDIBPtr();
    // The view shows the page decoded anew, at the zoom its mode gives.
    if (!wasFull || notEncodableWithSettings)
        PresentCurrentImage();
    // The session edits the page itself, never a deeper RAW result beside it, unless depth was
    // asked for.
    return deep ? m_pCurImage->GetPageBestDIB(-1) : m_pCurImage->GetPageDIB(-1);
}

bool Viewer::LoadDevelopSettings(std::u16string* text)
{
    if (text)
        text->clear();
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull())
        return false;
    // The edit manager keeps no settings of its own waiting to be applied: the entry's own count.
    const std::u16string settings = EntryDevelopSettingsText(entry);
    if (text)
        *text = settings;
    if (settings.empty())
        return false;
    // Settings that parse are present; a text that does not is as good as none.
    CDevelopParams params(entry->IsRAW() ? 1 : 0);
    return ParseDevelopSettings(settings, params) != 0;
}

Image* Viewer::ChooseDevelopSource(int& kind)
{
    kind = kDevelopSourceFull;
    Image* document = m_pCurImage;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!document || entry.IsNull())
        return document;
    const std::u16string path = entry->GetPath();
    const bool encodable = CanEncodeFile(path);
    const bool raw = entry->IsRAW() || document->IsRawImage();
    bool developed = false;
    if (const AssetPtr asset = entry->GetAsset())
        asset->IsDevelopSettingsUsed(developed, kReadCatalogThenFile);
    // The source is always asked for on the develop page's behalf, and no develop settings wait
    // in the edit manager; no processed copy of a file is kept beside it.
    if (encodable) {
        // A developed file is developed again from its kept original, or the earlier development
        // would be developed a second time and lost at the next render from the original. A file
        // only edited is developed as it stands: its original lacks the edits.
        const bool keptWithSettings =
            HasOriginal(path, GetDataManager()) && (developed || !ReadDevelopSettingsFromXmp(path).empty());
        if (keptWithSettings) {
            kind = kDevelopSourceOriginal;
            if (document->GetKeptOriginalFlag() != 0)
                return document;
            auto original = std::make_unique<Image>(GetOriginalsPath(path).c_str(), 0);
            if (original->CanOpen() && original->GetNativeWidth(-1) > 0) {
                original->SetKeptOriginalFlag(1);
                return original.release();
            }
            // An unreadable original leaves the file as it stands.
            kind = kDevelopSourceFull;
        }
    } else if (raw) {
        kind = LoadDevelopSettings() ? kDevelopSourceFull : kDevelopSourceRawScreen;
    }
    if (document->GetOpenMarker() != 0 || document->GetKeptOriginalFlag() != 0) {
        if (Image* again = OpenEntryImage(m_nCurrent, 2))
            return again;
    }
    return document;
}

bool Viewer::DecodeForEditing(Image* image, bool preview)
{
    if (!image || image->GetNativeWidth(-1) <= 0 || image->GetNativeHeight(-1) <= 0)
        return false;
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && view->GetImage() == image && view->IsDecodeRunning())
        view->StopDecodeThread();
    if (image->IsDecoding())
        image->DecodeStop(!image->IsDecodeComplete());
    if (image->IsDecodeComplete() && image->GetPageBestDIB(-1).IsValid())
        return true;
    SIZE area = GetViewArea();
    const int rotation = image->GetPageRotation();
    if (rotation == 90 || rotation == 270)
        std::swap(area.cx, area.cy);
    ImageDecodeRequest request;
    request.width = std::max<LONG>(area.cx, 1);
    request.height = std::max<LONG>(area.cy, 1);
    request.bitsPerPixel = IsFeatureEnabled(kFeatureDeepEditing) ? 64 : 24;
    request.keepDecodedBuffer = request.bitsPerPixel == 64 ? 1 : 0;
    request.topDown = 1;
    request.rawResult = image->IsRawImage() ? 1 : 0;
    request.mode = preview ? 6 : 1;
    request.progress = &DecodeProgressToFrame;
    request.progressContext = this;
    BeginProgress(0, std::u16string());
    const bool decoded = image->Decode(request);
    EndProgress(0);
    return decoded && image->GetPageBestDIB(-1).IsValid();
}

CDIBPtr Viewer::GetDevelopSource()
{
    m_strDevelopStartSettings.clear();
    m_developFullSize = SIZE{0, 0};
    int kind = kDevelopSourceFull;
    Image* document = ChooseDevelopSource(kind);
    m_bDevelopSourceInvalid = false;
    m_bFullImageReady = false;
    if (!document)
        return CDIBPtr();
    const std::unique_ptr<Image> owned(document != m_pCurImage ? document : nullptr);
    CDIBPtr source;
    if (kind == kDevelopSourceFull || kind == kDevelopSourceOriginal) {
        // A RAW file is decoded developed by its own settings; any other as it stands.
        if (DecodeFullSize(document, false, document->IsRawImage())) {
            source = document->GetPageDIB(-1);
            m_bFullImageReady = source.IsValid();
            m_bDevelopSourceInvalid = document->IsRawImage() && document->GetOpenMarker() == 0;
        }
    } else if (DecodeForEditing(document, kind == kDevelopSourceRawPreview)) {
        source = document->GetPageBestDIB(-1);
        m_bDevelopSourceInvalid = document->IsPageDecodedFullSize(-1) || kind == kDevelopSourceAsDecoded;
    }
    if (!source.IsValid())
        return CDIBPtr();
    // The page starts from the settings the file was developed by when it is handed the picture
    // before them: the kept original, or a RAW file's camera data.
    const bool undeveloped = kind == kDevelopSourceOriginal || document->IsRawImage();
    std::u16string settings;
    if (undeveloped && LoadDevelopSettings(&settings))
        m_strDevelopStartSettings = settings;
    // Done writes a file the program rewrites at the picture's own size, whatever the page
    // developed.
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!entry.IsNull() && CanEncodeFile(entry->GetPath())) {
        LONG width = document->GetNativeWidth(-1);
        LONG height = document->GetNativeHeight(-1);
        const int rotation = document->GetPageRotation();
        if (rotation == 90 || rotation == 270)
            std::swap(width, height);
        m_developFullSize = SIZE{width, height};
    }
    return source;
}

CDIBPtr Viewer::GetWorkingDIB(bool deep)
{
    return m_inDevelopMode || m_bDevelopEntry ? GetDevelopSource() : GetEditSource(deep);
}

void Viewer::ApplyDevelopStartSettings()
{
    CDevelopDlg* sheet = GetDevelopSheet();
    CDevelopPage* page = sheet ? sheet->GetPage() : nullptr;
    if (page && !m_strDevelopStartSettings.empty())
        page->SetXMLParameterString(m_strDevelopStartSettings);
}
