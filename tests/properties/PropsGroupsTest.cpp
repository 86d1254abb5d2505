// The metadata tab's IPTC and EXIF groups over a real catalogue: rows built from the view, values
// of one or several files with their placeholders, and edits committed into JPEG files with
// exiftool reading them back.
#include "core/RegistrySettings.h"
#include "core/ReplaceFileSafely.h"
#include "core/TextCodecs.h"
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "properties/CPropsDB.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"
#include "ui/ColorSchemes.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/edits/CZELMultiLineEdit.h"
#include "ui/edits/EditsCommon.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CMultiValuePickerDialog.h"
#include "properties/CPropsEXIF.h"
#include "properties/CPropsIPTC.h"
#include "properties/CPropsMainDlg.h"
#include "properties/CPropsScrollingWnd.h"
#include "properties/presets/CMetadataPreset.h"
#include "properties/presets/CMetadataPresetValues.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDateTime>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// The owner tab as a group sees it, without the tab.
class FakeGroupOwner : public IPropsGroupOwner {
public:
    // Keeps the last value a group reported, so a test can tell whether an edit reached the pane.
    void SetChangesPending(BOOL pending) override { changesPending = pending; }
    // Only logs the tag. No partner row is filled here; that path is tested with a real
    // CPropsMainDlg.
    void SyncField(METADATA_TAG tag) override { synced.push_back(tag); }
    // Looks in a list of its own and not in the view, so a field can have a row and still count as
    // not shown until a test adds it here.
    BOOL IsFieldShown(METADATA_TAG tag) override { return std::count(shown.begin(), shown.end(), tag) ? TRUE : FALSE; }
    // Returned by reference, so a later SetView changes what a group sees at its next
    // SyncWithView.
    const std::vector<CCustomPropertyData>& GetViewFields() override { return view; }
    const CDirRefTable& GetShownEntries() override { return entries; }
    IBrowser* GetFrame() override { return frame; }

    // Replaces the view with one plain record per tag, in the order given. No titles are set, so
    // any heading in a layout comes from the group itself.
    void SetView(std::initializer_list<METADATA_TAG> tags)
    {
        view.clear();
        for (METADATA_TAG tag : tags) {
            CCustomPropertyData record;
            record.Tag = tag;
            view.push_back(record);
        }
    }

    BOOL changesPending = FALSE;
    std::vector<METADATA_TAG> synced;
    std::vector<METADATA_TAG> shown;
    std::vector<CCustomPropertyData> view;
    CDirRefTable entries;
    // Not owned. The fixture points it at its own frame before a test creates a group.
    IBrowser* frame = nullptr;
};

/// A row as the test writes it down: a heading's string or a field's tag.
std::vector<std::string> Layout(const CPropsDynamicGroup& group)
{
    // Gives one string per row, so that a whole layout compares as a vector, such as a "label ..."
    // entry followed by "503" and "489".
    std::vector<std::string> out;
    for (const auto& row : group.GetRows()) {
        if (row->GetKind() == kRowLabel)
            out.push_back("label " + row->label->text().toStdString());
        else
            out.push_back(std::to_string(row->GetFieldTag()));
    }
    return out;
}

CDirRefTable Entries(std::initializer_list<DirEntryRefCountPtr> entries)
{
    CDirRefTable table;
    for (const DirEntryRefCountPtr& entry : entries)
        table.Add(entry);
    return table;
}

// Loads the heading from the same string table as the group, so the expected rows do not depend on
// the language.
std::string Label(UINT id)
{
    return orquil::text::Utf16ToUtf8(orquil::lang::LoadString(id));
}

class PropsGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        // Set before any group exists, since a group gets at the browser frame through its owner.
        m_owner.frame = &m_frame;
        m_frame.SetDataManager(&m_files.Data());
    }

    /// A JPEG in the catalogued folder with its IPTC and EXIF captions set by exiftool.
    DirEntryRefCountPtr CaptionedJpeg(const std::string& name, const std::string& caption)
    {
        const fs::path path = m_files.Pictures() / name;
        EXPECT_TRUE(WriteTestJpeg(path, 32, 24));
        // Both captions get the same text, so the IPTC and EXIF sides agree until a test edits one
        // of them.
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=" + caption,
                    "-EXIF:ImageDescription=" + caption, path.string()});
        // Asked for after exiftool has finished, so that nothing read through the entry can be
        // older than the captions.
        return m_files.Data().GetDirEntryFromPath(path.u16string(), {});
    }

    // First among the members, because the files, the frame and the owner are built after it in
    // this order.
    PropsAppFirst m_app;
    CatalogueFiles m_files;
    FakeBrowserFrame m_frame;
    FakeGroupOwner m_owner;
};

