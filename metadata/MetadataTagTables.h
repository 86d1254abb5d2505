#pragma once
// The tables that tie metadata tags to native tags: EXIF and GPS tags, media codes, IPTC keys,
// the program's own XMP item tags and the names of decoded maker-note fields. They define the
// fields and groups of tags 50 to 519 when the handler builds, and answer which tag holds a
// native tag for the writer and the importers.

#include "metadata/CMetadataHandler.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

/// One row: slot, native tag (or, in maker-note tables, the name ID), show when empty,
/// read-only, display-name ID, group, write type hint (2 ASCII, 4 LONG, 0 otherwise).
struct TagTableRow {
    std::int32_t slot;
    std::int32_t nativeTag;
    std::int32_t showWhenEmpty;
    std::int32_t readOnly;
    std::int32_t nameId;
    std::int32_t group;
    std::int32_t writeType;
};

struct TagIndexEntry {
    std::int32_t row;
    std::uint32_t tag;
};

enum TagTableKind : int { kTagKindExif = 0, kTagKindMedia = 1, kTagKindIptc = 2, kTagKindProgram = 3 };

class MetadataTagTables {
public:
    MetadataTagTables();

    /// Makes groups 4 to 29 and the fields of tags 50 to 519, taking numbers from counter.
    void InitMetadataFields(std::array<CMetadataHandler::FieldGroup, CMetadataHandler::kGroupCount>& groups,
                            std::array<CMetadataHandler::TagSlot, kMetadataTagCount>& slots, std::int32_t& counter);
    void SortTagIndexes();
    const TagTableRow* FindTagRow(int kind, std::uint32_t tag) const;
    int FindSlotForTag(int kind, std::uint32_t tag, std::int32_t& slot) const;
    /// Groups 13 to 23: the slot whose loaded display name equals name exactly.
    int FindMakerNoteSlot(int group, std::u16string_view name, std::int32_t& slot) const;

    static const std::vector<TagTableRow>& Rows(int kind);

private:
    std::array<std::vector<TagIndexEntry>, 4> m_indexes;
};
