// The basket pane and the burn wizard offscreen: the output-media items, the gauge's colours,
// the background save's messages, and wizard runs on the scripted back end.

#include "BurnTestSupport.h"
#include "FakeBurnBackend.h"
#include "core/LocaleFormat.h"
#include "output/burn/BurnBasketPane.h"
#include "output/burn/BurnWizardDialog.h"
#include "output/burn/BurnRun.h"
#include "filemodel/CAsset.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "browser/CFileListCtrl.h"
#include "browser/UpdateTypes.h"
#include "manage/CFramePaneBar.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestSupport.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/CSimpleSplitter.h"
#include "shell/services/CGenericStatusDlg.h"
#include "shell/services/COrquilUsageTracker.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace orquil::test;
using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

namespace {

// Makes a drive as the engine would list it. The index is the position of the writer in that list,
// and it goes into the upper half of an output-media item's value.
BurnDrive Drive(int index, const char* device, std::uint32_t media)
{
    BurnDrive drive;
    drive.index = index;
    drive.device = device;
    drive.media = media;
    return drive;
}

// Fetches a text of the loaded language bundle by its number. Menus and labels are compared
// through it, so a changed wording in the bundle does not break the tests.
QString Text(UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

/// The name the file list shows in the row.
QString RowText(CBurnBasketPane& pane, int row)
{
    std::u16string text;
    pane.FileList()->GetItemText(row, 0, text);
    return QString::fromStdU16String(text);
}

int RowCount(CBurnBasketPane& pane)
{
    return pane.FileListWindow()->GetItemCount();
}

void SelectRow(CBurnBasketPane& pane, int row)
{
    pane.FileListWindow()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

// Runs the event loop in steps of up to 20 ms until the condition holds or a minute has passed. It
// does not report running out of time, so callers check the result themselves afterwards.
void Pump(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Base of the pane and wizard tests. The temporary folder and the disk entries are members, so
// they are still there when a pane made inside a test is destroyed.
class BurnPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the first widget is made.
        EnsureApplication();
        // The file list's thumbnail fetcher is a thread of the program's thread library.
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        // Loaded once for the whole test program. The static keeps the answer, so if loading
        // fails, each later test fails here too instead of comparing empty texts.
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
    }
    std::vector<std::u16string> ItemTexts(const std::vector<BurnMediaItem>& items)
    {
        std::vector<std::u16string> texts;
        for (const auto& item : items)
            texts.push_back(item.text);
        return texts;
    }
    ScopedTempDir dir;
    FakeDiskData data;
};

// A drive gives one item per disc family: CD, DVD, and each dual-layer kind for itself. Within the
// text, a rewritable kind is folded into its writable one, so CD-R and CD-RW become "CD-R/RW".
TEST_F(BurnPane, OutputMediaItemsAndDriveRemoval)
{
    // DVD-RW is included but DVD+RW is not, so the two DVD halves read differently: "DVD-R/RW,
    // DVD+R".
    const std::uint32_t combo = kWritesCD | kWritesCDRW | kWritesDVDMinus | kWritesDVDMinusRW | kWritesDVDPlus;
    struct Case {
        std::uint32_t media;
        std::vector<std::u16string> texts;
    } cases[] = {
        {combo, {u"/dev/sr0: [CD-R/RW]", u"/dev/sr0: [DVD-R/RW, DVD+R]"}},
        {kWritesCD, {u"/dev/sr0: [CD-R]"}},
        {kWritesDVDPlus | kWritesDVDPlusRW | kWritesDVDPlusDL, {u"/dev/sr0: [DVD+R/RW]", u"/dev/sr0: [DVD+R DL]"}},
        {kWritesBDR | kWritesBDRE | kWritesBDRDL, {u"/dev/sr0: [BD-R/RE]", u"/dev/sr0: [BD-R DL]"}},
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemTexts(BuildOutputMediaItems({Drive(0, "/dev/sr0", c.media)})), c.texts);

    const auto items = BuildOutputMediaItems({Drive(0, "/dev/sr0", combo), Drive(1, "/dev/sr1", kWritesBDR)});
    ASSERT_EQ(items.size(), 3u);
    // An item's value is the drive's index times 65536 plus the media kind. The second drive's
    // Blu-ray item is therefore 65536 + kMediaBD, while an item of drive 0 equals the bare kind.
    EXPECT_EQ(items[2].Value(), 65536u + kMediaBD);
    EXPECT_EQ(items[1].Value(), static_cast<std::uint32_t>(kMediaDVD));

    // The choice follows its writer when another writer goes and the positions shift.
    CBurnBasketPane pane(nullptr, &data);
    pane.SetDrives({Drive(0, "/dev/sr0", combo), Drive(1, "/dev/sr1", kWritesBDR)});
    // Item 2 belongs to /dev/sr1, which is then listed alone and takes index 0. Comparing
    // positions or item values would lose the choice; it has to be found again by the device. The
    // gauge keeps the single-layer Blu-ray capacity.
    pane.MediaBox()->setCurrentIndex(2);
    pane.SetDrives({Drive(0, "/dev/sr1", kWritesBDR)});
    EXPECT_EQ(ItemTexts(pane.MediaItems()), std::vector<std::u16string>{u"/dev/sr1: [BD-R]"});
    EXPECT_EQ(pane.MediaBox()->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(pane.Gauge()->GetCapacity(), 25'025'314'816.0);
    // With no writer there is no medium to measure against, so the capacity falls to 0 and must be
    // allowed as a value by the gauge.
    pane.SetDrives({});
    EXPECT_EQ(pane.MediaBox()->count(), 0);
    EXPECT_DOUBLE_EQ(pane.Gauge()->GetCapacity(), 0.0);
}

TEST_F(BurnPane, TheChosenWritersDisappearanceIsToldAndAnEmptyListSaysSo)
{
    const std::uint32_t combo = kWritesCD | kWritesCDRW | kWritesDVDMinus;
    // The choice is item 1, the DVD item of /dev/sr0. If /dev/sr1 goes, it stays item 1 and
    // nothing is said. If /dev/sr0 goes, the first remaining item is taken with a warning, and
    // with no writer left the index is -1.
    struct Case {
        const char* what;
        std::vector<BurnDrive> after;
        bool warned;
        int chosen;
    } cases[] = {
        {"another writer goes", {Drive(0, "/dev/sr0", combo)}, false, 1},
        {"the chosen writer goes", {Drive(0, "/dev/sr1", kWritesBDR)}, true, 0},
        {"every writer goes", {}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedPromptService prompts;
        // Takes the place of the real message boxes as long as the scope lives. It is set before
        // the pane is made, so a box that came up at any point of the case would be counted.
        CScopedPromptService scope(&prompts);
        CBurnBasketPane pane(nullptr, &data);
        pane.SetDrives({Drive(0, "/dev/sr0", combo), Drive(1, "/dev/sr1", kWritesBDR)});
        pane.MediaBox()->setCurrentIndex(1);
        pane.SetDrives(c.after);
        const auto questions = prompts.Questions();
        ASSERT_EQ(questions.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(questions[0].text, orquil::lang::LoadString(127));
            EXPECT_EQ(questions[0].caption, orquil::lang::LoadString(2));
            // The type also carries bits for the buttons, so only the icon bits are compared.
            EXPECT_EQ(questions[0].type & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
        }
        EXPECT_EQ(pane.MediaBox()->currentIndex(), c.chosen);
        // The placeholder is set in each case, not just when the list is empty; the combo box
        // shows it once no item is chosen.
        EXPECT_EQ(pane.MediaBox()->placeholderText().toStdU16String(), orquil::lang::LoadString(121));
    }
}

TEST_F(BurnPane, TheBarsCommandsFollowTheBasketAndTheFocus)
{
    WriteFile(dir.path() / "a.jpg", "a");
    CBurnBasketPane pane(nullptr, &data);
    pane.resize(600, 300);
    pane.show();
    // Keyboard focus needs an active window, and offscreen nothing activates one by itself.
    // Without this the focus cases below could not tell the tree from the list.
    QApplication::setActiveWindow(&pane);
    for (const UINT id : {10401u, 10534u, 525u, 10402u, 10536u, 10392u})
        ASSERT_NE(pane.CommandAction(id), nullptr) << id;
    ASSERT_NE(pane.BurnButton(), nullptr);
    // Reads the four commands that need a filled basket, always after a refresh, because the
    // states are worked out there and not at the moment the basket changes.
    const auto filledStates = [&] {
        pane.RefreshCommandStates();
        return std::vector<bool>{pane.CommandAction(525)->isEnabled(), pane.CommandAction(10402)->isEnabled(),
                                 pane.CommandAction(10536)->isEnabled(), pane.BurnButton()->isEnabled()};
    };
    const std::vector<bool> none(4, false), all(4, true);
    EXPECT_EQ(filledStates(), none) << "empty basket";
    // A root holding only an empty folder is not empty.
    pane.Controller().NewFolder(pane.Controller().GetRoot());
    EXPECT_EQ(filledStates(), all) << "one empty folder";
    pane.Controller().ClearBasket();
    EXPECT_EQ(filledStates(), none) << "cleared";
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    pane.Controller().AddEntries(pane.Controller().GetRoot(), entries);
    EXPECT_EQ(filledStates(), all) << "one file";

    // Remove and Rename: the tree with the focus, or the list with the focus and a selection.
    struct Focus {
        const char* what;
        QWidget* widget;
        bool select;
        bool enabled;
    } focuses[] = {
        {"tree", pane.FolderTree(), false, true},
        {"list, nothing selected", pane.FileListWindow(), false, false},
        {"list, a row selected", pane.FileListWindow(), true, true},
    };
    for (const Focus& f : focuses) {
        SCOPED_TRACE(f.what);
        // The selection is put in place for each row, including clearing it, since the row before
        // may have left one. The events are then run so that the focus change has arrived before
        // the states are read.
        pane.FileListWindow()->SetItemState(0, f.select ? LVIS_SELECTED : 0, LVIS_SELECTED);
        f.widget->setFocus();
        QCoreApplication::processEvents();
        pane.RefreshCommandStates();
        EXPECT_EQ(pane.CommandAction(10392)->isEnabled(), f.enabled);
        EXPECT_EQ(pane.CommandAction(10534)->isEnabled(), f.enabled);
    }
    // Without a browser there is no selection to add.
    EXPECT_FALSE(pane.CommandAction(10401)->isEnabled());
}

namespace {

// The pane's settings have a subkey of their own below the program's key. The wizard's options, by
// contrast, lie directly in the program's key.
const std::u16string kBasketKey = std::u16string(kProgramRegistryKey) + u"\\BurnBasket";

// Writes the two values past the pane, so a test can also store what the pane itself would not
// write, such as a negative index or a split of one number.
void StoreBasketValues(std::int32_t mediaIndex, const std::vector<std::int32_t>& ratio)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kBasketKey.c_str());
    settings.WriteInt(u"BurnBasketOutputMediaIndex", mediaIndex);
    settings.WriteBinary(u"PaneSizeRatio", ratio.data(), static_cast<DWORD>(ratio.size() * sizeof(std::int32_t)));
    settings.Close();
}

std::int32_t StoredMediaIndex()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kBasketKey.c_str());
    // -100 as the default shows a value that is missing. -1 would not do, as one of the cases
    // below stores it.
    const std::int32_t index = settings.ReadInt(u"BurnBasketOutputMediaIndex", -100);
    settings.Close();
    return index;
}

std::array<std::int32_t, 2> StoredRatio()
{
    // The pair starts as -1, -1, so a value that cannot be read shows up as that pair and not as a
    // plausible split.
    std::int32_t ratio[2] = {-1, -1};
    DWORD size = sizeof ratio;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kBasketKey.c_str());
    settings.ReadBinary(u"PaneSizeRatio", ratio, &size);
    settings.Close();
    return {ratio[0], ratio[1]};
}

// A position marks the start of a pane, and a bar of 3 pixels stands before the next one.
// Positions 0, 103 and 406 give widths of 100 and 300.
std::pair<int, int> PaneWidths(CBurnBasketPane& pane)
{
    const auto& positions = pane.Splitter()->GetPositions();
    return {positions[1] - 3 - positions[0], positions[2] - 3 - positions[1]};
}

} // namespace

TEST_F(BurnPane, TheChosenOutputMediaAndThePaneSplitComeBackInTheNextSession)
{
    const std::uint32_t combo = kWritesCD | kWritesCDRW | kWritesDVDMinus | kWritesDVDMinusRW | kWritesDVDPlus;
    const std::vector<BurnDrive> drives = {Drive(0, "/dev/sr0", combo), Drive(1, "/dev/sr1", kWritesBDR)};
    // Showing the pane lists the writers: these, not the machine's.
    CBurnBasketPane::SetDriveSource([&] { return drives; });
    {
        CBurnBasketPane pane(nullptr, &data);
        EXPECT_EQ(pane.PaneProportions(), (std::array<std::int32_t, 2>{2, 8}));
        pane.SetDrives(drives);
        EXPECT_EQ(pane.MediaBox()->currentIndex(), 0);
        pane.MediaBox()->setCurrentIndex(2);
        // 403 pixels are 400 for the two panes and 3 for the bar, which makes the proportions
        // below come out even.
        pane.resize(403, 300);
        pane.show();
        // The user drags the bar so that the tree is 100 pixels wide.
        CSimpleSplitter* splitter = pane.Splitter();
        const int bar = splitter->GetPositions()[1];
        // The drag is sent as window messages: pressed on the bar where it stands now, moved to x
        // = 103, released there. With the tree starting at 0 and the bar 3 wide, the tree becomes
        // 100 pixels wide.
        splitter->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar, 50));
        splitter->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(103, 50));
        splitter->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(103, 50));
        QCoreApplication::processEvents();
        ASSERT_EQ(PaneWidths(pane), (std::pair<int, int>{100, 300}));
    }
    CBurnBasketPane::SetDriveSource({});
    // The values are written when the pane goes at the end of the block, so they are read after
    // it. The split is stored in parts of 32768: 100 of 400 pixels is 8192 and 300 of 400 is
    // 24576.
    EXPECT_EQ(StoredMediaIndex(), 2);
    EXPECT_EQ(StoredRatio(), (std::array<std::int32_t, 2>{8192, 24576}));
    {
        CBurnBasketPane pane(nullptr, &data);
        EXPECT_EQ(pane.PaneProportions(), (std::array<std::int32_t, 2>{8192, 24576}));
        pane.SetDrives(drives);
        // The stored index can be applied only when there are items to choose from, so the choice
        // comes back with SetDrives. It reaches the basket's model as well, which now holds the
        // Blu-ray kind.
        EXPECT_EQ(pane.MediaBox()->currentIndex(), 2);
        EXPECT_EQ(pane.Controller().GetModel()->GetOutputMediaKind(), kMediaBD);
        // A pane that was never laid out keeps the stored split.
    }
    EXPECT_EQ(StoredRatio(), (std::array<std::int32_t, 2>{8192, 24576}));
    {
        // Shown again at the same width, the panes get their stored widths back.
        CBurnBasketPane pane(nullptr, &data);
        pane.resize(403, 300);
        pane.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(PaneWidths(pane), (std::pair<int, int>{100, 300}));
    }
    EXPECT_EQ(StoredRatio(), (std::array<std::int32_t, 2>{8192, 24576}));

    // Stored values from anywhere: an index past the list or negative gives the first item; a
    // split of the wrong size, negative or empty gives the default.
    struct Case {
        std::int32_t index;
        std::vector<std::int32_t> ratio;
        int chosen;
        std::array<std::int32_t, 2> split;
    } cases[] = {
        {7, {1, 3}, 0, {1, 3}},
        {-1, {5}, 0, {2, 8}},
        {1, {-4, 9}, 1, {2, 8}},
        {2, {0, 0}, 2, {2, 8}},
    };
    for (const Case& c : cases) {
        StoreBasketValues(c.index, c.ratio);
        CBurnBasketPane pane(nullptr, &data);
        pane.SetDrives(drives);
        EXPECT_EQ(pane.MediaBox()->currentIndex(), c.chosen) << c.index;
        EXPECT_EQ(pane.PaneProportions(), c.split) << c.index;
    }
    // With no writer nothing is chosen, and 0 is stored.
    {
        CBurnBasketPane pane(nullptr, &data);
        pane.SetDrives({});
    }
    // The index stored by the last case was 2, so a 0 here was written by the pane without writers
    // and is not left over.
    EXPECT_EQ(StoredMediaIndex(), 0);
}

