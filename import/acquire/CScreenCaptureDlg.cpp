/*
 * Asks what to capture from the screen, how the capture starts and where the picture goes, keeps
 * the answers in the registry and starts the capture. The radio handlers write each choice into
 * m_settings at once, SaveSettings adds what the other controls hold, and accept turns the result
 * into a request. The capture ends after the dialog has closed, so the call-backs that save the
 * picture or open it in an editor take their state from one static CaptureGlobals. Set the frame
 * windows, editor path and start folder before the user presses OK.
 */
#include "import/acquire/CScreenCaptureDlg.h"

#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/SpecialFolders.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/Registry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "plugins/CFileVersionInfo.h"
#include "ui/dialogs/HelpPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace orquil::acquire {

namespace {

constexpr UINT IDS_CAPTURE_TITLE = 4505;
constexpr UINT IDS_SIZE_TITLE = 4506;
constexpr UINT IDS_MOUSE_CURSOR = 4507;
constexpr UINT IDS_WHAT_GROUP = 4502;
constexpr UINT IDS_START_GROUP = 4503;
constexpr UINT IDS_DESTINATION_GROUP = 4516;
constexpr UINT IDS_REGION_SIZE = 4501;
constexpr UINT IDS_DELETE = 4535;
constexpr UINT IDS_OPEN_IN_EDITOR = 4531;
constexpr UINT IDS_SIZE_WIDTH = 4530;
constexpr UINT IDS_SIZE_HEIGHT = 4532;
constexpr UINT IDS_DELAY_SECONDS = 4524;
// SetDefaults adds 4536 to 4539 on each screen, and 4540 and 4541 only where the screen is large
// enough for them.
constexpr UINT IDS_FIRST_SIZE = 4536;      // to 4541
constexpr UINT IDS_CUSTOM_SIZE = 4542;
constexpr UINT IDS_SAVE_NAME = 4543;
constexpr UINT IDS_SAVE_TITLE = 4544;
constexpr UINT IDS_EDITOR_NAME = 4545;
constexpr UINT IDS_SIZE_PRESENT = 4546;
constexpr UINT IDS_SIZE_TOO_LARGE = 4547;
constexpr UINT IDS_NO_HOT_KEY = 4552;
constexpr UINT IDS_HOT_KEY_UNAVAILABLE = 4553;
constexpr char16_t kHelpTopic[] = u"800";

// Radios by value: source 0-7, start 0-2, destination 0-2 (their texts' ids).
constexpr UINT kSourceRadios[] = {4509, 4510, 4511, 4513, 4512, 4514, 4515, 4508};
constexpr UINT kStartRadios[] = {4521, 4523, 4520};
constexpr UINT kDestinationRadios[] = {4517, 4518, 4519};
constexpr UINT kDestinationNotes[] = {4527, 4528, 4529};

// The modifier bits as the settings store them. The capture request has its own bits, so
// HotKeyModifiersToRequest must translate before these go into one.
constexpr std::uint16_t HOTKEYF_SHIFT = 1;
constexpr std::uint16_t HOTKEYF_CONTROL = 2;
constexpr std::uint16_t HOTKEYF_ALT = 4;
// The format SaveCaptureToFile proposes until a "SCPrevFormat" value has been stored.
constexpr std::uint32_t kJpegId = 4673610;

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Both strings stay in locals because MessageBoxW gets bare pointers into them, which must hold
// until the box is closed.
void Tell(QWidget* owner, UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    const std::u16string caption = orquil::lang::LoadString(IDS_CAPTURE_TITLE);
    MessageBoxW(orquil::widgets::HandleFromWidget(owner), reinterpret_cast<LPCWSTR>(text.c_str()),
                reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK | MB_ICONEXCLAMATION);
}

// ---- What the call-backs keep between the dialog and a later capture ----

struct CaptureGlobals {
    // Empty means no editor is set: OpenCaptureInEditor then writes the bitmap but starts nothing.
    std::u16string editorPath;
    std::u16string startFolder;
    // While true, a start folder that is not empty comes before the remembered one, and a save
    // does not change "SCLastFolder".
    bool startFolderGiven = false;
    // A QPointer becomes null when its widget is destroyed, so a call-back that runs much later
    // can still test each frame.
    std::vector<QPointer<QWidget>> frames;
    // Stands in for RunSaveAsDialog when set.
    std::function<bool(SaveAsRequest&)> saveRunner;
    // Stands in for StartProcess when set; its result becomes the result of OpenCaptureInEditor.
    std::function<bool(const std::filesystem::path&, const std::vector<std::u16string>&)> editorStarter;
    // Gets the finished request in place of StartScreenCapture. While it is set, accept also skips
    // the test for an available hot key.
    std::function<void(const orquil::capture::ScreenCaptureRequest&)> starter;
};

// The capture call-backs are plain functions without an object, so this is where they find their
// state. The static is built at the first call and lives until the program ends.
CaptureGlobals& Globals()
{
    static CaptureGlobals globals;
    return globals;
}

// ---- Registry values ----

template <typename T>
void ReadSized(CRegistrySettings& settings, const char16_t* name, T& value)
{
    // A value that is missing or has another size leaves the member as it was, so the caller's
    // default stands. For a four-byte member, a stored value of two bytes is ignored rather than
    // half copied.
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes(settings.ReadAlloc(name, &size));
    if (bytes && size == sizeof(T))
        std::memcpy(&value, bytes.get(), sizeof(T));
}

// Stores the member's raw bytes. Changing a member's type to one of another size makes ReadSized
// ignore the values already stored.
template <typename T>
void WriteSized(CRegistrySettings& settings, const char16_t* name, const T& value)
{
    settings.WriteBinary(name, &value, sizeof(T));
}

// Opens the key for reading only, which never creates it, so the question itself leaves no trace
// in the registry.
bool KeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kScreenCaptureKey), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

