#pragma once
// What the import-time pane does to a set of file records that are not catalogued yet: the
// values all of them share (and the fields on which they differ), the categories all or some of
// them hold, assigning a category, committing an edited value, and filling the records from a
// metadata preset or a stored set-metadata template. Nothing here reaches the catalogue; the
// import run writes the records once the files are in.

#include "import/CImportFileMetadata.h"
#include "import/ImportPresets.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CDataManager;
class CMetadataHandler;

namespace orquil::importdialog {

using OfflineRecords = std::vector<CImportFileMetadata*>;

/// The values every record holds alike, and the fields on which the records differ.
struct OfflineCommonValues {
    std::vector<CImportFileMetadata::Value> values;
    std::set<std::int32_t> mixed;
};

/// A field counts as common only when every record holds an equal value of it; list texts
/// compare as sets of words ("x, y" equals "y; x").
OfflineCommonValues FindCommonValues(const OfflineRecords& records);

/// A category held by some records: how many hold it, partial when not all of them.
struct OfflineCategoryState {
    std::int64_t id = 0;
    int count = 0;
    bool partial = false;
};

/// In the order the records list them (the first record's first).
std::vector<OfflineCategoryState> FindCategoryStates(const OfflineRecords& records);

/// Every record loses the category; assign puts it back at the end of every record's list.
void AssignCategory(const OfflineRecords& records, std::int64_t id, bool assign);

/// An edited value into every record: the value alone when it shows a text, else with the row's
/// typed text, and the field goes when both are empty.
void CommitOfflineValue(const OfflineRecords& records, std::int32_t tag, const MetadataValue& value,
                        const std::u16string& typedText);

/// Replaces every record's values by the preset's (the categories stay); lookup values carry
/// their catalogue item's text. Without a data manager only the preset's texts are taken, as
/// typed values.
void ApplyOrganizePreset(const OfflineRecords& records, const ImportOrganizePreset& preset, CDataManager* data);

/// The value of a single lookup field holding the catalogue item (with its text when the
/// catalogue has it).
MetadataValue LookupValue(const MetadataField* field, std::int64_t itemId, CDataManager* data);

/// Moves the field tokens of text (a group name, a colon and a field name in angle brackets that
/// name a known field, as in "<IPTC:City>") into the answer, joined with ", "; the text keeps the
/// rest with its separators tidied.
std::u16string SplitFieldTokens(std::u16string& text, CMetadataHandler* handler);

/// The fields of a set-metadata template, in their reading order.
struct MetadataTemplateField {
    std::int32_t tag;
    const char16_t* valueName;
};
extern const MetadataTemplateField kMetadataTemplateFields[44];

/// Reads the template key (root, path) into a preset: dates (enabled only), lookup fields by
/// the catalogue item of their text, texts; "*" and empty values leave a field alone. Without a
/// data manager every field is taken as text and dates and lookups are left out.
ImportOrganizePreset ReadMetadataTemplate(HKEY root, const std::u16string& path, CDataManager* data);

} // namespace orquil::importdialog
