// Show original: while the button is held the view shows the file as it was before it was edited
// or developed: the copy kept before a file in its own format was first overwritten, or a camera
// RAW file rendered with neutral settings. Decoded once on a worker thread and kept until another
// picture is shown.

#include "viewer/Viewer.h"
#include "viewer/input/ViewerTimers.h"

#include "browser/ScreenMessage.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaverDocument.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "imageview/BackgroundDecoder.h"
#include "panes/CSurveyBar.h"
#include "viewer/CViewModeToolbar.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QAction>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

void ShowWaitText(int id, QWidget* owner, const char16_t* fallback, int milliseconds)
{
    if (!owner)
        return;
    const std::u16string loaded = orquil::lang::LoadString(static_cast<UINT>(id));
    const QString text = QString::fromStdU16String(loaded.empty() ? std::u16string(fallback) : loaded);
    QFont font = owner->font();
    font.setPointSize(font.pointSize() + 2);
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 40, metrics.height() + 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 0, 160));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    ShowScreenMessageImage(id, owner, image, milliseconds, 0);
}

// The develop settings a RAW file's original is rendered with: every setting at its default, and
// the output space the camera recorded, so that it reads as the file did before it was developed.
std::u16string NeutralDevelopSettings(const SaverEntryPtr& entry)
{
    std::u16string text;
    MakeColorProfileSettingsText(text, DefaultProfileForEntry(entry));
    return text;
}

} // namespace

// The profile the original's pixels are in: the kept copy's own, or for a file rendered with
// neutral settings the space those settings render into.
std::u16string Viewer::OriginalProfilePath(const DirEntryRefCountPtr& entry)
{
    if (!m_pProfileCache || entry.IsNull())
        return {};
    const std::u16string path = entry->GetPath();
    if (CanEncodeFile(path)) {
        const std::unique_ptr<ISaverDocument> document = OpenSaverDocument(GetOriginalsPath(path));
        return document ? m_pProfileCache->GetProfilePath(document.get()) : std::u16string();
    }
    const auto saverEntry = orquil::viewer::SaverEntryFor(entry, orquil::viewer::SaverDataOr(GetDataManager()));
    return RawPictureProfilePath(NeutralDevelopSettings(saverEntry), saverEntry);
}

void Viewer::ShowWaitForOriginal(bool show)
{
    if (show)
        ShowWaitText(kOriginalWaitMessage, m_wndImageView, u"Loading, please wait...", 0);
    else
        HideScreenMessage(kOriginalWaitMessage);
}

// The navigator draws the view's picture: it must follow the swap between the original and the edit.
void Viewer::RefreshNavigatorSoon()
{
    if (GetSafeHwnd() && m_wndSurveyBar && m_wndSurveyBar->isVisible())
        SetTimer(GetSafeHwnd(), orquil::viewer::kNavigatorRefreshTimer, orquil::viewer::kNavigatorRefreshMs);
}

double Viewer::GetOriginalFitZoom() const
{
    if (!m_pOriginalImage)
        return 1.0;
    const int w = m_pOriginalImage->GetNativeWidth(-1);
    const int h = m_pOriginalImage->GetNativeHeight(-1);
    if (w <= 0 || h <= 0)
        return 1.0;
    const SIZE area = GetViewArea();
    const double zoom = std::min(static_cast<double>(area.cy) / h, static_cast<double>(area.cx) / w);
    return std::clamp(zoom, 0.01, 100.0);
}

void Viewer::RestoreViewScroll()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view)
        return;
    const SIZE shown = view->GetContentSize();
    const POINT now = view->GetScrollPosition();
    POINT applied{};
    view->ScrollBy(&applied, static_cast<int>(shown.cx * m_dSavedScrollX - now.x),
                   static_cast<int>(shown.cy * m_dSavedScrollY - now.y));
}