TEST_F(PropsGroupsTest, RowsFollowTheViewUnderTheirSectionLabels)
{
    struct Case {
        const char* name;
        bool exif;
        std::initializer_list<METADATA_TAG> view;
        std::vector<std::string> rows;
    };
    // For 503, 489, 496 the first opens heading 308, 489 adds none and 496 opens 305. For 70, 63,
    // 71 the section of 71 is already open above 63, so 71 gets no second heading and keeps its
    // place in the view. In the last case 70 and 22 belong to other groups, so the IPTC group is
    // left with 506 alone.
    const Case cases[] = {
        {"edit status alone has no label", false, {483}, {"483"}},
        {"release date stays under the label before it",
         false,
         {503, 489, 496},
         {"label " + Label(308), "503", "489", "label " + Label(305), "496"}},
        {"a later row of a section met before stays where it is",
         true,
         {70, 63, 71},
         {"label " + Label(306), "70", "label " + Label(307), "63", "71"}},
        {"GPS version is among the other fields", true, {140}, {"label " + Label(312), "140"}},
        {"other families are left out", false, {70, 22, 506}, {"label " + Label(304), "506"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_owner.SetView(c.view);
        std::unique_ptr<CPropsDynamicGroup> group;
        if (c.exif)
            group = std::make_unique<CPropsEXIF>(&m_owner, &m_files.Data(), nullptr);
        else
            group = std::make_unique<CPropsIPTC>(&m_owner, &m_files.Data(), nullptr);
        group->CreateGroup(nullptr);
        // Only the width matters for the rows; the height of 10 is a mere starting value.
        group->resize(400, 10);
        EXPECT_TRUE(group->SyncWithView(0));
        EXPECT_EQ(Layout(*group), c.rows);
        // Remembers the address of the first row. If the second sync made the rows anew, even
        // equal ones, the pointer would differ.
        const auto* firstRow = group->GetRows().empty() ? nullptr : group->GetRows().front().get();
        EXPECT_FALSE(group->SyncWithView(0)) << "the same view rebuilds nothing";
        if (firstRow) {
            EXPECT_EQ(group->GetRows().front().get(), firstRow);
        }
    }
}

TEST_F(PropsGroupsTest, RowKindsLimitsAndFocusByGroup)
{
    // Both groups sync with this one IPTC view, so the EXIF group must end up without a row for
    // 506.
    m_owner.SetView({485, 484, 499, 492, 488, 491, 506});
    CPropsIPTC iptc(&m_owner, &m_files.Data(), nullptr);
    CPropsEXIF exif(&m_owner, &m_files.Data(), nullptr);
    iptc.CreateGroup(nullptr);
    exif.CreateGroup(nullptr);
    iptc.resize(400, 10);
    iptc.SyncWithView(0);
    exif.SyncWithView(0);
    CMetadataHandler* handler = m_files.Data().GetMetadataHandler();
    // The kinds of 485, 484 and 491 are taken from the field definitions, as the definition
    // decides whether the row is a list, a date or plain text. A maximum length of 0 means that
    // none is checked.
    const struct {
        METADATA_TAG tag;
        int kind;
        int maxLength;
    } rows[] = {
        {485, handler->GetField(485)->GetType() == kFieldTypeSingleLookupList ? kRowComboBox : kRowEdit, 3},
        {484, handler->GetField(484)->GetType() == kFieldTypeSingleLookupList ? kRowComboBox : kRowEdit, 1},
        {499, kRowEdit, 3},
        {492, kRowEdit, 32},
        {488, kRowRichEdit, 0},
        {491, handler->GetField(491)->GetEditKind() == 1 ? kRowDateTime : kRowEdit, 0},
        {506, kRowEdit, 3072},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        CPropsControl* row = iptc.FindRowByTag(r.tag);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetKind(), r.kind);
        // The length limit belongs to the edit box, so a field that turns out to be a list is not
        // asked for one.
        if (row->GetKind() == kRowEdit && r.maxLength > 0) {
            EXPECT_EQ(static_cast<CPropsEditControl*>(row)->edit->GetLimitText(), r.maxLength);
        }
    }
    EXPECT_TRUE(iptc.HasField(506));
    EXPECT_FALSE(exif.FocusField(506)) << "the EXIF group does not show the IPTC caption";
    EXPECT_EQ(exif.FindRowByTag(506), nullptr);

    // The splitter stops at the label space it was given; a double-click goes home first.
    iptc.SetLabelSpace(150, TRUE, FALSE);
    // The splitter may go 2 beyond the label space, so 150 gives a limit of 152.
    EXPECT_EQ(iptc.GetSplitter()->maximumPosition, 152);
    EXPECT_EQ(iptc.GetLabelSpace(), 150);

    // A narrow group hides the keyword picker and gives its room to the editor.
    auto* keywords = static_cast<CPropsRichEditControl*>(iptc.FindRowByTag(488));
    ASSERT_NE(keywords->picker, nullptr);
    iptc.show();
    // At 140 the group is narrower than its label space of 150, which leaves no room for a picker
    // beside the editor.
    iptc.resize(140, iptc.height());
    // The label space is set again after the resize, so that the rows are laid out for the new
    // width.
    iptc.SetLabelSpace(150, FALSE, FALSE);
    EXPECT_TRUE(keywords->picker->isHidden());
    iptc.resize(500, iptc.height());
    iptc.SetLabelSpace(150, FALSE, FALSE);
    EXPECT_FALSE(keywords->picker->isHidden());
}

// The label column set for the widest label leaves the values in view in a narrow pane, comes back
// whole when the pane widens, and a column the user dragged stays where it was put.
TEST_F(PropsGroupsTest, ANarrowGroupKeepsItsValuesInView)
{
    m_owner.SetView({485, 506, 488});
    CPropsIPTC iptc(&m_owner, &m_files.Data(), nullptr);
    iptc.CreateGroup(nullptr);
    iptc.resize(250, 10);
    iptc.SyncWithView(0);
    iptc.show();
    CPropsControl* caption = iptc.FindRowByTag(506);
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(caption->GetValueWnd(), nullptr);
    auto* keywords = static_cast<CPropsRichEditControl*>(iptc.FindRowByTag(488));
    ASSERT_TRUE(keywords != nullptr && keywords->richEdit != nullptr);

    // The group is 250 wide, so a label column of 240 would leave 10 for the values. The wish of
    // 240 is remembered, while 150 is what gets shown.
    iptc.SetLabelSpace(240, TRUE, FALSE);
    EXPECT_EQ(iptc.GetLabelSpace(), 240);
    EXPECT_EQ(iptc.GetShownLabelSpace(), 150);
    // Values start 10 to the right of the shown column: 150 + 10 = 160, and 250 - 160 leaves a
    // width of 90.
    EXPECT_EQ(caption->GetValueWnd()->x(), 160);
    EXPECT_EQ(caption->GetValueWnd()->width(), 90);
    EXPECT_EQ(keywords->richEdit->x(), 160) << "the keywords box sits in the same column";
    EXPECT_GT(keywords->richEdit->width(), 0);
    // The splitter stands 2 right of the shown column, 150 + 2, while its limit follows the wished
    // one, 240 + 2.
    EXPECT_EQ(iptc.GetSplitter()->x(), 152);
    EXPECT_EQ(iptc.GetSplitter()->maximumPosition, 242) << "the user may still drag the column wider";

    // At 600 the remembered 240 fits, so the shown column returns to it and the values move to
    // 250.
    iptc.resize(600, iptc.height());
    EXPECT_EQ(iptc.GetShownLabelSpace(), 240);
    EXPECT_EQ(caption->GetValueWnd()->x(), 250);

    // With FALSE as the second argument the width counts as the user's own. At a group width of
    // 250 it stays 200 and is not cut back as the 240 was.
    iptc.SetLabelSpace(200, FALSE, FALSE);
    iptc.resize(250, iptc.height());
    EXPECT_EQ(iptc.GetShownLabelSpace(), 200);
    EXPECT_EQ(caption->GetValueWnd()->x(), 210);
}

/// A preset of fixed values.
class FakePreset : public IPresetValues {
public:
    // A name the preset does not hold returns false and leaves the value untouched, so the group
    // can tell a missing field from an empty one.
    bool GetString(const std::u16string& name, std::u16string& value) override
    {
        const auto found = strings.find(name);
        if (found == strings.end())
            return false;
        value = found->second;
        return true;
    }
    // These presets carry no dates; the stored preset in the next test covers them.
    bool GetDate(const std::u16string&, DWORD&, FILETIME&) override { return false; }
    std::map<std::u16string, std::u16string> strings;
};

TEST_F(PropsGroupsTest, APresetStarSparesUneditedFieldsAndFieldsWithoutRowsArePending)
{
    m_owner.SetView({506, 507});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    auto* caption = static_cast<CPropsEditControl*>(group.FindRowByTag(506));
    auto* writer = static_cast<CPropsEditControl*>(group.FindRowByTag(507));
    // The text is put in by code, so the group is told of the change by hand with the control's
    // id. Without that call the writer would not count as edited, and the star would spare it.
    writer->edit->SetWindowText(u"typed");
    group.OnValueChanged(writer->edit->GetDlgCtrlID());
    ASSERT_TRUE(writer->IsModified());

    FakePreset preset;
    // The three names cover the three paths: a star on an unedited row, a star on an edited row,
    // and a value for a field that has no row in this view.
    preset.strings = {{u"BatchSetMetadataIptcCaption", u"*"},
                      {u"BatchSetMetadataIptcWriter", u"*"},
                      {u"BatchSetMetadataIptcHeadline", u"Storm"}};
    group.ApplyPreset(preset);
    EXPECT_FALSE(caption->IsModified()) << "a star leaves an unedited field alone";
    EXPECT_EQ(writer->edit->toPlainText(), QStringLiteral("*")) << "but overwrites an edited one";
    // 502 is not in the view, so its "Storm" is kept by tag until the values are applied.
    ASSERT_EQ(group.GetPendingValues().count(502), 1u);
    EXPECT_EQ(group.GetPendingValues().at(502).text, u"Storm");
    EXPECT_TRUE(group.HasPendingValues());
    EXPECT_TRUE(m_owner.changesPending);
    std::vector<METADATA_TAG> tags;
    group.GetModifiedTags(tags);
    // Modified rows come first and pending fields after them. 506 is missing because the star left
    // its row alone.
    EXPECT_EQ(tags, (std::vector<METADATA_TAG>{507, 502}));
}

/// The stored preset's field index of a tag.
int PresetField(METADATA_TAG tag)
{
    // Searches the table of preset fields for the tag. The result is an index for SetText, so a
    // tag must be found before its result is used; -1 means it is not there.
    for (int i = 0; i < kMetadataPresetFieldCount; ++i)
        if (kMetadataPresetFields[static_cast<std::size_t>(i)].tag == tag)
            return i;
    return -1;
}

TEST_F(PropsGroupsTest, AStoredPresetReachesTheGroupsThroughItsKey)
{
    // The two halves differ, so that a swap of the low and high word would show when the date is
    // read back.
    const FILETIME now{0x89abcdefu, 0x01d80000u};
    // The reset preset holds stars where no text is set afterwards, which is how the writer field
    // comes by the one it is tested with.
    CMetadataPreset stored = CMetadataPreset::Reset(now);
    stored.SetText(PresetField(506), u"Harbour");
    stored.SetText(PresetField(502), u"Storm");
    stored.SetDate(kPresetDateCreated, MetadataPresetDate{1, now});
    ASSERT_TRUE(stored.Save(u"Trip"));
    struct Case {
        const char* name;
        const char16_t* preset;
        const char16_t* caption; // the caption row's text afterwards
        bool modified;
        bool headlinePending;
    };
    // Only the first name was saved. The other two find no values at all, not even stars, so the
    // caption keeps "Old" and no headline becomes pending.
    const Case cases[] = {
        {"a stored value replaces the row's", u"Trip", u"Harbour", true, true},
        {"a preset that is not stored changes nothing", u"Gone", u"Old", false, false},
        {"a name the store cannot hold changes nothing", u"a\\b", u"Old", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_owner.SetView({506, 507});
        m_owner.changesPending = FALSE;
        CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
        group.CreateGroup(nullptr);
        group.resize(400, 10);
        group.SyncWithView(0);
        auto* caption = static_cast<CPropsEditControl*>(group.FindRowByTag(506));
        auto* writer = static_cast<CPropsEditControl*>(group.FindRowByTag(507));
        // The group is not told of this text, so the row holds "Old" without being modified. The
        // two cases that change nothing rely on that.
        caption->edit->SetWindowText(u"Old");
        CMetadataPresetValues values(c.preset);
        group.ApplyPreset(values);
        EXPECT_EQ(caption->edit->toPlainText().toStdU16String(), c.caption);
        EXPECT_EQ(caption->IsModified() != FALSE, c.modified);
        EXPECT_FALSE(writer->IsModified()) << "the stored star spares the unedited writer";
        // The view has no headline row, so the stored "Storm" shows up among the pending values
        // and not in a control.
        EXPECT_EQ(group.GetPendingValues().count(502), c.headlinePending ? 1u : 0u);
        if (c.headlinePending) {
            EXPECT_EQ(group.GetPendingValues().at(502).text, u"Storm");
        }
    }
    DWORD enabled = 0;
    FILETIME date{};
    CMetadataPresetValues trip(u"Trip");
    // The date is read back from the store through the interface that the groups use: enabled is
    // the 1 saved with it and the time is unchanged.
    ASSERT_TRUE(trip.GetDate(kMetadataPresetFields[kPresetDateCreated].valueName, enabled, date));
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(date.dwLowDateTime, now.dwLowDateTime);
    EXPECT_EQ(date.dwHighDateTime, now.dwHighDateTime);
    EXPECT_FALSE(CMetadataPresetValues(u"Gone").GetDate(kMetadataPresetFields[kPresetDateCreated].valueName, enabled,
                                                        date));
    // Deleted at the end, so that no later test meets a stored preset of this name.
    EXPECT_TRUE(DeleteMetadataPreset(u"Trip"));
}

TEST_F(PropsGroupsTest, MergedListsLoseTheirRichTextMarks)
{
    // In the first text the italic codes go and their words stay. In the second the escaped braces
    // and the escaped backslash turn into the plain characters. Text without a rich text header
    // comes back as it is.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"{\\rtf1 \\i A\\i0 , B}", u"A, B"},
        {u"{\\rtf1 x\\{y\\\\z\\}}", u"x{y\\z}"},
        {u"plain", u"plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripRichTextCodes(c.in), c.out);
}

TEST_F(PropsGroupsTest, AKeywordListLongerThanItsBoxGrowsTheRowToShowEveryLine)
{
    m_owner.SetView({488, 506});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(300, 10);
    group.SyncWithView(0);
    group.show();
    QApplication::processEvents();
    auto* keywords = static_cast<CPropsRichEditControl*>(group.FindRowByTag(488));
    auto* caption = static_cast<CPropsEditControl*>(group.FindRowByTag(506));
    ASSERT_TRUE(keywords != nullptr && keywords->richEdit != nullptr && caption != nullptr);
    // One line of text plus 4 for the frame; the heights below are measured against this.
    const int oneLine = keywords->lineHeight + 4;
    // A text field takes neither a date nor a list item, so this empty time and the index -1 are
    // passed with each text.
    SYSTEMTIME none{};
    group.SetFieldValue(488, u"Sea", none, -1, FALSE);
    EXPECT_EQ(keywords->richEdit->height(), oneLine);

    std::u16string many;
    // Thirty names joined by ", ", far more than a group 300 wide can show in one line.
    for (int i = 0; i < 30; ++i)
        many += (i ? u", Keyword" : u"Keyword") + std::u16string(1, char16_t(u'A' + i % 26));
    group.SetFieldValue(488, many, none, -1, FALSE);
    const int grown = keywords->richEdit->height();
    // Two lines are the least to expect; the exact number depends on the font and on where the
    // names wrap.
    EXPECT_GE(grown, 2 * keywords->lineHeight + 4) << "every keyword is in view";
    // Without the 4 of the frame the height must divide by the line height, or else the last line
    // would be cut through.
    EXPECT_EQ((grown - 4) % keywords->lineHeight, 0) << "a whole number of lines";
    EXPECT_LE(keywords->richEdit->document()->size().height(), keywords->richEdit->viewport()->height())
        << "the last line is shown whole";
    EXPECT_EQ(keywords->richEdit->verticalScrollBar()->maximum(), 0) << "nothing is left to scroll to";
    if (keywords->picker)
        EXPECT_EQ(keywords->picker->height(), grown);
    // The row below must start under the grown box, so a change of height has to lay out the whole
    // group again and not just this row.
    EXPECT_GE(caption->GetValueWnd()->y(), keywords->richEdit->y() + grown) << "the next row moves down";

    // Back to one keyword: the height has to follow the text in both directions and must not keep
    // its largest value.
    group.SetFieldValue(488, u"Sea", none, -1, FALSE);
    EXPECT_EQ(keywords->richEdit->height(), oneLine) << "and shrinks again";
}

// A caption of several lines, set or typed, shows every line: its row grows with them and the
// rows below move down; an empty caption and one of a single line are one line high.
TEST_F(PropsGroupsTest, ACaptionOfSeveralLinesGrowsItsRowToShowEveryLine)
{
    m_owner.SetView({506, 507});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(300, 10);
    group.SyncWithView(0);
    group.show();
    QApplication::processEvents();
    auto* caption = static_cast<CPropsEditControl*>(group.FindRowByTag(506));
    auto* writer = static_cast<CPropsEditControl*>(group.FindRowByTag(507));
    ASSERT_TRUE(caption != nullptr && caption->edit != nullptr && writer != nullptr);
    const int oneLine = caption->lineHeight + 4;
    EXPECT_EQ(caption->edit->height(), oneLine) << "empty";
    // Both ends of the text are measured after pending layout has run. The scroll range alone
    // would not do, since a box that was scrolled earlier could still have its first line above
    // the top edge.
    const auto allInView = [&] {
        QApplication::processEvents();
        QTextCursor start(caption->edit->document()), end(caption->edit->document());
        end.movePosition(QTextCursor::End);
        return caption->edit->verticalScrollBar()->maximum() == 0 && caption->edit->cursorRect(start).top() >= 0 &&
               caption->edit->cursorRect(end).bottom() < caption->edit->viewport()->height();
    };
    struct Case {
        const char16_t* text;
        int lines;
    };
    SYSTEMTIME none{};
    // "Harbour" with a break at its end counts as two lines, because the break opens an empty
    // second one. The last text has no break at all and needs its second line through wrapping at
    // this width.
    for (const Case c : {Case{u"Harbour", 1}, Case{u"Harbour\n", 2}, Case{u"Harbour\nat dawn\nwith fog", 3},
                         Case{u"A harbour at dawn, the boats still moored and the fog lying low over the water", 2}}) {
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        group.SetFieldValue(506, c.text, none, -1, FALSE);
        // For more lines this is checked as a lower bound: three lines need one line's height plus
        // twice the line height less 2. The allowance of 2 per line covers the text's real line
        // spacing, and wrapped text may need more lines than stated.
        const int height = caption->edit->height();
        if (c.lines == 1)
            EXPECT_EQ(height, oneLine);
        else
            EXPECT_GE(height, oneLine + (c.lines - 1) * (caption->lineHeight - 2)) << "every line is in view";
        EXPECT_TRUE(allInView()) << "the last line is shown whole and nothing is left to scroll to";
        EXPECT_GE(writer->GetValueWnd()->y(), caption->edit->y() + height) << "the next row moves down";
        // The label is checked beside the value, as the two are separate widgets and have to move
        // down together.
        EXPECT_GE(writer->label->y(), caption->edit->y() + height);
    }

    // Typing a line break grows the row at once, taking it away shrinks it.
    group.SetFieldValue(506, u"Harbour", none, -1, FALSE);
    ASSERT_EQ(caption->edit->height(), oneLine);
    caption->edit->setFocus();
    caption->edit->moveCursor(QTextCursor::End);
    // The break is typed with Ctrl+Return, and the words after it land on the second line.
    QTest::keyClick(caption->edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(caption->edit, QStringLiteral("at dawn"));
    EXPECT_GT(caption->edit->height(), oneLine);
    EXPECT_TRUE(allInView());
    EXPECT_TRUE(caption->IsModified());
    // With everything selected, typing replaces both lines, so the box must shrink by typing too
    // and not just through SetFieldValue.
    caption->edit->selectAll();
    QTest::keyClicks(caption->edit, QStringLiteral("Quay"));
    EXPECT_EQ(caption->edit->height(), oneLine) << "and shrinks again";
}

TEST_F(PropsGroupsTest, TheKeywordSeparatorAloneIsNoEditAndBackgroundsFollowTheScheme)
{
    m_owner.SetView({488, 506});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    group.show();
    auto* keywords = static_cast<CPropsRichEditControl*>(group.FindRowByTag(488));
    auto* caption = static_cast<CPropsEditControl*>(group.FindRowByTag(506));
    SYSTEMTIME none{};
    group.SetFieldValue(488, u"Sea", none, -1, FALSE);
    // Makes "Sea" count as the loaded value. Without it the row would be modified from the start,
    // and the checks of the separator would prove nothing.
    group.ResetModifiedRows(FALSE);
    ASSERT_FALSE(keywords->IsModified());

    keywords->richEdit->setFocus();
    QApplication::processEvents();
    // Gaining the focus adds the separator at the end of the text. The group must see this as its
    // own doing and leave the row unmodified.
    EXPECT_EQ(keywords->richEdit->GetValueText(), u"Sea, ") << "ready for the next keyword";
    EXPECT_FALSE(keywords->IsModified());
    EXPECT_EQ(group.GetValueBackground(*keywords), GetSchemeColor(135)) << "focused";
    // Moving the focus away takes the unused separator off again, so the row returns to "Sea".
    caption->edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(keywords->richEdit->GetValueText(), u"Sea") << "nothing typed after it";
    EXPECT_FALSE(keywords->IsModified());
    EXPECT_EQ(group.GetValueBackground(*keywords), GetSchemeColor(137));

    keywords->richEdit->setFocus();
    QApplication::processEvents();
    // Typed right after the added separator, so "Sky" becomes a second keyword with no comma typed
    // by the user.
    QTest::keyClicks(keywords->richEdit, "Sky");
    EXPECT_TRUE(keywords->IsModified());
    EXPECT_TRUE(m_owner.changesPending);
    caption->edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(keywords->richEdit->GetValueText(), u"Sea, Sky");
    // The separator stays now because a keyword follows it, and the modified colour shows once the
    // focus no longer hides it.
    EXPECT_EQ(group.GetValueBackground(*keywords), GetSchemeColor(136)) << "modified, not focused";

    QTest::keyClicks(caption->edit, "Calm");
    EXPECT_EQ(caption->edit->GetWindowText(), u"Calm");
    EXPECT_TRUE(caption->IsModified());
}

// Every kind of value row paints the background its group gives it (the field colour, the focused
// one, the modified one) and the scheme's edit text, in a light and in a dark scheme.
TEST_F(PropsGroupsTest, ValueRowsPaintTheColoursOfTheirGroup)
{
    enum State { Plain, Focused, Modified };
    struct Row {
        METADATA_TAG tag;
        int kind;
    };
    // One field for each kind of row, so that each kind of value widget gets painted.
    const Row rows[] = {{506, kRowEdit}, {488, kRowRichEdit}, {491, kRowDateTime}, {485, kRowComboBox}};
    const struct {
        State state;
        int background;
    } states[] = {{Plain, 137}, {Focused, 135}, {Modified, 136}};
    // The scheme is global to the program and is put back at the end, as other tests compare
    // colours as well.
    const int previousScheme = GetColorScheme();
    for (int scheme : {SchemeLight, SchemeDark}) {
        SetColorScheme(scheme);
        for (const Row& r : rows) {
            for (const auto& s : states) {
                SCOPED_TRACE(testing::Message() << "scheme " << scheme << ", row " << r.tag << ", state " << s.state);
                // 499 is a second row whose box takes the focus in the states where the tested row
                // must not have it.
                m_owner.SetView({r.tag, 499});
                CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
                group.CreateGroup(nullptr);
                group.resize(400, 10);
                group.SyncWithView(0);
                group.show();
                CPropsControl* row = group.FindRowByTag(r.tag);
                ASSERT_NE(row, nullptr);
                ASSERT_EQ(row->GetKind(), r.kind);
                SYSTEMTIME date{};
                // A real day, so that the date box has text to paint.
                date.wYear = 2020;
                date.wMonth = 5;
                date.wDay = 17;
                // The text serves the edit rows, the date the date row and the index 0 the list
                // row, so one call fits all four kinds.
                group.SetFieldValue(r.tag, r.kind == kRowRichEdit ? u"Sea" : u"Wave", date, 0, FALSE);
                // Setting the value leaves the row modified, which is just the third state; the
                // other two need the reset.
                if (s.state != Modified)
                    group.ResetModifiedRows(FALSE);
                // Checks the state before any pixel is measured, so that a failure further down is
                // about colours and not about the setup.
                ASSERT_EQ(row->IsModified() != FALSE, s.state == Modified);
                QWidget* value = row->GetValueWnd();
                QWidget* other = group.FindRowByTag(499)->GetValueWnd();
                (s.state == Focused ? value : other)->setFocus();
                QApplication::processEvents();
                // The focus may sit in a child of the value widget, so an ancestor of the focused
                // widget counts as focused too.
                ASSERT_EQ(value->hasFocus() || value->isAncestorOf(QApplication::focusWidget()), s.state == Focused);
                ASSERT_EQ(group.GetValueBackground(*row), GetSchemeColor(s.background));

                // Inside the frame and clear of any button at the right.
                const QImage image = value->grab().toImage().copy(
                    QRect(2, 2, value->width() * 6 / 10, value->height() - 4));
                // Counts the pixels of each colour. The alpha bits are forced on, so that equal
                // colours cannot be split by their transparency.
                std::map<QRgb, int> counts;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        ++counts[image.pixel(x, y) | 0xFF000000u];
                // The background covers more of the box than the text does, so the most frequent
                // colour is taken for it.
                const QRgb back = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                      return a.second < b.second;
                                  })->first;
                // A focused list shows its choice highlighted, as a drop-down list does.
                const bool highlighted = r.kind == kRowComboBox && s.state == Focused;
                // Only the focused list departs from the group's colour; the other eleven pairs of
                // row and state use the scheme's own.
                const COLORREF expectedBack = highlighted ? GetSysColor(COLOR_HIGHLIGHT) : GetSchemeColor(s.background);
                const COLORREF expectedText = highlighted ? GetSysColor(orquil::edits::ColorHighlightText) : GetSchemeColor(130);
                // A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the
                // colour is converted channel by channel.
                const QRgb text = qRgb(GetRValue(expectedText), GetGValue(expectedText), GetBValue(expectedText));
                EXPECT_EQ(QColor(back), QColor(GetRValue(expectedBack), GetGValue(expectedBack), GetBValue(expectedBack)))
                    << QColor(back).name().toStdString();
                // The ink farthest from the background is the scheme's text colour.
                auto distance = [](QRgb a, QRgb b) {
                    // The sum of the three channel differences, from 0 for equal colours to 765
                    // between black and white.
                    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                           std::abs(qBlue(a) - qBlue(b));
                };
                // Starts at the background itself. If no text was painted the ink stays there, and
                // the comparison with the text colour then fails.
                QRgb ink = back;
                for (const auto& [colour, count] : counts)
                    if (distance(colour, back) > distance(ink, back))
                        ink = colour;
                // Smoothed strokes may stop short of the full text colour, hence a tolerance of 90
                // and no exact match.
                EXPECT_LT(distance(ink, text), 90) << QColor(ink).name().toStdString();
            }
        }
    }
    SetColorScheme(previousScheme);
}

// A change of colour scheme while the group is shown: every value box takes the new scheme's
// colours at once, not at the next selection.
TEST_F(PropsGroupsTest, AChangeOfSchemeRecoloursTheShownRows)
{
    const int previousScheme = GetColorScheme();
    // The opposite of the current scheme comes first, so that both passes of the loop below are
    // real changes.
    const int other = previousScheme == SchemeDark ? SchemeLight : SchemeDark;
    m_owner.SetView({506, 488, 491});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    group.show();
    QApplication::processEvents();
    // No box has the focus: each shows the plain value field colour.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Finds the most frequent colour inside the frame, as in the painting test, but returns it as
    // a COLORREF to compare with the scheme's colour directly.
    const auto backOf = [](QWidget* value) {
        const QImage image = value->grab().toImage().copy(QRect(2, 2, value->width() * 6 / 10, value->height() - 4));
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) | 0xFF000000u];
        const QRgb back = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first;
        return RGB(qRed(back), qGreen(back), qBlue(back));
    };
    for (const int scheme : {other, previousScheme}) {
        SCOPED_TRACE(scheme);
        SetColorScheme(scheme);
        // The group hears of the new colours through this message. SendMessageW returns after the
        // group has handled it, so that the repaint can be checked next.
        SendMessageW(group.GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
        QApplication::processEvents();
        for (const METADATA_TAG tag : {506, 488, 491}) {
            SCOPED_TRACE(tag);
            EXPECT_EQ(backOf(group.FindRowByTag(tag)->GetValueWnd()), GetSchemeColor(137));
        }
    }
    SetColorScheme(previousScheme);
}

// A date changed in its box reaches the group: the row and the pane hold a change. (The box's
// change signal is the one the user's typing and calendar clicks fire.)
TEST_F(PropsGroupsTest, AChangedDateMarksItsRowAndThePane)
{
    m_owner.SetView({491});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    group.show();
    auto* row = static_cast<CPropsDateTimeControl*>(group.FindRowByTag(491));
    ASSERT_EQ(row->GetKind(), kRowDateTime);
    // Clears what building the row may have marked, so the change below is the only one that can
    // set the flag.
    group.ResetModifiedRows(FALSE);
    row->dateTime->setFocus();
    QApplication::processEvents();
    // Qt signals a changed date here without any typing. The value must differ from the one shown,
    // as an equal one would signal nothing.
    row->dateTime->setDateTime(QDateTime(QDate(2021, 3, 4), QTime(0, 0)));
    QApplication::processEvents();
    EXPECT_TRUE(row->IsModified());
    EXPECT_TRUE(m_owner.changesPending);
}

TEST_F(PropsGroupsTest, ThePickerPutsItsValuesBackIntoTheRow)
{
    m_owner.SetView({486});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    auto* row = static_cast<CPropsRichEditControl*>(group.FindRowByTag(486));
    ASSERT_NE(row->picker, nullptr);
    // The picker button's id lies above that of its editor by the group's last control id.
    // PickValues is given this sum and has to find the row from it.
    const int buttonId = group.GetLastControlId() + row->richEdit->property("controlId").toInt();
    struct Case {
        const char* name;
        int answer;
        const char16_t* result;
        bool modified;
    };
    // Both cases fill in a result text. On cancel it must be dropped, and the row stays
    // unmodified.
    const Case cases[] = {
        {"cancel changes nothing", IDCANCEL, u"Ignored", false},
        {"OK takes the result", IDOK, u"Travel, Work", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        METADATA_TAG asked = -1;
        // Stands in for the dialog. It notes the tag asked for and answers at once, so no window
        // opens.
        SetPropsValuePicker([&](PropsValuePickerRequest& request) {
            asked = request.tag;
            request.resultText = c.result;
            return c.answer;
        });
        group.PickValues(buttonId);
        EXPECT_EQ(asked, 486);
        EXPECT_EQ(row->IsModified() != FALSE, c.modified);
        if (c.modified) {
            EXPECT_EQ(row->richEdit->GetValueText(), c.result);
        }
    }
    SetPropsValuePicker(nullptr);
}

TEST_F(PropsGroupsTest, TheKeywordsButtonRunsTheMultiValuePicker)
{
    CMetadataHandler* handler = m_files.Data().GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    // The dialog offers the values of the field's lookup list, so the two are added there before
    // the group exists.
    for (const char16_t* text : {u"Sea", u"Travel"}) {
        MetadataLookupItem item;
        ASSERT_TRUE(handler->AddLookupListItem(486, text, &item));
    }
    m_owner.SetView({486});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    auto* row = static_cast<CPropsRichEditControl*>(group.FindRowByTag(486));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->picker, nullptr);
    struct Case {
        const char* name;
        const char16_t* choose; // the available value assigned in the dialog, or none
        bool ok;
        const char16_t* text;
        bool modified;
    };
    // The cases build on each other in one group: the first must leave no trace, and the third
    // finds "Travel" in the row and adds "Sea" behind it. The owner's flag is checked each time,
    // so the cancel case has to come before any edit.
    const Case cases[] = {
        {"cancel leaves the row", u"Sea", false, u"", false},
        {"an assigned value becomes the row's pending text", u"Travel", true, u"Travel", true},
        {"a second one is added after it", u"Sea", true, u"Travel, Sea", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        // The picker runs modally: answer it from inside its loop.
        QTimer::singleShot(0, [&] {
            auto* picker = dynamic_cast<CMultiValuePickerDialog*>(QApplication::activeModalWidget());
            // A failure here leaves this function alone and not the test; the flag set next tells
            // the test whether the dialog was met.
            ASSERT_NE(picker, nullptr);
            seen = true;
            QTreeWidget* available = picker->GetAvailableList();
            for (int i = 0; i < available->topLevelItemCount(); ++i)
                if (available->topLevelItem(i)->text(0) == QString::fromStdU16String(c.choose)) {
                    // Drops any selection the list starts with, so exactly one value is assigned.
                    available->clearSelection();
                    available->topLevelItem(i)->setSelected(true);
                }
            // The value is assigned in the cancel case as well, so the cancel has a real choice to
            // throw away.
            picker->OnAssign();
            if (c.ok)
                qobject_cast<QAbstractButton*>(picker->GetDlgItem(IDOK))->click();
            else
                picker->reject();
        });
        row->picker->click();
        EXPECT_TRUE(seen);
        EXPECT_EQ(row->richEdit->GetValueText(), c.text);
        EXPECT_EQ(row->IsModified() != FALSE, c.modified);
        EXPECT_EQ(m_owner.changesPending != FALSE, c.modified);
    }
}

/// The catalogue keywords' ids of an entry, sorted.
std::vector<std::int64_t> CatalogueKeywordIds(CDataManager& data, const DirEntryRefCountPtr& entry)
{
    // Runs the count used for a selection on a table of one entry. The counts are not needed then,
    // and sorting makes the result independent of the order of assignment.
    std::vector<std::int64_t> ids;
    std::unique_ptr<std::unordered_map<std::int64_t, int>> counts;
    CPropsDataRequestManager(&data).CountKeywordIds(Entries({entry}), ids, counts);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(PropsGroupsTest, CatalogueKeywordsAreWrittenAsADifference)
{
    struct Case {
        const char* name;
        const char16_t* typed;
        std::vector<const char16_t*> first;
        std::vector<const char16_t*> second;
    };
    // The first entry holds A and B, the second A and C, so the row shows A, B, C. Typing "A, B,
    // C, D" adds D alone, and it goes to both; B and C are not spread. Typing "A, C" removes B
    // from the first entry and does not give it C.
    const Case cases[] = {
        {"an added keyword goes to both", u"A, B, C, D", {u"A", u"B", u"D"}, {u"A", u"C", u"D"}},
        {"a removed keyword goes only where it was", u"A, C", {u"A"}, {u"A", u"C"}},
    };
    // The catalogue group's record of the field, which that group writes in the program.
    PropsFieldRowTable()[22].controlId = 301;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirEntryRefCountPtr one = m_files.File("kw" + std::to_string(n++) + ".jpg");
        DirEntryRefCountPtr two = m_files.File("kw" + std::to_string(n++) + ".jpg");
        m_files.Assign(m_files.Keyword(u"A"), one);
        m_files.Assign(m_files.Keyword(u"B"), one);
        m_files.Assign(m_files.Keyword(u"A"), two);
        m_files.Assign(m_files.Keyword(u"C"), two);
        CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
        group.CreateGroup(nullptr);
        // The row is added directly and not through the view, as the IPTC group leaves tag 22 out
        // when it follows a view.
        group.AddFieldRow(22);
        ASSERT_NE(group.FindRowByTag(22), nullptr);
        m_owner.entries = Entries({one, two});
        PropsResultMap merged;
        // The flag that could stop the merge; it stays false, so that the merge runs to its end.
        const std::atomic<bool> never{false};
        CPropsDataRequestManager(&m_files.Data()).MergeInto(m_owner.entries, {22}, merged, never);
        // The merged values must be shown before the edit, as the difference is taken from them to
        // the typed list.
        group.ShowMergedValues(&merged);
        SYSTEMTIME none{};
        group.SetFieldValue(22, c.typed, none, -1, TRUE);
        // The edits are copied out of the controls once and then applied to one entry after
        // another, with the entry's index as the last argument.
        const PropsGroupSnapshot snapshot = group.TakeSnapshot();
        EXPECT_TRUE(group.ApplyToEntry(snapshot, one, 0));
        EXPECT_TRUE(group.ApplyToEntry(snapshot, two, 1));
        // Turns the expected names into ids through the same helper that assigned them and sorts
        // them as CatalogueKeywordIds does.
        auto idsOf = [&](const std::vector<const char16_t*>& names) {
            std::vector<std::int64_t> ids;
            for (const char16_t* name : names)
                ids.push_back(m_files.Keyword(name));
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        EXPECT_EQ(CatalogueKeywordIds(m_files.Data(), one), idsOf(c.first));
        EXPECT_EQ(CatalogueKeywordIds(m_files.Data(), two), idsOf(c.second));
    }
    // The table is shared by all groups, so the record is put back to its default for the tests
    // that follow.
    PropsFieldRowTable()[22] = PropsFieldRow{};
}

TEST_F(PropsGroupsTest, AStopLeavesTheKeywordsOfTheEntriesNotReachedWhole)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    const fs::path made = m_files.Pictures() / "made.jpg";
    ASSERT_TRUE(WriteTestJpeg(made, 32, 24));
    std::ifstream in(made, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both entries are copies of one real JPEG, as the caption has to be written into the files.
    DirEntryRefCountPtr one = m_files.File("stop1.jpg", true, bytes);
    DirEntryRefCountPtr two = m_files.File("stop2.jpg", true, bytes);
    m_files.Assign(m_files.Keyword(u"A"), one);
    m_files.Assign(m_files.Keyword(u"B"), one);
    m_files.Assign(m_files.Keyword(u"A"), two);
    m_files.Assign(m_files.Keyword(u"C"), two);
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.ShowEntries(Entries({one, two}));
    // The tab merges the values of its selection in the background. The edits must wait for that,
    // or the keywords would have no known starting point.
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    ASSERT_NE(tab.GetCatalogueGroup()->FindRowByTag(22), nullptr);
    SYSTEMTIME none{};
    // A caption makes the apply write files, behind the dialog whose Cancel stops it.
    tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", none, -1, TRUE);
    tab.GetCatalogueGroup()->SetFieldValue(22, u"A, B, C, D", none, -1, TRUE);
    // The hook asks for the stop at the first entry. That entry is still finished, and the second
    // must not be started: half an edit would leave it with D but without its own C, or the other
    // way round.
    CPropsMainDlg::SetApplyStepHook([](int index, CThreadStore::CQuitThread& quit) {
        if (index == 0)
            quit.SetQuit(1);
    });
    orquil::window::CScriptedPromptService prompts;
    // Answers prompts by script for as long as the scope lives, so that the apply cannot wait for
    // a user.
    orquil::window::CScopedPromptService scope(&prompts);
    const int written = tab.ApplyChanges();
    // The hook is static and would stop the applies of later tests too.
    CPropsMainDlg::SetApplyStepHook({});
    // -1 tells a stopped apply from a finished one, which returns the number of entries written.
    EXPECT_EQ(written, -1) << "stopped";
    auto ids = [&](std::initializer_list<const char16_t*> names) {
        std::vector<std::int64_t> out;
        for (const char16_t* name : names)
            out.push_back(m_files.Keyword(name));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(CatalogueKeywordIds(m_files.Data(), one), ids({u"A", u"B", u"D"})) << "the entry reached is done";
    EXPECT_EQ(CatalogueKeywordIds(m_files.Data(), two), ids({u"A", u"C"})) << "the entry not reached is whole";
}

TEST_F(PropsGroupsTest, ABareStarWritesNothingToAnIntegerField)
{
    // A preset's star for an integer field once read as 0 and overwrote every entry. The rating
    // lives in its record column.
    constexpr METADATA_TAG kRating = 21;
    CMetadataHandler* handler = m_files.Data().GetMetadataHandler();
    const MetadataField* field = handler->GetField(kRating);
    ASSERT_EQ(field->GetType(), kFieldTypeInteger);
    // The key under which a value would be kept beside the column: the field's extra number, or
    // the negated tag, -21, if that is 0.
    const std::int64_t key = field->GetExtra() != 0 ? field->GetExtra() : -kRating;
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    // A star with blanks round it counts as a bare star too. The plain number is there to show
    // that the path does write when it should.
    const struct {
        const char16_t* pending;
        bool written;
    } cases[] = {{u"*", false}, {u" * ", false}, {u"2", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.pending));
        DirEntryRefCountPtr entry = m_files.File("rated" + std::to_string(n++) + ".jpg");
        PropsGroupSnapshot snapshot;
        // The value is put in as pending under its tag, the way a preset leaves it for a field
        // without a row.
        snapshot.pending[kRating].text = c.pending;
        // The starting rating of 4 differs from both 2 and 0, so a star read as 0 would show.
        ASSERT_TRUE(entry->GetAsset()->SetRating(4, kUpdateStore, true));
        EXPECT_TRUE(group.ApplyToEntry(snapshot, entry, 0));
        AssetRecord record = entry->GetAsset()->GetRecord();
        EXPECT_EQ(record.RATING, c.written ? 2 : 4);
        // The column is the one place for the rating. A second copy among the field values would
        // be left behind when the column changes.
        auto* values = record.fieldValues.Get();
        EXPECT_FALSE(values != nullptr && values->Find(key) != nullptr) << "not kept beside the column";
    }
    EXPECT_FALSE(group.ApplyToEntry(PropsGroupSnapshot{}, DirEntryRefCountPtr(), 0)) << "an empty handle";
}

#ifdef ZELSTD_PLUGIN_PATH
std::string ExifTool(const fs::path& file, const std::string& tag)
{
    // -s3 prints the bare value. The line end is cut off afterwards, so a tag the file does not
    // have gives an empty string.
    std::string out = RunProgram({"/usr/bin/exiftool", "-s3", "-" + tag, file.string()});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST_F(PropsGroupsTest, MergedCaptionsShowPlaceholdersAndAStarOnFocus)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    // Two files agree and the third differs, which gives one selection with a common caption and
    // one with a mixed one.
    DirEntryRefCountPtr one = CaptionedJpeg("one.jpg", "Harbour");
    DirEntryRefCountPtr two = CaptionedJpeg("two.jpg", "Harbour");
    DirEntryRefCountPtr three = CaptionedJpeg("three.jpg", "Quay");
    m_owner.SetView({506, 507});
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    group.show();
    auto* row = static_cast<CPropsEditControl*>(group.FindRowByTag(506));
    ASSERT_NE(row, nullptr);

    // Follows the path of a selection change: merge the values, drop the state of the rows, then
    // show the result.
    auto show = [&](std::initializer_list<DirEntryRefCountPtr> entries) {
        m_owner.entries = Entries(entries);
        PropsResultMap merged;
        const std::atomic<bool> never{false};
        CPropsDataRequestManager(&m_files.Data()).MergeInto(m_owner.entries, {506, 507}, merged, never);
        group.ResetModifiedRows(TRUE);
        group.ShowMergedValues(&merged);
    };
    show({one, two});
    EXPECT_EQ(row->edit->toPlainText(), QStringLiteral("Harbour"));
    // Italics mark a placeholder, so a common value has to be shown upright.
    EXPECT_FALSE(row->edit->font().italic());

    show({one, three});
    // Compared with the loaded string, so the check holds in any language.
    const QString placeholder = QString::fromStdU16String(orquil::lang::LoadString(748));
    EXPECT_EQ(row->edit->toPlainText(), placeholder);
    EXPECT_TRUE(row->edit->font().italic());
    row->edit->setFocus();
    QApplication::processEvents();
    // The star stands for the text each file already has. With it in the box the user can add to
    // the captions without knowing them, and the row is not modified yet.
    EXPECT_EQ(row->edit->toPlainText(), QStringLiteral("*"));
    EXPECT_FALSE(row->IsModified());
    // Moving on to the writer row without typing must bring the placeholder back; a star left
    // there could be taken for an edit.
    static_cast<CPropsEditControl*>(group.FindRowByTag(507))->edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(row->edit->toPlainText(), placeholder) << "an untouched star goes";
    EXPECT_FALSE(group.HasChanges());
}

TEST_F(PropsGroupsTest, ACameraSamplesSettingsShowTheirCodesInAFreshCatalogue)
{
    // Single-choice settings of real cameras, read in place beside a new catalogue, whose lists
    // start empty; exiftool tells each file's code.
    const fs::path samples = FixturesDir() / "camera-metadata";
    if (FixturesDir().empty() || !fs::is_directory(samples) || !HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs the camera samples and exiftool";
    DecoderPlugIns plugIns;
    // Tags with the names exiftool uses for the same fields, so that the file can be asked for
    // each one separately.
    const struct {
        METADATA_TAG tag;
        const char* name;
    } settings[] = {
        {57, "Orientation"},     {60, "ResolutionUnit"},    {67, "YCbCrPositioning"},
        {72, "ExposureProgram"}, {93, "MeteringMode"},      {94, "LightSource"},
        {95, "Flash"},           {104, "ColorSpace"},       {113, "FocalPlaneResolutionUnit"},
        {116, "SensingMethod"},  {121, "CustomRendered"},   {122, "ExposureMode"},
        {123, "WhiteBalance"},   {126, "SceneCaptureType"},
    };
    std::vector<METADATA_TAG> tags;
    for (const auto& setting : settings)
        tags.push_back(setting.tag);
    m_owner.view.clear();
    for (METADATA_TAG tag : tags) {
        CCustomPropertyData record;
        record.Tag = tag;
        m_owner.view.push_back(record);
    }
    CPropsEXIF group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    group.show();
    int shown = 0;
    for (const char* name : {"Canon.jpg", "Nikon.jpg", "FujiFilm.jpg"}) {
        SCOPED_TRACE(name);
        const fs::path path = samples / name;
        if (!fs::exists(path))
            continue;
        DirEntryRefCountPtr entry = m_files.Data().GetDirEntryFromPath(path.u16string(), {});
        // Stops here, because the merge below would have nothing to show for an empty handle.
        ASSERT_FALSE(entry.IsNull());
        m_owner.entries = Entries({entry});
        PropsResultMap merged;
        const std::atomic<bool> never{false};
        CPropsDataRequestManager(&m_files.Data()).MergeInto(m_owner.entries, tags, merged, never);
        // The group is used for one file after another, so the values of the last one have to go
        // before the next are shown.
        group.ResetModifiedRows(TRUE);
        group.ShowMergedValues(&merged);
        for (const auto& setting : settings) {
            // -n prints the stored number and not its wording, so an orientation reads as a code
            // such as 1. A setting the file lacks gives an empty text, and the row has to be empty
            // as well.
            std::string code =
                RunProgram({"/usr/bin/exiftool", "-s3", "-n", std::string("-EXIF:") + setting.name, path.string()});
            while (!code.empty() && (code.back() == '\n' || code.back() == '\r'))
                code.pop_back();
            const auto* row = static_cast<CPropsEditControl*>(group.FindRowByTag(setting.tag));
            ASSERT_TRUE(row != nullptr && row->edit != nullptr) << setting.name;
            EXPECT_EQ(row->edit->toPlainText().toStdString(), code) << setting.name;
            // Counts the settings with a value. Empty rows match missing settings, so without the
            // count a run that read nothing at all would pass.
            shown += code.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(shown, 0) << "the samples carry settings";
}

TEST_F(PropsGroupsTest, AFreshEntryOfACataloguedPictureWritesItsEditsAndKeepsItsRow)
{
    // The entry that writes is made afresh from the path: it has read neither the catalogue nor
    // the file, as after the pictures' entries were let go. It still writes the group's IPTC
    // values, and the catalogue keeps the picture's one row and what only it holds.
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    const fs::path path = m_files.Pictures() / "fresh.jpg";
    // Kept outside the block below, because they are compared after the first entry is gone.
    std::int64_t id = 0;
    std::uint32_t firstAsset = 0;
    {
        // The handle lives only in this block. Its release lets the later request for the same
        // path make a new entry.
        DirEntryRefCountPtr first = CaptionedJpeg("fresh.jpg", "Old");
        std::int64_t folderId = 0;
        ASSERT_TRUE(m_files.Data().GetDirEntryFromPath(m_files.Pictures().u16string(), {})->EnsureFolderCatalogID(
            folderId, true));
        // The row is added by hand, so its id is known and the entry has to find it again.
        ASSERT_TRUE(m_files.Data().GetCatalogGateway()->AddAsset(u"fresh.jpg", folderId, id, 2));
        ASSERT_EQ(first->GetAssetID(1), id);
        // A rating that differs from the default, to see later whether the picture's row was kept
        // or replaced.
        ASSERT_TRUE(first->GetAsset()->SetRating(4, kUpdateStore, true));
        firstAsset = first->GetAssetUniqueID();
    }
    DirEntryRefCountPtr fresh = m_files.Data().GetDirEntryFromPath(path.u16string(), {});
    ASSERT_FALSE(fresh.IsNull());
    // If the first entry had been kept alive somewhere, the rest would test a warm entry and prove
    // nothing.
    ASSERT_NE(fresh->GetAssetUniqueID(), firstAsset) << "the entry is made anew";

    m_owner.SetView({506, 488});
    m_owner.shown = {506, 488};
    CPropsIPTC group(&m_owner, &m_files.Data(), nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    SYSTEMTIME none{};
    group.SetFieldValue(506, u"Evening tide", none, -1, TRUE);
    // Two keywords in one text; they have to reach the file as two separate values.
    group.SetFieldValue(488, u"Sea, Boats", none, -1, TRUE);
    std::vector<METADATA_TAG> tags;
    group.GetModifiedTags(tags);
    const PropsGroupSnapshot snapshot = group.TakeSnapshot();
    bool stood = false;
    {
        // The new file takes the place of the old one when the batch finishes. AfterFinish
        // therefore has to be registered before Finish, and the block ends the batch before the
        // file is read.
        SafeReplaceBatch batch;
        ASSERT_TRUE(group.ApplyToEntry(snapshot, fresh, 0));
        // ApplyToEntry puts the values into the entry, and this call writes them to the file. The
        // tag list limits the write to the two fields edited.
        ASSERT_TRUE(fresh->WriteMetadata(tags.data(), static_cast<int>(tags.size()), true));
        SafeReplaceBatch::AfterFinish(fresh->GetPath(), [&stood](bool done) { stood = done; });
        batch.Finish();
    }
    EXPECT_TRUE(stood);
    EXPECT_EQ(ExifTool(path, "IPTC:Caption-Abstract"), "Evening tide");
    // The separator shows where one value ends: "Sea|Boats" is two keywords, while a single one
    // would print as "Sea, Boats".
    EXPECT_EQ(RunProgram({"/usr/bin/exiftool", "-s3", "-sep", "|", "-IPTC:Keywords", path.string()}), "Sea|Boats\n");
    EXPECT_EQ(fresh->GetAssetID(1), id) << "the row it had, not a new one";

    // Read back by another fresh entry, from the catalogue alone.
    fresh = DirEntryRefCountPtr();
    DirEntryRefCountPtr again = m_files.Data().GetDirEntryFromPath(path.u16string(), {});
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(again->GetAssetID(1), id);
    EXPECT_EQ(again->GetAsset()->GetRating(kReadCatalogOnly), 4) << "what only the catalogue held stays";
    MetadataValue caption;
    std::u16string text;
    // Reads from the catalogue alone, so the new caption cannot come from the file.
    ASSERT_TRUE(again->GetMetadata(506, caption, kReadCatalogOnly, false));
    caption.GetDisplayText(text);
    EXPECT_EQ(text, u"Evening tide");
}

TEST_F(PropsGroupsTest, CaptionsAreCommittedPerEntry)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    struct Case {
        const char* name;
        const char16_t* typed;
        const char* first;
        const char* second;
        bool exifShown;
        const char* firstExif;
    };
    // A star is replaced by each file's own caption, so "* at dusk" gives "Harbour at dusk" and
    // "Quay at dusk". With a backslash before it the star is kept as a character, and both files
    // get the same text.
    const Case cases[] = {
        {"a star and a suffix append to each caption", u"* at dusk", "Harbour at dusk", "Quay at dusk", false,
         "Harbour at dusk"},
        {"a backslash makes the star literal", u"\\* rated", "* rated", "* rated", false, "* rated"},
        {"a bare star keeps both", u"*", "Harbour", "Quay", false, "Harbour"},
        {"with the EXIF caption shown the group leaves it to the EXIF row", u"New", "New", "New", true, "New"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DirEntryRefCountPtr> entries;
        std::vector<fs::path> paths;
        for (const char* caption : {"Harbour", "Quay"}) {
            const fs::path path = m_files.Pictures() / ("c" + std::to_string(n++) + ".jpg");
            ASSERT_TRUE(WriteTestJpeg(path, 32, 24));
            RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original",
                        std::string("-IPTC:Caption-Abstract=") + caption,
                        std::string("-EXIF:ImageDescription=") + caption, path.string()});
            paths.push_back(path);
            entries.push_back(m_files.Data().GetDirEntryFromPath(path.u16string(), {}));
            ASSERT_FALSE(entries.back().IsNull());
        }
        CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
        // The default view with tag 54 added shows the EXIF caption row too; the other branch
        // shows the IPTC caption and nothing else.
        if (c.exifShown) {
            std::vector<CCustomPropertyData> view = DefaultMetadataViewFields();
            CCustomPropertyData description;
            description.Tag = 54;
            view.push_back(description);
            tab.SetViewFields(view);
        } else {
            std::vector<CCustomPropertyData> view;
            CCustomPropertyData record;
            record.Tag = 506;
            view.push_back(record);
            tab.SetViewFields(view);
        }
        tab.ShowEntries(Entries({entries[0], entries[1]}));
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        SYSTEMTIME none{};
        tab.GetIptcGroup()->SetFieldValue(506, c.typed, none, -1, TRUE);
        ASSERT_TRUE(tab.GetIptcGroup()->HasChanges());
        // Counts the entries applied. The bare star gives 2 as well, although the captions stay as
        // they were.
        EXPECT_EQ(tab.ApplyChanges(), 2);
        EXPECT_EQ(ExifTool(paths[0], "IPTC:Caption-Abstract"), c.first);
        EXPECT_EQ(ExifTool(paths[1], "IPTC:Caption-Abstract"), c.second);
        MetadataValue description;
        std::u16string text;
        // Asks the entry and not the file, as the two could differ if the entry kept its value
        // from before the write.
        if (entries[0]->GetMetadata(54, description, 3, false))
            description.GetDisplayText(text);
        // The entry holds the file's EXIF caption once written, the writer's pairing included: it
        // never keeps the one the file no longer has.
        EXPECT_EQ(orquil::text::Utf16ToUtf8(text), c.firstExif);
        // In the file the writer keeps the paired EXIF caption and the XMP description in step with
        // the IPTC caption either way, so a file never carries two captions.
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const char* caption = i == 0 ? c.first : c.second;
            EXPECT_EQ(ExifTool(paths[i], "EXIF:ImageDescription"), caption) << i;
            EXPECT_EQ(ExifTool(paths[i], "XMP-dc:Description"), caption) << i;
        }
    }
    // The applies took the frame's date formats without an option group of their own, which
    // would have written every browser option into the root of the user's registry when dropped.
    CRegistrySettings root;
    // Opens the root of the user's hive for reading. Getting the default of -7 back means that the
    // value is not there.
    root.SetReadKey(HKEY_CURRENT_USER, u"");
    EXPECT_EQ(root.ReadInt(u"OutputCustomFormatSelected", -7), -7);
    EXPECT_EQ(root.ReadInt(u"ShowSimpleSearch", -7), -7);
}

TEST_F(PropsGroupsTest, AShownPartnerRowTakesTheEditedCaptionWhenTheFocusLeaves)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    struct Case {
        const char* name;
        METADATA_TAG edited;
        METADATA_TAG partner;
    };
    // Both directions are run, as each caption has to lead when it is the one edited.
    const Case cases[] = {
        {"the IPTC caption edited, the EXIF row follows", 506, 54},
        {"the EXIF caption edited, the IPTC row follows", 54, 506},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "p" + std::to_string(n++) + ".jpg";
        DirEntryRefCountPtr entry = CaptionedJpeg(name, "Harbour");
        ASSERT_FALSE(entry.IsNull());
        CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
        std::vector<CCustomPropertyData> view = DefaultMetadataViewFields();
        CCustomPropertyData description;
        description.Tag = 54;
        view.push_back(description);
        tab.SetViewFields(view);
        tab.resize(420, 900);
        tab.show();
        // Focus changes drive this test, and a window that is not on screen yet may not receive
        // them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
        tab.ShowEntries(Entries({entry}));
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        // Finds the row in the group that owns the tag: 54 is in the EXIF group and 506 in the
        // IPTC group.
        auto row = [&](METADATA_TAG tag) -> CPropsEditControl* {
            CPropsDynamicGroup* group = tag == 54 ? static_cast<CPropsDynamicGroup*>(tab.GetExifGroup())
                                                  : static_cast<CPropsDynamicGroup*>(tab.GetIptcGroup());
            return static_cast<CPropsEditControl*>(group->FindRowByTag(tag));
        };
        CPropsEditControl* edited = row(c.edited);
        CPropsEditControl* partner = row(c.partner);
        ASSERT_NE(edited, nullptr);
        ASSERT_NE(partner, nullptr);
        EXPECT_EQ(partner->edit->toPlainText(), QStringLiteral("Harbour"));
        edited->edit->setFocus();
        ASSERT_TRUE(PumpEventsUntil([&] { return edited->edit->hasFocus(); }));
        edited->edit->selectAll();
        QTest::keyClicks(edited->edit, QStringLiteral("Dunes"));
        EXPECT_FALSE(partner->IsModified()) << "nothing follows while the row is being typed in";
        // Taking the focus away from the edited row is what passes its text on. Here it goes to
        // the partner itself, which must show the new text and not a star or its old one.
        partner->edit->setFocus();
        ASSERT_TRUE(PumpEventsUntil([&] { return partner->edit->hasFocus(); }));
        EXPECT_EQ(partner->edit->toPlainText(), QStringLiteral("Dunes"));
        // The partner counts as edited too, so the apply writes both captions and neither is left
        // at "Harbour".
        EXPECT_TRUE(partner->IsModified());
        EXPECT_EQ(tab.ApplyChanges(), 1);
        const fs::path path = m_files.Pictures() / name;
        EXPECT_EQ(ExifTool(path, "IPTC:Caption-Abstract"), "Dunes");
        EXPECT_EQ(ExifTool(path, "EXIF:ImageDescription"), "Dunes");
        EXPECT_EQ(ExifTool(path, "XMP-dc:Description"), "Dunes");
    }
}

std::string Keywords(const fs::path& file)
{
    // exiftool prints the values of a list joined by ", ", so the results read like the text typed
    // into the row.
    return ExifTool(file, "IPTC:Keywords");
}

TEST_F(PropsGroupsTest, KeywordsOfSomeEntriesStayWithThem)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    struct Case {
        const char* name;
        const char16_t* typed;
        const char* first;
        const char* second;
    };
    // The files hold A, B and A, C. "A, B, C, D" changes nothing but the addition of D, which each
    // file gets behind its own keywords. "A, C" takes B from the first file and leaves the second
    // as it is.
    const Case cases[] = {
        {"an added keyword goes to both", u"A, B, C, D", "A, B, D", "A, C, D"},
        {"a removed keyword goes from the entry holding it", u"A, C", "A", "A, C"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DirEntryRefCountPtr> entries;
        std::vector<fs::path> paths;
        for (const char* second : {"B", "C"}) {
            const fs::path path = m_files.Pictures() / ("k" + std::to_string(n++) + ".jpg");
            ASSERT_TRUE(WriteTestJpeg(path, 32, 24));
            // Giving the tag twice makes exiftool store two values, not one that replaces the
            // other.
            RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=A",
                        std::string("-IPTC:Keywords=") + second, path.string()});
            paths.push_back(path);
            entries.push_back(m_files.Data().GetDirEntryFromPath(path.u16string(), {}));
        }
        CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
        tab.ShowEntries(Entries({entries[0], entries[1]}));
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        auto* row = static_cast<CPropsRichEditControl*>(tab.GetIptcGroup()->FindRowByTag(488));
        ASSERT_NE(row, nullptr);
        // The row shows each keyword of the selection once, whether one file has it or both.
        EXPECT_EQ(row->richEdit->GetValueText(), u"A, B, C");
        std::vector<std::u16string> partial = row->partialValues;
        std::sort(partial.begin(), partial.end());
        EXPECT_EQ(partial, (std::vector<std::u16string>{u"B", u"C"})) << "shown in italics";
        // Replaces the whole list at once; the row must notice this as an edit just as it does
        // typing.
        row->richEdit->setPlainText(QString::fromStdU16String(c.typed));
        ASSERT_TRUE(row->IsModified());
        EXPECT_EQ(tab.ApplyChanges(), 2);
        EXPECT_EQ(Keywords(paths[0]), c.first);
        EXPECT_EQ(Keywords(paths[1]), c.second);
    }
}

TEST_F(PropsGroupsTest, FileValuesThatLookLikeRichTextShowAsTheyAre)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    const fs::path path = m_files.Pictures() / "rtf.jpg";
    ASSERT_TRUE(WriteTestJpeg(path, 32, 24));
    // Both values begin like rich text but come from a file. They have to reach the boxes letter
    // by letter, without the step that strips codes from merged lists.
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:Keywords={\\rtf1 \\b x}",
                "-IPTC:Caption-Abstract={\\rtf1 y}", path.string()});
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.ShowEntries(Entries({m_files.Data().GetDirEntryFromPath(path.u16string(), {})}));
    auto* keywords = static_cast<CPropsRichEditControl*>(tab.GetIptcGroup()->FindRowByTag(488));
    auto* caption = static_cast<CPropsEditControl*>(tab.GetIptcGroup()->FindRowByTag(506));
    EXPECT_EQ(keywords->richEdit->GetValueText(), u"{\\rtf1 \\b x}");
    EXPECT_EQ(caption->edit->GetWindowText(), u"{\\rtf1 y}");
}

