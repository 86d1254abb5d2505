#pragma once
// The field pickers the option pages open. They belong to the file list and the property editors,
// above this library, so the program installs them here once; a page whose picker is not installed
// keeps its button disabled. Tests script them the same way.

#include "core/LockedSharedRef.h"
#include "metadata/MetadataField.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <vector>

class CFileListOptions;
class CGenericOptions;
class QWidget;

namespace orquil::options {

class IOptionsDataManager;

/// The tiles picker's mode for the fields of info tips (0 and 1 are the thumbnail and tile lines).
inline constexpr int kTilesPickerInfoTipMode = 2;

struct OptionsFieldPickers {
    /// The file list's field picker: mode 0 the lines under thumbnails, 1 the tile lines, 2 the
    /// info tips. It stores the choice in the group itself; IDOK when it did.
    std::function<INT_PTR(int mode, void* host, LockedSharedRef<CFileListOptions> fileList, QWidget* parent)> tiles;
    /// The generic field picker over a list of metadata tags (edited in place on IDOK).
    std::function<INT_PTR(void* host, std::vector<METADATA_TAG>& tags, QWidget* parent,
                          const std::vector<METADATA_TAG>& defaults, int mode)>
        generic;
    /// The properties pane's field picker; stores the chosen fields in the group itself.
    std::function<INT_PTR(void* host, LockedSharedRef<CGenericOptions> generic, QWidget* parent)> propertyPane;
    /// The details view's column picker; stores the chosen columns in the group itself, IDOK when
    /// the user confirmed.
    std::function<INT_PTR(IOptionsDataManager* dataManager, LockedSharedRef<CFileListOptions> fileList,
                          QWidget* parent)>
        columns;
};

/// Replaces the installed pickers (an empty set removes them).
void SetOptionsFieldPickers(OptionsFieldPickers pickers);
const OptionsFieldPickers& GetOptionsFieldPickers();

} // namespace orquil::options
