/*
 * Answers the catalogue interface from public containers that a test fills before it builds a
 * handler or value. Reads copy out of the containers and writes go back into them, so a second
 * handler on the same object sees what the first one stored. Two switches, a refusal flag and a
 * callback, let a test steer additions and file type registration. Keywords and categories share
 * one lookup that reports parent 0 for roots.
 */
#pragma once
// An in-memory catalogue for the metadata handler and values: field definitions, lookup lists,
// keyword and category names and the decoders' metadata kinds.

#include "metadata/CMetadataHandler.h"

#include <functional>
#include <map>

class FakeMetadataCatalog : public IMetadataCatalog {
public:
    // Maps a tag to the ID of its field-set field and its type. Tags left out are unbound.
    ClientID2DBFSFMap clientIds;
    std::vector<ClientIDLookupListIDPair> lookupPairs;
    std::vector<FieldSetFieldRecord> fieldSetFields;
    // Keyed by list ID. An empty list must still be entered here, because a missing key makes the
    // read fail.
    std::map<std::int64_t, std::vector<MetadataLookupItem>> lookupLists;
    std::map<std::int64_t, std::u16string> keywords;
    std::map<std::int64_t, std::u16string> categories;
    // Child ID to parent ID, and roots have no entry. The map is not checked, so a test can enter
    // rings.
    std::map<std::int64_t, std::int64_t> keywordParents;
    std::map<std::int64_t, std::int64_t> categoryParents;
    std::vector<FormatMetadataKinds> decoderKinds;
    // Keeps the writes in call order, even those for IDs that match no record.
    std::vector<std::pair<std::int64_t, std::int32_t>> clientIdWrites;
    // Starts well above the small item IDs that tests enter by hand, so added items do not collide
    // with them.
    std::int64_t nextItemId = 1000;
    bool refuseAdds = false;
    // Lets a test change the lists at the moment the handler asks for registration.
    std::function<void(CMetadataHandler&)> onRegisterFileTypes;

    /// Binds a tag to a field definition of the given type (field-set field ID = 1000 + tag).
    void Bind(std::int32_t tag, std::int32_t type) { clientIds[tag] = {1000 + tag, type}; }

    bool GetClientIDMaps(ClientID2DBFSFMap& fields, std::vector<ClientIDLookupListIDPair>& pairs) override
    {
        fields = clientIds;
        pairs = lookupPairs;
        return true;
    }
    bool GetFieldSetFields(std::vector<FieldSetFieldRecord>& records) override
    {
        records = fieldSetFields;
        return true;
    }
    bool SetFieldClientID(std::int64_t id, std::int32_t clientId) override
    {
        clientIdWrites.emplace_back(id, clientId);
        // The record changes too, so a later GetFieldSetFields returns the new tag.
        for (auto& record : fieldSetFields)
            if (record.fieldSetFieldId == id)
                record.clientId = clientId;
        return true;
    }
    bool GetLookupListItems(std::int64_t id, std::vector<MetadataLookupItem>& items) override
    {
        auto it = lookupLists.find(id);
        // Failure leaves the caller's items untouched, while a known but empty list is a success.
        if (it == lookupLists.end())
            return false;
        items = it->second;
        return true;
    }
    void RegisterFileTypes(CMetadataHandler& handler) override
    {
        // Calling an empty std::function throws, so the callback is optional only through this
        // test.
        if (onRegisterFileTypes)
            onRegisterFileTypes(handler);
    }
    bool AddLookupListItem(MetadataLookupItem& item) override
    {
        if (refuseAdds)
            return false;
        // The ID is set before the copy is stored, so the caller's item and the stored one agree.
        // The index below creates the list if the ID is new.
        item.itemId = nextItemId++;
        lookupLists[item.lookupListId].push_back(item);
        return true;
    }
    // Reports success and leaves the lists as they are.
    bool DeleteLookupListItem(std::int64_t) override { return true; }
    bool GetLookupListItem(std::int64_t itemId, MetadataLookupItem& item) override
    {
        // Item IDs are looked for across the lists, and the first match in list ID order wins.
        for (auto& [id, items] : lookupLists)
            for (auto& candidate : items)
                if (candidate.itemId == itemId) {
                    item = candidate;
                    return true;
                }
        return false;
    }
    bool UpdateLookupListItem(const MetadataLookupItem& item) override
    {
        // Replaces the item where it stands, so it keeps its list and position. An unknown ID
        // changes nothing and still returns true.
        for (auto& [id, items] : lookupLists)
            for (auto& candidate : items)
                if (candidate.itemId == item.itemId)
                    candidate = item;
        return true;
    }
    bool GetKeywordInfo(std::int64_t id, std::u16string& name, std::int64_t& parent) override
    {
        return Lookup(keywords, keywordParents, id, name, parent);
    }
    bool GetCategoryInfo(std::int64_t id, std::u16string& name, std::int64_t& parent) override
    {
        return Lookup(categories, categoryParents, id, name, parent);
    }
    std::vector<FormatMetadataKinds> GetDecoderMetadataKinds() override { return decoderKinds; }

private:
    static bool Lookup(const std::map<std::int64_t, std::u16string>& names,
                       const std::map<std::int64_t, std::int64_t>& parents, std::int64_t id, std::u16string& name,
                       std::int64_t& parent)
    {
        auto it = names.find(id);
        if (it == names.end())
            return false;
        name = it->second;
        auto up = parents.find(id);
        // A missing parent entry becomes 0, which ends a walk towards the root.
        parent = up == parents.end() ? 0 : up->second;
        return true;
    }
};
