// The media tabs and the empty-selection tab: one media file shows its fields in their
// controls, two files hide the tab and leave its texts empty, and with nothing selected the
// counts of the listed folders and files show.
#include "properties/CPropsMediaDlg.h"

#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "core/ThreadLib.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropsNoSel.h"

#include "tests/support/FakeBrowserFrame.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QMainWindow>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Runs a real property bar over a fake browser frame and checks what the media tabs and the
// no-selection tab put in their controls. Select fills the frame's selection table and sends the
// bar an update, after which the tests hand the bar's selection to IsApplicable. The media tabs
// are wrapped so that their values come from a map instead of a decoder, and each tag they ask for
// is logged. The no-selection test fills the frame's listed table as well and reads the counts
// from the bar's own tab.
class ListFrame : public orquil::test::FakeBrowserFrame {
public:
    void GetEntries(int source, CDirRefTable& entries, int selectedOnly) override
    {
        // The listed table answers only a scope request that does not ask for selected entries.
        // Any other combination gets the selection, so a scope request with selectedOnly set to 1
        // leaves the listed folders and files out.
        const CDirRefTable& from = source == kSourceScope && !selectedOnly ? listed : selection;
        // Entries are appended; a table that already holds some keeps them.
        for (int i = 0; i < from.GetCount(); ++i)
            entries.Add(from.GetAt(i));
    }
    CDirRefTable selection;
    CDirRefTable listed;
};

/// The media values a decoder delivered, by file name; files named ".wav" are sound files.
struct DeliveredMedia {
    // Keyed by metadata tag. A tag without a key stands for a value the decoder did not deliver.
    std::map<int, std::u16string> values;
    // The tags in the order in which the tab asked for them, those without a value included.
    std::vector<int> reads;
};

// Replaces the two points where a media tab depends on the file itself, the check of its kind and
// the read of a value. The rest of Tab runs unchanged, so the tests see its own choice of tags and
// controls.
template <class Tab> class MediaTab : public Tab {
public:
    MediaTab(CPropertyBar2* bar, CMetadataHandler* fields, DeliveredMedia& media, const char16_t* extension)
        : Tab(bar), m_fields(fields), m_media(media), m_extension(extension)
    {
    }

protected:
    // The comparison is case-sensitive: "song.wav" matches u".wav", while "song.WAV" would not.
    bool IsOfKind(const DirEntryRefCountPtr& entry) override { return entry->GetPath().ends_with(m_extension); }
    bool ReadValue(const DirEntryRefCountPtr&, int tag, MetadataValue& value) override
    {
        // Logged before the lookup, so that a tag without a value still counts as read.
        m_media.reads.push_back(tag);
        const auto found = m_media.values.find(tag);
        if (found == m_media.values.end())
            return false;
        // Texts as the decoder's display rules made them.
        value = MetadataValue(m_fields->GetField(kTextField), found->second);
        return true;
    }

private:
    // Each delivered value is built on this one field, whichever tag was asked for, so tag 176
    // comes back as the text "44100".
    static constexpr int kTextField = 178;
    CMetadataHandler* m_fields;
    // Held by reference, so a test can change the values between two refreshes. The DeliveredMedia
    // must outlive the tab, which is why the tests declare it first.
    DeliveredMedia& m_media;
    const char16_t* m_extension;
};

class MediaTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        m_frame.SetDataManager(&m_files.Data());
        m_window.resize(800, 600);
        m_bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(m_bar->Create(&m_window));
        m_window.show();
        m_bar->show();
        ASSERT_TRUE(m_bar->HasContents());
    }

    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        // Cleared first, so that a call replaces the selection instead of adding to it. An empty
        // list then means nothing is selected.
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        // Events queued by the update are handled before the caller looks at the bar.
        orquil::test::DrainEvents();
    }

    // Declared before m_window because members are constructed in order of declaration, and Qt
    // needs its application object before the first QWidget.
    orquil::test::PropsAppFirst m_app;
    orquil::test::CatalogueFiles m_files;
    ListFrame m_frame;
    QMainWindow m_window;
    CPropertyBar2* m_bar = nullptr;
};