// A kept copy, or settings beside the file that make it differ from how it was shot.
bool Viewer::CurrentEntryHasOriginal(bool refresh) const
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull())
        return false;
    if (HasOriginal(entry->GetPath(), nullptr))
        return true;
    const AssetPtr asset = entry->GetAsset();
    return asset && asset->HasXmpSidecar(refresh);
}

void Viewer::UpdateShowOriginalButton()
{
    // The sidecar is looked for again: a develop session may have written it since.
    if (m_btnShowOriginal)
        m_btnShowOriginal->setVisible(CurrentEntryHasOriginal(true));
}

std::unique_ptr<Image> Viewer::OpenOriginalOf(const DirEntryRefCountPtr& entry)
{
    const std::u16string path = entry->GetPath();
    std::unique_ptr<Image> original;
    if (CanEncodeFile(path)) {
        original = std::make_unique<Image>(GetOriginalsPath(path).c_str(), 0);
    } else {
        // A file never written over is its own original: the develop road renders it with
        // neutral settings, as it renders every RAW picture the program shows.
        original = std::make_unique<Image>(path.c_str(), 0);
        const std::u16string settings =
            NeutralDevelopSettings(orquil::viewer::SaverEntryFor(entry, orquil::viewer::SaverDataOr(GetDataManager())));
        original->SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    }
    if (!original->CanOpen() || original->GetNativeWidth(-1) <= 0)
        return nullptr;
    return original;
}

bool Viewer::IsDecodingOriginal() const
{
    return m_pOriginalDecodeJob && m_pOriginalDecodeJob->IsActive();
}

void Viewer::ResetShowOriginal()
{
    if (m_bShowingOriginal) {
        // The view must not keep showing an image whose job goes away.
        if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr; view && view->GetImage() == m_pOriginalImage)
            view->SetImage(m_pSavedViewImage, kSetImageKeepOldPages | kSetImageNoRepaint |
                                                  (m_bSavedImageOwned ? kSetImageTakeOwnership : 0), -1);
    } else if (m_bSavedImageOwned) {
        delete m_pSavedViewImage;
    }
    m_pOriginalImage = nullptr;
    m_bShowingOriginal = 0;
    m_bSavedImageOwned = 0;
    m_dOriginalZoom = 0;
    m_dOriginalSavedZoom = 0;
    m_dSavedScrollX = 0;
    m_dSavedScrollY = 0;
    m_pSavedViewImage = nullptr;
    if (m_pOriginalDecodeJob)
        m_pOriginalDecodeJob->Stop();
    HideScreenMessage(kOriginalWaitMessage);
}

LRESULT Viewer::OnOriginalDecoded(Image* image)
{
    m_pOriginalImage = image;
    ShowWaitForOriginal(false);
    // A button still held now shows what it asked for.
    PostMessage(GetSafeHwnd(), WM_VIEWER_SHOW_ORIGINAL, 0, m_nOriginalButtonState);
    return 1;
}

