// The file tab's custom-fields panel over JPEG files written by exiftool: the chosen fields under
// their titles, the multi-value editor and "..." buttons of the keyword fields, and folded titles
// kept in the custom-field definitions.
#include "properties/CPropsCustomDlg.h"

#include "browser/UpdateTypes.h"
#include "core/ThreadLib.h"
#include "metadata/MetadataValue.h"
#include "options/GeneralOptions.h"
#include "platform/widgets/CWnd.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CMultiValuePickerDialog.h"
#include "properties/editors/CPropertyEdit.h"
#include "properties/editors/CPropertyList.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropertyTabCtrl.h"

#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

namespace {

// Hands out the test's own table for each GetEntries call, whatever the int arguments, so the bar
// sees the selection the test last filled in.
class CustomSelectionFrame : public orquil::test::FakeBrowserFrame {
public:
    void GetEntries(int, CDirRefTable& entries, int) override
    {
        for (int i = 0; i < selection.GetCount(); ++i)
            entries.Add(selection.GetAt(i));
    }
    CDirRefTable selection;
};

/// The panel with the plug-ins' answer set by the test.
class ScriptedCustomPanel : public CPropsCustomDlg {
public:
    using CPropsCustomDlg::CPropsCustomDlg;
    // Set this before RefreshContent, since the rows take their editable state from the answer
    // while they are built.
    bool canWrite = true;

protected:
    bool CanWriteFileFields(const DirEntryRefCountPtr&) override { return canWrite; }
};

// A flat copy of what a list row shows, so that a whole panel can be compared with one expected
// vector.
struct CustomRow {
    METADATA_TAG tag; // -1 for a title
    std::u16string text;
    bool editable;
    bool multiValue;
    bool operator==(const CustomRow&) const = default;
};

// GoogleTest uses this to print rows when a comparison fails, for example {56 "Body 7" editable}
// or {488 "alps, snow" editable multi}.
std::ostream& operator<<(std::ostream& out, const CustomRow& row)
{
    return out << "{" << row.tag << " \"" << QString::fromStdU16String(row.text).toStdString() << "\""
               << (row.editable ? " editable" : " read-only") << (row.multiValue ? " multi}" : "}");
}

// Titles give their label and the tag -1, fields their text and own tag. Rows hidden under a
// folded title are included. A panel without a list gives an empty vector, the same as a list
// without rows.
std::vector<CustomRow> CustomRows(const CPropsCustomDlg& panel)
{
    std::vector<CustomRow> rows;
    orquil::CPropertyList* list = panel.GetList();
    for (int i = 0; list && i < list->GetRowCount(); ++i) {
        const CPropertyListItem* row = list->GetRow(i);
        rows.push_back({row->IsHeader() ? -1 : row->GetTag(), row->IsHeader() ? row->GetLabel() : row->GetText(),
                        row->IsEditable(), row->IsMultiValue()});
    }
    return rows;
}

// Sets up the bar, frame and window but loads no decoder plug-ins. Each test fills m_plugIns and
// stores its field definitions before it selects a file, because the panel's rows depend on both.
class CustomPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        m_frameWnd.Create({}, RECT{0, 0, 200, 200}, nullptr, 1);
        m_frame.SetFrameWindow(m_frameWnd.GetSafeHwnd());
        m_frame.SetDataManager(&m_files.Data());
        m_window.resize(800, 600);
        m_bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(m_bar->Create(&m_window));
        m_window.show();
    }

    void TearDown() override
    {
        // The bar goes first, then the events still queued for it, and only then the plug-ins.
        // Members such as the window and the frame are destroyed after this, so the bar never
        // outlives them.
        delete m_bar.data();
        orquil::test::DrainEvents();
#ifdef ZELSTD_PLUGIN_PATH
        m_plugIns.reset();
#endif
    }

    /// The custom-field definitions: two titles, the second folded, and two tags that name no field.
    void Define()
    {
        auto group = m_frame.GetOptions()->GetGenericOptions();
        auto guard = group.GetGuard();
        CGenericOptions* options = guard.Lock();
        ASSERT_NE(options, nullptr);
        options->PropertyPaneTitle = u"Mine";
        // The third value is the folded flag and the fourth the tag. Seven definitions give five
        // list rows, because the last two tags yield none. As those two stand at the end, indices
        // 0 to 4 mean the same row in the list and in the definitions.
        options->SetRows({{true, u"Shot", false, -1, -1},
                          {false, u"", false, 56, 7},
                          {false, u"", false, 488, 24},
                          {true, u"Rights", true, -1, -1},
                          {false, u"", false, 502, 24},
                          {false, u"", false, 9999, 0}, // a hand-edited tag no field has
                          {false, u"", false, -5, 0}});
    }

    // Returns a copy, so a test must call it again after a change. It is empty when the options
    // cannot be locked.
    std::vector<CCustomPropertyData> Definitions()
    {
        auto group = m_frame.GetOptions()->GetGenericOptions();
        auto guard = group.GetGuard();
        std::vector<CCustomPropertyData> rows;
        if (CGenericOptions* options = guard.Lock())
            options->GetRows(rows);
        return rows;
    }

    // The tags are written before the catalogue entry is made, so the entry is created over the
    // finished file. Each tag is one argument of its own, which is why a value with a space, such
    // as Body 7, needs no quotes.
    DirEntryRefCountPtr Jpeg(const std::string& name, const std::vector<std::string>& tags)
    {
        const std::filesystem::path path = m_files.Pictures() / name;
        EXPECT_TRUE(orquil::test::WriteTestJpeg(path, 32, 24));
        // Without -overwrite_original exiftool would leave a backup copy of each picture beside it
        // in the pictures folder.
        std::vector<std::string> argv{"/usr/bin/exiftool", "-q", "-overwrite_original"};
        argv.insert(argv.end(), tags.begin(), tags.end());
        argv.push_back(path.string());
        orquil::test::RunProgram(argv);
        return m_files.Data().GetDirEntryFromPath(path.u16string(), {});
    }

    // Fills the frame's table before sending the update, which says only that the selection
    // changed. The events are drained so that the bar's queued work is done when this returns.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
    }

    // Declared first and therefore destroyed last, after the window and the other members that
    // need a running application.
    orquil::test::PropsAppFirst m_app;
    orquil::test::CatalogueFiles m_files;
    CWnd m_frameWnd;
    CustomSelectionFrame m_frame;
    QMainWindow m_window;
    QPointer<CPropertyBar2> m_bar;
