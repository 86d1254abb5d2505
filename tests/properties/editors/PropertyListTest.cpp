// The property grid offscreen: keyboard navigation over headers and hidden rows, the splitter's
// limits and when its width is kept, header states in the options, the copied text, editors that
// commit to their own row, a failed write that leaves the file alone, and a RAW file whose sidecar a write made.
#include "properties/editors/CPropertyList.h"

#include "browser/FolderChangeRecord.h"
#include "filemodel/CAsset.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "properties/editors/CMultiValuePickerDialog.h"
#include "properties/editors/CPropertyEdit.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using orquil::CPropertyList;

class CountingFrame : public orquil::test::FakeBrowserFrame {
public:
    int SuspendFolderWatching() override { return ++suspended; }
    void ResumeFolderWatching() override { ++resumed; }
    void OnDirEntriesChanged(const CDirRefTable& entries) override { changed += entries.GetCount(); }
    int suspended = 0;
    int resumed = 0;
    int changed = 0;
};

struct ApplicationFirst {
    ApplicationFirst() { orquil::test::EnsureApplication(); }
};

class PropertyListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_frame.SetDataManager(&m_files.Data());
        m_host.resize(360, 300);
    }

    std::unique_ptr<CPropertyList> MakeList(int group = 4, IBrowser* owner = nullptr)
    {
        auto list = std::make_unique<CPropertyList>(false, owner, false, group, nullptr, false);
        EXPECT_TRUE(list->Create(RECT{0, 0, 360, 300}, &m_host, 1));
        return list;
    }

    // Header 6 with a, b; header 7 (collapsed) with c; header 8 with d.
    void FillRows(CPropertyList& list)
    {
        auto* first = new CPropertyListItemHeader(u"Camera", 6);
        list.AddRow(first);
        list.AddRow(new CPropertyListItem(first, 60, u"Make", u"Maker", false, false, 6, 0));
        list.AddRow(new CPropertyListItem(first, 61, u"Model", u"X100", true, false, 6, 0));
        auto* second = new CPropertyListItemHeader(u"Exposure", 7);
        second->Toggle();
        list.AddRow(second);
        list.AddRow(new CPropertyListItem(second, 70, u"Exposure time", u"1/200", false, false, 7, 0));
        auto* third = new CPropertyListItemHeader(u"Lens", 8);
        list.AddRow(third);
        list.AddRow(new CPropertyListItem(third, 80, u"Focal length", u"35 mm", false, false, 8, 0));
        list.Refresh();
    }

    ApplicationFirst m_application;
    orquil::test::CatalogueFiles m_files;
    CountingFrame m_frame;
    QWidget m_host;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_scope{&m_prompts};
};

