#pragma once
// The viewer's commands that hand the picture shown to its family's Manage frame: the image and
// burn baskets, Add to Favourites, Share Online through the family's online sign-in, and the
// category shortcuts and menu, which follow the Manage frame's category commands so that a key
// means the same category in both windows.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

class CBrowser;
class CCategoryManager;
class QMenu;
class Viewer;

namespace orquil::viewer {

class ViewerCategoryKeys;

inline constexpr WORD VIEWER_EDIT_ADDTOIMAGEBASKET = 2381;
inline constexpr WORD VIEWER_EDIT_REMOVEFROMIMAGEBASKET = 2385;
inline constexpr WORD VIEWER_EDIT_ADDTOBURNBASKET = 11171;
inline constexpr WORD VIEWER_EDIT_REMOVEFROMBURNBASKET = 11173;
inline constexpr WORD VIEWER_ADD_TO_FAVORITES = 21856;
inline constexpr WORD VIEWER_FILE_SHAREONLINE = 22214;
inline constexpr WORD kFirstViewerCategoryCommand = 8000;
inline constexpr WORD kLastViewerCategoryCommand = 9500;
inline constexpr WORD VIEWER_UNCATEGORIZE = 9501;
inline constexpr WORD VIEWER_NEW_CATEGORY = 9502;

class ViewerBaskets {
public:
    /// familyBrowser answers the Manage frame of the viewer's window family, null for none.
    ViewerBaskets(Viewer& viewer, std::function<CBrowser*()> familyBrowser);
    ~ViewerBaskets();

    bool OnCommand(WORD command);
    bool GetCommandState(WORD command, bool& enabled, bool& checked);
    /// The basket items and the category submenu of the context menu.
    void AddMenuItems(QMenu& menu);

    /// Turns the category on or off for the picture shown; false when nothing changed.
    bool ToggleCategory(std::int64_t category);
    /// Takes the picture shown out of every category.
    bool Uncategorize();
    /// Whether the picture shown carries the category.
    bool HasCategory(std::int64_t category);

    /// Asks the favourite's name and makes it; false when none was made.
    bool AddToFavorites();

private:
    /// The Manage frame's category commands, numbered as its category menu numbers them.
    std::map<UINT, std::int64_t> CategoryCommands(CBrowser& browser);
    static void EnsureCategoryTree(CBrowser& browser);
    CCategoryManager* Categories();
    /// The categories the picture shown carries.
    std::set<std::int64_t> AssignedCategories();
    /// The picture shown when the catalogue can hold its categories.
    DirEntryRefCountPtr CategoryEntry();
    void AfterCategoryChange(const DirEntryRefCountPtr& entry);

    Viewer& m_viewer;
    std::function<CBrowser*()> m_familyBrowser;
    std::unique_ptr<ViewerCategoryKeys> m_keys;
};

} // namespace orquil::viewer
