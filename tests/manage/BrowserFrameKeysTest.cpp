// The Manage frame's keyboard: accelerators, editors that keep their keys, F10 and the menu bar, and
// command routing with the properties pane first.
#include "BrowserFrameTestSupport.h"

#include "browser/CFileListController.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "ui/bars/MenuResource.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <vector>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;

namespace {

constexpr WORD kTestCommand = 4242;
constexpr BYTE kVirtControl = 0x01 | 0x08;

} // namespace

class BrowserKeysFixture : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        const ACCEL table[] = {{kVirtControl, 'K', kTestCommand}};
        browser->SetAccelerators(table, 1);
        browser->OnCommand(kTestCommand, [this] { ++commands; });
        browser->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == browser, 10000);
    }

    /// The press as the key filter offers it: a key-down message while the modifiers are held.
    BOOL Press(int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        std::optional<MSG> msg = orquil::widgets::MakeKeyDownMessage(event, browser->GetSafeHwnd());
        if (!msg)
            return FALSE;
        const orquil::widgets::CEventKeyState held(modifiers, Qt::NoButton);
        return browser->PreTranslateMessage(&*msg);
    }

    /// An editor inside the widget, holding the focus.
    QLineEdit* FocusEditorIn(QWidget* parent)
    {
        auto* editor = new QLineEdit(parent);
        editor->show();
        editor->setFocus();
        ProcessEvents();
        return editor;
    }

    CBrowser* browser = nullptr;
    int commands = 0;
};

TEST_F(BrowserKeysFixture, AnAcceleratorRunsItsCommand)
{
    EXPECT_TRUE(Press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(commands, 1);
    EXPECT_FALSE(Press(Qt::Key_K, Qt::NoModifier));
    EXPECT_EQ(commands, 1);
    // Through the window's own key delivery as well.
    QTest::keyClick(browser, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(commands, 2);
}

TEST_F(BrowserKeysFixture, F10AloneNeverReachesTheMenuBarWithCtrlOrShiftItDoes)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int activations;
    };
    const Case cases[] = {{Qt::NoModifier, 0}, {Qt::AltModifier, 0}, {Qt::ControlModifier, 1}, {Qt::ShiftModifier, 1}};
    int expected = browser->GetMenuBarActivations();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.modifiers));
        const BOOL taken = Press(Qt::Key_F10, c.modifiers);
        expected += c.activations;
        EXPECT_EQ(browser->GetMenuBarActivations(), expected);
        EXPECT_EQ(taken != FALSE, c.activations != 0);
    }
    // The same through the window's own key delivery, as a real press reaches the key filter.
    QTest::keyClick(browser->windowHandle(), Qt::Key_F10);
    EXPECT_EQ(browser->GetMenuBarActivations(), expected);
    QTest::keyClick(browser->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(browser->GetMenuBarActivations(), expected + 1);
}

// Shift+Delete deletes for good and Ctrl+Delete without the question: both are the delete command.
TEST(BrowserKeysTable, DeleteWithShiftOrCtrlIsTheDeleteCommand)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    const std::vector<orquil::ui::AcceleratorEntry> table = orquil::ui::LoadAcceleratorResource(2);
    orquil::lang::UnloadBundle();
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::ShiftModifier | Qt::Key_Delete),
                                    QKeySequence(Qt::ControlModifier | Qt::Key_Delete)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const orquil::ui::AcceleratorEntry& entry) { return entry.keys == keys; });
        ASSERT_NE(found, table.end());
        EXPECT_EQ(found->commandId, 2031);
    }
}

TEST_F(BrowserKeysFixture, NoAcceleratorInALabelEditorOrWhileBlocked)
{
    // The folder tree's label editor keeps its keys while the tree is shown.
    QTreeWidget* tree = browser->GetFolderTreeBar()->GetTreeCtrl();
    QLineEdit* editor = FocusEditorIn(tree->viewport());
    ASSERT_EQ(QApplication::focusWidget(), editor);
    EXPECT_FALSE(Press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(commands, 0);
    delete editor;

    QLineEdit* categoryEditor = FocusEditorIn(browser->GetCategoryTreeBar()->GetTreeCtrl()->viewport());
    ASSERT_EQ(QApplication::focusWidget(), categoryEditor);
    EXPECT_FALSE(Press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(commands, 0);
    delete categoryEditor;

    browser->GetFileListController()->GetListWidget()->setFocus();
    browser->SetAcceleratorBlock(1);
    EXPECT_FALSE(Press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(commands, 0);
    browser->SetAcceleratorBlock(0);
    EXPECT_TRUE(Press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(commands, 1);
}

TEST_F(BrowserKeysFixture, ThePropertiesPaneIsOfferedEveryCommandFirst)
{
    int paneCommands = 0;
    browser->GetPropertyBar()->OnCommand(kTestCommand, [&] { ++paneCommands; });
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, kTestCommand, 0);
    EXPECT_EQ(paneCommands, 1);
    EXPECT_EQ(commands, 0);

    // A pane's identifier shows and hides the pane.
    QDockWidget* search = browser->GetPane(VIEW_SEARCHBAR);
    ASSERT_TRUE(search->isHidden());
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, VIEW_SEARCHBAR, 0);
    EXPECT_FALSE(search->isHidden());
}