TEST_F(BurnPane, FileNamesLoseTheirExtensionsWhenTheDesktopHidesThem)
{
    WriteFile(dir.path() / "a.jpg", "a");
    // The setting is the desktop's own and applies to a pane made after it was written, so each
    // round makes a new one. Only the text shown changes; the name in the basket keeps its
    // extension.
    for (const std::int32_t hide : {0, 1}) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
        settings.WriteInt(u"HideFileExt", hide);
        settings.Close();
        CBurnBasketPane pane(nullptr, &data);
        CDirRefTable entries;
        entries.Add(data.Entry(dir.path() / "a.jpg"));
        pane.Controller().AddEntries(pane.Controller().GetRoot(), entries);
        ASSERT_EQ(RowCount(pane), 1);
        EXPECT_EQ(RowText(pane, 0), hide ? QStringLiteral("a") : QStringLiteral("a.jpg"));
    }
}

// Checks the colour bands first as numbers, then as pixels. The thresholds lie at 80 and 95
// percent of the width, and around each one a blend of 30 pixels to either side is laid over the
// solid bands.
TEST_F(BurnPane, GaugeColoursAtNinetyAndTwoHundredPercent)
{
    struct Case {
        double used;
        // The bands in drawing order. At 90 percent green ends at 800 and yellow at 900, then the
        // blend from 770 to 830 covers their border. At 200 percent the fill stops at the full
        // width.
        std::vector<std::pair<int, int>> bands;
        bool third;
    } cases[] = {
        {0.5, {{0, 500}}, false},
        {0.9, {{0, 800}, {800, 900}, {770, 830}}, false},
        {2.0, {{0, 800}, {800, 950}, {770, 830}, {950, 1000}, {920, 980}}, true},
    };
    for (const Case& c : cases) {
        const auto bands = GaugeBands(1000, c.used * 1000, 1000);
        ASSERT_EQ(bands.size(), c.bands.size()) << c.used;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].from, c.bands[i].first) << c.used;
            EXPECT_EQ(bands[i].to, c.bands[i].second) << c.used;
        }
        // The last band drawn carries red as soon as the third zone is reached, either as the
        // solid band or as the end colour of its blend.
        EXPECT_EQ(bands.back().colour == QColor(228, 23, 23), c.third) << c.used;
    }

    // The gauge as drawn for a capacity of 1000.
    const auto drawn = [](int width, double used) {
        CBurnSizeCtrl gauge;
        gauge.resize(width, 20);
        gauge.SetCapacity(1000);
        gauge.SetUsed(used);
        return gauge.grab().toImage();
    };
    const QImage image = drawn(1002, 2000);
    // Pixel 10 lies in the plain green and pixel 995 behind the end of the second blend at 980,
    // where the red is pure. Both points avoid the blends, so the colours can be compared exactly.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(132, 238, 87));
    EXPECT_EQ(image.pixelColor(995, 3), QColor(228, 23, 23));
    const QImage ninety = drawn(402, 900);
    // 90 percent of 400 is 360, and the blend ends at 350, so pixel 360 is the plain yellow just
    // before the fill stops. Pixel 395 lies in the unfilled part.
    EXPECT_EQ(ninety.pixelColor(360, 3), QColor(225, 225, 70));
    EXPECT_NE(ninety.pixelColor(395, 3), QColor(228, 23, 23));

    // Inner width 400 from x = 1: thresholds at 320 and 380, each blend 30 pixels either side.
    // Green's red channel rises 132 -> 225 over the first blend; yellow's green channel falls
    // 225 -> 23 over the second.
    struct Blend {
        double used;
        int x;
        bool redChannel;
        int low, high;
    } blends[] = {
        {900, 1 + 292, true, 132, 142},  {900, 1 + 320, true, 170, 186},  {900, 1 + 348, true, 215, 225},
        {2000, 1 + 292, true, 132, 142}, {2000, 1 + 352, false, 208, 225}, {2000, 1 + 380, false, 114, 134},
        {2000, 1 + 398, false, 50, 76},
    };
    for (const Blend& b : blends) {
        const QColor pixel = drawn(402, b.used).pixelColor(b.x, 2);
        const int value = b.redChannel ? pixel.red() : pixel.green();
        EXPECT_GE(value, b.low) << b.used << " at " << b.x;
        EXPECT_LE(value, b.high) << b.used << " at " << b.x;
    }
}

TEST_F(BurnPane, TheBackgroundSavePostsItsTwoMessages)
{
    CBurnBasketPane pane(nullptr, &data);
    WriteFile(dir.path() / "a.jpg", "a");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    pane.Controller().AddEntries(pane.Controller().GetRoot(), entries);
    ASSERT_EQ(RowCount(pane), 1);
    const std::u16string path = Utf8ToUtf16((dir.path() / "basket.xml").string());
    // Takes the place of the file dialog. The flag that comes first is not needed here; returning
    // true means that the user chose the path.
    pane.SetFileChooser([&](bool, std::u16string& out) {
        out = path;
        return true;
    });
    ASSERT_TRUE(pane.Controller().SaveBasket());
    // The writing runs in the background and its messages are handed on by the event loop, so the
    // test has to keep the loop running until both have come.
    Pump([&] { return pane.PostedToBar().size() >= 2; });
    const auto posted = pane.PostedToBar();
    ASSERT_EQ(posted.size(), 2u);
    // The first message says that a save has begun, the second that it has ended, with 1 for
    // success. By then the pane accepts input again and the basket counts as saved.
    EXPECT_EQ(posted[0], (std::pair<UINT, WPARAM>{0x0400 + 500, 0}));
    EXPECT_EQ(posted[1], (std::pair<UINT, WPARAM>{0x0400 + 501, 1}));
    EXPECT_TRUE(pane.isEnabled());
    EXPECT_FALSE(pane.Controller().IsDirty());
}

namespace {

/// Notes which window was modal when each message box came up.
class ModalWitnessPrompts final : public orquil::window::IPromptService {
public:
    int MessageBox(HWND, std::u16string_view text, std::u16string_view, UINT) override
    {
        texts.emplace_back(text);
        // Asked at the moment of the call, because the status window is gone shortly afterwards.
        // The answer OK comes back at once, so no real box holds up the save.
        const QWidget* window = QApplication::activeModalWidget();
        modalTitles.push_back(window ? window->windowTitle().toStdU16String() : u"(none)");
        return IDOK;
    }
    std::vector<std::u16string> texts;
    std::vector<std::u16string> modalTitles;
};

} // namespace

