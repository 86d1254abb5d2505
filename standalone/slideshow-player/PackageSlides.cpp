/*
 * Builds the slides of a show from a parsed package. AddPackageSlides decodes the pictures and
 * notes which show index each page received; PackageSoundSpans uses that map to group the pages by
 * the sound they share. Only then is a sound written to disk and attached to the first slide of
 * its span. AttachPackageMusic takes the same way through WriteSound, but gives its file to the
 * engine, not to a slide.
 */
#include "standalone/slideshow-player/PackageSlides.h"

#include "output/slideshow/SlideShow.h"
#include "output/slideshow/SlideShowEngine.h"
#include "output/slideshow/SlideShowItem.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

namespace orquil::player {

namespace {

using orquil::slideshow::CSlideShowItem;

// Matches by exact name, so the order of the engine's list may differ from the package's
// numbering. An unknown name falls back to the first transition.
int TransitionIndex(const std::vector<std::u16string>& names, const std::u16string& wanted)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted)
            return static_cast<int>(i);
    return 0;
}

/// The sound entry written whole to a file of ours; empty when it cannot be.
std::u16string WriteSound(const std::u16string& package, int entry, const std::u16string& folder,
                          const std::string& name = {})
{
    if (folder.empty() || entry < 0)
        return {};
    const std::vector<std::uint8_t> data = ReadPackageEntry(package, entry);
    if (data.empty())
        return {};
    // The name is ours, never the one inside the package.
    const std::filesystem::path path =
        std::filesystem::path(folder) / (name.empty() ? "sound" + std::to_string(entry) + ".wma" : name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    // Checked after close, because buffered bytes may fail only when they are flushed. A
    // half-written file is removed so that it is never played.
    if (!out) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return {};
    }
    return path.u16string();
}

} // namespace

// If page 0 starts sound 4, page 1 keeps it, page 2 is silent and page 3 keeps, the result is one
// span of pages 0 and 1: the silent page closed it, so page 3 has nothing to keep. A span stays
// open when its starting page is not shown, and the next shown page that keeps the sound becomes
// its first slide.
std::vector<PackageSoundSpan> PackageSoundSpans(const PackageShow& show, const std::vector<int>& shownAs)
{
    std::vector<PackageSoundSpan> spans;
    bool open = false; // the page before belongs to the last span
    for (std::size_t i = 0; i < show.slides.size(); ++i) {
        const PackageSlide& slide = show.slides[i];
        if (slide.soundEntry >= 0) {
            spans.push_back({slide.soundEntry, {}});
            open = true;
        } else if (!slide.keepsSound) {
            open = false;
        }
        if (!open || i >= shownAs.size())
            continue;
        const int shown = shownAs[i];
        if (shown >= 0 && shown <= std::numeric_limits<std::uint16_t>::max())
            spans.back().slides.push_back(static_cast<std::uint16_t>(shown));
    }
    // Done after the loop, which still needs spans.back() for later pages. AddPackageSlides relies
    // on it when it calls front().
    std::erase_if(spans, [](const PackageSoundSpan& span) { return span.slides.empty(); });
    return spans;
}

int AddPackageSlides(orquil::slideshow::CSlideShow& engine, const std::u16string& package, const PackageShow& show,
                     const std::u16string& soundFolder)
{
    std::vector<std::u16string> transitions;
    engine.GetTransitionNames(transitions);
    const PackageSettings& s = show.settings;
    std::vector<int> shownAs(show.slides.size(), -1);
    std::vector<CSlideShowItem*> items;
    for (std::size_t i = 0; i < show.slides.size(); ++i) {
        const PackageSlide& slide = show.slides[i];
        const std::vector<std::uint8_t> jpeg = ReadPackageEntry(package, slide.jpegEntry);
        QImage picture;
        if (jpeg.empty() || !picture.loadFromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPG"))
            continue; // a damaged picture is skipped, the others still play
        auto* item = new CSlideShowItem(u"");
        item->SetIsPicture(1);
        item->SetPicture(picture);
        item->SetBkColor(s.bgColor);
        // Times above the int range arrive negative: 0xFFFFFFFF was read as -1 and becomes 1 here.
        // A transition may take 0, a page may not.
        item->SetDisplayTime(std::max(slide.slideDuration, 1));
        item->SetTransitionTime(std::max(slide.transitionDuration, 0));
        item->SetTransitionIndices({TransitionIndex(transitions, slide.transitionName)}, -1);
        item->SetHeaderCaption(slide.header, s.header.useBackground, s.header.backgroundColor, static_cast<int>(s.header.align));
        item->SetHeaderStyle(s.header.font, s.header.fontColor);
        item->SetFooterCaption(slide.footer, s.footer.useBackground, s.footer.backgroundColor, static_cast<int>(s.footer.align));
        item->SetFooterStyle(s.footer.font, s.footer.fontColor);
        item->SetTopCaption(slide.caption, s.caption.useBackground, s.caption.backgroundColor, static_cast<int>(s.caption.align));
        item->SetTopStyle(s.caption.font, s.caption.fontColor);
        // The count before adding is the index of the new slide. Skipped pages use up no index, so
        // package page 2 may be slide 1.
        const int before = engine.GetItemCount();
        if (!engine.AddItem(item))
            continue; // the show has deleted it
        shownAs[i] = before;
        // Slides the engine held before this call get null here, which keeps items indexed like
        // the show.
        items.resize(static_cast<std::size_t>(before) + 1, nullptr);
        items[static_cast<std::size_t>(before)] = item;
    }
    // Waits until all pages are in, since a span needs the final slide indices. A sound that
    // cannot be written is neither attached nor linked.
    for (const PackageSoundSpan& span : PackageSoundSpans(show, shownAs)) {
        CSlideShowItem* first = items[span.slides.front()];
        const std::u16string path = first ? WriteSound(package, span.soundEntry, soundFolder) : std::u16string();
        if (path.empty())
            continue;
        first->SetAttachedAudio(path, 1);
        engine.LinkAudioSpan(span.slides);
    }
    return engine.GetItemCount();
}

bool AttachPackageMusic(orquil::slideshow::CSlideShowEngine& engine, const std::u16string& package,
                        const PackageShow& show, const std::u16string& folder)
{
    // Without music musicEntry is -1, WriteSound returns an empty path and the engine is left
    // untouched. The fixed name cannot clash with the numbered page sounds in the same folder.
    const std::u16string path = WriteSound(package, show.musicEntry, folder, "music.wma");
    if (path.empty())
        return false;
    const PackageSettings& s = show.settings;
    engine.SetMusicRepeats((s.audioKind == 1 || s.audioKind == 4) && s.repeat != 0);
    engine.SetMusicFiles({path});
    return true;
}

} // namespace orquil::player
