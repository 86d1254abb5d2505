// The metadata tab over a real catalogue: its catalogue and maker-note groups, the view and preset
// combos, the waiting state and stale results of a multi-selection, the keys, the organise
// controls and writing edits into files (exiftool reads them back).
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/edits/CZELMultiLineEdit.h"
#include "browser/CGenericProgressDlg.h"
#include "properties/CApplyingMetadataChangesDlg.h"
#include "ui/bars/CColorLabelMapper.h"
#include "properties/CMetadataPropsPickerDlg.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/CPropsDB.h"
#include "properties/CPropsEXIF.h"
#include "properties/CPropsIPTC.h"
#include "properties/CPropsMainDlg.h"
#include "properties/CPropsMakerNotes.h"
#include "properties/MetadataViewFields.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <fstream>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using orquil::ui::CMultiplePropertyPickerDialogTree;

constexpr char16_t kTestProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

std::vector<CCustomPropertyData> ViewOf(std::initializer_list<METADATA_TAG> tags)
{
    std::vector<CCustomPropertyData> view;
    for (const METADATA_TAG tag : tags) {
        CCustomPropertyData row;
        row.Tag = tag;
        view.push_back(row);
    }
    return view;
}

std::vector<METADATA_TAG> TagsOf(const CPropsDynamicGroup& group)
{
    std::vector<METADATA_TAG> tags;
    group.GetFieldTags(tags);
    return tags;
}

CDirRefTable Table(std::initializer_list<DirEntryRefCountPtr> entries)
{
    CDirRefTable table;
    for (const DirEntryRefCountPtr& entry : entries)
        table.Add(entry);
    return table;
}

std::string ReadTag(const fs::path& file, const std::string& tag, const std::string& separator = ", ")
{
    std::string out = RunProgram({"/usr/bin/exiftool", "-s3", "-sep", separator, "-" + tag, file.string()});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::u16string Text(UINT id)
{
    return orquil::lang::LoadString(id);
}

/// The frame window the tab sends the next and previous image commands to.
class CommandRecorder : public QObject, public CWindowBase {
public:
    CommandRecorder() { CreateHandle({}, {}, this); }
    ~CommandRecorder() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            commands.push_back(static_cast<DWORD>(wParam));
            if (onCommand)
                onCommand();
            return 0;
        }
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
    std::vector<DWORD> commands;
    std::function<void()> onCommand;
};

/// Counts the applying-changes dialogs that open.
class DialogWatch : public QObject {
public:
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<CApplyingMetadataChangesDlg*>(watched))
            ++opened;
        return false;
    }
    int opened = 0;
};

/// What the applying-changes dialog shows as it closes.
class DialogLastState : public QObject {
public:
    DialogLastState() { qApp->installEventFilter(this); }
    ~DialogLastState() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            if (auto* dialog = dynamic_cast<CApplyingMetadataChangesDlg*>(watched)) {
                count = dialog->GetCountText();
                file = dialog->GetFileText();
            }
        return false;
    }
    QString count;
    QString file;
};

/// A preset as the tab reads it.
class FixedPreset : public IPresetValues {
public:
    explicit FixedPreset(std::map<std::u16string, std::u16string> values) : m_values(std::move(values)) {}
    bool GetString(const std::u16string& name, std::u16string& value) override
    {
        const auto found = m_values.find(name);
        if (found == m_values.end())
            return false;
        value = found->second;
        return true;
    }
    bool GetDate(const std::u16string&, DWORD&, FILETIME&) override { return false; }

private:
    std::map<std::u16string, std::u16string> m_values;
};

class CPropsMainDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        m_frame.SetDataManager(&m_files.Data());
        m_frame.SetFrameWindow(m_recorder.GetSafeHwnd());
    }
    void TearDown() override
    {
        window::HoldTimers(false);
        CPropsMainDlg::SetPresetServices({});
        CPropsMainDlg::SetApplyStepHook({});
    }

    DirEntryRefCountPtr Jpeg(const std::string& name, const std::vector<std::string>& exiftoolArgs = {},
                             bool catalogued = true)
    {
        const fs::path path = m_files.Pictures() / name;
        EXPECT_TRUE(WriteTestJpeg(path, 32, 24));
        if (!exiftoolArgs.empty()) {
            std::vector<std::string> command{"/usr/bin/exiftool", "-q", "-overwrite_original"};
            command.insert(command.end(), exiftoolArgs.begin(), exiftoolArgs.end());
            command.push_back(path.string());
            RunProgram(command);
        }
        if (!catalogued)
            return m_files.Data().GetDirEntryFromPath(path.u16string(), {});
        return m_files.File(name, true, ReadBytes(path));
    }

    static std::string ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /// The tab shown as the active window with one entry's values in the rows of the fields.
    static void ShowActive(CPropsMainDlg& tab, std::initializer_list<METADATA_TAG> fields, const DirEntryRefCountPtr& entry)
    {
        tab.resize(400, 600);
        tab.show();
        QApplication::setActiveWindow(&tab);
        tab.SetViewFields(ViewOf(fields));
        tab.ShowEntries(Table({entry}));
    }

    std::u16string CatalogueText(const DirEntryRefCountPtr& entry, METADATA_TAG tag)
    {
        MetadataValue value;
        std::u16string text;
        if (entry->GetMetadata(tag, value, 0, false))
            value.GetDisplayText(text);
        return text;
    }

    PropsAppFirst m_app;
    CatalogueFiles m_files;
    FakeBrowserFrame m_frame;
    CommandRecorder m_recorder;
};

// ---- Catalogue group ----

TEST_F(CPropsMainDlgTest, TheCatalogueGroupFollowsTheViewsCatalogueFields)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    CPropsDB* db = tab.GetCatalogueGroup();
    struct Case {
        const char* name;
        std::vector<CCustomPropertyData> view;
        std::vector<METADATA_TAG> rows;
        bool rebuilt;
    };
    const Case cases[] = {
        {"the view's order", ViewOf({506, 20, 54, 19, 31}), {20, 19, 31}, true},
        {"the same fields in the same order rebuild nothing", ViewOf({20, 506, 19, 31}), {20, 19, 31}, false},
        {"another order rebuilds", ViewOf({19, 20, 31}), {19, 20, 31}, true},
        {"a view without catalogue fields leaves no rows", ViewOf({506, 54}), {}, true},
    };
    // The first case starts from the built-in view's rows.
    ASSERT_EQ(TagsOf(*db), (std::vector<METADATA_TAG>{19, 18, 17, 20, 22, 31}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPropsControl* first = db->GetRows().empty() ? nullptr : db->GetRows().front().get();
        tab.SetViewFields(c.view);
        EXPECT_EQ(TagsOf(*db), c.rows);
        if (!c.rebuilt) {
            EXPECT_EQ(db->GetRows().front().get(), first) << "the rows stay as they were";
        }
    }
}

TEST_F(CPropsMainDlgTest, TheCatalogueKeywordsCompleteOnLettersOnly)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.resize(400, 600);
    tab.show();
    auto* row = static_cast<CPropsRichEditControl*>(tab.GetCatalogueGroup()->FindRowByTag(22));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetKind(), kRowRichEdit);
    const struct {
        Qt::Key key;
        bool completes;
    } keys[] = {{Qt::Key_Backspace, false}, {Qt::Key_A, true}, {Qt::Key_Delete, false}, {Qt::Key_B, true}};
    for (const auto& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        QApplication::sendEvent(row->richEdit, &press);
        EXPECT_EQ(row->richEdit->IsCompletionAllowed(), k.completes) << k.key;
    }
}

TEST_F(CPropsMainDlgTest, TheLabelIsReadOnlyWhileAFolderIsSelected)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    const DirEntryRefCountPtr image = Jpeg("a.jpg");
    const DirEntryRefCountPtr folder = m_files.Data().GetDirEntryFromPath(m_files.Pictures().u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    tab.ShowEntries(Table({image}));
    ASSERT_NE(tab.GetCatalogueGroup()->FindRowByTag(31), nullptr);
    EXPECT_FALSE(tab.GetCatalogueGroup()->FindRowByTag(31)->IsGroupReadOnly());
    tab.ShowEntries(Table({image, folder}));
    EXPECT_TRUE(tab.GetCatalogueGroup()->FindRowByTag(31)->IsGroupReadOnly());
    EXPECT_FALSE(tab.GetCatalogueGroup()->FindRowByTag(19)->IsGroupReadOnly()) << "the other fields stay editable";
}

