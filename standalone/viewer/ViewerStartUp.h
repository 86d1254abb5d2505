#pragma once
// Who shows a started file: this viewer, a viewer that already runs (the file is forwarded to it),
// or the main program (the whole command line is handed over). Nothing is shown while this is
// decided; every outcome is the process's exit code.

#include "platform/base/CommandLineText.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::standalone {

inline constexpr char16_t kProgramKey[] = u"SOFTWARE\\ZEL Systems\\Orquil Vantor\\70";
inline constexpr char16_t kViewerKey[] = u"SOFTWARE\\ZEL Systems\\Orquil Vantor\\70\\Velquo\\10";
inline constexpr char16_t kKelmKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Kelm";
inline constexpr char16_t kMainInstanceMutex[] = u"OrquilVantor70-Instance";
inline constexpr char16_t kViewerMutex[] = u"Velquo_of_OrquilVantor70";
inline constexpr char16_t kWriteSemaphore[] = u"OrquilVantor70-AllowWrite";
inline constexpr char16_t kFrameClass[] = u"VXMainFrame-OrquilVantor70";
inline constexpr char16_t kMainProgramName[] = u"OrquilVantor7";

inline constexpr UINT WM_VIEWER_FORWARDED = WM_USER + 104;

/// The system's limit of a path, in characters.
inline constexpr std::size_t kMaxPathChars = 4096;

/// Longest forwarded command line taken from the registry, in characters; longer ones are ignored.
inline constexpr DWORD kMaxForwardedChars = 8192;

/// The command line the decisions work on, rebuilt from the program's arguments: a path becomes
/// the quoted form "\"path\"" (so its bytes survive, also when they are not UTF-8; of several
/// files the first; a quote inside escaped as CommandLineText.h writes it); switches such as "/p"
/// and what follows them are joined as JoinCommandLine joins them.
std::u16string CommandLineFromArguments(const std::vector<std::string>& arguments);
/// The arguments of a command line, as every program of ours reads them.
using orquil::SplitCommandLine;
/// The path of a one-path command line: a line that is one quoted argument gives that argument,
/// its escapes undone; any other line stands as it is.
std::u16string PathOfCommandLine(std::u16string_view commandLine);

/// False only when the per-user program key holds "UseVelquo" = 0.
bool ReadUseVelquo();
/// Whether the main program runs (its instance mutex exists).
bool IsMainProgramRunning();

/// Starts a program: path, arguments, working folder; a process handle, or null with the last
/// error set. Tests replace it to record starts.
using ProcessStarter = std::function<HANDLE(const std::filesystem::path& program,
                                            const std::vector<std::u16string>& arguments,
                                            const std::filesystem::path& workingFolder)>;
/// An empty starter restores the real one.
void SetProcessStarter(ProcessStarter starter);

/// The folder the main program is started from: "InstallDir" of the machine-wide program key, or
/// this program's own folder when that is not set.
std::filesystem::path MainProgramFolder();

/// What one hand-over needs.
struct HandOverState {
    std::u16string kelmPath = kKelmKey;
    HANDLE semaphore = nullptr; // kept open until the process ends
    bool mainProgramWasRunning = false;
};

/// Starts the main program with the parameters as its command line. When it does not run yet,
/// its request queue is emptied first and its write slot opened; a running one keeps both, so
/// no queued request is lost and only one writer is admitted. Answers above 32 on success, 3 for
/// an empty queue path, else 2 (not found), 5 (no access), 8 (no memory) or 31.
int StartMainProgram(HandOverState& state, std::u16string_view parameters);
/// StartMainProgram with a fresh state: 0 on success, else its code.
int HandOverToMainProgram(std::u16string_view commandLine, bool* mainWasRunning = nullptr);

/// After a start of a main program that was not running: tests its instance mutex up to 34
/// times 300 ms apart, waits 1000 ms more and posts WM_DESTROY to the frame. `sleep` waits.
void WaitForMainProgram(HWND frame, const std::function<void(DWORD)>& sleep);

/// The second viewer's side: writes the command line under the viewer key as a REG_SZ value
/// named by the signed tick count and posts WM_VIEWER_FORWARDED with that tick to the frame.
/// False when there is no frame window.
bool ForwardToRunningViewer(std::u16string_view commandLine);
/// The receiving side: the command line of the value named by the tick, which is deleted. Empty
/// when it is missing, not text or longer than kMaxForwardedChars.
std::u16string TakeForwardedCommandLine(WPARAM tick);

/// What the viewer's own start needs from the program (the application object and its frame).
struct ViewerRun {
    /// Loads the language bundle and the decoder plug-ins: 0, 1 (no bundle) or 3 (no decoder).
    std::function<int()> initialise;
    /// Whether the viewer shows the path itself.
    std::function<bool(const std::u16string& path)> canShow;
    /// Shows the file and runs the loop until the viewer closes.
    std::function<void()> run;
    /// Releases what initialise made.
    std::function<void()> exit;
};

/// The start-up decision: the exit code of the process.
int RunViewerStartUp(const std::u16string& commandLine, const ViewerRun& viewer);

} // namespace orquil::standalone
