#pragma once
// The texts of a keyword or category value: keyword paths, category paths and the category XML.
// A value makes its builder on first use and keeps it.

#include "metadata/MetadataCatalog.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// One keyword or category of an item: its catalogue ID and an extra word (the assignment state).
struct MetadataIDEntry {
    std::int64_t id = 0;
    std::int32_t extra = 0;
};

class IMetadataIDTextBuilder {
public:
    virtual ~IMetadataIDTextBuilder() = default;
    /// Adds the entries; false when one cannot be read (those added so far stay).
    virtual bool AddEntries(std::span<const MetadataIDEntry> entries) = 0;
    virtual bool GetPathList(std::vector<std::u16string>& paths) = 0;
    virtual bool GetPathText(std::u16string& text) = 0;
    virtual bool WriteXml(std::u16string& text) = 0;
};

/// The builder of tag 22 (keyword paths) or tag 23 (category paths and XML); null when the
/// catalogue cannot give the trees.
std::unique_ptr<IMetadataIDTextBuilder> MakeMetadataIDTextBuilder(int tag, IMetadataCatalog* catalog);