// The files' groups can be edited only while every file selected can be written: one held by
// another program makes them read-only, and they come back once it is let go.
TEST_F(CPropsMainDlgTest, TheFileGroupsAreReadOnlyWhileASelectedFileIsHeldByAnotherProgram)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506, 19}));
    const DirEntryRefCountPtr a = Jpeg("a.jpg");
    const DirEntryRefCountPtr b = Jpeg("b.jpg");
    auto captionReadOnly = [&] {
        const auto* row = tab.GetIptcGroup()->FindRowByTag(506);
        EXPECT_NE(row, nullptr);
        return row != nullptr && row->IsGroupReadOnly();
    };
    tab.ShowEntries(Table({a, b}));
    EXPECT_FALSE(captionReadOnly());
    const int held = ::open((m_files.Pictures() / "b.jpg").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    tab.ShowEntries(Table({a, b}));
    EXPECT_TRUE(captionReadOnly());
    EXPECT_FALSE(tab.GetCatalogueGroup()->FindRowByTag(19)->IsGroupReadOnly()) << "the catalogue stays editable";
    ::close(held);
    tab.ShowEntries(Table({a, b}));
    EXPECT_FALSE(captionReadOnly());
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
}

// ---- Maker-note groups ----

const CPropsDynamicGroup* ShownMakerNote(const CPropsMainDlg& tab)
{
    for (const CPropsMainDlg::GroupSlot& slot : tab.GetSlots())
        if (slot.IsMakerNote && slot.Shown)
            return slot.group;
    return nullptr;
}

TEST_F(CPropsMainDlgTest, TheSonyGroupListsItsWholeRangeWhateverTheView)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    const CPropsDynamicGroup* sony = nullptr;
    for (const CPropsMainDlg::GroupSlot& slot : tab.GetSlots())
        if (slot.IsMakerNote && static_cast<CPropsMakerNotes*>(slot.group)->GetFirstTag() == 344)
            sony = slot.group;
    ASSERT_NE(sony, nullptr);
    std::vector<METADATA_TAG> expected;
    for (METADATA_TAG tag = 344; tag <= 395; ++tag)
        expected.push_back(tag);
    EXPECT_EQ(TagsOf(*sony), expected);
    const CPropsControl* first = sony->GetRows().front().get();
    for (const auto& view : {ViewOf({506}), ViewOf({}), DefaultMetadataViewFields()}) {
        tab.SetViewFields(view);
        EXPECT_EQ(TagsOf(*sony), expected);
        EXPECT_EQ(sony->GetRows().front().get(), first) << "a view change never rebuilds it";
    }
    EXPECT_EQ(tab.GetSlots().size(), 14u);
}

TEST_F(CPropsMainDlgTest, AtMostTheFirstMakerNoteGroupWithAValueShows)
{
    const fs::path cameras = FixturesDir() / "camera-metadata";
    if (FixturesDir().empty() || !fs::exists(cameras / "Canon.jpg"))
        GTEST_SKIP() << "needs the camera fixtures";
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    struct Case {
        const char* name;
        DirEntryRefCountPtr entry;
        METADATA_TAG shownFirstTag; // -1: none shows
    };
    auto fixture = [&](const char* file) { return m_files.Data().GetDirEntryFromPath((cameras / file).u16string(), {}); };
    const Case cases[] = {
        {"a file without maker notes", Jpeg("plain.jpg"), -1},
        {"a Canon file", fixture("Canon.jpg"), 196},
        {"a Nikon file", fixture("Nikon.jpg"), 237},
        {"a note that does not decode", fixture("Sony.jpg"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.entry.IsNull());
        tab.ShowEntries(Table({c.entry}));
        const CPropsDynamicGroup* shown = ShownMakerNote(tab);
        if (c.shownFirstTag == -1) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(static_cast<const CPropsMakerNotes*>(shown)->GetFirstTag(), c.shownFirstTag);
        EXPECT_TRUE(tab.GetContainer()->HasGroupWindow(shown));
        int inContainer = 0;
        for (const CPropsMainDlg::GroupSlot& slot : tab.GetSlots())
            inContainer += slot.IsMakerNote && tab.GetContainer()->HasGroupWindow(slot.group) ? 1 : 0;
        EXPECT_EQ(inContainer, 1) << "one maker-note group at most";
    }

    // The IPTC view turns maker notes off.
    tab.FillViewCombo(tab.GetBuiltInViews()[2]);
    tab.OnViewChanged(tab.GetViewCombo()->currentIndex());
    tab.ShowEntries(Table({fixture("Canon.jpg")}));
    EXPECT_EQ(ShownMakerNote(tab), nullptr);
}

// The maker-note rows are made on first use: a tab whose rows were all made at once shows every
// entry alike, and rows no shown note needs stay unmade.
TEST_F(CPropsMainDlgTest, MakerNoteRowsMadeOnFirstUseShowAsRowsMadeAtOnce)
{
    DecoderPlugIns plugIns;
    const fs::path cameras = FixturesDir() / "camera-metadata";
    std::vector<std::pair<std::string, DirEntryRefCountPtr>> entries{{"a file without maker notes", Jpeg("plain.jpg")}};
    if (!FixturesDir().empty())
        for (const char* file : {"Canon.jpg", "Casio.jpg", "FujiFilm.jpg", "Minolta.jpg", "Nikon.jpg", "Olympus.jpg",
                                 "Panasonic.jpg", "Pentax.jpg", "Sony.jpg"})
            if (fs::exists(cameras / file))
                entries.emplace_back(file, m_files.Data().GetDirEntryFromPath((cameras / file).u16string(), {}));
    CPropsMainDlg lazy(nullptr, &m_files.Data(), &m_frame);
    CPropsMainDlg eager(nullptr, &m_files.Data(), &m_frame);
    for (const CPropsMainDlg::GroupSlot& slot : lazy.GetSlots())
        if (slot.IsMakerNote) {
            EXPECT_TRUE(slot.group->AreRowsDeferred()) << "no row is made with the tab";
        }
    for (const CPropsMainDlg::GroupSlot& slot : eager.GetSlots())
        if (slot.IsMakerNote) {
            EXPECT_FALSE(slot.group->GetRows().empty());
        }

    auto textsOf = [](const CPropsDynamicGroup& group) {
        std::vector<std::u16string> texts;
        for (const auto& row : group.GetRows())
            texts.push_back(row->GetKind() == kRowEdit ? static_cast<const CPropsEditControl&>(*row).text : u"-");
        return texts;
    };
    for (const auto& [name, entry] : entries) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(entry.IsNull());
        lazy.ShowEntries(Table({entry}));
        eager.ShowEntries(Table({entry}));
        const auto& lazySlots = lazy.GetSlots();
        const auto& eagerSlots = eager.GetSlots();
        ASSERT_EQ(lazySlots.size(), eagerSlots.size());
        for (std::size_t i = 0; i < lazySlots.size(); ++i) {
            if (!lazySlots[i].IsMakerNote)
                continue;
            const auto* lazyGroup = static_cast<const CPropsMakerNotes*>(lazySlots[i].group);
            const auto* eagerGroup = static_cast<const CPropsMakerNotes*>(eagerSlots[i].group);
            SCOPED_TRACE(lazyGroup->GetFirstTag());
            EXPECT_EQ(lazySlots[i].Shown, eagerSlots[i].Shown);
            EXPECT_EQ(lazyGroup->HasAnyValue(), eagerGroup->HasAnyValue());
            EXPECT_EQ(lazy.GetContainer()->HasGroupWindow(lazyGroup), eager.GetContainer()->HasGroupWindow(eagerGroup));
            if (!lazySlots[i].Shown)
                continue;
            EXPECT_FALSE(lazyGroup->AreRowsDeferred());
            EXPECT_EQ(TagsOf(*lazyGroup), TagsOf(*eagerGroup));
            EXPECT_EQ(textsOf(*lazyGroup), textsOf(*eagerGroup));
            EXPECT_EQ(lazyGroup->GetWidestLabel(), eagerGroup->GetWidestLabel());
            EXPECT_EQ(lazyGroup->GetShownLabelSpace(), eagerGroup->GetShownLabelSpace());
            EXPECT_EQ(lazyGroup->GetRowsHeight(), eagerGroup->GetRowsHeight());
            EXPECT_EQ(lazyGroup->geometry(), eagerGroup->geometry());
        }
    }
    // Only the groups a shown note needed made their rows.
    for (const CPropsMainDlg::GroupSlot& slot : lazy.GetSlots())
        if (slot.IsMakerNote && slot.group->AreRowsDeferred()) {
            EXPECT_FALSE(static_cast<CPropsMakerNotes*>(slot.group)->HasAnyValue());
        }
}