TEST_F(BurnPane, ABackgroundSaveHoldsTheProgramUnderAStatusWindowUntilItEnds)
{
    WriteFile(dir.path() / "a.jpg", "a");
    struct Case {
        // The folder "missing" does not exist, so the second save cannot create its file. That
        // gives a failure without touching any rights.
        const char* target;
        bool saved;
    } cases[] = {{"basket.xml", true}, {"missing/basket.xml", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CBurnBasketPane pane(nullptr, &data);
        CDirRefTable entries;
        entries.Add(data.Entry(dir.path() / "a.jpg"));
        pane.Controller().AddEntries(pane.Controller().GetRoot(), entries);
        const std::u16string path = Utf8ToUtf16((dir.path() / c.target).string());
        pane.SetFileChooser([&](bool, std::u16string& out) {
            out = path;
            return true;
        });
        ModalWitnessPrompts prompts;
        CScopedPromptService scope(&prompts);
        // True here means that the save was started. Whether it succeeded is known only after the
        // second message, so both cases pass this line, and the basket of the failed one stays
        // dirty.
        ASSERT_TRUE(pane.Controller().SaveBasket());
        Pump([&] { return pane.PostedToBar().size() >= 2; });
        EXPECT_EQ(pane.Controller().IsDirty(), !c.saved);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (c.saved) {
            EXPECT_TRUE(prompts.texts.empty());
            continue;
        }
        // The failure is told while the status window still holds the program, which then goes.
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_EQ(prompts.texts[0], orquil::lang::LoadString(97));
        EXPECT_EQ(prompts.modalTitles[0], orquil::lang::LoadString(orquil::options::IDS_GENERIC_STATUS_DEFAULT));
    }
}

TEST_F(BurnPane, ALongLoadShowsItsWindowAndCanBeCancelled)
{
    // A saved basket of 250 files, loaded into a basket that holds one other file.
    const std::u16string path = Utf8ToUtf16((dir.path() / "basket.xml").string());
    {
        CBurnBasketPane writer(nullptr, &data);
        CDirRefTable entries;
        for (int i = 0; i < 250; ++i) {
            const auto file = dir.path() / ("p" + std::to_string(1000 + i) + ".jpg");
            WriteFile(file, "x");
            entries.Add(data.Entry(file));
        }
        writer.Controller().AddEntries(writer.Controller().GetRoot(), entries);
        writer.SetFileChooser([&](bool, std::u16string& out) {
            out = path;
            return true;
        });
        ASSERT_TRUE(writer.Controller().SaveBasket());
        // The file is complete only when the background save has ended. Without the wait the loads
        // below could meet half a basket.
        writer.Controller().WaitForSaves();
        ASSERT_FALSE(writer.Controller().IsDirty());
    }
    WriteFile(dir.path() / "kept.jpg", "k");
    struct Case {
        const char* what;
        // The showing of the window at which the test cancels; -1 lets the load run.
        // LoadBasketFrom answers 5 for a finished load and 3 for a cancelled one.
        int cancelAt;
        int result;
    } cases[] = {
        {"runs to the end", -1, 5},
        {"cancelled at once", 1, 3},
        {"cancelled later", 150, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBurnBasketPane pane(nullptr, &data);
        CDirRefTable kept;
        kept.Add(data.Entry(dir.path() / "kept.jpg"));
        pane.Controller().AddEntries(pane.Controller().GetRoot(), kept);
        std::vector<QString> paths;
        int shown = 0;
        // Called each time the window comes up or is updated. The path is noted only when it
        // changes, so the list shows how rarely it is refreshed compared with the count.
        pane.SetLongOperationObserver([&](CBurnProgressDialog& window) {
            ++shown;
            EXPECT_TRUE(window.isVisible());
            if (paths.empty() || paths.back() != window.Path())
                paths.push_back(window.Path());
            if (shown == c.cancelAt)
                window.reject();
        });
        EXPECT_EQ(pane.Controller().LoadBasketFrom(path), c.result);
        // The window belongs to the pane while it is needed and must be gone when the load
        // returns, whichever way it ended.
        EXPECT_FALSE(pane.findChild<CBurnProgressDialog*>());
        if (c.result == 5) {
            // Quiet for 30 files, then shown for each further one; the path follows on the first
            // showing and every 100th file.
            EXPECT_EQ(shown, 220);
            ASSERT_EQ(paths.size(), 3u);
            EXPECT_TRUE(paths[0].endsWith(QStringLiteral("p1030.jpg"))) << paths[0].toStdString();
            EXPECT_TRUE(paths[1].endsWith(QStringLiteral("p1099.jpg"))) << paths[1].toStdString();
            EXPECT_TRUE(paths[2].endsWith(QStringLiteral("p1199.jpg"))) << paths[2].toStdString();
            EXPECT_EQ(pane.Controller().GetRoot()->GetFiles().size(), 250u);
        } else {
            // The load stops at once: after the cancel the window is not shown again. The new
            // basket is built aside, so the one file from before is still there alone.
            EXPECT_EQ(shown, c.cancelAt);
            // Nothing of the basket changes.
            ASSERT_EQ(pane.Controller().GetRoot()->GetFiles().size(), 1u);
            EXPECT_EQ(RowCount(pane), 1);
        }
    }
}

TEST_F(BurnPane, ALongAddShowsItsWindowAndACancelKeepsWhatWasAdded)
{
    CDirRefTable entries;
    for (int i = 0; i < 150; ++i) {
        const auto file = dir.path() / ("q" + std::to_string(1000 + i) + ".jpg");
        WriteFile(file, "x");
        entries.Add(data.Entry(file));
    }
    // Unlike a load, an add works on the basket itself, so a cancel leaves the files taken so far
    // in place. A new pane in each round starts from an empty basket.
    for (const int cancelAt : {-1, 50}) {
        SCOPED_TRACE(cancelAt);
        CBurnBasketPane pane(nullptr, &data);
        int shown = 0;
        pane.SetLongOperationObserver([&](CBurnProgressDialog& window) {
            if (++shown == cancelAt)
                window.reject();
        });
        const int result = pane.Controller().AddEntries(pane.Controller().GetRoot(), entries);
        EXPECT_FALSE(pane.findChild<CBurnProgressDialog*>());
        if (cancelAt < 0) {
            // The finished add answers 3 and the cancelled one 1. As with the load, the first 30
            // items go by without the window, so 150 items show it 120 times.
            EXPECT_EQ(result, 3);
            EXPECT_EQ(shown, 120);
            EXPECT_EQ(pane.Controller().GetRoot()->GetFiles().size(), 150u);
        } else {
            // The item being taken when Cancel came is not added; those before it are.
            EXPECT_EQ(result, 1);
            EXPECT_EQ(shown, 50);
            EXPECT_EQ(pane.Controller().GetRoot()->GetFiles().size(), 79u);
            EXPECT_EQ(RowCount(pane), 79);
        }
    }
}

TEST_F(BurnPane, BasketItemsDraggedOntoAFolderMoveOrCopyWithControl)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    WriteFile(dir.path() / "a.jpg", "a");
    WriteFile(dir.path() / "b.jpg", "b");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    entries.Add(data.Entry(dir.path() / "b.jpg"));
    controller.AddEntries(controller.GetRoot(), entries);
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(RowCount(pane), 3);
    // The add chose what it added; with nothing chosen a drag carries nothing.
    pane.FileListWindow()->DeselectAll();
    EXPECT_EQ(pane.SelectionData(1, false), nullptr);

    // What a drag of the selection carries, dropped on "Trip" in the folder tree with Control:
    // a copy; without: a move.
    auto drop = [&](int row, Qt::KeyboardModifiers modifiers) {
        pane.FileListWindow()->DeselectAll();
        SelectRow(pane, row);
        std::unique_ptr<QMimeData> carried(pane.SelectionData(1, false));
        ASSERT_TRUE(carried);
        QTreeWidgetItem* tripItem = pane.FolderTree()->topLevelItem(0)->child(0);
        ASSERT_TRUE(tripItem);
        // The item's rectangle is in the coordinates of the tree's viewport, while the pane finds
        // the drop target from a point of its own, so the centre is mapped up to the pane.
        const QPoint at = pane.FolderTree()->viewport()->mapTo(&pane, pane.FolderTree()->visualItemRect(tripItem).center());
        // Both actions are offered, as in a real drag, so the modifier keys alone decide between
        // copy and move.
        QDropEvent event(QPointF(at), Qt::CopyAction | Qt::MoveAction, carried.get(), Qt::LeftButton, modifiers);
        // Straight to the pane's handler, as the drag's end delivers it.
        static_cast<QObject&>(pane).event(&event);
        EXPECT_TRUE(event.isAccepted());
    };
    // Row 0 is the folder, row 1 a.jpg and row 2 b.jpg. The copy leaves a.jpg in the root, so the
    // row numbers still hold for the second drop.
    drop(1, Qt::ControlModifier);
    EXPECT_TRUE(trip->FindFileByName(u"a.jpg"));
    EXPECT_TRUE(controller.GetRoot()->FindFileByName(u"a.jpg"));
    drop(2, Qt::NoModifier);
    EXPECT_TRUE(trip->FindFileByName(u"b.jpg"));
    EXPECT_FALSE(controller.GetRoot()->FindFileByName(u"b.jpg"));
    EXPECT_EQ(trip->GetFiles().size(), 2u);
    // Data without basket items is not taken for them.
    QMimeData other;
    other.setText(QStringLiteral("a.jpg"));
    EXPECT_FALSE(pane.DropBasketItems(&other, trip, false));
}

// Adds what a wizard needs: a scripted drive with a blank DVD+R, a controller whose basket holds
// a.jpg, and a prompt service that stands in for message boxes. A test changes the script before
// it makes its wizard.
class BurnWizard : public BurnPane {
protected:
    void SetUp() override
    {
        BurnPane::SetUp();
        script.drives = {BackendDrive{"/dev/sr0", kWritesDVDMinus | kWritesDVDPlus | kWritesDVDPlusDL, true, true}};
        script.speeds = {5540};
        script.disc.profile = 0x1B;
        script.disc.status = BackendDisc::kBlank;
        script.disc.freeBytes = 4'700'000'000;
        // Each wizard gets a back end of its own over the same script, so the test can read from
        // the script what the wizard did. The factory belongs to the class and refers to this
        // fixture, which is why TearDown clears it.
        CBurnWizardDialog::SetBackendFactory([this] { return std::make_unique<FakeBurnBackend>(script); });
        WriteFile(dir.path() / "a.jpg", "picture");
        controller.Initialize(&host, nullptr);
        CDirRefTable entries;
        entries.Add(data.Entry(dir.path() / "a.jpg"));
        controller.AddEntries(controller.GetRoot(), entries);
    }
    void TearDown() override { CBurnWizardDialog::SetBackendFactory({}); }

    // The controller asks its host for the data manager when it needs one, so a test can exchange
    // the pointer in the middle. A request for a basket file is answered as a cancelled dialog.
    struct Host final : IBurnControllerHost {
        IEntryDataManager* data = nullptr;
        IEntryDataManager* GetDataManager() override { return data; }
        bool BrowseForBasketFile(bool, std::u16string&) override { return false; }
    } host;
    FakeBurnScript script;
    // Declared after the host and the script and so destroyed before them; the controller keeps
    // the address of the host from Initialize.
    CBurnController controller;
    CScriptedPromptService prompts;
    CScopedPromptService scoped{&prompts};
};

TEST_F(BurnWizard, RunsToTheFinishPageWithEachResult)
{
    // The answers are those the user gives to the wizard's questions, and their number is also the
    // number of questions expected. The two DVD+R runs need none.
    struct Case {
        const char* what;
        int profile;
        bool cancelDuringWrite;
        std::vector<int> answers;
        int result;
    } cases[] = {
        {"written", 0x1B, false, {}, kBurnSucceeded},
        {"cancel mid-write", 0x1B, true, {}, kBurnCancelled},
        {"a dual-layer disc, then gives up", 0x2B, false, {IDCANCEL}, kBurnCancelled},
    };
    for (const Case& c : cases) {
        script.disc.profile = c.profile;
        // The script lives through the whole loop, so what one wizard wrote is removed before the
        // next one starts.
        script.written.clear();
        // Stands in front of the fixture's service for this case, so the questions are counted
        // from zero each time.
        CScriptedPromptService local;
        CScopedPromptService scope(&local);
        for (int answer : c.answers)
            local.QueueAnswer(answer);
        CBurnWizardDialog wizard(controller);
        wizard.show();
        // The drive's two kinds and the disc image file.
        ASSERT_EQ(wizard.WriterBox()->count(), 3) << c.what;
        // The first item is the drive's plain DVD kind. The dual-layer disc of the third case does
        // not fit it, so the wizard asks for another disc, and the answer Cancel ends the run.
        wizard.WriterBox()->setCurrentIndex(0);
        if (c.cancelDuringWrite)
            script.duringWrite = [&wizard] { wizard.CancelRun(); };
        else
            script.duringWrite = nullptr;
        // StartBurn answers whether the run could begin; the writing itself goes on elsewhere. The
        // result is settled only after WaitForRun. A cancelled run ends on the finish page as
        // well.
        ASSERT_TRUE(wizard.StartBurn()) << c.what;
        wizard.WaitForRun();
        EXPECT_EQ(wizard.GetResult(), c.result) << c.what;
        EXPECT_EQ(wizard.CurrentPage(), 2) << c.what;
        EXPECT_EQ(local.Questions().size(), c.answers.size()) << c.what << " " << (local.Questions().empty() ? std::string() : Utf16ToUtf8(local.Questions()[0].text));
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.jpg")) << c.what;
    }
}

// Without the disc back end's module the wizard says which file it could not open and lists no
// writer; with it, the system's writers are asked for.
TEST_F(BurnWizard, AMissingDiscModuleIsNamedAndNoWriterIsListed)
{
    // A library stays mapped once an earlier test in the same process has loaded it. This notes
    // the state at the start, so the check for an unloaded library is dropped when it could not
    // tell anything.
    const bool opened = IsMapped(kLibBurnModuleName);
    // Without a factory the wizard uses the real back end, which opens the module named next. The
    // scripted one would not need the module at all.
    CBurnWizardDialog::SetBackendFactory({});
    SetLibBurnModule((dir.path() / "missing.so").u16string());
    {
        CScriptedPromptService local;
        CScopedPromptService scope(&local);
        local.QueueAnswer(IDOK);
        CBurnWizardDialog wizard(controller);
        ASSERT_EQ(local.Questions().size(), 1u);
        EXPECT_NE(Utf16ToUtf8(local.Questions()[0].text).find("missing.so"), std::string::npos)
            << Utf16ToUtf8(local.Questions()[0].text);
        // With no writer listed and the module missing there is no target, so the run is refused
        // before it starts.
        EXPECT_FALSE(wizard.StartBurn());
        EXPECT_TRUE(opened || !IsMapped("libburn")) << "the disc libraries are loaded without the module";
    }
    SetLibBurnModule(orquil::text::Utf8ToUtf16(ORQUIL_BURN_DISC_MODULE));
    {
        CScriptedPromptService local;
        CScopedPromptService scope(&local);
        CBurnWizardDialog wizard(controller);
        EXPECT_TRUE(local.Questions().empty());
        EXPECT_TRUE(IsMapped("libburn"));
    }
    // An empty name puts the module's default back for the tests that follow, as the setting is
    // shared by the whole program.
    SetLibBurnModule({});
}

// With no drive the wizard still writes the basket: into an ISO 9660 / Joliet image file that
// xorriso lists, replacing the chosen file only once whole.
TEST_F(BurnWizard, WithoutADriveTheBasketGoesIntoADiscImageFile)
{
    if (!HaveProgram("/usr/bin/xorriso"))
        GTEST_SKIP() << "xorriso is not installed";
    // Done before the wizard is made, so its list of writers holds nothing but the image file.
    script.drives.clear();
    SetLibBurnModule(orquil::text::Utf8ToUtf16(ORQUIL_BURN_DISC_MODULE));
    const std::filesystem::path images = dir.path() / "images";
    std::filesystem::create_directories(images);
    // The older file has the name that the last case writes to. The refused cases must leave it as
    // it is, and the good one must replace it.
    WriteFile(images / "Summer.iso", "an older image");
    std::filesystem::create_directories(images / "folder.iso");
    // The cases run in order, with the one that writes at the end, so the older image can still be
    // checked after each of the others.
    struct Case {
        const char* what;
        std::optional<std::filesystem::path> chosen; ///< none: the user cancels the file dialog
        bool written;
        std::size_t messages;
    } cases[] = {
        {"cancelled", std::nullopt, false, 0},
        {"a folder that does not exist", images / "missing" / "x.iso", false, 1},
        {"a folder in place of a file", images / "folder.iso", false, 1},
        {"the file, its extension added", images / "Summer", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedPromptService local;
        CScopedPromptService scope(&local);
        // One answer is ready for the message of a refused path. The cancelled dialog and the good
        // case leave it unused.
        local.QueueAnswer(IDOK);
        CBurnWizardDialog::SetImageFileChooser(
            [&c](QWidget*, const std::u16string& suggested, std::u16string& path) {
                EXPECT_NE(Utf16ToUtf8(suggested).find(".iso"), std::string::npos);
                if (!c.chosen)
                    return false;
                path = c.chosen->u16string();
                return true;
            });
        CBurnWizardDialog wizard(controller);
        ASSERT_EQ(wizard.WriterBox()->count(), 1);
        EXPECT_NE(wizard.WriterBox()->itemText(0).toStdString().find("Disc image file"), std::string::npos);
        // An image file is written once and is not a disc to be opened, so both controls are
        // switched off while it is the chosen target.
        EXPECT_FALSE(wizard.CopiesBox()->isEnabled());
        EXPECT_FALSE(wizard.OptionOpen()->isEnabled());
        wizard.LabelEdit()->setText(QStringLiteral("Summer"));
        if (!c.written) {
            EXPECT_FALSE(wizard.StartBurn());
            EXPECT_EQ(local.Questions().size(), c.messages);
            EXPECT_EQ(ReadFile(images / "Summer.iso"), "an older image");
            continue;
        }
        ASSERT_TRUE(wizard.StartBurn());
        wizard.WaitForRun();
        EXPECT_EQ(wizard.GetResult(), kBurnSucceeded);
        // The user typed "Summer" without an extension, and the run added ".iso". The path
        // reported is the final one, not a name used during the writing.
        EXPECT_EQ(wizard.ImageFile(), (images / "Summer.iso").u16string());
        EXPECT_TRUE(local.Questions().empty());
    }
    CBurnWizardDialog::SetImageFileChooser({});
    SetLibBurnModule({});
    // Only the image is left in the folder: no private file of the run.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(images))
        names.push_back(entry.path().filename().string());
    // Directory order is not fixed, so the names are sorted. Capital letters come before small
    // ones in this order, which puts Summer.iso first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Summer.iso", "folder.iso"}));
    int status = -1;
    // A program from outside reads the image back, so the check does not rest on the code that
    // wrote it. It lists the files only, and the basket's photo has to stand at the top.
    const std::string listing =
        RunProgram({"/usr/bin/xorriso", "-indev", (images / "Summer.iso").string(), "-find", "/", "-type", "f"}, &status);
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("'/a.jpg'"), std::string::npos) << listing;
}

TEST_F(BurnWizard, TheChosenOptionsAreKeptForTheNextWizard)
{
    // Chosen before the wizard is made, so it opens with the DVD item of the drive and not with
    // the image file, for which the option to open the disc is switched off.
    controller.SetOutputMedia(kMediaDVD);
    {
        CBurnWizardDialog wizard(controller);
        EXPECT_FALSE(wizard.OptionOpen()->isChecked());
        // Checking the box does not store anything by itself in this test's view: the setting is
        // looked at after a run has been started and finished with it.
        wizard.OptionOpen()->setChecked(true);
        ASSERT_TRUE(wizard.StartBurn());
        wizard.WaitForRun();
        ASSERT_EQ(wizard.GetResult(), kBurnSucceeded);
        EXPECT_TRUE(wizard.OpenWrittenDisc());
    }
    CBurnWizardDialog next(controller);
    EXPECT_TRUE(next.OptionOpen()->isChecked());
    EXPECT_FALSE(next.OptionDelete()->isChecked());
    // Kept directly under the program's key (bit 1 opens the disc).
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    // Only the first option is on, so the stored number is 1. The default of -1 would show that
    // nothing was written.
    EXPECT_EQ(settings.ReadInt(u"BurnBasketWizardOptions", -1), 1);
    settings.Close();
}

// Opening the wizard builds the table of command names, as an executed frame command does.
TEST_F(BurnWizard, OpeningTheWizardBuildsTheCommandNames)
{
    // The tracker may be left over from an earlier test. Releasing it first makes sure that the
    // table found below was built by this wizard.
    ReleaseUsageTracker();
    CBurnBasketPane pane(nullptr, &data);
    bool closed = false;
    // Burn runs the wizard as a modal dialog and does not return before it closes. The closing is
    // therefore queued beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&closed] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            modal->reject();
            closed = true;
        }
    });
    // A wizard closed without a burn gives 0. The flag checked next shows that a dialog really was
    // open, so the 0 does not come from Burn having given up earlier.
    EXPECT_EQ(pane.Controller().Burn(), 0);
    EXPECT_TRUE(closed);
    ASSERT_NE(GetUsageTracker(), nullptr);
    EXPECT_EQ(GetUsageTracker()->GetCount(), 536u);
    ReleaseUsageTracker();
}

