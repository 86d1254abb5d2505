/*
 * Drives the screen capture dialog and the functions behind it: the stored settings, the list of
 * region sizes, the request block, and the hand-over of a picture to a bitmap file, an editor or
 * Save As. The fixture puts recorders in place of the capture's start, the save question and the
 * editor's start, so a test runs the dialog through RunDialog and then looks at what was recorded
 * or at the raw registry values. Runs within one test share the stored settings, so their order
 * matters. The last test calls the real capture and compares pixels of the desktop.
 */
#include "AcquireTestSupport.h"

#include "core/RegistrySettings.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIBFactory.h"
#include "import/acquire/CScreenCaptureDlg.h"
#include "platform/base/SpecialFolders.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QWindow>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using namespace orquil::acquire;
using orquil::capture::ScreenCaptureRequest;

namespace {

// Expected texts come from the string table by id, so the tests do not depend on their wording.
// The table has to be loaded first, which SetUp does.
std::u16string Str(UINT id)
{
    return orquil::lang::LoadString(id);
}

/// Every test starts without the settings key and with the capture's start, Save As and
/// editor recorded instead of run.
class ScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        acquire_test::LoadStrings();
        orquil::test::EnsureApplication();
        CDIBFactory::CreateInstance();
        // The Desktop is a folder of the test's own.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // The folder named by this variable gets its user-dirs.dirs overwritten below, so the test
        // refuses to go on without it.
        ASSERT_NE(config, nullptr);
        fs::create_directories(config);
        fs::create_directories(desktop.Path());
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before anything looks up the Desktop.
        std::ofstream(fs::path(config) / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << desktop.Path().string() << "\"\n";
        // Without the key the next dialog opens as on a first use, whatever the test before it
        // stored.
        RegDeleteTreeW(HKEY_CURRENT_USER, kScreenCaptureKey);
        SetScreenCaptureStarter([this](const ScreenCaptureRequest& request) { started.push_back(request); });
        // Stands in for the Save As question. What was proposed is recorded before the answer is
        // given, so a cancelled question leaves an entry as well.
        SetCaptureSaveRunner([this](SaveAsRequest& request) {
            saveFolders.push_back(request.initialFolder);
            saveNames.push_back(request.targetPath);
            saveFormats.push_back(request.formatCode);
            // No answer set means the user cancels.
            if (!saveAnswer)
                return false;
            request.targetPath = saveAnswer->u16string();
            request.formatCode = 1179011412; // TIFF chosen
            return true;
        });
        // Reports a started editor without running one; the program and its arguments stay in
        // editorRuns.
        SetCaptureEditorStarter([this](const fs::path& program, const std::vector<std::u16string>& arguments) {
            editorRuns.emplace_back(program, arguments);
            return true;
        });
    }
    // The three recorders hold a pointer to this fixture, so they have to be taken out before it
    // is destroyed.
    void TearDown() override
    {
        SetScreenCaptureStarter({});
        SetCaptureSaveRunner({});
        SetCaptureEditorStarter({});
    }

    /// The dialog as a caller sets it up; OK pressed when ok is set, else Cancel.
    int RunDialog(const std::function<void(CScreenCaptureDlg&)>& steps, bool ok = true)
    {
        // Each run has a dialog of its own, so what a later run finds on its controls has come
        // through the stored settings.
        CScreenCaptureDlg dialog(nullptr);
        dialog.SetCallerFlag(1);
        dialog.SetFrameWindows(frames);
        dialog.SetEditorPath(editor);
        dialog.SetStartFolder(startFolder, !startFolder.empty());
        // Shown without a modal loop, so the steps run straight away on a visible dialog and
        // control comes back here.
        dialog.show();
        steps(dialog);
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        // IDOK after an accepted dialog and 0 after Cancel. An OK that the dialog refuses leaves 0
        // as well.
        return dialog.result();
    }

    static std::vector<std::u16string> Items(const QComboBox* box)
    {
        std::vector<std::u16string> items;
        for (int index = 0; index < box->count(); ++index)
            items.push_back(box->itemText(index).toStdU16String());
        return items;
    }

