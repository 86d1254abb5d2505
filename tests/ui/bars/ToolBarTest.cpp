// Tool bars: command strings, feature and print plug-in buttons, the shared list and images,
// the stretched bar and the customisation sheet.
#include "BarsTestApp.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include "core/RegistrySettings.h"
#include "core/ui/WindowControlFunctions.h"
#include "platform/registry/Registry.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/COrquilToolbarCustomize.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <map>

using orquil::test::BarsTest;

// Feeds the tool bars with command strings from a map, so each test decides which text a command
// has. A command that is not in the map gets an empty string.
class ToolBarTest : public BarsTest {
protected:
    void SetUp() override
    {
        BarsTest::SetUp();
        COrquilToolBar::SetCommandStringLoader([this](UINT id) {
            const auto found = m_strings.find(id);
            return found == m_strings.end() ? std::u16string() : found->second;
        });
    }
    void TearDown() override
    {
        // The loader is shared by all bars and holds a pointer to this fixture, so it has to go
        // before the fixture does.
        COrquilToolBar::SetCommandStringLoader({});
        BarsTest::TearDown();
    }

    std::map<UINT, std::u16string> m_strings;
};

namespace {

// The command number is kept as a property of the action. An action without it gives 0.
int ButtonCommandOf(const QAction* action)
{
    return action->property(kCommandIdProperty).toInt();
}

// Lists the commands from left to right, so comparing two lists checks the order of the buttons as
// well as their presence.
std::vector<int> ButtonCommands(const QToolBar& bar)
{
    std::vector<int> commands;
    for (const QAction* action : bar.actions())
        commands.push_back(ButtonCommandOf(action));
    return commands;
}

void WriteOnlinePrintPlugIns(const char16_t* value)
{
    CRegistrySettings settings;
    settings.Open(HKEY_LOCAL_MACHINE, u"Software\\ZEL Systems");
    // An ASSERT ends only this helper; the calling test goes on and sees the setting unchanged.
    ASSERT_EQ(settings.WriteString(u"OnlinePrintPlugins", value), ERROR_SUCCESS);
}

} // namespace

TEST_F(ToolBarTest, CommandStringsMakeLabelsMenuButtonsAndStyles)
{
    struct Case {
        int command;
        std::u16string text;
        QString label;
        // Becomes -1 when the whole button opens a menu, since it then has no command of its own
        // to run.
        int commandAfter;
        bool hasMenu;
        QToolButton::ToolButtonPopupMode popupMode;
        Qt::ToolButtonStyle style;
    };
    const auto plain = QToolButton::DelayedPopup;
    const auto iconOnly = Qt::ToolButtonIconOnly;
    // The text after the first line break is the label, the text after the second holds the flags.
    // T shows the label beside the image, NT the label alone, and D with a number attaches a menu;
    // D1T combines a menu with a label.
    const Case cases[] = {
        {5000, u"Prompt\nLabel", QStringLiteral("Label"), 5000, false, plain, iconOnly},
        {5001, u"Prompt only", QString(), 5001, false, plain, iconOnly},
        {5002, u"Prompt\nWith text\nT", QStringLiteral("With text"), 5002, false, plain, Qt::ToolButtonTextBesideIcon},
        {5003, u"Prompt\nNo image\nNT", QStringLiteral("No image"), 5003, false, plain, Qt::ToolButtonTextOnly},
        // One of the five commands that keep running from a menu button.
        {2333, u"Prompt\nAudio\nD4", QStringLiteral("Audio"), 2333, true, QToolButton::MenuButtonPopup, iconOnly},
        // Any other command: the whole button opens the menu.
        {5004, u"Prompt\nView\nD1T", QStringLiteral("View"), -1, true, QToolButton::InstantPopup,
         Qt::ToolButtonTextBesideIcon},
        // A pop-up the menu does not have leaves a plain button.
        {5005, u"Prompt\nMissing\nD99", QStringLiteral("Missing"), 5005, false, plain, iconOnly},
    };
    COrquilToolBar bar;
    // Set explicitly, so a case without a T flag has a known style to fall back on.
    bar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Case& c : cases) {
        m_strings[static_cast<UINT>(c.command)] = c.text;
        // The old label has to be replaced in every case, also by an empty one, as command 5001
        // shows.
        bar.AddButton(c.command)->setText(QStringLiteral("old"));
    }
    EXPECT_EQ(bar.PrepareButtons(), 1);
    const QList<QAction*> buttons = bar.actions();
    // The buttons must still match the cases one to one, because the loop pairs them by index.
    ASSERT_EQ(buttons.size(), static_cast<qsizetype>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        QAction* button = buttons[static_cast<qsizetype>(i)];
        // The popup mode and the style belong to the widget the bar made for the action, not to
        // the action itself.
        auto* toolButton = qobject_cast<QToolButton*>(bar.widgetForAction(button));
        ASSERT_TRUE(toolButton) << c.command;
        EXPECT_EQ(button->text(), c.label) << c.command;
        EXPECT_EQ(ButtonCommandOf(button), c.commandAfter) << c.command;
        EXPECT_EQ(button->menu() != nullptr, c.hasMenu) << c.command;
        if (c.hasMenu) {
            EXPECT_EQ(toolButton->popupMode(), c.popupMode) << c.command;
        }
        EXPECT_EQ(toolButton->toolButtonStyle(), c.style) << c.command;
    }
    // The number after D selects the menu: D4 on command 2333 gives two items, D1 on command 5004
    // gives seven.
    EXPECT_EQ(buttons[4]->menu()->actions().size(), 2);
    EXPECT_EQ(buttons[5]->menu()->actions().size(), 7);
}