TEST_F(BurnWizard, TheWriterPageListsTheDiscsSpeeds)
{
    script.speeds = {5540, 11080, 22160};
    CBurnWizardDialog wizard(controller);
    wizard.StartProbe();
    // The disc is read in the background, and the box is filled when the answer arrives through
    // the event loop.
    Pump([&] { return !wizard.IsProbing(); });
    // One entry stands in front of the disc's three speeds, so they begin at index 1 with 4.0x.
    // Index 2 is therefore 11080 KB/s, and that number must reach the drive in the end.
    ASSERT_EQ(wizard.SpeedBox()->count(), 4);
    EXPECT_EQ(wizard.SpeedBox()->itemText(1), QStringLiteral("4.0x"));
    EXPECT_EQ(wizard.SpeedBox()->itemText(3), QStringLiteral("16.0x"));
    wizard.SpeedBox()->setCurrentIndex(2);
    ASSERT_TRUE(wizard.StartBurn());
    wizard.WaitForRun();
    EXPECT_EQ(wizard.GetResult(), kBurnSucceeded);
    ASSERT_FALSE(script.speedsSet.empty());
    EXPECT_EQ(script.speedsSet.back(), 11080u);
}

TEST_F(BurnWizard, TheWriterPageShowsTheBasketsSizeAndWhatTheDiscOffers)
{
    // What the page says about the disc after probing. A blank disc also tells its free space,
    // formatted by the same function the program uses, so the text fits the language.
    const struct {
        BackendDisc::Status status;
        QString shown;
    } cases[] = {
        {BackendDisc::kBlank, QStringLiteral("blank, %1 free").arg(QString::fromStdU16String(FormatFileSizeShort(nullptr, 4'700'000'000)))},
        {BackendDisc::kEmpty, QStringLiteral("none in the writer")},
        {BackendDisc::kFull, QStringLiteral("not blank")},
    };
    for (const auto& c : cases) {
        script.disc.status = c.status;
        CBurnWizardDialog wizard(controller);
        ASSERT_NE(wizard.BasketSizeText(), nullptr);
        // Only the end of the text is compared, which leaves the wording in front of the size
        // free. The size is the basket's own usage and is there before any disc has been read.
        EXPECT_TRUE(wizard.BasketSizeText()->text().endsWith(QString::fromStdU16String(
            FormatFileSizeShort(nullptr, static_cast<std::uint64_t>(controller.GetUsedBytes())))))
            << wizard.BasketSizeText()->text().toStdString();
        wizard.StartProbe();
        Pump([&] { return !wizard.IsProbing(); });
        EXPECT_TRUE(wizard.DiscText()->text().endsWith(c.shown)) << c.status << ": " << wizard.DiscText()->text().toStdString();
    }
}

TEST_F(BurnWizard, OptionsAndTheLabelFollowTheirRules)
{
    CBurnWizardDialog wizard(controller);
    wizard.OptionOpen()->setChecked(true);
    EXPECT_TRUE(wizard.OptionDelete()->isEnabled());
    wizard.OptionDelete()->setChecked(true);
    // A second copy switches off both options, and the one for deleting also loses its tick. A box
    // that stayed ticked while disabled would still be read as a yes.
    wizard.CopiesBox()->setValue(2);
    EXPECT_FALSE(wizard.OptionDelete()->isEnabled());
    EXPECT_FALSE(wizard.OptionDelete()->isChecked());
    EXPECT_FALSE(wizard.OptionOpen()->isEnabled());

    // Widens the field first, so that 17 characters are sure to get into it. The check of the
    // length then has to come from StartBurn, which tells the user once and stays on the first
    // page.
    wizard.LabelEdit()->setMaxLength(40);
    wizard.LabelEdit()->setText(QString(17, QLatin1Char('L')));
    EXPECT_FALSE(wizard.StartBurn());
    EXPECT_EQ(wizard.CurrentPage(), 0);
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

namespace {
// The callback is a lambda without captures, so it cannot reach a local counter and counts here.
// The test sets it to 0 before use.
int g_deletedBroadcasts = 0;
}

TEST_F(BurnWizard, BurntSourcesGoThroughTheProgramsDeleteSoEveryWindowHearsOfIt)
{
    // The program's data manager, which tells the windows of what its file operations delete.
    DataManagerAppCallbacks callbacks{};
    callbacks.BroadcastEntriesDeleted = [](CDirRefTable* entries) {
        if (entries)
            g_deletedBroadcasts += entries->GetCount();
    };
    // The program's callbacks are shared and this structure is a local one. They are taken away
    // again below, before it goes out of scope.
    SetDataManagerAppCallbacks(&callbacks);
    g_deletedBroadcasts = 0;
    CDataManager manager((dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
    manager.SetCatalogCreator([](const std::u16string&) { return 513; });
    manager.InitRootsAndOnline();
    host.data = &manager;
    // Sends the trash folder into the temporary directory, so the test neither fills nor depends
    // on the user's own.
    ScopedEnv dataHome("XDG_DATA_HOME", (dir.path() / "data-home").string());
    const std::filesystem::path disc = dir.path() / "disc";
    std::filesystem::create_directories(disc);
    // A folder plays the part of the written disc and holds the same content as the source. The
    // sources are deleted only after the copy could be read back, so this file has to match a.jpg.
    WriteFile(disc / "a.jpg", "picture");

    CBurnWizardDialog wizard(controller);
    wizard.show();
    wizard.WriterBox()->setCurrentIndex(0);
    wizard.OptionOpen()->setChecked(true);
    // Deletion depends on opening the disc: the first box is ticked so that the second can be
    // used.
    wizard.OptionDelete()->setChecked(true);
    wizard.SetReadBack(MakeFolderReadBack(orquil::text::Utf8ToUtf16(disc.string())));
    ASSERT_TRUE(wizard.StartBurn());
    wizard.WaitForRun();
    // The manager is a local object and ends with this test, while the controller belongs to the
    // fixture. The host is pointed back before that, so the controller cannot ask for it later.
    host.data = &data;
    SetDataManagerAppCallbacks(nullptr);
    EXPECT_EQ(wizard.GetResult(), kBurnSucceeded);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.jpg"));
    // The file was moved to the trash with its content and not erased. One entry was reported as
    // deleted, so the windows hear of it exactly once.
    EXPECT_EQ(ReadFile(dir.path() / "data-home" / "Trash" / "files" / "a.jpg"), "picture");
    EXPECT_EQ(g_deletedBroadcasts, 1);
}

TEST_F(BurnPane, CutAndPasteMoveItemsThroughTheClipboard)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    WriteFile(dir.path() / "a.jpg", "a");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    controller.AddEntries(controller.GetRoot(), entries);
    ASSERT_EQ(RowCount(pane), 2);
    SelectRow(pane, 1);
    // 3 makes a copy and 2 a cut. Row 0 is the folder, so row 1 is the photo in both rounds.
    pane.CopySelection(3);
    controller.ShowFolder(trip);
    pane.Paste();
    EXPECT_TRUE(trip->FindFileByName(u"a.jpg"));
    EXPECT_EQ(controller.GetRoot()->GetFiles().size(), 1u);

    controller.ShowFolder(controller.GetRoot());
    SelectRow(pane, 1);
    pane.CopySelection(2);
    controller.ShowFolder(trip);
    pane.Paste();
    // The cut file meets the copy pasted before. It is not dropped and does not replace the other
    // one, but gets the name a_1.jpg.
    EXPECT_TRUE(controller.GetRoot()->GetFiles().empty());
    EXPECT_EQ(trip->GetFiles().size(), 2u);
    EXPECT_TRUE(trip->FindFileByName(u"a_1.jpg"));
    // A cut goes once.
    pane.Paste();
    EXPECT_EQ(trip->GetFiles().size(), 2u);
}

TEST_F(BurnPane, ACutFolderPastedIntoItselfOrBelowItselfIsRefusedInWords)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    CBurnFolder* day = controller.CreateFolder(trip, u"Day 1");
    CBurnFolder* other = controller.CreateFolder(controller.GetRoot(), u"Other");
    // The order matters: the two refusals leave the folder where it is, and the last case moves it
    // for good.
    const struct {
        CBurnFolder* target;
        bool refused;
    } cases[] = {{trip, true}, {day, true}, {other, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.target->GetName()));
        controller.ShowFolder(trip);
        // The second argument asks for the folder shown in the tree and not for the selected rows
        // of the list. That is why Trip is shown before the cut and the target after it.
        pane.CopySelection(2, true);
        ASSERT_TRUE(pane.IsCutGreyed(trip));
        controller.ShowFolder(c.target);
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        pane.Paste();
        if (c.refused) {
            ASSERT_EQ(prompts.Questions().size(), 1u);
            EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(625));
            // Pasting a folder into its own branch would cut that branch off the tree, so the
            // folder must still have the root as its parent.
            EXPECT_EQ(trip->GetParentFolder(), controller.GetRoot());
            // The cut is still there for a paste elsewhere.
            EXPECT_TRUE(pane.IsCutGreyed(trip));
        } else {
            EXPECT_TRUE(prompts.Questions().empty());
            EXPECT_EQ(trip->GetParentFolder(), other);
        }
    }
}

TEST_F(BurnPane, TheFramesBasketPaneHoldsTheBurnBasket)
{
    InstallBurnBasket();
    auto bar = std::make_unique<CBurnBasketBar>();
    // The bar took the factory when it was made. Clearing the shared one now keeps later bars free
    // of it and does not hinder this bar from making its content.
    CBurnBasketBar::SetContentFactory({});
    ASSERT_TRUE(bar->GetContent());
    auto* pane = static_cast<CBurnBasketPane*>(bar->findChild<QWidget*>(QStringLiteral("burnBasketPane")));
    ASSERT_TRUE(pane);
    WriteFile(dir.path() / "a.jpg", "a");
    const DirEntryRefCountPtr disk = data.Entry(dir.path() / "a.jpg");
    // The pane made inside the bar has no frame and so no data manager; the entry comes as is.
    bar->Put(disk);
    EXPECT_TRUE(bar->Contains(disk));
    EXPECT_EQ(pane->FileListWindow()->GetItemCount(), 1);
    pane->FileListWindow()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(bar->CanRemove());
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    // The basket has an unsaved change, so closing asks. Cancel stops the closing, and
    // AskSaveOnClose then answers false.
    prompts.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(bar->AskSaveOnClose());
    bar->RemoveSelected();
    EXPECT_FALSE(bar->Contains(disk));
    // An empty basket has nothing worth saving, so the second close passes without a question and
    // the count stays at 1.
    EXPECT_TRUE(bar->AskSaveOnClose());
    EXPECT_EQ(prompts.Questions().size(), 1u);

    // A writer that goes away takes exactly its own items.
    std::vector<BurnDrive> drives = {Drive(0, "/dev/sr0", kWritesCD | kWritesCDRW), Drive(1, "/dev/sr1", kWritesBDR)};
    // The source looks at the variable each time it is asked, so the new value assigned below is
    // what the next message finds.
    CBurnBasketPane::SetDriveSource([&] { return drives; });
    // The messages go to the bar's window handle, and a bar that was never shown may not have one
    // yet.
    if (!bar->GetSafeHwnd())
        bar->CreateHandle();
    SendMessageW(bar->GetSafeHwnd(), 0x0400 + 1, 0, 0);
    EXPECT_EQ(pane->MediaBox()->count(), 2);
    // Item 1 is the Blu-ray item of /dev/sr1. When /dev/sr0 goes, this item moves to place 0 and
    // keeps its capacity, and nothing of the other drive stays in the box.
    pane->MediaBox()->setCurrentIndex(1);
    drives = {Drive(0, "/dev/sr1", kWritesBDR)};
    SendMessageW(bar->GetSafeHwnd(), 0x0400 + 2, 0, 0);
    CBurnBasketPane::SetDriveSource({});
    ASSERT_EQ(pane->MediaBox()->count(), 1);
    EXPECT_EQ(pane->MediaBox()->itemText(0), QStringLiteral("/dev/sr1: [BD-R]"));
    EXPECT_DOUBLE_EQ(pane->Gauge()->GetCapacity(), 25'025'314'816.0);

    // The frame's notices reach the basket through its bar.
    UpdateType rebrowsed(UpdateCode::ScopeRebrowsed);
    EXPECT_TRUE(bar->Update(nullptr, &rebrowsed));
    UpdateType other(UpdateCode::SearchEnded);
    // The answer tells the sender whether the notice was taken up. One that does not concern the
    // basket has to come back as false.
    EXPECT_FALSE(bar->Update(nullptr, &other));
}

// Up, with the basket focused, climbs the basket's own folders and stops at its top.
TEST_F(BurnPane, UpInTheBasketClimbsItsFoldersToTheTop)
{
    InstallBurnBasket();
    auto bar = std::make_unique<CBurnBasketBar>();
    CBurnBasketBar::SetContentFactory({});
    EXPECT_FALSE(bar->CanGoUp()) << "no content yet: nothing to climb";
    ASSERT_TRUE(bar->GetContent());
    auto* pane = static_cast<CBurnBasketPane*>(bar->findChild<QWidget*>(QStringLiteral("burnBasketPane")));
    ASSERT_TRUE(pane);
    CBurnController& controller = pane->Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    CBurnFolder* day = controller.CreateFolder(trip, u"Day 1");
    controller.ShowFolder(day);
    const CBurnFolder* expected[] = {trip, controller.GetRoot()};
    // Starts two levels down and expects Trip and then the root. Asking before each step also
    // shows that CanGoUp follows the folder just reached.
    for (const CBurnFolder* next : expected) {
        ASSERT_TRUE(bar->CanGoUp());
        bar->GoUp();
        EXPECT_EQ(controller.GetCurrentFolder(), next);
    }
    EXPECT_FALSE(bar->CanGoUp()) << "the top has nothing above it";
    // Going up at the top is allowed and changes nothing, so a caller need not ask first.
    bar->GoUp();
    EXPECT_EQ(controller.GetCurrentFolder(), controller.GetRoot());
}

TEST_F(BurnPane, SelectTaggedSelectsOnlyTheBasketsTaggedItems)
{
    InstallBurnBasket();
    auto bar = std::make_unique<CBurnBasketBar>();
    CBurnBasketBar::SetContentFactory({});
    ASSERT_TRUE(bar->GetContent());
    auto* pane = static_cast<CBurnBasketPane*>(bar->findChild<QWidget*>(QStringLiteral("burnBasketPane")));
    ASSERT_TRUE(pane);
    WriteFile(dir.path() / "a.jpg", "a");
    WriteFile(dir.path() / "b.jpg", "b");
    // b.jpg's record carries the tag.
    AssetRecord record;
    // The tag is part of the catalogue record and not of the file, so b.jpg needs an entry with an
    // asset of its own. a.jpg comes from the plain disk data.
    record.TAGGED = kTriYes;
    DirEntryRefCountPtr tagged;
    tagged.AttachNew(new FakeDiskEntry(Utf8ToUtf16((dir.path() / "b.jpg").string()), 900, true,
                                       std::make_shared<CAsset>(record, DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                                nullptr, false)));
    bar->Put(data.Entry(dir.path() / "a.jpg"));
    bar->Put(tagged);
    CFileListCtrl* list = pane->FileListWindow();
    ASSERT_EQ(list->GetItemCount(), 2);
    // Finds a row by the start of its text, so it makes no difference whether the list sorts the
    // rows or hides their extensions.
    const auto rowOf = [&](const char* stem) {
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (RowText(*pane, row).startsWith(QString::fromLatin1(stem)))
                return row;
        return -1;
    };
    ASSERT_GE(rowOf("a"), 0);
    ASSERT_GE(rowOf("b"), 0);
    // An untagged row is selected beforehand. That shows that SelectTagged replaces the selection
    // instead of adding to it.
    list->SetItemState(rowOf("a"), LVIS_SELECTED, LVIS_SELECTED);
    bar->SelectTagged();
    EXPECT_NE(list->GetItemState(rowOf("b"), LVIS_SELECTED) & LVIS_SELECTED, 0u);
    EXPECT_EQ(list->GetItemState(rowOf("a"), LVIS_SELECTED) & LVIS_SELECTED, 0u);
}

// A frame's basket makes its pane when the bar first shows or something is put in it; until
// then it answers as the empty basket it is.
TEST_F(BurnPane, TheBasketsPaneIsMadeWhenTheBarFirstShowsOrTakesAnEntry)
{
    InstallBurnBasket();
    // The three bars are made while the factory is set and are used in three ways: one is only
    // asked for its content at the end, one is given an entry, and one is shown in a window.
    auto unused = std::make_unique<CBurnBasketBar>();
    auto used = std::make_unique<CBurnBasketBar>();
    QMainWindow window;
    auto shown = std::make_unique<CBurnBasketBar>();
    CBurnBasketBar::SetContentFactory({});
    WriteFile(dir.path() / "a.jpg", "a");
    const DirEntryRefCountPtr disk = data.Entry(dir.path() / "a.jpg");
    UpdateType rebrowsed(UpdateCode::ScopeRebrowsed);
    // Questions and removals must not bring the pane into being. They answer as for an empty
    // basket: nothing is contained, there is nothing to remove, and closing is allowed.
    for (CBurnBasketBar* bar : {unused.get(), used.get(), shown.get()}) {
        EXPECT_FALSE(bar->Contains(disk));
        EXPECT_FALSE(bar->CanRemove());
        bar->Remove(disk);
        bar->RemoveSelected();
        EXPECT_TRUE(bar->AskSaveOnClose());
        EXPECT_FALSE(bar->Update(nullptr, &rebrowsed));
        EXPECT_FALSE(bar->HasContent());
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("burnBasketPane")), nullptr);
    }

    used->Put(disk);
    EXPECT_TRUE(used->HasContent());
    EXPECT_TRUE(used->Contains(disk));
    // The bar can hold entries itself while it has no pane. Here the entry went into the pane's
    // basket, so it must not be counted in both places.
    EXPECT_TRUE(used->GetEntries().empty()) << "the entry is in the pane's basket";
    auto* pane = static_cast<CBurnBasketPane*>(used->findChild<QWidget*>(QStringLiteral("burnBasketPane")));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->FileListWindow()->GetItemCount(), 1);

    ASSERT_TRUE(shown->Create(&window, Qt::BottomDockWidgetArea));
    window.show();
    shown->show();
    EXPECT_TRUE(shown->HasContent());
    QWidget* shownPane = shown->findChild<QWidget*>(QStringLiteral("burnBasketPane"));
    ASSERT_TRUE(shownPane);
    // The pane is made when the bar is shown but becomes visible only once the window's events
    // have run, so the test waits for it.
    EXPECT_TRUE(PumpUntil([&] { return shownPane->isVisible(); }));

    EXPECT_FALSE(unused->HasContent());
    ASSERT_NE(unused->GetContent(), nullptr) << "asking for the content makes it";
    EXPECT_TRUE(unused->HasContent());
}

// Choice gives 1 for the full erase and 0 for the quick one, the same numbers the engine's Erase
// takes. The text below the buttons follows the button chosen.
TEST_F(BurnWizard, TheEraseQuestionRecordsTheWayChosen)
{
    {
        // OK without touching the choices erases the whole disc.
        CBurnEraseDiscDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Erase Disc"));
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("eraseFull"))->isChecked());
        EXPECT_EQ(dialog.Description(), Text(168));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Choice(), 1);
    }
    {
        CBurnEraseDiscDlg dialog;
        auto* quick = dialog.findChild<QRadioButton*>(QStringLiteral("eraseQuick"));
        auto* full = dialog.findChild<QRadioButton*>(QStringLiteral("eraseFull"));
        // Goes back and forth before accepting, so the answer has to come from the last button
        // pressed and not from the first.
        quick->click();
        EXPECT_EQ(dialog.Description(), Text(169));
        full->click();
        EXPECT_EQ(dialog.Description(), Text(168));
        quick->click();
        dialog.accept();
        EXPECT_EQ(dialog.Choice(), 0);
    }
    {
        // After a rejection only the result is checked. The caller has to look at it before it
        // uses the choice, as the full erase is chosen from the start.
        CBurnEraseDiscDlg dialog;
        dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST_F(BurnPane, TheOptionsDialogTurnsTheCatalogueCopyOnUnlessTheRootHoldsCatalog)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    WriteFile(dir.path() / "a.jpg", "a");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    controller.AddEntries(controller.GetRoot(), entries);
    // A folder with this name in the root stands where the catalogue copy would go. Making it is
    // allowed as long as the copy is switched off.
    CBurnFolder* reserved = controller.CreateFolder(controller.GetRoot(), u"Catalog");
    ASSERT_TRUE(reserved);
    ASSERT_EQ(controller.GetModel()->GetIncludeCatalog(), 0);
    const double withoutCatalogue = pane.Gauge()->GetUsed();

    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    prompts.QueueAnswer(IDOK);
    int result = -1;
    // Starts as true, so a false afterwards was read from the dialog and shows that the observer
    // ran.
    bool wasChecked = true;
    pane.SetOptionsObserver([&](CBurnBasketOptionsDlg& dialog) {
        wasChecked = dialog.IncludeCatalogBox()->isChecked();
        dialog.IncludeCatalogBox()->click();
        dialog.accept();
        // Read directly after accept, because a refused setting leaves the dialog without the
        // accepted result. The same observer serves both runs, each time clicking the box from off
        // to on.
        result = dialog.result();
    });
    pane.ShowOptions();
    EXPECT_FALSE(wasChecked) << "the box shows the basket's setting";
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(prompts.Questions()[0].text), Text(115));
    EXPECT_NE(result, QDialog::Accepted) << "a refused setting keeps the dialog open";
    EXPECT_EQ(controller.GetModel()->GetIncludeCatalog(), 0) << "and the basket's flag goes back";
    // The refusal has to undo the flag and the usage together, or the gauge would count a
    // catalogue that is not written.
    EXPECT_DOUBLE_EQ(pane.Gauge()->GetUsed(), withoutCatalogue);

    // With the folder out of the way the same click is accepted. The gauge grows by 17,000 bytes
    // for the one photo, and no further question is asked.
    controller.RemoveFolder(reserved);
    pane.ShowOptions();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(controller.GetModel()->GetIncludeCatalog(), 1);
    EXPECT_DOUBLE_EQ(pane.Gauge()->GetUsed(), withoutCatalogue + 17'000) << "an uncatalogued file's share";
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(BurnPane, SortingByAColumnAndDraggingRowsSetTheOrderOnTheDisc)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* root = controller.GetRoot();
    controller.CreateFolder(root, u"Trip");
    const struct {
        const char* name;
        std::size_t bytes;
    } files[] = {{"c.jpg", 10}, {"a.jpg", 30}, {"d.jpg", 20}, {"b.jpg", 40}};
    // The files are added neither by name nor by size, so each order seen below was made by a
    // sort.
    CDirRefTable entries;
    for (const auto& file : files) {
        WriteFile(dir.path() / file.name, std::string(file.bytes, 'x'));
        entries.Add(data.Entry(dir.path() / file.name));
    }
    controller.AddEntries(root, entries);
    const auto shown = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < RowCount(pane); ++i)
            texts.push_back(RowText(pane, i).toStdString());
        return texts;
    };
    // The order in the folder is the order on the disc. It is compared apart from the rows shown,
    // because both have to change together.
    const auto onDisc = [&] {
        std::vector<std::string> names;
        for (const auto& file : root->GetFiles())
            names.push_back(orquil::text::Utf16ToUtf8(file->GetName()));
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(shown(), (Names{"Trip", "a.jpg", "b.jpg", "c.jpg", "d.jpg"})) << "folders first, then by name";
    EXPECT_EQ(onDisc(), (Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));

    // Sorting by the same column again turns the direction round, and a new column starts
    // ascending. The sizes are 10 for c, 20 for d, 30 for a and 40 for b.
    const struct {
        int column;
        Names files;
        bool descending;
    } sorts[] = {
        {1, {"c.jpg", "d.jpg", "a.jpg", "b.jpg"}, false},
        {1, {"b.jpg", "a.jpg", "d.jpg", "c.jpg"}, true},
        {0, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, false},
    };
    for (const auto& sort : sorts) {
        pane.SortBy(sort.column);
        EXPECT_EQ(pane.SortDescending(), sort.descending);
        EXPECT_EQ(onDisc(), sort.files) << sort.column;
        EXPECT_EQ(shown().front(), "Trip");
    }

    // The first two files dragged below the last keep their former order; the basket then has
    // an order of its own until the next sort.
    SelectRow(pane, 1);
    SelectRow(pane, 2);
    pane.MoveSelectedRowsBefore(-1);
    EXPECT_EQ(onDisc(), (Names{"c.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(shown(), (Names{"Trip", "c.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(controller.GetModel()->GetHasCustomSort(), 1);
    // The selection moves along with the rows: a.jpg now stands in row 3.
    EXPECT_TRUE(pane.FileList()->IsRowSelected(3));
    pane.FileListWindow()->DeselectAll();
    SelectRow(pane, 4);
    // Row 4 is b.jpg, and row 1 is the first file, so it goes to the front of the files but not
    // before the folder.
    pane.MoveSelectedRowsBefore(1);
    EXPECT_EQ(onDisc(), (Names{"b.jpg", "c.jpg", "d.jpg", "a.jpg"}));
    pane.SortBy(2);
    EXPECT_EQ(controller.GetModel()->GetHasCustomSort(), 0);
    EXPECT_EQ(onDisc(), (Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg"})) << "one folder: the names decide";

    // The list's menu sorts the same way.
    const auto choose = [&](std::initializer_list<UINT> path) {
        QMenu* menu = pane.ListMenu();
        QMenu* at = menu;
        for (UINT id : path)
            for (QAction* action : at->actions())
                if (action->text() == Text(id)) {
                    if (action->menu())
                        at = action->menu();
                    else
                        action->trigger();
                    break;
                }
        delete menu;
    };
    // The size column is already described by its title in the menu. The first choice sorts
    // ascending again, since the sort before was by another column.
    choose({11004, 10466});
    EXPECT_EQ(onDisc(), (Names{"c.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    choose({11004, 10416});
    EXPECT_EQ(onDisc(), (Names{"b.jpg", "a.jpg", "d.jpg", "c.jpg"}));
    pane.FileListWindow()->DeselectAll();
    // Makes an order by hand once more, so that the next command has something to undo. It has to
    // restore the last real sort with its direction, not just clear the mark.
    SelectRow(pane, 1);
    pane.MoveSelectedRowsBefore(-1);
    EXPECT_EQ(controller.GetModel()->GetHasCustomSort(), 1);
    choose({11004, 10417});
    EXPECT_EQ(controller.GetModel()->GetHasCustomSort(), 0);
    EXPECT_EQ(onDisc(), (Names{"b.jpg", "a.jpg", "d.jpg", "c.jpg"})) << "by size, largest first again";
}

TEST_F(BurnPane, ACutFolderIsGreyedAndAHeldDragExpandsAFolder)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    CBurnFolder* day = controller.CreateFolder(trip, u"Day 1");
    ASSERT_TRUE(day);
    QTreeWidgetItem* tripItem = pane.FolderTree()->topLevelItem(0)->child(0);
    ASSERT_TRUE(tripItem);

    // The timers are fired by hand.
    tripItem->setExpanded(false);
    // Holding a drag over a closed folder starts a timer of one second. The test calls the timer's
    // function itself, so it needs no waiting and does not depend on the speed of the machine.
    pane.DragHover(trip);
    EXPECT_TRUE(pane.HoverTimer()->isActive());
    EXPECT_EQ(pane.HoverTimer()->interval(), 1000);
    pane.DragHover(nullptr);
    EXPECT_FALSE(pane.HoverTimer()->isActive()) << "leaving the folder forgets it";
    pane.DragHover(trip);
    pane.OnHoverTimer();
    EXPECT_TRUE(tripItem->isExpanded());

    // Both buttons pressed during the drag turn the folder over at once, once per press.
    const struct {
        Qt::MouseButtons buttons;
        bool expanded;
    } presses[] = {
        {Qt::LeftButton, true},
        {Qt::LeftButton | Qt::RightButton, false},
        {Qt::LeftButton | Qt::RightButton, false},
        {Qt::LeftButton, false},
        {Qt::LeftButton | Qt::RightButton, true},
    };
    for (const auto& press : presses) {
        pane.DragButtons(press.buttons);
        EXPECT_EQ(tripItem->isExpanded(), press.expanded) << press.buttons.toInt();
    }
    // Ends the drag completely, so that no hovered folder or held button is left for the part
    // about the clipboard.
    pane.DragHover(nullptr);
    pane.DragButtons({});

    pane.FolderTree()->setCurrentItem(tripItem);
    pane.CopySelection(2, true);
    EXPECT_TRUE(pane.IsCutGreyed(trip));
    // Nothing tells the pane when another program takes the clipboard, so the timer looks at it
    // from time to time while a cut is greyed.
    EXPECT_TRUE(pane.CutTimer()->isActive());
    pane.OnCutTimer();
    EXPECT_TRUE(pane.IsCutGreyed(trip)) << "the clipboard still holds the cut";
    pane.CopySelection(3, true);
    EXPECT_FALSE(pane.IsCutGreyed(trip)) << "a copy is no cut";
    EXPECT_FALSE(pane.CutTimer()->isActive());

    pane.CopySelection(2, true);
    // Plain text replaces the basket data, as if another program had copied something. The next
    // look finds that, and both the grey and the timer end.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    pane.OnCutTimer();
    EXPECT_FALSE(pane.IsCutGreyed(trip)) << "the clipboard moved on";
    EXPECT_FALSE(pane.CutTimer()->isActive());
}

TEST_F(BurnPane, TheTreeAndItsBarsTakeTheColourScheme)
{
    // The scheme is set for the whole program, so the old one is kept and put back at the end.
    const int before = GetColorScheme();
    // A colour of the scheme holds red in its lowest byte and blue in its third, so the parts are
    // taken out one by one for the Qt colour.
    const auto entry = [](int index) {
        const COLORREF c = GetSchemeColor(index);
        return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
    };
    for (int scheme : {SchemeLight, SchemeMedium, SchemeDark}) {
        SetColorScheme(scheme);
        // The pane is made after the scheme was set, so the colours come from its construction and
        // not from a later change.
        CBurnBasketPane pane(nullptr, &data);
        CBurnController& controller = pane.Controller();
        CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
        pane.resize(500, 300);
        pane.show();
        QCoreApplication::processEvents();
        QTreeWidget* tree = pane.FolderTree();
        EXPECT_EQ(tree->palette().color(QPalette::Base), entry(6)) << scheme;
        EXPECT_EQ(tree->palette().color(QPalette::Text), entry(7)) << scheme;

        // Both views scroll with the program's bars; the corner between them is the scheme's.
        for (CBurnViewWrapper* wrapper : {pane.TreeWrapper(), pane.ListWrapper()}) {
            EXPECT_EQ(wrapper->View()->verticalScrollBar(), wrapper->VerticalBar());
            EXPECT_EQ(wrapper->View()->horizontalScrollBar(), wrapper->HorizontalBar());
            EXPECT_EQ(wrapper->VerticalBar()->property("controlId").toInt(), 59920);
            EXPECT_EQ(wrapper->HorizontalBar()->property("controlId").toInt(), 59920);
            EXPECT_EQ(wrapper->View()->cornerWidget(), wrapper->Corner());
            EXPECT_EQ(wrapper->Corner()->palette().color(QPalette::Window), entry(22)) << scheme;
        }

        // The selected folder of an unfocused tree on the quiet colour, the drop target on the
        // strong one, past the end of their text.
        const BurnTreeItemColours quiet = BurnTreeSelectionColours(false, false);
        EXPECT_EQ(quiet.text, entry(24));
        EXPECT_EQ(quiet.background, entry(30));
        // Either flag alone is enough for the strong colour. With both false the item stays on the
        // quiet one.
        EXPECT_EQ(BurnTreeSelectionColours(true, false).background, entry(28));
        EXPECT_EQ(BurnTreeSelectionColours(false, true).background, entry(28));
        QTreeWidgetItem* rootItem = tree->topLevelItem(0);
        QTreeWidgetItem* tripItem = rootItem->child(0);
        ASSERT_TRUE(tripItem);
        tree->setCurrentItem(rootItem);
        // Without the focus the selected root gets the quiet colour, while the hovered folder is
        // drawn as the drop target. Both kinds can therefore be seen in one picture.
        tree->clearFocus();
        pane.DragHover(trip);
        const QImage shot = tree->viewport()->grab().toImage();
        const auto pixel = [&](QTreeWidgetItem* item) {
            const QRect rect = tree->visualItemRect(item);
            // Looks two pixels before the right end of the row, where no text reaches. A row may
            // be wider than the picture, so the end of the picture is the limit.
            return QColor(shot.pixel(std::min(rect.right(), shot.width() - 1) - 2, rect.center().y()));
        };
        EXPECT_EQ(pixel(rootItem), entry(30)) << scheme;
        EXPECT_EQ(pixel(tripItem), entry(28)) << scheme;
        pane.DragHover(nullptr);
    }
    SetColorScheme(before);
}

TEST_F(BurnPane, TreeFoldersStandInNameOrderWithTheirPictures)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    // Small and capital letters are mixed and the order is wrong. A comparison by character codes
    // would put Home and Zoo first; the tree has to ignore case.
    for (const char16_t* name : {u"trip", u"Home", u"beach", u"Zoo"})
        controller.CreateFolder(controller.GetRoot(), name);
    QTreeWidgetItem* root = pane.FolderTree()->topLevelItem(0);
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->icon(0).isNull());
    std::vector<std::string> names;
    for (int i = 0; i < root->childCount(); ++i) {
        names.push_back(root->child(i)->text(0).toStdString());
        EXPECT_FALSE(root->child(i)->icon(0).isNull());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"beach", "Home", "trip", "Zoo"}));
}

TEST_F(BurnPane, RowsDraggedWithinTheListShowWhereTheyGo)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    controller.CreateFolder(controller.GetRoot(), u"Trip");
    CDirRefTable entries;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        WriteFile(dir.path() / name, name);
        entries.Add(data.Entry(dir.path() / name));
    }
    controller.AddEntries(controller.GetRoot(), entries);
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();
    CFileListCtrl* list = pane.FileListWindow();
    ASSERT_EQ(list->GetItemCount(), 3);
    const auto rectOf = [&](int row) {
        const RECT r = list->GetItemRect(row);
        // The right and bottom of the rectangle lie just outside it, while QRect is made from the
        // last points inside, so one is taken off each.
        return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    };
    const auto rowCentre = [&](int row) { return rectOf(row).center(); };
    const QPoint below(10, rectOf(2).bottom() + 20);

    // A drag shows an insertion line only if it moves the basket's own rows and is over a place
    // for files. Row 3 is one past the last and means the end; -1 means no line.
    const struct {
        const char* where;
        QPoint at;
        bool ownMove;
        int row;
    } cases[] = {
        {"a file row", rowCentre(2), true, 2},
        {"below the rows", below, true, 3},
        {"the folder row", rowCentre(0), true, -1},
        {"a copy or outside data", rowCentre(1), false, -1},
        {"outside the list", QPoint(-5, -5), true, -1},
    };
    for (const auto& c : cases) {
        pane.DragOverList(c.at, c.ownMove);
        EXPECT_EQ(pane.InsertionRow(), c.row) << c.where;
        EXPECT_EQ(!list->GetDropIndicator().empty(), c.row >= 0) << c.where;
    }
    // Put back over row 2 because the last case left no marker, and the part below needs one to
    // take away.
    pane.DragOverList(rowCentre(2), true);
    ASSERT_FALSE(list->GetDropIndicator().empty());
    // The line begins one pixel above the row's top edge, so it lies on the border between the two
    // rows.
    EXPECT_EQ(list->GetDropIndicator().front().top + 1, rectOf(2).top()) << "a line along the row's top";

    // Leaving the pane takes the marker away.
    QDragLeaveEvent leave;
    // The handler is not public in the pane, so the event goes through the QObject interface,
    // which delivers it directly and without a real drag.
    static_cast<QObject&>(pane).event(&leave);
    EXPECT_EQ(pane.InsertionRow(), -1);
    EXPECT_TRUE(list->GetDropIndicator().empty());
}

TEST_F(BurnPane, TheContextMenusCarryTheTreeAndListCommands)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* root = controller.GetRoot();
    CBurnFolder* trip = controller.CreateFolder(root, u"Trip");
    controller.CreateFolder(root, u"Home");
    WriteFile(dir.path() / "a.jpg", "a");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    controller.AddEntries(root, entries);
    // Triggers one command of a menu made for the purpose and then deletes the menu. The command
    // must be enabled, as triggering a disabled action would do nothing and show up only later.
    const auto trigger = [](QMenu* menu, UINT id) {
        for (QAction* action : menu->actions())
            if (action->text() == Text(id)) {
                EXPECT_TRUE(action->isEnabled()) << id;
                action->trigger();
                break;
            }
        delete menu;
    };
    // Gives false both for a disabled command and for one the menu does not hold, which is enough
    // for the places where it is used.
    const auto enabled = [](QMenu* menu, UINT id) {
        bool on = false;
        for (QAction* action : menu->actions())
            if (action->text() == Text(id))
                on = action->isEnabled();
        delete menu;
        return on;
    };

    EXPECT_FALSE(enabled(pane.TreeMenu(root), 3882)) << "the root stays";
    {
        // The root, a folder and the empty space below the folders each offer their own commands.
        const auto offered = [](QMenu* menu) {
            std::vector<QString> texts;
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    texts.push_back(action->text());
            delete menu;
            return texts;
        };
        // The root can take a new folder, a rename and the removal of its folders, but cannot be
        // removed. A subfolder can be removed but does not offer to clear the folders, and the
        // empty space offers only that.
        EXPECT_EQ(offered(pane.TreeMenu(root)), (std::vector<QString>{Text(3881), Text(3883), Text(11172)}));
        EXPECT_EQ(offered(pane.TreeMenu(trip)), (std::vector<QString>{Text(3881), Text(3882), Text(3883)}));
        EXPECT_EQ(offered(pane.TreeMenu(nullptr)), (std::vector<QString>{Text(11172)}));
    }
    trigger(pane.TreeMenu(trip), 3881);
    ASSERT_TRUE(trip->GetFirstSubfolder()) << "a new folder inside the folder";
    trigger(pane.TreeMenu(trip), 3882);
    EXPECT_FALSE(root->FindSubfolderByName(u"Trip"));
    // Clears the folders below the root and leaves its files alone. Once no folder is left, the
    // command is switched off.
    trigger(pane.TreeMenu(root), 11172);
    EXPECT_FALSE(root->GetFirstSubfolder()) << "every folder goes";
    EXPECT_EQ(root->GetFiles().size(), 1u) << "the root's files stay";
    EXPECT_FALSE(enabled(pane.TreeMenu(root), 11172));
    EXPECT_TRUE(pane.TreeMenu(nullptr)->isEmpty()) << "no folders: no menu over the empty space";

    trigger(pane.ListMenu(), 3881);
    ASSERT_EQ(RowCount(pane), 2) << "a new folder in the folder shown";
    // The new folder's row came up with its edit box open. It is closed without a new name, and
    // the row is then let go so that the next check meets an empty selection.
    pane.FileListWindow()->EndLabelEdit(nullptr);
    pane.FileListWindow()->DeselectAll();
    EXPECT_FALSE(enabled(pane.ListMenu(), 3882)) << "nothing selected";
    // Empties the whole basket, files included, unlike the tree's command. An empty basket then
    // has this command switched off.
    trigger(pane.ListMenu(), 11171);
    EXPECT_TRUE(controller.IsEmpty());
    EXPECT_EQ(RowCount(pane), 0);
    EXPECT_FALSE(enabled(pane.ListMenu(), 11171));
}