// Every road that reads a maker-note group's rows makes them first; a tag outside the brand's
// range leaves them unmade.
TEST_F(CPropsMainDlgTest, EveryRoadThatReadsMakerNoteRowsMakesThemFirst)
{
    DecoderPlugIns plugIns;
    struct Road {
        const char* name;
        std::function<bool(CPropsDynamicGroup&, METADATA_TAG first)> read; // true when it saw the rows
    };
    const Road roads[] = {
        {"GetRows", [](CPropsDynamicGroup& g, METADATA_TAG) { return !g.GetRows().empty(); }},
        {"FindRowByTag", [](CPropsDynamicGroup& g, METADATA_TAG first) { return g.FindRowByTag(first + 1) != nullptr; }},
        {"HasField", [](CPropsDynamicGroup& g, METADATA_TAG first) { return g.HasField(first) != FALSE; }},
        {"GetFieldTags", [](CPropsDynamicGroup& g, METADATA_TAG first) { return TagsOf(g).front() == first; }},
        {"GetRowsHeight", [](CPropsDynamicGroup& g, METADATA_TAG) { return g.GetRowsHeight() > 0; }},
        {"TakeSnapshot", [](CPropsDynamicGroup& g, METADATA_TAG) { return !g.TakeSnapshot().rows.empty(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
        for (const CPropsMainDlg::GroupSlot& slot : tab.GetSlots()) {
            if (!slot.IsMakerNote)
                continue;
            auto& group = *static_cast<CPropsMakerNotes*>(slot.group);
            SCOPED_TRACE(group.GetFirstTag());
            ASSERT_TRUE(group.AreRowsDeferred());
            EXPECT_FALSE(group.HasField(1));
            EXPECT_EQ(group.FindRowByTag(1), nullptr);
            EXPECT_TRUE(group.AreRowsDeferred()) << "a tag of another group";
            EXPECT_TRUE(road.read(group, group.GetFirstTag()));
            EXPECT_FALSE(group.AreRowsDeferred());
        }
    }
}

// What only lays out, colours, resets or asks after the rows (a picture shown without a maker
// note, the label columns lined up, the values shown again) leaves the maker-note rows unmade.
TEST_F(CPropsMainDlgTest, MakerNoteRowsStayUnmadeWhileNoNoteNeedsThem)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.resize(400, 700);
    tab.ShowEntries(Table({Jpeg("plain.jpg")}));
    tab.Revert();
    tab.ShowEntries(Table({Jpeg("other.jpg", {"-Make=Canon"})}));
    for (const CPropsMainDlg::GroupSlot& slot : tab.GetSlots()) {
        if (!slot.IsMakerNote)
            continue;
        auto& group = *static_cast<CPropsMakerNotes*>(slot.group);
        SCOPED_TRACE(group.GetFirstTag());
        group.resize(300, 200);
        group.SetLabelSpace(80, TRUE, FALSE);
        group.Relayout();
        group.ResetModifiedRows(TRUE);
        EXPECT_FALSE(group.HasChanges());
        EXPECT_TRUE(group.AreAllTextsEmpty());
        std::vector<METADATA_TAG> modified;
        group.GetModifiedTags(modified);
        EXPECT_TRUE(modified.empty());
        EXPECT_FALSE(group.HasAnyValue());
        EXPECT_TRUE(group.AreRowsDeferred());
    }
}

// ---- Views ----

TEST_F(CPropsMainDlgTest, ASavedViewNamedLikeABuiltInOneIsListedOnce)
{
    DecoderPlugIns plugIns;
    CPropsMetadataView saved;
    saved.m_rows = ViewOf({506});
    saved.SaveView(kTestProgramKey, Text(346));
    saved.SaveView(kTestProgramKey, u"Mine");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    std::vector<std::u16string> items;
    for (int i = 0; i < tab.GetViewCombo()->count(); ++i)
        items.push_back(tab.GetViewCombo()->itemText(i).toStdU16String());
    EXPECT_EQ(items, (std::vector<std::u16string>{Text(344), Text(345), Text(346), Text(347), u"Mine", Text(22233)}));

    tab.FillViewCombo(u"iptc");
    EXPECT_EQ(tab.GetViewCombo()->currentIndex(), 2) << "the name selects the built-in view, whatever its case";
    tab.OnViewChanged(2);
    EXPECT_EQ(tab.GetCurrentViewName(), Text(346));
    EXPECT_GT(TagsOf(*tab.GetIptcGroup()).size(), 30u) << "every IPTC field, not the saved one";
    EXPECT_TRUE(TagsOf(*tab.GetExifGroup()).empty());

    tab.GetViewCombo()->setCurrentIndex(4);
    tab.OnViewChanged(4);
    EXPECT_EQ(TagsOf(*tab.GetIptcGroup()), (std::vector<METADATA_TAG>{506}));
    std::u16string stored;
    CPropsMetadataView::GetCurrentMetadataViewName(kTestProgramKey, stored);
    EXPECT_EQ(stored, u"Mine");
}

TEST_F(CPropsMainDlgTest, TheLastViewEntryOpensThePickerAndShowsItsView)
{
    DecoderPlugIns plugIns;
    CPropsMetadataView saved;
    saved.m_rows = ViewOf({505, 19});
    saved.SaveView(kTestProgramKey, u"Picked");
    CPropsMainDlg::SetViewPicker([](CDataManager*, QWidget*) { return std::u16string(u"Picked"); });
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.OnViewChanged(tab.GetViewCombo()->count() - 1);
    CPropsMainDlg::SetViewPicker({});
    EXPECT_EQ(tab.GetCurrentViewName(), u"Picked");
    EXPECT_EQ(TagsOf(*tab.GetIptcGroup()), (std::vector<METADATA_TAG>{505}));
    EXPECT_EQ(TagsOf(*tab.GetCatalogueGroup()), (std::vector<METADATA_TAG>{19}));
}

// ---- Multi-selection requests ----

TEST_F(CPropsMainDlgTest, TheWaitingStateShowsOnlyAfterItsTimer)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr a = Jpeg("a.jpg"), b = Jpeg("b.jpg");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    window::HoldTimers(true);
    tab.ShowEntries(Table({a, b}));
    EXPECT_TRUE(tab.IsWaiting());
    EXPECT_FALSE(tab.GetIptcGroup()->IsNotAvailableShown()) << "no waiting state before 400 ms";
    EXPECT_EQ(window::GetTimerPeriod(tab.GetSafeHwnd(), CPropsMainDlg::kWaitingTimer), 400u);
    ASSERT_TRUE(window::FireTimer(tab.GetSafeHwnd(), CPropsMainDlg::kWaitingTimer));
    EXPECT_TRUE(tab.GetIptcGroup()->IsNotAvailableShown());
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    EXPECT_FALSE(tab.GetIptcGroup()->IsNotAvailableShown());
    EXPECT_EQ(window::GetTimerPeriod(tab.GetSafeHwnd(), CPropsMainDlg::kWaitingTimer), 0u) << "the timer is gone";
}

TEST_F(CPropsMainDlgTest, AResultOfAnOlderRequestIsDropped)
{
    DecoderPlugIns plugIns;
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    const DirEntryRefCountPtr a = Jpeg("a.jpg", {"-IPTC:Caption-Abstract=Harbour"}, false);
    const DirEntryRefCountPtr b = Jpeg("b.jpg", {"-IPTC:Caption-Abstract=Harbour"}, false);
    const DirEntryRefCountPtr c = Jpeg("c.jpg", {"-IPTC:Caption-Abstract=Quay"}, false);
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506}));
    tab.ShowEntries(Table({a, c}));
    const DWORD older = tab.GetAwaitedRequest();
    tab.ShowEntries(Table({a, b}));
    ASSERT_NE(tab.GetAwaitedRequest(), older);
    // Another selection's values arrive late.
    auto stale = std::make_unique<PropsResultMap>();
    (*stale)[506].mixed = 1;
    ASSERT_TRUE(window::PostOwnedMessage(tab.GetSafeHwnd(), WM_PROPS_MERGED_VALUES, older, std::move(stale)));
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    DrainEvents();
    auto* caption = static_cast<CPropsEditControl*>(tab.GetIptcGroup()->FindRowByTag(506));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->edit->toPlainText(), QStringLiteral("Harbour"));
    EXPECT_FALSE(caption->mixed);
}

TEST_F(CPropsMainDlgTest, KeywordsOnlySomePicturesHoldShowInItalics)
{
    DecoderPlugIns plugIns;
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    const DirEntryRefCountPtr a = Jpeg("a.jpg", {"-IPTC:Keywords=A", "-IPTC:Keywords=B"}, false);
    const DirEntryRefCountPtr b = Jpeg("b.jpg", {"-IPTC:Keywords=B", "-IPTC:Keywords=K"}, false);
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({488}));
    auto* keywords = static_cast<CPropsRichEditControl*>(tab.GetIptcGroup()->FindRowByTag(488));
    ASSERT_NE(keywords, nullptr);
    const auto italics = [&] {
        std::u16string marks;
        const std::u16string text = keywords->richEdit->GetValueText();
        const std::vector<bool> mask = keywords->richEdit->GetItalicMask();
        for (std::size_t i = 0; i < text.size() && i < mask.size(); ++i)
            if (text[i] != u',' && text[i] != u' ')
                marks += mask[i] ? u'/' : u'|';
        return marks;
    };
    tab.ShowEntries(Table({a, b}));
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    DrainEvents();
    EXPECT_EQ(keywords->richEdit->GetValueText(), u"A, B, K");
    EXPECT_EQ(italics(), u"/|/") << "A and K in italics, B upright";
    EXPECT_FALSE(keywords->IsModified()) << "showing them is no edit";
    EXPECT_FALSE(tab.GetIptcGroup()->HasChanges());

    tab.Revert();
    EXPECT_EQ(italics(), u"/|/") << "shown again the same way";
    tab.ShowEntries(Table({a}));
    EXPECT_EQ(italics(), u"||") << "one picture holds all its keywords";
}