TEST_F(ToolBarTest, ExtensionCommandsKeepTheirOwnLabels)
{
    // Command 2555 stands both in this list and in the string table. The list wins, so neither the
    // label nor the T flag of the table string is used.
    const std::vector<PlugInCommandItem> extensions{{u"/p/CX_A.qxm", 0, true, 1, 2555, u"Extension"}};
    m_strings[2555] = u"Prompt\nFrom the table\nT";
    COrquilToolBar bar;
    bar.SetExtensionList(&extensions);
    bar.AddButton(2555)->setText(QStringLiteral("Extension"));
    bar.PrepareButtons();
    EXPECT_EQ(bar.actions()[0]->text(), QStringLiteral("Extension"));
}

TEST_F(ToolBarTest, ButtonsOfSwitchedOffFeaturesGo)
{
    COrquilToolBar bar;
    for (int command : {2403, 2169, 2859, 21784, 2106})
        bar.AddButton(command);
    // False means that nothing had to change while the features are on.
    EXPECT_FALSE(bar.AdjustFeatureAndPrintButtons());
    EXPECT_EQ(ButtonCommands(bar), (std::vector<int>{2403, 2169, 2859, 21784, 2106}));
    // These two features take commands 2169 and 21784 with them; the other buttons keep their
    // order.
    SetFeatureEnabled(59, FALSE);
    SetFeatureEnabled(26, FALSE);
    EXPECT_TRUE(bar.AdjustFeatureAndPrintButtons());
    EXPECT_EQ(ButtonCommands(bar), (std::vector<int>{2403, 2859, 2106}));
    SetFeatureEnabled(49, FALSE);
    SetFeatureEnabled(65, FALSE);
    // Loading a saved state applies the same rule without a separate call, since a stored layout
    // may bring back buttons of features that are off. Command 2106 depends on none of the four.
    bar.OnStateLoaded();
    EXPECT_EQ(ButtonCommands(bar), (std::vector<int>{2106}));
}

