/*
 * Runs the modal field picker over a handler's metadata fields and turns the checked ones into
 * token text; the version taking a data manager only finds the handler and passes it on.
 */
#include "batch/wizard/BatchFieldPicker.h"

#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <vector>

namespace batchwizard {

std::optional<std::u16string> PickMetadataTokens(CDataManager* manager, QWidget* owner)
{
    CMetadataHandler* handler = manager != nullptr ? manager->GetMetadataHandler() : nullptr;
    if (handler == nullptr)
        return std::nullopt;
    return PickMetadataTokens(*handler, owner);
}

std::optional<std::u16string> PickMetadataTokens(CMetadataHandler& handler, QWidget* owner)
{
    CMultiplePropertyPickerDialog picker(&handler, owner, 0, 0, false);
    if (picker.DoModal() != IDOK)
        return std::nullopt;
    // Groups and tags are read while the picker still exists; the tags are copied into the plain
    // list the join takes.
    const std::vector<int> tags(picker.GetTags().begin(), picker.GetTags().end());
    return JoinMetadataDisplayPairs(handler, picker.GetGroups(), tags);
}

} // namespace batchwizard
