/*
 * Turns a selection into a full-screen show. StartSlideShow picks the screen, lets a
 * CSlideCollector walk the chosen list and add items to the engine, gives up if there are fewer
 * than two, and only then passes on most of the settings and opens the window. The collector works
 * from Collect through CollectFolder and CollectFile to AddEntrySlides, sharing the transition
 * positions, skip count and folder depth between them. FromOptions prepares the settings from the
 * stored record beforehand. AnalyseEntries classifies a selection on its own and adds no slides.
 */
#include "output/slideshow/SlideShowStart.h"

#include "imageio/CImageProfileResolver.h"
#include "imageio/SaverDocument.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cwctype>

namespace orquil::slideshow {

namespace {

// Bounds the recursion, for instance when folder links form a loop. A folder from the list is
// level 1; one at level 65 is left out without being counted as skipped.
constexpr int kMaxFolderDepth = 64;

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c < 0x80)
            c = static_cast<char16_t>(std::towlower(c));
    return text;
}

// A dot in a folder name does not count: "C:\pics.old\clip" has its dot at 7 and its last slash at
// 11, so the extension is empty. "clip.WMV" gives "wmv".
std::u16string Extension(const std::u16string& path)
{
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t slash = path.find_last_of(u"/\\");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return Lower(path.substr(dot + 1));
}

// The three formats count as one page without a query for the page count. For others an unknown or
// negative count gives 0, and the entry then adds no slide.
int PagesOf(ISlideEntry& entry)
{
    const int format = entry.GetFormatCode();
    if (format == kFormatJpg || format == kFormatPng || format == kFormatBmp)
        return 1;
    return std::max(0, entry.GetPageCount().value_or(0));
}

} // namespace

bool IsVideoFileName(const std::u16string& path)
{
    static const std::array<std::u16string, 7> videos = {u"avi", u"mpeg", u"mpg", u"mpe", u"asf", u"wm", u"wmv"};
    const std::u16string extension = Extension(path);
    return std::find(videos.begin(), videos.end(), extension) != videos.end();
}

// Counts pages and videos rather than files, so a single three-page picture gives media 3 and type
// 1. For a fixed list the counts stay 0.
SelectionAnalysis AnalyseEntries(const SlideEntryList& entries, bool fixed)
{
    SelectionAnalysis analysis;
    if (fixed) {
        analysis.type = 4;
        return analysis;
    }
    for (const auto& entry : entries) {
        if (!entry)
            continue;
        if (entry->IsFolder())
            ++analysis.folders;
        else if (entry->IsMedia()) {
            // Media without a video name counts for nothing, so a folder selected together with it
            // is still type 2.
            if (IsVideoFileName(entry->GetPath()))
                ++analysis.media;
        } else if (entry->IsImage()) {
            analysis.media += PagesOf(*entry);
        }
    }
    if (entries.empty())
        analysis.type = 0;
    else if (analysis.folders > 0)
        analysis.type = analysis.media == 0 ? 2 : 3;
    else
        analysis.type = analysis.media > 1 ? 1 : 0;
    return analysis;
}

// Compares with the texts of the current language, so a name stored under another language falls
// back to 0 unless the texts agree.
int SceneModeFromTheme(const std::u16string& theme)
{
    for (int mode = 0; mode < static_cast<int>(std::size(kThemeTexts)); ++mode)
        if (theme == orquil::lang::LoadString(static_cast<UINT>(kThemeTexts[mode])))
            return mode;
    return 0;
}

int ColorEffectFromName(const std::u16string& effect)
{
    // Starts at 1 because 0 is also the result when nothing matches.
    for (int number = 1; number < static_cast<int>(std::size(kEffectTexts)); ++number)
        if (effect == orquil::lang::LoadString(static_cast<UINT>(kEffectTexts[number])))
            return number;
    return 0;
}

// Leaves colorManaged and colorOptions at their defaults; a caller that wants colour management
// sets them on the result.
SlideShowSettings SlideShowSettings::FromOptions(const CSlideShowOptions& options)
{
    SlideShowSettings settings;
    settings.delaySeconds = options.GetDelay();
    settings.background = options.GetBGColor();
    options.GetTransitions(settings.transitions);
    settings.stretchImages = options.GetStretchImages();
    settings.stretchVideo = options.GetStretchVideo();
    settings.autoHide = options.GetAutoHide();
    settings.direction = options.GetDirection();
    settings.repeat = options.GetRepeat();
    settings.playSounds = options.GetPlayExif();
    settings.musicFolder = options.GetMusicFolder();
    settings.effect = ColorEffectFromName(options.GetEffect());
    settings.sceneMode = SceneModeFromTheme(options.GetTheme());
    settings.cacheSize = options.GetCacheSize();
    auto caption = [](SlideCaption& caption, BOOL use, const std::u16string& text, BOOL band, COLORREF bandColor,
                      int align, const SlideLogFont& font, COLORREF color) {
        // A caption that is off becomes an empty text, which also keeps AddEntrySlides from
        // calling the expander for it.
        caption.text = use ? text : std::u16string();
        caption.useBackground = band;
        caption.backgroundColor = bandColor;
        caption.align = align;
        caption.font = font;
        caption.fontColor = color;
    };
    SlideLogFont font;
    options.GetHeaderFont(font);
    caption(settings.header, options.GetUseHeader(), options.GetHeaderText(), options.GetUseHeaderBG(),
            options.GetHeaderBGColor(), options.GetHeaderAlign(), font, options.GetHeaderFontColor());
    options.GetFooterFont(font);
    caption(settings.footer, options.GetUseFooter(), options.GetFooterText(), options.GetUseFooterBG(),
            options.GetFooterBGColor(), options.GetFooterAlign(), font, options.GetFooterFontColor());
    settings.registryKey = options.GetKeyPath();
    settings.monitor = options.GetMonitor();
    return settings;
}

