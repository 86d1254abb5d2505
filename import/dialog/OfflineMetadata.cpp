/*
 * Reads, compares and edits metadata records held in memory, usually several at once.
 * FindCommonValues and FindCategoryStates boil a selection down to what its records share, while
 * CommitOfflineValue and AssignCategory write an edit back to the whole selection.
 * ReadMetadataTemplate turns registry values into a preset and ApplyOrganizePreset puts a preset
 * into the records, with LookupValue resolving list items. A value is either typed by its field or
 * plain text under a tag; both forms are handled because the field table comes from a CDataManager
 * that may be null.
 */
#include "import/dialog/OfflineMetadata.h"

#include "core/RegistrySettings.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <map>
#include <memory>

namespace orquil::importdialog {

// Pairs a field tag with the registry value name it is stored under. The names are stored data:
// after renaming one, templates saved under the old name no longer fill that field. The order of
// the rows becomes the order of the tags in the preset. The bound is explicit, so a new row needs
// it raised too.
const MetadataTemplateField kMetadataTemplateFields[44] = {
    {19, u"BatchSetMetadataCaption"},
    {18, u"BatchSetMetadataDBDateTime"},
    {17, u"BatchSetMetadataDBAuthor"},
    {20, u"BatchSetMetadataNotes"},
    {22, u"BatchSetMetadataKeywords"},
    {31, u"BatchSetMetadataLabel"},
    {482, u"BatchSetMetadataIptcObjectName"},
    {502, u"BatchSetMetadataIptcHeadline"},
    {506, u"BatchSetMetadataIptcCaption"},
    {507, u"BatchSetMetadataIptcWriter"},
    {488, u"BatchSetMetadataIptcKeywords"},
    {509, u"BatchSetMetadataIptcSubjectCode"},
    {485, u"BatchSetMetadataIptcCategory"},
    {486, u"BatchSetMetadataIptcSupplementalCategories"},
    {494, u"BatchSetMetadataIptcByline"},
    {495, u"BatchSetMetadataIptcBylineTitle"},
    {512, u"BatchSetMetadataIptcCreatorAddress"},
    {513, u"BatchSetMetadataIptcCreatorCity"},
    {518, u"BatchSetMetadataIptcCreatorStateProvince"},
    {517, u"BatchSetMetadataIptcCreatorPostalCode"},
    {514, u"BatchSetMetadataIptcCreatorCountry"},
    {516, u"BatchSetMetadataIptcCreatorPhones"},
    {515, u"BatchSetMetadataIptcCreatorEmails"},
    {519, u"BatchSetMetadataIptcCreatorWebURLs"},
    {505, u"BatchSetMetadataIptcCopyrightNotice"},
    {511, u"BatchSetMetadataIptcRightsUsageTerms"},
    {491, u"BatchSetMetadataIptcDateCreated"},
    {508, u"BatchSetMetadataIptcIntellectualGenre"},
    {510, u"BatchSetMetadataIptcSceneCode"},
    {497, u"BatchSetMetadataIptcSublocation"},
    {496, u"BatchSetMetadataIptcCity"},
    {498, u"BatchSetMetadataIptcProvinceState"},
    {500, u"BatchSetMetadataIptcCountryName"},
    {499, u"BatchSetMetadataIptcCountryCode"},
    {501, u"BatchSetMetadataIptcOriginalTransmission"},
    {490, u"BatchSetMetadataIptcInstructions"},
    {504, u"BatchSetMetadataIptcSource"},
    {503, u"BatchSetMetadataIptcCredit"},
    {484, u"BatchSetMetadataIptcUrgency"},
    {489, u"BatchSetMetadataIptcReleaseDate"},
    {483, u"BatchSetMetadataIptcEditStatus"},
    {493, u"BatchSetMetadataIptcObjectCycle"},
    {487, u"BatchSetMetadataIptcFixtureIdentifier"},
    {492, u"BatchSetMetadataIptcOriginatingProgram"},
};

namespace {

// Blanks inside the text stay: " a b\t" gives "a b". In an all-blank text the first index meets
// the last, so the second loop does not run and the result is empty.
std::u16string Trimmed(std::u16string_view text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return std::u16string(text.substr(first, last - first));
}

/// The words of a list text, without blanks, as a set.
std::set<std::u16string> Words(const std::u16string& text)
{
    std::set<std::u16string> words;
    std::size_t start = 0;
    // Runs one step past the end so that the last word is closed without a trailing separator; the
    // length test comes first and keeps the index in range. "b; a,,a" gives the set {a, b}.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u',' || text[i] == u';') {
            std::u16string word = Trimmed(std::u16string_view(text).substr(start, i - start));
            if (!word.empty())
                words.insert(std::move(word));
            start = i + 1;
        }
    }
    return words;
}