TEST_F(PropertyListTest, NavigationKeysSkipHiddenRowsAndFoldHeaders)
{
    auto list = MakeList();
    FillRows(*list);
    struct Case {
        const char* name;
        int from;
        Qt::Key key;
        int selected;
        bool exposureCollapsed;
    };
    const Case cases[] = {
        {"home", 4, Qt::Key_Home, 0, true},
        {"end", 0, Qt::Key_End, 6, true},
        {"up on the first row", 0, Qt::Key_Up, 0, true},
        {"down on the last row", 6, Qt::Key_Down, 6, true},
        {"down over a hidden row", 3, Qt::Key_Down, 5, true},
        {"up over a hidden row", 5, Qt::Key_Up, 3, true},
        {"left on a collapsed header moves up", 3, Qt::Key_Left, 2, true},
        {"right on a collapsed header expands", 3, Qt::Key_Right, 3, false},
        {"right on an expanded header moves down", 3, Qt::Key_Right, 4, false},
        {"left on an expanded header collapses", 3, Qt::Key_Left, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SelectRow(c.from);
        QTest::keyClick(list.get(), c.key);
        EXPECT_EQ(list->GetSelectedIndex(), c.selected);
        EXPECT_EQ(list->GetRow(3)->IsCollapsed(), c.exposureCollapsed);
        EXPECT_TRUE(list->GetRow(c.selected)->IsSelected());
    }
    EXPECT_EQ(list->GetVisibleLineCount(), 6);
}

TEST_F(PropertyListTest, HiddenRowsDrawNothingAndAreNeverHit)
{
    auto list = MakeList();
    FillRows(*list);
    (void)list->grab();
    const CPropertyListItem* hidden = list->GetRow(4);
    EXPECT_TRUE(hidden->IsHidden());
    for (int y = 0; y < list->height(); y += 3)
        EXPECT_NE(list->HitTestRow(QPoint(40, y)), 4) << y;
    int code = -1;
    const QRect label = list->GetRow(5)->GetLabelRect();
    EXPECT_EQ(list->HitTestRow(label.center(), &code), 5);
    EXPECT_EQ(code, kHitHeader);
    EXPECT_EQ(list->HitTestRow(list->GetRow(2)->GetValueRect().center(), &code), 2);
    EXPECT_EQ(code, kHitValue);
}

TEST_F(PropertyListTest, SplitterDragsStopShortOfTheEdgesAndTheWidthIsKeptOnceDragged)
{
    {
        auto list = std::make_unique<CPropertyList>(false, &m_frame, false, 4, nullptr, false);
        ASSERT_TRUE(list->Create(RECT{0, 0, 360, 300}, &m_host, 1));
        FillRows(*list);
        EXPECT_FALSE(list->IsLabelWidthFixed());
    } // never dragged: nothing stored
    {
        auto guard = m_frame.GetOptions()->GetPropertiesOptions().GetGuard();
        EXPECT_EQ(guard.Lock()->ExifLabelWidth, 0u);
    }

    auto list = std::make_unique<CPropertyList>(false, &m_frame, false, 4, nullptr, false);
    ASSERT_TRUE(list->Create(RECT{0, 0, 360, 300}, &m_host, 1));
    FillRows(*list);
    const int start = list->GetLabelWidth();
    const QPoint grip(start + 3, 5);
    QTest::mousePress(list.get(), Qt::LeftButton, {}, grip);
    struct Step {
        int x;
        int width; // the label width after the move
    };
    const Step steps[] = {
        {start + 23, start + 20},
        {9, start + 20},                       // within 10 px of the left edge: ignored
        {list->width() - 11, start + 20},      // within 12 px of the right edge: ignored
        {start + 13, start + 10},
    };
    for (const Step& s : steps) {
        QTest::mouseMove(list.get(), QPoint(s.x, 5));
        EXPECT_EQ(list->GetLabelWidth(), s.width) << s.x;
    }
    EXPECT_FALSE(list->IsLabelWidthFixed());
    QTest::mouseRelease(list.get(), Qt::LeftButton, {}, QPoint(start + 13, 5));
    EXPECT_TRUE(list->IsLabelWidthFixed());
    list.reset();
    auto guard = m_frame.GetOptions()->GetPropertiesOptions().GetGuard();
    EXPECT_EQ(guard.Lock()->ExifLabelWidth, static_cast<DWORD>(start + 10));
}

TEST_F(PropertyListTest, HeaderStatesReachTheOptionsAndOnlyCollapse)
{
    auto list = std::make_unique<CPropertyList>(false, &m_frame, false, 4, nullptr, false);
    ASSERT_TRUE(list->Create(RECT{0, 0, 360, 300}, &m_host, 1));
    FillRows(*list);
    ASSERT_TRUE(list->ToggleHeader(list->GetRow(0))); // group 6 collapses
    EXPECT_FALSE(list->ToggleHeader(list->GetRow(1))) << "not a header";
    {
        auto guard = m_frame.GetOptions()->GetPropertiesOptions().GetGuard();
        std::vector<PropertyGroupState> states;
        guard.Lock()->GetGroupStates(4, states);
        ASSERT_EQ(states.size(), 18u);
        EXPECT_EQ(states[0].GroupId, 6);
        EXPECT_EQ(states[0].State, 1);
        EXPECT_EQ(states[1].State, 0) << "group 7 was collapsed by the tab, not the user";
    }
    // A new list over the same options starts collapsed; an expanded stored state re-expands nothing.
    auto again = std::make_unique<CPropertyList>(false, &m_frame, false, 4, nullptr, false);
    ASSERT_TRUE(again->Create(RECT{0, 0, 360, 300}, &m_host, 1));
    FillRows(*again);
    EXPECT_TRUE(again->GetRow(0)->IsCollapsed());
    EXPECT_TRUE(again->GetRow(3)->IsCollapsed());
}

TEST_F(PropertyListTest, CopyAllAlignsValuesAndKeepsCollapsedGroups)
{
    auto list = MakeList();
    FillRows(*list);
    const std::u16string expected = u"Camera\r\n"
                                    u"   Make            Maker\r\n"
                                    u"   Model           X100\r\n"
                                    u"Exposure\r\n"
                                    u"   Exposure time   1/200\r\n"
                                    u"Lens\r\n"
                                    u"   Focal length    35 mm\r\n";
    EXPECT_EQ(list->BuildCopyAllText(), expected);

    auto tight = MakeList();
    tight->AddRow(new CPropertyListItem(nullptr, 60, std::u16string(30, u'L'), u"v", false, false, 6, 0));
    tight->AddRow(new CPropertyListItem(nullptr, 61, u"", u"w", false, false, 6, 0));
    EXPECT_EQ(tight->BuildCopyAllText(), u"   " + std::u16string(30, u'L') + u"   v\r\n" + u"   " +
                                             std::u16string(33, u' ') + u"w\r\n");
}

TEST_F(PropertyListTest, AnOpenEditorCommitsToItsOwnRowBeforeAClickSelects)
{
    auto list = MakeList(4, &m_frame);
    auto* header = new CPropertyListItemHeader(u"Notes", 6);
    list->AddRow(header);
    list->AddRow(new CPropertyListItem(header, 999, u"First", u"one", true, false, 6, 0));
    list->AddRow(new CPropertyListItem(header, 998, u"Second", u"two", true, false, 6, 0));
    list->Refresh();
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    (void)list->grab();
    list->SelectRow(1);
    list->BeginEdit();
    ASSERT_TRUE(list->GetTextEditor()->isVisible());
    EXPECT_EQ(list->GetTextEditor()->text(), QStringLiteral("one"));
    list->GetTextEditor()->setText(QStringLiteral("edited"));
    QTest::mousePress(list.get(), Qt::LeftButton, {}, list->GetRow(2)->GetLabelRect().center());
    EXPECT_FALSE(list->GetTextEditor()->isVisible());
    EXPECT_EQ(list->GetRow(1)->GetText(), u"edited");
    EXPECT_EQ(list->GetRow(2)->GetText(), u"two");
    EXPECT_EQ(list->GetSelectedIndex(), 2);

    // Escape cancels: the row keeps its text.
    list->BeginEdit();
    list->GetTextEditor()->setText(QStringLiteral("dropped"));
    QTest::keyClick(list->GetTextEditor(), Qt::Key_Escape);
    EXPECT_FALSE(list->GetTextEditor()->isVisible());
    EXPECT_EQ(list->GetRow(2)->GetText(), u"two");
}

TEST_F(PropertyListTest, FailedWriteShowsTheMessageAndResumesWatching)
{
    DirEntryRefCountPtr file = m_files.File("broken.jpg", false, "not a picture");
    auto list = MakeList(24, &m_frame);
    list->SetEntry(file);
    auto* header = new CPropertyListItemHeader(u"IPTC", 1);
    list->AddRow(header);
    list->AddRow(new CPropertyListItem(header, 502, u"Headline", u"old", true, false, 1, 0));
    list->Refresh();
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    (void)list->grab();
    list->SelectRow(1);
    list->BeginEdit();
    list->GetTextEditor()->setText(QStringLiteral("new"));
    QTest::keyClick(list->GetTextEditor(), Qt::Key_Return);
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_NE(m_prompts.Questions()[0].text.find(u"could not be written"), std::u16string::npos);
    EXPECT_EQ(m_frame.suspended, 1);
    EXPECT_EQ(m_frame.resumed, 1);
    EXPECT_EQ(m_frame.changed, 0) << "no changed notice after a failure";
    EXPECT_EQ(list->GetRow(1)->GetText(), u"new") << "the row keeps what was typed";
}

// The frame's side of a write that made a RAW file's sidecar: the folder to list again.
class RereadReceiver : public CWnd {
public:
    std::vector<std::u16string> folders;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP + 4) {
            if (auto record = orquil::window::TakeOwnedPayload<FolderChangeRecord>(lParam))
                folders.push_back(record->path);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(PropertyListTest, AWriteThatMakesARawFilesSidecarListsItsFolderAgain)
{
#if !defined(ZELSTD_PLUGIN_PATH) || !defined(DCRAW_PLUGIN_PATH)
    GTEST_SKIP() << "the decoder plug-ins are not built";
#else
    const auto sample = orquil::test::FixturesDir() / "camera-metadata" / "CanonRaw.cr2";
    if (orquil::test::FixturesDir().empty() || !std::filesystem::exists(sample))
        GTEST_SKIP() << "no RAW sample";
    orquil::test::DecoderPlugIns plugIns({DCRAW_PLUGIN_PATH});
    std::ifstream in(sample, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DirEntryRefCountPtr file = m_files.File("shot.cr2", true, bytes);
    ASSERT_FALSE(file.IsNull());
    ASSERT_TRUE(file->IsRAW());
    RereadReceiver receiver;
    ASSERT_TRUE(receiver.Create({}, RECT{0, 0, 10, 10}, nullptr, 0));
    m_frame.SetFrameWindow(receiver.GetSafeHwnd());
    auto list = MakeList(1, &m_frame);
    list->SetEntry(file);
    auto* header = new CPropertyListItemHeader(u"IPTC", 1);
    list->AddRow(header);
    list->AddRow(new CPropertyListItem(header, 506, u"Caption", u"", true, false, 1, 0));
    list->Refresh();
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    struct Case {
        const char* name;
        const char* typed;
        std::size_t rereads;
        int changed;
    };
    const Case cases[] = {
        {"the first write makes the sidecar: the folder is listed again, no changed notice", "Dunes", 1, 0},
        {"a write into the sidecar there announces the entry", "Dunes at dusk", 1, 1},
    };
    int writes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SelectRow(1);
        list->BeginEdit();
        list->GetTextEditor()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(list->GetTextEditor(), Qt::Key_Return);
        ++writes;
        EXPECT_TRUE(m_prompts.Questions().empty()) << "the write succeeded";
        QApplication::processEvents();
        EXPECT_EQ(receiver.folders.size(), c.rereads);
        if (!receiver.folders.empty()) {
            EXPECT_EQ(receiver.folders[0], file->GetParent()->GetPath());
        }
        EXPECT_EQ(m_frame.changed, c.changed);
        EXPECT_EQ(m_frame.suspended, writes);
        EXPECT_EQ(m_frame.resumed, writes);
        EXPECT_TRUE(file->GetAsset()->HasXmpSidecar(true));
    }
    if (orquil::test::HaveProgram("/usr/bin/exiftool")) {
        // The edit itself reaches the sidecar, where a RAW file keeps its metadata.
        const std::string sidecar = orquil::text::Utf16ToUtf8(file->GetAsset()->GetXmpSidecarPath());
        EXPECT_EQ(orquil::test::RunProgram({"/usr/bin/exiftool", "-s3", "-XMP-dc:Description", sidecar}),
                  "Dunes at dusk\n");
    }
    m_frame.SetFrameWindow(nullptr);
    receiver.DestroyHandle();
#endif
}

TEST_F(PropertyListTest, LookupRowWithoutAListOffersOnlyNone)
{
    auto list = MakeList(4, &m_frame);
    list->AddRow(new CPropertyListItemSingleLookupList(nullptr, 6, 999, u"Nothing", u"", true));
    list->AddRow(new CPropertyListItemCheckBox(nullptr, 6, 998, u"Flag", u"Yes", true));
    list->Refresh();
    (void)list->grab();
    list->SelectRow(0);
    list->BeginEdit();
    QComboBox* combo = list->GetComboEditor();
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0).toStdU16String(), orquil::lang::LoadString(110));
    list->SelectRow(1);
    list->BeginEdit();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1) << "the row's text is the second choice";
}