TEST_F(CPropsMainDlgTest, AltKWhileLoadingFocusesTheKeywordsOnceTheyArrive)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr a = Jpeg("a.jpg"), b = Jpeg("b.jpg");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.resize(400, 800);
    tab.show();
    QApplication::setActiveWindow(&tab);
    tab.ShowEntries(Table({a, b}));
    ASSERT_TRUE(tab.IsWaiting());
    EXPECT_TRUE(tab.FocusField(488));
    EXPECT_EQ(tab.GetPendingFocusTag(), 488);
    CPropsControl* keywords = tab.GetIptcGroup()->FindRowByTag(488);
    ASSERT_NE(keywords, nullptr);
    EXPECT_FALSE(keywords->GetValueWnd()->hasFocus());
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    EXPECT_EQ(tab.GetPendingFocusTag(), -1);
    EXPECT_EQ(QApplication::focusWidget(), keywords->GetValueWnd());
}

// ---- Keys ----

TEST_F(CPropsMainDlgTest, PageDownWritesTheEditsThenMovesOnWithoutADialog)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr entry = Jpeg("a.jpg");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({19}));
    tab.ShowEntries(Table({entry}));
    std::u16string captionAtCommand;
    m_recorder.onCommand = [&] { captionAtCommand = CatalogueText(entry, 19); };
    DialogWatch dialogs;
    tab.GetCatalogueGroup()->SetFieldValue(19, u"Dawn", SYSTEMTIME{}, -1, TRUE);
    ASSERT_TRUE(tab.GetCatalogueGroup()->HasChanges());
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_TRUE(tab.HandleKeyMessage(&pageDown));
    EXPECT_EQ(m_recorder.commands, (std::vector<DWORD>{CPropsMainDlg::kCommandNextImage}));
    EXPECT_EQ(captionAtCommand, u"Dawn") << "written before the next image";
    EXPECT_EQ(dialogs.opened, 0) << "a catalogue-only change opens no dialog";
    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    EXPECT_TRUE(tab.HandleKeyMessage(&pageUp));
    EXPECT_EQ(m_recorder.commands.back(), CPropsMainDlg::kCommandPreviousImage);
}

// Keys typed into a row reach the tab before the row: Enter writes what was typed, Escape drops it.
TEST_F(CPropsMainDlgTest, EnterInARowWritesTheEditAndEscapeDropsIt)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr entry = Jpeg("a.jpg");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    ShowActive(tab, {19}, entry);
    struct Case {
        Qt::Key key;
        const char16_t* typed;
        const char16_t* stored;
    };
    for (const Case& c : {Case{Qt::Key_Return, u"Dawn", u"Dawn"}, Case{Qt::Key_Escape, u"Dusk", u"Dawn"},
                          Case{Qt::Key_Enter, u"Noon", u"Noon"}}) {
        SCOPED_TRACE(c.key);
        QWidget* row = tab.GetCatalogueGroup()->FindRowByTag(19)->GetValueWnd();
        row->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), row);
        QTest::keyClick(row, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(row, QString::fromStdU16String(c.typed));
        ASSERT_TRUE(tab.GetCatalogueGroup()->HasChanges());
        QTest::keyClick(row, c.key);
        EXPECT_EQ(CatalogueText(entry, 19), c.stored);
        EXPECT_FALSE(tab.GetCatalogueGroup()->HasChanges());
        EXPECT_FALSE(tab.IsChangesPending());
    }
}

// A caption of several lines: Ctrl+Enter or Shift+Enter breaks the line where plain Enter writes.
TEST_F(CPropsMainDlgTest, CtrlEnterBreaksTheLineAndEnterWritesEveryLine)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr entry = Jpeg("a.jpg");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    ShowActive(tab, {19}, entry);
    QWidget* row = tab.GetCatalogueGroup()->FindRowByTag(19)->GetValueWnd();
    row->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), row);
    QTest::keyClicks(row, QStringLiteral("Dawn"));
    QTest::keyClick(row, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(row, QStringLiteral("Tide"));
    QTest::keyClick(row, Qt::Key_Enter, Qt::ShiftModifier);
    QTest::keyClicks(row, QStringLiteral("Fog"));
    EXPECT_TRUE(tab.GetCatalogueGroup()->HasChanges()) << "nothing written yet";
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(CatalogueText(entry, 19), u"Dawn\nTide\nFog");
    EXPECT_FALSE(tab.GetCatalogueGroup()->HasChanges());
}

TEST_F(CPropsMainDlgTest, TabGoesRoundTheTabsControlsAndShowsEachOne)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr entry = Jpeg("a.jpg");
    // The tab in a window with another control after it, as in a frame; fewer pixels than the
    // rows need, so the groups scroll.
    QWidget window;
    window.resize(360, 300);
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame, &window);
    tab.setGeometry(0, 0, 360, 260);
    QLineEdit outside(&window);
    outside.setGeometry(0, 265, 360, 30);
    window.show();
    QApplication::setActiveWindow(&window);
    tab.SetViewFields(ViewOf({506, 488, 505, 494, 19, 20, 17}));
    tab.ShowEntries(Table({entry}));
    // Every group open: the rows of a closed one take no focus.
    tab.GetContainer()->SetAutoCollapse(FALSE, FALSE);
    tab.GetContainer()->ExpandAllGroups();
    CPropsControl* caption = tab.GetIptcGroup()->FindRowByTag(506);
    ASSERT_NE(caption, nullptr);
    caption->GetValueWnd()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), caption->GetValueWnd());
    QWidget* viewport = tab.GetContainer()->viewport();
    std::vector<QWidget*> visited;
    int inGroups = 0;
    for (int i = 0; i < 40; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(tab.isAncestorOf(focused)) << "the focus stays in the tab";
        if (viewport->isAncestorOf(focused)) {
            const QRect shown(focused->mapToGlobal(QPoint(0, 0)), focused->size());
            const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
            EXPECT_TRUE(area.intersects(shown)) << "a control Tab reaches is scrolled into view";
            ++inGroups;
        }
        if (focused == caption->GetValueWnd())
            break;
        visited.push_back(focused);
    }
    EXPECT_EQ(QApplication::focusWidget(), caption->GetValueWnd()) << "Tab comes round again";
    EXPECT_GE(inGroups, 6) << "the rows are in the scrolled groups";
    const auto reached = [&](METADATA_TAG tag, CPropsDynamicGroup* group) {
        CPropsControl* row = group->FindRowByTag(tag);
        return row && std::find(visited.begin(), visited.end(), row->GetValueWnd()) != visited.end();
    };
    EXPECT_TRUE(reached(494, tab.GetIptcGroup()));
    EXPECT_TRUE(reached(17, tab.GetCatalogueGroup())) << "on from one group into the next";
    EXPECT_NE(std::find(visited.begin(), visited.end(), tab.GetViewCombo()), visited.end());

    // Shift+Tab goes back the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), visited.back());
}

TEST_F(CPropsMainDlgTest, EscapeWithAnOpenComboListOnlyClosesIt)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr entry = Jpeg("a.jpg");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    ShowActive(tab, {19}, entry);
    tab.GetCatalogueGroup()->SetFieldValue(19, u"Dawn", SYSTEMTIME{}, -1, TRUE);
    tab.SetChangesPending(TRUE);
    tab.GetPresetCombo()->setFocus();
    tab.GetPresetCombo()->showPopup();
    ASSERT_TRUE(PumpEventsUntil([&] { return tab.GetPresetCombo()->view()->isVisible(); }, 5000));
    tab.GetPresetCombo()->view()->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(tab.HandleKeyMessage(&escape)) << "left to the list";
    EXPECT_TRUE(tab.GetCatalogueGroup()->HasChanges());
    tab.GetPresetCombo()->hidePopup();
    DrainEvents();
    tab.GetCatalogueGroup()->FindRowByTag(19)->GetValueWnd()->setFocus();
    EXPECT_TRUE(tab.HandleKeyMessage(&escape));
    EXPECT_FALSE(tab.GetCatalogueGroup()->HasChanges()) << "the edits are reverted";
    EXPECT_FALSE(tab.IsChangesPending());
}