TEST_F(BurnPane, ActivatingAFolderRowShowsTheFolder)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    controller.ShowFolder(controller.GetRoot());
    ASSERT_EQ(RowCount(pane), 1);
    // The row has to be both focused and selected, as after a click, since activation works on the
    // current row.
    pane.FileListWindow()->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    pane.FileList()->ActivateItem();
    EXPECT_EQ(controller.GetCurrentFolder(), trip);
    // The tree has to follow the list, so that both sides show the same folder.
    EXPECT_EQ(pane.FolderTree()->currentItem()->text(0), QStringLiteral("Trip"));
}

TEST_F(BurnPane, ARefusedFolderNamePutsTheEditBoxBack)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();
    QTreeWidgetItem* item = pane.FolderTree()->topLevelItem(0)->child(0);
    ASSERT_TRUE(item);
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    // An empty name is refused without a word, a name with a colon is explained in one message. In
    // both cases the folder keeps its name and the edit box returns.
    const struct {
        const char* typed;
        std::size_t messages;
    } refused[] = {{"", 0}, {"a:b", 1}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = prompts.Questions().size();
        // Looks for the edit box afresh at each call, because the tree makes a new one for each
        // editing. A hidden one left from before does not count.
        const auto editor = [&] {
            auto* box = pane.FolderTree()->viewport()->findChild<QLineEdit*>();
            return box && box->isVisible() ? box : nullptr;
        };
        // Removes the box of the round before, so the one found at the end must have been opened
        // by this refusal. In the first round there is none, and deleting a null pointer does
        // nothing.
        delete editor();
        QCoreApplication::processEvents();
        item->setText(0, QString::fromUtf8(c.typed));
        EXPECT_EQ(trip->GetName(), u"Trip");
        EXPECT_EQ(item->text(0), QStringLiteral("Trip"));
        EXPECT_EQ(prompts.Questions().size() - before, c.messages);
        // The box is opened again from the event loop after the change of the text has been dealt
        // with, so it is not there at once.
        Pump([&] { return editor() != nullptr; });
        EXPECT_TRUE(editor()) << "the edit box is back";
    }
}