    // Reads a value past the settings code, with its stored size and type. A missing key and a
    // missing value both give nullopt, and type is written only when the value exists.
    static std::optional<std::vector<std::uint8_t>> RawValue(const char16_t* name, DWORD* type = nullptr)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kScreenCaptureKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD size = 0;
        DWORD kind = 0;
        std::optional<std::vector<std::uint8_t>> bytes;
        // The first query has no buffer and only asks for the size and the type; the second fills
        // a buffer of that size.
        if (RegQueryValueExW(key, name, nullptr, &kind, nullptr, &size) == ERROR_SUCCESS) {
            bytes.emplace(size);
            RegQueryValueExW(key, name, nullptr, &kind, bytes->data(), &size);
            if (type)
                *type = kind;
        }
        RegCloseKey(key);
        return bytes;
    }

    acquire_test::Scratch desktop{"capture-desktop"};
    orquil::window::CScriptedPromptService prompts;
    // Declared after prompts because it points to it: members are destroyed in reverse order, so
    // the scope ends while the service still exists.
    orquil::window::CScopedPromptService promptScope{&prompts};
    std::vector<ScreenCaptureRequest> started;
    std::vector<std::u16string> saveFolders, saveNames;
    std::vector<std::uint32_t> saveFormats;
    // The path the save question answers with; empty stands for Cancel.
    std::optional<fs::path> saveAnswer;
    std::vector<std::pair<fs::path, std::vector<std::u16string>>> editorRuns;
    // RunDialog passes these on in this order. The fixture does not own the widgets.
    std::vector<QWidget*> frames;
    std::u16string editor;
    std::u16string startFolder;
};

