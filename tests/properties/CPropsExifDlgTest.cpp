// The file tab's EXIF panel over JPEG files written by exiftool: its fields in their order, the
// rows listed without a value, which rows the file and the plug-ins leave editable, and the page
// keys going to the frame.
#include "properties/CPropsExifDlg.h"

#include "browser/UpdateTypes.h"
#include "core/ThreadLib.h"
#include "platform/widgets/CWnd.h"
#include "properties/editors/CPropertyList.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropertyTabCtrl.h"

#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <optional>

namespace {



// Hands out a selection set by the test, whatever range or mode the caller asks for. Entries are
// appended; the caller's table is not cleared first.
class ExifSelectionFrame : public orquil::test::FakeBrowserFrame {
public:
    void GetEntries(int, CDirRefTable& entries, int) override
    {
        for (int i = 0; i < selection.GetCount(); ++i)
            entries.Add(selection.GetAt(i));
    }
    // Changing this has no effect by itself: the tests follow it with a SelectionChanged update to
    // the bar.
    CDirRefTable selection;
};

/// The frame window: the commands it is sent.
class ExifCommandWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The command number is in the low word of wParam; the high word is dropped, so the list
        // holds plain numbers.
        if (message == WM_COMMAND)
            commands.push_back(static_cast<int>(LOWORD(wParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
};

/// The panel with the plug-ins' answers set by the test.
class ScriptedExifPanel : public CPropsExifDlg {
public:
    using CPropsExifDlg::CPropsExifDlg;
    // Both answers start as yes, so a test that leaves them alone sees the rows that a capable set
    // of plug-ins would allow.
    bool canWrite = true;
    bool encoder = true;

protected:
    // The entry is ignored, which leaves the mode of the file itself as the one condition a test
    // sets on disk.
    bool CanWriteExif(const DirEntryRefCountPtr&) override { return canWrite; }
    bool HasEncoder(const DirEntryRefCountPtr&) override { return encoder; }
};

// One row reduced to what the tests compare. Just the presence of a text is kept, so the
// expectations do not depend on how a value is formatted.
struct ExifRow {
    METADATA_TAG tag;
    bool hasText;
    bool editable;
    bool operator==(const ExifRow&) const = default;
};

// GoogleTest prints rows through this when a comparison fails, for example {56 text editable}.
std::ostream& operator<<(std::ostream& out, const ExifRow& row)
{
    return out << "{" << row.tag << (row.hasText ? " text" : " empty") << (row.editable ? " editable}" : " read-only}");
}

// Reads the rows in display order. A panel without a list gives the same empty result as a list
// without rows.
std::vector<ExifRow> ExifRows(const CPropsExifDlg& panel)
{
    std::vector<ExifRow> rows;
    orquil::CPropertyList* list = panel.GetList();
    for (int i = 0; list && i < list->GetRowCount(); ++i)
        rows.push_back({list->GetRow(i)->GetTag(), !list->GetRow(i)->GetText().empty(), list->GetRow(i)->IsEditable()});
    return rows;
}

class ExifPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        // The frame gets its window and its data manager before the bar is built on it.
        m_frameWnd.Create({}, RECT{0, 0, 200, 200}, nullptr, 1);
        m_frame.SetFrameWindow(m_frameWnd.GetSafeHwnd());
        m_frame.SetDataManager(&m_files.Data());
        m_window.resize(800, 600);
        m_bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(m_bar->Create(&m_window));
        m_window.show();
    }

    // The metadata tab's reading worker goes with the bar, before the decoders it uses.
    void TearDown() override
    {
        // The QPointer turns null if the bar has already been destroyed, and deleting null does
        // nothing.
        delete m_bar.data();
        // Events still queued after the bar is gone are run while the plug-ins are loaded.
        orquil::test::DrainEvents();
#ifdef ZELSTD_PLUGIN_PATH
        m_plugIns.reset();
#endif
    }

    /// A JPEG with the given exiftool assignments; read-only when asked.
    DirEntryRefCountPtr Jpeg(const std::string& name, const std::vector<std::string>& tags, bool readOnly = false)
    {
        const std::filesystem::path path = m_files.Pictures() / name;
        EXPECT_TRUE(orquil::test::WriteTestJpeg(path, 32, 24));
        // Without assignments exiftool is not run, and the picture stays as WriteTestJpeg made it.
        if (!tags.empty()) {
            // The option -overwrite_original stops exiftool from leaving a backup copy beside the
            // picture. The assignments follow the options, and the path comes last.
            std::vector<std::string> argv{"/usr/bin/exiftool", "-q", "-overwrite_original"};
            argv.insert(argv.end(), tags.begin(), tags.end());
            argv.push_back(path.string());
            orquil::test::RunProgram(argv);
        }
        // Done after exiftool has written its tags. The permissions are replaced, not reduced, so
        // no write bit remains for anyone.
        if (readOnly)
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
        // Looked up last, when both the content and the mode of the file are final.
        return m_files.Data().GetDirEntryFromPath(path.u16string(), {});
    }

    // Replaces the selection, tells the bar, and runs the queued events, so the panels are up to
    // date when it returns.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
    }

