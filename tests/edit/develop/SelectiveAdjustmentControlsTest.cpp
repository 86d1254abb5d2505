// The selective-adjustment control dialogs offscreen: the shared stroke colour, the delayed save
// through window timers held by the test clock, key B and the wheel.

#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"

#include "core/RegistrySettings.h"
#include "ui/controls/CZELButtonST.h"
#include "imaging/CDevelopParams.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "ui/edits/CAMSEdit.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/ColorPicker.h"
#include "tests/support/ChildrenOfType.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <optional>
#include <vector>

namespace {

// Runs the brush, linear and radial control dialogs against an owner window that records the
// messages they send. Dialogs are created on a plain host widget and given that owner. A test then
// moves a slider, clicks a button or sends a message, and reads back what the owner received and
// what reached the registry. Saving goes through a timer that tests fire by hand on the test
// clock, so nothing depends on real time. Stored values are read directly from the registry key,
// past the dialogs.
struct Sent {
    UINT message;
    std::vector<std::int32_t> values; // what wParam pointed at, or wParam itself
    LPARAM lParam;
};

class RecordingOwner : public CWnd {
public:
    RecordingOwner() { Create(u"", RECT{0, 0, 400, 300}, nullptr, 0); }
    ~RecordingOwner() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Messages outside this range are not recorded. Recorded ones are still passed on to the
        // base class, so the window behaves as usual.
        if (message >= 10456 && message <= 10470) {
            Sent sent{message, {}, lParam};
            // For two messages wParam points to the sender's own memory, which can be relied on
            // only during the call, so the values are copied out at once: two for the brush
            // settings, three for the overlay.
            if (message == kSelAdjBrushSettings)
                sent.values.assign(reinterpret_cast<const std::int32_t*>(wParam),
                                   reinterpret_cast<const std::int32_t*>(wParam) + 2);
            else if (message == kSelAdjOverlay)
                sent.values.assign(reinterpret_cast<const std::int32_t*>(wParam),
                                   reinterpret_cast<const std::int32_t*>(wParam) + 3);
            else
                sent.values.push_back(static_cast<std::int32_t>(wParam));
            sent_.push_back(sent);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Keeps the order of arrival, so back() is the latest message of its kind.
    std::vector<Sent> Of(UINT message) const
    {
        std::vector<Sent> found;
        for (const Sent& s : sent_)
            if (s.message == message)
                found.push_back(s);
        return found;
    }
    void Clear() { sent_.clear(); }

private:
    std::vector<Sent> sent_;
};

// Reads a value straight from the registry. An empty result means that the key or the value is
// missing, which sets a value never written apart from a stored 0.
std::optional<std::int32_t> Stored(const char16_t* name)
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kBrushingRegistryKey) != ERROR_SUCCESS)
        return std::nullopt;
    // The size goes in as the room available in value, four bytes.
    DWORD type = 0, value = 0, size = sizeof(value);
    if (key.ReadTyped(name, &type, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

/// A move as the user makes it: the slider takes the value and reports it to its dialog.
void Move(CSelectiveAdjustmentControlsDlg& dialog, CFancySlider* slider, int value)
{
    slider->SetValue(value);
    SendMessageW(dialog.GetSafeHwnd(), kFancySliderChanged, reinterpret_cast<WPARAM>(slider->GetSafeHwnd()), 0);
}

// Asks the picker itself, so a test sees the colour the user would see and not the dialog's idea
// of it.
COLORREF PickerColor(CSelectiveAdjustmentControlsDlg& dialog)
{
    return static_cast<COLORREF>(SendMessageW(dialog.GetColorPicker()->GetSafeHwnd(), CPM_GETCOLOR, 0, 0));
}

class SelectiveAdjustmentControls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    // Declared first, the clock is there before the owner creates its window and outlasts it.
    orquil::test::TestClock clock;
    RecordingOwner owner;
    QWidget host;
};

TEST_F(SelectiveAdjustmentControls, AColourChosenInOneShowsInTheOthers)
{
    CBrushControlsDlg brush;
    CGradientControlsDlg gradient;
    CRadialGradientControlsDlg radial;
    for (CSelectiveAdjustmentControlsDlg* dialog :
         std::initializer_list<CSelectiveAdjustmentControlsDlg*>{&brush, &gradient, &radial}) {
        ASSERT_TRUE(dialog->CreateControls(&host));
        dialog->SetOwner(owner.GetSafeHwnd());
    }
    // Nothing has been chosen yet, so this is the default. A COLORREF keeps red in its low byte,
    // which makes 255 pure red.
    EXPECT_EQ(PickerColor(gradient), 255u);

    const COLORREF green = 0x0000FF00;
    // A user's choice has two parts: the picker takes the colour, then the dialog is told. Both
    // are sent by hand here.
    SendMessageW(brush.GetColorPicker()->GetSafeHwnd(), CPM_SETCOLOR, 0, green);
    SendMessageW(brush.GetSafeHwnd(), CPN_COLORCHANGED, 0, green);
    ASSERT_EQ(owner.Of(kSelAdjOverlay).size(), 1u);
    // Green is 0x0000FF00, or 65280, in the third place. The overlay message carries the new
    // colour along with the overlay state.
    EXPECT_EQ(owner.Of(kSelAdjOverlay)[0].values, (std::vector<std::int32_t>{2, 0, static_cast<std::int32_t>(green)}));
    // This compares addresses: lParam points to the target array of the dialog that sent the
    // message, so the owner can tell which dialog it came from.
    EXPECT_EQ(owner.Of(kSelAdjOverlay)[0].lParam, reinterpret_cast<LPARAM>(brush.DevelopTarget().data()));

    // The other dialogs take over the shared colour when asked to show it, so the calls have to
    // come before the pickers are read.
    gradient.ShowSharedColor();
    radial.ShowSharedColor();
    EXPECT_EQ(PickerColor(gradient), green);
    EXPECT_EQ(PickerColor(radial), green);

    // The same colour reported again is no change.
    SendMessageW(gradient.GetSafeHwnd(), CPN_COLORCHANGED, 0, green);
    // Still one message in all. Without this check for a real change, dialogs that share a colour
    // could keep notifying the owner of nothing new.
    EXPECT_EQ(owner.Of(kSelAdjOverlay).size(), 1u);

    // Whichever saves next writes it under its own value.
    ASSERT_TRUE(clock.Fire(gradient.GetSafeHwnd(), CSelectiveAdjustmentControlsDlg::kSaveTimer));
    EXPECT_EQ(Stored(u"Gradient stroke preview color"), static_cast<std::int32_t>(green));
}

TEST_F(SelectiveAdjustmentControls, ABurstOfSliderMovesIsWrittenOnceAfterTheLast)
{
    CBrushControlsDlg brush;
    ASSERT_TRUE(brush.CreateControls(&host));
    brush.SetOwner(owner.GetSafeHwnd());
    const HWND window = brush.GetSafeHwnd();
    // The timer is already running right after creation, before any slider has moved.
    EXPECT_EQ(orquil::test::TestClock::Period(window, CSelectiveAdjustmentControlsDlg::kSaveTimer), 500u);

    for (int value : {30, 40, 50}) {
        // Three steps of 100 ms make 300 ms, less than the period of 500 ms, so nothing may be
        // stored during the burst.
        clock.AdvanceMs(100);
        Move(brush, brush.NibSlider(), value);
        EXPECT_FALSE(Stored(u"Nib width").has_value());
    }
    ASSERT_EQ(owner.Of(kSelAdjBrushSettings).size(), 3u);
    // The owner hears of every move at once, three messages for three moves; just the save waits.
    // The pair is nib width and feathering, the latter still at its default of 20.
    EXPECT_EQ(owner.Of(kSelAdjBrushSettings).back().values, (std::vector<std::int32_t>{50, 20}));

    ASSERT_TRUE(clock.Fire(window, CSelectiveAdjustmentControlsDlg::kSaveTimer));
    EXPECT_EQ(Stored(u"Nib width"), 50);
    // Feathering and colour were never touched, yet the save writes them too: one firing stores
    // all the brush settings.
    EXPECT_EQ(Stored(u"Feathering"), 20);
    EXPECT_EQ(Stored(u"Brush stroke preview color"), 255);
    // One-shot: nothing further is pending.
    EXPECT_EQ(orquil::test::TestClock::Period(window, CSelectiveAdjustmentControlsDlg::kSaveTimer), 0u);

    // A new dialog starts from what was stored.
    CBrushControlsDlg again;
    ASSERT_TRUE(again.CreateControls(&host));
    EXPECT_EQ(again.NibSlider()->GetValue(), 50);
}

TEST_F(SelectiveAdjustmentControls, KeyBGoesToTheOwnerAndNotToTheControl)
{
    CBrushControlsDlg brush;
    CRadialGradientControlsDlg radial;
    for (CSelectiveAdjustmentControlsDlg* dialog :
         std::initializer_list<CSelectiveAdjustmentControlsDlg*>{&brush, &radial}) {
        ASSERT_TRUE(dialog->CreateControls(&host));
        dialog->SetOwner(owner.GetSafeHwnd());
    }
    int expected = 0;
    for (CFancySlider* slider : {brush.FeatherSlider(), radial.FeatherSlider()}) {
        auto* edit = reinterpret_cast<QLineEdit*>(slider->GetEdit());
        ASSERT_TRUE(edit);
        const QString before = edit->text();
        QTest::keyClick(edit, Qt::Key_B);
        // The count goes to 1 for the brush and 2 for the radial dialog. A key click is a press
        // and a release, and it must produce a single message.
        EXPECT_EQ(owner.Of(kSelAdjKeyB).size(), static_cast<std::size_t>(++expected));
        // The key is pressed inside the slider's number field, so unchanged text shows that it was
        // caught before the field could use it.
        EXPECT_EQ(edit->text(), before);
    }
}

TEST_F(SelectiveAdjustmentControls, TheWheelMovesTheNibOrWithShiftTheFeather)
{
    CBrushControlsDlg brush;
    ASSERT_TRUE(brush.CreateControls(&host));
    brush.SetOwner(owner.GetSafeHwnd());

    bool shift = true;
    // The lambda holds shift by reference, so changing the variable below is enough to release the
    // key. The high bit 0x8000 is what marks a key as down.
    orquil::widgets::SetKeyStateProvider(
        [&shift](int key) -> SHORT { return key == VK_SHIFT && shift ? static_cast<SHORT>(0x8000) : 0; });
    SendMessageW(brush.GetSafeHwnd(), kSelAdjWheel, 240, 0);
    // A wheel notch is 120, so 240 is two notches and moves the feather from 20 to 22. The nib
    // must not move along with it.
    EXPECT_EQ(brush.FeatherSlider()->GetValue(), 22);
    EXPECT_EQ(brush.NibSlider()->GetValue(), 20);
    ASSERT_FALSE(owner.Of(kSelAdjBrushSettings).empty());
    EXPECT_EQ(owner.Of(kSelAdjBrushSettings).back().values, (std::vector<std::int32_t>{20, 22}));

    shift = false;
    // One notch the other way, now without Shift: the nib goes from 20 to 19.
    SendMessageW(brush.GetSafeHwnd(), kSelAdjWheel, static_cast<WPARAM>(-120), 0);
    EXPECT_EQ(brush.NibSlider()->GetValue(), 19);
    // The provider refers to a local variable of this test, so it is taken out before that
    // variable goes.
    orquil::widgets::SetKeyStateProvider({});
}

TEST_F(SelectiveAdjustmentControls, TheRadialFeatherFollowsTheDevelopSettingsAndIsReported)
{
    CRadialGradientControlsDlg radial;
    ASSERT_TRUE(radial.CreateControls(&host));
    radial.SetOwner(owner.GetSafeHwnd());
    EXPECT_EQ(radial.GetFeatherValue(), 30);

    CDevelopParams settings;
    // The two groups get different values, so the feather shown tells which group was read.
    settings.TuningRadialGradients.entries[2].Feathering = 44;
    settings.DetailRadialGradients.entries[2].Feathering = 66;
    radial.LoadFromDevelopSettings(2, settings); // no group yet: nothing
    EXPECT_EQ(radial.GetFeatherValue(), 30);
    // The second value of the target picks the group: 3 reads the detail gradients and gives 66, 2
    // reads the tuning gradients and gives 44.
    radial.DevelopTarget() = {4, 3, 3};
    radial.LoadFromDevelopSettings(2, settings);
    EXPECT_EQ(radial.GetFeatherValue(), 66);
    // A value loaded from the settings is not a change by the user. Reporting it would send the
    // settings back to where they came from.
    EXPECT_TRUE(owner.Of(kSelAdjFeather).empty());
    radial.DevelopTarget() = {4, 2, 3};
    radial.LoadFromDevelopSettings(2, settings);
    EXPECT_EQ(radial.GetFeatherValue(), 44);

    Move(radial, radial.FeatherSlider(), 70);
    // Exactly one message, although two loads came before it: only the move reports.
    ASSERT_EQ(owner.Of(kSelAdjFeather).size(), 1u);
    EXPECT_EQ(owner.Of(kSelAdjFeather)[0].values[0], 70);
}

} // namespace

