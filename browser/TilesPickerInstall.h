#pragma once
// Hands the program's tiles field picker to the option pages that open it.

#include "app/options/ui/OptionsPageServices.h"

#include <functional>

class CMetadataHandler;

namespace orquil::browser {

/// Where the picker finds the metadata fields when it opens (null or unbuilt: it does not open).
using MetadataHandlerSource = std::function<CMetadataHandler*()>;

/// The option pages' tiles picker: runs CTilesPickerDialog over the frame's file-list group.
class CTilesPickerFactory : public orquil::options::ITilesPickerFactory {
public:
    explicit CTilesPickerFactory(MetadataHandlerSource source) : m_source(std::move(source)) {}
    INT_PTR RunTilesPicker(orquil::options::IOptionsDataManager* dataManager, COptions* options, QWidget* parent,
                           int mode) override;
    INT_PTR Run(LockedSharedRef<CFileListOptions> fileList, QWidget* parent, int mode);

private:
    MetadataHandlerSource m_source;
};

/// Installs one picker for every option page that opens it (the thumbnail page's lines and the
/// file list page's info tips), keeping the other installed pickers; an empty source removes it.
void InstallTilesFieldPicker(MetadataHandlerSource source);

} // namespace orquil::browser
