#pragma once
// The rename box: one edit field with the current name, OK enabled only once the name changed,
// and the new name checked before the box closes.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

class QDialog;
class QWidget;

/// The name, changed in place when the box ends with OK; with selectBaseName the name is
/// selected up to its last dot.
struct RenameFileRecord {
    std::u16string* name = nullptr;
    std::int32_t selectBaseName = 0;
};

/// What the box does, installed on the loaded template (parameter: the record's address).
void RenameFileDialogProc(QDialog* dialog, LPARAM record);
/// IDOK with the new name in the record, 0 when cancelled, -1 when the template is missing.
INT_PTR RunRenameFileDialog(QWidget* owner, RenameFileRecord& record);