#ifdef ZELSTD_PLUGIN_PATH
    std::optional<orquil::test::DecoderPlugIns> m_plugIns;
#endif
};

// Giving Keywords twice makes exiftool write two list entries, not the last one alone; the panel
// joins them as "alps, snow".
const std::vector<std::string> kTagged = {"-EXIF:Model=Body 7", "-IPTC:Keywords=alps", "-IPTC:Keywords=snow",
                                          "-IPTC:Headline=Harbour"};

#ifdef ZELSTD_PLUGIN_PATH
// The first two cases use the same picture and differ only in canWrite, so just the editable flags
// may change. Titles stay read-only in both, and the keywords remain multi-value even when they
// cannot be edited.
TEST_F(CustomPanelTest, TheChosenFieldsUnderTheirTitlesWhatTheFileTakesDecidesEditing)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    m_plugIns.emplace();
    Define();
    DirEntryRefCountPtr picture = Jpeg("custom.jpg", kTagged);
    DirEntryRefCountPtr other = Jpeg("other.jpg", {});
    struct Case {
        const char* name;
        std::vector<DirEntryRefCountPtr> selection;
        bool canWrite;
        std::vector<CustomRow> rows;
    };
    const Case cases[] = {
        {"a file that takes its fields",
         {picture},
         true,
         {{-1, u"Shot", false, false},
          {56, u"Body 7", true, false},
          {488, u"alps, snow", true, true},
          {-1, u"Rights", false, false},
          {502, u"Harbour", true, false}}},
        {"a file no plug-in writes",
         {picture},
         false,
         {{-1, u"Shot", false, false},
          {56, u"Body 7", false, false},
          {488, u"alps, snow", false, true},
          {-1, u"Rights", false, false},
          {502, u"Harbour", false, false}}},
        {"two files show nothing", {picture, other}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Select takes an initializer list, which cannot be made from the case's vector, so its
        // steps are repeated here.
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : c.selection)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
        // A new panel for each case, so no rows or answers carry over from the one before. It
        // reads the selection through the bar, which therefore has to be updated first.
        ScriptedCustomPanel panel(m_bar, &m_frame, &m_window);
        panel.canWrite = c.canWrite;
        // Whether the panel applies depends on the number of files alone: the read-only case still
        // expects it to apply.
        EXPECT_EQ(panel.IsApplicable(m_bar->GetSelection()) != FALSE, c.selection.size() == 1);
        panel.RefreshContent();
        EXPECT_EQ(CustomRows(panel), c.rows);
    }
}

