#pragma once
// The base of every editor of a multi-valued metadata field: it keeps the field's lookup list in
// memory, turns typed text into value ids (creating lookup values or keywords that are missing),
// works out each entry's new value and writes it. No window, no thread: every call runs on the
// caller's (user-interface) thread and reaches the catalogue synchronously.

#include "filemodel/CDirRefTable.h"
#include "metadata/MetadataCatalog.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataIDTextBuilder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDataManager;
class CKeywordManager;
class IBrowser;
class MetadataValue;

/// One value chosen for assignment: a lookup-item or keyword id (0 unknown) and whether it was
/// shown as mixed (present on only some of the selected entries).
struct AssignedMultiValue {
    std::int64_t id = 0;
    std::int32_t partial = 0;
    friend bool operator==(const AssignedMultiValue&, const AssignedMultiValue&) = default;
};

using AssignedMultiValues = std::vector<AssignedMultiValue>;
using MetadataStringList = std::vector<MetadataLookupItem>;

inline constexpr METADATA_TAG kKeywordsTag = 22;
/// Fields written into the files themselves (EXIF, IPTC and later groups): after a write the entry's
/// catalogue record is finished from the file.
inline bool IsEmbeddedMetadataField(METADATA_TAG tag) { return (tag >= 50 && tag <= 171) || tag > 195; }
/// Each level of a typed keyword path is cut to this many characters.
inline constexpr int kKeywordLevelLimit = 125;
/// The most levels a typed keyword path may have ("a<b<..."); deeper paths make no keyword.
inline constexpr int kKeywordDepthLimit = 64;

class CMultiValueOwner {
public:
    explicit CMultiValueOwner(METADATA_TAG tag) : m_tag(tag) {}
    virtual ~CMultiValueOwner() = default;

    /// True when no catalogued asset uses the lookup value in this field. The catalogue offers no
    /// count of the assets using a value, so only id 0 is known to be unused: nothing is ever
    /// deleted on a guess.
    virtual bool IsLookupValueUnused(CDataManager* data, std::int64_t valueId);

    METADATA_TAG GetTag() const { return m_tag; }

    /// Replaces the values by the catalogue's current list, sorted without case. False (owner
    /// empty) when the list cannot be read; nothing happens without a data manager.
    bool ReloadLookupList(CDataManager* data);
    /// Whether the last reload read the list (true before the first one).
    bool IsLookupListReadable() const { return m_listReadable; }

    /// Creates the value in the catalogue and reloads; the new id, 0 when refused or without data.
    std::int64_t AddLookupValue(std::u16string_view text, CDataManager* data);
    int RenameLookupValue(std::int64_t valueId, std::u16string_view text, CDataManager* data);
    bool DeleteLookupValue(std::int64_t valueId, CDataManager* data);

    int GetValueCount() const { return static_cast<int>(m_values.size()); }
    std::int64_t GetValueID(int index) const { return m_values[static_cast<std::size_t>(index)].itemId; }
    const std::u16string& GetValueText(int index) const { return m_values[static_cast<std::size_t>(index)].value; }
    const MetadataStringList& GetValues() const { return m_values; }

    /// Splits typed text at the separators into value ids, creating unknown values when a data
    /// manager is given (the list is read first when it was not yet). When the lookup list cannot
    /// be read the text is refused with string 870, nothing added and nothing created: every value
    /// would otherwise be created again as a duplicate.
    bool TokenizeValues(std::u16string_view text, const std::vector<std::u16string>* mixedTexts,
                        AssignedMultiValues& out, CDataManager* data, std::u16string_view separators = u",;");
    /// Typed keywords name the keyword first and then its parents, joined by "<"; missing levels
    /// are created. False when no keyword manager is at hand.
    bool TokenizeKeywords(std::u16string_view text, const std::vector<std::int64_t>* mixedIds,
                          AssignedMultiValues& out, CDataManager* data, std::u16string_view separators = u",;",
                          CKeywordManager* keywords = nullptr);

    /// One record copy per assigned id, in order; an id not loaded gives an empty record.
    void GetAssignedRecords(const AssignedMultiValues& assigned, MetadataStringList& out) const;
    /// As GetAssignedRecords, but nothing with the multi flag unless exactly one entry is given.
    void GetRecordsForIDs(const CDirRefTable& entries, bool multi, const AssignedMultiValues& ids,
                          MetadataStringList& out) const;
    static std::vector<MetadataIDEntry> MakeKeywordPairs(const AssignedMultiValues& ids);

    /// The entry's new value: the assigned values, a partial one only where the entry has it
    /// already (with the mixed flag). Non-zero on success.
    int BuildValueForEntry(bool mixed, const DirEntryRefCountPtr& entry, const AssignedMultiValues& assigned,
                           IBrowser* frame, MetadataValue& out) const;
    int BuildKeywordValueForEntry(bool mixed, const DirEntryRefCountPtr& entry, const AssignedMultiValues& assigned,
                                  IBrowser* frame, MetadataValue& out) const;
    /// Writes the values to the entries with the frame's folder watching suspended.
    void ApplyToEntries(bool mixed, const CDirRefTable& entries, const AssignedMultiValues& assigned, IBrowser* frame);

    /// Shows string 870 with the field's display name.
    void ReportWriteFailure(CDataManager* data) const;

private:
    static std::vector<std::u16string> SplitAtSeparators(std::u16string_view text, std::u16string_view separators);
    bool BuildEntryValue(bool mixed, const DirEntryRefCountPtr& entry, const AssignedMultiValues& assigned,
                         CDataManager* data, MetadataValue& out) const;

    MetadataStringList m_values;
    METADATA_TAG m_tag;
    bool m_listLoaded = false;
    bool m_listReadable = true;
};