    // Must stay the first member. Fixture members are built before SetUp runs, and a QMainWindow
    // needs an application object to exist; being first also makes it the last to go.
    orquil::test::PropsAppFirst m_app;
    orquil::test::CatalogueFiles m_files;
    ExifCommandWindow m_frameWnd;
    ExifSelectionFrame m_frame;
    QMainWindow m_window;
    QPointer<CPropertyBar2> m_bar;
#ifdef ZELSTD_PLUGIN_PATH
    // Empty until a test fills it, which happens after the exiftool check, so a skipped test loads
    // no plug-ins.
    std::optional<orquil::test::DecoderPlugIns> m_plugIns;
#endif
};

// Ten assignments, of which the panel shows eight rows; two get no row of their own.
const std::vector<std::string> kExifShootingData = {
    "-EXIF:Make=Maker", "-EXIF:Model=Body 7", "-ExposureTime=1/200", "-FNumber=5.6", "-ISO=200",
    "-ExposureCompensation=0.7", "-FocalLength=50", "-LensModel=Zoom 24-70",
    "-DateTimeOriginal=2024:05:17 10:30:00", "-Artist=Someone"};

#ifdef ZELSTD_PLUGIN_PATH
// Works on a panel of its own beside the one in the bar, but takes the selection from the bar, so
// the bar has to be updated before the panel is refreshed.
TEST_F(ExifPanelTest, TheElevenFieldsInTheirOrderAndTheRowsListedWithoutAValue)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    m_plugIns.emplace();
    DirEntryRefCountPtr full = Jpeg("full.jpg", kExifShootingData);
    DirEntryRefCountPtr bare = Jpeg("bare.jpg", {});
    // A local object, so it is gone before TearDown deletes the bar it points to.
    ScriptedExifPanel panel(m_bar, &m_frame, &m_window);
    struct Case {
        const char* name;
        std::vector<DirEntryRefCountPtr> selection;
        bool applicable;
        std::vector<ExifRow> rows;
    };
    // The order is not numeric: 83 follows 138. In the bare file 56 and 83 are listed without a
    // text and still editable, so a value can be entered there, while the other fields have no
    // row.
    const Case cases[] = {
        {"the first subgroup's fields, then the capture date",
         {full},
         true,
         {{56, true, true}, {70, true, false}, {71, true, false}, {74, true, false}, {90, true, false},
          {96, true, false}, {138, true, false}, {83, true, true}}},
        {"model and capture date stay without values", {bare}, true, {{56, false, true}, {83, false, true}}},
        {"two files show nothing", {full, bare}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Does by hand what Select does, since Select takes a braced list and the case holds a
        // vector.
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : c.selection)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
        EXPECT_EQ(panel.IsApplicable(m_bar->GetSelection()) != FALSE, c.applicable);
        // Also called when the panel does not apply; with two files it has to leave no rows
        // behind.
        panel.RefreshContent();
        EXPECT_EQ(ExifRows(panel), c.rows);
    }
}

