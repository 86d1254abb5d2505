#pragma once
// The screen capture dialog: what to capture, how it starts (hot key, delay, at once), whether
// the pointer is shown, the size of a fixed region and where the picture goes (0 nowhere but a
// notice, 1 saved through Save As, 2 written as a bitmap and opened in the external editor). On
// OK it keeps its settings, minimises the program's frames and hands the capture over; the
// call-backs run later (a hot key or a delay), so what they need is kept process-wide.

#include "platform/base/WinTypes.h"
#include "platform/capture/ScreenCapture.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
struct SaveAsRequest;

namespace orquil::acquire {

inline constexpr char16_t kScreenCaptureKey[] = u"Software\\ZEL Systems\\ZELScreenCapture";

/// The dialog's stored settings; -1 marks a radio value never stored.
struct ScreenCaptureSettings {
    std::int32_t source = -1;
    std::int32_t destination = -1;
    std::int32_t initCapture = -1;
    std::int32_t incMouseCursor = 0;
    std::int32_t timerDelay = 0;
    std::int32_t fixedCaptureWidth = 0;
    std::int32_t fixedCaptureHeight = 0;
    /// HOTKEYF_SHIFT 1, HOTKEYF_CONTROL 2, HOTKEYF_ALT 4, HOTKEYF_EXT 8.
    std::uint16_t hotkeyModifiers = 0;
    std::uint16_t virtualKeyCode = 0;
    std::int32_t openInEditor = 0;
    std::int32_t hotkeyEnWin = 1;
    std::int32_t incMouseCursorEnWin = 1;
    std::int32_t btnDelEnWin = 1;
    std::int32_t cbRegionSizeEnWin = 1;
    std::int32_t editTimerEnWin = 1;
    std::int32_t udEnWin = 1;
    /// Most recent first; the custom size entry last.
    std::vector<std::u16string> regionSizes;
};

/// False when the key is missing (the dialog then takes its first-use defaults). A value of
/// another size than its own keeps the default.
bool LoadScreenCaptureSettings(ScreenCaptureSettings& settings);
/// Creates the key and writes every value as REG_BINARY of its size, the sizes as a list.
void SaveScreenCaptureSettings(const ScreenCaptureSettings& settings);

/// "%d x %d" with the width right-aligned in four places ("      8 x 6", "  800 x 600").
std::u16string FormatRegionSize(int width, int height);
/// The integers before and after the "x" (leading blanks skipped); 0 where there is none.
void ParseRegionSize(const std::u16string& text, int& width, int& height);
/// A list of UTF-16 strings, each ended by a zero character, read only as far as its bytes go.
std::vector<std::u16string> ReadRegionSizeList(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> WriteRegionSizeList(const std::vector<std::u16string>& items);

/// HOTKEYF_ flags to MOD_ flags: ALT to 1, CONTROL to 2, SHIFT to 4.
std::uint16_t HotKeyModifiersToRequest(std::uint16_t hotkeyFlags);

/// The request block of the settings (the region size already parsed into them).
orquil::capture::ScreenCaptureRequest MakeScreenCaptureRequest(const ScreenCaptureSettings& settings,
                                                               int callerFlag, HWND owner);

/// Writes a packed DIB as a .bmp file: 0 done, 7 no handle, 3 the file cannot be made or
/// written, 2 the block cannot be read (or is shorter than its header says). A header of
/// another size writes nothing and answers 0. The handle stays the caller's.
int WriteDibAsBitmapFile(HGLOBAL image, const std::u16string& path);

/// How a capture goes to the editor: the folder the bitmap is written to and its arguments.
struct EditorHandOver {
    std::filesystem::path folder;
    /// Form 1 gives "/[TEMP]" before the path; form 2 the path alone, with "/develop" after it
    /// for the program's own editor.
    int form = 2;
};
EditorHandOver PlanEditorHandOver(const std::u16string& editorPath);
std::vector<std::u16string> EditorArguments(const std::u16string& editorPath, const EditorHandOver& plan,
                                            const std::u16string& bitmapPath);

/// The call-backs handed to the capture.
int RestoreFrameWindows();
int SaveCaptureToFile(HGLOBAL image);
int OpenCaptureInEditor(HGLOBAL image);

/// Replace the Save As run and the start of the editor (tests); empty restores them.
void SetCaptureSaveRunner(std::function<bool(SaveAsRequest&)> runner);
void SetCaptureEditorStarter(
    std::function<bool(const std::filesystem::path& program, const std::vector<std::u16string>& arguments)> starter);
/// Replaces the capture's start (tests): the request as handed over. Empty: StartScreenCapture.
void SetScreenCaptureStarter(std::function<void(const orquil::capture::ScreenCaptureRequest&)> starter);

class CScreenCaptureSizeDlg final : public QDialog {
public:
    explicit CScreenCaptureSizeDlg(QWidget* parent);
    int GetWidth() const;
    int GetHeight() const;

private:
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
};

class CScreenCaptureDlg final : public QDialog {
public:
    explicit CScreenCaptureDlg(QWidget* parent);

    void SetCallerFlag(int flag) { m_callerFlag = flag; }
    /// All frame windows of the program, minimised while the capture waits.
    void SetFrameWindows(const std::vector<QWidget*>& frames);
    void SetEditorPath(const std::u16string& path);
    void SetStartFolder(const std::u16string& folder, bool given);
    void SetOwnerWindow(HWND owner) { m_owner = owner; }

    /// Runs modally: IDOK when a capture was handed over, 0 when a check stopped it, IDCANCEL.
    INT_PTR DoModal();

    /// Adds a custom region size with its checks (the messages the size dialog's OK gives);
    /// item 0 is selected afterwards in every case.
    void AddRegionSize(int width, int height);
    /// Removes the selected size unless it is the custom entry or only three items are left.
    void DeleteRegionSize();

    // What the tests look at.
    QButtonGroup* SourceGroup() const { return m_sources; }
    QButtonGroup* StartGroup() const { return m_starts; }
    QButtonGroup* DestinationGroup() const { return m_destinations; }
    QComboBox* RegionSizes() const { return m_regionSize; }
    QPushButton* DeleteButton() const { return m_delete; }
    QCheckBox* MouseCursorBox() const { return m_mouseCursor; }
    QCheckBox* OpenInEditorBox() const { return m_openInEditor; }
    QSpinBox* DelayBox() const { return m_delay; }
    QKeySequenceEdit* HotKeyBox() const { return m_hotKey; }
    /// The shown description of each destination (4527, 4528, 4529).
    QLabel* DestinationNote(int destination) const;

    /// OK: the checks, the settings, the frames minimised, the capture handed over.
    void accept() override;
    void reject() override;

private:
    void BuildControls();
    void LoadSettings(const ScreenCaptureSettings& stored);
    void SetDefaults();
    void OnSource(int source);
    void OnStart(int start);
    void OnDestination(int destination);
    void OnRegionChosen(int index);
    void SaveSettings();
    void SaveRegionSizeList();
    void SetHotKey(std::uint16_t modifiers, std::uint16_t key);
    void ReadHotKey(std::uint16_t& modifiers, std::uint16_t& key) const;

    ScreenCaptureSettings m_settings;
    int m_callerFlag = 0;
    HWND m_owner = nullptr;
    QButtonGroup* m_sources = nullptr;
    QButtonGroup* m_starts = nullptr;
    QButtonGroup* m_destinations = nullptr;
    QCheckBox* m_mouseCursor = nullptr;
    QCheckBox* m_openInEditor = nullptr;
    QComboBox* m_regionSize = nullptr;
    QPushButton* m_delete = nullptr;
    QSpinBox* m_delay = nullptr;
    QKeySequenceEdit* m_hotKey = nullptr;
    QLabel* m_notes[3] = {};
};

} // namespace orquil::acquire