TEST(PropertyRows, DatesOutsideTheRangeShowNothingAndHeadersToggle)
{
    struct Case {
        WORD year;
        bool shown;
    };
    for (const Case c : {Case{1700, false}, Case{2400, false}, Case{2024, true}}) {
        SYSTEMTIME date{c.year, 5, 0, 17, 10, 30, 0, 0};
        CPropertyListItemDate row(nullptr, 4, 100, u"Date", date, true);
        EXPECT_EQ(!row.GetText().empty(), c.shown) << c.year;
    }
    CPropertyListItemHeader header(u"H", 6);
    EXPECT_EQ(header.Toggle(), 1);
    EXPECT_EQ(header.Toggle(), 0);
    CPropertyListItemMultiline lines(nullptr, 6, 488, u"Keywords", u"a, b", true, true, 0);
    EXPECT_EQ(lines.GetLineCount(), 3);
    EXPECT_TRUE(lines.IsMultiValue());
    CPropertyListItemSingleLookupList lookup(nullptr, 6, 7, u"L", u"", true);
    EXPECT_EQ(lookup.GetLookupItems(), nullptr);
    lookup.SetLookupItems({{1, 0, {}, u"a"}});
    ASSERT_NE(lookup.GetLookupItems(), nullptr);
    lookup.SetLookupItems({{2, 0, {}, u"b"}, {3, 0, {}, u"c"}});
    EXPECT_EQ(lookup.GetLookupItems()->size(), 2u);
}

} // namespace

