// The key filter: key presses of a frame reach its PreTranslateMessage as Windows-shaped messages
// before Qt's shortcuts and widgets see them; an accelerator table turns them into commands.

#include "platform/widgets/CPreTranslateFilter.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>
#include <vector>

using orquil::widgets::AccelFromKeys;
using orquil::widgets::CPreTranslateFilter;
using orquil::widgets::MakeKeyDownMessage;
using orquil::widgets::VirtualKeyOfQtKey;

namespace {

// The high bit of GetKeyState's answer tells that the key is down; the low bit is the toggle state
// and must not count.
bool IsKeyHeld(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

// One message as the frame saw it, together with the modifiers that GetKeyState reported at that
// moment.
struct SeenKey {
    MSG msg;
    bool control = false;
    bool shift = false;
};

// A focusable widget that takes keys but no text, as a file list does: it keeps what it was given.
class KeyRecorder : public QWidget {
public:
    // Strong focus lets the widget take focus by setFocus, which it needs to receive the keys sent
    // to the window.
    explicit KeyRecorder(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QString typed;

protected:
    // It takes any key that gets this far, so typed lists exactly the presses that neither the
    // filter nor a shortcut used up.
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

// A frame with the browser frame's key rules: F10 alone is eaten (it never reaches the menu bar),
// the accelerator table is translated unless blocked.
class KeyFrame : public QMainWindow, public CWindowBase, public CCmdTarget {
public:
    // Builds the window with a text field and a recorder in it, so that a test can choose where
    // the focus lies.
    KeyFrame()
    {
        CreateHandle({}, {}, this);
        auto* body = new QWidget(this);
        auto* layout = new QVBoxLayout(body);
        edit = new QLineEdit(body);
        list = new KeyRecorder(body);
        layout->addWidget(edit);
        layout->addWidget(list);
        setCentralWidget(body);
        // The window owns the filter, so it is not kept or deleted here. The frame is passed
        // twice: as the window to watch and as the target to ask.
        new CPreTranslateFilter(this, this);
    }
    ~KeyFrame() override { DestroyHandle(); }

    // Answering TRUE uses the key up, and FALSE lets it go on to Qt's shortcuts and the focus
    // widget.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // The message is copied and the modifiers are read at once, as both belong to the press
        // being handled. The record comes before any decision, so keys that are eaten are listed
        // too.
        seen.push_back({*msg, IsKeyHeld(VK_CONTROL), IsKeyHeld(VK_SHIFT)});
        if (!blockAccelerators && TranslateAccelerator(this, accelerators, msg))
            return TRUE;
        // The accelerator table has had its turn by now, and blocking it does not switch this rule
        // off. Just Ctrl and Shift are tested, so F10 with Alt is eaten like F10 alone.
        return msg->wParam == VK_F10 && !IsKeyHeld(VK_CONTROL) && !IsKeyHeld(VK_SHIFT);
    }

    /// The messages seen for the key (modifier keys pressed on their own are left out).
    std::vector<SeenKey> SeenFor(int virtualKey) const
    {
        std::vector<SeenKey> found;
        for (const SeenKey& key : seen)
            if (key.msg.wParam == static_cast<WPARAM>(virtualKey))
                found.push_back(key);
        return found;
    }

    // Gives the frame a Qt shortcut whose trigger count tells whether a key got past the filter.
    // The frame is the parent, so an action that a test does not delete goes with it.
    QAction* AddShortcut(const QKeySequence& keys)
    {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        addAction(action);
        return action;
    }

    QLineEdit* edit = nullptr;
    KeyRecorder* list = nullptr;
    std::vector<SeenKey> seen;
    std::vector<ACCEL> accelerators;
    // Stops the table from being consulted, while messages are still recorded.
    bool blockAccelerators = false;
};

class KeyFilter : public testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        frame = std::make_unique<KeyFrame>();
        frame->resize(300, 200);
        frame->show();
        frame->activateWindow();
        // Keys sent to the window go to its focus widget, and that is dependable only once the
        // window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->edit->setFocus();
    }

    // Sends the press to the QWindow and not to a widget, so it takes the path of a real key
    // through shortcuts and focus. Without a window argument it goes to the frame's own.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWindow* window = nullptr)
    {
        QTest::keyClick(window ? window : frame->windowHandle(), key, modifiers);
    }

    std::unique_ptr<KeyFrame> frame;
};

// Counts how often the action fires while press runs. The connection is cut before returning
// because its lambda refers to the local count, and the same action is measured again later in
// some tests.
int Triggers(QAction* action, const std::function<void()>& press)
{
    int count = 0;
    auto connection = QObject::connect(action, &QAction::triggered, [&] { ++count; });
    press();
    QObject::disconnect(connection);
    return count;
}

TEST_F(KeyFilter, F10AloneNeverReachesQtWhileCtrlAndShiftF10Do)
{
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool control;
        bool shift;
        int shortcutTriggers;
    } cases[] = {
        {Qt::NoModifier, false, false, 0},
        {Qt::ControlModifier, true, false, 1},
        {Qt::ShiftModifier, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifiers.toInt());
        frame->seen.clear();
        // The shortcut has exactly the keys of this case, so its count shows whether the press got
        // through: 0 for F10 alone, 1 with Ctrl or with Shift.
        QAction* shortcut = frame->AddShortcut(QKeySequence(QKeyCombination(c.modifiers, Qt::Key_F10)));
        EXPECT_EQ(Triggers(shortcut, [&] { Press(Qt::Key_F10, c.modifiers); }), c.shortcutTriggers);
        const std::vector<SeenKey> f10 = frame->SeenFor(VK_F10);
        ASSERT_EQ(f10.size(), 1u) << "each press is offered once";
        // F10 comes as a system key message even without Alt, as Windows sends it.
        EXPECT_EQ(f10[0].msg.message, WM_SYSKEYDOWN);
        EXPECT_EQ(f10[0].msg.hwnd, frame->GetSafeHwnd());
        // The low 16 bits of lParam are the repeat count, which is 1 for a single press.
        EXPECT_EQ(f10[0].msg.lParam & 0xFFFF, 1);
        EXPECT_EQ(f10[0].control, c.control) << "GetKeyState answers the event's modifiers";
        EXPECT_EQ(f10[0].shift, c.shift);
        // Removed so that the next round has no shortcut but its own.
        delete shortcut;
    }
}

