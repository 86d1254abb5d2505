#pragma once
// The saved metadata views of the properties pane: a named, ordered list of title and field rows
// kept under the program key's "PropertiesPane\Metadata\Views", and the name of the view in use.

#include "options/GeneralOptions.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

class CPropsMetadataView {
public:
    CPropsMetadataView() = default;
    virtual ~CPropsMetadataView() = default;

    std::vector<CCustomPropertyData> m_rows;
    BOOL ShowMakerNotes = TRUE;

    /// Writes the flag, the row count and every row under the view's key; deletes nothing.
    void SaveView(const std::u16string& programKey, const std::u16string& name) const;

    /// "<program key>\PropertiesPane\Metadata\Views".
    static std::u16string ViewsRoot(const std::u16string& programKey);
    /// Reads the saved view into the object; a name not saved leaves it as it was. A damaged view
    /// loads the rows that are there: a count past the stored rows, rows with nothing stored and
    /// fields beyond the last tag are left out.
    static void LoadMetadataView(CPropsMetadataView& view, const std::u16string& programKey, const std::u16string& name);
    /// Appends the saved views' names; false when the views cannot be listed.
    static BOOL EnumMetadataViews(const std::u16string& programKey, std::vector<std::u16string>& names);
    /// TRUE when a saved view of that name exists (compared without case).
    static BOOL MetadataViewExists(const std::u16string& programKey, const std::u16string& name);
    static void DeleteMetadataView(const std::u16string& programKey, const std::u16string& name);
    /// Replaces name by the stored name of the view in use; leaves it when none is stored.
    static void GetCurrentMetadataViewName(const std::u16string& programKey, std::u16string& name);
    static void SetCurrentMetadataViewName(const std::u16string& programKey, const std::u16string& name);
};