bool SameValue(const CImportFileMetadata::Value& a, const CImportFileMetadata::Value& b)
{
    // A value with a field and one that is bare text never match, even when they would read the
    // same.
    const bool typedA = a.value.GetField() != nullptr;
    const bool typedB = b.value.GetField() != nullptr;
    if (typedA != typedB)
        return false;
    if (typedA) {
        MetadataValue left(a.value);
        MetadataValue right(b.value);
        if (!left.IsEqual(right))
            return false;
    }
    // A list travels as its text beside an empty value: the words decide, in any order.
    return a.text == b.text || Words(a.text) == Words(b.text);
}

// A template value that is missing, empty or a lone "*" sets nothing.
bool Qualifies(const char16_t* text) { return text != nullptr && *text != 0 && std::u16string_view(text) != u"*"; }

} // namespace

// Moves the "<group:name>" tokens the handler knows out of the text and returns them joined by ",
// ". With A:B known, "Sea, <A:B>; sun" leaves "Sea, sun" in the text and returns "<A:B>". Without
// a handler no token is known, but the text is still tidied: "a;b" becomes "a, b".
std::u16string SplitFieldTokens(std::u16string& text, CMetadataHandler* handler)
{
    std::u16string tokens;
    std::u16string rest;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(u'<', at);
        const std::size_t close = open == std::u16string::npos ? open : text.find(u'>', open);
        // Without a complete pair of brackets ahead, the remainder is ordinary text.
        if (open == std::u16string::npos || close == std::u16string::npos) {
            rest += text.substr(at);
            break;
        }
        const std::u16string_view inside = std::u16string_view(text).substr(open + 1, close - open - 1);
        const std::size_t colon = inside.find(u':');
        // Index 0 is a valid tag, so a negative answer is what means unknown. The colon is tested
        // first because the two halves cannot be cut without it.
        const bool known = handler != nullptr && colon != std::u16string_view::npos &&
                           handler->FindTagByName(inside.substr(0, colon), inside.substr(colon + 1)) >= 0;
        if (known) {
            rest += text.substr(at, open - at);
            if (!tokens.empty())
                tokens += u", ";
            tokens += text.substr(open, close - open + 1);
        } else {
            // An unknown token stays in the text, brackets included, so nothing the user typed is
            // lost.
            rest += text.substr(at, close + 1 - at);
        }
        at = close + 1;
    }
    // What stood around the tokens: the words again, joined as lists are.
    std::u16string joined;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == u',' || rest[i] == u';') {
            const std::u16string word = Trimmed(std::u16string_view(rest).substr(start, i - start));
            if (!word.empty())
                joined += (joined.empty() ? u"" : u", ") + word;
            start = i + 1;
        }
    }
    text = joined;
    return tokens;
}