/// A packed 24-bit DIB of w by h pixels, every pixel of one colour.
HGLOBAL MakeDib(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                std::uint32_t headerSize = 40)
{
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and a stride of 12, 2
    // pixels take 6 bytes and a stride of 8.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // The block always has room for a 40-byte header. A different headerSize changes only the size
    // field, which makes a header that does not match its block. The zeroed memory supplies the
    // fields not set below.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * height);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(bytes, &headerSize, 4);
    std::memcpy(bytes + 4, &width, 4);
    std::memcpy(bytes + 8, &height, 4);
    // One plane and 24 bits per pixel. Both are 16-bit fields whose upper bytes are already zero.
    bytes[12] = 1;
    bytes[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bytes + 40 + y * stride + x * 3;
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    GlobalUnlock(block);
    return block;
}

// The key does not exist here, so the controls show the built-in defaults.
TEST_F(ScreenCaptureTest, FirstUseGivesTheDefaultsAndCancelWritesNothing)
{
    RunDialog(
        [](CScreenCaptureDlg& dialog) {
            // A checked id of 0 is the whole desktop for the source and the hot key for the start,
            // which is why the delay box and the region list are disabled further down.
            EXPECT_EQ(dialog.SourceGroup()->checkedId(), 0);
            EXPECT_EQ(dialog.DestinationGroup()->checkedId(), 1);
            EXPECT_EQ(dialog.StartGroup()->checkedId(), 0);
            EXPECT_EQ(dialog.DelayBox()->value(), 5);
            EXPECT_FALSE(dialog.DelayBox()->isEnabled());
            EXPECT_TRUE(dialog.HotKeyBox()->isEnabled());
            EXPECT_EQ(dialog.HotKeyBox()->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
            EXPECT_FALSE(dialog.RegionSizes()->isEnabled());
            EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
            EXPECT_TRUE(dialog.MouseCursorBox()->isEnabled());
            EXPECT_TRUE(dialog.OpenInEditorBox()->isEnabled());
            // Only the chosen destination's note shows.
            EXPECT_FALSE(dialog.DestinationNote(0)->isVisibleTo(&dialog));
            EXPECT_TRUE(dialog.DestinationNote(1)->isVisibleTo(&dialog));
            // The list depends on the screen: four sizes are always there, and the two larger ones
            // need both the width and the height. On 1920 x 1080 the first of them is added and
            // the second is not, as 1080 is below 1200, which makes six entries with the custom
            // one.
            std::vector<std::u16string> sizes = {Str(4536), Str(4537), Str(4538), Str(4539)};
            const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
            if (screen.width() >= 1280 && screen.height() >= 1024)
                sizes.push_back(Str(4540));
            if (screen.width() >= 1600 && screen.height() >= 1200)
                sizes.push_back(Str(4541));
            // The custom entry comes after all fixed sizes, however many there are.
            sizes.push_back(Str(4542));
            EXPECT_EQ(Items(dialog.RegionSizes()), sizes);
            EXPECT_EQ(dialog.RegionSizes()->currentIndex(), 0);
        },
        false);
    EXPECT_FALSE(RawValue(u"Source").has_value()) << "Cancel wrote the settings";
    EXPECT_TRUE(started.empty());
}

// Three runs build on each other: the first stores its choices, the second checks them and stores
// others, the third checks those and cancels.
TEST_F(ScreenCaptureTest, SettingsComeBackWithTheRadiosEnabledStatesAndTheirSizes)
{
    // The fixed region after a delay of 7 seconds into the editor.
    EXPECT_EQ(RunDialog([](CScreenCaptureDlg& dialog) {
                  // A click sends the clicked signal as a user's click does; setChecked would not.
                  dialog.SourceGroup()->button(3)->click();
                  dialog.StartGroup()->button(1)->click();
                  dialog.DelayBox()->setValue(7);
                  dialog.DestinationGroup()->button(2)->click();
              }),
              IDOK);
    // This run ends with OK, so the two clicks at its end are stored for the next run and for the
    // checks of the raw values.
    RunDialog(
        [](CScreenCaptureDlg& dialog) {
            EXPECT_EQ(dialog.SourceGroup()->checkedId(), 3);
            EXPECT_EQ(dialog.StartGroup()->checkedId(), 1);
            EXPECT_EQ(dialog.DestinationGroup()->checkedId(), 2);
            EXPECT_EQ(dialog.DelayBox()->value(), 7);
            EXPECT_TRUE(dialog.DelayBox()->isEnabled());
            EXPECT_FALSE(dialog.HotKeyBox()->isEnabled());
            EXPECT_TRUE(dialog.RegionSizes()->isEnabled());
            EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
            EXPECT_FALSE(dialog.MouseCursorBox()->isEnabled());
            EXPECT_TRUE(dialog.DestinationNote(2)->isVisibleTo(&dialog));
            // Then the whole desktop with the hot key.
            dialog.SourceGroup()->button(0)->click();
            dialog.StartGroup()->button(0)->click();
        });
    // Cancelled, so the values read below are still those of the second run.
    RunDialog(
        [](CScreenCaptureDlg& dialog) {
            EXPECT_FALSE(dialog.RegionSizes()->isEnabled());
            EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
            EXPECT_FALSE(dialog.DelayBox()->isEnabled());
            EXPECT_TRUE(dialog.HotKeyBox()->isEnabled());
        },
        false);
    struct Value {
        const char16_t* name;
        std::size_t size;
    };
    // The stored layout: four bytes for each of these values except the hot key's modifiers and
    // key code, which take two. A value written with another size would not be read back, as the
    // test of damaged values shows.
    const Value values[] = {{u"Source", 4},         {u"Destination", 4},        {u"InitCapture", 4},
                            {u"IncMouseCursor", 4}, {u"TimerDelay", 4},         {u"FixedCaptureWidth", 4},
                            {u"FixedCaptureHeight", 4}, {u"HotkeyModifiers", 2}, {u"VirtualKeyCode", 2},
                            {u"OpenInEditor", 4},   {u"HotkeyEnWin", 4},        {u"IncMouseCursorEnWin", 4},
                            {u"BTNDelEnWin", 4},    {u"CBRegionSizeEnWin", 4},  {u"EDITTimerEnWin", 4},
                            {u"UDEnWin", 4}};
    for (const Value& value : values) {
        DWORD type = 0;
        const auto bytes = RawValue(value.name, &type);
        ASSERT_TRUE(bytes.has_value()) << QString::fromStdU16String(value.name).toStdString();
        EXPECT_EQ(bytes->size(), value.size) << QString::fromStdU16String(value.name).toStdString();
        // Numbers are stored as binary values too, not as REG_DWORD.
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    }
    ScreenCaptureSettings stored;
    ASSERT_TRUE(LoadScreenCaptureSettings(stored));
    EXPECT_EQ(stored.source, 0);
    EXPECT_EQ(stored.initCapture, 0);
    // Shift is 1 and Ctrl is 2, which makes 3.
    EXPECT_EQ(stored.hotkeyModifiers, 3); // Ctrl+Shift as HOTKEYF flags
    EXPECT_EQ(stored.virtualKeyCode, 'P');
    // No step chose a size, so 320 by 240 is what an untouched dialog stores.
    EXPECT_EQ(stored.fixedCaptureWidth, 320);
    EXPECT_EQ(stored.fixedCaptureHeight, 240);
    EXPECT_EQ(stored.regionSizes.back(), Str(4542)) << "the custom entry stays last";
}

// The settings are written by hand with wrong sizes. Loading still succeeds, and each damaged
// value falls back on its own while the sound delay beside it is kept.
TEST_F(ScreenCaptureTest, DamagedValuesKeepTheirDefaults)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kScreenCaptureKey);
    // The first byte is 2, so a reader that accepted three bytes would give 2 instead of -1.
    const std::uint8_t three[] = {2, 0, 0};
    settings.WriteBinary(u"Source", three, sizeof three); // three bytes: no Source
    const std::int32_t delay = 12;
    settings.WriteBinary(u"TimerDelay", &delay, 4);
    const std::int32_t wide = 5;
    settings.WriteBinary(u"HotkeyModifiers", &wide, 4); // four bytes where two belong
    // A list cut inside its last item and one of an odd length.
    const char16_t list[] = u"  640 x 480\0  80";
    // The array has 17 characters with its final zero, 34 bytes. Less two characters and plus one
    // byte, 31 bytes are written: the first item, its zero, two blanks, the 8 and half of the last
    // 0.
    settings.WriteBinary(u"CBRegionSize", list, sizeof(list) - 2 * sizeof(char16_t) + 1);
    ScreenCaptureSettings stored;
    ASSERT_TRUE(LoadScreenCaptureSettings(stored));
    EXPECT_EQ(stored.source, -1);
    EXPECT_EQ(stored.timerDelay, 12);
    EXPECT_EQ(stored.hotkeyModifiers, 0);
    // Only the item that has its ending zero is kept; the cut one is dropped.
    EXPECT_EQ(stored.regionSizes, std::vector<std::u16string>{u"  640 x 480"});
    // The dialog opens on them without a source radio and with a custom entry to choose.
    RunDialog(
        [](CScreenCaptureDlg& dialog) {
            // Qt gives -1 when no button of the group is checked.
            EXPECT_EQ(dialog.SourceGroup()->checkedId(), -1);
            EXPECT_EQ(dialog.DelayBox()->value(), 12);
            EXPECT_GE(dialog.RegionSizes()->count(), 1);
        },
        false);
}

