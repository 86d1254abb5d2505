// What the Manage frame saves: placement, docking, bars and shortcuts, damaged state, plug-in buttons
// and panes.
#include "BrowserFrameTestSupport.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/COrquilToolbarCustomize.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <QDataStream>
#include <QIODevice>
#include <QScreen>
#include <QToolButton>

using orquil::test::BrowserFrameFixture;
using orquil::test::DeleteUserValue;
using orquil::test::kFrameSection;
using orquil::test::ProcessEvents;
using orquil::test::ReadBinaryValue;
using orquil::test::WriteBinaryValue;

namespace {

// Both numbers lie in the 2548 to 2620 band that the stale-button test collects from the bar. A
// value moved outside that band would no longer be seen by that test.
constexpr int kPlugInCommand = 2549;
constexpr UINT kPlugInPane = 2601;

// Handed to CBrowser::SetPlugInSource as a function, so it has to be registered before the frame
// that should know these plug-ins is opened. It offers exactly one command and one pane; any other
// plug-in number on a saved button counts as stale.
BrowserPlugIns TestPlugIns()
{
    BrowserPlugIns plugIns;
    PlugInCommandItem command;
    command.path = u"/plugins/CX_Frame.qxm";
    command.commandId = kPlugInCommand;
    command.displayName = u"Frame It";
    plugIns.commands.items.push_back(command);
    plugIns.panes.push_back({u"PX_Notes.qxm", u"Notes", kPlugInPane});
    return plugIns;
}

// Builds a saved placement as raw bytes. QRect's right and bottom are the last pixels inside,
// while RECT's lie one past them, hence the added ones: QRect(30, 40, 700, 500) ends at 729 and
// 539, so the RECT runs to 730 and 540 and still measures 700 by 500.
QByteArray PlacementBytes(const QRect& normal, UINT showCommand, UINT length = 44)
{
    WINDOWPLACEMENT placement;
    placement.length = length;
    placement.showCmd = showCommand;
    placement.rcNormalPosition = RECT{normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
    // The whole structure is copied whatever the length field says, so a wrong length gives damage
    // that the byte count alone does not show.
    return QByteArray(reinterpret_cast<const char*>(&placement), sizeof placement);
}

/// Stores "AutoOpenPX" where the frames' option sets read it.
void StoreAutoOpenPlugInPanes(CBrowser& browser, DWORD value)
{
    // The guard has to stay in scope until the key has been opened, because the options pointer
    // comes from its lock.
    auto group = browser.GetFrameOptions()->GetBrowserOptions();
    auto guard = group.GetGuard();
    CBrowserOptions* options = guard.Lock();
    // A failed ASSERT leaves only this helper, which is why it returns void; the calling test
    // carries on after it.
    ASSERT_NE(options, nullptr);
    HKEY key = nullptr;
    // Creating the key opens it when it exists already, so the value can be stored whether or not
    // anything was saved there before.
    ASSERT_EQ(RegCreateKeyExW(options->GetRootKey(), options->GetKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"AutoOpenPX", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

/// The sizes a window is given once it is on screen: each is a layout and a paint more.
class ShownResizes : public QObject {
public:
    // Has to be constructed before the window is shown, as earlier resizes cannot be caught up.
    // The window is not owned, and Qt drops the filter by itself when either object is destroyed.
    explicit ShownResizes(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    std::vector<QSize> sizes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Resizes delivered while the window is still hidden are left out: sizing a frame before
        // it appears costs no extra paint and must not fail the test.
        if (watched == m_window && event->type() == QEvent::Resize && m_window->isVisible())
            sizes.push_back(static_cast<QResizeEvent*>(event)->size());
        // False passes the event on to the window. True would swallow the resize, and the frame
        // under test would no longer lay itself out as usual.
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

// Runs once without a saved placement and once with one of 700 by 500. In both, the frame must
// already have its final size when it appears, so no resize may follow the show.
TEST_F(BrowserFrameFixture, TheFrameIsShownAtTheSizeItKeeps)
{
    const QRect normal(30, 40, 700, 500);
    struct Case {
        const char* name;
        QByteArray placement;
        bool maximised;
    };
    const Case cases[] = {
        {"first start", QByteArray(), true},
        {"saved placement", PlacementBytes(normal, SW_SHOWNORMAL), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty array stands for a missing value here, not for a stored value of zero bytes,
        // which the damaged placement test covers.
        if (c.placement.isEmpty())
            DeleteUserValue(kProgramRegistryKey, u"ModeWndPos");
        else
            WriteBinaryValue(kProgramRegistryKey, u"ModeWndPos", c.placement);
        CBrowser* browser = app->NewBrowserFrame({}, false);
        ASSERT_NE(browser, nullptr);
        // The filter goes in between making and showing the frame; after ShowNewFrame it would
        // miss the very resizes that are being looked for.
        ShownResizes resizes(browser);
        browser->ShowNewFrame();
        ProcessEvents();
        EXPECT_EQ(bool(browser->windowState() & Qt::WindowMaximized), c.maximised);
        // The message is evaluated only when the expectation fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(resizes.sizes.empty()) << resizes.sizes.front().width() << "x" << resizes.sizes.front().height();
        if (c.maximised) {
            // Still the work area: a desktop that does not maximise shows it there.
            const QRect area = browser->screen()->availableGeometry();
            EXPECT_TRUE(area.contains(browser->geometry()));
            // Integer arithmetic: on a work area 1920 wide the frame must be at least 1728.
            // Together with the containment check this bounds the size from both sides.
            EXPECT_GE(browser->width(), area.width() * 9 / 10);
            EXPECT_GE(browser->height(), area.height() * 9 / 10);
        } else {
            EXPECT_EQ(browser->geometry().size(), normal.size());
        }
        // What this close may save does not reach the next case, which sets or deletes ModeWndPos
        // before it makes its frame.
        app->OnBrowserFrameClose(browser);
        ProcessEvents();
    }
}

// The search bar is shown and the calendar hidden, the reverse of the defaults, so a frame that
// merely fell back to its defaults would fail. The folder tree is left alone and must stay shown.
TEST_F(BrowserFrameFixture, ReopeningRestoresPlacementAndDocking)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    browser->showNormal();
    browser->setGeometry(40, 50, 900, 640);
    browser->GetPane(VIEW_SEARCHBAR)->show();
    browser->GetPane(VIEW_CALENDAR)->hide();
    ProcessEvents();
    // Read after the events have run, so the comparison uses the size the window really got rather
    // than the one asked for.
    const QRect saved = browser->geometry();
    CloseFrame(browser);
    // 44 is the size of a WINDOWPLACEMENT: three 4-byte fields make 12, two points 16 and the
    // rectangle 16.
    EXPECT_EQ(ReadBinaryValue(kProgramRegistryKey, u"ModeWndPos").size(), 44);

    CBrowser* reopened = OpenFrame();
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(reopened->geometry().size(), saved.size());
    EXPECT_FALSE(reopened->GetPane(VIEW_SEARCHBAR)->isHidden());
    EXPECT_TRUE(reopened->GetPane(VIEW_CALENDAR)->isHidden());
    EXPECT_FALSE(reopened->GetPane(VIEW_FOLDERTREE)->isHidden());
}

TEST_F(BrowserFrameFixture, ADamagedPlacementIsIgnoredAndTheFrameOpensMaximised)
{
    const QRect normal(30, 30, 800, 600);
    const QByteArray good = PlacementBytes(normal, SW_SHOWNORMAL);
    // The byte counts are 0, 43, 45, 88 and 44. The last has the right size but claims a length of
    // 40, so both the stored size and the length field have to be checked when the value is read.
    const QByteArray damaged[] = {
        QByteArray(),
        good.left(43),
        good + QByteArray(1, '\0'),
        good + good,
        PlacementBytes(normal, SW_SHOWNORMAL, 40),
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        WriteBinaryValue(kProgramRegistryKey, u"ModeWndPos", bytes);
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->windowState() & Qt::WindowMaximized);
        app->OnBrowserFrameClose(browser);
        ProcessEvents();
    }
    // The undamaged bytes come last to show that the earlier values were refused for their damage,
    // and not because a written placement is ignored altogether.
    WriteBinaryValue(kProgramRegistryKey, u"ModeWndPos", good);
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(browser->geometry().size(), normal.size());
}

// The first frame saves the search bar shown and the folder tree hidden, both against the
// defaults. Each damaged set must then give the defaults back, so a layout that was partly
// restored would be noticed.
TEST_F(BrowserFrameFixture, DamagedSavedStateGivesTheDefaults)
{
    CBrowser* first = OpenFrame();
    ASSERT_NE(first, nullptr);
    first->GetPane(VIEW_SEARCHBAR)->show();
    first->GetPane(VIEW_FOLDERTREE)->hide();
    CloseFrame(first);
    const QByteArray docking = ReadBinaryValue(kFrameSection, u"DockingState");
    const QByteArray toolBar = ReadBinaryValue(kFrameSection, u"MainToolBar");
    // Without real saved bytes the truncated case would cut nothing off and would be the same as
    // the empty one.
    ASSERT_FALSE(docking.isEmpty());
    ASSERT_FALSE(toolBar.isEmpty());

    struct Damage {
        const char* name;
        QByteArray docking;
        QByteArray toolBar;
        QByteArray accelerators;
    };
    // A saved shortcut takes six bytes, as the 12 bytes for two in the next test show, so neither
    // 7 nor 5 bytes form a whole table.
    const Damage cases[] = {
        {"truncated", docking.left(docking.size() / 2), toolBar.left(toolBar.size() - 3), QByteArray(7, '\1')},
        {"foreign", QByteArray("not a layout at all"), QByteArray(12, '\xff'), QByteArray(5, '\0')},
        {"empty", QByteArray(), QByteArray(), QByteArray()},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        // All three values are written again on every pass, because the frame of the previous pass
        // may have saved good ones when it closed.
        WriteBinaryValue(kFrameSection, u"DockingState", damage.docking);
        WriteBinaryValue(kFrameSection, u"MainToolBar", damage.toolBar);
        WriteBinaryValue(kFrameSection, u"Accelerators", damage.accelerators);
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        EXPECT_FALSE(browser->GetPane(VIEW_FOLDERTREE)->isHidden());
        EXPECT_TRUE(browser->GetPane(VIEW_SEARCHBAR)->isHidden());
        EXPECT_NE(browser->GetMainToolBar()->FindButton(VIEW_FOLDERTREE), nullptr);
        EXPECT_TRUE(browser->GetAccelerators().empty());
        app->OnBrowserFrameClose(browser);
        ProcessEvents();
    }
}

TEST_F(BrowserFrameFixture, ShortcutsSurviveReopening)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    const ACCEL table[] = {{0x09, 'K', 2050}, {0x01, 0x71, 2016}};
    browser->SetAccelerators(table, 2);
    CloseFrame(browser);
    // An ACCEL takes six bytes with its padding, so two entries make 12. A different size would
    // mean that entries were lost or that something else is stored with them.
    EXPECT_EQ(ReadBinaryValue(kFrameSection, u"Accelerators").size(), 12);
    CBrowser* reopened = OpenFrame();
    ASSERT_NE(reopened, nullptr);
    // Comparing whole vectors checks the order as well as the flags, key and command of each
    // entry.
    EXPECT_EQ(reopened->GetAccelerators(), (std::vector<ACCEL>{table[0], table[1]}));
}

TEST_F(BrowserFrameFixture, TheMainToolBarsButtonsHavePicturesTipsAndACustomizeSheet)
{
    // The bundle must be loaded before the frame is opened, since the button texts checked below
    // are there to be taken when the bar is built.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // The destructor unloads the bundle on every way out, including the early return of a failed
    // ASSERT, so the texts do not leak into later tests.
    struct Unload {
        ~Unload() { orquil::lang::UnloadBundle(); }
    } unload;
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    COrquilToolBar* bar = browser->GetMainToolBar();
    ASSERT_NE(bar, nullptr);
    std::vector<QImage> pictures;
    for (UINT command : {VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR, VIEW_PREVIEW, VIEW_PROPERTIES,
                         VIEW_SEARCHBAR, VIEW_IMAGEBASKETBAR, VIEW_BURNBASKETBAR, VIEW_MAP}) {
        SCOPED_TRACE(command);
        QAction* button = bar->FindButton(static_cast<int>(command));
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(button->icon().isNull());
        EXPECT_FALSE(button->text().isEmpty()) << "the tip names the pane";
        // QIcon has no comparison, so the icons are rendered at 16 by 16 and compared as images.
        // Each is held against those before it, which covers every pair of the nine commands.
        const QImage picture = button->icon().pixmap(16, 16).toImage();
        EXPECT_TRUE(std::none_of(pictures.begin(), pictures.end(), [&](const QImage& other) { return other == picture; }))
            << "each pane has a picture of its own";
        pictures.push_back(picture);
    }
    // Customize... is a text button that opens the sheet over this frame.
    QAction* customize = bar->FindButton(static_cast<int>(VIEW_CUSTOMIZE));
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->text(), QStringLiteral("Customize..."));
    // The command has to return while the sheet is still open; otherwise the lines below could
    // neither inspect it nor close it.
    browser->ExecuteCommand(VIEW_CUSTOMIZE);
    QApplication::processEvents();
    // Searching the frame's children also shows that the sheet belongs to this frame.
    COrquilToolbarCustomize* sheet = browser->findChild<COrquilToolbarCustomize*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetFrame(), browser);
    EXPECT_EQ(sheet->GetFrameKind(), 0);
    sheet->close();
    QApplication::processEvents();
}

TEST_F(BrowserFrameFixture, TheMainToolBarComesBackAfterARestartAsItWasBuilt)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    struct Unload {
        ~Unload() { orquil::lang::UnloadBundle(); }
    } unload;
    // What a user sees of each button: its label, tip, picture, drop-down and style.
    struct Seen {
        int command;
        QString text, tip;
        QImage picture;
        bool dropDown;
        int style;
        bool operator==(const Seen&) const = default;
    };
    // Reads the buttons in bar order, so comparing by index later also checks their order. Actions
    // without a tool button, such as separators, get style -1. A menu is recorded only as present
    // or absent, not by its contents.
    const auto seen = [](COrquilToolBar& bar) {
        std::vector<Seen> buttons;
        for (QAction* button : bar.actions()) {
            auto* tool = qobject_cast<QToolButton*>(bar.widgetForAction(button));
            buttons.push_back({button->property("commandId").toInt(), button->text(), button->statusTip(),
                               button->icon().pixmap(16, 16).toImage(), button->menu() != nullptr,
                               tool ? static_cast<int>(tool->toolButtonStyle()) : -1});
        }
        return buttons;
    };
    CBrowser* first = OpenFrame();
    ASSERT_NE(first, nullptr);
    // The values are copied out because the frame, and its actions with it, is closed before the
    // comparison.
    const std::vector<Seen> built = seen(*first->GetMainToolBar());
    ASSERT_FALSE(built.empty());
    CloseFrame(first);
    // If nothing had been saved, later starts could build the bar afresh and the comparison would
    // pass without any restoring.
    ASSERT_FALSE(ReadBinaryValue(kFrameSection, u"MainToolBar").isEmpty());

    // Started twice more: from the state the first start saved, and from the one the second saved.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        CBrowser* again = OpenFrame();
        ASSERT_NE(again, nullptr);
        const std::vector<Seen> restored = seen(*again->GetMainToolBar());
        // A fatal check, because the loop below indexes the restored buttons by the built bar's
        // count.
        ASSERT_EQ(restored.size(), built.size());
        for (std::size_t i = 0; i < built.size(); ++i) {
            SCOPED_TRACE(built[i].text.toStdString());
            EXPECT_EQ(restored[i].command, built[i].command);
            EXPECT_EQ(restored[i].text.toStdString(), built[i].text.toStdString());
            EXPECT_EQ(restored[i].tip.toStdString(), built[i].tip.toStdString());
            EXPECT_TRUE(restored[i].picture == built[i].picture) << "the picture differs";
            EXPECT_EQ(restored[i].dropDown, built[i].dropDown);
            EXPECT_EQ(restored[i].style, built[i].style);
        }
        CloseFrame(again);
    }
}

TEST_F(BrowserFrameFixture, StalePlugInButtonsGoAtLoadFrame)
{
    CBrowser::SetPlugInSource(TestPlugIns);
    CBrowser* first = OpenFrame();
    ASSERT_NE(first, nullptr);
    COrquilToolBar* bar = first->GetMainToolBar();
    // Of these five, only 2549 and 2601 may come back, once each. The second 2549 is a duplicate,
    // 2550 belongs to no plug-in of the source, and 2066 must go as well although it lies outside
    // the band.
    const struct {
        int command;
        const char16_t* text;
    } saved[] = {{kPlugInCommand, u"Frame It"},
                 {kPlugInCommand, u"Frame It (old name)"},
                 {2550, u"Unloaded"},
                 {static_cast<int>(kPlugInPane), u"Notes"},
                 {2066, u"Fixed, plug-in gone"}};
    for (const auto& button : saved)
        bar->AddButton(button.command)->setText(QString::fromStdU16String(button.text));
    CloseFrame(first);

    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    std::vector<std::pair<int, QString>> plugInButtons;
    for (QAction* button : browser->GetMainToolBar()->actions()) {
        const int command = button->property("commandId").toInt();
        // Leaves the bar's ordinary buttons out of the comparison but keeps every number saved
        // above, so a stale button that survived would turn up in the list.
        if ((command >= 2548 && command <= 2620) || command == 2066)
            plugInButtons.emplace_back(command, button->text());
    }
    EXPECT_EQ(plugInButtons, (std::vector<std::pair<int, QString>>{{kPlugInCommand, QStringLiteral("Frame It")},
                                                                   {static_cast<int>(kPlugInPane), QStringLiteral("Notes")}}));
    EXPECT_NE(browser->GetMainToolBar()->FindButton(VIEW_FOLDERTREE), nullptr);
}

TEST_F(BrowserFrameFixture, WithoutAutoOpenPlugInPanesStartAndAreSavedHidden)
{
    CBrowser::SetPlugInSource(TestPlugIns);
    // In both passes the pane starts hidden and is then shown by hand before closing. With 1 it
    // comes back shown; with 0 it comes back hidden in spite of that.
    for (DWORD autoOpen : {DWORD(1), DWORD(0)}) {
        SCOPED_TRACE(autoOpen);
        // This frame serves only to reach the option set, and it is closed before the frame under
        // test opens.
        CBrowser* setter = OpenFrame();
        ASSERT_NE(setter, nullptr);
        StoreAutoOpenPlugInPanes(*setter, autoOpen);
        app->OnBrowserFrameClose(setter);
        ProcessEvents();
        // Drops any layout saved by an earlier close, so the pane's hidden start below is the
        // default and not a restored state.
        DeleteUserValue(kFrameSection, u"DockingState");

        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(browser->GetPlugInPaneBars().size(), 1u);
        EXPECT_TRUE(browser->GetPane(kPlugInPane)->isHidden());
        browser->GetPane(kPlugInPane)->show();
        CloseFrame(browser);

        CBrowser* reopened = OpenFrame();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetPane(kPlugInPane)->isHidden(), autoOpen == 0);
        app->OnBrowserFrameClose(reopened);
        ProcessEvents();
    }
}
