// The user interface page inside the options dialog: the preview delay, the three information
// boxes of which one always stays checked, the media decoder's auto-play value and the photo
// information picker.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsNewUIDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>

#include <optional>

using namespace orquil::options;

namespace {

// Checks a dialog page by a round trip: a known state is written to the options, the dialog is
// created on this page, its controls are worked, and the stored state is read back after the
// dialog ends. PutUiGroupState and ReadUiGroupState carry the browser options group, while
// PutAutoPlay and StoredAutoPlay go straight to the plug-in's registry key, because that value
// lives outside the group. The stored state has to be in place before Create, since the tests
// compare the controls with it right afterwards. The picker test replaces the real picker with a
// stub, which the fixture removes again.
constexpr char16_t kUiPageTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsUiPageTest : public orquil::test::OptionsPageFixture {
protected:
    void TearDown() override
    {
        // The installed stub captures locals of the test body by reference, so it must not stay
        // registered once the test has ended.
        SetOptionsFieldPickers({});
        OptionsPageFixture::TearDown();
    }
    static QAbstractButton* UiButton(const COptionsDlg& dlg, int id)
    {
        return qobject_cast<QAbstractButton*>(dlg.GetCurrentPage()->GetDlgItem(id));
    }
    // Gives nullopt when the key cannot be opened, when the value is missing, or when it is not a
    // REG_DWORD. The tests can therefore tell a value that was never written from a stored 0.
    static std::optional<int> StoredAutoPlay()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kMediaPlugInKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD value = 0, type = 0, size = sizeof value;
        const LONG result =
            RegQueryValueExW(key, u"MDEAutoPlay", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        // The key is closed before the result is judged, so the early return below does not leak
        // the handle.
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_DWORD)
            return std::nullopt;
        return int(value);
    }
    // ASSERT_EQ returns from the enclosing function, which is why this helper returns void. A
    // failed write is reported but ends only the helper.
    static void PutAutoPlay(int value)
    {
        CRegistrySettings media;
        media.Open(HKEY_CURRENT_USER, kMediaPlugInKey);
        ASSERT_EQ(media.WriteInt(u"MDEAutoPlay", value), ERROR_SUCCESS);
    }
};

// The rows below fill this by position, so the member order is part of their meaning: {4, 25} sets
// mode and delay and leaves the rest at these defaults. The defaults are also what the page's
// reset is expected to produce, as the last row of the first test spells out.
struct UiGroupState {
    DWORD mode = 4, delay = 10, playMedia = 0, placeholder = 1, infoBits = 6;
};

void PutUiGroupState(COptions& options, const UiGroupState& state)
{
    auto ref = options.GetBrowserOptions();
    // The guard is a local of this function, so it is released on return and is not held while the
    // dialog later works on the same options.
    auto guard = ref.GetGuard();
    CBrowserOptions* browser = guard.Lock();
    browser->PreviewMode = state.mode;
    browser->PreviewDelay = state.delay;
    browser->PreviewMCI = state.playMedia;
    browser->ShowPreviewPlaceHolder = state.placeholder;
    browser->PreviewShowInfoImage = state.infoBits;
}

// The initializer list must follow the member order of UiGroupState. Four of the members are
// neighbours of the same type, so a swapped pair would still compile.
UiGroupState ReadUiGroupState(COptions& options)
{
    auto ref = options.GetBrowserOptions();
    auto guard = ref.GetGuard();
    const CBrowserOptions* browser = guard.Lock();
    return {browser->PreviewMode, browser->PreviewDelay, browser->PreviewMCI, browser->ShowPreviewPlaceHolder,
            browser->PreviewShowInfoImage};
}

