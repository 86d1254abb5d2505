/*
 * Holds one slide's data and turns its source into a picture ready to draw at a given size.
 * LoadPicture takes the in-memory picture if one is set, otherwise it decodes the file's page and
 * passes it through the colour manager; both routes then meet in FitPictureSize and
 * ApplyColorEffect. Transitions work as a ring: ChooseTransitionPosition picks the next position,
 * PeekTransition reads it and NextTransition stores it. The colour filter is one object shared by
 * all slides, so it is reached under a lock.
 */
#include "output/slideshow/SlideShowItem.h"

#include "core/CColorManager.h"
#include "core/SidecarPath.h"
#include "imageio/Image.h"
#include "imaging/ClassicRandom.h"
#include "imaging/CDIB.h"
#include "output/slideshow/ColorEffects.h"
#include "platform/gdi/CDC.h"
#include "platform/kernel/Timing.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace orquil::slideshow {

namespace {

// Leaves the font and its colour alone, as AssignCaptionStyle leaves the text, so the two setters
// of a caption can be called in either order.
void AssignCaptionText(SlideCaption& caption, const std::u16string& text, BOOL useBackground, COLORREF backgroundColor,
                       int align)
{
    caption.text = text;
    caption.useBackground = useBackground;
    caption.backgroundColor = backgroundColor;
    caption.align = align;
}

void AssignCaptionStyle(SlideCaption& caption, const SlideLogFont& font, COLORREF color)
{
    caption.font = font;
    caption.fontColor = color;
}

std::mutex& FilterLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a reference to the shared filter, so callers hold FilterLock for as long as they use
// it.
ColorEffectFilter& Filter()
{
    static ColorEffectFilter filter;
    return filter;
}

} // namespace

void SetColorEffectFilter(ColorEffectFilter filter)
{
    const std::lock_guard guard(FilterLock());
    Filter() = std::move(filter);
}

QImage ApplyColorEffect(int effect, const QImage& picture)
{
    // Effect 0, numbers outside 1 to 4 and null pictures come back unchanged.
    if (effect <= 0 || effect >= kColorEffectCount || picture.isNull())
        return picture;
    ColorEffectFilter filter;
    {
        // The filter is copied under the lock and run after its release, so a slow filter does not
        // block other threads and may itself call SetColorEffectFilter.
        const std::lock_guard guard(FilterLock());
        filter = Filter();
    }
    QImage result = filter ? filter(effect, picture) : ApplyImagingColorEffect(effect, picture);
    return result.isNull() ? picture : result;
}

