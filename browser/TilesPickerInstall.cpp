/*
 * Keeps the program's one tiles picker alive and registers it in two places: as the factory of the
 * option pages and as the tiles entry of the field pickers. Both routes end in
 * CTilesPickerFactory::Run, which asks the source for the metadata handler each time the dialog is
 * opened.
 */
#include "browser/TilesPickerInstall.h"

#include "app/options/COptions.h"
#include "app/options/ui/OptionsFieldPickers.h"
#include "browser/CTilesPickerDialog.h"

#include <memory>
#include <utility>

namespace orquil::browser {

namespace {

std::unique_ptr<CTilesPickerFactory>& InstalledTilesPicker()
{
    static std::unique_ptr<CTilesPickerFactory> factory;
    return factory;
}

} // namespace

INT_PTR CTilesPickerFactory::Run(LockedSharedRef<CFileListOptions> fileList, QWidget* parent, int mode)
{
    return RunTilesPickerDialog(m_source ? m_source() : nullptr, std::move(fileList), parent, mode);
}

INT_PTR CTilesPickerFactory::RunTilesPicker(orquil::options::IOptionsDataManager*, COptions* options,
                                            QWidget* parent, int mode)
{
    // Without options there is no file-list group to edit, so the answer is the same as a cancel.
    if (!options)
        return IDCANCEL;
    return Run(options->GetFileListOptions(), parent, mode);
}

void InstallTilesFieldPicker(MetadataHandlerSource source)
{
    orquil::options::OptionsFieldPickers pickers = orquil::options::GetOptionsFieldPickers();
    auto& installed = InstalledTilesPicker();
    // Unregistered before the old factory is destroyed below, so the option pages keep no pointer
    // to it.
    orquil::options::SetTilesPickerFactory(nullptr);
    if (source) {
        installed = std::make_unique<CTilesPickerFactory>(std::move(source));
        CTilesPickerFactory* factory = installed.get();
        // The lambda holds a plain pointer; the factory's owner is the static in
        // InstalledTilesPicker.
        pickers.tiles = [factory](int mode, void*, LockedSharedRef<CFileListOptions> fileList, QWidget* parent) {
            return factory->Run(std::move(fileList), parent, mode);
        };
        orquil::options::SetTilesPickerFactory(factory);
    } else {
        pickers.tiles = nullptr;
        installed.reset();
    }
    orquil::options::SetOptionsFieldPickers(std::move(pickers));
}

} // namespace orquil::browser