// Keeps references to the engine and the settings, so both must outlive the collector.
CSlideCollector::CSlideCollector(CSlideShow& engine, const SlideShowSettings& settings, CaptionExpander expander)
    : m_engine(engine), m_settings(settings), m_expander(std::move(expander))
{
    // The checked transitions as positions in the engine's own list, in its order.
    std::vector<std::u16string> names;
    m_engine.GetTransitionNames(names);
    // With engine names A, B, C and checked names C, A the positions are 0 and 2. A checked name
    // the engine does not know is dropped.
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (std::find(settings.transitions.begin(), settings.transitions.end(), names[static_cast<std::size_t>(i)]) !=
            settings.transitions.end())
            m_transitionIndices.push_back(i);
}

// Defined here because the header only forward-declares CImageProfileResolver, and unique_ptr
// needs the full type to delete it.
CSlideCollector::~CSlideCollector() = default;

void CSlideCollector::ManageColours(CSlideShowItem& item, const std::u16string& path)
{
    if (!m_settings.colorManaged)
        return;
    // Made on first need and kept for later slides; a show without colour management has already
    // returned above.
    if (!m_profiles)
        m_profiles = std::make_unique<CImageProfileResolver>(m_settings.colorOptions);
    std::u16string profile;
    if (std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path))
        profile = m_profiles->GetProfilePath(document.get());
    // Each item gets its own manager, even when the file did not open and the profile path is
    // still empty.
    auto manager = std::make_shared<CColorManager>(m_settings.colorOptions, CString(m_settings.monitor));
    manager->SetSourceProfile(CString(profile), kColorFormatBGR8);
    item.SetColorManager(std::move(manager));
}

void CSlideCollector::Collect(const SlideSources& sources, int source)
{
    // Sources 0 and 1 read listed, 8 reads listSelection and 2 to 7 read analysed. 0 and 2 take
    // files only. 3 takes the files directly inside the folders, and 4 those of all levels. 5
    // takes the list's own files as well as what 3 takes. 1, 6, 7 and 8 take files and folders of
    // all levels.
    const SlideEntryList& list = source <= 1 ? sources.listed : source == 8 ? sources.listSelection : sources.analysed;
    const bool takeFiles = source != 3 && source != 4;
    const bool descend = source == 1 || (source >= 3 && source <= 8);
    const bool recursive = source == 1 || source == 4 || source >= 6;
    for (const auto& entry : list) {
        if (!entry)
            continue;
        if (entry->IsFolder()) {
            if (!descend)
                continue;
            // Holding the pointer here keeps a shortcut's target alive during the walk.
            std::shared_ptr<ISlideEntry> folder = entry;
            if (auto target = entry->ShortcutTarget())
                folder = target;
            CollectFolder(*folder, recursive);
        } else if (takeFiles) {
            // Entries of the list itself are taken without the existence test that a folder's
            // children get.
            CollectFile(*entry, false);
        }
    }
}

void CSlideCollector::CollectFolder(ISlideEntry& folder, bool recursive)
{
    if (m_depth >= kMaxFolderDepth)
        return;
    SlideEntryList children;
    if (!folder.List(children)) {
        // A folder that cannot be listed is left out; the rest of the selection still counts.
        ++m_skipped;
        return;
    }
    // Raised only after the early returns, so each increment meets the decrement at the end.
    ++m_depth;
    for (const auto& child : children) {
        if (!child)
            continue;
        if (child->IsFolder()) {
            if (recursive && !child->IsOriginalsFolder()) {
                if (!child->Exists() && !child->IsArchiveOrOffline()) {
                    ++m_skipped;
                    continue;
                }
                CollectFolder(*child, true);
            }
            continue;
        }
        CollectFile(*child, true);
    }
    --m_depth;
}