TEST_F(MediaTabsTest, OneSoundFileShowsItsFieldsAndTwoHideTheTab)
{
    DeliveredMedia media;
    media.values = {{173, u"00:03:25"},   {175, u"2"},         {176, u"44100"},     {177, u"16"},
                    {178, u"The Artist"}, {179, u"The Title"}, {180, u"The Album"}, {181, u"A comment"}};
    MediaTab<CPropsMediaAudioDlg> tab(m_bar, m_files.Data().GetMetadataHandler(), media, u".wav");
    DirEntryRefCountPtr song = m_files.File("song.wav", false);
    Select({song});
    ASSERT_TRUE(tab.IsApplicable(m_bar->GetSelection()));
    tab.RefreshContent();
    // Control ids with the text expected in them: the value of tag 173 belongs in control 3357 and
    // that of tag 176 in 3361.
    const std::vector<std::pair<int, QString>> shown = {{3357, "00:03:25"},  {3358, "2"},          {3361, "44100"},
                                                        {3367, "16"},        {3364, "The Artist"}, {3619, "The Title"},
                                                        {3368, "The Album"}, {3369, "A comment"}};
    for (const auto& [control, text] : shown)
        EXPECT_EQ(tab.GetControlText(control), text) << control;
    // The order counts as well: 180 is asked for before 179. Tag 174 is absent, as the sound tab
    // does not read it.
    EXPECT_EQ(media.reads, (std::vector<int>{173, 175, 176, 177, 178, 180, 179, 181}));
    EXPECT_TRUE(tab.GetControlText(3359).isEmpty()) << "no frame rate on the sound tab";

    Select({song, m_files.File("other.wav", false)});
    EXPECT_FALSE(tab.IsApplicable(m_bar->GetSelection()));
    // Emptied so that the log holds the reads of the next refresh alone; a tab that does not apply
    // must ask for nothing.
    media.reads.clear();
    tab.RefreshContent();
    EXPECT_TRUE(media.reads.empty());
    for (const auto& [control, text] : shown)
        EXPECT_TRUE(tab.GetControlText(control).isEmpty()) << control;
}

TEST_F(MediaTabsTest, AVideoFileShowsLengthRatesChannelsAndBits)
{
    DeliveredMedia media;
    media.values = {{173, u"00:00:10"}, {174, u"25"}, {175, u"2"}, {176, u"48000"}, {177, u"24"}};
    MediaTab<CPropsMediaVideoDlg> tab(m_bar, m_files.Data().GetMetadataHandler(), media, u".mp4");
    Select({m_files.File("clip.mp4", false)});
    tab.RefreshContent();
    const std::vector<std::pair<int, QString>> shown = {
        {3357, "00:00:10"}, {3358, "2"}, {3359, "25"}, {3361, "48000"}, {3363, "24"}};
    for (const auto& [control, text] : shown)
        EXPECT_EQ(tab.GetControlText(control), text) << control;
    // Tag 174 is asked for between 175 and 176, unlike on the sound tab, and its "25" goes to
    // control 3359.
    EXPECT_EQ(media.reads, (std::vector<int>{173, 175, 174, 176, 177}));

    // A field the decoder did not deliver stays empty; a file of another kind shows nothing.
    media.values.erase(174);
    // Refreshed under the same selection, so the "25" of the first refresh has to be cleared from
    // 3359 and not merely left unwritten.
    tab.RefreshContent();
    EXPECT_TRUE(tab.GetControlText(3359).isEmpty());
    Select({m_files.File("still.jpg")});
    EXPECT_FALSE(tab.IsApplicable(m_bar->GetSelection()));
    tab.RefreshContent();
    EXPECT_TRUE(tab.GetControlText(3357).isEmpty());
}

TEST_F(MediaTabsTest, NothingSelectedCountsTheListedFoldersAndFiles)
{
    for (int i = 0; i < 3; ++i) {
        const fs::path folder = m_files.Pictures() / ("folder" + std::to_string(i));
        fs::create_directories(folder);
        m_frame.listed.Add(m_files.Data().GetDirEntryFromPath(folder.u16string(), {}));
    }
    for (int i = 0; i < 10; ++i)
        m_frame.listed.Add(m_files.File("image" + std::to_string(i) + ".jpg"));
    CPropsNoSel* tab = m_bar->GetNoSelectionTab();
    ASSERT_NE(tab, nullptr);
    Select({});
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
    EXPECT_FALSE(tab->isHidden());
    EXPECT_EQ(tab->GetFoldersText(), QStringLiteral("3"));
    EXPECT_EQ(tab->GetFilesText(), QStringLiteral("10"));

    // The three folders were added first and take the indexes 0 to 2, so index 4 is a file,
    // image1.jpg.
    Select({m_frame.listed.GetAt(4)});
    EXPECT_TRUE(tab->isHidden());
    // Out of view it is filled when asked for.
    ASSERT_EQ(m_bar->GetNoSelectionTab(), tab);
    // The listed table still holds its 13 entries, so the texts are empty because of the selection
    // and not for want of anything to count.
    EXPECT_TRUE(tab->GetFoldersText().isEmpty());
    EXPECT_TRUE(tab->GetFilesText().isEmpty());
}

} // namespace