TEST_F(OptionsUiPageTest, ValuesShowApplyAndResetAsStored)
{
    struct Row {
        const char* name;
        UiGroupState stored;
        int storedAutoPlay; // -1: missing
        int shownMode, shownDelay;
        bool shownAutoPlay;
        int delayTo; // -1 leaves the slider
        int click;   // a box to click, 0 for none
        bool reset;
        int expectedResult;
        UiGroupState expected;
        int expectedAutoPlay; // -1: still missing
    };
    // The slider counts in steps of ten: a stored 25 shows as 2 and is written back as 20, so
    // accepting without touching anything already counts as a change and gives IDOK. A missing
    // auto-play value shows as checked, yet stays missing unless the box changes. Mode 9 matches
    // no combo item, shows as index -1 and is kept.
    const Row rows[] = {
        {"untouched", {}, -1, 4, 1, true, -1, 0, false, IDCANCEL, {}, -1},
        {"delay 25 shows 2 and comes back as 20", {4, 25}, 1, 4, 2, true, -1, 0, false, IDOK, {4, 20}, 1},
        {"delay moved", {}, 1, 4, 1, true, 7, 0, false, IDOK, {4, 70}, 1},
        {"play media", {}, 1, 4, 1, true, -1, IDC_UI_PLAY_MEDIA, false, IDOK, {4, 10, 1}, 1},
        {"auto play off goes to the plug-in's key", {}, -1, 4, 1, true, -1, IDC_UI_MEDIA_AUTO_PLAY, false, IDOK, {}, 0},
        {"a mode no item offers stays", {9}, 0, -1, 1, false, -1, 0, false, IDCANCEL, {9}, 0},
        {"reset turns auto play off", {1, 50, 1, 0, 1}, -1, 1, 5, true, -1, 0, true, IDOK, {4, 10, 0, 1, 6}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before left behind, so that -1 really means a missing value. The row
        // that switches auto play off, for example, follows one that leaves a 1 in the key.
        RegDeleteTreeW(HKEY_CURRENT_USER, kMediaPlugInKey);
        if (row.storedAutoPlay >= 0)
            PutAutoPlay(row.storedAutoPlay);
        COptions options(kUiPageTestKey);
        PutUiGroupState(options, row.stored);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_UI);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(dlg.GetCurrentPage(), nullptr);
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), IDD_OPTIONS_UI);
        auto* combo = qobject_cast<QComboBox*>(dlg.GetCurrentPage()->GetDlgItem(IDC_UI_PREVIEW_MODE));
        auto* slider = qobject_cast<QSlider*>(dlg.GetCurrentPage()->GetDlgItem(IDC_UI_PREVIEW_DELAY));
        EXPECT_EQ(combo->currentIndex(), row.shownMode);
        EXPECT_EQ(slider->value(), row.shownDelay);
        // With ten units to a step, the longest delay the slider can give is 990.
        EXPECT_EQ(slider->maximum(), 99);
        EXPECT_EQ(UiButton(dlg, IDC_UI_MEDIA_AUTO_PLAY)->isChecked(), row.shownAutoPlay);
        if (row.delayTo >= 0)
            slider->setValue(row.delayTo);
        if (row.click)
            UiButton(dlg, row.click)->click();
        // ResetPage changes the page's values and UpdateData(FALSE) brings them to the controls,
        // so the boxes can be checked only after both calls. The default bits 6 are 2 + 4, which
        // leaves the first box unchecked. With two boxes checked none is locked, although the
        // stored 1 had locked the first box before.
        if (row.reset) {
            dlg.GetCurrentPage()->ResetPage();
            dlg.GetCurrentPage()->UpdateData(FALSE);
            EXPECT_FALSE(UiButton(dlg, IDC_UI_INFO_BIT1)->isChecked());
            EXPECT_TRUE(UiButton(dlg, IDC_UI_INFO_BIT2)->isChecked());
            EXPECT_TRUE(UiButton(dlg, IDC_UI_INFO_BIT4)->isChecked());
            for (int id : {IDC_UI_INFO_BIT1, IDC_UI_INFO_BIT2, IDC_UI_INFO_BIT4})
                EXPECT_TRUE(UiButton(dlg, id)->isEnabled()) << id;
        }
        dlg.accept();
        // Accepting a dialog in which nothing changed ends with IDCANCEL, so the result tells
        // whether anything was applied.
        EXPECT_EQ(dlg.result(), row.expectedResult);
        // The flag is also expected when auto play alone changed, although the options group
        // itself then stays as it was.
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x4000u : 0u);
        const UiGroupState now = ReadUiGroupState(options);
        EXPECT_EQ(now.mode, row.expected.mode);
        EXPECT_EQ(now.delay, row.expected.delay);
        EXPECT_EQ(now.playMedia, row.expected.playMedia);
        EXPECT_EQ(now.placeholder, row.expected.placeholder);
        EXPECT_EQ(now.infoBits, row.expected.infoBits);
        EXPECT_EQ(StoredAutoPlay().value_or(-1), row.expectedAutoPlay);
    }
    // Removes the last row's value so that it does not outlive this test.
    RegDeleteTreeW(HKEY_CURRENT_USER, kMediaPlugInKey);
}

