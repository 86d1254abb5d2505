#pragma once
// The main program's command line: its tokens, its records and the frame requests it leads to.

#include "platform/base/CommandLineText.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// What the command line asks of the viewer the run opens; all 0 when built.
struct StartupCommandInfo {
    std::int32_t fullScreen = 0;
    std::int32_t slideShow = 0;
    std::int32_t sequenceGiven = 0;
    std::int32_t sequenceOrder = 0; // 0 forward, 1 reverse, 2 random
};

/// Sent by address with WM_USER+10 to a viewer frame; the viewer copies what it keeps.
struct ViewerOpenRequest {
    enum ListMode : std::int32_t { Replace = 0, Append = 1, InsertAtCurrent = 2, InsertAfterCurrent = 3 };
    enum Flags : std::uint32_t { ViewAll = 1, EditMode = 4, DevelopMode = 8 };

    const std::vector<std::u16string>* paths = nullptr;
    std::int32_t startIndex = 0;
    std::int32_t listMode = Replace;
    std::uint32_t flags = 0;
};

/// A device handed to a Manage frame (posted with WM_APP+7 or WM_APP+13; the frame owns it then).
struct DeviceRequest {
    enum Kind : std::int32_t { Drive = 0, WiaDevice = 1 };
    std::int32_t kind = Drive;
    std::u16string name;
};

inline constexpr UINT WM_VIEWER_OPEN_REQUEST = 0x0400 + 10; // WM_USER+10
inline constexpr UINT WM_DEVICE_REQUEST = 0x8000 + 7;       // WM_APP+7
inline constexpr UINT WM_CREATE_OFFLINE_DISC = 0x8000 + 13; // WM_APP+13

/// Longest path a token may name; longer ones are dropped as paths.
inline constexpr std::size_t kMaxCommandLinePath = 4095;

/// The line's tokens, as every program of ours writes and reads them (CommandLineText.h).
using orquil::NextCommandLineToken;
using orquil::SplitCommandLine;

/// The command line of the program's arguments (argv[1...]): each one quoted and escaped, its
/// bytes kept (Utf8ToUtf16Lossless), so a file name with quotes, blanks, line breaks or bytes that
/// are not UTF-8 comes back from SplitCommandLine as the one path it was, never as switches.
std::u16string CommandLineFromArgv(int argc, const char* const* argv);

/// True when the path is opened in a Manage frame rather than a viewer: ".zid" and ".ddf" files,
/// and existing folders; never a path with a wildcard.
bool IsBrowseTarget(std::u16string_view path);

/// A path token made ready for classification, its bytes kept: one trailing '/' removed (when
/// longer than 3 characters) and made absolute against `currentFolder`. Empty when the token
/// cannot be a path.
std::u16string NormaliseCommandLinePath(std::u16string_view token, std::u16string_view currentFolder);

/// The switch a token is, compared without case; -1 for a path token. Prefix switches ("/detect:",
/// "/StiDevice:", "/StiEvent:", "/createvaultrine:") match on their prefix.
enum class CommandLineSwitch {
    None = -1,
    Print,
    PrintAlternate,
    Detect,
    StiDevice,
    StiEvent,
    CreateVaultrine,
    FullScreen,
    SlideShow,
    SequenceForward,
    SequenceReverse,
    SequenceRandom,
    Sync,
    Develop,
    Edit,
    ShowInBrowser,
    Catalog,
};
CommandLineSwitch ClassifyCommandLineToken(std::u16string_view token);

/// The request of "/detect:<text>": a WIA device for "wia:<id>", a drive for a mount point
/// ("/media/card", absolute) or "<letter>:..."; false for anything else.
bool ParseDetectSwitch(std::u16string_view text, DeviceRequest& request);
/// The request of "/createvaultrine:<drive>": a mount point or "<letter>:"; false for anything else.
bool ParseCreateVaultrineSwitch(std::u16string_view text, DeviceRequest& request);