// ---- Organise controls and presets ----

TEST_F(CPropsMainDlgTest, ARatingForAMixedSelectionAsksFirst)
{
    DecoderPlugIns plugIns;
    const DirEntryRefCountPtr a = Jpeg("a.jpg"), b = Jpeg("b.jpg");
    ASSERT_TRUE(a->GetAssetOrNull()->SetRating(1, 0, true));
    ASSERT_TRUE(b->GetAssetOrNull()->SetRating(3, 0, true));
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        tab.ShowEntries(Table({a, b}));
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        EXPECT_EQ(tab.GetRating(), -1);
        prompts.QueueAnswer(answer);
        tab.OnRatingChanged(5);
        ASSERT_FALSE(prompts.Questions().empty());
        EXPECT_EQ(prompts.Questions().back().text, Text(754));
        const int expectedA = answer == IDNO ? 1 : 5, expectedB = answer == IDNO ? 3 : 5;
        EXPECT_EQ(a->GetAssetOrNull()->GetRating(0), expectedA);
        EXPECT_EQ(b->GetAssetOrNull()->GetRating(0), expectedB);
    }
}

TEST_F(CPropsMainDlgTest, RatingsAndLabelsOfManyPicturesOrOfFoldersRunAsTheTreesAssignmentsDo)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    int dialogs = 0;
    CGenericProgressDlg::SetShowHook([&](CGenericProgressDlg&) { ++dialogs; });
    CDirRefTable many;
    for (int i = 0; i < 51; ++i)
        many.Add(Jpeg("many" + std::to_string(i) + ".jpg"));
    const auto show = [&](const CDirRefTable& entries) {
        tab.ShowEntries(entries);
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    };
    const auto labelOf = [](const DirEntryRefCountPtr& entry) {
        std::u16string name;
        entry->GetAssetOrNull()->GetLabel(name, 0);
        return GetColorLabelMapper().GetLabelIndex(name);
    };

    // More than fifty pictures are changed behind the progress dialog.
    show(many);
    tab.OnRatingChanged(4);
    EXPECT_EQ(dialogs, 1);
    tab.OnLabelChanged(2);
    EXPECT_EQ(dialogs, 2);
    for (int i = 0; i < many.GetCount(); ++i) {
        EXPECT_EQ(many.GetAt(i)->GetAssetOrNull()->GetRating(0), 4);
        EXPECT_EQ(labelOf(many.GetAt(i)), 2);
    }

    // A folder among them is asked about: No leaves it out, Yes takes every picture inside.
    const DirEntryRefCountPtr single = many.GetAt(0);
    const DirEntryRefCountPtr folder = m_files.Data().GetDirEntryFromPath(m_files.Pictures().u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    show(Table({single, folder}));
    ASSERT_EQ(tab.GetRating(), -1) << "the pictures and the folder differ";
    prompts.QueueAnswer(IDYES);
    prompts.QueueAnswer(IDNO);
    tab.OnRatingChanged(1);
    ASSERT_FALSE(prompts.Questions().empty());
    EXPECT_EQ(prompts.Questions().back().text, Text(1068));
    EXPECT_EQ(single->GetAssetOrNull()->GetRating(0), 1);
    EXPECT_EQ(many.GetAt(1)->GetAssetOrNull()->GetRating(0), 4);
    prompts.QueueAnswer(IDYES);
    tab.OnRatingChanged(5);
    for (int i = 0; i < many.GetCount(); ++i)
        EXPECT_EQ(many.GetAt(i)->GetAssetOrNull()->GetRating(0), 5);
    CGenericProgressDlg::SetShowHook({});
}

TEST_F(CPropsMainDlgTest, APresetForFilesThatCannotTakeItWarnsAndKeepsTheEdits)
{
    DecoderPlugIns plugIns;
    CPropsMainDlg::SetPresetServices({[](const std::u16string&) -> std::unique_ptr<IPresetValues> {
                                          return std::make_unique<FixedPreset>(std::map<std::u16string, std::u16string>{
                                              {u"BatchSetMetadataIptcCaption", u"From the preset"}});
                                      },
                                      {}});
    const DirEntryRefCountPtr writable = Jpeg("w.jpg");
    const DirEntryRefCountPtr locked = Jpeg("r.jpg");
    fs::permissions(m_files.Pictures() / "r.jpg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506}));
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    struct Case {
        const char* name;
        DirEntryRefCountPtr entry;
        bool warned;
    };
    for (const Case& c : {Case{"a writable file", writable, false}, Case{"a read-only file", locked, true}}) {
        SCOPED_TRACE(c.name);
        const std::size_t before = prompts.Questions().size();
        tab.ShowEntries(Table({c.entry}));
        tab.LoadPreset(u"Any");
        EXPECT_EQ(prompts.Questions().size() > before, c.warned);
        if (c.warned) {
            EXPECT_EQ(prompts.Questions().back().text, Text(335));
        }
        EXPECT_TRUE(tab.GetIptcGroup()->HasChanges()) << "the edits stay";
    }
    fs::permissions(m_files.Pictures() / "r.jpg", fs::perms::owner_write, fs::perm_options::add);
}

// ---- Writing into files ----

// A preset chosen by name (the frame's presets menu) is written into every shown entry, also
// when it is chosen while the merged values are still being read; an unknown name writes nothing.
TEST_F(CPropsMainDlgTest, APresetChosenByNameIsWrittenIntoTheShownEntries)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    DecoderPlugIns plugIns;
    CPropsMainDlg::SetPresetServices({[](const std::u16string&) -> std::unique_ptr<IPresetValues> {
                                          return std::make_unique<FixedPreset>(std::map<std::u16string, std::u16string>{
                                              {u"BatchSetMetadataIptcCaption", u"From the preset"},
                                              {u"BatchSetMetadataCaption", u"Catalogue text"}});
                                      },
                                      {}});
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              u"Software\\ZEL Systems\\Orquil Vantor\\70\\BatchSetMetadata\\Templates\\Studio", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const DirEntryRefCountPtr a = Jpeg("a.jpg");
    const DirEntryRefCountPtr b = Jpeg("b.jpg");
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506, 19}));
    tab.ShowEntries(Table({a, b}));
    EXPECT_FALSE(tab.ApplyPresetByName(u"Unknown"));
    ASSERT_TRUE(tab.IsWaiting()) << "two entries are merged on the worker";
    EXPECT_TRUE(tab.ApplyPresetByName(u"studio")) << "names compare without case";
    tab.ShowEntries(Table({a, b})); // the pane refreshed for the same selection: the preset stays chosen
    DialogWatch dialogs;
    ASSERT_TRUE(PumpEventsUntil([&] { return dialogs.opened > 0 && !tab.IsWaiting(); }));
    for (const DirEntryRefCountPtr& entry : {a, b}) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(entry->GetPath()));
        EXPECT_EQ(ReadTag(fs::path(entry->GetPath()), "IPTC:Caption-Abstract"), "From the preset");
        EXPECT_EQ(CatalogueText(entry, 19), u"Catalogue text");
    }
    EXPECT_FALSE(tab.GetIptcGroup()->HasChanges()) << "nothing is left pending";
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor\\70\\BatchSetMetadata\\Templates\\Studio");
}

TEST_F(CPropsMainDlgTest, ApplyWritesEveryWritableFileAndOnlyTheCatalogueOfAReadOnlyOne)
{
    if (!HaveProgram("/usr/bin/exiftool") || !HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "needs exiftool and ImageMagick";
    DecoderPlugIns plugIns;
    std::vector<DirEntryRefCountPtr> entries;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        entries.push_back(Jpeg(name, {"-IPTC:Caption-Abstract=Old"}));
    RunProgram({"/usr/bin/convert", "-size", "16x12", "xc:gray", (m_files.Pictures() / "d.tif").string()});
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Old",
                (m_files.Pictures() / "d.tif").string()});
    entries.push_back(m_files.File("d.tif", true, ReadBytes(m_files.Pictures() / "d.tif")));
    entries.push_back(Jpeg("locked.jpg"));
    const fs::path lockedPath = m_files.Pictures() / "locked.jpg";
    fs::permissions(lockedPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string lockedBytes = ReadBytes(lockedPath);

    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506, 488, 505, 19}));
    CDirRefTable selection;
    for (const DirEntryRefCountPtr& entry : entries)
        selection.Add(entry);
    tab.ShowEntries(selection);
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    SYSTEMTIME none{};
    tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", none, -1, TRUE);
    tab.GetIptcGroup()->SetFieldValue(488, u"Sea, Boats", none, -1, TRUE);
    tab.GetIptcGroup()->SetFieldValue(505, u"(c) Someone", none, -1, TRUE);
    tab.GetCatalogueGroup()->SetFieldValue(19, u"Tide", none, -1, TRUE);
    DialogWatch dialogs;
    EXPECT_EQ(tab.ApplyChanges(), 5);
    EXPECT_EQ(dialogs.opened, 1);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.tif"}) {
        SCOPED_TRACE(name);
        const fs::path path = m_files.Pictures() / name;
        EXPECT_EQ(ReadTag(path, "IPTC:Caption-Abstract"), "Evening tide");
        // Each keyword its own element, in the order typed.
        EXPECT_EQ(ReadTag(path, "IPTC:Keywords", "|"), "Sea|Boats");
        EXPECT_EQ(ReadTag(path, "IPTC:CopyrightNotice"), "(c) Someone");
    }
    EXPECT_EQ(ReadBytes(lockedPath), lockedBytes) << "the read-only file is untouched";
    for (const DirEntryRefCountPtr& entry : entries)
        EXPECT_EQ(CatalogueText(entry, 19), u"Tide");
    fs::permissions(lockedPath, fs::perms::owner_write, fs::perm_options::add);
}

