#pragma once
// Stand-ins for three shared objects that exist before start-up, until their subsystems land:
// the element factory of the task-pane states reader, the element factory of the catalogue
// exchange reader. The colour label names live with the status bar that shows them. Each is built empty and found so by its owner.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "ui/bars/CColorLabelMapper.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

/// Element factory of the task-pane states reader (stand-in: it knows no elements yet).
class OrquilStatesFactory {
public:
    /// Null for every element name until the states reader lands.
    std::unique_ptr<CXMLElement> CreateElement(std::u16string_view name) const;
};

/// Element factory of the catalogue exchange reader: one object per element of the document.
class ZELXMLDBFactory {
public:
    /// "Keyword", "Category", "FolderRoot" and "Asset"; null for any other name.
    std::unique_ptr<CXMLElement> CreateElement(std::u16string_view name) const;
};


OrquilStatesFactory& GetOrquilStatesFactory();
ZELXMLDBFactory& GetZELXMLDBFactory();