// Counts, tag by tag, how many records agree with the first one; a tag that falls short of the
// number of records is mixed. Three records with the captions A, A and B count 2 of 3, so the
// caption's tag goes to the mixed set and its value is dropped. For a single record its own values
// are the common ones.
OfflineCommonValues FindCommonValues(const OfflineRecords& records)
{
    OfflineCommonValues common;
    if (records.empty() || records.front() == nullptr)
        return common;
    // A copy of the first record's values is the yardstick, and tags that turn out mixed are
    // erased from it at the end.
    common.values = records.front()->Values();
    std::map<std::int32_t, std::size_t> counts;
    for (const CImportFileMetadata::Value& value : common.values)
        counts[value.tag] = 1;
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (records[r] == nullptr)
            continue;
        for (const CImportFileMetadata::Value& value : records[r]->Values()) {
            const auto held = std::find_if(common.values.begin(), common.values.end(),
                                           [&value](const auto& entry) { return entry.tag == value.tag; });
            // A tag the first record lacks cannot be common. Its count is put back to 1 whenever
            // it is met, which stays below the two or more records there must be here, so it ends
            // up mixed.
            if (held == common.values.end())
                counts[value.tag] = 1;
            else if (SameValue(*held, value))
                ++counts[value.tag];
        }
    }
    for (const auto& [tag, count] : counts) {
        if (count >= records.size())
            continue;
        common.mixed.insert(tag);
        std::erase_if(common.values, [tag = tag](const auto& entry) { return entry.tag == tag; });
    }
    return common;
}

std::vector<OfflineCategoryState> FindCategoryStates(const OfflineRecords& records)
{
    std::vector<OfflineCategoryState> states;
    std::size_t present = 0;
    for (const CImportFileMetadata* record : records) {
        if (record == nullptr)
            continue;
        // Counts the records that are really there, so null entries do not make a category look
        // partial.
        ++present;
        std::vector<std::int64_t> ids;
        record->GetCategoryIDs(ids);
        for (const std::int64_t id : ids) {
            const auto found =
                std::find_if(states.begin(), states.end(), [id](const auto& state) { return state.id == id; });
            if (found != states.end())
                ++found->count;
            else
                states.push_back({id, 1, false});
        }
    }
    // Waits until the loop is over, because the number of records present is not known before. A
    // category held by two of three records has the count 2 and is partial.
    for (OfflineCategoryState& state : states)
        state.partial = static_cast<std::size_t>(state.count) < present;
    return states;
}

void AssignCategory(const OfflineRecords& records, std::int64_t id, bool assign)
{
    for (CImportFileMetadata* record : records) {
        if (record == nullptr)
            continue;
        std::vector<std::int64_t> ids;
        record->GetCategoryIDs(ids);
        // Taken out in both cases, so assigning a category the record already has does not list it
        // twice. Assigning 7 to {7, 3} gives {3, 7}.
        if (const auto found = std::find(ids.begin(), ids.end(), id); found != ids.end())
            ids.erase(found);
        if (assign)
            ids.push_back(id);
        record->SetCategoryIDs(ids);
    }
}

void CommitOfflineValue(const OfflineRecords& records, std::int32_t tag, const MetadataValue& value,
                        const std::u16string& typedText)
{
    // The display text is asked of a copy, since the value itself is const.
    MetadataValue shown(value);
    std::u16string text;
    if (shown.GetField() != nullptr)
        shown.GetDisplayText(text);
    // A display text of blanks counts as none, which lets the typed text be used instead.
    const bool hasText = !Trimmed(text).empty();
    for (CImportFileMetadata* record : records) {
        if (record == nullptr)
            continue;
        // The order of the cases matters. A typed value that shows text is stored alone and the
        // typed text is dropped; one that shows nothing, such as an empty list value, carries the
        // typed text beside it. Text without a field goes in under the tag, and with neither text
        // nor a value to show, the tag is removed.
        if (value.GetField() != nullptr && hasText)
            record->SetValue(value, std::u16string());
        else if (!typedText.empty() && value.GetField() != nullptr)
            record->SetValue(value, typedText);
        else if (!typedText.empty())
            record->SetValue(tag, typedText);
        else
            record->RemoveValue(tag);
    }
}