TEST_F(ExifPanelTest, TheFileAndThePlugInsDecideWhatIsEditable)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    m_plugIns.emplace();
    const std::vector<std::string> tags = {"-EXIF:Model=Body 7", "-ExposureTime=1/200",
                                           "-DateTimeOriginal=2024:05:17 10:30:00"};
    struct Case {
        const char* name;
        bool readOnlyFile, canWrite, encoder;
        bool model, date;
    };
    // The tags written give rows 56, 70 and 83. Row 70 is read-only in all four cases. A read-only
    // file or a missing writer locks the other two as well, whereas a missing encoder locks 56 and
    // leaves 83 editable.
    const Case cases[] = {
        {"a writable file with an encoder", false, true, true, true, true},
        {"a read-only file", true, true, true, false, false},
        {"no plug-in writes its EXIF", false, false, true, false, false},
        {"no encoder: make and model only are read-only", false, true, false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file, because the read-only mode set for one would stay on disk
        // for the next.
        DirEntryRefCountPtr entry = Jpeg("rule" + std::to_string(n++) + ".jpg", tags, c.readOnlyFile);
        ASSERT_FALSE(entry.IsNull());
        Select({entry});
        ScriptedExifPanel panel(m_bar, &m_frame, &m_window);
        // Both answers are set before RefreshContent, which builds the rows the test then reads.
        panel.canWrite = c.canWrite;
        panel.encoder = c.encoder;
        panel.RefreshContent();
        EXPECT_EQ(ExifRows(panel), (std::vector<ExifRow>{{56, true, c.model}, {70, true, false}, {83, true, c.date}}));
    }
}

// The keys are sent to the list and to the panel itself, since either can be the widget that
// receives them.
TEST_F(ExifPanelTest, PageKeysGoToTheFrameAndNeverScrollTheList)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    m_plugIns.emplace();
    Select({Jpeg("keys.jpg", kExifShootingData)});
    ScriptedExifPanel panel(m_bar, &m_frame, &m_window);
    panel.resize(240, 60); // shorter than its rows, so the list could scroll
    panel.show();
    panel.RefreshContent();
    orquil::CPropertyList* list = panel.GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetRowCount(), 0);
    struct Case {
        Qt::Key key;
        QWidget* target;
        std::vector<int> commands;
    };
    // Page down must reach the frame as command 1992 and page up as 1993. Escape gives no command,
    // which shows that not just any key is passed on.
    const Case cases[] = {
        {Qt::Key_PageDown, list, {1992}},
        {Qt::Key_PageUp, list, {1993}},
        {Qt::Key_PageDown, &panel, {1992}},
        {Qt::Key_Escape, list, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The window keeps adding to its list, so it is emptied before each key.
        m_frameWnd.commands.clear();
        const int position = list->GetScrollPos();
        QTest::keyClick(c.target, c.key);
        // Run before the checks, so that a command which was queued rather than sent directly is
        // counted too.
        orquil::test::DrainEvents();
        EXPECT_EQ(m_frameWnd.commands, c.commands);
        EXPECT_EQ(list->GetScrollPos(), position);
    }
}

TEST_F(ExifPanelTest, TheFileTabStacksThePanel)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    m_plugIns.emplace();
    DirEntryRefCountPtr picture = Jpeg("tab.jpg", kExifShootingData);
    Select({picture});
    m_bar->show();
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    orquil::test::DrainEvents();
    // This is the bar's own panel, not the scripted one, so the loaded plug-ins give the answers.
    CPropsExifDlg* panel = m_bar->GetExifTab();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());
    ASSERT_NE(panel->GetList(), nullptr);
    EXPECT_GT(panel->GetList()->GetRowCount(), 0);
    EXPECT_EQ(panel->GetPreferredHeight(), panel->height()) << "eleven rows below the caption";
    // A second file makes the panel inapplicable. It must be hidden and emptied, so no rows of the
    // first picture remain in it.
    Select({picture, Jpeg("second.jpg", {})});
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->GetList()->GetRowCount(), 0);
}
#endif

} // namespace