TEST_F(BurnPane, TheListsViewCommandsSwitchItsViewMode)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    controller.CreateFolder(controller.GetRoot(), u"Trip");
    WriteFile(dir.path() / "a.jpg", "a");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    controller.AddEntries(controller.GetRoot(), entries);
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.FileList()->GetViewMode(), 1) << "details at first";
    // Name, size and location, as the list started out.
    for (int column = 0; column < 3; ++column) {
        std::u16string title;
        ASSERT_TRUE(pane.FileList()->GetColumnTitle(column, title));
        EXPECT_EQ(QString::fromStdU16String(title), Text(10465 + static_cast<UINT>(column)));
    }
    std::u16string size, location, none;
    pane.FileList()->GetItemText(1, 1, size);
    pane.FileList()->GetItemText(1, 2, location);
    EXPECT_EQ(size, u"1 bytes");
    EXPECT_EQ(QString::fromStdU16String(location), QString::fromStdString(dir.path().string()));
    EXPECT_FALSE(pane.FileList()->GetItemText(0, 1, none)) << "a basket folder has no size";

    // Links each command to the mode number of the view. The order in the menu is that of the
    // commands, which is why details, mode 1, stands last among the six.
    const struct {
        UINT command;
        int mode;
    } commands[] = {{10405, 5}, {10406, 0}, {10407, 4}, {10408, 3}, {10409, 2}, {10410, 1}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        // Each change of view starts with a selected row, so switching is also tried while
        // something is selected.
        SelectRow(pane, 1);
        pane.ListCommand(c.command);
        EXPECT_EQ(pane.FileList()->GetViewMode(), c.mode);
        EXPECT_EQ(RowCount(pane), 2) << "the rows stay";
        EXPECT_EQ(RowText(pane, 1), QStringLiteral("a.jpg"));
        // Only the modes 0, 4 and 5 draw pictures; the other three show icons and text.
        EXPECT_EQ(pane.FileList()->ShowsThumbnails() != FALSE, c.mode == 0 || c.mode == 4 || c.mode == 5);
    }

    // The list's menu holds the six views, the one shown ticked, and switches by them.
    QMenu* menu = pane.ListMenu();
    QMenu* view = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == Text(21752))
            view = action->menu();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->actions().size(), 8) << "the six views, then the picker of what they show";
    // Index 5 is the sixth view, the one set by the last round of the loop. Index 1, triggered
    // below, is the command for mode 0.
    EXPECT_TRUE(view->actions().at(5)->isChecked()) << "details";
    EXPECT_EQ(view->actions().back()->text(), Text(10411));
    view->actions().at(1)->trigger();
    EXPECT_EQ(pane.FileList()->GetViewMode(), 0);
    delete menu;
    SIZE box{};
    pane.FileList()->GetThumbnailSize(box);
    EXPECT_EQ(box.cx, 80) << "the basket's fixed box";
    EXPECT_EQ(box.cy, 60);
}

