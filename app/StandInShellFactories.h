#pragma once
// Stand-ins for three shared objects that exist before start-up, until their subsystems land:
// the element factory of the task-pane states reader, the element factory of the catalogue
// exchange reader, and the colour label names. Each is built empty and found so by its owner.

#include "catalog/exchange/CXMLZELDatabase.h"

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

/// Colour labels 1 to 5 and their user names; built with the names not yet loaded.
class CColorLabelMapper {
public:
    void LoadNames(const std::array<std::u16string, 5>& names);
    bool AreNamesLoaded() const { return m_loaded; }
    /// 1 to 5 for a label's name (ignoring case), 0 for an empty name, -1 for any other.
    int GetLabelIndex(std::u16string_view name) const;
    /// The name of label 1 to 5; empty for any other index or before the names are loaded.
    std::u16string GetLabelName(int index) const;

private:
    std::array<std::u16string, 5> m_names;
    bool m_loaded = false;
};

OrquilStatesFactory& GetOrquilStatesFactory();
ZELXMLDBFactory& GetZELXMLDBFactory();
CColorLabelMapper& GetColorLabelMapper();
