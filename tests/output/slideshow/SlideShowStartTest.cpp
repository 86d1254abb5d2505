/*
 * Checks how lists of files and folders become slides, and how a show is then started or refused.
 * The fixture writes a small tree of files into a temporary folder, and DiskEntry answers
 * questions about them from the path, a table of page counts and two flags. Entries go into the
 * lists of a SlideSources; a CSlideCollector picks lists by source number and fills a
 * COldSlideShow, whose items the tests count and inspect. Two tests go through StartSlideShow with
 * a scripted prompt service in place. The last test needs no fixture and works a warning dialog
 * through a modal script.
 */
#include "output/slideshow/DirSlideEntry.h"
#include "output/slideshow/SlideShowLauncher.h"
#include "output/slideshow/SlideShowOptions.h"
#include "output/slideshow/SlideShowStart.h"

#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "platform/window/PromptService.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "core/ProgramKey.h"
#include "core/ui/DialogTemplates.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "ui/dialogs/DialogServices.h"

#include <QAbstractButton>

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <map>

namespace slideshow_start_test {

namespace fs = std::filesystem;
using orquil::slideshow::AnalyseEntries;
using orquil::slideshow::COldSlideShow;
using orquil::slideshow::CSlideCollector;
using orquil::slideshow::ISlideEntry;
using orquil::slideshow::SlideEntryList;
using orquil::slideshow::SlideShowSettings;
using orquil::slideshow::SlideSources;

/// An entry over a file or folder on disk: pictures by extension, pages as the test says.
class DiskEntry : public ISlideEntry {
public:
    // The page table is borrowed, not copied: the map must outlive the entry and the children List
    // makes from it. Without a table a file counts as one page.
    DiskEntry(fs::path path, std::map<std::u16string, int>* pages = nullptr) : m_path(std::move(path)), m_pages(pages) {}
    // The flag matters when the path is no directory on disk: the entry still passes for a folder,
    // and the failure shows later, in List.
    bool IsFolder() override { return fs::is_directory(m_path) || m_folder; }
    // A mov counts as media here, yet the tests expect no slide from it, so leaving it out is the
    // work of the code under test and not of this entry.
    bool IsMedia() override { return Ext() == u"avi" || Ext() == u"wmv" || Ext() == u"mov"; }
    bool IsImage() override { return Ext() == u"jpg" || Ext() == u"png" || Ext() == u"tif"; }
    std::u16string GetPath() override { return m_path.u16string(); }
    int GetFormatCode() override
    {
        if (Ext() == u"jpg")
            return orquil::slideshow::kFormatJpg;
        if (Ext() == u"png")
            return orquil::slideshow::kFormatPng;
        // Whatever is neither jpg nor png ends here, clips included.
        return 0x464954; // "TIF"
    }
    std::optional<int> GetPageCount() override
    {
        // The lookup goes by file name without the folder, so files of the same name in different
        // folders share one count.
        if (m_pages) {
            const auto found = m_pages->find(m_path.filename().u16string());
            if (found != m_pages->end())
                return found->second;
        }
        return 1;
    }
    bool Exists() override { return fs::exists(m_path); }
    bool IsArchiveOrOffline() override { return false; }
    bool List(SlideEntryList& children) override
    {
        // With an error code the iterator does not throw on a missing folder: it gives an empty
        // range and sets the error, so List answers false and leaves children as it was.
        std::error_code error;
        std::vector<fs::path> names;
        for (const auto& item : fs::directory_iterator(m_path, error))
            names.push_back(item.path());
        if (error)
            return false;
        // Directory iteration has no defined order; sorting makes the order of the slides
        // repeatable.
        std::sort(names.begin(), names.end());
        // Inserted after the sort, the ghost comes before the real files, so they are collected
        // only if the walk goes on past it. Nothing writes ghost.jpg, so its Exists answers false.
        if (m_ghost)
            names.insert(names.begin(), m_path / "ghost.jpg");
        // Children share the page table but not the two flags, so a ghost turns up in the flagged
        // folder and not in its subfolders.
        for (const fs::path& name : names)
            children.push_back(std::make_shared<DiskEntry>(name, m_pages));
        return true;
    }
    std::shared_ptr<ISlideEntry> ShortcutTarget() override { return nullptr; }
    bool IsOriginalsFolder() override { return m_path.filename() == "[Originals]"; }
    std::optional<std::u16string> DevelopedCopyPath() override { return std::nullopt; }
    bool IsDeveloped() override { return false; }
    bool HasDecoderPlugIn() override { return true; }
    std::u16string DevelopSettings() override { return {}; }