TEST_F(BurnPane, TheListsPickersChooseColumnsTilesAndTheSortProperty)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CDirRefTable entries;
    for (const char* name : {"b.jpg", "a.jpg"}) {
        WriteFile(dir.path() / name, name);
        entries.Add(data.Entry(dir.path() / name));
    }
    controller.AddEntries(controller.GetRoot(), entries);
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();

    // Notes what each picker was asked for. The two variables after it let the test decide whether
    // the user confirms and which property is chosen.
    std::vector<int> asked;
    bool confirm = true;
    METADATA_TAG pick = 10;
    CBurnBasketPane::SetListPickers(
        {[&](CBurnFileListCtrl& list, int tilesMode, QWidget*) {
             asked.push_back(tilesMode);
             if (confirm && tilesMode < 0) {
                 // The options are shared, so they are changed through a guard that holds them
                 // locked. Fields 4 and 10 become the columns, 4 being the name.
                 auto guard = list.GetOptions().GetGuard();
                 guard.Lock()->SetColumns({{4, 1}, {10, 1}});
             }
             return confirm;
         },
         [&](IEntryDataManager*, METADATA_TAG& tag, QWidget*) {
             // The property is written even when the user cancels. The list must therefore go by
             // the return value and leave the tag unused in that case.
             tag = pick;
             return confirm;
         }});
    // Clears the pickers of the class at the end of the test, also when an assertion leaves it
    // early. Later panes would otherwise call functions that refer to locals long gone.
    struct Reset {
        ~Reset() { CBurnBasketPane::SetListPickers({}); }
    } reset;

    // What the view shows: columns in the details views, the field lines in thumbnails and tiles.
    const struct {
        UINT view;
        int tilesMode;
    } views[] = {{10410, -1}, {10409, -1}, {10406, 0}, {10407, 1}, {10405, -1}};
    for (const auto& v : views) {
        pane.ListCommand(v.view);
        asked.clear();
        pane.ListCommand(10411);
        EXPECT_EQ(asked, std::vector<int>{v.tilesMode}) << v.view;
    }
    pane.ListCommand(10410);
    EXPECT_EQ(pane.FileList()->GetColumnCount(), 2) << "the chosen columns are shown";
    EXPECT_EQ(pane.FileListWindow()->GetColumnCount(), 2);
    {
        // The Sort By menu offers the columns shown, under their titles.
        QMenu* menu = pane.ListMenu();
        const QList<QAction*> byColumn = menu->findChildren<QAction*>(QStringLiteral("sortByColumn"));
        // Gathers the titles the menu offers, to be compared with the columns shown in the same
        // order.
        std::vector<QString> titles;
        for (QAction* action : byColumn)
            titles.push_back(action->text());
        std::u16string name;
        ASSERT_TRUE(pane.FileList()->GetColumnTitle(0, name));
        // Field 10 has no name without a metadata handler: its number stands in.
        EXPECT_EQ(titles, (std::vector<QString>{QString::fromStdU16String(name), QStringLiteral("#10")}));
        ASSERT_EQ(byColumn.size(), 2);
        EXPECT_TRUE(byColumn[0]->isChecked());
        byColumn[1]->trigger();
        delete menu;
        EXPECT_EQ(pane.FileList()->GetSortTag(), 10);
        pane.SortBy(0);
    }

    // A cancelled sort picker changes nothing; a chosen property sorts the rows.
    confirm = false;
    pane.ListCommand(10414);
    // -1 means that no property was ever picked. The sort stays on field 4, the name.
    EXPECT_EQ(pane.PickedSortProperty(), -1);
    EXPECT_EQ(pane.FileList()->GetSortTag(), 4);
    confirm = true;
    pane.ListCommand(10414);
    EXPECT_EQ(pane.PickedSortProperty(), 10);
    EXPECT_EQ(pane.FileList()->GetSortTag(), 10);

    // Back to the name; the picked property stays in the Sort By menu and drops a custom order.
    pane.SortBy(0);
    EXPECT_EQ(pane.FileList()->GetSortTag(), 4);
    // Moves the first row to the end, which gives the basket an order of its own. The picked
    // property has to end that order when it is chosen from the menu.
    SelectRow(pane, 0);
    pane.MoveSelectedRowsBefore(-1);
    ASSERT_EQ(controller.GetModel()->GetHasCustomSort(), 1);
    QMenu* menu = pane.ListMenu();
    QAction* picked = menu->findChild<QAction*>(QStringLiteral("pickedSortProperty"));
    ASSERT_TRUE(picked);
    EXPECT_FALSE(picked->isChecked());
    picked->trigger();
    delete menu;
    EXPECT_EQ(pane.FileList()->GetSortTag(), 10);
    EXPECT_EQ(controller.GetModel()->GetHasCustomSort(), 0);

    // The header's menu reaches both pickers.
    QMenu* header = pane.HeaderMenu();
    std::vector<QString> texts;
    for (QAction* action : header->actions())
        texts.push_back(action->text());
    delete header;
    EXPECT_EQ(texts, (std::vector<QString>{Text(10411), Text(10414)}));
}

namespace {

/// A frame that records the selections it is told of.
class SelectionFrame final : public orquil::test::FakeBrowserFrame {
public:
    // Notes only how many entries were selected. The number of notes matters too, as each change
    // should be told once.
    void SelectionChanged(const CDirRefTable& selected, int, int) override { told.push_back(selected.GetCount()); }
    std::vector<int> told;
};

} // namespace

TEST_F(BurnPane, TheListsSelectionIsSummedAndToldToTheBrowser)
{
    // The list is built here without the pane around it, so the controller needs a host that gives
    // it the disk data.
    struct Host final : IBurnControllerHost {
        IEntryDataManager* data = nullptr;
        IEntryDataManager* GetDataManager() override { return data; }
        bool BrowseForBasketFile(bool, std::u16string&) override { return false; }
    } host;
    host.data = &data;
    CBurnController controller;
    controller.Initialize(&host, nullptr);
    controller.CreateFolder(controller.GetRoot(), u"Trip");
    CDirRefTable disk;
    for (const auto& [name, bytes] : {std::pair{"a.jpg", 300}, std::pair{"b.jpg", 40}}) {
        WriteFile(dir.path() / name, std::string(static_cast<std::size_t>(bytes), 'x'));
        disk.Add(data.Entry(dir.path() / name));
    }
    controller.AddEntries(controller.GetRoot(), disk);
    SelectionFrame frame;
    CBurnFileListCtrl list(controller, &frame, {});
    QWidget host_window;
    ASSERT_TRUE(list.Create(&host_window));
    list.GetList()->setGeometry(0, 0, 400, 300);
    host_window.resize(400, 300);
    host_window.show();
    CDirRefTable shown;
    controller.GetRoot()->GetEntries(shown);
    list.ShowFolder(controller.GetRoot(), shown);
    ASSERT_EQ(list.GetList()->GetItemCount(), 3);
    // The frame would otherwise take a folder that was merely opened for a choice of the user's
    // and show its details.
    EXPECT_TRUE(frame.told.empty()) << "showing a folder is no selection of the user's";

    host_window.activateWindow();
    list.GetList()->setFocus();
    // The focus may land on a view inside the list, so the test asks whether the list contains the
    // focused widget instead of comparing the two.
    Pump([&] { return list.GetList()->isAncestorOf(QApplication::focusWidget()); });
    ASSERT_TRUE(list.GetList()->isAncestorOf(QApplication::focusWidget()));
    // Row 0 is the folder, row 1 has 300 bytes and row 2 has 40. Rows 0 and 2 together give 40
    // bytes but a count of 2, so the count must not be taken from the sum's files.
    const struct {
        std::vector<int> rows;
        std::int64_t bytes;
        int count;
        bool anyFolder;
    } cases[] = {{{1}, 300, 1, false}, {{1, 2}, 340, 2, false}, {{0, 2}, 40, 2, true}, {{}, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.size());
        list.GetList()->DeselectAll();
        for (int row : c.rows)
            list.GetList()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // Setting the rows one by one may have told the frame already. The notes are cleared so
        // that the one call below is judged alone.
        frame.told.clear();
        list.OnSelectionChanged();
        EXPECT_EQ(list.GetSelectedSize(), c.bytes) << "a folder row adds nothing";
        EXPECT_EQ(list.GetSelectionProperties().count, c.count);
        EXPECT_EQ(list.GetSelectionProperties().anyFolder != FALSE, c.anyFolder);
        EXPECT_EQ(frame.told, std::vector<int>{c.count});
    }
}