TEST_F(KeyFilter, AnAcceleratorRunsItsCommandAndTheKeyGoesNoFurther)
{
    constexpr WORD kOpen = 100, kDelete = 101, kKeep = 102, kQuick = 103;
    std::vector<WORD> ran;
    for (WORD id : {kOpen, kDelete, kKeep, kQuick})
        frame->OnCommand(id, [&ran, id] { ran.push_back(id); });
    // Captured by reference in the handler below, so command kQuick can be switched off later
    // without registering it again.
    bool quickEnabled = true;
    frame->OnUpdateCommandUI(kQuick, [&](CCmdUI* ui) { ui->Enable(quickEnabled); });
    frame->accelerators = {{FVIRTKEY | FCONTROL, 'O', kOpen},
                           {FVIRTKEY, VK_DELETE, kDelete},
                           {FVIRTKEY | FALT | FSHIFT, 'K', kKeep},
                           {FVIRTKEY, 'Q', kQuick}};
    // It has the same keys as the table's Ctrl+O entry, so a count of 0 shows that the table was
    // asked before Qt's shortcuts.
    QAction* qtOpen = frame->AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The recorder is no text field. With the focus in the line edit, a plain Q would be kept for
    // typing and its entry would not run.
    frame->list->setFocus();

    EXPECT_EQ(Triggers(qtOpen, [&] { Press(Qt::Key_O, Qt::ControlModifier); }), 0);
    Press(Qt::Key_Delete);
    Press(Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier);
    Press(Qt::Key_Q);
    EXPECT_EQ(ran, (std::vector<WORD>{kOpen, kDelete, kKeep, kQuick}));
    // Alt was held, which makes the press of K a system key message; the table matches those as
    // well as WM_KEYDOWN.
    EXPECT_EQ(frame->SeenFor('K').front().msg.message, WM_SYSKEYDOWN);
    EXPECT_TRUE(frame->list->typed.isEmpty()) << "translated keys never reach the focus widget";

    // A disabled command is not run, and its key is still used up.
    ran.clear();
    quickEnabled = false;
    Press(Qt::Key_Q);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(frame->list->typed.isEmpty());

    quickEnabled = true;
    // This form sends the event straight to the widget and bypasses the QWindow, so the filter has
    // to catch keys at that level too, and still run the command once.
    QTest::keyClick(frame->list, Qt::Key_Q);
    EXPECT_EQ(ran, std::vector<WORD>{kQuick});
    EXPECT_TRUE(frame->list->typed.isEmpty()) << "pressed on the widget itself, as QTest's widget form does";
    ran.clear();

    // Keys without an entry (Alt+K lacks its entry's Shift), and every key while the table is
    // blocked, go on to Qt.
    Press(Qt::Key_K, Qt::AltModifier);
    // W has no entry at all, so it arrives in the recorder after the k.
    Press(Qt::Key_W);
    EXPECT_EQ(frame->list->typed, QStringLiteral("kw"));
    // With the table blocked, Ctrl+O fires the Qt shortcut and is not typed, while Q reaches the
    // recorder, so typed grows from "kw" to "kwq".
    frame->blockAccelerators = true;
    EXPECT_EQ(Triggers(qtOpen, [&] { Press(Qt::Key_O, Qt::ControlModifier); }), 1);
    Press(Qt::Key_Q);
    EXPECT_EQ(frame->list->typed, QStringLiteral("kwq"));
    EXPECT_TRUE(ran.empty());
}

