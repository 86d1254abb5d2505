#pragma once
// The metadata fields a text of the wizard names: the program's field picker over the host's
// fields, its choice as "<group:field>" tokens.

#include <optional>
#include <string>

class CDataManager;
class CMetadataHandler;
class QWidget;

namespace batchwizard {

/// The picker over the data manager's fields; on OK the chosen fields' tokens in the picker's
/// order (empty when none was checked), nothing on Cancel or without fields to show.
std::optional<std::u16string> PickMetadataTokens(CDataManager* manager, QWidget* owner);
/// The same over the given handler's fields.
std::optional<std::u16string> PickMetadataTokens(CMetadataHandler& handler, QWidget* owner);

} // namespace batchwizard