TEST_F(PropsGroupsTest, ListAndDateRowsKeepOrClearTheirField)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    struct Case {
        const char* name;
        // Counting from the end avoids the length of the list, which depends on the field's lookup
        // values.
        int fromEnd; // the list item chosen, counted from the end; 0 leaves the list
        bool clearDate;
        const char* category;
    };
    const Case cases[] = {
        {"the item for different values keeps the category", 2, false, "ABC"},
        {"the item for no value clears it", 1, false, ""},
        {"no date writes the time 0", 0, true, "ABC"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_files.Pictures() / ("l" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(WriteTestJpeg(path, 32, 24));
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:Category=ABC",
                    "-IPTC:DateCreated=2020:05:17", path.string()});
        CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
        std::vector<CCustomPropertyData> view;
        for (METADATA_TAG tag : {485, 491}) {
            CCustomPropertyData record;
            record.Tag = tag;
            view.push_back(record);
        }
        tab.SetViewFields(view);
        DirEntryRefCountPtr entry = m_files.Data().GetDirEntryFromPath(path.u16string(), {});
        tab.ShowEntries(Entries({entry}));
        CPropsDynamicGroup* group = tab.GetIptcGroup();
        SYSTEMTIME none{};
        if (c.fromEnd != 0) {
            auto* list = static_cast<CPropsComboBoxControl*>(group->FindRowByTag(485));
            ASSERT_EQ(list->GetKind(), kRowComboBox);
            // The last two items are the ones for different values and for no value. With fewer
            // than two, count - 2 would be no valid index.
            ASSERT_GE(list->list->count(), 2) << "the two last items";
            // With 2 from the end the item for different values is chosen and the file keeps
            // "ABC"; with 1 the item for no value is chosen and the category is cleared.
            group->SetFieldValue(485, u"", none, list->list->count() - c.fromEnd, FALSE);
        }
        if (c.clearDate) {
            auto* date = static_cast<CPropsDateTimeControl*>(group->FindRowByTag(491));
            ASSERT_EQ(date->GetKind(), kRowDateTime);
            // Clearing is an edit only if a date was there before, so the file's own must be on
            // view first.
            ASSERT_TRUE(date->HasShownTime()) << "the file's date is shown";
            group->SetFieldValue(491, u"", SYSTEMTIME{}, -1, TRUE);
        }
        ASSERT_TRUE(group->HasChanges());
        EXPECT_EQ(tab.ApplyChanges(), 1);
        EXPECT_EQ(ExifTool(path, "IPTC:Category"), c.category);
        // The entry's own value; the file's writer keeps an IPTC date it is given as time 0.
        MetadataValue date;
        std::int64_t ticks = 0;
        // A date counts only if the field exists, reads as a number and is not 0, since a cleared
        // date may be held as 0.
        const bool dated = entry->GetMetadata(491, date, 3, false) && date.GetInt64(ticks) && ticks != 0;
        EXPECT_EQ(dated, !c.clearDate);
    }
}