TEST_F(KeyFilter, KeysTypedIntoATextFieldStayInIt)
{
    constexpr WORD kSelectAll = 200, kRed = 201, kDelete = 202, kOpen = 203;
    std::vector<WORD> ran;
    for (WORD id : {kSelectAll, kRed, kDelete, kOpen})
        frame->OnCommand(id, [&ran, id] { ran.push_back(id); });
    // The first three entries use keys that a text field needs for itself: select all, a digit and
    // Delete. Ctrl+O is the contrast, a key that the fields leave alone.
    frame->accelerators = {{FVIRTKEY | FCONTROL, 'A', kSelectAll},
                           {FVIRTKEY, '6', kRed},
                           {FVIRTKEY, VK_DELETE, kDelete},
                           {FVIRTKEY | FCONTROL, 'O', kOpen}};
    auto* box = new QWidget(frame.get());
    auto* layout = new QVBoxLayout(box);
    auto* line = new QLineEdit(box);
    auto* text = new QTextEdit(box);
    auto* plain = new QPlainTextEdit(box);
    auto* spin = new QSpinBox(box);
    spin->setRange(0, 1000000);
    auto* list = new QComboBox(box);
    // Only an editable combo box contains a line edit; without this, lineEdit() used below would
    // be null.
    list->setEditable(true);
    for (QWidget* field : std::initializer_list<QWidget*>{line, text, plain, spin, list})
        layout->addWidget(field);
    // QMainWindow deletes the central widget it had, so frame->edit and frame->list must not be
    // used from here on.
    frame->setCentralWidget(box); // in place of the frame's own line and list
    box->show();
    // The five fields have no common interface for their text, so each row brings its own
    // functions to set it, to read the selection and to read the value.
    const struct {
        const char* kind;
        QWidget* field;
        std::function<void(const QString&)> set;
        std::function<QString()> selected;
        std::function<QString()> value;
    } cases[] = {
        {"line", line, [&](const QString& v) { line->setText(v); }, [&] { return line->selectedText(); },
         [&] { return line->text(); }},
        {"text box", text, [&](const QString& v) { text->setPlainText(v); },
         [&] { return text->textCursor().selectedText(); }, [&] { return text->toPlainText(); }},
        {"plain text box", plain, [&](const QString& v) { plain->setPlainText(v); },
         [&] { return plain->textCursor().selectedText(); }, [&] { return plain->toPlainText(); }},
        {"spin box", spin, [&](const QString& v) { spin->setValue(v.toInt()); },
         [&] { return spin->findChild<QLineEdit*>()->selectedText(); }, [&] { return spin->text(); }},
        {"editable list", list, [&](const QString& v) { list->setEditText(v); },
         [&] { return list->lineEdit()->selectedText(); }, [&] { return list->currentText(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ran.clear();
        c.set(QStringLiteral("12"));
        c.field->setFocus();
        // Spin box and combo box have a line edit inside, so the focus may lie in a child of the
        // field.
        ASSERT_TRUE(c.field->hasFocus() || c.field->isAncestorOf(QApplication::focusWidget()));
        // Ctrl+A selects the field's text, the digit replaces it: nothing reaches the frame.
        Press(Qt::Key_A, Qt::ControlModifier);
        // The selection matters for the next step: the digit replaces "12" and gives "6". Had
        // Ctrl+A gone to the frame, the digit would have been added to the old text.
        EXPECT_EQ(c.selected(), QStringLiteral("12"));
        Press(Qt::Key_6);
        EXPECT_EQ(c.value(), QStringLiteral("6"));
        Press(Qt::Key_Delete); // the caret is at the end: nothing to delete
        EXPECT_EQ(c.value(), QStringLiteral("6"));
        // Commands are registered for all three keys just pressed, so an empty list means that the
        // field kept each of them, even the Delete that had nothing to remove.
        EXPECT_TRUE(ran.empty()) << "a key typed into the field ran command " << (ran.empty() ? 0 : ran.front());
        // A key the field has no use for is still the frame's.
        Press(Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(ran, std::vector<WORD>{kOpen});
    }
    // Outside a text field the same keys are the frame's accelerators.
    ran.clear();
    // The same window and the same table, with just the focus moved to a widget that takes no
    // text, now make Ctrl+A and 6 run their commands.
    auto* files = new KeyRecorder(box);
    layout->addWidget(files);
    files->show();
    files->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_6);
    EXPECT_EQ(ran, (std::vector<WORD>{kSelectAll, kRed}));
}

TEST_F(KeyFilter, OnlyTheFramesWindowsAreWatched)
{
    QDockWidget* pane = new QDockWidget(frame.get());
    auto* paneEdit = new QLineEdit(pane);
    pane->setWidget(paneEdit);
    frame->addDockWidget(Qt::LeftDockWidgetArea, pane);
    // A floating pane becomes a window with a QWindow of its own, so its keys do not arrive
    // through the frame's; it belongs to the frame by parentage.
    pane->setFloating(true);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
    Press(Qt::Key_F10, Qt::NoModifier, pane->windowHandle());
    EXPECT_EQ(frame->SeenFor(VK_F10).size(), 1u) << "a floating pane is part of the frame";

    // It has no parent, so nothing ties it to the frame.
    QWidget dialog;
    auto* dialogEdit = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialogEdit->setFocus();
    // Drops the F10 recorded from the pane, so the list must stay empty from here.
    frame->seen.clear();
    Press(Qt::Key_F10, Qt::NoModifier, dialog.windowHandle());
    Press(Qt::Key_A, Qt::NoModifier, dialog.windowHandle());
    EXPECT_TRUE(frame->seen.empty()) << "another window's keys are its own";
    // The letter arrives in the dialog's field, so the keys were really delivered and merely not
    // offered to the frame.
    EXPECT_EQ(dialogEdit->text(), QStringLiteral("a"));
}

TEST_F(KeyFilter, ADestroyedTargetIsNoLongerAsked)
{
    // The filter belongs to the window; the target may go first.
    QMainWindow window;
    auto* edit = new QLineEdit(&window);
    window.setCentralWidget(edit);
    {
        // The target is destroyed at the end of this block while the filter lives on as the
        // window's child. The press of B then has to go straight to the line edit, without a call
        // to the dead target.
        KeyFrame target;
        new CPreTranslateFilter(&window, &target);
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_B);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
}

TEST(KeyMessages, KeysBecomeVirtualKeysAndKeyDownMessages)
{
    orquil::test::EnsureApplication();
    // The rows cover where the mapping branches. The keypad modifier changes 7 to VK_NUMPAD0 + 7
    // and plus from 0xBB to 0x6B, and it makes Home a key that is not extended. An exclamation
    // mark goes back to the key that types it, '1'.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
        UINT message;
        bool extended;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A', WM_KEYDOWN, false},
        {Qt::Key_7, Qt::NoModifier, '7', WM_KEYDOWN, false},
        {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7, WM_KEYDOWN, false},
        {Qt::Key_F1, Qt::NoModifier, VK_F1, WM_KEYDOWN, false},
        {Qt::Key_F10, Qt::NoModifier, VK_F10, WM_SYSKEYDOWN, false},
        {Qt::Key_F24, Qt::NoModifier, VK_F24, WM_KEYDOWN, false},
        {Qt::Key_X, Qt::AltModifier, 'X', WM_SYSKEYDOWN, false},
        {Qt::Key_Delete, Qt::NoModifier, VK_DELETE, WM_KEYDOWN, true},
        {Qt::Key_Home, Qt::KeypadModifier, VK_HOME, WM_KEYDOWN, false},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B, WM_KEYDOWN, false},
        {Qt::Key_Plus, Qt::ShiftModifier, 0xBB, WM_KEYDOWN, false},
        {Qt::Key_Tab, Qt::NoModifier, VK_TAB, WM_KEYDOWN, false},
        {Qt::Key_Alt, Qt::AltModifier, VK_MENU, WM_SYSKEYDOWN, false},
        {Qt::Key_Exclam, Qt::ShiftModifier, '1', WM_KEYDOWN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(VirtualKeyOfQtKey(c.key, c.modifiers), c.virtualKey);
        // The last argument marks the event as an auto-repeat, which is what sets bit 30 tested
        // below.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
        const std::optional<MSG> msg = MakeKeyDownMessage(event, nullptr);
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->message, c.message);
        EXPECT_EQ(msg->wParam, static_cast<WPARAM>(c.virtualKey));
        // Bit 24 marks an extended key: set for Delete from the main block, clear for Home from
        // the keypad.
        EXPECT_EQ((msg->lParam >> 24) & 1, c.extended ? 1 : 0);
        // Bit 29 follows Alt and not the kind of message, so F10 alone is WM_SYSKEYDOWN with this
        // bit clear.
        EXPECT_EQ((msg->lParam >> 29) & 1, (c.modifiers & Qt::AltModifier) ? 1 : 0);
        EXPECT_EQ((msg->lParam >> 30) & 1, 1) << "auto-repeated: the key was down before";
    }
    // A key without a virtual key gives 0, and no message is made from it, so callers must check
    // the optional.
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_unknown, Qt::NoModifier), 0);
    EXPECT_FALSE(MakeKeyDownMessage(QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier), nullptr));
}

