/*
 * Turns the typed destination of a move, copy or extract into an accepted folder or a refusal,
 * asking the user where a choice is left. ValidateMoveCopyDestination first checks the text as
 * typed, then resolves it to a folder and loops: a folder that was just created, or a retry, goes
 * through the folder checks again. The helpers look at the real file system, while the write,
 * shortcut and entry tests can come from the caller's rules. The outcome starts as a refusal, so a
 * plain return refuses.
 */
#include "tools/fileops/MoveCopyDestination.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/vfs.h>
#include <unistd.h>

namespace {

std::filesystem::path Native(const std::u16string& path) { return std::filesystem::path(orquil::text::Utf16ToUtf8(path)); }

// Only the first "%s" is filled; a format without one comes back unchanged.
std::u16string FormatWithText(std::u16string format, const std::u16string& text)
{
    const std::size_t at = format.find(u"%s");
    if (at != std::u16string::npos)
        format.replace(at, 2, text);
    return format;
}

bool IsNetworkFilesystem(long type)
{
    // cifs, smb2, nfs, fuse (sshfs and friends), afs, coda, ncp
    static const long kNetworkTypes[] = {static_cast<long>(0xFF534D42), static_cast<long>(0xFE534D42), 0x6969,
                                         0x65735546, 0x5346414F, 0x73757245, 0x564c};
    for (long network : kNetworkTypes)
        if (type == network)
            return true;
    return false;
}

} // namespace

std::u16string ResolveDestinationPath(const std::u16string& text, const std::u16string& baseFolder)
{
    std::filesystem::path path = Native(text);
    if (path.is_relative())
        path = Native(baseFolder) / path;
    // The cleaning works on the text alone and follows no links: "../x" against "/home/a" becomes
    // "/home/x".
    path = path.lexically_normal();
    std::string native = path.string();
    // A trailing slash survives the normal form, so it is cut here; the length test keeps the root
    // "/" whole.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return orquil::text::Utf8ToUtf16(native);
}

bool IsNetworkPath(const std::u16string& path)
{
    std::filesystem::path probe = Native(path);
    std::error_code ec;
    // A missing folder has no file system of its own to ask about, so the search climbs to the
    // nearest parent that exists. The root is its own parent, which would otherwise loop forever.
    while (!probe.empty() && !std::filesystem::exists(probe, ec)) {
        if (probe == probe.parent_path())
            return false;
        probe = probe.parent_path();
    }
    struct statfs info {};
    if (probe.empty() || ::statfs(probe.c_str(), &info) != 0)
        return false;
    return IsNetworkFilesystem(static_cast<long>(info.f_type));
}

bool CanWriteIntoFolder(const std::u16string& folder, std::u16string& error)
{
    // mkstemp needs the six X at the end and writes the chosen name over them in place, so the
    // same string later names the file to remove.
    std::string pattern = (Native(folder) / "zelXXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        // errno is read at once, before another call can change it.
        error = orquil::text::Utf8ToUtf16(std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(pattern.c_str());
    return true;
}

MoveCopyDestinationOutcome ValidateMoveCopyDestination(const std::u16string& text,
                                                       const MoveCopyDestinationRules& rules)
{
    MoveCopyDestinationOutcome outcome;
    const UINT titleId = rules.mode == kMoveCopyModeMove      ? IDS_MOVECOPY_TITLE_MOVE
                         : rules.mode == kMoveCopyModeExtract ? IDS_MOVECOPY_TITLE_EXTRACT
                                                              : IDS_MOVECOPY_TITLE_COPY;
    const std::u16string title = orquil::lang::LoadString(titleId);
    if (text.empty()) {
        const std::u16string message = orquil::lang::LoadString(IDS_MOVECOPY_NO_DESTINATION);
        MessageBoxW(rules.owner, message.c_str(), title.c_str(), MB_OK);
        return outcome;
    }
    // An empty source is passed over, since an empty text is found in every string and would
    // refuse each destination.
    for (const std::u16string& source : rules.sourcePaths)
        if (!source.empty() && text.find(source) != std::u16string::npos) {
            const std::u16string message = orquil::lang::LoadString(IDS_MOVECOPY_INSIDE_SOURCE);
            const std::u16string caption = orquil::lang::LoadString(IDS_APPLICATION_NAME);
            MessageBoxW(rules.owner, message.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
            return outcome;
        }

    const std::u16string folder = ResolveDestinationPath(text, rules.sourceFolder);
    // Each turn looks at the disk anew, so a folder that vanished before a retry is handled as a
    // missing one.
    for (;;) {
        std::error_code ec;
        if (std::filesystem::is_directory(Native(folder), ec)) {
            if (rules.hasEntry && !rules.hasEntry(folder)) {
                const std::u16string message = orquil::lang::LoadString(IDS_MOVECOPY_NO_ENTRY) + u"\n" + folder;
                MessageBoxW(rules.owner, message.c_str(), title.c_str(), MB_OK);
                return outcome;
            }
            std::u16string error;
            // The caller's test takes the place of the real one when given; either way the error
            // text ends up in the retry message.
            const bool writable = rules.canWriteInto ? rules.canWriteInto(folder, error) : CanWriteIntoFolder(folder, error);
            if (writable) {
                outcome.accepted = true;
                outcome.folder = folder;
                return outcome;
            }
            // Shortcuts are offered only for a copy, and only after the write test failed.
            if (rules.mode == kMoveCopyModeCopy && rules.acceptsShortcuts && rules.acceptsShortcuts(folder)) {
                outcome.accepted = true;
                outcome.folder = folder;
                outcome.makeShortcuts = true;
                return outcome;
            }
            const std::u16string message =
                FormatWithText(orquil::lang::LoadString(IDS_MOVECOPY_FAILED), text) + u"\n" + error;
            if (MessageBoxW(rules.owner, message.c_str(), title.c_str(), MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY)
                continue;
            return outcome;
        }
        if (IsNetworkPath(folder)) {
            const std::u16string message = orquil::lang::LoadString(IDS_MOVECOPY_NETWORK_MISSING);
            MessageBoxW(rules.owner, message.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
            return outcome;
        }
        const std::u16string message = FormatWithText(orquil::lang::LoadString(IDS_MOVECOPY_FAILED), text) +
                                       orquil::lang::LoadString(IDS_MOVECOPY_CREATE_QUESTION);
        if (MessageBoxW(rules.owner, message.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return outcome;
        std::filesystem::create_directories(Native(folder), ec);
        if (ec || !std::filesystem::is_directory(Native(folder), ec))
            return outcome;
        // Back to the top: the new folder must still pass the entry and write tests. A refusal
        // there leaves created set with accepted false.
        outcome.created = true;
    }
}