/// Records the entries the tab asks to be read again from disk.
class RescanRecorder : public FakeBrowserFrame {
public:
    void RescanEntries(CDirRefTable entries, int) override
    {
        for (int i = 0; i < entries.GetCount(); ++i)
            rescanned.push_back(entries.GetAt(i)->GetPath());
    }
    std::vector<std::u16string> rescanned;
};

TEST_F(CPropsMainDlgTest, FilesThatCannotBeWrittenAreNamedOnceTheDialogHasClosed)
{
    DecoderPlugIns plugIns;
    std::vector<DirEntryRefCountPtr> entries;
    for (const char* name : {"a.jpg", "gone.jpg", "c.jpg"})
        entries.push_back(Jpeg(name));
    const fs::path gone = m_files.Pictures() / "gone.jpg";
    const std::string before = ReadBytes(m_files.Pictures() / "a.jpg");
    RescanRecorder frame;
    frame.SetDataManager(&m_files.Data());
    CPropsMainDlg tab(nullptr, &m_files.Data(), &frame);
    tab.SetViewFields(ViewOf({506, 19}));
    CDirRefTable selection;
    for (const DirEntryRefCountPtr& entry : entries)
        selection.Add(entry);
    tab.ShowEntries(selection);
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    SYSTEMTIME none{};
    tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", none, -1, TRUE);
    tab.GetCatalogueGroup()->SetFieldValue(19, u"Tide", none, -1, TRUE);
    fs::remove(gone);
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    DialogWatch dialogs;

    EXPECT_EQ(tab.ApplyChanges(), 2);
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(tab.GetFailedPaths(), std::vector<std::u16string>{gone.u16string()});
    ASSERT_EQ(prompts.Questions().size(), 1u) << "one message, after the dialog";
    EXPECT_EQ(prompts.Questions().back().text, FailedWritesMessage({gone.u16string()}));
    EXPECT_NE(prompts.Questions().back().text.find(gone.u16string()), std::u16string::npos);
    EXPECT_EQ(frame.rescanned, std::vector<std::u16string>{gone.u16string()}) << "its values are read again";
    EXPECT_FALSE(fs::exists(gone)) << "nothing is made in its place";
    for (const char* name : {"a.jpg", "c.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(ReadBytes(m_files.Pictures() / name), before) << "the others are written";
    }
    EXPECT_EQ(CatalogueText(entries[0], 19), u"Tide");
    EXPECT_EQ(CatalogueText(entries[2], 19), u"Tide");
}

// The files' new versions are put in place together after the last one is written: one that
// cannot take its place then is named as not written, read again, and the others stand.
TEST_F(CPropsMainDlgTest, AFileThatCannotTakeItsNewVersionAtTheEndIsNamedAndTheOthersStand)
{
    DecoderPlugIns plugIns;
    std::vector<DirEntryRefCountPtr> entries;
    std::vector<std::string> bytes;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        entries.push_back(Jpeg(name));
        bytes.push_back(ReadBytes(m_files.Pictures() / name));
    }
    const fs::path blocked = m_files.Pictures() / "b.jpg";
    RescanRecorder frame;
    frame.SetDataManager(&m_files.Data());
    CPropsMainDlg tab(nullptr, &m_files.Data(), &frame);
    tab.SetViewFields(ViewOf({506}));
    CDirRefTable selection;
    for (const DirEntryRefCountPtr& entry : entries)
        selection.Add(entry);
    tab.ShowEntries(selection);
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", SYSTEMTIME{}, -1, TRUE);
    bool heldBack = false;
    // Once b.jpg is written its new version waits: a folder takes its name before the end.
    CPropsMainDlg::SetApplyStepHook([&](int index, CThreadStore::CQuitThread&) {
        if (index != 1)
            return;
        heldBack = ReadBytes(blocked) == bytes[1];
        fs::rename(blocked, m_files.Pictures() / "b.old");
        fs::create_directory(blocked);
    });
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    const int written = tab.ApplyChanges();
    CPropsMainDlg::SetApplyStepHook({});
    EXPECT_TRUE(heldBack) << "the file changed before the end of the apply";
    EXPECT_EQ(written, 2);
    EXPECT_EQ(tab.GetFailedPaths(), std::vector<std::u16string>{blocked.u16string()});
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(frame.rescanned, std::vector<std::u16string>{blocked.u16string()});
    EXPECT_EQ(ReadBytes(m_files.Pictures() / "b.old"), bytes[1]);
    for (const std::size_t i : {0u, 2u}) {
        const fs::path path = m_files.Pictures() / (i == 0 ? "a.jpg" : "c.jpg");
        SCOPED_TRACE(path.filename());
        EXPECT_NE(ReadBytes(path), bytes[i]);
        if (HaveProgram("/usr/bin/exiftool")) {
            EXPECT_EQ(ReadTag(path, "IPTC:Caption-Abstract"), "Evening tide");
        }
    }
    for (const auto& item : fs::directory_iterator(m_files.Pictures()))
        EXPECT_EQ(item.path().filename().string().find(".tmp"), std::string::npos)
            << "left behind: " << item.path().filename();
}

// The dialog's progress after the first file is read on its timer, which never ticks here: the
// count it closes with and the files named as failed come from the end of the run alone.
TEST_F(CPropsMainDlgTest, AnApplyOfManyFilesEndsWithTheirFullCountAndNamesEveryFailure)
{
    DecoderPlugIns plugIns;
    constexpr int kFiles = 40;
    CDirRefTable selection;
    for (int i = 0; i < kFiles; ++i)
        selection.Add(Jpeg("f" + std::to_string(i) + ".jpg"));
    std::vector<std::u16string> gone;
    for (const int i : {1, 17, kFiles - 1})
        gone.push_back((m_files.Pictures() / ("f" + std::to_string(i) + ".jpg")).u16string());
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506}));
    tab.ShowEntries(selection);
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", SYSTEMTIME{}, -1, TRUE);
    for (const std::u16string& path : gone)
        fs::remove(fs::path(path));
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    DialogLastState dialog;
    window::HoldTimers(true);
    EXPECT_EQ(tab.ApplyChanges(), kFiles - 3);
    window::HoldTimers(false);
    EXPECT_EQ(dialog.count, QStringLiteral("40 of 40 (100%)"));
    EXPECT_EQ(dialog.file, QStringLiteral("Writing f39.jpg")) << "the last file begun, though it failed";
    EXPECT_EQ(tab.GetFailedPaths(), gone);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions().back().text, FailedWritesMessage(gone));
}

