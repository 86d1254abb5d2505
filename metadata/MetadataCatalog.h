#pragma once
// What the metadata handler and values need of the catalogue and the plug-in host: the field
// definitions behind each tag, the lookup lists that offer values, the names of keywords and
// categories, and the metadata kinds each decoder reports. The catalogue implements it; tests
// use a small in-memory one.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// A catalogue lookup-list row as the metadata side sees it: item ID, lookup-list ID, key (UTF-8,
/// the program's ANSI code page) and value text.
struct MetadataLookupItem {
    std::int64_t itemId = 0;
    std::int64_t lookupListId = 0;
    std::string key;
    std::u16string value;
};

struct FieldSetFieldIDFieldTypePair {
    std::int64_t fieldSetFieldId = 0;
    std::int32_t dataType = 0;
};
/// Client ID (equal to a metadata tag) to the catalogue field definition bound to it.
using ClientID2DBFSFMap = std::map<std::int32_t, FieldSetFieldIDFieldTypePair>;

struct ClientIDLookupListIDPair {
    std::int32_t clientId = 0;
    std::int64_t lookupListId = 0;
};

/// A catalogue field definition as the handler sees it.
struct FieldSetFieldRecord {
    std::int64_t fieldSetFieldId = 0;
    std::int32_t clientId = 0;
    std::int32_t dataType = 0;
    std::u16string columnName;
};

/// A file format and the metadata kinds its decoder reports.
struct FormatMetadataKinds {
    std::int32_t formatCode = 0;
    std::vector<GUID> kinds;
};

class CMetadataHandler;

class IMetadataCatalog {
public:
    virtual ~IMetadataCatalog() = default;

    virtual bool GetClientIDMaps(ClientID2DBFSFMap& fields, std::vector<ClientIDLookupListIDPair>& lookupLists) = 0;
    virtual bool GetFieldSetFields(std::vector<FieldSetFieldRecord>& records) = 0;
    virtual bool SetFieldClientID(std::int64_t fieldSetFieldId, std::int32_t clientId) = 0;
    virtual bool GetLookupListItems(std::int64_t lookupListId, std::vector<MetadataLookupItem>& items) = 0;
    /// Registers the program's file and asset types; may add items to the file-type list.
    virtual void RegisterFileTypes(CMetadataHandler& handler) = 0;

    virtual bool AddLookupListItem(MetadataLookupItem& item) = 0;
    /// Holds the lookup lists and file types for a run of writes, which then go to the files at
    /// its end; false where they could not be held (the writes go one by one). What a failed end
    /// leaves unwritten is read back as missing.
    virtual bool BeginListWrites() { return false; }
    virtual bool EndListWrites() { return true; }
    virtual bool DeleteLookupListItem(std::int64_t itemId) = 0;
    virtual bool GetLookupListItem(std::int64_t itemId, MetadataLookupItem& item) = 0;
    virtual bool UpdateLookupListItem(const MetadataLookupItem& item) = 0;

    /// A keyword's or category's name and parent (0 at the top level).
    virtual bool GetKeywordInfo(std::int64_t keywordId, std::u16string& name, std::int64_t& parentId) = 0;
    virtual bool GetCategoryInfo(std::int64_t categoryId, std::u16string& name, std::int64_t& parentId) = 0;

    /// Decoder formats with metadata, in plug-in order.
    virtual std::vector<FormatMetadataKinds> GetDecoderMetadataKinds() = 0;
};