// Checks the panel inside the bar first, then works on a second, scripted one over the same bar
// and definitions, where the file counts as writable.
TEST_F(CustomPanelTest, KeywordsGetTheMultiValueEditorAndAListButtonAndFoldedTitlesAreKept)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    m_plugIns.emplace();
    Define();
    Select({Jpeg("keys.jpg", kTagged)});
    m_bar->show();
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    orquil::test::DrainEvents();
    CPropsCustomDlg* tab = m_bar->GetCustomTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->isHidden()) << "the file tab stacks the panel";
    ASSERT_NE(tab->GetList(), nullptr);
    // Two titles and three fields: the unknown tags 9999 and -5 add no row, and the fields under
    // the folded title still count.
    EXPECT_EQ(tab->GetList()->GetRowCount(), 5);

    ScriptedCustomPanel panel(m_bar, &m_frame, &m_window);
    panel.resize(300, 400);
    panel.show();
    panel.RefreshContent();
    orquil::CPropertyList* list = panel.GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRowCount(), 5);
    // Row 3 is the title Rights, stored with its folded flag set, and row 4 is its one field, tag
    // 502.
    EXPECT_TRUE(list->GetRow(3)->IsCollapsed()) << "a stored folded title starts folded";
    EXPECT_TRUE(list->GetRow(4)->IsHidden());

    // The three keyword fields get a button; only the one with a row shows it.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(list->GetListButton(i), nullptr);
        EXPECT_EQ(list->GetListButton(i)->m_tag, CPropsCustomDlg::kListButtonTags[static_cast<std::size_t>(i)]);
    }
    // Unlike update(), repaint() draws before it returns, so the checks below see the buttons as
    // the paint left them.
    list->repaint();
    EXPECT_TRUE(list->GetListButton(0)->m_shown);
    EXPECT_FALSE(list->GetListButton(1)->m_shown);
    EXPECT_FALSE(list->GetListButton(2)->m_shown);

    // The button opens the value picker over the file's keywords.
    QString pickerTitle;
    QStringList assigned;
    // Queued before the click because the picker is modal and the click returns only once it
    // closes. If another dialog, or none, is active, pickerTitle stays empty and the check after
    // the click reports it.
    QTimer::singleShot(0, [&] {
        auto* picker = dynamic_cast<CMultiValuePickerDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        pickerTitle = picker->windowTitle();
        for (int i = 0; i < picker->GetAssignedList()->topLevelItemCount(); ++i)
            assigned << picker->GetAssignedList()->topLevelItem(i)->text(0);
        // Closes the picker without accepting anything, so the keywords are still alps and snow
        // for the editor check below.
        picker->reject();
    });
    QTest::mouseClick(list->GetListButton(0), Qt::LeftButton);
    EXPECT_FALSE(pickerTitle.isEmpty()) << "the picker ran";
    EXPECT_EQ(assigned, (QStringList{"alps", "snow"}));

    // The keywords open the multi-value editor with the file's values, not the plain text editor.
    list->SelectRow(2);
    // Row 2 holds tag 488, after the title and the model field.
    list->BeginEdit();
    ASSERT_NE(list->GetMultiValueEditor(), nullptr);
    EXPECT_TRUE(list->GetMultiValueEditor()->isVisible());
    EXPECT_FALSE(list->GetTextEditor()->isVisible());
    EXPECT_EQ(list->GetMultiValueEditor()->text(), QString("alps, snow"));
    // Closes the editor with its text unchanged, so no edit is open when the titles are folded.
    list->EndEdit();

    // Unfolding a title in the list reaches the definitions.
    ASSERT_TRUE(list->ToggleHeader(list->GetRow(3)));
    const std::vector<CCustomPropertyData> definitions = Definitions();
    // Saving the folded state must keep all seven definitions, including the two that show no row;
    // otherwise a fold would delete them.
    ASSERT_EQ(definitions.size(), 7u);
    EXPECT_FALSE(definitions[3].IsCollapsed);
    ASSERT_TRUE(list->ToggleHeader(list->GetRow(0)));
    // Folds an open title, the opposite direction to row 3. The definitions are read again because
    // the earlier vector is a copy from before this change.
    EXPECT_TRUE(Definitions()[0].IsCollapsed);
}
// A value typed into the grid belongs to the file it was typed for: when the selection moves on
// while the editor is open, the edit is written there before the rows show the next file.
TEST_F(CustomPanelTest, AnOpenEditIsWrittenToItsFileBeforeTheSelectionMoves)
{
    m_plugIns.emplace();
    {
        auto group = m_frame.GetOptions()->GetGenericOptions();
        auto guard = group.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        // One field and no title, so the caption is row 0.
        guard.Lock()->SetRows({{false, u"", false, 19, 2}});
    }
    // Reads through the catalogue entry and not through the panel, so it shows what was stored. A
    // file without the field gives an empty string.
    const auto caption = [](const DirEntryRefCountPtr& entry) {
        MetadataValue value;
        std::u16string text;
        if (entry->GetMetadata(19, value, 0, false))
            value.GetDisplayText(text);
        return text;
    };
    DirEntryRefCountPtr first = m_files.File("first.jpg");
    DirEntryRefCountPtr second = m_files.File("second.jpg");
    Select({first});
    m_bar->show();
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    orquil::test::DrainEvents();
    // Uses the bar's own panel rather than a scripted one, because the selection change has to
    // reach it through the bar. Whether the row can be edited is thus decided by the loaded
    // plug-ins.
    CPropsCustomDlg* panel = m_bar->GetCustomTab();
    ASSERT_NE(panel, nullptr);
    orquil::CPropertyList* list = panel->GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRowCount(), 1);
    ASSERT_TRUE(list->GetRow(0)->IsEditable());
    list->SelectRow(0);
    list->BeginEdit();
    ASSERT_TRUE(list->GetTextEditor()->isVisible());
    // EndEdit is deliberately not called: the text sits in an open editor when the selection
    // moves.
    list->GetTextEditor()->setText(QStringLiteral("Harbour at dusk"));

    Select({second});
    // The list pointer was taken before the move, so the panel has to refill the same list and not
    // replace it.
    EXPECT_FALSE(list->GetTextEditor()->isVisible());
    EXPECT_EQ(caption(first), u"Harbour at dusk");
    // Moves the focus and runs the events so that an edit committed late, on losing focus, would
    // land now and show up in the second file.
    list->setFocus();
    orquil::test::DrainEvents();
    EXPECT_EQ(caption(second), u"") << "the next file never takes the edit";
}