// Each kind of file the tab may be asked to write, beside one that takes everything: what is
// counted as written, what is named as not written, what the file and the catalogue hold after.
// A file that cannot be opened for writing (read-only, held by another program), cannot hold the
// file's fields or is no picture takes its catalogue values alone and counts as written; one that
// is gone is named.
TEST_F(CPropsMainDlgTest, EachKindOfFileIsCountedAndNamedAsItsWriteWent)
{
    DecoderPlugIns plugIns;
    // A 2 x 2 picture of 24 bits a pixel: its format holds a colour profile and nothing else.
    std::string bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                       24, 0};
    bmp.resize(70, '\0');
    bmp[34] = 16;
    struct Case {
        const char* name;
        std::function<DirEntryRefCountPtr()> make;
        // What happens to the file once the tab shows it, before the apply; returns what undoes it.
        std::function<std::function<void()>(const fs::path&)> meanwhile;
        int written;
        bool named;
        bool fileChanged;
        const char16_t* caption; // the file's caption as the entry gives it after
        const char16_t* catalogue;
        bool editable; // the file's rows, as the tab shows the pair after
    };
    const auto jpeg = [this](const char* name) { return [this, name] { return Jpeg(name); }; };
    const auto nothing = [](const fs::path&) { return std::function<void()>([] {}); };
    const std::vector<Case> cases = {
        {"writable.jpg", jpeg("writable.jpg"), nothing, 2, false, true, u"Evening tide", u"Tide", true},
        {"readonly.jpg",
         [this] {
             DirEntryRefCountPtr entry = Jpeg("readonly.jpg");
             fs::permissions(m_files.Pictures() / "readonly.jpg",
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return entry;
         },
         nothing, 2, false, false, u"", u"Tide", false},
        {"held.jpg", jpeg("held.jpg"),
         [](const fs::path& path) {
             const int held = ::open(path.c_str(), O_RDWR);
             EXPECT_GE(held, 0);
             struct flock lock {};
             lock.l_type = F_WRLCK;
             lock.l_whence = SEEK_SET;
             EXPECT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
             return std::function<void()>([held] { ::close(held); });
         },
         2, false, false, u"", u"Tide", false},
        {"gone.jpg", jpeg("gone.jpg"),
         [](const fs::path& path) {
             fs::remove(path);
             return std::function<void()>([] {});
         },
         1, true, false, u"", u"Tide", false},
        {"fake.jpg", [this] { return m_files.File("fake.jpg", true, "not a picture"); },
         nothing, 2, false, false, u"", u"Tide", true},
        {"notes.txt", [this] { return m_files.File("notes.txt", true, "some notes"); },
         nothing, 2, false, false, u"", u"Tide", false},
        {"flat.bmp", [this, bmp] { return m_files.File("flat.bmp", true, bmp); }, nothing, 2,
         false, false, u"", u"Tide", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const DirEntryRefCountPtr anchor = Jpeg(std::string("with-") + item.name + ".jpg");
        const DirEntryRefCountPtr entry = item.make();
        ASSERT_FALSE(entry.IsNull());
        const fs::path path = m_files.Pictures() / item.name;
        const fs::path anchorPath = anchor->GetPath();
        const std::string anchorBytes = ReadBytes(anchorPath);
        const std::string bytes = ReadBytes(path);
        CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
        tab.SetViewFields(ViewOf({506, 19, 22}));
        tab.ShowEntries(Table({anchor, entry}));
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        SYSTEMTIME none{};
        tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", none, -1, TRUE);
        tab.GetCatalogueGroup()->SetFieldValue(19, u"Tide", none, -1, TRUE);
        tab.GetCatalogueGroup()->SetFieldValue(22, u"Harbour", none, -1, TRUE);
        const std::function<void()> undo = item.meanwhile(path);
        window::CScriptedPromptService prompts;
        window::CScopedPromptService scope(&prompts);
        window::HoldTimers(true);
        EXPECT_EQ(tab.ApplyChanges(), item.written);
        window::HoldTimers(false);
        const auto* row = tab.GetIptcGroup()->FindRowByTag(506);
        EXPECT_EQ(row != nullptr && !row->IsGroupReadOnly(), item.editable);
        undo();
        const std::vector<std::u16string> named =
            item.named ? std::vector<std::u16string>{path.u16string()} : std::vector<std::u16string>{};
        EXPECT_EQ(tab.GetFailedPaths(), named);
        if (item.named) {
            ASSERT_EQ(prompts.Questions().size(), 1u);
            EXPECT_EQ(prompts.Questions().back().text, FailedWritesMessage(named));
        } else {
            EXPECT_TRUE(prompts.Questions().empty());
        }
        EXPECT_NE(ReadBytes(anchorPath), anchorBytes) << "the picture beside it is written";
        EXPECT_EQ(CatalogueText(anchor, 506), u"Evening tide");
        if (fs::exists(path))
            EXPECT_EQ(ReadBytes(path) != bytes, item.fileChanged);
        else
            EXPECT_FALSE(item.fileChanged);
        EXPECT_EQ(CatalogueText(entry, 506), item.caption) << "no value it did not take is shown as its own";
        EXPECT_EQ(CatalogueText(entry, 19), item.catalogue);
        EXPECT_EQ(CatalogueText(entry, 22), u"Harbour") << "the catalogue's keyword, once";
        if (fs::exists(path))
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }
}

// After an apply the file rows are editable only while every file shown opens for writing. A file
// another program holds keeps them read-only, whether the apply wrote the files beside it or
// nothing into any file (a catalogue edit alone: the writes succeed without opening the files).
TEST_F(CPropsMainDlgTest, AFileHeldDuringAnApplyKeepsTheFileRowsReadOnlyWhateverTheApplyWrote)
{
    DecoderPlugIns plugIns;
    struct Case {
        const char* what;
        bool caption; // the caption edited, else a catalogue field alone
        bool held;
        int written;
    };
    const Case cases[] = {
        {"the caption, beside a held file", true, true, 3},
        {"a catalogue field alone, beside a held file", false, true, 3},
        {"the caption, nothing held", true, false, 3},
        {"a catalogue field alone, nothing held", false, false, 3},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefix = "run" + std::to_string(++run) + "-";
        const DirEntryRefCountPtr first = Jpeg(prefix + "first.jpg");
        const DirEntryRefCountPtr held = Jpeg(prefix + "held.jpg");
        const DirEntryRefCountPtr last = Jpeg(prefix + "last.jpg");
        const fs::path heldPath = held->GetPath();
        const std::string heldBytes = ReadBytes(heldPath);
        const std::string firstBytes = ReadBytes(first->GetPath());
        CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
        tab.SetViewFields(ViewOf({506, 19}));
        tab.ShowEntries(Table({first, held, last}));
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        const auto captionEditable = [&tab] {
            const auto* row = tab.GetIptcGroup()->FindRowByTag(506);
            return row != nullptr && !row->IsGroupReadOnly();
        };
        ASSERT_TRUE(captionEditable());
        SYSTEMTIME none{};
        if (c.caption)
            tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", none, -1, TRUE);
        else
            tab.GetCatalogueGroup()->SetFieldValue(19, u"Tide", none, -1, TRUE);
        int lock = -1;
        if (c.held) {
            lock = ::open(heldPath.c_str(), O_RDWR);
            ASSERT_GE(lock, 0);
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &range), 0);
        }
        window::CScriptedPromptService prompts;
        window::CScopedPromptService scope(&prompts);
        window::HoldTimers(true);
        EXPECT_EQ(tab.ApplyChanges(), c.written);
        window::HoldTimers(false);
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        EXPECT_EQ(captionEditable(), !c.held);
        EXPECT_EQ(ReadBytes(first->GetPath()) != firstBytes, c.caption) << "the file beside it";
        EXPECT_EQ(ReadBytes(heldPath) != heldBytes, c.caption && !c.held);
        if (lock >= 0)
            ::close(lock);
        // Let go, the held file is writable again: the next showing tries it afresh.
        tab.ShowEntries(Table({first, held, last}));
        ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
        EXPECT_TRUE(captionEditable());
    }
}

TEST_F(CPropsMainDlgTest, AShortcutsEditsGoIntoItsTargetAndTheLinkStays)
{
    DecoderPlugIns plugIns;
    Jpeg("target.jpg");
    const fs::path target = m_files.Pictures() / "target.jpg";
    const fs::path link = m_files.Pictures() / "target.lnk";
    fs::create_symlink(target, link);
    const DirEntryRefCountPtr shortcut = m_files.Data().GetDirEntryFromPath(link.u16string(), {});
    ASSERT_FALSE(shortcut.IsNull());
    ASSERT_TRUE(shortcut->IsShortcut());
    const std::string before = ReadBytes(target);
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506}));
    tab.ShowEntries(Table({shortcut}));
    tab.GetIptcGroup()->SetFieldValue(506, u"Through the link", SYSTEMTIME{}, -1, TRUE);
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    EXPECT_EQ(tab.ApplyChanges(), 1);
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_TRUE(fs::is_symlink(link)) << "the link is not replaced by a file";
    EXPECT_NE(ReadBytes(target), before) << "the target took the caption";
    if (HaveProgram("/usr/bin/exiftool")) {
        EXPECT_EQ(ReadTag(target, "IPTC:Caption-Abstract"), "Through the link");
    }
}

TEST(FailedWritesMessage, NamesTwentyFilesThenCountsTheRest)
{
    PropsApp();
    struct Case {
        std::size_t files;
        std::size_t linesNamed;
        bool counted;
    };
    for (const Case c : {Case{1, 1, false}, Case{20, 20, false}, Case{23, 20, true}}) {
        SCOPED_TRACE(c.files);
        std::vector<std::u16string> names;
        for (std::size_t i = 0; i < c.files; ++i)
            names.push_back(u"/p/f" + text::Utf8ToUtf16(std::to_string(i)) + u".jpg");
        const std::u16string message = FailedWritesMessage(names);
        std::size_t named = 0;
        for (const std::u16string& name : names)
            named += message.find(name + u"\n") != std::u16string::npos ||
                             message.ends_with(name)
                         ? 1
                         : 0;
        EXPECT_EQ(named, c.linesNamed);
        EXPECT_EQ(message.find(u"3 more") != std::u16string::npos, c.counted);
        EXPECT_EQ(message.rfind(Text(22161), 0), 0u);
    }
}