// Needs no fixture, as both functions work on text and numbers alone.
TEST(ScreenCaptureRegionTexts, WidthsAreRightAlignedAndReadBack)
{
    struct Case {
        int width, height;
        const char16_t* text;
    };
    // Each digit a width lacks of four is made up by two blanks: 800 gets two, 64 gets four and 8
    // gets six. Heights are not padded.
    const Case cases[] = {{8, 6, u"      8 x 6"},
                          {64, 48, u"    64 x 48"},
                          {800, 600, u"  800 x 600"},
                          {1024, 768, u"1024 x 768"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRegionSize(c.width, c.height), c.text);
        // Starting at -1 shows that the parser writes both numbers itself, also when it finds
        // none.
        int width = -1, height = -1;
        ParseRegionSize(c.text, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    int width = -1, height = -1;
    // A text without numbers reads as 0 by 0.
    ParseRegionSize(u"Custom size...", width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The number does not fit an int. The exact result is left open; it must not turn zero or
    // negative, and the height after it must still be read.
    ParseRegionSize(u"99999999999999 x 7", width, height);
    EXPECT_GT(width, 0) << "a huge number stays a positive int";
    EXPECT_EQ(height, 7);
}

TEST_F(ScreenCaptureTest, CustomSizesAreCheckedAndTheListKeepsThreeItemsAndItsCustomEntry)
{
    // The largest size accepted is that of the primary screen, so the refused sizes below are
    // derived from it.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    RunDialog(
        [&](CScreenCaptureDlg& dialog) {
            QComboBox* box = dialog.RegionSizes();
            // A valid new size goes to the top of the list without a question.
            dialog.AddRegionSize(100, 50);
            EXPECT_EQ(box->itemText(0).toStdU16String(), u"  100 x 50");
            EXPECT_TRUE(prompts.Questions().empty());
            struct Refused {
                int width, height;
                UINT message;
            };
            // The size just added is refused as a duplicate with one message. Zero, a negative
            // number and one pixel more than the screen's width or height share the other.
            const Refused refused[] = {{100, 50, 4546},
                                       {0, 10, 4547},
                                       {10, -1, 4547},
                                       {screen.width() + 1, 10, 4547},
                                       {10, screen.height() + 1, 4547}};
            for (const Refused& r : refused) {
                const int before = box->count();
                // Moved away from the top first, so that index 0 after the refusal is the work of
                // AddRegionSize and not left over from before.
                box->setCurrentIndex(2);
                dialog.AddRegionSize(r.width, r.height);
                EXPECT_EQ(box->count(), before);
                EXPECT_EQ(box->currentIndex(), 0);
                ASSERT_FALSE(prompts.Questions().empty());
                EXPECT_EQ(prompts.Questions().back().text, Str(r.message));
            }
            // Deleting stops at three items; the custom entry is never deleted.
            for (int round = 0; round < 12; ++round) {
                // The list holds at most eight entries here: six fixed sizes, the custom entry and
                // the added one. Five deletions would reach three, so the later rounds run against
                // the limit.
                box->setCurrentIndex(0);
                dialog.DeleteRegionSize();
            }
            EXPECT_EQ(box->count(), 3);
            // Of the three entries left, index 2 is the last one, the custom entry.
            box->setCurrentIndex(2);
            dialog.DeleteRegionSize();
            EXPECT_EQ(box->itemText(box->count() - 1).toStdU16String(), Str(4542));
            // The chosen size moves to the top when the capture starts.
            box->setCurrentIndex(1);
            dialog.SourceGroup()->button(3)->click();
            // Button 2 starts the capture without a hot key or a delay. RunDialog then presses OK.
            dialog.StartGroup()->button(2)->click();
        });
    ASSERT_EQ(started.size(), 1u);
    ScreenCaptureSettings stored;
    ASSERT_TRUE(LoadScreenCaptureSettings(stored));
    ASSERT_EQ(stored.regionSizes.size(), 3u);
    EXPECT_EQ(stored.regionSizes.back(), Str(4542));
    int width = 0, height = 0;
    // The size chosen at index 1 must now be stored first, and the request must carry the same
    // numbers.
    ParseRegionSize(stored.regionSizes.front(), width, height);
    EXPECT_EQ(started[0].fixedCaptureWidth, width);
    EXPECT_EQ(started[0].fixedCaptureHeight, height);
}

// The request is read as raw bytes, so moving, resizing or reordering its fields makes this test
// fail even where all the code using them by name still compiles.
TEST_F(ScreenCaptureTest, TheRequestBlockCarriesTheSettingsAtTheirOffsets)
{
    ScreenCaptureSettings settings;
    settings.source = 3;
    settings.initCapture = 1;
    settings.destination = 2;
    settings.incMouseCursor = 1;
    settings.timerDelay = 9;
    settings.fixedCaptureWidth = 640;
    settings.fixedCaptureHeight = 480;
    // All three flags together give 7.
    settings.hotkeyModifiers = 1 | 2 | 4; // shift, control, alt
    settings.virtualKeyCode = 'K';
    const ScreenCaptureRequest request =
        MakeScreenCaptureRequest(settings, 1, reinterpret_cast<HWND>(std::uintptr_t{0x1234}));
    std::uint8_t bytes[sizeof request];
    // Copied out and read with memcpy, so the 16-bit and 32-bit reads need no alignment and no
    // pointer casts.
    std::memcpy(bytes, &request, sizeof request);
    auto at32 = [&](std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    auto at16 = [&](std::size_t offset) {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes + offset, 2);
        return value;
    };
    EXPECT_EQ(at32(0), 3);
    EXPECT_EQ(at32(4), 1);
    EXPECT_EQ(at32(8), 2);
    EXPECT_EQ(at32(16), 1);
    EXPECT_EQ(at32(20), 1);
    EXPECT_EQ(at32(24), 9);
    EXPECT_EQ(at32(28), 640);
    EXPECT_EQ(at32(32), 480);
    // Shift 1 becomes 4, control 2 stays 2 and alt 4 becomes 1, so 7 stays 7. The single flags
    // below show the exchange.
    EXPECT_EQ(at16(36), 7);
    EXPECT_EQ(at16(38), 'K');
    std::uint64_t owner = 0;
    // The owner's window handle takes eight bytes at offset 48.
    std::memcpy(&owner, bytes + 48, 8);
    EXPECT_EQ(owner, 0x1234u);
    struct Flags {
        std::uint16_t hotkey, request;
    };
    // Shift and alt change places, and a flag of 8 has no counterpart and is dropped. Shift with
    // control, 3, becomes 4 + 2 = 6.
    const Flags flags[] = {{1, 4}, {2, 2}, {4, 1}, {8, 0}, {3, 6}};
    for (const Flags& f : flags)
        EXPECT_EQ(HotKeyModifiersToRequest(f.hotkey), f.request) << f.hotkey;
}

// The frames are minimised by OK and brought back by RestoreFrameWindows, so each case ends with
// the restore that the next one relies on.
TEST_F(ScreenCaptureTest, OkMinimisesTheFramesAndHandsTheRightCallBack)
{
    QWidget first, second, hidden, after;
    for (QWidget* frame : {&first, &second, &after})
        frame->show();
    // The third window is never shown. Its place before the last one tells whether minimising
    // stops there or just skips it.
    frames = {&first, &second, &hidden, &after};
    struct Case {
        int destination;
        bool image;
        bool done;
    };
    // Destination 0 gets the callback that reports the end; the other two get the one that
    // receives the picture. No request carries both.
    const Case cases[] = {{0, false, true}, {1, true, false}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        // The recorder only appends, so the request of the case before has to go.
        started.clear();
        EXPECT_EQ(RunDialog([&](CScreenCaptureDlg& dialog) {
                      dialog.StartGroup()->button(2)->click();
                      dialog.DestinationGroup()->button(c.destination)->click();
                  }),
                  IDOK);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].imageCallback != nullptr, c.image);
        EXPECT_EQ(started[0].doneCallback != nullptr, c.done);
        // The flag RunDialog set on the dialog arrives in the request unchanged.
        EXPECT_EQ(started[0].callerFlag, 1);
        // Minimised in order up to the hidden one.
        EXPECT_TRUE(first.isMinimized());
        EXPECT_TRUE(second.isMinimized());
        EXPECT_FALSE(after.isMinimized());
        EXPECT_EQ(RestoreFrameWindows(), 1);
        EXPECT_FALSE(first.isMinimized());
        EXPECT_FALSE(second.isMinimized());
    }
    // Destination 0 cannot open the editor, also when the dialog opens on it.
    RunDialog([](CScreenCaptureDlg& dialog) {
        dialog.StartGroup()->button(2)->click();
        // This run ends with OK, which stores destination 0 for the next dialog to open on.
        dialog.DestinationGroup()->button(0)->click();
        EXPECT_FALSE(dialog.OpenInEditorBox()->isEnabled());
    });
    RunDialog([](CScreenCaptureDlg& dialog) { EXPECT_FALSE(dialog.OpenInEditorBox()->isEnabled()); }, false);
    // The run with OK minimised the frames again; they are restored before the widgets go out of
    // scope.
    RestoreFrameWindows();
}

