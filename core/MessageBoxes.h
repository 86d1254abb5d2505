#pragma once
// Texts from the language bundle's string table and system error texts, shown through the
// prompt service; opening documents and addresses with their default program.

#include "platform/base/WinTypes.h"

#include <functional>
#include <span>
#include <vector>
#include <string>
#include <string_view>

inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);

/// Formats string id of the module (at most 255 characters) with the arguments into the
/// destination, always terminated: S_OK, STRSAFE_E_INSUFFICIENT_BUFFER when cut, E_INVALIDARG
/// for a missing string, a malformed format or a destination without room.
HRESULT LoadFormatString(std::span<char16_t> destination, HINSTANCE module, UINT id, ...);

int ResourceTextMessageBox(HINSTANCE module, HWND owner, UINT textId, const char16_t* caption, UINT type);
int ResourceMessageBox(HINSTANCE module, HWND owner, UINT textId, UINT captionId, UINT type);
int ResourceCaptionMessageBox(HINSTANCE module, HWND owner, const char16_t* text, UINT captionId, UINT type);

/// The system's text for an error code; empty when there is none.
std::u16string SystemErrorText(DWORD code);
/// The text of the calling thread's last error; answers that error.
DWORD FormatLastError(std::u16string& destination);
/// Shows the last error's text with the information icon; 1, or 0 (nothing shown) without a text.
BOOL ShowLastErrorMessage(HWND owner, const char16_t* caption);
/// The same with the caption from the module; an invalid name shows string 3002 instead.
BOOL ShowLastErrorBox(HINSTANCE module, HWND owner, UINT captionId);
/// The text of the code's low 16 bits, or "An unknown error occurred"; no owner.
int ShowErrorCodeMessage(const char16_t* caption, DWORD code, UINT type);
int ShowErrorCodeMessageRes(HINSTANCE module, UINT captionId, DWORD code, UINT type);

/// What the shell helpers leave as the last error when no program is set up for a file.
inline constexpr DWORD SE_ERR_NOASSOC = 31;

/// Runs a program (argv[0] looked up on PATH, never through a shell) and waits: its exit
/// status, or -1 when it could not be started.
using ShellProgramRunner = std::function<int(const std::vector<std::string>& argv)>;
/// Replaces how the shell helpers start programs (tests); null restores the real start.
void SetShellProgramRunner(ShellProgramRunner runner);

/// Opens the document or address with its default program; 1 when that was started. On failure
/// the last error is SE_ERR_NOASSOC when no program is set up for it, ERROR_FILE_NOT_FOUND when
/// it or the opener is missing, ERROR_NOT_SUPPORTED otherwise.
BOOL ShellOpenFile(HWND owner, std::u16string_view pathOrAddress);
/// Opens the file again after a failed open; when still no program is set up for it, warns the
/// user (string 23001 with the path). 1 when the file was opened.
BOOL ShellOpenWithFallback(HWND owner, std::u16string_view path);
BOOL ShellOpenResourceString(HINSTANCE module, HWND owner, UINT id);