/// Each value with its member: read and written with the member's size.
template <typename Visit>
void ForEachSizedValue(ScreenCaptureSettings& s, Visit visit)
{
    // Loading and saving both walk this one list, so a name cannot differ between them. A renamed
    // entry loses the value users have stored under the old name. The region sizes are missing
    // here because their length varies; load and save handle them separately.
    visit(u"Source", s.source);
    visit(u"Destination", s.destination);
    visit(u"InitCapture", s.initCapture);
    visit(u"IncMouseCursor", s.incMouseCursor);
    visit(u"TimerDelay", s.timerDelay);
    visit(u"FixedCaptureWidth", s.fixedCaptureWidth);
    visit(u"FixedCaptureHeight", s.fixedCaptureHeight);
    visit(u"HotkeyModifiers", s.hotkeyModifiers);
    visit(u"VirtualKeyCode", s.virtualKeyCode);
    visit(u"OpenInEditor", s.openInEditor);
    visit(u"HotkeyEnWin", s.hotkeyEnWin);
    visit(u"IncMouseCursorEnWin", s.incMouseCursorEnWin);
    visit(u"BTNDelEnWin", s.btnDelEnWin);
    visit(u"CBRegionSizeEnWin", s.cbRegionSizeEnWin);
    visit(u"EDITTimerEnWin", s.editTimerEnWin);
    visit(u"UDEnWin", s.udEnWin);
}

// Falls back to the profile folder when the system reports no desktop. The result is still empty
// if neither is known.
std::filesystem::path DesktopFolder()
{
    std::filesystem::path folder = orquil::SpecialFolderPath(orquil::SpecialFolder::Desktop);
    if (folder.empty())
        folder = orquil::SpecialFolderPath(orquil::SpecialFolder::Profile);
    return folder;
}

// A missing key and a missing value both give an empty string, so callers need only one test. The
// array from ReadString is owned and freed here.
std::u16string ReadStoredString(const char16_t* name)
{
    if (!KeyExists())
        return {};
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kScreenCaptureKey);
    const std::unique_ptr<char16_t[]> text(settings.ReadString(name));
    return text ? std::u16string(text.get()) : std::u16string();
}

// Lowers A to Z only and leaves other letters alone, which is enough for finding plain program
// names in a path.
std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

/// The capture's file in the folder, under a name no file there begins with.
std::u16string UniqueCapturePath(const std::filesystem::path& folder, UINT nameId)
{
    const std::u16string path = (folder / std::filesystem::path(orquil::lang::LoadString(nameId))).u16string();
    return MakeUniqueFileName(path, 0, true);
}

// ---- Hot keys between the toolkit and virtual-key codes ----

std::uint16_t VirtualKeyOf(int key)
{
    // Returns 0 for a key without a code here, and accept relies on that to refuse the key. F5
    // gives 0x70 + 4 = 0x74. A key added here needs its counterpart in QtKeyOf, or a saved hot key
    // comes back as an empty field.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint16_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint16_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Space: return 0x20;
    default: return 0;
    }
}

// The reverse of VirtualKeyOf: 0x74 gives Key_F1 + 4, which is F5. SetHotKey takes 0 as "no key"
// and clears the field.
int QtKeyOf(std::uint16_t vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x2C: return Qt::Key_Print;
    case 0x13: return Qt::Key_Pause;
    case 0x91: return Qt::Key_ScrollLock;
    case 0x2D: return Qt::Key_Insert;
    case 0x24: return Qt::Key_Home;
    case 0x23: return Qt::Key_End;
    case 0x20: return Qt::Key_Space;
    default: return 0;
    }
}

// Sets the upper limit for a region's size and decides which large sizes SetDefaults offers. Only
// the primary screen counts; 1024 x 768 is assumed when there is none.
QSize ScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(1024, 768);
}

} // namespace

// ---- Settings ----

bool LoadScreenCaptureSettings(ScreenCaptureSettings& s)
{
    // False means the key does not exist and s is untouched, which the dialog takes as the cue for
    // its defaults. True says only that the key exists: any value missing from it leaves its
    // member as the caller set it.
    if (!KeyExists())
        return false;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kScreenCaptureKey);
    ForEachSizedValue(s, [&](const char16_t* name, auto& member) { ReadSized(settings, name, member); });
    DWORD size = 0;
    // Without a stored list regionSizes stays as it was. The size is in bytes, two for each
    // character.
    std::unique_ptr<BYTE[]> list(settings.ReadAlloc(u"CBRegionSize", &size));
    if (list)
        s.regionSizes = ReadRegionSizeList(std::vector<std::uint8_t>(list.get(), list.get() + size));
    return true;
}

void SaveScreenCaptureSettings(const ScreenCaptureSettings& stored)
{
    // A copy is needed because ForEachSizedValue takes its settings by a reference that is not
    // const.
    ScreenCaptureSettings s = stored;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kScreenCaptureKey);
    ForEachSizedValue(s, [&](const char16_t* name, auto& member) { WriteSized(settings, name, member); });
    const std::vector<std::uint8_t> list = WriteRegionSizeList(s.regionSizes);
    settings.WriteBinary(u"CBRegionSize", list.data(), static_cast<DWORD>(list.size()));
}

std::u16string FormatRegionSize(int width, int height)
{
    // Puts two spaces in front for each digit the width lacks of four: 640 by 480 becomes "  640 x
    // 480", 1280 by 1024 gets none. ParseRegionSize skips the spaces, but AddRegionSize compares
    // them too, so a changed pattern would no longer match the sizes already in a list.
    const char* pattern = width <= 9 ? "      %d x %d" : width <= 99 ? "    %d x %d" : width <= 999 ? "  %d x %d" : "%d x %d";
    char text[64];
    std::snprintf(text, sizeof text, pattern, width, height);
    return QString::fromLatin1(text).toStdU16String();
}