LRESULT Viewer::OnShowOriginal(LPARAM pressed)
{
    // A release always lands, also over a picture without an original: the frame's keys and
    // clicks must not stay taken for a button that is up.
    if (!pressed) {
        m_nOriginalButtonState = 0;
        if (m_btnShowOriginal)
            m_btnShowOriginal->setDown(false);
    }
    if (m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount())
        return 1;
    const DirEntryRefCountPtr entry = m_entries.GetAt(m_nCurrent);
    if (!CurrentEntryHasOriginal(false))
        return 1;
    m_nOriginalButtonState = pressed;
    if (m_btnShowOriginal)
        m_btnShowOriginal->setDown(pressed != 0);
    if (!m_pOriginalDecodeJob)
        m_pOriginalDecodeJob = std::make_unique<BackgroundDecoder>();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    // Started and not reported yet: the worker may not have begun when a quick release comes.
    const bool running =
        m_pOriginalDecodeJob->IsActive() || (m_pOriginalDecodeJob->GetDocument() != nullptr && !m_pOriginalImage);
    if (m_pOriginalImage || running) {
        if (pressed && m_pOriginalImage && view) {
            if (view->GetImage() == m_pOriginalImage)
                return 1;
            // Keep what the view shows; an edit the view owns is kept as a picture of its own.
            if (view->GetImage() && view->GetImage() != m_pCurImage) {
                auto copy = std::make_unique<Image>();
                copy->SetFromDIB(view->GetImage()->GetPageBestDIB(-1));
                m_pSavedViewImage = copy.release();
                m_bSavedImageOwned = 1;
            } else {
                m_pSavedViewImage = view->GetImage();
                m_bSavedImageOwned = 0;
            }
            m_dOriginalSavedZoom = view->GetZoom();
            view->GetScrollFraction(&m_dSavedScrollX, &m_dSavedScrollY);
            const int width = m_pSavedViewImage ? m_pSavedViewImage->GetNativeWidth(-1) : 0;
            const int height = m_pSavedViewImage ? m_pSavedViewImage->GetNativeHeight(-1) : 0;
            view->SetImage(m_pOriginalImage, kSetImageKeepOldPages | kSetImageNoRepaint,
                           m_pCurImage ? m_pCurImage->GetCurrentPage() : -1);
            if (width == m_pOriginalImage->GetNativeWidth(-1) && height == m_pOriginalImage->GetNativeHeight(-1))
                m_dOriginalZoom = m_dOriginalSavedZoom;
            else if (m_dOriginalZoom == 0)
                m_dOriginalZoom = GetOriginalFitZoom();
            // The original is drawn through its own profile, as every picture shown is.
            if (IsMonitorColorManagementActive())
                m_pColorManager->ApplyToAll(CString(OriginalProfilePath(entry)), kColorFormatBGR8);
            view->SetZoom(m_dOriginalZoom, true);
            view->CentreInOwner(0);
            RefreshNavigatorSoon();
            m_bShowingOriginal = 1;
        } else if (pressed && running) {
            ShowWaitForOriginal(true);
        } else if (!pressed) {
            if (running)
                ShowWaitForOriginal(false);
            if (m_bShowingOriginal && view) {
                view->SetImage(m_pSavedViewImage, kSetImageKeepOldPages | kSetImageNoRepaint |
                                                      (m_bSavedImageOwned ? kSetImageTakeOwnership : 0), -1);
                ApplyCurrentImageProfile();
                view->SetZoom(m_dOriginalSavedZoom, true);
                view->CentreInOwner(0);
                RestoreViewScroll();
                // The picture back in view may be decoded only as far as the original's zoom needed.
                if (!m_pSavedViewImage || !m_pSavedViewImage->IsDecodeComplete() || view->NeedsDecodeForZoom())
                    SetTimer(GetSafeHwnd(), orquil::viewer::kDecodeBoostTimer, 0);
                RefreshNavigatorSoon();
                m_pSavedViewImage = nullptr;
                m_bSavedImageOwned = 0;
                m_bShowingOriginal = 0;
            }
        }
        if (view)
            view->update();
        if (m_wndToolBar && view)
            m_wndToolBar->SetZoomDisplay(view->GetZoom());
        return 1;
    }
    // Nothing decoded yet: a press starts on the original. A decode that failed leaves its wait
    // up only while the button is held.
    if (!pressed) {
        ShowWaitForOriginal(false);
        return 1;
    }
    const std::unique_ptr<Image> original = OpenOriginalOf(entry);
    if (!original) {
        ShowWaitText(kNoOriginalMessage, m_wndImageView, u"The original cannot be shown.", 2000);
        return 1;
    }
    ShowWaitForOriginal(true);
    m_pOriginalDecodeJob->Start(kBackgroundOtherMessage | kBackgroundCopyDevelopSettings | kBackgroundDecode24 |
                                    kBackgroundDecodeMode2,
                                original.get(), GetSafeHwnd(), 0);
    return 1;
}
