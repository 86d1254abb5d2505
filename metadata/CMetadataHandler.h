#pragma once
// One field per metadata tag, arranged in 30 field groups, bound to the catalogue's field
// definitions and lookup lists. Built once under the data manager's lock, read without locks.

#include "metadata/MetadataField.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MetadataTagTables;

class CMetadataHandler {
public:
    static constexpr int kGroupCount = 30;

    struct TagSlot {
        std::int32_t group = -1;
        std::int64_t fieldSetFieldId = 0;
        std::unique_ptr<MetadataField> field;
    };

    struct FieldGroup {
        std::vector<METADATA_TAG> tags;
        std::uint32_t iconId = 0;
        std::int32_t id = 0;
        std::u16string name;
        std::uint32_t nameId = 0;
        std::int32_t parent = -1;
        std::vector<std::int32_t> children;
    };

    /// A field offered to the file list: tag, group, display order (columns) or 1 (tiles).
    struct FieldCandidate {
        std::int32_t tag = 0;
        std::int32_t group = 0;
        std::int32_t third = 0;
        friend bool operator==(const FieldCandidate&, const FieldCandidate&) = default;
    };

    explicit CMetadataHandler(IMetadataCatalog* catalog);
    ~CMetadataHandler();
    CMetadataHandler(const CMetadataHandler&) = delete;
    CMetadataHandler& operator=(const CMetadataHandler&) = delete;

    void Build();
    bool IsBuilt() const { return m_built; }

    MetadataField* GetField(METADATA_TAG tag) const;
    std::int32_t GetFieldType(METADATA_TAG tag) const;
    void GetFieldName(METADATA_TAG tag, std::u16string& name) const;
    std::int32_t GetFieldAlignment(METADATA_TAG tag) const;
    int GetSlotKey(METADATA_TAG tag, std::int64_t& id) const;
    int GetFieldDBID(METADATA_TAG tag, std::int64_t& id) const;
    const std::array<TagSlot, kMetadataTagCount>& GetTagSlots() const { return m_slots; }
    const std::array<FieldGroup, kGroupCount>& GetFieldGroups() const { return m_groups; }
    const TagSlot& GetTagSlot(METADATA_TAG tag) const { return m_slots.at(static_cast<std::size_t>(tag)); }
    void GetGroupName(int group, std::u16string& name) const;
    bool GetTagFromFieldSetFieldID(std::int64_t fieldSetFieldId, METADATA_TAG& tag) const;
    METADATA_TAG FindTagByName(std::u16string_view groupName, std::u16string_view fieldName);
    bool GetSupportedMetadataKinds(std::int32_t formatCode, const std::vector<GUID>*& kinds) const;
    bool SupportsMetadataKind(std::int32_t formatCode, const GUID& kind) const;
    bool FindFileTypeItemByID(std::int64_t itemId, MetadataLookupItem& item) const;
    bool FindFileTypeItemByKey(std::int32_t key, MetadataLookupItem& item) const;
    bool AddLookupListItem(METADATA_TAG tag, std::u16string_view text, MetadataLookupItem* item);
    bool DeleteLookupListItem(std::int64_t itemId);
    int SetLookupListItemValue(std::int64_t itemId, std::u16string_view text);
    MetadataTagTables& GetMetadataLibWrapper() { return *m_tables; }

    static bool IsExifTag(int tag) { return (tag >= 50 && tag <= 171) || (tag >= 196 && tag <= 481); }
    static bool IsIptcTag(int tag) { return tag >= 482 && tag <= 519; }
    static bool IsCatalogueTag(int tag) { return tag >= 17 && tag <= 39; }
    static bool IsDerivedTag(int tag) { return (tag >= 4 && tag <= 7) || tag == 9 || (tag >= 46 && tag <= 49); }
    static bool IsFileSystemTag(int tag) { return tag == 4 || tag == 8 || (tag >= 10 && tag <= 14); }
    static bool IsFileTextTag(int tag) { return tag == 7 || tag == 9; }
    static bool IsExifGroup(int group) { return group == 4 || (group >= 6 && group <= 23); }
    static bool IsMakerNoteGroup(int group) { return group >= 13 && group <= 23; }
    static bool IsIptcSubGroup(int group) { return group >= 25 && group <= 29; }

    static bool GetDerivedFieldSources(METADATA_TAG tag, std::vector<METADATA_TAG>& sources);
    static METADATA_TAG MapMakerNoteTag(METADATA_TAG tag);

    void AddColumnCandidates(std::vector<FieldCandidate>& list) const;
    void AddFirstTileLayoutCandidates(std::vector<FieldCandidate>& list) const;
    void AddSecondTileLayoutCandidates(std::vector<FieldCandidate>& list) const;
    void AddThirdTileLayoutCandidates(std::vector<FieldCandidate>& list) const;

    IMetadataCatalog* GetCatalog() const { return m_catalog; }

    /// Stores a group's id, name (loaded from its string) and icon, and its parent.
    static void SetUpGroup(FieldGroup& group, std::int32_t id, std::uint32_t nameId, std::uint32_t iconId, int parent);

private:
    struct TagDisplayNameInfo {
        METADATA_TAG tag;
        std::u16string fieldName;
        std::u16string groupName;
        /// The group above the field's own, when it has one (EXIF above its Camera, Exposure...).
        std::u16string parentGroupName;
    };

    void BuildOwnFields(std::int32_t& counter);

    void BindCatalogFields();
    /// The fields whose lists took codes.
    std::vector<MetadataField*> AddFixedChoices();
    void LoadSupportedMetadataKinds();
    void AddCandidates(std::vector<FieldCandidate>& list, std::uint32_t flag, bool displayOrder) const;
    const MetadataField* FileTypeField() const;

    std::vector<TagDisplayNameInfo> m_displayNames;
    IMetadataCatalog* m_catalog;
    bool m_built = false;
    std::unique_ptr<MetadataTagTables> m_tables;
    std::array<TagSlot, kMetadataTagCount> m_slots;
    std::array<FieldGroup, kGroupCount> m_groups;
    std::map<std::int32_t, std::vector<GUID>> m_supportedKinds;
    std::map<std::int64_t, METADATA_TAG> m_fieldSetFieldMap;
};