void ParseRegionSize(const std::u16string& text, int& width, int& height)
{
    // Reads the number at the start of the text after blanks and an optional sign, and ignores
    // what follows it. Text without a number there gives 0.
    auto readInt = [](const std::u16string& part) {
        std::size_t at = 0;
        while (at < part.size() && (part[at] == u' ' || part[at] == u'\t'))
            ++at;
        long value = 0;
        bool negative = false;
        if (at < part.size() && (part[at] == u'-' || part[at] == u'+'))
            negative = part[at++] == u'-';
        // No digit is taken once the value reaches 1000000, so the largest result is 9999999 and a
        // long run of digits cannot overflow.
        while (at < part.size() && part[at] >= u'0' && part[at] <= u'9' && value < 1000000)
            value = value * 10 + (part[at++] - u'0');
        return static_cast<int>(negative ? -value : value);
    };
    // The first x divides the text: "  640 x 480" is read as "  640 " and " 480", giving 640 and
    // 480. Without an x the whole text is the width and the height is 0.
    const std::size_t x = text.find_first_of(u"xX");
    width = readInt(x == std::u16string::npos ? text : text.substr(0, x));
    height = x == std::u16string::npos ? 0 : readInt(text.substr(x + 1));
}

std::vector<std::u16string> ReadRegionSizeList(const std::vector<std::uint8_t>& bytes)
{
    // Decodes zero-terminated UTF-16 strings in a row, closed by an empty one. The characters A,
    // 0, B, 0, 0 give the two items "A" and "B".
    std::vector<std::u16string> items;
    std::u16string current;
    // Only whole characters count; an odd last byte is none.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        // Low byte first, as WriteRegionSizeList puts them.
        const auto c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (c != 0) {
            current.push_back(c);
            continue;
        }
        // A zero with nothing before it closes the list, so bytes after it are not read.
        if (current.empty())
            break;
        items.push_back(std::move(current));
        // A moved-from string has no promised content, so it is emptied before the next item is
        // collected.
        current.clear();
    }
    // A last item without its zero is dropped: the list was cut.
    return items;
}

std::vector<std::uint8_t> WriteRegionSizeList(const std::vector<std::u16string>& items)
{
    std::vector<std::uint8_t> bytes;
    auto put = [&](char16_t c) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    // An empty item would be written as a lone zero, which the reader takes for the end of the
    // list, so such items are left out.
    for (const std::u16string& item : items) {
        if (item.empty())
            continue;
        for (char16_t c : item)
            put(c);
        put(0);
    }
    // The closing zero is written even for an empty list, so the block is at least two bytes long.
    put(0);
    return bytes;
}

// Maps bit by bit rather than copying the number. The dialog's default, control and shift (2 | 1 =
// 3), becomes kModControl | kModShift.
std::uint16_t HotKeyModifiersToRequest(std::uint16_t flags)
{
    std::uint16_t modifiers = 0;
    if (flags & HOTKEYF_ALT)
        modifiers |= orquil::capture::kModAlt;
    if (flags & HOTKEYF_CONTROL)
        modifiers |= orquil::capture::kModControl;
    if (flags & HOTKEYF_SHIFT)
        modifiers |= orquil::capture::kModShift;
    return modifiers;
}

// Copies the settings into a request but sets no call-back; accept adds the one that fits the
// destination. The fixed size is filled in for every source.
orquil::capture::ScreenCaptureRequest MakeScreenCaptureRequest(const ScreenCaptureSettings& s, int callerFlag,
                                                               HWND owner)
{
    orquil::capture::ScreenCaptureRequest request;
    request.source = s.source;
    request.initCapture = s.initCapture;
    request.destination = s.destination;
    request.incMouseCursor = s.incMouseCursor;
    request.callerFlag = callerFlag;
    request.timerDelay = s.timerDelay;
    request.fixedCaptureWidth = s.fixedCaptureWidth;
    request.fixedCaptureHeight = s.fixedCaptureHeight;
    request.hotkeyModifiers = HotKeyModifiersToRequest(s.hotkeyModifiers);
    request.virtualKeyCode = s.virtualKeyCode;
    // The request holds the window as a 64-bit number, so the handle goes through uintptr_t to
    // keep its full width.
    request.ownerWindow = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner));
    return request;
}

// ---- Files of a capture ----

int WriteDibAsBitmapFile(HGLOBAL image, const std::u16string& path)
{
    // Turns a packed DIB in global memory into a bitmap file. Returns 7 without an image, 3 when
    // the file cannot be opened or written, and 2 when the block cannot be locked or is too short
    // for what its header announces. The block is only read and stays the caller's to free.
    if (image == nullptr)
        return 7;
    const std::filesystem::path target(path);
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    if (!file)
        return 3;
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(image));
    // The file already exists at this point, so a failure has to remove it again.
    if (bytes == nullptr) {
        file.close();
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        return 2;
    }
    const std::size_t blockSize = GlobalSize(image);
    // Copying with memcpy avoids reading a number through a pointer that may not be aligned for
    // it.
    auto read32 = [&](std::size_t offset) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    auto read16 = [&](std::size_t offset) {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes + offset, 2);
        return value;
    };
    // Each exit while the block is locked must go through here, so that the lock is released and
    // no empty file stays behind. The file is closed first because Windows does not delete a file
    // that is still open this way.
    auto giveUp = [&](int result) {
        GlobalUnlock(image);
        file.close();
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        return result;
    };
    // The fields read below all lie in the first 40 bytes, the size of a BITMAPINFOHEADER.
    if (blockSize < 40)
        return giveUp(2);
    if (read32(0) != 40)
        return giveUp(0);
    // Both are signed, and a negative height marks rows stored from the top down. Held in 64 bits,
    // even the smallest 32-bit height can be negated without overflow.
    const std::int64_t width = static_cast<std::int32_t>(read32(4));
    const std::int64_t height = static_cast<std::int32_t>(read32(8));
    const std::uint32_t bits = read16(14);
    const std::uint32_t compression = read32(16);
    // A colour count of 0 stands for the full table of the depth: 2, 16 or 256 entries, and none
    // above 8 bits.
    std::uint64_t colours = read32(32);
    if (colours == 0)
        colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    std::uint64_t pixels = 0;
    // Run-length rows have no fixed length, so their total can only come from the image size in
    // the header.
    if (compression == 1 || compression == 2) { // RLE8, RLE4
        pixels = read32(20);
    } else {
        const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
        // Each row is padded to a multiple of four bytes. At 24 bits and a width of 10, (240 + 31)
        // / 32 gives 8 units of 4, so a row takes 32 bytes and not 30.
        pixels = (static_cast<std::uint64_t>(bits) * static_cast<std::uint64_t>(width < 0 ? 0 : width) + 31) / 32 *
                 4 * rows;
    }
    const std::uint64_t body = 40 + colours * 4 + pixels;
    // The copy below reads body bytes from the block, so the block must hold them all. The second
    // test keeps the file size within its 32-bit field, with the 14 bytes of the file header
    // included.
    if (body > blockSize || body > 0xffffffffu - 14)
        return giveUp(2);
    // The vector starts as zeros, so the reserved bytes 6 to 9 of the file header need no write of
    // their own.
    std::vector<std::uint8_t> out(14 + body);
    out[0] = 'B';
    out[1] = 'M';
    const auto fileSize = static_cast<std::uint32_t>(14 + body);
    // The pixels start after both headers and the colour table: 14 + 40 + 256 * 4 = 1078 for a
    // full 8-bit table.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + colours * 4);
    std::memcpy(out.data() + 2, &fileSize, 4);
    std::memcpy(out.data() + 10, &offset, 4);
    std::memcpy(out.data() + 14, bytes, static_cast<std::size_t>(body));
    // An uncompressed DIB may leave its image size at 0, so the computed size is entered, in the
    // file's copy only. For run-length data the header's own number was used and stays.
    if (compression != 1 && compression != 2) {
        const auto imageSize = static_cast<std::uint32_t>(pixels);
        std::memcpy(out.data() + 14 + 20, &imageSize, 4);
    }
    GlobalUnlock(image);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Closing writes out what is still buffered, and that can fail too, so the stream is tested
    // after the close and not before.
    file.close();
    if (!file) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        return 3;
    }
    return 0;
}