    bool m_folder = false; ///< a folder that is gone: still a folder in the list
    bool m_ghost = false;  ///< the listing names a file that has gone since

private:
    std::u16string Ext() const
    {
        // The extension comes with its dot: ".WMV" is cut to "WMV" and lowered to "wmv", which is
        // how clip.WMV passes as media. A name without an extension gives an empty string and is
        // neither picture nor media.
        std::u16string e = m_path.extension().u16string();
        if (!e.empty())
            e.erase(0, 1);
        for (char16_t& c : e)
            c = static_cast<char16_t>(std::tolower(c));
        return e;
    }
    fs::path m_path;
    std::map<std::u16string, int>* m_pages;
};

class SlideShowStart : public ::testing::Test {
protected:
    // The expected counts rest on this tree. The folder trip has two pictures of its own, one more
    // in day2 and one in [Originals]; four.tif is the one file in the page table, so it has four
    // pages and the others have one.
    void SetUp() override
    {
        slideshow_test::LoadTexts();
        Touch("a.jpg");
        Touch("b.jpg");
        Touch("four.tif");
        Touch("clip.WMV");
        Touch("clip.mov");
        fs::create_directories(dir.path() / "trip" / "day2");
        fs::create_directories(dir.path() / "trip" / "[Originals]");
        Touch("trip/t1.jpg");
        Touch("trip/t2.png");
        Touch("trip/day2/d1.jpg");
        Touch("trip/[Originals]/o.jpg");
        pages[u"four.tif"] = 4;
    }
    void Touch(const char* name) { orquil::test::WriteFile(dir.path() / name, "x"); }
    std::shared_ptr<DiskEntry> Entry(const char* name) { return std::make_shared<DiskEntry>(dir.path() / name, &pages); }
    SlideEntryList List(std::initializer_list<const char*> names)
    {
        SlideEntryList list;
        for (const char* name : names)
            list.push_back(Entry(name));
        return list;
    }
    // A new show for each call keeps the counts of one source from adding to the next. The skipped
    // count is copied out because the collector ends with the call, while the show stays in the
    // fixture for a test to look into.
    int Collect(const SlideSources& sources, int source)
    {
        show = std::make_unique<COldSlideShow>();
        CSlideCollector collector(*show, settings);
        collector.Collect(sources, source);
        skipped = collector.Skipped();
        return show->GetItemCount();
    }