TEST_F(CPropsMainDlgTest, AStopAfterTheFirstFileLeavesTheOthersAsTheyWere)
{
    DecoderPlugIns plugIns;
    std::vector<DirEntryRefCountPtr> entries;
    std::vector<std::string> bytes;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        entries.push_back(Jpeg(name));
        bytes.push_back(ReadBytes(m_files.Pictures() / name));
    }
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506}));
    CDirRefTable selection;
    for (const DirEntryRefCountPtr& entry : entries)
        selection.Add(entry);
    tab.ShowEntries(selection);
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", SYSTEMTIME{}, -1, TRUE);
    // Cancel sets the quit request; here it is set as the first file is done.
    CPropsMainDlg::SetApplyStepHook([](int index, CThreadStore::CQuitThread& quit) {
        if (index == 0)
            quit.SetQuit(1);
    });
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    const int written = tab.ApplyChanges();
    CPropsMainDlg::SetApplyStepHook({});
    EXPECT_EQ(written, -1) << "stopped";
    EXPECT_NE(ReadBytes(m_files.Pictures() / "a.jpg"), bytes[0]) << "the first file was written";
    EXPECT_EQ(ReadBytes(m_files.Pictures() / "b.jpg"), bytes[1]);
    EXPECT_EQ(ReadBytes(m_files.Pictures() / "c.jpg"), bytes[2]);
    EXPECT_TRUE(tab.GetFailedPaths().empty()) << "files not reached are not failures";
    EXPECT_TRUE(prompts.Questions().empty());
}

TEST_F(CPropsMainDlgTest, AStopMidwayEndsAtTheNextFileAndTheDialogShowsTheFilesDone)
{
    DecoderPlugIns plugIns;
    constexpr int kFiles = 12;
    CDirRefTable selection;
    std::vector<std::string> bytes;
    for (int i = 0; i < kFiles; ++i) {
        selection.Add(Jpeg("f" + std::to_string(i) + ".jpg"));
        bytes.push_back(ReadBytes(m_files.Pictures() / ("f" + std::to_string(i) + ".jpg")));
    }
    CPropsMainDlg tab(nullptr, &m_files.Data(), &m_frame);
    tab.SetViewFields(ViewOf({506}));
    tab.ShowEntries(selection);
    ASSERT_TRUE(PumpEventsUntil([&] { return !tab.IsWaiting(); }));
    tab.GetIptcGroup()->SetFieldValue(506, u"Evening tide", SYSTEMTIME{}, -1, TRUE);
    CPropsMainDlg::SetApplyStepHook([](int index, CThreadStore::CQuitThread& quit) {
        if (index == 5)
            quit.SetQuit(1);
    });
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scope(&prompts);
    DialogLastState dialog;
    window::HoldTimers(true);
    EXPECT_EQ(tab.ApplyChanges(), -1) << "stopped";
    window::HoldTimers(false);
    EXPECT_EQ(dialog.count, QStringLiteral("6 of 12 (50%)"));
    EXPECT_EQ(dialog.file, QStringLiteral("Writing f5.jpg"));
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadBytes(m_files.Pictures() / ("f" + std::to_string(i) + ".jpg")) == bytes[i], i > 5);
    }
    EXPECT_TRUE(tab.GetFailedPaths().empty());
    EXPECT_TRUE(prompts.Questions().empty());
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// ---- The view picker ----

class ViewPickerTest : public CPropsMainDlgTest {
protected:
    void SetUp() override
    {
        CPropsMainDlgTest::SetUp();
        CMetadataPropsPickerDlg::SetPromptRunner([this](QDialog& dialog) { return Answer(dialog); });
    }
    void TearDown() override
    {
        CMetadataPropsPickerDlg::SetPromptRunner({});
        CPropsMainDlgTest::TearDown();
    }

    int Answer(QDialog& dialog)
    {
        prompts.push_back(dynamic_cast<CMetadataViewPromptNameDlg*>(&dialog)   ? "name"
                          : dynamic_cast<CMetadataViewPromptSaveDlg*>(&dialog) ? "save"
                                                                                : "other");
        if (auto* name = dynamic_cast<CMetadataViewPromptNameDlg*>(&dialog)) {
            name->GetEdit()->setText(QString::fromStdU16String(nextName));
            name->accept();
            return name->result();
        }
        if (auto* save = dynamic_cast<CMetadataViewPromptSaveDlg*>(&dialog)) {
            (saveAs ? save->m_saveAs : save->m_save) = 1;
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    std::vector<std::u16string> ListedViews(const CMetadataPropsPickerDlg& picker) const
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < picker.GetViewList()->count(); ++i)
            names.push_back(picker.GetViewList()->itemText(i).toStdU16String());
        return names;
    }

    std::vector<std::string> prompts;
    std::u16string nextName;
    bool saveAs = false;
};

TEST_F(ViewPickerTest, SavingTheBuiltInViewAsksANameAndStoresTheFieldsInTheCanonicalOrder)
{
    DecoderPlugIns plugIns;
    CMetadataPropsPickerDlg picker(&m_files.Data(), kTestProgramKey);
    picker.OnInitDialog();
    ASSERT_EQ(picker.GetViewList()->currentIndex(), 0);
    EXPECT_FALSE(picker.GetDeleteButton()->isEnabled());
    // Clear the built-in view's checks, then check C, A, B: 19 (catalogue), 505 and 482 (IPTC).
    for (QTreeWidgetItem* item = picker.GetTree()->FirstItem(); item; item = picker.GetTree()->NextTreeItem(item))
        if (item->childCount() == 0)
            CMultiplePropertyPickerDialogTree::SetItemState(item, CMultiplePropertyPickerDialogTree::kStateUnchecked);
    for (const METADATA_TAG tag : {19, 505, 482}) {
        QTreeWidgetItem* item = picker.FindFieldItem(tag);
        ASSERT_NE(item, nullptr) << tag;
        picker.GetTree()->SetFieldCheck(item, true);
    }
    EXPECT_TRUE(picker.IsModified());
    nextName = u"Mine";
    picker.OnSaveView();
    EXPECT_EQ(prompts, (std::vector<std::string>{"name"})) << "a name is asked at once";
    EXPECT_EQ(picker.GetViewList()->currentText(), QStringLiteral("Mine"));
    EXPECT_TRUE(picker.GetDeleteButton()->isEnabled());
    EXPECT_FALSE(picker.IsModified());
    CPropsMetadataView stored;
    CPropsMetadataView::LoadMetadataView(stored, kTestProgramKey, u"Mine");
    std::vector<METADATA_TAG> tags;
    for (const CCustomPropertyData& row : stored.m_rows) {
        EXPECT_FALSE(row.IsTitle);
        tags.push_back(row.Tag);
    }
    EXPECT_EQ(tags, (std::vector<METADATA_TAG>{482, 505, 19}));
}

TEST_F(ViewPickerTest, SaveAsOverAnExistingNameAsksAndAddsNoSecondEntry)
{
    DecoderPlugIns plugIns;
    CPropsMetadataView first;
    AddViewField(first.m_rows, 506, 25, false, u"");
    first.SaveView(kTestProgramKey, u"Old");
    first.SaveView(kTestProgramKey, Text(345)); // a reserved name, written by another tool
    CPropsMetadataView::SetCurrentMetadataViewName(kTestProgramKey, u"old");
    window::CScriptedPromptService questions;
    window::CScopedPromptService scope(&questions);
    CMetadataPropsPickerDlg picker(&m_files.Data(), kTestProgramKey);
    picker.OnInitDialog();
    EXPECT_EQ(ListedViews(picker), (std::vector<std::u16string>{Text(348), u"Old"})) << "reserved names stay out";
    EXPECT_EQ(picker.GetViewList()->currentText(), QStringLiteral("Old")) << "the view in use, whatever its case";
    picker.GetTree()->SetFieldCheck(picker.FindFieldItem(502), true);
    saveAs = true;
    nextName = u"OLD";
    questions.QueueAnswer(IDYES);
    picker.OnSaveView();
    ASSERT_FALSE(questions.Questions().empty());
    EXPECT_EQ(questions.Questions().back().text, Text(12274));
    EXPECT_EQ(ListedViews(picker), (std::vector<std::u16string>{Text(348), u"Old"}));
    CPropsMetadataView stored;
    CPropsMetadataView::LoadMetadataView(stored, kTestProgramKey, u"Old");
    EXPECT_EQ(stored.m_rows.size(), 2u) << "the view was replaced";
    picker.accept();
    EXPECT_EQ(picker.GetViewName(), u"Old");
}

} // namespace
} // namespace orquil::test