EditorHandOver PlanEditorHandOver(const std::u16string& editorPath)
{
    // The whole path is searched, so a folder name can match as well as the program's name. Form 1
    // uses the temporary folder and the "/[TEMP]" argument, form 2 the desktop and the bare path.
    const std::u16string lower = Lower(editorPath);
    if (lower.find(u"canvique") != std::u16string::npos) {
        CFileVersionInfo info(editorPath);
        DWORD major = 0, minor = 0, build = 0, revision = 0;
        // Needs a version above 1.0: 1.1 and 2.0 pass. With 1.0, or a version that cannot be read,
        // control falls through to the desktop plan at the end.
        if (info.GetFileVersion(major, minor, build, revision) == 0 && (major > 1 || (major >= 1 && minor > 0)))
            return {orquil::TempFolder(), 1};
    } else if (lower.find(u"zelphotoeditor") != std::u16string::npos) {
        return {orquil::TempFolder(), 1};
    }
    return {DesktopFolder(), 2};
}

std::vector<std::u16string> EditorArguments(const std::u16string& editorPath, const EditorHandOver& plan,
                                            const std::u16string& bitmapPath)
{
    // Form 1 puts the switch before the path. In form 2 a path containing "orquil" gets "/develop"
    // after the file, and other editors get the file alone.
    if (plan.form == 1)
        return {u"/[TEMP]", bitmapPath};
    if (Lower(editorPath).find(u"orquil") != std::u16string::npos)
        return {bitmapPath, u"/develop"};
    return {bitmapPath};
}

// ---- Call-backs ----

int RestoreFrameWindows()
{
    // Destroyed frames are null here and are skipped. Only minimized frames are shown again, so a
    // second call, or a frame the user has already restored, does no harm.
    for (const QPointer<QWidget>& frame : Globals().frames)
        if (frame && frame->isMinimized())
            frame->showNormal();
    return 1;
}

int SaveCaptureToFile(HGLOBAL image)
{
    CaptureGlobals& globals = Globals();
    std::filesystem::path folder;
    // A given folder comes first, then the one of the last save, then the desktop. A folder given
    // as empty falls through to the next choice.
    if (globals.startFolderGiven && !globals.startFolder.empty())
        folder = globals.startFolder;
    else if (const std::u16string last = ReadStoredString(u"SCLastFolder"); !last.empty())
        folder = last;
    else
        folder = DesktopFolder();
    if (image == nullptr) {
        // Nothing came: the frames come back all the same.
        RestoreFrameWindows();
        return 0;
    }
    // Only a proposal: it is split into the folder the save dialog opens at and the name it shows.
    const std::filesystem::path path(UniqueCapturePath(folder, IDS_SAVE_NAME));
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    CDIBPtr dib;
    if (factory)
        dib = factory->GetDIBFromPackedDIB(image);
    else
        GlobalFree(image);
    if (!dib) {
        RestoreFrameWindows();
        return 0;
    }
    // ReadSized overwrites this only with a stored format of the right size, so the first save
    // proposes the default.
    std::uint32_t format = kJpegId;
    if (KeyExists()) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kScreenCaptureKey);
        ReadSized(settings, u"SCPrevFormat", format);
    }
    SaveAsRequest request;
    request.sourceDIB = dib;
    request.settingsKey = kScreenCaptureKey;
    request.encodeParamsName = u"CapImgSaveOs";
    request.initialFolder = path.parent_path().u16string();
    request.dialogTitle = orquil::lang::LoadString(IDS_SAVE_TITLE);
    request.targetPath = path.filename().u16string();
    request.formatCode = format;
    // The frames return before the save dialog opens, so they are back whether the user saves or
    // cancels.
    RestoreFrameWindows();
    const bool saved = globals.saveRunner ? globals.saveRunner(request) : RunSaveAsDialog(request);
    if (!saved)
        return 0;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kScreenCaptureKey);
    // The format is read back from the request after the run, so the next save starts with the one
    // used here.
    WriteSized(settings, u"SCPrevFormat", request.formatCode);
    // A folder set by the caller must not replace the one the user last chose. A targetPath that
    // is a bare name has no parent folder, and then the old value stays too.
    if (!globals.startFolderGiven) {
        const std::u16string savedFolder = std::filesystem::path(request.targetPath).parent_path().u16string();
        if (!savedFolder.empty())
            settings.WriteString(u"SCLastFolder", savedFolder.c_str());
    }
    return 1;
}