TEST_F(OptionsUiPageTest, OneInformationBoxAlwaysStaysChecked)
{
    struct Row {
        const char* name;
        DWORD stored;
        std::vector<int> clicks;
        // After the clicks: which boxes are disabled (checked ones that cannot be unchecked).
        std::vector<int> disabled;
        DWORD expectedBits;
    };
    // A checked box is disabled when it is the only one of the three still checked. From 0x7,
    // unchecking 0x2 and 0x4 leaves 0x1 and locks the first box. In 0x16 the bit 0x10 has no box:
    // it does not count towards the one that must stay, so clearing 0x2 locks the 0x4 box, and it
    // survives in the result 0x14.
    const Row rows[] = {
        {"only 0x4: its box is locked", 0x4, {IDC_UI_INFO_BIT4}, {IDC_UI_INFO_BIT4}, 0x4},
        {"checking another frees it", 0x4, {IDC_UI_INFO_BIT1}, {}, 0x5},
        {"unchecking back locks it again", 0x4, {IDC_UI_INFO_BIT1, IDC_UI_INFO_BIT1}, {IDC_UI_INFO_BIT4}, 0x4},
        {"two down to one", 0x3, {IDC_UI_INFO_BIT1}, {IDC_UI_INFO_BIT2}, 0x2},
        {"three down to one", 0x7, {IDC_UI_INFO_BIT2, IDC_UI_INFO_BIT4}, {IDC_UI_INFO_BIT1}, 0x1},
        {"other bits are kept", 0x16, {IDC_UI_INFO_BIT2}, {IDC_UI_INFO_BIT4}, 0x14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kUiPageTestKey);
        UiGroupState state;
        state.infoBits = row.stored;
        PutUiGroupState(options, state);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_UI);
        ASSERT_TRUE(dlg.Create(nullptr));
        // The clicks run in the listed order, because the lock is worked out anew in between: in
        // the third row the first click frees the 0x4 box and the second locks it again.
        for (int id : row.clicks)
            UiButton(dlg, id)->click(); // a disabled box ignores the click, as under the mouse
        // Looks at all three boxes, so a box that is locked by mistake fails as well as one that
        // should be locked and is not.
        for (int id : {IDC_UI_INFO_BIT1, IDC_UI_INFO_BIT2, IDC_UI_INFO_BIT4}) {
            const bool locked = std::find(row.disabled.begin(), row.disabled.end(), id) != row.disabled.end();
            EXPECT_EQ(UiButton(dlg, id)->isEnabled(), !locked) << id;
        }
        dlg.accept();
        EXPECT_EQ(ReadUiGroupState(options).infoBits, row.expectedBits);
    }
}

TEST_F(OptionsUiPageTest, ThePhotoInformationPickerChangesTheGroupAtOnce)
{
    struct Row {
        INT_PTR answer;
        std::vector<METADATA_TAG> expected;
    };
    // The stub edits the list in both rows, so the cancelled row shows that the page drops the
    // edited list unless the answer is IDOK.
    const Row rows[] = {{IDOK, {7, 83, 12}}, {IDCANCEL, {83, 5}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        std::vector<METADATA_TAG> seen;
        std::vector<METADATA_TAG> seenDefaults;
        // Starts at a value the page does not pass, so a picker that was never called fails the
        // check for mode 1.
        int seenMode = -1;
        OptionsFieldPickers pickers;
        pickers.generic = [&](void*, std::vector<METADATA_TAG>& tags, QWidget*,
                              const std::vector<METADATA_TAG>& defaults, int mode) {
            seen = tags;
            seenDefaults = defaults;
            seenMode = mode;
            tags = {7, 83, 12};
            return row.answer;
        };
        // Installed anew for each row, before the click that calls it, because the lambda refers
        // to this row's own locals.
        SetOptionsFieldPickers(pickers);
        COptions options(kUiPageTestKey);
        {
            auto ref = options.GetBrowserOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->SetPreviewPhotoInfo({83, 5});
        }
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_UI);
        ASSERT_TRUE(dlg.Create(nullptr));
        // A disabled button ignores click(), so without this check the failure would only show up
        // later as a picker that was never called.
        ASSERT_TRUE(UiButton(dlg, IDC_UI_PHOTO_INFO_FIELDS)->isEnabled());
        UiButton(dlg, IDC_UI_PHOTO_INFO_FIELDS)->click();
        EXPECT_EQ(seen, (std::vector<METADATA_TAG>{83, 5}));
        EXPECT_EQ(seenDefaults, (std::vector<METADATA_TAG>{83}));
        EXPECT_EQ(seenMode, 1);
        dlg.reject(); // cancelling the dialog does not take the picker's choice back
        std::vector<METADATA_TAG> now;
        auto ref = options.GetBrowserOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->GetPreviewPhotoInfo(now);
        EXPECT_EQ(now, row.expected);
    }
}

} // namespace