TEST_F(BurnPane, RowsAreRenamedInTheListsEditBox)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    WriteFile(dir.path() / "a.jpg", "a");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    controller.AddEntries(controller.GetRoot(), entries);
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();
    CFileListCtrl* list = pane.FileListWindow();
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);

    // A new folder from the list's menu opens the edit box on its row (the list has the focus, as
    // after the click that opened its menu).
    pane.activateWindow();
    list->GetActiveView()->setFocus();
    Pump([&] { return list->isAncestorOf(QApplication::focusWidget()); });
    // A new folder is edited where the focus is. This makes sure that the list and not the tree is
    // meant.
    ASSERT_FALSE(pane.FolderTree()->hasFocus());
    QMenu* menu = pane.ListMenu();
    for (QAction* action : menu->actions())
        if (action->text() == Text(3881))
            action->trigger();
    delete menu;
    ASSERT_EQ(RowCount(pane), 2);
    ASSERT_TRUE(list->IsLabelEditOpen());
    // Folders stand before files, so the new one takes row 0 and the photo moves to row 1.
    EXPECT_EQ(list->GetEditItem(), 0);
    const std::u16string holiday = u"Holiday";
    list->EndLabelEdit(&holiday);
    ASSERT_TRUE(controller.GetRoot()->FindSubfolderByName(u"Holiday"));
    EXPECT_EQ(RowText(pane, 0), QStringLiteral("Holiday"));

    // A file keeps the name typed; the disc's name changes, the file on disk does not.
    const std::u16string typed = u"b.jpg";
    // The edit box is opened and closed by hand with the typed text, in the way the user's Enter
    // would do it.
    ASSERT_TRUE(list->BeginLabelEdit(1));
    list->EndLabelEdit(&typed);
    EXPECT_TRUE(controller.GetRoot()->FindFileByName(u"b.jpg"));
    EXPECT_FALSE(controller.GetRoot()->FindFileByName(u"a.jpg"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.jpg"));
    EXPECT_TRUE(controller.IsDirty());
}

TEST_F(BurnPane, FilesDroppedOnAFolderRowOfTheListGoIntoThatFolder)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    WriteFile(dir.path() / "a.jpg", "a");
    WriteFile(dir.path() / "b.jpg", "b");
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    controller.AddEntries(controller.GetRoot(), entries);
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();
    CFileListCtrl* list = pane.FileListWindow();
    ASSERT_EQ(list->GetItemCount(), 2);
    // The row's rectangle is in the coordinates of the list's viewport, while the drag events
    // below carry points of the pane.
    const auto inPane = [&](int row) {
        const RECT r = list->GetItemRect(row);
        return list->GetViewport()->mapTo(&pane, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };
    QMimeData files;
    // A file address as a file manager would give it, without any basket data. The pane has to
    // find the disk entry for it.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir.path() / "b.jpg").string()))});

    // Only a folder row is drawn as the drop target.
    const struct {
        // The highlight is asked for as a row number. Over the photo in row 1 it has to go back to
        // -1 after the folder was marked in the round before.
        int row;
        int highlighted;
    } hovers[] = {{0, 0}, {1, -1}};
    for (const auto& h : hovers) {
        QDragMoveEvent move(inPane(h.row), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject&>(pane).event(&move);
        EXPECT_EQ(pane.FileList()->GetDropHighlightRow(), h.highlighted) << h.row;
    }
    QDropEvent drop(QPointF(inPane(0)), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject&>(pane).event(&drop);
    EXPECT_TRUE(trip->FindFileByName(u"b.jpg")) << "into the folder of the row";
    EXPECT_FALSE(controller.GetRoot()->FindFileByName(u"b.jpg"));
    // The drop ends the drag, so the mark must be gone; no leave event follows a drop.
    EXPECT_EQ(pane.FileList()->GetDropHighlightRow(), -1);
}

namespace {

TEST_F(BurnPane, TheFramesNoticesRefreshUsageRestyleAndShowTheFolderAgain)
{
    WriteFile(dir.path() / "a.jpg", std::string(1000, 'a'));
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CDirRefTable entries;
    entries.Add(data.Entry(dir.path() / "a.jpg"));
    controller.AddEntries(controller.GetRoot(), entries);
    ASSERT_EQ(RowCount(pane), 1);
    // Lets the events of the add run first, so the usage noted next is settled and the later
    // difference comes from the grown file alone.
    QApplication::processEvents();
    const double before = controller.GetUsedBytes();

    // Entries changed: the file grew, and the basket's usage follows once the notice is handled.
    WriteFile(dir.path() / "a.jpg", std::string(5000, 'a'));
    const DirEntriesChangedUT changed(UpdateCode::EntriesUpdated, entries);
    // Update takes a pointer that is not const. The notice is only read by the pane here, and the
    // same object could go to several receivers.
    EXPECT_TRUE(pane.Update(nullptr, const_cast<DirEntriesChangedUT*>(&changed)));
    EXPECT_DOUBLE_EQ(controller.GetUsedBytes(), before) << "the notice is acted on from the pane's thread";
    // Running the events lets the pane do the queued work. The file grew from 1000 to 5000 bytes,
    // so the usage rises by 4000.
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(controller.GetUsedBytes(), before + 4000);

    // Display options: only the display bits concern the pane; the list keeps its rows.
    OptionsUpdatedUT unrelated(0x1);
    EXPECT_TRUE(pane.Update(nullptr, &unrelated));
    OptionsUpdatedUT display(0x40);
    EXPECT_TRUE(pane.Update(nullptr, &display));
    QApplication::processEvents();
    EXPECT_EQ(RowCount(pane), 1);

    // A scope browsed again shows the current folder again.
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    controller.ShowFolder(trip);
    UpdateType rebrowsed(UpdateCode::ScopeRebrowsed);
    EXPECT_TRUE(pane.Update(nullptr, &rebrowsed));
    QApplication::processEvents();
    EXPECT_EQ(controller.GetCurrentFolder(), trip);
    // Trip is empty, so no rows are shown. Had the pane gone back to the root, the photo and the
    // folder would be there.
    EXPECT_EQ(RowCount(pane), 0);

    UpdateType other(UpdateCode::SearchEnded);
    EXPECT_FALSE(pane.Update(nullptr, &other)) << "other notices are not the pane's";
}

} // namespace

TEST_F(BurnPane, ARemovalLeavesTheNextRowChosenAndUpChoosesTheFolderLeft)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteFile(dir.path() / name, "x");
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CDirRefTable entries;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        entries.Add(data.Entry(dir.path() / name));
    controller.AddEntries(controller.GetRoot(), entries);
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    CBurnFolder* day = controller.CreateFolder(trip, u"Day 1");
    controller.ShowFolder(controller.GetRoot());
    ASSERT_EQ(RowCount(pane), 4); // Trip, a, b, c
    CFileListCtrl* list = pane.FileListWindow();
    // The second case works on what the first one left. Removing b.jpg from row 2 brings c.jpg up
    // into that row; removing c.jpg from the end leaves nothing behind it, so the row before is
    // chosen.
    struct Case {
        int focused;   ///< the row removed, focused and selected
        int rowsLeft;
        int chosen;    ///< the row focused and selected afterwards
        const char* name;
    } const cases[] = {{2, 3, 2, "c.jpg"}, {2, 2, 1, "a.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        list->DeselectAll();
        // Sets focus and selection together, as a click does. The removal takes the selected row,
        // and the choice afterwards starts from its place.
        list->SetCurrentItem(c.focused, TRUE);
        pane.RemoveSelected();
        ASSERT_EQ(RowCount(pane), c.rowsLeft);
        EXPECT_EQ(list->GetFocusedItem(), c.chosen);
        EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{c.chosen});
        EXPECT_EQ(RowText(pane, c.chosen), QString::fromLatin1(c.name));
    }
    // Up from a folder chooses that folder in its parent's list.
    controller.ShowFolder(day);
    controller.GoUp();
    ASSERT_EQ(controller.GetCurrentFolder(), trip);
    ASSERT_EQ(RowCount(pane), 1);
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{0});
    controller.GoUp();
    // The row is looked up by the folder's entry, since its place among the rows depends on the
    // sorting.
    const int tripRow = pane.FileList()->FindRow(trip->GetEntry());
    ASSERT_GE(tripRow, 0);
    EXPECT_EQ(list->GetFocusedItem(), tripRow);
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{tripRow});
    // A folder made under a closed one is edited with its parent opened.
    QTreeWidgetItem* tripItem = pane.FolderTree()->topLevelItem(0)->child(0);
    ASSERT_TRUE(tripItem);
    tripItem->setExpanded(false);
    pane.resize(600, 300);
    pane.show();
    QApplication::setActiveWindow(&pane);
    // With the focus in the tree the new folder is edited there. The closed parent has to open
    // first, because the edit box needs a visible item.
    pane.FolderTree()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane.FolderTree()->hasFocus());
    CBurnFolder* made = controller.NewFolder(trip);
    ASSERT_TRUE(made);
    EXPECT_TRUE(tripItem->isExpanded());
}

TEST_F(BurnPane, EnterOnATreeFolderWithSubfoldersOpensAndClosesIt)
{
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    CBurnFolder* trip = controller.CreateFolder(controller.GetRoot(), u"Trip");
    controller.CreateFolder(trip, u"Day 1");
    controller.CreateFolder(controller.GetRoot(), u"Empty");
    pane.resize(500, 300);
    pane.show();
    QCoreApplication::processEvents();
    QTreeWidget* tree = pane.FolderTree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_TRUE(root);
    QTreeWidgetItem* tripItem = nullptr;
    QTreeWidgetItem* emptyItem = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        (root->child(i)->text(0) == QStringLiteral("Trip") ? tripItem : emptyItem) = root->child(i);
    ASSERT_TRUE(tripItem && emptyItem);
    // The key goes straight to the tree and is handled before the call returns, so the state can
    // be checked at once.
    const auto pressEnter = [tree] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
    };
    tree->setCurrentItem(tripItem);
    tripItem->setExpanded(false);
    pressEnter();
    EXPECT_TRUE(tripItem->isExpanded());
    pressEnter();
    EXPECT_FALSE(tripItem->isExpanded());
    // A folder without subfolders has nothing to open; Enter leaves the basket as it was.
    tree->setCurrentItem(emptyItem);
    // Choosing the item already made Empty the current folder. Enter must neither mark it as
    // opened nor lead elsewhere.
    pressEnter();
    EXPECT_FALSE(emptyItem->isExpanded());
    EXPECT_EQ(controller.GetCurrentFolder()->GetName(), u"Empty");
}

TEST_F(BurnPane, AnAddChoosesWhatItAddedAndCatalogInTheRootAddsNothing)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "trip/x.jpg", "catalog/y.jpg"}) {
        // "trip" and "catalog" exist on the disk as folders because of the files inside them, so
        // they can be added to the basket as folders.
        std::filesystem::create_directories((dir.path() / name).parent_path());
        WriteFile(dir.path() / name, "x");
    }
    CBurnBasketPane pane(nullptr, &data);
    CBurnController& controller = pane.Controller();
    // Adds several items in one call, as a single drop does. The return value tells how the add
    // ended and is looked at only in the last case.
    const auto add = [&](std::initializer_list<const char*> names) {
        CDirRefTable entries;
        for (const char* name : names)
            entries.Add(data.Entry(dir.path() / name));
        return controller.AddEntries(controller.GetRoot(), entries);
    };
    const auto chosen = [&] {
        std::vector<QString> names;
        for (int row : pane.FileListWindow()->GetSelectedItems())
            names.push_back(RowText(pane, row));
        // The names are sorted so that the comparison is about which rows are chosen and not about
        // their order.
        std::sort(names.begin(), names.end());
        return names;
    };
    add({"a.jpg", "b.jpg"});
    EXPECT_EQ(chosen(), (std::vector<QString>{"a.jpg", "b.jpg"}));
    // Only what went straight into the folder shown is chosen; the earlier items are let go.
    add({"trip", "c.jpg"});
    EXPECT_EQ(chosen(), (std::vector<QString>{"c.jpg", "trip"}));
    ASSERT_TRUE(controller.GetRoot()->FindSubfolderByName(u"trip"));
    // The folder came in with its content: the one file in trip. That file is not among the chosen
    // rows, as it does not lie in the folder shown.
    EXPECT_EQ(controller.GetRoot()->FindSubfolderByName(u"trip")->GetFiles().size(), 1u);

    // A "Catalog" among the items, while the catalogue copy goes on the disc, stops the whole add.
    controller.GetModel()->SetIncludeCatalog(1);
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    // d.jpg stands before the folder in the table and is still not added, so the names are checked
    // before the first item is taken. The four rows are trip, a, b and c.
    EXPECT_EQ(add({"d.jpg", "catalog"}), 1);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(115));
    EXPECT_FALSE(controller.GetRoot()->FindFileByName(u"d.jpg")) << "nothing of the table is added";
    EXPECT_EQ(RowCount(pane), 4);
}

TEST_F(BurnWizard, TheProgressPageTellsWhatTheDriveDoesAndTheTimeLeft)
{
    CBurnWizardDialog wizard(controller);
    const QString minutes = Text(700) + QStringLiteral(":  ");
    // The rows are sent to the same wizard in turn, so each one also shows what is left from the
    // one before: the second line stays from the lead-in through the progress and is cleared by
    // the next start.
    struct Case {
        std::uint32_t type;
        std::uint32_t percent;
        // Whole seconds, shown as minutes and seconds: 125 becomes 02:05 and 3599 becomes 59:59.
        // At 0 the line is empty instead of showing a time.
        std::uint32_t seconds;
        QString status, second, left;
    } const cases[] = {
        {CBurnEngine::kReportStarted, 0, 0, Text(630), QString(), QString()},
        {CBurnEngine::kReportLeadIn, 0, 0, QString(), Text(791), QString()},
        {CBurnEngine::kReportProgress, 40, 125, QString(), Text(791), minutes + QStringLiteral("02:05 min")},
        {CBurnEngine::kReportStarted, 41, 3599, Text(630), QString(), minutes + QStringLiteral("59:59 min")},
        {CBurnEngine::kReportWritten, 100, 0, Text(631), QString(), QString()},
        {CBurnEngine::kReportClosing, 100, 0, Text(631), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.percent);
        // Packs the report the way the engine does, with the kind in the upper 16 bits and the
        // percentage below.
        wizard.ShowWriteReport((c.type << 16) | c.percent, c.seconds);
        EXPECT_EQ(wizard.findChild<QProgressBar*>()->value(), static_cast<int>(c.percent));
        EXPECT_EQ(wizard.findChild<QLabel*>(QStringLiteral("status"))->text(), c.status);
        EXPECT_EQ(wizard.findChild<QLabel*>(QStringLiteral("secondLine"))->text(), c.second);
        EXPECT_EQ(wizard.findChild<QLabel*>(QStringLiteral("timeLeft"))->text(), c.left);
    }
}