TEST_F(ScreenCaptureTest, AHotKeyStartWithoutAKeyStartsNothingAndSavesNothing)
{
    // With the box emptied the OK is refused. The dialog was never accepted, so its result is
    // still 0.
    EXPECT_EQ(RunDialog([](CScreenCaptureDlg& dialog) { dialog.HotKeyBox()->clear(); }), 0);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, Str(4552));
    EXPECT_FALSE(RawValue(u"Source").has_value());

    // A key the capture cannot take is refused too, and the dialog stays for another one:
    // stored, it would read back as no key and the capture would start at once.
    for (const QKeySequence& refused : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left),
                                        QKeySequence(Qt::ALT | Qt::Key_Comma)}) {
        // Set up by hand and not through RunDialog, because the checks need the dialog after its
        // OK was refused and before it is destroyed.
        CScreenCaptureDlg dialog(nullptr);
        dialog.SetFrameWindows(frames);
        dialog.show();
        dialog.HotKeyBox()->setKeySequence(refused);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << refused.toString().toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(started.empty());
        // The same message as for an empty box.
        EXPECT_EQ(prompts.Questions().back().text, Str(4552));
        EXPECT_FALSE(RawValue(u"Source").has_value());
    }
    // One question for the empty box and one for each of the two refused keys.
    EXPECT_EQ(prompts.Questions().size(), 3u);
}