TEST_F(SelectiveAdjustmentControls, TheRemoveAndInvertButtonsSendTheirOwnMessages)
{
    // The owner tells them apart by message alone: 10462 removes the strokes or the gradient,
    // 10463 inverts the brush's mask.
    CBrushControlsDlg brush;
    CGradientControlsDlg gradient;
    CRadialGradientControlsDlg radial;
    struct Case {
        const char* what;
        CSelectiveAdjustmentControlsDlg* dialog;
        int button;
        UINT message;
    };
    // The expected messages are written as numbers, while the loop below looks them up by
    // constant, so a constant that changes its value fails the test.
    const Case cases[] = {
        {"brush remove", &brush, CSelectiveAdjustmentControlsDlg::kClearButton, 10462},
        {"brush invert", &brush, CBrushControlsDlg::kInvertButton, 10463},
        {"brush fill", &brush, CBrushControlsDlg::kFillButton, 10461},
        {"brush last mask", &brush, CBrushControlsDlg::kReuseButton, 10464},
        {"gradient remove", &gradient, CSelectiveAdjustmentControlsDlg::kClearButton, 10462},
        {"radial remove", &radial, CSelectiveAdjustmentControlsDlg::kClearButton, 10462},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The brush dialog appears in four rows, so a dialog is created on its first use and kept
        // for the later ones.
        if (!c.dialog->GetSafeHwnd()) {
            ASSERT_TRUE(c.dialog->CreateControls(&host));
            c.dialog->SetOwner(owner.GetSafeHwnd());
        }
        CZELButtonST* button = nullptr;
        for (CZELButtonST* child : orquil::test::ChildrenOfType<CZELButtonST>(c.dialog))
            if (child->GetDlgCtrlID() == c.button)
                button = child;
        ASSERT_NE(button, nullptr);
        // Emptied just before the click, so that messages from creating the dialog or from an
        // earlier row are not counted.
        owner.Clear();
        button->click();
        std::vector<UINT> sent;
        for (UINT message : {kSelAdjClear, kSelAdjInvert, kSelAdjFillMask, kSelAdjReuseMask})
            if (!owner.Of(message).empty())
                sent.push_back(message);
        // The list holds those of the four messages that arrived at all, so a button that sends a
        // second kind besides its own fails here as well as one that sends the wrong kind.
        EXPECT_EQ(sent, std::vector<UINT>{c.message});
    }
}