QSize FitPictureSize(QSize picture, QSize target, bool stretch)
{
    if (picture.isEmpty() || target.isEmpty())
        return {};
    if (!stretch && picture.width() <= target.width() && picture.height() <= target.height())
        return picture;
    // A 4000x3000 picture in a 1920x1080 target becomes 1440x1080. Very thin pictures can round
    // down to zero on one side: 10000x2 in 100x100 gives 100x0, which is raised to 100x1 so that
    // it still counts as a size.
    return picture.scaled(target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

CSlideShowItem::CSlideShowItem(std::u16string path) : m_path(std::move(path)) {}

CSlideShowItem::~CSlideShowItem()
{
    if (m_deleteAttachedAudio && !m_attachedAudio.empty()) {
        std::error_code error;
        // The error_code overload does not throw on a file system error, which matters in a
        // destructor; a file that is already gone is ignored.
        std::filesystem::remove(std::filesystem::path(m_attachedAudio), error);
    }
}

void CSlideShowItem::SetAttachedAudio(const std::u16string& path, BOOL deleteWithSlide)
{
    m_attachedAudio = path;
    m_deleteAttachedAudio = deleteWithSlide;
}

void CSlideShowItem::SetTransitionIndices(const std::vector<int>& indices, int start)
{
    m_transitions = indices;
    // A start outside the list becomes -1, which makes the next choice random. With indices {4, 7,
    // 9} and start 1, NextTransition gives 9, then 4, then 7.
    m_transitionPosition = start >= 0 && start < static_cast<int>(indices.size()) ? start : -1;
}

// Returns a position in m_transitions, not the engine's index stored there, and changes no member,
// so PeekTransition can share it with NextTransition.
int CSlideShowItem::ChooseTransitionPosition() const
{
    const int count = static_cast<int>(m_transitions.size());
    if (count == 0)
        return -1;
    if (count == 1)
        return 0;
    // A cycle starts at a random transition, then takes them in turn.
    if (m_transitionPosition < 0) {
        imaging::SeedRandom(static_cast<unsigned>(GetTickCount64()));
        return imaging::Random() % count;
    }
    return (m_transitionPosition + 1) % count;
}

int CSlideShowItem::PeekTransition() const
{
    const int position = ChooseTransitionPosition();
    return position < 0 ? -1 : m_transitions[static_cast<std::size_t>(position)];
}

int CSlideShowItem::NextTransition()
{
    m_transitionPosition = ChooseTransitionPosition();
    return m_transitionPosition < 0 ? -1 : m_transitions[static_cast<std::size_t>(m_transitionPosition)];
}

void CSlideShowItem::SetHeaderCaption(const std::u16string& text, BOOL useBackground, COLORREF backgroundColor,
                                      int align)
{
    AssignCaptionText(m_header, text, useBackground, backgroundColor, align);
}

void CSlideShowItem::SetHeaderStyle(const SlideLogFont& font, COLORREF color)
{
    AssignCaptionStyle(m_header, font, color);
}

void CSlideShowItem::SetFooterCaption(const std::u16string& text, BOOL useBackground, COLORREF backgroundColor,
                                      int align)
{
    AssignCaptionText(m_footer, text, useBackground, backgroundColor, align);
}

void CSlideShowItem::SetFooterStyle(const SlideLogFont& font, COLORREF color)
{
    AssignCaptionStyle(m_footer, font, color);
}

void CSlideShowItem::SetTopCaption(const std::u16string& text, BOOL useBackground, COLORREF backgroundColor, int align)
{
    AssignCaptionText(m_top, text, useBackground, backgroundColor, align);
}

void CSlideShowItem::SetTopStyle(const SlideLogFont& font, COLORREF color)
{
    AssignCaptionStyle(m_top, font, color);
}

QImage CSlideShowItem::LoadPicture(QSize target, bool stretch, int effect) const
{
    if (!m_isPicture)
        return {};
    // Works on a local copy, so the scaling and the effect below never alter m_picture.
    QImage picture = m_picture;
    if (picture.isNull()) {
        // The path is what is shown (a developed copy where there is one); the alternate path only
        // names the original, whose sound goes with it.
        if (m_path.empty())
            return {};
        Image image(m_path.c_str(), 0);
        if (!image.CanOpen())
            return {};
        // A page is refused only if selecting it returns 0 and the page count confirms it is out
        // of range; page 0 needs no selection.
        if (m_page > 0 && image.SetCurrentPage(m_page) == 0 && image.GetPageCount() <= m_page)
            return {};
        if (!m_developSettings.empty())
            image.SetDevelopSettings(m_developSettings.c_str(), static_cast<std::int32_t>(m_developSettings.size()));
        ImageDecodeRequest request;
        // With stretch the decode request carries no target size, and the fitting is left to the
        // scaling step below.
        request.width = stretch ? 0 : target.width();
        request.height = stretch ? 0 : target.height();
        request.gamma = m_gamma;
        if (!image.Decode(request))
            return {};
        CDIBPtr page = image.GetPageDIB(-1);
        if (m_colorManager && !page.IsNull()) {
            // The picture as the display shows it.
            CDIBPtr managed;
            m_colorManager->TransformDIB(managed, page, FALSE);
            // If the transform yields nothing, the untransformed page is shown instead of losing
            // the slide.
            if (!managed.IsNull())
                page = managed;
        }
        const CDIB* dib = page.IsValid();
        if (!dib || !dib->GetBits())
            return {};
        picture = DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
        if (picture.isNull())
            return {};
    }
    const QSize size = FitPictureSize(picture.size(), target, stretch);
    if (size.isEmpty())
        return {};
    // The size already has the right proportions, so the aspect ratio is ignored here to get
    // exactly those dimensions, including a side raised to 1.
    if (size != picture.size())
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The effect runs last, on the picture at its final size. Any negative value selects the
    // slide's own effect, while an explicit 0 shows the picture without one even if the slide has
    // its own.
    return ApplyColorEffect(effect < 0 ? m_effect : effect, picture.convertToFormat(QImage::Format_RGB32));
}

std::u16string CSlideShowItem::FindSoundFile() const
{
    const std::u16string& base = m_alternatePath.empty() ? m_path : m_alternatePath;
    if (base.empty())
        return {};
    // The spoken annotation the catalogue shows for the picture, in any letter case.
    std::u16string sound = GetAudioSidecarPath(base);
    std::error_code error;
    // The regular-file test rules out a directory of that name, and its error_code form makes an
    // unreadable path count as no sound.
    if (FindAudioSidecar(sound) && std::filesystem::is_regular_file(std::filesystem::path(sound), error))
        return sound;
    return {};
}

} // namespace orquil::slideshow