TEST_F(ScreenCaptureTest, BitmapFilesAreWrittenWholeOrNotAtAll)
{
    acquire_test::Scratch scratch("capture-bmp");
    const fs::path good = scratch.Path() / "good.bmp";
    HGLOBAL image = MakeDib(3, 2, 10, 20, 30);
    // The result 0 means no error. The writer leaves the block to its caller, which frees it on
    // the next line.
    ASSERT_EQ(WriteDibAsBitmapFile(image, good.u16string()), 0);
    GlobalFree(image);
    std::ifstream in(good, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // 14 + 40 + two rows of 9 bytes padded to 12.
    ASSERT_EQ(bytes.size(), 14u + 40u + 24u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    std::uint32_t fileSize = 0, offset = 0, imageSize = 0;
    // The file header has the size of the file at offset 2 and the start of the pixels at 10. The
    // size of the pixels stands 20 bytes into the info header; MakeDib leaves that field zero, so
    // the writer has to fill in the 24.
    std::memcpy(&fileSize, bytes.data() + 2, 4);
    std::memcpy(&offset, bytes.data() + 10, 4);
    std::memcpy(&imageSize, bytes.data() + 14 + 20, 4);
    EXPECT_EQ(fileSize, bytes.size());
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(imageSize, 24u);
    // The pixels start at 54, blue first and red last.
    EXPECT_EQ(bytes[54], 10);
    EXPECT_EQ(bytes[56], 30);

    struct Case {
        const char* name;
        HGLOBAL image;
        fs::path path;
        int result;
    };
    // The header written below claims 500 by 500 pixels, 1500 bytes a row and 750,000 in all, in a
    // block of 60 bytes.
    HGLOBAL shortBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 60);
    {
        auto* header = static_cast<std::uint8_t*>(GlobalLock(shortBlock));
        const std::int32_t fields[] = {40, 500, 500};
        std::memcpy(header, fields, sizeof fields);
        header[12] = 1;
        header[14] = 24;
        GlobalUnlock(shortBlock);
    }
    // The pixels are complete, but the size field says 12 instead of 40.
    HGLOBAL oldHeader = MakeDib(2, 2, 0, 0, 0, 12);
    // Each failure has its own code. The block with the other header size gives 3 where the folder
    // is missing and 0 where it exists, so the path's failure comes first. That 0 comes without a
    // file: a result of 0 alone does not tell that one was written.
    const Case cases[] = {
        {"no picture", nullptr, scratch.Path() / "none.bmp", 7},
        {"no such folder", oldHeader, scratch.Path() / "missing" / "x.bmp", 3},
        {"block shorter than its header says", shortBlock, scratch.Path() / "short.bmp", 2},
        {"header of another size", oldHeader, scratch.Path() / "old.bmp", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteDibAsBitmapFile(c.image, c.path.u16string()), c.result);
        // Holds for the cases that fail after the path was found usable as well.
        EXPECT_FALSE(fs::exists(c.path)) << "a file stayed behind";
    }
    GlobalFree(shortBlock);
    GlobalFree(oldHeader);
}

TEST_F(ScreenCaptureTest, TheEditorGetsTheBitmapAsItsOwnArgument)
{
    // The flag temporary says whether the bitmap belongs in the temporary folder or on the
    // Desktop; before and after are the arguments expected on either side of its path.
    struct Case {
        const char* editorPath;
        bool temporary;
        std::vector<std::u16string> before, after;
    };
    const Case cases[] = {
        {"/opt/zel/ZELPhotoEditor", true, {u"/[TEMP]"}, {}},
        {"/opt/orquil/Orquil Vantor 7", false, {}, {u"/develop"}},
        {"/opt/editors/gimp", false, {}, {}},
        {"/opt/canvique/canvique", false, {}, {}}, // no version to read: an older one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editorPath);
        editorRuns.clear();
        const std::u16string editorPath = QString::fromLatin1(c.editorPath).toStdU16String();
        // Never shown. It only sets the editor's path, which OpenCaptureInEditor takes no argument
        // for.
        CScreenCaptureDlg setup(nullptr);
        setup.SetEditorPath(editorPath);
        const EditorHandOver plan = PlanEditorHandOver(editorPath);
        EXPECT_EQ(plan.folder, c.temporary ? orquil::TempFolder() : desktop.Path());
        // The result is 1 when the editor was started, which the recorder always reports. The
        // picture is handed over and not freed here.
        ASSERT_EQ(OpenCaptureInEditor(MakeDib(4, 4, 1, 2, 3)), 1);
        ASSERT_EQ(editorRuns.size(), 1u);
        EXPECT_EQ(editorRuns[0].first, fs::path(editorPath));
        const std::vector<std::u16string>& arguments = editorRuns[0].second;
        // The path of the bitmap is one argument of its own, never split or joined with a switch.
        ASSERT_EQ(arguments.size(), c.before.size() + 1 + c.after.size());
        const fs::path bitmap(arguments[c.before.size()]);
        EXPECT_TRUE(fs::is_regular_file(bitmap));
        EXPECT_EQ(bitmap.parent_path(), plan.folder);
        EXPECT_EQ(std::vector<std::u16string>(arguments.begin(), arguments.begin() + c.before.size()), c.before);
        EXPECT_EQ(std::vector<std::u16string>(arguments.begin() + c.before.size() + 1, arguments.end()), c.after);
        // Removed so that the next editor using the same folder finds the name free again.
        fs::remove(bitmap);
    }
}

TEST_F(ScreenCaptureTest, TwoCapturesInOneFolderGetNumberedNames)
{
    acquire_test::Scratch scratch("capture-names");
    CScreenCaptureDlg setup(nullptr);
    setup.SetStartFolder(scratch.U16(), true);
    // The editor's bitmaps go to the Desktop: the name, then _2 before the extension.
    setup.SetEditorPath(u"/opt/editors/gimp");
    // The first bitmap stays in place, which forces the second round to find another name.
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(OpenCaptureInEditor(MakeDib(2, 2, 0, 0, 0)), 1);
    ASSERT_EQ(editorRuns.size(), 2u);
    const fs::path one(editorRuns[0].second.back());
    const fs::path two(editorRuns[1].second.back());
    EXPECT_EQ(one.parent_path(), desktop.Path());
    EXPECT_EQ(one.filename().u16string(), Str(4545));
    // The number goes between the stem and the extension, so the file keeps its type.
    EXPECT_EQ(two.stem().u16string(), fs::path(Str(4545)).stem().u16string() + u"_2");
    fs::remove(one);
    fs::remove(two);
    // Saved captures: the start folder, a name no file there begins with.
    std::ofstream(scratch.Path() / (QString::fromStdU16String(Str(4543)).toStdString() + ".jpg")) << "x";
    // With no answer set the recorder cancels and the result is 0, but the proposed name and
    // folder have been recorded.
    ASSERT_EQ(SaveCaptureToFile(MakeDib(2, 2, 0, 0, 0)), 0); // cancelled
    ASSERT_EQ(saveNames.size(), 1u);
    // The proposed name has no extension, so a .jpg with the same stem already counts as taken.
    EXPECT_EQ(saveNames[0], Str(4543) + u"_2");
    EXPECT_EQ(saveFolders[0], scratch.U16());
}

TEST_F(ScreenCaptureTest, SavingKeepsTheFormatAndTheLastFolderOnlyWhenItSaved)
{
    acquire_test::Scratch scratch("capture-save");
    CScreenCaptureDlg setup(nullptr);
    // An empty folder with the flag off: the folder then comes from the last save, or from the
    // Desktop when there was none.
    setup.SetStartFolder({}, false);
    // The tray gives no folder: the Desktop first, the JPEG format.
    ASSERT_EQ(SaveCaptureToFile(MakeDib(2, 2, 0, 0, 0)), 0);
    ASSERT_EQ(saveFormats.size(), 1u);
    EXPECT_EQ(saveFormats[0], 4673610u);
    EXPECT_FALSE(RawValue(u"SCPrevFormat").has_value()) << "a cancelled save wrote the format";
    EXPECT_FALSE(RawValue(u"SCLastFolder").has_value());
    // From here on the recorder answers with this path and changes the format, as a user who picks
    // both.
    saveAnswer = scratch.Path() / "shot.tif";
    ASSERT_EQ(SaveCaptureToFile(MakeDib(2, 2, 0, 0, 0)), 1);
    // The second save shows what the first one stored: its proposals must be the folder and the
    // format answered before.
    ASSERT_EQ(SaveCaptureToFile(MakeDib(2, 2, 0, 0, 0)), 1);
    ASSERT_EQ(saveFolders.size(), 3u);
    EXPECT_EQ(saveFolders[2], scratch.U16()) << "the next save opens where the last one went";
    EXPECT_EQ(saveFormats[2], 1179011412u);
    // A frame's folder wins and is not remembered.
    const acquire_test::Scratch other("capture-frame");
    // With the flag on, the folder given is proposed instead of the remembered one.
    setup.SetStartFolder(other.U16(), true);
    saveAnswer = other.Path() / "frame.tif";
    ASSERT_EQ(SaveCaptureToFile(MakeDib(2, 2, 0, 0, 0)), 1);
    EXPECT_EQ(saveFolders.back(), other.U16());
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kScreenCaptureKey);
    // ReadString hands over an array, so the pointer has to be one that releases it with delete[].
    const std::unique_ptr<char16_t[]> last(settings.ReadString(u"SCLastFolder"));
    ASSERT_TRUE(last);
    // Still the folder of the earlier saves, although the latest one went elsewhere.
    EXPECT_EQ(std::u16string(last.get()), scratch.U16());
    // No picture: the frames come back and nothing is asked.
    QWidget frame;
    frame.show();
    frame.showMinimized();
    setup.SetFrameWindows({&frame});
    // A null picture counts as nothing saved, yet the frames have to come back, or a failed
    // capture would leave them minimised.
    EXPECT_EQ(SaveCaptureToFile(nullptr), 0);
    EXPECT_FALSE(frame.isMinimized());
    // One cancelled question and three answered ones; the null picture added none.
    EXPECT_EQ(saveFolders.size(), 4u);
}