// Searches the field's catalogue list first, so that the value carries the whole item and not just
// its number. Without a field the result is a default value.
MetadataValue LookupValue(const MetadataField* field, std::int64_t itemId, CDataManager* data)
{
    MetadataValue value;
    if (field == nullptr)
        return value;
    CCatalogAccess* catalog = data != nullptr ? data->GetCatalogGateway() : nullptr;
    std::vector<MetadataLookupItem> items;
    if (itemId != 0 && field->GetLookupListID() != 0 && catalog != nullptr &&
        catalog->GetLookupListItemList(field->GetLookupListID(), items))
        for (const MetadataLookupItem& item : items)
            if (item.itemId == itemId) {
                value.SetStringList(field, {item});
                return value;
            }
    // Reached when the id is 0, the field has no list, the catalogue is not there or the list
    // lacks the item: the value then holds the bare id.
    value.SetLookupItemByID(field, itemId);
    return value;
}

void ApplyOrganizePreset(const OfflineRecords& records, const ImportOrganizePreset& preset, CDataManager* data)
{
    const CMetadataHandler* handler = data != nullptr ? data->GetMetadataHandler() : nullptr;
    // Clearing comes before the preset is looked at, so it happens even when the preset holds no
    // tags.
    for (CImportFileMetadata* record : records)
        if (record != nullptr)
            record->Clear();
    for (const BaseTagInfo& info : preset.tags) {
        const MetadataField* field = handler != nullptr ? handler->GetField(info.tag) : nullptr;
        // With a field table, a tag it does not know is dropped. Without one, the tag goes on to
        // the text branch below, where numbers are passed over.
        if (handler != nullptr && field == nullptr)
            continue;
        if (field == nullptr) {
            // No field table: the texts go in as typed.
            if (info.kind == 2 && !info.texts.empty() && !info.texts.front().empty())
                for (CImportFileMetadata* record : records)
                    if (record != nullptr)
                        record->SetValue(info.tag, info.texts.front());
            continue;
        }
        MetadataValue value;
        std::u16string text;
        const std::int32_t type = field->GetType();
        if (info.kind == 2) {
            const std::u16string first = info.texts.empty() ? std::u16string() : info.texts.front();
            // Keywords and lists travel as text beside an empty typed value, the form SameValue
            // compares word by word.
            if (info.tag == 22) {
                text = first;
                value.SetKeywords(field, {}, nullptr);
            } else if (type == kFieldTypeMultiLookupList || type == kFieldTypeMultiStringList) {
                text = first;
                value.SetStringList(field, {});
            } else {
                value.SetString(field, first);
            }
        } else if (info.kind == 1) {
            if ((type == kFieldTypeInteger || type == kFieldTypeBoolean) && !info.numbers.empty()) {
                value.SetInt(field, info.numbers.front());
            } else if (type == kFieldTypeDateTime && info.numbers.size() == 3) {
                // The numbers are {enabled, low half, high half}. The halves pass through uint32
                // first, because a negative low half would otherwise be sign-extended over the
                // high one: low -1 and high 2 give 0x00000002FFFFFFFF.
                const std::uint64_t stamp = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.numbers[2])) << 32) |
                                            static_cast<std::uint32_t>(info.numbers[1]);
                value.SetInt64(field, static_cast<std::int64_t>(stamp));
            } else if (type == kFieldTypeSingleLookupList && !info.numbers.empty()) {
                // The cast to unsigned undoes the narrowing in ReadMetadataTemplate: id 3000000000
                // is kept as -1294967296 and comes back as 3000000000.
                value = LookupValue(field, static_cast<std::uint32_t>(info.numbers.front()), data);
            }
        }
        // Covers an empty text and numbers that do not fit the field's type; the tag is then left
        // out of the records.
        if (!value.IsSet() && text.empty())
            continue;
        for (CImportFileMetadata* record : records)
            if (record != nullptr)
                record->SetValue(value, text);
    }
}