TEST_F(ToolBarTest, OnlinePrintPlugInsFollowThePrintButton)
{
    // Names may be separated by semicolons or commas, with blanks and empty items between them.
    // They are compared with the plug-ins' file names without folder and without regard to case.
    WriteOnlinePrintPlugIns(u" cx_PrintA.qxm ; ,CX_PrintB.QXM,, ;cx_off.qxm");
    // The buttons to copy live on another bar of the program.
    COrquilToolBar source;
    source.AddButton(7001)->setText(QStringLiteral("Print A"));
    source.AddButton(7002)->setText(QStringLiteral("Print B"));
    source.AddButton(7003)->setText(QStringLiteral("Off"));
    source.AddButton(7004)->setText(QStringLiteral("Other"));
    // Only the first two qualify. 7003 is listed but its flag is false, 7004 is not listed in the
    // setting, and 7005 belongs to a listed plug-in but has another placement.
    const std::vector<PlugInCommandItem> extensions{
        {u"/opt/PlugIns/CX_PrintA.qxm", 0, true, kPlacementPrint, 7001, u"A"},
        {u"/opt/PlugIns/CX_PrintB.qxm", 0, true, kPlacementPrint, 7002, u"B"},
        {u"/opt/PlugIns/CX_Off.qxm", 0, false, kPlacementPrint, 7003, u"Off"},
        {u"/opt/PlugIns/CX_Other.qxm", 0, true, kPlacementPrint, 7004, u"Other"},
        {u"/opt/PlugIns/CX_PrintA.qxm", 0, true, 1, 7005, u"Menu item"}};

    COrquilToolBar bar;
    bar.SetExtensionList(&extensions);
    for (int command : {2100, 2106, 2200})
        bar.AddButton(command);
    EXPECT_TRUE(bar.AdjustFeatureAndPrintButtons());
    // The new buttons stand directly behind the print button 2106 and ahead of 2200, not at the
    // end of the bar.
    EXPECT_EQ(ButtonCommands(bar), (std::vector<int>{2100, 2106, 7001, 7002, 2200}));
    // The label comes from the live button on the source bar, not from the list, which has only
    // "A".
    EXPECT_EQ(bar.actions()[2]->text(), QStringLiteral("Print A"));
    // Buttons already there are not added twice.
    EXPECT_FALSE(bar.AdjustFeatureAndPrintButtons());
    EXPECT_EQ(ButtonCommands(bar).size(), 5u);

    // Without a print button, or without an extension list, nothing is added.
    COrquilToolBar noPrint;
    noPrint.SetExtensionList(&extensions);
    noPrint.AddButton(2100);
    EXPECT_FALSE(noPrint.AdjustFeatureAndPrintButtons());
    COrquilToolBar noList;
    noList.AddButton(2106);
    EXPECT_FALSE(noList.AdjustFeatureAndPrintButtons());
    EXPECT_EQ(ButtonCommands(noList), (std::vector<int>{2106}));
}

TEST_F(ToolBarTest, NoPrintPlugInListAddsNothing)
{
    COrquilToolBar source;
    // The button to copy exists and the plug-in has the print placement, so only the setting can
    // be the reason that nothing is added.
    source.AddButton(7001);
    const std::vector<PlugInCommandItem> extensions{{u"/p/CX_PrintA.qxm", 0, true, kPlacementPrint, 7001, u"A"}};
    COrquilToolBar bar;
    bar.SetExtensionList(&extensions);
    bar.AddButton(2106);
    EXPECT_FALSE(bar.AdjustFeatureAndPrintButtons());
    // Separators and blanks alone name no plug-in and count as an empty list.
    WriteOnlinePrintPlugIns(u" ; , ");
    EXPECT_FALSE(bar.AdjustFeatureAndPrintButtons());
    EXPECT_EQ(ButtonCommands(bar), (std::vector<int>{2106}));
}

TEST_F(ToolBarTest, FindButtonsByCommandSeesLiveBarsOnly)
{
    // Other bars may be alive already, so the test checks only the difference.
    const std::size_t before = COrquilToolBar::GetToolBars().size();
    COrquilToolBar first;
    first.AddButton(4100);
    first.AddButton(4101);
    auto second = std::make_unique<COrquilToolBar>();
    second->AddButton(4100);
    EXPECT_EQ(COrquilToolBar::GetToolBars().size(), before + 2);

    std::vector<QAction*> found;
    EXPECT_EQ(COrquilToolBar::FindButtonsByCommand(4100, found), 2);
    // A destroyed bar must leave the shared list at once; otherwise the next search would walk
    // into freed memory.
    second.reset();
    // Needed because the search adds to the list; the pointer to the destroyed bar's button would
    // otherwise stay in it.
    found.clear();
    EXPECT_EQ(COrquilToolBar::FindButtonsByCommand(4100, found), 1);
    EXPECT_EQ(found.front()->parent(), &first);
    // The list is appended to, and its count answered.
    EXPECT_EQ(COrquilToolBar::FindButtonsByCommand(4101, found), 2);
    // A command without a button adds nothing, so the count is still the two found before.
    EXPECT_EQ(COrquilToolBar::FindButtonsByCommand(4999, found), 2);
    EXPECT_EQ(COrquilToolBar::GetToolBars().size(), before + 1);
    EXPECT_FALSE(first.IsCursorOverButton(4999));
}