TEST(KeyMessages, AnAcceleratorFromAKeySequenceMatchesThePressOfThoseKeys)
{
    orquil::test::EnsureApplication();
    // In "Ctrl++" the sequence names no Shift, but the press that types a plus holds it. The
    // accelerator must therefore carry FSHIFT, because the table wants the exact modifiers;
    // "Ctrl+-" needs no such addition. VK_F1 + 4 is F5.
    const struct {
        const char* keys;
        Qt::Key pressed;
        Qt::KeyboardModifiers held; // as the keyboard reports the press
        BYTE fVirt;
        WORD key;
    } cases[] = {
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, FVIRTKEY | FCONTROL, 'O'},
        {"Del", Qt::Key_Delete, Qt::NoModifier, FVIRTKEY, VK_DELETE},
        {"Ctrl+Shift+F5", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, FVIRTKEY | FCONTROL | FSHIFT, VK_F1 + 4},
        {"Alt+Home", Qt::Key_Home, Qt::AltModifier, FVIRTKEY | FALT, VK_HOME},
        {"Ctrl++", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, FVIRTKEY | FCONTROL | FSHIFT, 0xBB},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, FVIRTKEY | FCONTROL, 0xBD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const QKeySequence sequence(QString::fromLatin1(c.keys), QKeySequence::PortableText);
        // An accelerator describes one key combination, while a QKeySequence can hold several, so
        // just the first is converted.
        ASSERT_EQ(sequence.count(), 1);
        const std::optional<ACCEL> accel = AccelFromKeys(sequence[0], 500);
        ASSERT_TRUE(accel);
        EXPECT_EQ(accel->fVirt, c.fVirt);
        EXPECT_EQ(accel->key, c.key);
        EXPECT_EQ(accel->cmd, 500);

        CCmdTarget target;
        int ran = 0;
        target.OnCommand(500, [&] { ++ran; });
        const QKeyEvent press(QEvent::KeyPress, c.pressed, c.held);
        const std::optional<MSG> msg = MakeKeyDownMessage(press, nullptr);
        ASSERT_TRUE(msg);
        // While this object lives, GetKeyState answers with the modifiers given here.
        // TranslateAccelerator reads them from there and not from the message, so the object has
        // to stay in scope for the call.
        const orquil::widgets::CEventKeyState state(c.held, Qt::NoButton);
        const ACCEL table[] = {*accel};
        // This closes the circle: the entry made from the text matches the message made from the
        // press, and the command runs once.
        EXPECT_TRUE(TranslateAccelerator(&target, table, &*msg));
        EXPECT_EQ(ran, 1);
    }
    EXPECT_FALSE(AccelFromKeys(QKeyCombination(Qt::Key_unknown), 1));
}

