/*
 * Decides which metadata tags and groups a view may hold and builds the rows for two kinds of
 * view. The default view is appended from a fixed table, with a title row before each section. The
 * all-fields view walks the handler's group tree recursively, gathers the rows that pass the tag
 * checks, and then puts them into the canonical order. A newly accepted tag therefore has to be in
 * that order list as well, or the all-fields view drops it.
 */
#include "properties/MetadataViewFields.h"

#include "core/CFeatureTable.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>

namespace {

constexpr int kCatalogueTitleString = 17063;
constexpr int kExifTitleString = 17204;
constexpr int kIptcTitleString = 17206;
constexpr int kCaptionsFeature = 3;

bool IsExcludedViewField(METADATA_TAG tag)
{
    if (tag == 28)
        return !IsFeatureEnabled(kCaptionsFeature);
    return tag == 16 || tag == 25 || tag == 29 || tag == 30 || (tag >= 33 && tag <= 39);
}

void CollectMetadataViewFields(const CMetadataHandler& handler, int group, std::vector<CCustomPropertyData>& rows,
                               int depth)
{
    const auto& groups = handler.GetFieldGroups();
    // The depth limit ends the recursion should the child links form a cycle, since a chain
    // without repeats cannot be longer than the number of groups.
    if (group < 0 || group >= CMetadataHandler::kGroupCount || depth > CMetadataHandler::kGroupCount)
        return;
    const CMetadataHandler::FieldGroup& record = groups[static_cast<std::size_t>(group)];
    for (const METADATA_TAG tag : record.tags) {
        // The range test comes first because the tag is then used to look up its slot; a tag whose
        // slot has no field gives no row.
        if (tag < 0 || tag >= kMetadataTagCount || !IsMetadataViewTag(tag) || IsExcludedViewField(tag) ||
            !handler.GetTagSlot(tag).field)
            continue;
        CCustomPropertyData row;
        row.Tag = tag;
        // The row stores the parent of the group being walked, not that group itself, and a
        // negative parent becomes 0.
        row.Group = std::max(record.parent, 0);
        rows.push_back(row);
    }
    // A rejected child is skipped with everything below it; the group the walk starts from is not
    // tested this way.
    for (const std::int32_t child : record.children)
        if (IsMetadataViewGroup(child))
            CollectMetadataViewFields(handler, child, rows, depth + 1);
}

} // namespace

bool IsMetadataViewTag(METADATA_TAG tag)
{
    // The bounds are inclusive except the last: 96 and 99 pass, while 97, 98 and 108 fall into
    // gaps.
    return (tag >= 17 && tag <= 20) || tag == 22 || tag == 31 || (tag >= 53 && tag <= 96) ||
           (tag >= 99 && tag <= 107) || (tag >= 109 && tag <= 171) || tag == 480 || tag == 481 ||
           (tag >= 482 && tag < kMetadataTagCount);
}

bool IsMetadataViewGroup(int group)
{
    return group == 2 || group == 4 || (group >= 6 && group <= 12) || (group >= 24 && group <= 29);
}

const std::vector<METADATA_TAG>& MetadataViewFieldOrder()
{
    // Built on the first call and kept, so the returned reference stays valid. The sequence is not
    // numeric: 502 comes directly after 482.
    static const std::vector<METADATA_TAG> order{
        482, 502, 506, 507, 488, 509, 485, 486, 494, 495, 512, 513, 518, 517, 514, 516, 515, 519, 505, 511, 491,
        508, 510, 497, 496, 498, 500, 499, 501, 490, 504, 503, 484, 489, 483, 493, 487, 492, 70,  71,  74,  76,
        77,  78,  79,  80,  81,  90,  96,  95,  72,  92,  132, 123, 93,  125, 126, 128, 129, 130, 55,  56,  134,
        135, 136, 137, 138, 139, 480, 481, 61,  62,  83,  84,  57,  54,  63,  69,  99,  53,  142, 141, 144, 143,
        145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165,
        166, 167, 168, 169, 170, 171, 88,  89,  119, 104, 85,  86,  121, 131, 124, 82,  115, 122, 117, 109, 103,
        113, 111, 112, 127, 140, 133, 94,  91,  75,  105, 106, 65,  68,  107, 60,  118, 116, 87,  110, 73,  120,
        114, 100, 102, 101, 64,  58,  59,  66,  67,  19,  18,  17,  20,  22,  31};
    return order;
}

void AddViewField(std::vector<CCustomPropertyData>& rows, METADATA_TAG tag, int group, bool isTitle,
                  const std::u16string& title)
{
    CCustomPropertyData row;
    row.IsTitle = isTitle;
    row.Title = title;
    row.IsCollapsed = false;
    row.Tag = tag;
    row.Group = group;
    rows.push_back(std::move(row));
}

void FillDefaultMetadataView(std::vector<CCustomPropertyData>& rows)
{
    struct Section {
        int titleString;
        std::vector<std::pair<METADATA_TAG, int>> fields;
    };
    // Each pair is a tag and its group. The tags follow the canonical order with gaps: 509 is
    // followed by 494, passing over 485 and 486.
    static const Section kSections[] = {
        {kIptcTitleString,
         {{482, 25}, {502, 25}, {506, 25}, {507, 25}, {488, 25}, {509, 25}, {494, 26}, {495, 26}, {512, 26},
          {513, 26}, {518, 26}, {517, 26}, {514, 26}, {516, 26}, {515, 26}, {519, 26}, {505, 27}, {511, 27},
          {508, 28}, {510, 28}, {497, 28}, {496, 28}, {498, 28}, {500, 28}, {499, 28}, {501, 29}, {490, 29},
          {504, 29}, {503, 29}}},
        {kExifTitleString,
         {{70, 7},  {71, 7}, {74, 7}, {90, 7}, {96, 7}, {95, 7}, {72, 7},  {93, 7},  {55, 7},  {56, 7},
          {138, 7}, {480, 7}, {481, 7}, {61, 8}, {83, 8}, {84, 8}, {142, 9}, {141, 9}, {144, 9}, {143, 9}}},
        {kCatalogueTitleString, {{19, 2}, {18, 2}, {17, 2}, {20, 2}, {22, 2}, {31, 2}}},
    };
    for (const Section& section : kSections) {
        // A title row carries -1 as tag and group, which no field row of the table does.
        AddViewField(rows, -1, -1, true, orquil::lang::LoadString(static_cast<UINT>(section.titleString)));
        for (const auto& [tag, group] : section.fields)
            AddViewField(rows, tag, group, false, u"");
    }
}

void FillAllFieldsMetadataView(std::vector<CCustomPropertyData>& rows, CDataManager* data, int group)
{
    // Without data or a handler this stays empty, and the caller's old rows are still cleared.
    std::vector<CCustomPropertyData> collected;
    if (CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr)
        CollectMetadataViewFields(*handler, group, collected, 0);
    rows.clear();
    // The outer loop sets the order: collected tags 61, 70, 482 come out as 482, 70, 61. A tag
    // collected from two groups keeps both rows, next to each other.
    for (const METADATA_TAG tag : MetadataViewFieldOrder())
        for (const CCustomPropertyData& row : collected)
            if (row.Tag == tag)
                rows.push_back(row);
}