TEST_F(ToolBarTest, BarColourStyleSelectsTheSchemeEntry)
{
    SetColorScheme(SchemeMedium);
    COrquilToolBar bar;
    EXPECT_TRUE(bar.HasSchemeBackground());
    // Styles 0 to 2 map to 154 plus the style. Both 3 and -1 give 157, so a negative style does
    // not reach below 154.
    const std::pair<int, int> cases[] = {{0, 154}, {1, 155}, {2, 156}, {3, 157}, {-1, 157}};
    for (const auto& [style, entry] : cases) {
        bar.SetBarColorStyle(style);
        EXPECT_EQ(bar.GetBarSchemeColor(), GetSchemeColor(entry)) << style;
    }
    bar.DisableSchemeBackground();
    EXPECT_FALSE(bar.HasSchemeBackground());
}

TEST_F(ToolBarTest, ImageStripsBecomeIconsOfBothSizes)
{
    // Holds three square images of 16 pixels: red, green and blue. One odd pixel in the last
    // corner of the first shows how it is enlarged.
    QImage strip(48, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 16; ++y)
            strip.setPixel(x, y, qRgba(x < 16 ? 255 : 0, x >= 16 && x < 32 ? 255 : 0, x >= 32 ? 255 : 0, 255));
    strip.setPixel(15, 15, qRgba(1, 2, 3, 255));

    COrquilToolBar bar;
    // The images are shared by all bars, so the new ones are counted from what was there before.
    const int before = COrquilToolBar::GetImageCount();
    ASSERT_TRUE(bar.AddToolbarImages(strip));
    EXPECT_EQ(bar.GetFirstImageIndex(), before);
    EXPECT_EQ(COrquilToolBar::GetImageCount(), before + 3);
    const QIcon first = COrquilToolBar::GetImage(before);
    const QList<QSize> sizes = first.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(24, 24)));
    // Going from 16 to 24 pixels repeats source pixels without blending: column 23 comes from 23 *
    // 16 / 24, rounded down to 15, and keeps the exact colour.
    const QImage large = first.pixmap(QSize(24, 24)).toImage();
    EXPECT_EQ(large.pixel(0, 0), qRgba(255, 0, 0, 255));
    // The last source pixel covers the stretched block at the corner.
    EXPECT_EQ(large.pixel(23, 23), qRgba(1, 2, 3, 255));
    EXPECT_EQ(COrquilToolBar::GetImage(before + 2).pixmap(QSize(16, 16)).toImage().pixel(4, 4), qRgba(0, 0, 255, 255));
    EXPECT_TRUE(COrquilToolBar::GetImage(-1).isNull());

    // 20 pixels do not divide into squares of 16, so the strip is refused. A null image and a
    // locked bar are refused as well, and the count stays the same.
    EXPECT_FALSE(bar.AddToolbarImages(QImage(20, 16, QImage::Format_ARGB32)));
    EXPECT_FALSE(bar.AddToolbarImages(QImage()));
    bar.SetImagesLocked(true);
    EXPECT_FALSE(bar.AddToolbarImages(strip));
    EXPECT_EQ(COrquilToolBar::GetImageCount(), before + 3);

    QAction* button = bar.AddButton(2106, before + 1);
    EXPECT_FALSE(button->icon().isNull());
}