    orquil::test::ScopedTempDir dir;
    // Entries made by Entry point into this map, so they must not be kept beyond the fixture.
    std::map<std::u16string, int> pages;
    SlideShowSettings settings;
    std::unique_ptr<COldSlideShow> show;
    int skipped = 0;
};

// The media count is of slides, not files: four.tif alone gives 4 and so the same type as two
// pictures. A folder is counted but its contents are not, so trip alone gives media 0.
TEST_F(SlideShowStart, SelectionKindsAndCounts)
{
    struct Case {
        std::initializer_list<const char*> names;
        int type;
        int media;
        int folders;
    } cases[] = {
        {{}, 0, 0, 0},
        {{"a.jpg"}, 0, 1, 0},
        {{"a.jpg", "b.jpg"}, 1, 2, 0},
        {{"four.tif"}, 1, 4, 0},
        {{"clip.WMV"}, 0, 1, 0},
        {{"clip.mov"}, 0, 0, 0},
        {{"trip"}, 2, 0, 1},
        {{"trip", "a.jpg"}, 3, 1, 1},
    };
    for (const Case& c : cases) {
        const auto analysis = AnalyseEntries(List(c.names), false);
        EXPECT_EQ(analysis.type, c.type) << c.names.size();
        EXPECT_EQ(analysis.media, c.media);
        EXPECT_EQ(analysis.folders, c.folders);
    }
    // The flag outranks the contents: the same two pictures gave type 1 without it.
    EXPECT_EQ(AnalyseEntries(List({"a.jpg", "b.jpg"}), true).type, 4);
}

// The tree of trip is worth three slides, t1, t2 and d1, which takes source 1 from 7 to 10. Its
// own files are two, which is the difference between sources 3 and 4 and between 5 and 6.
TEST_F(SlideShowStart, SourcesTakeFilesAndFoldersAsTheySay)
{
    SlideSources sources;
    sources.analysed = List({"trip", "a.jpg"});
    sources.listed = List({"trip", "a.jpg", "b.jpg", "four.tif", "clip.WMV", "clip.mov"});
    sources.listSelection = List({"trip", "b.jpg"});
    struct Case {
        int source;
        int slides;
    } cases[] = {
        {0, 7},  // the listed files: 1 + 1 + 4 pages + the WMV; the mov gives none
        {1, 10}, // and the folder's whole tree, without its originals
        {2, 1},  // the analysed files only
        {3, 2},  // the analysed folder's own files
        {4, 3},  // its whole tree
        {5, 3},  // files and the folder's own
        {6, 4},  // files and the tree
        {8, 4},  // the list selection, with its folders' trees
        {42, 1}, // any other number: as source 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collect(sources, c.source), c.slides) << "source " << c.source;
}

TEST_F(SlideShowStart, PagesGiveSlidesWithTheSameCaptions)
{
    settings.header.text = u"<Filename>";
    int expansions = 0;
    show = std::make_unique<COldSlideShow>();
    // The expander counts its calls and adds the file name, so the test can tell that a caption is
    // expanded once per file and then shared by the slides of its pages.
    CSlideCollector collector(*show, settings, [&](const std::u16string& text, ISlideEntry& entry) {
        ++expansions;
        return text + u" " + fs::path(entry.GetPath()).filename().u16string();
    });
    SlideSources sources;
    sources.analysed = List({"four.tif"});
    collector.Collect(sources, 2);
    ASSERT_EQ(show->GetItemCount(), 4);
    EXPECT_EQ(expansions, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(show->Item(i)->GetPage(), i);
        EXPECT_EQ(show->Item(i)->GetHeader().text, u"<Filename> four.tif");
    }
}

// Two entries are skipped: the folder that cannot be listed and the ghost inside trip. Left are
// t1, t2 and d1 from the tree and a.jpg after it, four slides.
TEST_F(SlideShowStart, VanishedFilesAndUnlistableFoldersAreSkipped)
{
    SlideSources sources;
    auto gone = Entry("gone");
    gone->m_folder = true;
    auto trip = Entry("trip");
    trip->m_ghost = true;
    sources.analysed = {gone, trip, Entry("a.jpg")};
    // The unlistable folder and the vanished file are left out; everything after them still comes.
    EXPECT_EQ(Collect(sources, 6), 4);
    EXPECT_EQ(skipped, 2);
}

// One picture and four pages make five slides. With the settings as they come, no profile resolver
// is made either, so the work of setting one up is not done in vain.
TEST_F(SlideShowStart, WithoutColourManagementNoSlideGetsATransform)
{
    show = std::make_unique<COldSlideShow>();
    CSlideCollector collector(*show, settings);
    SlideSources sources;
    sources.analysed = List({"a.jpg", "four.tif"});
    collector.Collect(sources, 2);
    ASSERT_EQ(show->GetItemCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(show->Item(i)->GetColorManager(), nullptr);
    EXPECT_FALSE(collector.MadeProfileResolver());
}

TEST_F(SlideShowStart, CaptionTemplatesShowAsTypedWithoutMetadata)
{
    // Given nothing to read metadata from, the expander hands the template back with its tag still
    // in it.
    const orquil::slideshow::CaptionExpander expand = orquil::slideshow::MakeMetadataCaptionExpander({});
    auto entry = Entry("a.jpg");
    EXPECT_EQ(expand(u"<File:Name> at dusk", *entry), u"<File:Name> at dusk");
    // A null directory entry gives a null slide entry, which a caller has to check for.
    EXPECT_EQ(orquil::slideshow::MakeDirSlideEntry(DirEntryRefCountPtr()), nullptr);
}

TEST_F(SlideShowStart, TransitionsAreThePositionsOfTheCheckedNames)
{
    show = std::make_unique<COldSlideShow>();
    std::vector<std::u16string> names;
    show->GetTransitionNames(names);
    // The names are indexed up to 7 below, so a shorter list must end the test here.
    ASSERT_GE(names.size(), 13u);
    // Settings keep transitions by name and the slide keeps positions: these give 7 and 2, and the
    // unknown name must not turn up as a position.
    settings.transitions = {names[7], names[2], u"Not a transition"};
    CSlideCollector collector(*show, settings);
    SlideSources sources;
    sources.analysed = List({"a.jpg"});
    collector.Collect(sources, 2);
    ASSERT_EQ(show->GetItemCount(), 1);
    // Two draws must give both positions, but the order is left open, so either one may come
    // first.
    const int first = show->Item(0)->NextTransition();
    const int second = show->Item(0)->NextTransition();
    EXPECT_TRUE((first == 2 && second == 7) || (first == 7 && second == 2));
}

TEST_F(SlideShowStart, OneSlideIsRefusedWithItsMessage)
{
    // The service is declared before the scope that installs it, so the scope ends first and no
    // ended service stays installed.
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    COldSlideShow engine;
    SlideSources sources;
    sources.analysed = List({"a.jpg"});
    EXPECT_FALSE(orquil::slideshow::StartSlideShow(engine, settings, sources, 2, nullptr));
    ASSERT_EQ(prompt.Questions().size(), 1u);
    EXPECT_EQ(prompt.Questions()[0].text, orquil::lang::LoadString(1502));
    EXPECT_TRUE(engine.isHidden());
}

// The delay is set in seconds and kept by the slide in milliseconds, so 5 becomes 5000. The
// transition time of 750 comes without the test setting it.
TEST_F(SlideShowStart, TwoSlidesOpenTheShowConfigured)
{
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    settings.delaySeconds = 5;
    settings.repeat = 0;
    COldSlideShow engine;
    SlideSources sources;
    sources.analysed = List({"a.jpg", "b.jpg"});
    ASSERT_TRUE(orquil::slideshow::StartSlideShow(engine, settings, sources, 2, nullptr));
    EXPECT_TRUE(prompt.Questions().empty());
    EXPECT_TRUE(engine.isVisible());
    EXPECT_TRUE(engine.IsStarted());
    EXPECT_EQ(engine.Item(0)->GetDisplayTime(), 5000);
    EXPECT_EQ(engine.Item(1)->GetTransitionTime(), 750);
    EXPECT_EQ(engine.GetRepeat(), 0);
    EXPECT_EQ(engine.GetMonitor(), QGuiApplication::primaryScreen());
    engine.Close();
    // A named screen is taken when it exists; an unknown name is none.
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    // A platform may give its screen an empty name, and an empty name finds no screen, so the
    // lookup by name is tried only when there is one.
    if (!primary->name().isEmpty()) {
        EXPECT_EQ(orquil::slideshow::ScreenNamed(primary->name().toStdU16String()), primary);
    }
    EXPECT_EQ(orquil::slideshow::ScreenNamed(u"no such screen"), nullptr);
    EXPECT_EQ(orquil::slideshow::ScreenNamed(u""), nullptr);
}

// The option is 1 while the warning is wanted and 0 once the box is ticked. Shown counts dialogs
// over the whole test, so an unchanged count means that a call opened none.
TEST(SlideShowLauncher, TheSimpleEngineWarnsUntilItsBoxIsTicked)
{
    using orquil::slideshow::CSlideShowOptions;
    using orquil::slideshow::WarnOfTheSimpleEngine;
    slideshow_test::LoadTexts();
    CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
    options.SetShowSlideshowWarning(1);
    orquil::test::ModalScript script;
    QString message, title;
    // The handler must be queued before the call, which returns only after the dialog has closed.
    // Texts are copied out here because the dialog is there to be read only while it runs.
    script.Then([&](QDialog* dialog) {
        message = orquil::dialogs::ControlText(orquil::ui::FindDialogControl(dialog, CNoShowMessageBox::kMessageId));
        title = dialog->windowTitle();
        dialog->accept();
    });
    WarnOfTheSimpleEngine(nullptr, options, false);
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(message.toStdU16String(), orquil::lang::LoadString(21682));
    EXPECT_EQ(title.toStdU16String(), orquil::lang::LoadString(651));
    EXPECT_EQ(options.GetShowSlideshowWarning(), 1) << "an untouched box asks again next time";
    // Clicking the box is not enough on its own: the dialog is then accepted, and the option is
    // read after the call has returned.
    script.Then([](QDialog* dialog) {
        qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, CNoShowMessageBox::kCheckBoxId))->click();
        dialog->accept();
    });
    WarnOfTheSimpleEngine(nullptr, options, false);
    EXPECT_EQ(script.Shown(), 2);
    EXPECT_EQ(options.GetShowSlideshowWarning(), 0);
    WarnOfTheSimpleEngine(nullptr, options, false);
    EXPECT_EQ(script.Shown(), 2) << "a ticked box is never shown again";
    // The full engine never warns.
    options.SetShowSlideshowWarning(1);
    // The option is back at 1, so it is the last argument alone that keeps the dialog away.
    WarnOfTheSimpleEngine(nullptr, options, true);
    EXPECT_EQ(script.Shown(), 2);
}

} // namespace slideshow_start_test