TEST(KeyMessages, TranslateAcceleratorWantsAKeyDownAndTheExactModifiers)
{
    orquil::test::EnsureApplication();
    CCmdTarget target;
    std::vector<WORD> ran;
    target.OnCommand(1, [&] { ran.push_back(1); });
    target.OnCommand(2, [&] { ran.push_back(2); });
    // The third entry lacks FVIRTKEY, so its 'S' is a character and not a virtual key. The WM_CHAR
    // row shows that it does not match either.
    const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'S', 1}, {FVIRTKEY, 'S', 2}, {0, 'S', 1}};
    // Ctrl+Shift+S fails although a Ctrl+S entry exists, since one modifier too many counts as a
    // mismatch. Alt+S fails in the same way, and releasing the key matches nothing.
    const struct {
        UINT message;
        Qt::KeyboardModifiers held;
        BOOL translated;
    } cases[] = {
        {WM_KEYDOWN, Qt::ControlModifier, TRUE},
        {WM_KEYDOWN, Qt::NoModifier, TRUE},
        {WM_KEYDOWN, Qt::ControlModifier | Qt::ShiftModifier, FALSE},
        {WM_SYSKEYDOWN, Qt::AltModifier, FALSE},
        {WM_KEYUP, Qt::ControlModifier, FALSE},
        {WM_CHAR, Qt::NoModifier, FALSE},
    };
    for (const auto& c : cases) {
        const orquil::widgets::CEventKeyState state(c.held, Qt::NoButton);
        MSG msg;
        msg.message = c.message;
        msg.wParam = 'S';
        EXPECT_EQ(TranslateAccelerator(&target, table, &msg), c.translated) << c.message << " " << c.held.toInt();
    }
    // Of the six cases two run a command: Ctrl+S gives 1 and plain S gives 2.
    EXPECT_EQ(ran, (std::vector<WORD>{1, 2}));
    MSG msg;
    msg.message = WM_KEYDOWN;
    // The message is a key press of the kind the table accepts, so the refusals below concern the
    // missing target and the missing message.
    EXPECT_FALSE(TranslateAccelerator(nullptr, table, &msg));
    EXPECT_FALSE(TranslateAccelerator(&target, table, nullptr));
}

} // namespace
