#pragma once
// The start-up pages' own links ("startup://...") and the page files: reading a menu link into a
// page and a panel, spotting the catalogue commands of a page, counting the pages and filling the
// menu page's markers. Pure functions over text, so any link a page holds can be read safely.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char16_t kStartupScheme[] = u"startup://";

/// Page and panel of a menu link.
struct StartupMenuLink {
    int page = 0;
    int panel = 0;
    friend bool operator==(const StartupMenuLink&, const StartupMenuLink&) = default;
};

/// What a link of a shown page asks for.
enum class StartupPageCommand { None, DatabaseConversion, CatalogFiles };

/// Whether the address is one of the pages' own links (compared without case).
bool IsStartupLink(std::u16string_view address);

/// The first path segment after the scheme: "N" is page N with the HTML panel, "N:prefsK" is page
/// N with panel K. Empty for any other address and for a segment whose numbers do not read.
std::optional<StartupMenuLink> ParseStartupMenuLink(std::u16string_view address);

/// The catalogue command a page link names ("/database_conversion/" or "/catalog_files/").
StartupPageCommand ClassifyStartupPageLink(std::u16string_view address);

/// The page on show for Back and Next: 9, 10 and 11 are the preference panels 1-3.
int PanelForPage(int page);

/// Page files "<n>.html" present from 0 upwards without a gap.
int CountStartupPages(const std::filesystem::path& folder);

/// The last page for the page count: from a View window one page fewer.
int LastStartupPage(int pageCount, bool viewer);

/// "file:///<menu path>?founddb=<0|1>&pagenum=<page>&viewer=<0|1>".
std::u16string StartupMenuAddress(const std::filesystem::path& menuFile, bool foundDatabase, int page, bool viewer);

/// The menu page with its "{founddb}", "{pagenum}" and "{viewer}" markers filled from the query of
/// its address; markers without a value in the query are left as they are.
std::u16string FillStartupMenuMarkers(std::u16string_view html, std::u16string_view address);