TEST_F(PropsGroupsTest, PresetStarsAndUntouchedFieldsKeepTheFilesValues)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    const fs::path path = m_files.Pictures() / "kept.jpg";
    ASSERT_TRUE(WriteTestJpeg(path, 32, 24));
    // The values expected at the end are set here. Urgency 3 and category ABC differ from the 1
    // and XYZ of the first preset, so a write of either would show.
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:Urgency=3", "-IPTC:Headline=Storm",
                "-IPTC:Category=ABC", path.string()});
    DirEntryRefCountPtr entry = m_files.Data().GetDirEntryFromPath(path.u16string(), {});
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    // A preset leaves a star in fields the view does not show, whatever their type.
    FakePreset preset;
    // Stars for fields of different types beside one real value. The edit status has no pending
    // value before, so its star has nothing to replace.
    preset.strings = {{u"BatchSetMetadataIptcUrgency", u"*"},
                      {u"BatchSetMetadataIptcCategory", u"*"},
                      {u"BatchSetMetadataIptcEditStatus", u"*"},
                      {u"BatchSetMetadataIptcCaption", u"Rain"}};
    std::vector<CCustomPropertyData> view;
    CCustomPropertyData caption;
    caption.Tag = 506;
    view.push_back(caption);
    tab.SetViewFields(view);
    tab.ShowEntries(Entries({entry}));
    // A star replaces a pending value only: the first preset makes the values pending.
    FakePreset first;
    first.strings = {{u"BatchSetMetadataIptcUrgency", u"1"}, {u"BatchSetMetadataIptcCategory", u"XYZ"}};
    // The order matters: this call makes "1" and "XYZ" pending, and the second turns them into
    // stars. The other way round the stars would be gone and the file would get 1 and XYZ.
    tab.GetIptcGroup()->ApplyPreset(first);
    tab.GetIptcGroup()->ApplyPreset(preset);
    ASSERT_EQ(tab.GetIptcGroup()->GetPendingValues().at(484).text, u"*");
    // The caption makes the entry count as one written. The pending stars have to be passed over
    // in that same write, so 3 and ABC stay.
    EXPECT_EQ(tab.ApplyChanges(), 1);
    EXPECT_EQ(ExifTool(path, "IPTC:Caption-Abstract"), "Rain");
    EXPECT_EQ(ExifTool(path, "IPTC:Urgency"), "3");
    EXPECT_EQ(ExifTool(path, "IPTC:Category"), "ABC");
    EXPECT_EQ(ExifTool(path, "IPTC:Headline"), "Storm") << "an untouched field stays";
}
#endif

} // namespace
} // namespace orquil::test