int OpenCaptureInEditor(HGLOBAL image)
{
    CaptureGlobals& globals = Globals();
    // The plan decides both the folder for the bitmap and the form of the arguments, so one plan
    // has to serve both steps.
    const EditorHandOver plan = PlanEditorHandOver(globals.editorPath);
    const std::u16string path = UniqueCapturePath(plan.folder, IDS_EDITOR_NAME);
    const int written = WriteDibAsBitmapFile(image, path);
    // The picture is on disk or has failed by now, and the writer never frees it, so it is
    // released here on every path.
    if (image != nullptr)
        GlobalFree(image);
    // Comes before the tests below, so the frames return even when no editor can be started.
    RestoreFrameWindows();
    if (globals.editorPath.empty() || written != 0)
        return 0;
    const std::vector<std::u16string> arguments = EditorArguments(globals.editorPath, plan, path);
    if (globals.editorStarter)
        return globals.editorStarter(std::filesystem::path(globals.editorPath), arguments) ? 1 : 0;
    HANDLE process = orquil::StartProcess(std::filesystem::path(globals.editorPath), arguments);
    if (process == nullptr)
        return 0;
    // Closing the handle only gives up this program's hold on the process; the editor runs on.
    CloseHandle(process);
    return 1;
}

// An empty function brings back the program's own save dialog.
void SetCaptureSaveRunner(std::function<bool(SaveAsRequest&)> runner)
{
    Globals().saveRunner = std::move(runner);
}

void SetCaptureEditorStarter(
    std::function<bool(const std::filesystem::path&, const std::vector<std::u16string>&)> starter)
{
    Globals().editorStarter = std::move(starter);
}

// An empty function brings back StartScreenCapture, and with it the hot-key test in accept.
void SetScreenCaptureStarter(std::function<void(const orquil::capture::ScreenCaptureRequest&)> starter)
{
    Globals().starter = std::move(starter);
}

// ---- The size dialog ----

CScreenCaptureSizeDlg::CScreenCaptureSizeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(IDS_SIZE_TITLE));
    const QSize screen = ScreenSize();
    auto* layout = new QGridLayout(this);
    m_width = new QSpinBox(this);
    // The range has to come before the value: a new spin box ends at 99 and would cut the 100
    // down. The max keeps the range valid should the screen report a size of 0.
    m_width->setRange(1, std::max(1, screen.width()));
    m_width->setValue(100);
    m_height = new QSpinBox(this);
    m_height->setRange(1, std::max(1, screen.height()));
    m_height->setValue(100);
    layout->addWidget(new QLabel(Text(IDS_SIZE_WIDTH), this), 0, 0);
    layout->addWidget(m_width, 0, 1);
    layout->addWidget(new QLabel(Text(IDS_SIZE_HEIGHT), this), 1, 0);
    layout->addWidget(m_height, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), kHelpTopic); });
    layout->addWidget(buttons, 2, 0, 1, 2);
}

int CScreenCaptureSizeDlg::GetWidth() const
{
    return m_width->value();
}

int CScreenCaptureSizeDlg::GetHeight() const
{
    return m_height->value();
}

// ---- The dialog ----

CScreenCaptureDlg::CScreenCaptureDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(IDS_CAPTURE_TITLE));
    // The controls must exist before the settings are applied, since both LoadSettings and
    // SetDefaults write straight into them.
    BuildControls();
    ScreenCaptureSettings stored;
    if (LoadScreenCaptureSettings(stored))
        LoadSettings(stored);
    else
        SetDefaults();
    if (m_settings.destination == 0)
        m_openInEditor->setEnabled(false);
}

void CScreenCaptureDlg::SetFrameWindows(const std::vector<QWidget*>& frames)
{
    // Replaces the whole earlier list. The order matters, because accept stops minimizing at the
    // first frame it cannot use.
    Globals().frames.assign(frames.begin(), frames.end());
}

void CScreenCaptureDlg::SetEditorPath(const std::u16string& path)
{
    Globals().editorPath = path;
}

void CScreenCaptureDlg::SetStartFolder(const std::u16string& folder, bool given)
{
    Globals().startFolder = folder;
    Globals().startFolderGiven = given;
}

// Gives null for a number outside 0 to 2.
QLabel* CScreenCaptureDlg::DestinationNote(int destination) const
{
    return destination >= 0 && destination < 3 ? m_notes[destination] : nullptr;
}

void CScreenCaptureDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* what = new QGroupBox(Text(IDS_WHAT_GROUP), this);
    auto* whatLayout = new QGridLayout(what);
    m_sources = new QButtonGroup(this);
    // The button ids are the values stored in the settings, so the position of a text id in
    // kSourceRadios is its source number. The radios fill two columns of four: source 5 lands in
    // row 1, column 1.
    for (int value = 0; value < 8; ++value) {
        auto* radio = new QRadioButton(Text(kSourceRadios[value]), what);
        m_sources->addButton(radio, value);
        whatLayout->addWidget(radio, value % 4, value / 4);
    }
    m_mouseCursor = new QCheckBox(Text(IDS_MOUSE_CURSOR), what);
    whatLayout->addWidget(m_mouseCursor, 4, 0, 1, 2);
    auto* sizeLine = new QHBoxLayout;
    sizeLine->addWidget(new QLabel(Text(IDS_REGION_SIZE), what));
    m_regionSize = new QComboBox(what);
    m_regionSize->setEditable(true);
    // Enter in the edit field would otherwise add the typed text as the last item, where the
    // custom entry has to stay.
    m_regionSize->setInsertPolicy(QComboBox::NoInsert);
    sizeLine->addWidget(m_regionSize, 1);
    m_delete = new QPushButton(Text(IDS_DELETE), what);
    sizeLine->addWidget(m_delete);
    whatLayout->addLayout(sizeLine, 5, 0, 1, 2);
    layout->addWidget(what);

    auto* start = new QGroupBox(Text(IDS_START_GROUP), this);
    auto* startLayout = new QGridLayout(start);
    m_starts = new QButtonGroup(this);
    for (int value = 0; value < 3; ++value) {
        auto* radio = new QRadioButton(Text(kStartRadios[value]), start);
        m_starts->addButton(radio, value);
        startLayout->addWidget(radio, value, 0);
    }
    m_hotKey = new QKeySequenceEdit(start);
    startLayout->addWidget(m_hotKey, 0, 1);
    m_delay = new QSpinBox(start);
    // The same 0 to 60 limits the stored delay in LoadSettings.
    m_delay->setRange(0, 60);
    m_delay->setSuffix(QLatin1Char(' ') + Text(IDS_DELAY_SECONDS));
    startLayout->addWidget(m_delay, 1, 1);
    layout->addWidget(start);

    auto* destination = new QGroupBox(Text(IDS_DESTINATION_GROUP), this);
    auto* destinationLayout = new QGridLayout(destination);
    m_destinations = new QButtonGroup(this);
    for (int value = 0; value < 3; ++value) {
        auto* radio = new QRadioButton(Text(kDestinationRadios[value]), destination);
        m_destinations->addButton(radio, value);
        destinationLayout->addWidget(radio, value, 0);
    }
    for (int value = 0; value < 3; ++value) {
        m_notes[value] = new QLabel(Text(kDestinationNotes[value]), destination);
        m_notes[value]->setWordWrap(true);
        // The three notes share one grid cell; OnDestination shows the one that fits and hides the
        // other two.
        destinationLayout->addWidget(m_notes[value], 3, 0, 1, 2);
    }
    m_openInEditor = new QCheckBox(Text(IDS_OPEN_IN_EDITOR), destination);
    destinationLayout->addWidget(m_openInEditor, 4, 0, 1, 2);
    layout->addWidget(destination);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CScreenCaptureDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), kHelpTopic); });
    layout->addWidget(buttons);

    // idClicked comes from a user's click and not from setChecked, so the handlers can set the
    // radios through CheckOnly without calling themselves again.
    connect(m_sources, &QButtonGroup::idClicked, this, [this](int id) { OnSource(id); });
    connect(m_starts, &QButtonGroup::idClicked, this, [this](int id) { OnStart(id); });
    connect(m_destinations, &QButtonGroup::idClicked, this, [this](int id) { OnDestination(id); });
    // activated comes only from a user's choice, so the setCurrentIndex calls in this class never
    // open the size dialog.
    connect(m_regionSize, &QComboBox::activated, this, [this](int index) { OnRegionChosen(index); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteRegionSize(); });
}