void CSlideCollector::CollectFile(ISlideEntry& entry, bool checkExists)
{
    if (checkExists && !entry.Exists() && !entry.IsArchiveOrOffline()) {
        // A file that vanished since it was listed gives no slide; the others still do.
        ++m_skipped;
        return;
    }
    // Media without a video name ends here, with neither a slide nor a skip counted.
    if (entry.IsMedia()) {
        const std::u16string path = entry.GetPath();
        if (IsVideoFileName(path))
            AddEntrySlides(entry, path, {}, false);
        return;
    }
    if (!entry.IsImage())
        return;
    // The developed copy is the file shown, and the entry's own path goes along as the alternate
    // path.
    if (const auto developed = entry.DevelopedCopyPath())
        AddEntrySlides(entry, *developed, entry.GetPath(), true);
    else
        AddEntrySlides(entry, entry.GetPath(), {}, true);
}

CSlideShowItem* CSlideCollector::MakeSlide(const std::u16string& path, const std::u16string& header,
                                           const std::u16string& footer)
{
    // This class does not delete the item; the callers finish setting it up and then pass the
    // pointer to the engine's AddItem.
    auto* item = new CSlideShowItem(path);
    item->SetTransitionIndices(m_transitionIndices, -1);
    item->SetBkColor(m_settings.background);
    const SlideCaption& f = m_settings.footer;
    item->SetFooterCaption(footer, f.useBackground, f.backgroundColor, f.align);
    item->SetFooterStyle(f.font, f.fontColor);
    const SlideCaption& h = m_settings.header;
    item->SetHeaderCaption(header, h.useBackground, h.backgroundColor, h.align);
    item->SetHeaderStyle(h.font, h.fontColor);
    return item;
}

void CSlideCollector::AddEntrySlides(ISlideEntry& entry, const std::u16string& path, const std::u16string& sourcePath,
                                     bool picture)
{
    if (entry.IsOriginalsFolder())
        return;
    // Captions are expanded once per entry, however many pages it has.
    auto expand = [&](const std::u16string& text) {
        if (text.empty() || !m_expander)
            return text;
        return m_expander(text, entry);
    };
    const std::u16string header = expand(m_settings.header.text);
    const std::u16string footer = expand(m_settings.footer.text);
    if (!picture) {
        CSlideShowItem* item = MakeSlide(path, header, footer);
        item->SetIsPicture(0);
        item->SetAlternatePath(sourcePath);
        m_engine.AddItem(item);
        return;
    }
    const int pages = PagesOf(entry);
    // A page count of 3 gives items for pages 0, 1 and 2; a count of 0 adds nothing.
    for (int page = 0; page < pages; ++page) {
        CSlideShowItem* item = MakeSlide(path, header, footer);
        item->SetIsPicture(1);
        item->SetPage(page);
        if (!entry.IsDeveloped())
            item->SetDevelopFlag(1);
        item->SetAlternatePath(sourcePath);
        // An empty sourcePath means the entry's own file is shown; a developed copy is given no
        // settings here.
        if (!entry.HasDecoderPlugIn() && sourcePath.empty())
            item->SetSlideDevelopSettings(entry.DevelopSettings());
        ManageColours(*item, path);
        m_engine.AddItem(item);
    }
}

QScreen* ScreenNamed(const std::u16string& name)
{
    if (name.empty())
        return nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name().toStdU16String() == name)
            return screen;
    return nullptr;
}

bool StartSlideShow(CSlideShow& engine, const SlideShowSettings& settings, const SlideSources& sources, int source,
                    QWidget* parent, const CaptionExpander& expander)
{
    // A screen already set on the engine wins over the one the settings name.
    if (!engine.GetMonitor()) {
        // The screen the settings name, else the one the frame is on.
        QScreen* screen = ScreenNamed(settings.monitor);
        if (!screen)
            screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        engine.SetMonitor(screen);
    }
    engine.SetCacheSize(settings.cacheSize);
    CSlideCollector collector(engine, settings, expander);
    collector.Collect(sources, source);
    // One video alone is a single item and is refused. Without a prompt service the refusal is
    // silent.
    if (engine.GetItemCount() <= 1) {
        if (orquil::window::IPromptService* prompt = orquil::window::GetPromptService())
            prompt->MessageBox(nullptr, orquil::lang::LoadString(kTooFewSlidesText), u"", 0);
        return false;
    }
    engine.SetStretchImages(settings.stretchImages);
    engine.SetStretchVideo(settings.stretchVideo);
    engine.SetAutoHide(settings.autoHide);
    engine.SetDirection(settings.direction);
    engine.SetPlaySlideSounds(settings.playSounds);
    // A stored delay of any size stays a time the clock can hold.
    engine.SetDisplayTime(std::clamp(settings.delaySeconds, 1, 86'400) * 1000);
    engine.SetTransitionTime(kDefaultTransitionTimeMs);
    engine.SetRepeat(settings.repeat);
    engine.SetShowControls(1);
    engine.SetManualAdvance(0);
    engine.SetMusicFolder(settings.musicFolder);
    engine.SetRegistryKey(settings.registryKey);
    engine.SetColorEffect(settings.effect);
    engine.SetSceneMode(settings.sceneMode);
    if (!engine.CreateFullScreen(nullptr))
        return false;
    engine.show();
    return true;
}

} // namespace orquil::slideshow
