/*
 * Wraps the tiles dialog in a callback for the option pages, so the metadata handler is looked up
 * at each opening and not at installation.
 */
#include "shell/options/TilesPickerInstall.h"

#include "shell/options/OptionsFieldPickers.h"
#include "browser/CTilesPickerDialog.h"

#include <utility>

namespace orquil::browser {

void InstallTilesFieldPicker(MetadataHandlerSource source)
{
    // The pickers are stored as one set, so the current set is read first and only its tiles
    // member changes.
    orquil::options::OptionsFieldPickers pickers = orquil::options::GetOptionsFieldPickers();
    pickers.tiles = nullptr;
    if (source) {
        pickers.tiles = [source = std::move(source)](int mode, void*, LockedSharedRef<CFileListOptions> fileList,
                                                     QWidget* parent) {
            return RunTilesPickerDialog(source(), std::move(fileList), parent, mode);
        };
    }
    orquil::options::SetOptionsFieldPickers(std::move(pickers));
}

} // namespace orquil::browser