namespace {

/// Checks the radio of the value alone (none for a value outside the group).
void CheckOnly(QButtonGroup* group, int value)
{
    if (QAbstractButton* button = group->button(value)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group lets no radio go unchecked by itself.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

} // namespace

// Sets the radio, the controls that depend on it and their stored enabled states together, so the
// next opening can show the same picture. Code may call it as well as a click.
void CScreenCaptureDlg::OnSource(int source)
{
    CheckOnly(m_sources, source);
    m_settings.source = source;
    switch (source) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6:
        m_regionSize->setEnabled(false);
        m_delete->setEnabled(false);
        m_mouseCursor->setEnabled(true);
        m_settings.incMouseCursorEnWin = 1;
        m_settings.btnDelEnWin = 0;
        m_settings.cbRegionSizeEnWin = 0;
        break;
    case 3:
        // Source 3 is the only one that uses the region size, so only here are the list and its
        // delete button enabled.
        m_regionSize->setEnabled(true);
        m_delete->setEnabled(true);
        m_mouseCursor->setEnabled(false);
        // A disabled box that stayed checked would still be saved as 1 by SaveSettings, so the
        // check is removed as well.
        m_mouseCursor->setChecked(false);
        m_settings.incMouseCursorEnWin = 0;
        m_settings.btnDelEnWin = 1;
        m_settings.cbRegionSizeEnWin = 1;
        break;
    case 4:
        m_regionSize->setEnabled(false);
        m_delete->setEnabled(false);
        m_mouseCursor->setEnabled(false);
        m_mouseCursor->setChecked(false);
        m_settings.incMouseCursorEnWin = 0;
        m_settings.btnDelEnWin = 0;
        m_settings.cbRegionSizeEnWin = 0;
        break;
    // Other values, source 7 among them, leave the controls and the stored states as the previous
    // source set them.
    default: break;
    }
}

// Start 0 enables the hot key and start 1 the delay, each disabling the other. Start 2 touches
// neither control nor its stored state.
void CScreenCaptureDlg::OnStart(int start)
{
    CheckOnly(m_starts, start);
    m_settings.initCapture = start;
    if (start == 0) {
        m_hotKey->setEnabled(true);
        m_hotKey->setFocus();
        m_delay->setEnabled(false);
        m_settings.hotkeyEnWin = 1;
        m_settings.editTimerEnWin = 0;
        m_settings.udEnWin = 0;
    } else if (start == 1) {
        m_hotKey->setEnabled(false);
        m_delay->setEnabled(true);
        m_delay->setFocus();
        m_settings.hotkeyEnWin = 0;
        m_settings.editTimerEnWin = 1;
        m_settings.udEnWin = 1;
    }
}

// Only the note of the chosen destination stays visible. The editor box is disabled for 0 and
// enabled for 1; 2 leaves it as it was.
void CScreenCaptureDlg::OnDestination(int destination)
{
    CheckOnly(m_destinations, destination);
    m_settings.destination = destination;
    for (int value = 0; value < 3; ++value)
        m_notes[value]->setVisible(value == destination);
    if (destination == 0)
        m_openInEditor->setEnabled(false);
    else if (destination == 1)
        m_openInEditor->setEnabled(true);
}

void CScreenCaptureDlg::LoadSettings(const ScreenCaptureSettings& stored)
{
    // The order counts: the three handlers overwrite the enabled states in m_settings and may
    // clear the cursor box, so the stored values are put back after them. For the same reason
    // stored must not be a reference to m_settings itself.
    m_settings = stored;
    OnSource(stored.source);
    OnDestination(stored.destination);
    OnStart(stored.initCapture);
    m_mouseCursor->setChecked(stored.incMouseCursor != 0);
    m_openInEditor->setChecked(stored.openInEditor != 0);
    // The saved enabled states stand over what the radios set.
    m_settings.incMouseCursorEnWin = stored.incMouseCursorEnWin;
    m_settings.hotkeyEnWin = stored.hotkeyEnWin;
    m_settings.btnDelEnWin = stored.btnDelEnWin;
    m_settings.cbRegionSizeEnWin = stored.cbRegionSizeEnWin;
    m_settings.udEnWin = stored.udEnWin;
    m_settings.editTimerEnWin = stored.editTimerEnWin;
    m_mouseCursor->setEnabled(stored.incMouseCursorEnWin != 0);
    m_hotKey->setEnabled(stored.hotkeyEnWin != 0);
    m_delete->setEnabled(stored.btnDelEnWin != 0);
    m_regionSize->setEnabled(stored.cbRegionSizeEnWin != 0);
    // One control stands for the delay's edit and its spin.
    m_delay->setEnabled(stored.udEnWin != 0 && stored.editTimerEnWin != 0);
    SetHotKey(stored.hotkeyModifiers, stored.virtualKeyCode);
    // A stored delay outside the limits is pulled in, so 90 shows as 60.
    m_delay->setValue(std::clamp(stored.timerDelay, 0, 60));
    m_regionSize->clear();
    for (const std::u16string& item : stored.regionSizes)
        m_regionSize->addItem(QString::fromStdU16String(item));
    // OnRegionChosen, DeleteRegionSize and SaveRegionSizeList all take the last item for the
    // custom entry, so the list must never be left empty.
    if (m_regionSize->count() == 0)
        m_regionSize->addItem(Text(IDS_CUSTOM_SIZE));
    m_regionSize->setCurrentIndex(0);
}

void CScreenCaptureDlg::SetDefaults()
{
    m_delete->setEnabled(false);
    m_regionSize->setEnabled(false);
    m_delay->setEnabled(false);
    m_delay->setValue(5);
    // The handlers run here as if the user had clicked, which also fills the enabled states in
    // m_settings. OnStart(0) makes the hot key usable and keeps the delay disabled.
    OnSource(0);
    OnDestination(1);
    OnStart(0);
    SetHotKey(HOTKEYF_CONTROL | HOTKEYF_SHIFT, 'P');
    m_regionSize->clear();
    for (UINT id = IDS_FIRST_SIZE; id < IDS_FIRST_SIZE + 4; ++id)
        m_regionSize->addItem(Text(id));
    const QSize screen = ScreenSize();
    // Both sides must fit: a screen of 1920 x 1080 gets this size but not the next, which needs a
    // height of 1200.
    if (screen.width() >= 1280 && screen.height() >= 1024)
        m_regionSize->addItem(Text(IDS_FIRST_SIZE + 4));
    if (screen.width() >= 1600 && screen.height() >= 1200)
        m_regionSize->addItem(Text(IDS_FIRST_SIZE + 5));
    // Has to be added last, since its position is what marks it as the custom entry.
    m_regionSize->addItem(Text(IDS_CUSTOM_SIZE));
    m_regionSize->setCurrentIndex(0);
}

void CScreenCaptureDlg::SetHotKey(std::uint16_t modifiers, std::uint16_t key)
{
    // No key, or one without a toolkit counterpart, empties the field; modifiers alone are not
    // shown.
    const int qtKey = QtKeyOf(key);
    if (qtKey == 0) {
        m_hotKey->clear();
        return;
    }
    Qt::KeyboardModifiers flags;
    if (modifiers & HOTKEYF_SHIFT)
        flags |= Qt::ShiftModifier;
    if (modifiers & HOTKEYF_CONTROL)
        flags |= Qt::ControlModifier;
    if (modifiers & HOTKEYF_ALT)
        flags |= Qt::AltModifier;
    m_hotKey->setKeySequence(QKeySequence(QKeyCombination(flags, static_cast<Qt::Key>(qtKey))));
}

void CScreenCaptureDlg::ReadHotKey(std::uint16_t& modifiers, std::uint16_t& key) const
{
    // An empty field gives 0 for both. Modifiers with key 0 mean that the user pressed a key
    // VirtualKeyOf does not know, a difference accept depends on.
    modifiers = 0;
    key = 0;
    const QKeySequence sequence = m_hotKey->keySequence();
    if (sequence.isEmpty())
        return;
    // The edit can hold several combinations in a row; only the first one counts as the hot key.
    const QKeyCombination combination = sequence[0];
    key = VirtualKeyOf(combination.key());
    const Qt::KeyboardModifiers flags = combination.keyboardModifiers();
    if (flags & Qt::ShiftModifier)
        modifiers |= HOTKEYF_SHIFT;
    if (flags & Qt::ControlModifier)
        modifiers |= HOTKEYF_CONTROL;
    if (flags & Qt::AltModifier)
        modifiers |= HOTKEYF_ALT;
}

void CScreenCaptureDlg::OnRegionChosen(int index)
{
    // Only the last item, the custom entry, asks for a size. For the others the selection itself
    // is enough.
    if (index != m_regionSize->count() - 1)
        return;
    CScreenCaptureSizeDlg size(this);
    if (size.exec() == QDialog::Accepted)
        AddRegionSize(size.GetWidth(), size.GetHeight());
    else
        m_regionSize->setCurrentIndex(0);
}

void CScreenCaptureDlg::AddRegionSize(int width, int height)
{
    const QSize screen = ScreenSize();
    if (width <= 0 || height <= 0 || width > screen.width() || height > screen.height()) {
        Tell(this, IDS_SIZE_TOO_LARGE);
    } else {
        const QString text = QString::fromStdU16String(FormatRegionSize(width, height));
        bool present = false;
        // The comparison looks at the start of the item, so a size counts as present even when its
        // item has more text after the numbers.
        for (int index = 0; index < m_regionSize->count(); ++index)
            if (m_regionSize->itemText(index).startsWith(text, Qt::CaseInsensitive))
                present = true;
        if (present)
            Tell(this, IDS_SIZE_PRESENT);
        else
            m_regionSize->insertItem(0, text);
    }
    // Selects the new size after an insertion. After a refusal it selects whatever stands first,
    // so the custom entry is not left selected.
    m_regionSize->setCurrentIndex(0);
}

void CScreenCaptureDlg::DeleteRegionSize()
{
    const int selected = m_regionSize->currentIndex();
    // Three items are the least the box keeps: two sizes and the custom entry, which stays.
    if (selected < 0 || selected == m_regionSize->count() - 1 || m_regionSize->count() <= 3)
        return;
    m_regionSize->removeItem(selected);
    // The first size is selected after a removal, so the custom entry never takes the place of the
    // deleted one.
    m_regionSize->setCurrentIndex(0);
}

void CScreenCaptureDlg::SaveRegionSizeList()
{
    // Moves the size in use to the front, because LoadSettings selects the first item next time.
    // With the items A, B, C and custom and C selected, the stored order is C, A, B, custom.
    const int selected = m_regionSize->currentIndex();
    const int last = m_regionSize->count() - 1;
    // At the first item, or with none selected, the edit field counts, so a size typed by hand is
    // kept as a new item.
    const QString text = selected <= 0 ? m_regionSize->currentText() : m_regionSize->itemText(selected);
    // The custom entry is not moved, since it has to stay last.
    if (!text.isEmpty() && selected != last) {
        // The old place is removed before the text goes to the front, so the same item does not
        // appear twice.
        for (int index = 0; index < m_regionSize->count(); ++index)
            if (m_regionSize->itemText(index) == text) {
                m_regionSize->removeItem(index);
                break;
            }
        m_regionSize->insertItem(0, text);
        m_regionSize->setCurrentIndex(0);
    }
    // The custom entry is stored with the sizes, so a list read back already ends with it.
    m_settings.regionSizes.clear();
    for (int index = 0; index < m_regionSize->count(); ++index)
        m_settings.regionSizes.push_back(m_regionSize->itemText(index).toStdU16String());
}

// Source, start and destination are in m_settings already through the handlers; this collects only
// the controls that do not write their value as they change.
void CScreenCaptureDlg::SaveSettings()
{
    int width = 0;
    int height = 0;
    ParseRegionSize(m_regionSize->currentText().toStdU16String(), width, height);
    m_settings.fixedCaptureWidth = width;
    m_settings.fixedCaptureHeight = height;
    m_settings.incMouseCursor = m_mouseCursor->isChecked() ? 1 : 0;
    m_settings.openInEditor = m_openInEditor->isChecked() ? 1 : 0;
    m_settings.timerDelay = m_delay->value();
    ReadHotKey(m_settings.hotkeyModifiers, m_settings.virtualKeyCode);
    SaveRegionSizeList();
    SaveScreenCaptureSettings(m_settings);
}

void CScreenCaptureDlg::accept()
{
    // A hot key matters only for start 0; for the other starts an empty or unusable one is no
    // obstacle.
    if (m_settings.initCapture == 0) {
        std::uint16_t modifiers = 0;
        std::uint16_t key = 0;
        ReadHotKey(modifiers, key);
        if (modifiers == 0 && key == 0 && m_hotKey->keySequence().isEmpty()) {
            Tell(this, IDS_NO_HOT_KEY);
            // Closes the dialog with result 0, while the two refusals below keep it open so the
            // user can choose again.
            done(0);
            return;
        }
        // A key the capture cannot take as its hot key would be stored as no key, and the
        // capture would start at once: the user picks another one.
        if (key == 0) {
            Tell(this, IDS_NO_HOT_KEY);
            m_hotKey->setFocus();
            return;
        }
        // Without a display that lends its keys the capture would never start: the user picks
        // another start.
        if (!orquil::capture::IsCaptureHotKeyAvailable() && !Globals().starter) {
            Tell(this, IDS_HOT_KEY_UNAVAILABLE);
            return;
        }
    }
    if (m_settings.initCapture == 1 && m_delay->value() > 60) {
        done(0);
        return;
    }
    // Must come before the request is built, because it brings the size, delay, hot key and cursor
    // choice from the controls into m_settings.
    SaveSettings();
    orquil::capture::ScreenCaptureRequest request = MakeScreenCaptureRequest(m_settings, m_callerFlag, m_owner);
    // Hides the dialog before the frames are minimized and the capture starts.
    QDialog::accept();
    for (const QPointer<QWidget>& frame : Globals().frames) {
        if (!frame || !frame->isEnabled() || !frame->isVisible())
            break;
        frame->showMinimized();
    }
    // The destination picks the function that ends the capture: 0 only brings the frames back,
    // while 1 and 2 get the picture and bring the frames back themselves.
    switch (request.destination) {
    case 0: request.doneCallback = &RestoreFrameWindows; break;
    case 1: request.imageCallback = &SaveCaptureToFile; break;
    case 2: request.imageCallback = &OpenCaptureInEditor; break;
    default: return;
    }
    if (Globals().starter)
        Globals().starter(request);
    else
        orquil::capture::StartScreenCapture(&request, 0);
}

void CScreenCaptureDlg::reject()
{
    // Gives DoModal the value IDCANCEL, which is 2, where QDialog's own reject would give 0. A
    // caller can thus tell a cancel from the 0 that accept returns when no hot key was entered.
    done(IDCANCEL);
}

// Returns 1 after OK, IDCANCEL after a cancel and 0 when accept closed the dialog without starting
// a capture.
INT_PTR CScreenCaptureDlg::DoModal()
{
    return exec();
}

} // namespace orquil::acquire
