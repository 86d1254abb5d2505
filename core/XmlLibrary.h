#pragma once
// Where the programs find the XML library (core/XmlDocument.h), opened on its first use.

#include "core/XmlDocument.h"

#include <string>

namespace orquil::xml {

/// The library's module, opened on the first call and kept; null when it cannot be opened, with
/// the reason (naming the file) in error. A failed open is tried again on the next call.
IXmlLibrary* OpenXmlLibrary(std::u16string& error);

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetXmlLibraryModule(std::u16string path);

} // namespace orquil::xml