ImportOrganizePreset ReadMetadataTemplate(HKEY root, const std::u16string& path, CDataManager* data)
{
    ImportOrganizePreset preset;
    CRegistrySettings settings;
    settings.Open(root, path.c_str());
    CMetadataHandler* handler = data != nullptr ? data->GetMetadataHandler() : nullptr;
    for (const MetadataTemplateField& entry : kMetadataTemplateFields) {
        const MetadataField* field = handler != nullptr ? handler->GetField(entry.tag) : nullptr;
        if (handler != nullptr && field == nullptr)
            continue;
        // Without the field table dates and lookup values cannot be read.
        const std::int32_t type = field != nullptr ? field->GetType()
                                  : (entry.tag == 18 || entry.tag == 491 || entry.tag == 489) ? kFieldTypeDateTime
                                  : (entry.tag == 484 || entry.tag == 485)                  ? kFieldTypeSingleLookupList
                                                                                            : kFieldTypeString;
        if (type == kFieldTypeDateTime) {
            if (field == nullptr)
                continue;
            CRegistrySettings child;
            child.OpenChild(settings, entry.valueName);
            // A date sits in a child key named after the entry, with its switch apart from its
            // bytes. One that is switched off is left out of the preset.
            const std::int32_t enabled = child.ReadInt(u"Enabled", 0);
            std::uint8_t bytes[8] = {};
            DWORD size = sizeof(bytes);
            // A value shorter than its eight bytes is no date.
            if (child.ReadBinary(u"Value", bytes, &size) != ERROR_SUCCESS || size < sizeof(bytes) || enabled == 0)
                continue;
            std::uint32_t low = 0;
            std::uint32_t high = 0;
            // The bytes are stored lowest first, so the loop counts down from the highest byte of
            // each half: 04 03 02 01 gives the low half 0x01020304.
            for (int i = 3; i >= 0; --i) {
                low = (low << 8) | bytes[i];
                high = (high << 8) | bytes[4 + i];
            }
            // ApplyOrganizePreset reads these three numbers by position and expects exactly three.
            preset.tags.push_back({entry.tag, 1,
                                   {enabled, static_cast<std::int32_t>(low), static_cast<std::int32_t>(high)},
                                   {}});
            continue;
        }
        if (type == kFieldTypeBinaryMemo || type == kFieldTypeRational)
            continue;
        std::unique_ptr<char16_t[]> text(settings.ReadString(entry.valueName));
        if (!Qualifies(text.get()))
            continue;
        if (type == kFieldTypeSingleLookupList) {
            std::int64_t listId = 0;
            CCatalogAccess* catalog = data != nullptr ? data->GetCatalogGateway() : nullptr;
            // The handler needs no null test of its own here, since a field that is not null can
            // only have come from it. The field test must therefore stay in front.
            if (field == nullptr || catalog == nullptr || handler->GetFieldDBID(entry.tag, listId) == 0 || listId == 0)
                continue;
            std::vector<MetadataLookupItem> items;
            if (!catalog->GetLookupListItemList(listId, items))
                continue;
            // The template stores the item's text and the preset its id. The match is exact, case
            // included, so an item since renamed in the list is left out.
            const auto found = std::find_if(items.begin(), items.end(),
                                            [&text](const MetadataLookupItem& item) { return item.value == text.get(); });
            if (found == items.end())
                continue;
            preset.tags.push_back({entry.tag, 1, {static_cast<std::int32_t>(found->itemId)}, {}});
            continue;
        }
        // Keywords and lists stay one undivided text here; ApplyOrganizePreset takes the first
        // text of the entry.
        preset.tags.push_back({entry.tag, 2, {}, {std::u16string(text.get())}});
    }
    return preset;
}

} // namespace orquil::importdialog
