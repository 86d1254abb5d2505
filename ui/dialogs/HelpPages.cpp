/*
 * Finds the help page for a topic and opens it through OpenWithShell. HelpPageOf tries the topic's
 * own page, then the page named by the map file, then the contents page, and returns the first
 * that exists as a regular file. ShowHelpTopic opens that page or shows a message box. The folder
 * is shared state behind a mutex, and the map is read afresh at each lookup that needs it.
 */
#include "ui/dialogs/HelpPages.h"

#include "ui/dialogs/DialogServices.h"

#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <charconv>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

namespace orquil::dialogs {

namespace {

constexpr UINT kHelpPageMissingString = 46140;

std::mutex g_helpLock;
std::filesystem::path g_helpFolder;

bool IsPlainTopic(std::u16string_view topic)
{
    return !topic.empty() && topic.find(u'/') == std::u16string_view::npos && topic.front() != u'.' &&
           topic.find(u'\0') == std::u16string_view::npos;
}

std::u16string WithoutExtension(std::u16string_view topic)
{
    std::u16string name(topic);
    if (name.ends_with(u".html"))
        name.resize(name.size() - 5);
    return name;
}

std::optional<long long> TopicNumber(const std::string& text)
{
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "45a" stops early, a value too large for long long sets an
    // error, and from_chars accepts a minus sign, so negatives are turned away here.
    if (error != std::errc() || end != text.data() + text.size() || number < 0)
        return std::nullopt;
    return number;
}

/// The page the map gives the topic; empty without one. A name or number of its own wins over a
/// range, and a narrower range over a wider one.
std::string MappedPage(const std::filesystem::path& map, const std::string& topic)
{
    std::ifstream in(map);
    const std::optional<long long> number = TopicNumber(topic);
    std::string best;
    long long bestWidth = -1;
    for (std::string line; std::getline(in, line);) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream fields(line);
        std::string key, page;
        if (!(fields >> key >> page))
            continue;
        // An exact key ends the search wherever it stands in the file, even after a matching
        // range.
        if (key == topic)
            return page;
        const std::size_t dash = key.find('-');
        if (!number || dash == std::string::npos)
            continue;
        const std::optional<long long> first = TopicNumber(key.substr(0, dash));
        const std::optional<long long> last = TopicNumber(key.substr(dash + 1));
        // For topic 4505, "4000-4999 a" has width 999 and "4500-4510 b" width 10, so b wins in
        // either order. Of two ranges equally wide the first stays. A bestWidth of -1 means no
        // range has matched yet.
        if (first && last && *first <= *number && *number <= *last &&
            (bestWidth < 0 || *last - *first < bestWidth)) {
            best = page;
            bestWidth = *last - *first;
        }
    }
    return best;
}

bool IsPlainPageName(const std::string& page)
{
    return !page.empty() && page.find('/') == std::string::npos && page.front() != '.';
}

} // namespace

std::filesystem::path HelpPageOf(std::u16string_view topic)
{
    if (!IsPlainTopic(topic))
        return {};
    const std::filesystem::path folder = HelpFolder();
    const std::string name = orquil::text::Utf16ToUtf8(WithoutExtension(topic));
    std::error_code error;
    if (const std::filesystem::path own = folder / (name + ".html"); std::filesystem::is_regular_file(own, error))
        return own;
    const std::string mapped = MappedPage(folder / kHelpTopicMap, name);
    // An empty result from the map fails this test as well, so an unmapped topic goes on to the
    // contents page.
    if (IsPlainPageName(mapped))
        if (const std::filesystem::path page = folder / mapped; std::filesystem::is_regular_file(page, error))
            return page;
    if (const std::filesystem::path contents = folder / kHelpContentsPage;
        std::filesystem::is_regular_file(contents, error))
        return contents;
    return {};
}

std::filesystem::path HelpFolder()
{
    {
        std::lock_guard lock(g_helpLock);
        // The path is copied out while the lock is held, so a later SetHelpFolder cannot change
        // what the caller got.
        if (!g_helpFolder.empty())
            return g_helpFolder;
    }
    return orquil::SpecialFolderPath(orquil::SpecialFolder::ProgramFilesCommon) / "help";
}

void SetHelpFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(g_helpLock);
    g_helpFolder = folder;
}

BOOL ShowHelpTopic(HWND owner, std::u16string_view topic)
{
    // Callers name a topic with or without its page's extension ("4500" or "4500.html").
    std::u16string name(topic);
    if (!name.ends_with(u".html"))
        name += u".html";
    if (const std::filesystem::path found = HelpPageOf(topic); !found.empty())
        return OpenWithShell(owner, orquil::text::Utf8ToUtf16(found.string()));
    // The message names the topic's own page, even if the map points the topic to another one.
    const std::filesystem::path page = HelpFolder() / orquil::text::Utf16ToUtf8(name);
    std::u16string message = orquil::lang::LoadString(kHelpPageMissingString);
    const std::u16string shownName = orquil::text::Utf8ToUtf16(page.string());
    // A text without the placeholder gets the path on a new line, so the user sees it in both
    // cases.
    if (const std::size_t at = message.find(u"%s"); at != std::u16string::npos)
        message.replace(at, 2, shownName);
    else
        message += u"\n" + shownName;
    MessageBoxW(owner, message.c_str(), orquil::lang::LoadString(1034).c_str(), MB_OK | MB_ICONWARNING);
    return FALSE;
}

} // namespace orquil::dialogs