TEST_F(CustomPanelTest, ADateFieldOpensTheDateEditorOnTheFilesDate)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    m_plugIns.emplace();
    {
        auto group = m_frame.GetOptions()->GetGenericOptions();
        auto guard = group.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        // A single date field without a title, so it becomes row 0.
        guard.Lock()->SetRows({{false, u"", false, 83, 8}});
    }
    // EXIF dates separate year, month and day with colons, and exiftool takes the value in that
    // form.
    Select({Jpeg("dated.jpg", {"-DateTimeOriginal=2024:05:17 10:30:00"})});
    ScriptedCustomPanel panel(m_bar, &m_frame, &m_window);
    panel.resize(300, 200);
    panel.show();
    panel.RefreshContent();
    orquil::CPropertyList* list = panel.GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRowCount(), 1);
    const CPropertyListItem* row = list->GetRow(0);
    EXPECT_EQ(row->GetEditorKind(), kEditDate);
    SYSTEMTIME date{};
    // SYSTEMTIME counts months from 1, so May is 5. The hour is checked too, which shows that the
    // row keeps the time of day and not just the date.
    row->GetTime(date);
    EXPECT_EQ(date.wYear, 2024);
    EXPECT_EQ(date.wMonth, 5);
    EXPECT_EQ(date.wDay, 17);
    EXPECT_EQ(date.wHour, 10);
    list->SelectRow(0);
    list->BeginEdit();
    // The editor is looked up after BeginEdit and must be visible as well as present, so a date
    // control that exists but was not opened on this row would fail.
    ASSERT_NE(list->GetDateEditor(), nullptr);
    EXPECT_TRUE(list->GetDateEditor()->isVisible());
}
#endif

} // namespace
