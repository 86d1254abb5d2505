/*
 * Turns text from the start-up pages into typed answers, and builds the address and markup of the
 * menu page. The link readers test the scheme with IsStartupLink first and then search a
 * lower-cased copy, so the case of a link does not matter. Menu data makes a round trip:
 * StartupMenuAddress writes three query values, and FillStartupMenuMarkers reads the same names
 * back out of the address. Only CountStartupPages touches the disk, and nothing is kept between
 * calls.
 */
#include "shell/startup/StartupLinks.h"

#include "platform/base/Text.h"
#include "platform/base/WholeNumber.h"

#include <string>

namespace {

// A whole decimal number of at most four digits; anything else does not read.
std::optional<int> ReadStartupNumber(std::u16string_view text)
{
    return orquil::text::ReadWholeNumber(text, 4);
}

// The query value of a name in "a=1&b=2"; empty when absent. Only digits are taken, so a filled
// marker can never put markup into the page.
std::u16string StartupQueryValue(std::u16string_view query, std::u16string_view name)
{
    std::size_t start = 0;
    // With "founddb=1&pagenum=3" the first pair ends at 9 and the next starts at 10. The last pair
    // moves start to size + 1, which ends the loop; an empty query gets one pass and matches
    // nothing.
    while (start <= query.size()) {
        std::size_t end = query.find(u'&', start);
        if (end == std::u16string_view::npos)
            end = query.size();
        const std::u16string_view pair = query.substr(start, end - start);
        const std::size_t equals = pair.find(u'=');
        if (equals != std::u16string_view::npos && pair.substr(0, equals) == name) {
            const std::u16string_view value = pair.substr(equals + 1);
            // The first pair with the name decides: if its value does not read as a number, a
            // later duplicate is not tried.
            if (ReadStartupNumber(value))
                return std::u16string(value);
            return {};
        }
        start = end + 1;
    }
    return {};
}

} // namespace

bool IsStartupLink(std::u16string_view address)
{
    // The array size counts the terminating zero, so 11 - 1 gives the ten characters to compare. A
    // shorter address yields a shorter text and simply compares unequal.
    const std::u16string lower = orquil::text::ToLower(address.substr(0, std::size(kStartupScheme) - 1));
    return lower == kStartupScheme;
}

std::optional<StartupMenuLink> ParseStartupMenuLink(std::u16string_view address)
{
    if (!IsStartupLink(address))
        return std::nullopt;
    const std::u16string lower = orquil::text::ToLower(address);
    // The segment is a view into lower, so lower has to stay alive and unchanged until the numbers
    // are read.
    std::u16string_view segment = std::u16string_view(lower).substr(std::size(kStartupScheme) - 1);
    segment = segment.substr(0, segment.find(u'/'));
    StartupMenuLink link;
    if (segment.find(u"pref") == std::u16string_view::npos) {
        const std::optional<int> page = ReadStartupNumber(segment);
        if (!page)
            return std::nullopt;
        link.page = *page;
        return link;
    }
    const std::size_t colon = segment.find(u':');
    if (colon == std::u16string_view::npos)
        return std::nullopt;
    const std::optional<int> page = ReadStartupNumber(segment.substr(0, colon));
    const std::u16string_view after = segment.substr(colon + 1);
    // "prefs" and then the panel's number.
    if (!page || after.size() <= 5)
        return std::nullopt;
    const std::optional<int> panel = ReadStartupNumber(after.substr(5));
    if (!panel)
        return std::nullopt;
    link.page = *page;
    link.panel = *panel;
    return link;
}

StartupPageCommand ClassifyStartupPageLink(std::u16string_view address)
{
    if (!IsStartupLink(address))
        return StartupPageCommand::None;
    const std::u16string lower = orquil::text::ToLower(address);
    // The name must have a slash on both sides, so an address that ends right after the name gives
    // None. If both names occur, the conversion wins.
    if (lower.find(u"/database_conversion/") != std::u16string::npos)
        return StartupPageCommand::DatabaseConversion;
    if (lower.find(u"/catalog_files/") != std::u16string::npos)
        return StartupPageCommand::CatalogFiles;
    return StartupPageCommand::None;
}

int PanelForPage(int page)
{
    switch (page) {
    case 9: return 1;
    case 10: return 2;
    case 11: return 3;
    default: return 0;
    }
}

int CountStartupPages(const std::filesystem::path& folder)
{
    int count = 0;
    std::error_code error;
    // With an error code the test answers false instead of throwing, so an unreadable folder ends
    // the count just as a gap does: 0.html, 1.html and 3.html give 2.
    while (count < 1000 && std::filesystem::is_regular_file(folder / (std::to_string(count) + ".html"), error))
        ++count;
    return count;
}

int LastStartupPage(int pageCount, bool viewer)
{
    if (pageCount < 2)
        return pageCount;
    // Pages are numbered from 0, so twelve pages end at 11, or at 10 from a View window.
    return viewer ? pageCount - 2 : pageCount - 1;
}

std::u16string StartupMenuAddress(const std::filesystem::path& menuFile, bool foundDatabase, int page, bool viewer)
{
    std::u16string address = u"file://" + orquil::text::Utf8ToUtf16(menuFile.string());
    address += foundDatabase ? u"?founddb=1" : u"?founddb=0";
    address += u"&pagenum=" + orquil::text::Utf8ToUtf16(std::to_string(page));
    address += viewer ? u"&viewer=1" : u"&viewer=0";
    return address;
}

std::u16string FillStartupMenuMarkers(std::u16string_view html, std::u16string_view address)
{
    const std::size_t question = address.find(u'?');
    const std::u16string_view query =
        question == std::u16string_view::npos ? std::u16string_view{} : address.substr(question + 1);
    std::u16string filled(html);
    for (std::u16string_view name :
         {std::u16string_view(u"founddb"), std::u16string_view(u"pagenum"), std::u16string_view(u"viewer")}) {
        const std::u16string value = StartupQueryValue(query, name);
        if (value.empty())
            continue;
        const std::u16string marker = u"{" + std::u16string(name) + u"}";
        // The search resumes behind the inserted value, so each marker is replaced once and the
        // loop always moves forward.
        for (std::size_t at = filled.find(marker); at != std::u16string::npos;
             at = filled.find(marker, at + value.size()))
            filled.replace(at, marker.size(), value);
    }
    return filled;
}
