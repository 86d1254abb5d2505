/*
 * Turns the program's arguments into one command line and interprets its tokens. A token is first
 * classified as a switch or as none, which leaves it to be taken as a path. The text behind a
 * device switch's prefix goes to the matching parser, which fills a DeviceRequest. Paths are made
 * absolute and tidied by text alone; only the browse test looks at the disk.
 */
#include "shell/services/CommandLine.h"

#include "platform/base/Text.h"

#include <filesystem>
#include <system_error>

namespace {

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && orquil::text::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

std::u16string CommandLineFromArgv(int argc, const char* const* argv)
{
    std::vector<std::u16string> arguments;
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(orquil::text::Utf8ToUtf16Lossless(argv[i]));
    return orquil::JoinCommandLine(arguments);
}

// Only names the switch; the caller cuts off a prefix to get its value. Since the other switches
// must match the whole token, "/edit" is a switch while "/edit/a.jpg" yields None and stays a
// path.
CommandLineSwitch ClassifyCommandLineToken(std::u16string_view token)
{
    using orquil::text::EqualsNoCase;
    struct Whole {
        std::u16string_view text;
        CommandLineSwitch which;
    };
    // Tested in this order; the prefix switches sit between "/p!" and "/fullscreen".
    static constexpr Whole kFirst[] = {
        {u"/p", CommandLineSwitch::Print},
        {u"/p!", CommandLineSwitch::PrintAlternate},
    };
    static constexpr Whole kPrefixes[] = {
        {u"/detect:", CommandLineSwitch::Detect},
        {u"/StiDevice:", CommandLineSwitch::StiDevice},
        {u"/StiEvent:", CommandLineSwitch::StiEvent},
        {u"/createvaultrine:", CommandLineSwitch::CreateVaultrine},
    };
    static constexpr Whole kRest[] = {
        {u"/fullscreen", CommandLineSwitch::FullScreen},   {u"/ss", CommandLineSwitch::SlideShow},
        {u"/seq:forward", CommandLineSwitch::SequenceForward}, {u"/seq:reverse", CommandLineSwitch::SequenceReverse},
        {u"/seq:random", CommandLineSwitch::SequenceRandom}, {u"/sync", CommandLineSwitch::Sync},
        {u"/develop", CommandLineSwitch::Develop},         {u"/edit", CommandLineSwitch::Edit},
        {u"/si", CommandLineSwitch::ShowInBrowser},        {u"/db", CommandLineSwitch::Catalog},
    };
    for (const Whole& w : kFirst) {
        if (EqualsNoCase(token, w.text))
            return w.which;
    }
    for (const Whole& w : kPrefixes) {
        if (StartsWithNoCase(token, w.text))
            return w.which;
    }
    for (const Whole& w : kRest) {
        if (EqualsNoCase(token, w.text))
            return w.which;
    }
    return CommandLineSwitch::None;
}

namespace {

// A drive is a mounted filesystem named by its mount point; the letter form stays for old
// command lines.
bool IsDriveText(std::u16string_view text)
{
    // Anything may follow the colon, so "E:" and "E:/photos" both pass.
    if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == u':')
        return true;
    // Only the form is checked: an absolute path without a NUL passes whether or not something is
    // mounted there.
    return !text.empty() && text[0] == u'/' && text.find(u'\0') == std::u16string_view::npos;
}

} // namespace

bool ParseDetectSwitch(std::u16string_view text, DeviceRequest& request)
{
    // "wia:cam1" gives the name "cam1". When neither form fits, the request is left untouched.
    if (StartsWithNoCase(text, u"wia:")) {
        request.kind = DeviceRequest::WiaDevice;
        request.name.assign(text.substr(4));
        return true;
    }
    if (IsDriveText(text)) {
        request.kind = DeviceRequest::Drive;
        request.name.assign(text);
        return true;
    }
    return false;
}

// Takes drives only; a "wia:" text is refused and leaves the request as it was.
bool ParseCreateVaultrineSwitch(std::u16string_view text, DeviceRequest& request)
{
    if (!IsDriveText(text))
        return false;
    request.kind = DeviceRequest::Drive;
    request.name.assign(text);
    return true;
}

bool IsBrowseTarget(std::u16string_view path)
{
    const auto dot = path.rfind(u'.');
    // These two extensions decide by name alone, so the file need not exist.
    if (dot != std::u16string_view::npos) {
        const std::u16string_view extension = path.substr(dot);
        if (orquil::text::EqualsNoCase(extension, u".zid") || orquil::text::EqualsNoCase(extension, u".ddf"))
            return true;
    }
    if (path.find_first_of(u"*?") != std::u16string_view::npos)
        return false;
    // With the error code, a missing or unreadable path gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error);
}

std::u16string NormaliseCommandLinePath(std::u16string_view token, std::u16string_view currentFolder)
{
    if (token.empty() || token.size() > kMaxCommandLinePath)
        return {};
    std::u16string path(token);
    // Only '/' separates here: a backslash is a letter of a Linux file name.
    if (path.size() > 3 && path.back() == u'/')
        path.pop_back();
    // Without a current folder a relative token stays relative.
    if (path.front() != u'/' && !currentFolder.empty()) {
        std::u16string full(currentFolder);
        if (full.back() != u'/')
            full += u'/';
        // With "/home/u" as the folder, "../b/a.jpg" becomes "/home/u/../b/a.jpg" here and
        // "/home/b/a.jpg" once normalised.
        path = full + path;
    }
    // Lexically only: "." and ".." steps go, symlinks and missing parts stay as they are.
    const std::filesystem::path normal = std::filesystem::path(orquil::text::Utf16ToUtf8(path)).lexically_normal();
    // The name's bytes are kept, also when they are not UTF-8.
    std::u16string result = orquil::text::Utf8ToUtf16Lossless(normal.string());
    // Normalising can leave a new trailing slash: "/a/b/.." becomes "/a/", trimmed here to "/a".
    // The size test keeps the root "/" whole.
    if (result.size() > 1 && result.back() == u'/')
        result.pop_back();
    // Checked again because joining the folder can push a short token past the limit.
    if (result.size() > kMaxCommandLinePath)
        return {};
    return result;
}