// The one test here that starts a real capture: it calls StartScreenCapture itself, past the
// recorder the fixture put in.
TEST_F(ScreenCaptureTest, AFixedRegionAroundThePointerHoldsTheWindowsPixels)
{
    // Without a frame the geometry set below is the painted area itself, and no title bar can
    // reach into the region.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 60));
    window.setPalette(palette);
    window.setGeometry(40, 50, 120, 80);
    window.show();
    // Nothing of the window is on the screen before it is exposed, so a capture taken earlier
    // could hold whatever lies behind it.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    window.repaint();
    // The region is centred on the pointer: half of 40 by 30 off 100, 90 gives its top left corner
    // at 80, 75.
    QCursor::setPos(100, 90);
    // The callback is a plain function pointer, so its lambda cannot capture anything and can only
    // reach static variables. They are reset below because they outlive a run of the test.
    static HGLOBAL captured = nullptr;
    static bool called = false;
    captured = nullptr;
    called = false;
    ScreenCaptureRequest request;
    request.source = 3;
    request.fixedCaptureWidth = 40;
    request.fixedCaptureHeight = 30;
    // Starts without a hot key or a delay, so no input is needed.
    request.initCapture = 2;
    request.destination = 1;
    request.imageCallback = [](HGLOBAL image) {
        captured = image;
        called = true;
        return 1;
    };
    orquil::capture::StartScreenCapture(&request, 0);
    // Waits for the call and not for a picture, so a callback with null ends the wait and fails on
    // the next line.
    ASSERT_TRUE(orquil::test::PumpUntil([] { return called; }));
    ASSERT_NE(captured, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(captured));
    std::int32_t width = 0, height = 0;
    std::memcpy(&width, bytes + 4, 4);
    std::memcpy(&height, bytes + 8, 4);
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    // 40 pixels take 120 bytes, already a multiple of four.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    auto pixel = [&](int x, int y) {
        // Rows are stored from the bottom up, so the top row is the last one: pixel 0, 0 is at 40
        // + 29 * 120 = 3520. Its bytes are blue, green and red, hence the reversed order for
        // QColor.
        const std::uint8_t* p = bytes + 40 + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
        return QColor(p[2], p[1], p[0]);
    };
    // The region is 80, 75 to 120, 105 of the desktop: inside the window everywhere.
    for (const QPoint at : {QPoint(0, 0), QPoint(20, 15), QPoint(39, 29)})
        EXPECT_EQ(pixel(at.x(), at.y()), QColor(200, 30, 60)) << at.x() << "," << at.y();
    GlobalUnlock(captured);
    // The block came in through the callback and belongs to the test, which unlocks it before
    // freeing it.
    GlobalFree(captured);
}

} // namespace