namespace {

// A harness picture of the grid over a real camera file, with each editor open in turn, and of the
// value pickers; the pictures are kept for review when ORQUIL_EDITORS_SCREENSHOT_DIR names a folder.
TEST_F(PropertyListTest, HarnessShowsTheGridOverACameraFile)
{
    const auto path = orquil::test::FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (orquil::test::FixturesDir().empty() || !std::filesystem::exists(path))
        GTEST_SKIP() << "sample camera files are not present";
    CDataManager& data = m_files.Data();
    DirEntryRefCountPtr entry = data.GetDirEntryFromPath(path.u16string(), {});
    ASSERT_FALSE(entry.IsNull());
    CMetadataHandler* handler = data.GetMetadataHandler();
    const std::vector<METADATA_TAG> buttons{486};
    auto list = std::make_unique<CPropertyList>(false, &m_frame, false, 4, &buttons, true);
    m_host.resize(420, 420);
    ASSERT_TRUE(list->Create(RECT{0, 0, 420, 420}, &m_host, 1));
    list->SetEntry(entry);
    auto* exif = new CPropertyListItemHeader(u"Camera and exposure", 6);
    list->AddRow(exif);
    // The values come from the outside reader: the grid is what is looked at here, not the decoders.
    int status = -1;
    const std::string listing = orquil::test::RunProgram({"/usr/bin/exiftool", "-s", "-EXIF:all", path.string()}, &status);
    if (status != 0)
        GTEST_SKIP() << "the outside metadata reader is not installed";
    int shown = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line) && shown < 12;) {
        const std::size_t colon = line.find(" : ");
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, line.find(' '));
        list->AddRow(new CPropertyListItem(exif, 50 + shown, orquil::text::Utf8ToUtf16(name),
                                           orquil::text::Utf8ToUtf16(line.substr(colon + 3)), shown % 3 == 1, false,
                                           6, 0));
        ++shown;
    }
    (void)handler;
    EXPECT_GT(shown, 0) << "the camera file shows its fields";
    auto* iptc = new CPropertyListItemHeader(u"Description", 7);
    list->AddRow(iptc);
    SYSTEMTIME date{2024, 5, 0, 17, 10, 30, 0, 0};
    list->AddRow(new CPropertyListItemDate(iptc, 7, 999, u"Date created", date, true));
    list->AddRow(new CPropertyListItemMultiline(iptc, 7, 486, u"Supplemental categories", u"Animals, Sea", true, true, 0));
    list->AddRow(new CPropertyListItemCheckBox(iptc, 7, 998, u"Flagged", u"Yes", true));
    auto* folded = new CPropertyListItemHeader(u"Folded group", 8);
    list->AddRow(folded);
    list->AddRow(new CPropertyListItem(folded, 997, u"Hidden", u"not shown", false, false, 8, 0));
    list->Refresh();
    list->ToggleHeader(folded);
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));

    const char* folder = std::getenv("ORQUIL_EDITORS_SCREENSHOT_DIR");
    const auto keep = [&](const QImage& picture, const char* name) {
        EXPECT_FALSE(picture.isNull()) << name;
        if (folder)
            picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png");
    };
    QApplication::processEvents();
    keep(m_host.grab().toImage(), "grid");
    const auto open = [&](int index, const char* name) {
        list->SelectRow(index);
        list->BeginEdit();
        QApplication::processEvents();
        keep(m_host.grab().toImage(), name);
        list->setFocus();
        list->EndEdit();
        QApplication::processEvents();
    };
    open(2, "grid-text-editor");
    open(shown + 2, "grid-date-editor");
    open(shown + 3, "grid-multivalue-editor");
    open(shown + 4, "grid-drop-down");
    EXPECT_TRUE(list->GetListButton(0)->isVisible()) << "the categories row has its button";

    CMultiValueOwner source(486);
    source.ReloadLookupList(&data);
    for (const char16_t* text : {u"Animals", u"Architecture", u"Sea", u"Town"})
        if (std::none_of(source.GetValues().begin(), source.GetValues().end(),
                         [text](const MetadataLookupItem& item) { return item.value == text; }))
            source.AddLookupValue(text, &data);
    CDirRefTable files;
    AssignedMultiValues table{{source.GetValueID(0), 0}, {source.GetValueID(2), 1}};
    CMultiValuePickerDialog fromTable(nullptr, files, 24, 486, nullptr, &source, u"IPTC Supplemental Categories",
                                      &data, &table);
    ASSERT_TRUE(fromTable.Create(nullptr));
    fromTable.show();
    keep(fromTable.grab().toImage(), "value-picker");
    CMasterMultiValuePickerDialog master(&data, nullptr, 24, 486, 1, &source, u"Supplemental Categories");
    ASSERT_TRUE(master.Create(nullptr));
    master.show();
    keep(master.grab().toImage(), "lookup-list-editor");
}

} // namespace
