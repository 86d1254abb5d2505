#pragma once
// The field pickers some option pages open. The pickers themselves come with the property editors;
// until a factory is installed the pages keep their picker buttons disabled.

#include "core/LockedSharedRef.h"

class CFileListOptions;
class QWidget;

namespace orquil::options {

class IOptionsDataManager;

class IOptionsPickerFactory {
public:
    virtual ~IOptionsPickerFactory() = default;
    /// The details view's column picker, run modally; it stores the chosen columns in the group itself.
    /// IDOK when the user confirmed.
    virtual int RunPropertyPicker(IOptionsDataManager* dataManager, LockedSharedRef<CFileListOptions> fileList,
                                  QWidget* parent) = 0;
};

/// The installed factory (not owned); null when none is.
IOptionsPickerFactory* GetOptionsPickerFactory();
void SetOptionsPickerFactory(IOptionsPickerFactory* factory);

} // namespace orquil::options