TEST_F(ToolBarTest, GradientBackgroundRunsBetweenTheSchemeEntries)
{
    SetColorScheme(SchemeDark);
    COrquilToolBar bar;
    bar.resize(200, 40);
    bar.SetGradientBackground(TRUE, 0);
    const QImage vertical = bar.grab().toImage();
    EXPECT_EQ(vertical.pixelColor(100, 0),
              QColor(GetRValue(GetSchemeColor(145)), GetGValue(GetSchemeColor(145)), GetBValue(GetSchemeColor(145))));
    const QColor bottom = vertical.pixelColor(100, 39);
    const COLORREF last = GetSchemeColor(146);
    // The last row may stop just short of the end of the gradient, so a small difference from the
    // second colour is allowed.
    EXPECT_NEAR(bottom.red(), GetRValue(last), 8);
    EXPECT_NEAR(bottom.green(), GetGValue(last), 8);
    EXPECT_NEAR(bottom.blue(), GetBValue(last), 8);
    // Equal colours at both ends of a row show that the gradient runs from top to bottom only.
    EXPECT_EQ(vertical.pixelColor(0, 20), vertical.pixelColor(199, 20));
}

TEST_F(ToolBarTest, StretchedBarTakesItsParentsWidthForHugeRequests)
{
    QWidget parent;
    parent.resize(640, 100);
    COrquilStretchedToolBar bar(&parent);
    // Only widths above 32000 are replaced by the parent's inner width; 32000 itself passes
    // unchanged, as do smaller ones.
    EXPECT_EQ(bar.AdjustRequestedWidth(32001), parent.contentsRect().width());
    EXPECT_EQ(bar.AdjustRequestedWidth(32000), 32000);
    EXPECT_EQ(bar.AdjustRequestedWidth(300), 300);
    EXPECT_EQ(bar.sizeHint().width(), 640);
}

TEST_F(ToolBarTest, ClosingTheCustomisationSheetTellsTheApplication)
{
    QMainWindow frame;
    auto* bar = new COrquilToolBar(&frame);
    bar->setWindowTitle(QStringLiteral("Main"));
    frame.addToolBar(bar);
    QAction* open = bar->AddButton(2102);
    open->setText(QStringLiteral("Open"));

    std::vector<std::pair<QWidget*, int>> closed;
    // The hook refers to a local vector, so it has to be removed before the test returns.
    COrquilToolbarCustomize::SetClosedHook([&](QWidget* f, int kind) { closed.emplace_back(f, kind); });
    auto* sheet = new COrquilToolbarCustomize(&frame, 3);
    EXPECT_TRUE(COrquilToolBar::IsCustomizing());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Customize"));
    ASSERT_EQ(sheet->GetPages()->count(), 3);
    EXPECT_EQ(sheet->GetPages()->tabText(0), QStringLiteral("Toolbars"));
    // Opening the sheet must not call the hook; it is called once, when the sheet is destroyed,
    // with the frame and the kind given to the constructor.
    EXPECT_TRUE(closed.empty());
    delete sheet;
    EXPECT_FALSE(COrquilToolBar::IsCustomizing());
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].first, &frame);
    EXPECT_EQ(closed[0].second, 3);
    COrquilToolbarCustomize::SetClosedHook({});
}

TEST_F(ToolBarTest, EmbeddedControlsTakeTheSchemeControlColours)
{
    SetColorScheme(SchemeDark);
    COrquilToolBar bar;
    auto* edit = new QLineEdit;
    // The bar takes ownership of the control and gives it the scheme colours as it is added; no
    // message is needed for this first time.
    bar.addWidget(edit);
    // Looks the entry up at each call, so the same number yields the new scheme's colour after the
    // switch.
    const auto colour = [](int entry) {
        const COLORREF c = GetSchemeColor(entry);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    EXPECT_EQ(edit->palette().color(QPalette::Base), colour(173));
    EXPECT_EQ(edit->palette().color(QPalette::Text), colour(174));
    SetColorScheme(SchemeLight);
    // Controls already on the bar are coloured again when this message arrives, and SendMessageW
    // returns only after that.
    SendMessageW(bar.GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(edit->palette().color(QPalette::Base), colour(173));
}
