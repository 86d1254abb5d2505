/*
 * Fills metadata fields of a batch of files or folders from user text, dates and list choices, and
 * previews the result. Each item stands for one field: it works out a value, then hands it to a
 * CFileContext, which compares it with the current value and stores it. Catalogue fields are saved
 * at once, while tags of file fields are gathered in a list that Process writes in one go after
 * the last item. Preview uses the same expansion and counter but passes no tag list. All items
 * reach the catalogue through the tool's Handler, which may be null.
 */
#include "batch/tools/CBatchSetMetadata.h"

#include "batch/tools/BatchFileHelpers.h"
#include "core/LocaleFormat.h"
#include "core/RegistrySettings.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataCatalog.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwctype>

namespace {

constexpr unsigned IDS_SM_WRITE_PROTECTED = 4022;
constexpr unsigned IDS_SM_FOLDER_FIELD = 4021;
constexpr unsigned IDS_SM_NO_EXIF = 4029;
constexpr unsigned IDS_SM_NO_IPTC = 4030;
constexpr unsigned IDS_SM_TRUNCATED = 4042;
constexpr unsigned IDS_SM_READ_ONLY_QUESTION = 4123;
constexpr unsigned IDS_SM_NOT_WRITTEN = 4210;

// These tags leave the general store path: the rating goes through the asset, keywords through the
// keyword manager and categories through the category manager.
constexpr int kRatingTag = 21;
constexpr int kKeywordsTag = 22;
constexpr int kCategoriesTag = 23;

std::u16string Text(unsigned id) { return orquil::lang::LoadString(id); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Strips spaces and tabs at both ends; line breaks stay, because IsBlank does not count them. A
// text of blanks becomes empty.
std::u16string Trim(const std::u16string& text)
{
    std::size_t from = 0, to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

/// Splits at any of the separators; empty pieces stay.
std::vector<std::u16string> SplitAt(const std::u16string& text, std::u16string_view separators)
{
    // Starting with one piece means an empty text gives one empty piece. "a,,b" gives "a", "" and
    // "b", and callers drop the empty one.
    std::vector<std::u16string> pieces(1);
    for (const char16_t c : text) {
        if (separators.find(c) != std::u16string_view::npos)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

/// The leading integer of a text (optional sign, decimal digits), 0 when there is none.
int LeadingInteger(const std::u16string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Capping after each digit keeps the next multiplication within long long however many
        // digits follow. "4 stars" gives 4, "-99999999999" gives -2147483647.
        if (value > 0x7FFFFFFF)
            value = 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -value : value);
}

std::u16string FormatLine(unsigned id, const std::u16string& prefix, const std::u16string& name, int length)
{
    // The language bundle's text takes its three arguments as %1, %2 and %3.
    std::u16string text = Text(id);
    const std::u16string args[] = {prefix, name, orquil::text::Utf8ToUtf16(std::to_string(length))};
    for (int i = 0; i < 3; ++i) {
        const std::u16string mark = u"%" + orquil::text::Utf8ToUtf16(std::to_string(i + 1));
        // The first occurrence of a mark is replaced. A translation that leaves a mark out simply
        // loses that argument.
        const std::size_t at = text.find(mark);
        if (at != std::u16string::npos)
            text.replace(at, mark.size(), args[i]);
    }
    return text;
}

/// The counter of the file at the position: the start number plus the position, kept in range.
int CounterOf(int start, int position)
{
    // The sum is formed in 64 bits: start 2147483647 at position 1 stays 2147483647 instead of
    // wrapping to a negative number.
    const long long counter = static_cast<long long>(start) + position;
    return static_cast<int>(std::clamp<long long>(counter, INT_MIN, INT_MAX));
}

std::u16string DateTimeText(std::uint64_t ticks)
{
    // A FILETIME holds the 64-bit tick count as two 32-bit halves. Zero ticks mean no date and
    // give an empty text, as does a failed conversion.
    const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME fields{};
    if (ticks == 0 || !FileTimeToSystemTime(&time, &fields))
        return {};
    return FormatDateTimeLocal(fields, true, true);
}

} // namespace

// ---- Counter ----

bool CBatchSetMetadata::CSequenceHandler::Expand(std::u16string& text) const
{
    // With counter 7, "img###" becomes "img007" and "a##b#" becomes "a07b7". A backslash is
    // dropped when a "#" follows it; before anything else it stays in the text.
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'#') {
            out += u'#';
            i += 2;
            continue;
        }
        if (text[i] == u'#') {
            // The whole run is measured first because its length is the width: three marks make
            // one three-digit number, not three numbers.
            std::size_t end = i;
            while (end < text.size() && text[end] == u'#')
                ++end;
            out += Format(static_cast<int>(end - i));
            i = end;
            continue;
        }
        out += text[i++];
    }
    text = std::move(out);
    return true;
}

std::u16string CBatchSetMetadata::CNumberSequenceHandler::Format(int width) const
{
    char buffer[64];
    // The width is a minimum, so 1234 in width 2 stays "1234", and a sign counts towards it: -5 in
    // width 3 is "-05". The cap of 40 keeps the text well inside the buffer.
    std::snprintf(buffer, sizeof buffer, "%0*d", std::clamp(width, 0, 40), Counter());
    return orquil::text::Utf8ToUtf16(buffer);
}

// ---- File context ----

CBatchSetMetadata::CFileContext::CFileContext(CBatchSetMetadata& tool, const DirEntryRefCountPtr& entry, bool onlyEmpty,
                                              std::vector<int>* tagList, int* categoriesCreated)
    : m_tool(tool), m_entry(entry), m_onlyEmpty(onlyEmpty), m_tagList(tagList), m_categoriesCreated(categoriesCreated)
{
}

// A missing entry, a failed read and an unset value all give false, so callers can treat them
// alike as an empty field.
bool CBatchSetMetadata::CFileContext::ReadCurrent(int tag, MetadataValue& value)
{
    return m_entry && m_entry->GetMetadata(tag, value, 0, true) && value.IsSet();
}

bool CBatchSetMetadata::CFileContext::ReadCurrentText(int tag, std::u16string& text)
{
    // Cleared up front, so callers that ignore the result get an empty text when there is no
    // current value.
    text.clear();
    MetadataValue value;
    return ReadCurrent(tag, value) && value.GetDisplayText(text);
}

bool CBatchSetMetadata::CFileContext::ExpandValue(int tag, std::u16string& text)
{
    CMetadataHandler* handler = m_tool.Handler();
    // The field tokens are expanded in the user's text only, before the current value goes in:
    // a current value that holds "<...>" stays as it is.
    std::vector<std::u16string> pieces(1);
    // The text is cut at each plain "*", while "\*" puts a literal star into the piece. "New *
    // end" gives "New " and " end"; with the current value "Old" the result is "New Old end".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'*') {
            pieces.back() += u'*';
            ++i;
        } else if (text[i] == u'*') {
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    MetadataTemplateOptions options;
    options.customFormats = m_tool.tokenFormats.custom;
    options.datePicture = m_tool.tokenFormats.datePicture;
    options.timePicture = m_tool.tokenFormats.timePicture;
    if (m_tool.DataManager() != nullptr) {
        options.keywords = m_tool.DataManager()->GetKeywordManager();
        options.categories = m_tool.DataManager()->GetCategoryManager();
    }
    std::u16string current;
    // More than one piece means there was a star. Otherwise the current value is not needed and
    // the read is saved.
    if (pieces.size() > 1)
        ReadCurrentText(tag, current);
    std::u16string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += current;
        // Starts as the piece itself, so a piece without "<" or a tool without a handler passes
        // through unchanged. As pieces are expanded one by one, a field token cannot reach across
        // a star.
        std::u16string expanded = pieces[i];
        if (handler != nullptr && pieces[i].find(u'<') != std::u16string::npos)
            FormatMetadataTemplate(*handler, pieces[i], expanded, m_entry, options);
        out += expanded;
    }
    text = std::move(out);
    return true;
}

bool CBatchSetMetadata::CFileContext::CatalogueWriteProtected()
{
    // A missing entry counts as protected, which also keeps the call behind it off a null pointer.
    return !m_entry || m_entry->CannotOrganize(0, true) != 0;
}

// Expects a valid entry, which Process ensures by skipping missing ones. File fields go to the
// record here and their tag is noted, so that several fields cost one file write; the others are
// saved right away.
bool CBatchSetMetadata::CFileContext::Store(int kind, int tag, const MetadataValue& value)
{
    if (IsFileKind(kind)) {
        if (!m_entry->SetMetadata(tag, value, kUpdateRecordOnly, true))
            return false;
        // The tag is noted once the record has taken the value, so a refused value does not cause
        // a file write.
        if (m_tagList != nullptr)
            m_tagList->push_back(tag);
        return true;
    }
    if (!m_entry->SetMetadata(tag, value, kUpdateFileFirst, true))
        return false;
    m_entry->GetAssetID(2);
    m_entry->SaveRecord(true, false);
    return true;
}

// True also covers the cases where nothing had to be written; false makes Process report the file.
bool CBatchSetMetadata::CFileContext::SetStringValue(int kind, int tag, const std::u16string& text)
{
    if (!IsFileKind(kind) && CatalogueWriteProtected())
        return false;
    const MetadataField* field = m_tool.Handler() ? m_tool.Handler()->GetField(tag) : nullptr;
    if (field == nullptr)
        return false;
    std::u16string current;
    // A filled field is kept in only-empty mode, and an equal text is not stored again. Such a tag
    // does not join the list, so a file with no other change is not rewritten.
    if (ReadCurrentText(tag, current) && ((!current.empty() && m_onlyEmpty) || current == text))
        return true;
    return Store(kind, tag, MetadataValue(field, std::u16string_view(text)));
}

bool CBatchSetMetadata::CFileContext::SetInt64Value(int kind, int tag, std::int64_t value)
{
    const MetadataField* field = m_tool.Handler() ? m_tool.Handler()->GetField(tag) : nullptr;
    if (field == nullptr)
        return false;
    MetadataValue current;
    std::int64_t old = 0;
    // Zero counts as empty: with only-empty set, an old 0 is replaced while an old 5 stays.
    if (ReadCurrent(tag, current) && current.GetInt64(old) && ((old != 0 && m_onlyEmpty) || old == value))
        return true;
    return Store(kind, tag, MetadataValue(field, value));
}

bool CBatchSetMetadata::CFileContext::SetIntValue(int kind, int tag, int value)
{
    // Folders take no rating. GetPreviewOverride tests the same condition, so the preview tells
    // the user beforehand.
    if (!IsFileKind(kind) && tag == kRatingTag && m_entry->IsFolder(0))
        return false;
    const MetadataField* field = m_tool.Handler() ? m_tool.Handler()->GetField(tag) : nullptr;
    if (field == nullptr)
        return false;
    MetadataValue current;
    std::int32_t old = 0;
    if (ReadCurrent(tag, current) && current.GetInt(old) && ((old != 0 && m_onlyEmpty) || old == value))
        return true;
    if (!IsFileKind(kind) && tag == kRatingTag) {
        // The rating lives in its record column, which only the asset's own setter reaches.
        CAsset* asset = m_entry->GetAssetOrNull();
        // The asset is tested first, then the protection, and the setter runs last, so a protected
        // entry is left unchanged.
        if (asset == nullptr || CatalogueWriteProtected() || !asset->SetRating(value, kUpdateFileFirst, false))
            return false;
        m_entry->SaveRecord(true, false);
        return true;
    }
    return Store(kind, tag, MetadataValue(field, static_cast<std::int64_t>(value)));
}

bool CBatchSetMetadata::CFileContext::SetListValue(int kind, int tag, const std::vector<std::int64_t>& itemIds)
{
    const MetadataField* field = m_tool.Handler() ? m_tool.Handler()->GetField(tag) : nullptr;
    if (field == nullptr)
        return false;
    MetadataValue current;
    MetadataValue::LookupItemList old;
    if (ReadCurrent(tag, current) && current.GetStringList(old)) {
        // An id of 0 stands for an empty list, which lets the test below treat "no items" and "no
        // valid first item" alike.
        const std::int64_t first = old.empty() ? 0 : old.front().itemId;
        // Compares first ids, which is enough for CComboItem, as it passes one id or none. Old 5
        // with new 5 and empty with empty both need no write.
        if ((first != 0 && m_onlyEmpty) || (itemIds.empty() && first == 0) ||
            (!itemIds.empty() && first == itemIds.front()))
            return true;
    }
    MetadataValue::LookupItemList items;
    for (const std::int64_t id : itemIds) {
        // The item is looked up in the field's own list, then in the catalogue. If neither knows
        // the id, the bare id is stored without a text.
        MetadataLookupItem item;
        if (const MetadataLookupItem* known = field->FindLookupItemByID(id))
            item = *known;
        else if (m_tool.Handler()->GetCatalog() == nullptr || !m_tool.Handler()->GetCatalog()->GetLookupListItem(id, item))
            item.itemId = id;
        items.push_back(item);
    }
    return Store(kind, tag, MetadataValue(field, std::move(items)));
}

bool CBatchSetMetadata::CFileContext::SetMultiValue(int kind, int tag, const std::u16string& text, bool split)
{
    // The result replaces the old values rather than adding to them. With split off the whole text
    // is one value, so a comma inside it survives.
    CMetadataHandler* handler = m_tool.Handler();
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    if (field == nullptr)
        return false;
    std::u16string current;
    if (ReadCurrentText(tag, current) && !current.empty() && m_onlyEmpty)
        return true;
    std::vector<std::u16string> values;
    // Split text "a, b;a" yields "a" and "b": blanks are trimmed before the comparison, and empty
    // pieces and repeats are dropped.
    for (const std::u16string& piece : split ? SplitAt(text, u",;") : std::vector<std::u16string>{text}) {
        const std::u16string value = Trim(piece);
        if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
    }
    if (tag == kKeywordsTag) {
        // Catalogue keywords are assigned through the keyword tree, each name found or added.
        CKeywordManager* keywords = m_tool.DataManager() ? m_tool.DataManager()->GetKeywordManager() : nullptr;
        if (keywords == nullptr || CatalogueWriteProtected())
            return false;
        // All ids are resolved before the old keywords are removed. A name that cannot be found or
        // added thus ends the call with the old assignment still in place.
        std::vector<std::int64_t> ids;
        for (const std::u16string& value : values) {
            std::int64_t id = 0;
            if (!keywords->FindOrAddKeywordPath(value, id, nullptr))
                return false;
            // Different texts may lead to the same keyword, so ids are checked for repeats as well
            // as the texts.
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        const EntryList list{m_entry};
        if (!keywords->RemoveAllKeywordsFromEntries(list, false))
            return false;
        // No ids means the user emptied the field; the removal above has then done the whole job.
        return ids.empty() || keywords->AssignKeywordsToEntries(ids, list, nullptr, false);
    }
    MetadataValue::LookupItemList items;
    for (const std::u16string& value : values) {
        MetadataLookupItem item;
        // A known item is taken with its id. Otherwise the value is added to the field's list, and
        // if that fails too it is stored as text with no list entry behind it.
        if (const MetadataLookupItem* known = field->FindLookupItemByValue(value)) {
            item = *known;
        } else if (!handler->AddLookupListItem(tag, value, &item)) {
            // A field without a catalogue list still takes the text.
            item = MetadataLookupItem{};
            item.value = value;
        }
        // Items are compared by id. Id 0 is left out of this test because all plain-text items
        // share it, and their texts are already distinct.
        if (item.itemId != 0 && std::any_of(items.begin(), items.end(), [&](const MetadataLookupItem& other) {
                return other.itemId == item.itemId;
            }))
            continue;
        items.push_back(item);
    }
    return Store(kind, tag, MetadataValue(field, std::move(items)));
}

bool CBatchSetMetadata::CFileContext::SetCategories(const std::vector<std::u16string>& names)
{
    if (m_entry->IsFolder(0))
        return false;
    // In only-empty mode an entry with any category is left alone, and this counts as success.
    std::u16string current;
    if (m_onlyEmpty && ReadCurrentText(kCategoriesTag, current) && !current.empty())
        return true;
    CCategoryManager* categories = m_tool.DataManager() ? m_tool.DataManager()->GetCategoryManager() : nullptr;
    if (categories == nullptr || CatalogueWriteProtected())
        return false;
    const EntryList list{m_entry};
    // The old categories go first, so the names given replace them. An empty list of names leaves
    // the entry without categories.
    if (!categories->UncategorizeEntries(list, false))
        return false;
    for (const std::u16string& name : names) {
        // Fetched again for each name, because the name before it may have added a category to the
        // trees.
        std::vector<CategoryTreeHolder> trees;
        categories->GetCategoryTrees(trees);
        std::int64_t found = 0;
        for (const CategoryTreeHolder& tree : trees) {
            for (const CategoryRecord& record : tree.tree) {
                // The comparison ignores case and the first match in tree order wins, so a name
                // that occurs under several parents goes to the earliest one.
                if (orquil::text::EqualsNoCase(record.NAME, name)) {
                    found = record.CAT_ID;
                    break;
                }
            }
            if (found != 0)
                break;
        }
        if (found == 0) {
            std::int64_t root = 0;
            std::uint32_t attributes = 0;
            // An unknown name becomes a new top category. When the call reports no category id but
            // does give a root id, the root is used; with neither, the name is passed over.
            if (!categories->AddCategory(nullptr, name, kDefaultRootIcon, root, found, attributes) || found == 0) {
                if (root == 0)
                    continue;
                found = root;
            }
            // Raised when a category has been made, so the caller can tell that the category list
            // has changed.
            if (m_categoriesCreated != nullptr)
                *m_categoriesCreated = 1;
        }
        categories->AddEntriesToCategory(found, list, nullptr);
    }
    return true;
}

// True means the text is final and the item must not put its own value in. It is asked before any
// expansion, so a field that cannot be written shows the reason instead.
bool CBatchSetMetadata::CFileContext::GetPreviewOverride(int kind, int tag, std::u16string& text)
{
    int yes = 0;
    // Kinds 6 to 23 are handled as EXIF kinds too, so they need a file type that can hold EXIF
    // data.
    if (kind == KIND_EXIF || (kind >= 6 && kind <= 23)) {
        if (!m_entry->SupportsExifMetadata(yes, 0) || !yes) {
            text = Text(IDS_SM_NO_EXIF);
            return true;
        }
    } else if (kind == KIND_IPTC) {
        if (!m_entry->SupportsIptcMetadata(yes, 0) || !yes) {
            text = Text(IDS_SM_NO_IPTC);
            return true;
        }
    } else {
        if (CatalogueWriteProtected()) {
            text = Text(IDS_SM_WRITE_PROTECTED);
            return true;
        }
        if ((tag == kRatingTag || tag == kCategoriesTag) && m_entry->IsFolder(0)) {
            text = Text(IDS_SM_FOLDER_FIELD);
            return true;
        }
    }
    // In only-empty mode a filled field keeps its value, so the preview shows that value rather
    // than the new one.
    if (!m_onlyEmpty)
        return false;
    std::u16string current;
    if (ReadCurrentText(tag, current) && !current.empty()) {
        text = current;
        return true;
    }
    return false;
}

// ---- Items ----

CBatchSetMetadata::PopUpMenuItem CBatchSetMetadata::MakeMenuItem(int command, const std::u16string& text)
{
    PopUpMenuItem item;
    item.command = command;
    item.text = text;
    // Only the menu caption is shortened: 31 characters show as the first 30 and three dots. The
    // full text stays in item.text, which is what is compared and saved.
    item.menuText = text.size() > 30 ? text.substr(0, 30) + u"..." : text;
    return item;
}

CBatchSetMetadata::CItem::CItem(CBatchSetMetadata& tool, int kind, int tag, int tab, int control, std::u16string name)
    : m_tool(tool), m_kind(kind), m_tag(tag), m_tab(tab), m_control(control), m_name(std::move(name))
{
}

const MetadataField* CBatchSetMetadata::CItem::Field() const
{
    // Null when there is no handler or the handler does not know the tag, so the result has to be
    // tested before use.
    return m_tool.Handler() ? m_tool.Handler()->GetField(m_tag) : nullptr;
}

// Gives the readable "group : field" name used in error lines. The registry name is the fallback
// without a handler.
std::u16string CBatchSetMetadata::CItem::GetName() const
{
    CMetadataHandler* handler = m_tool.Handler();
    if (handler == nullptr)
        return m_name;
    std::u16string group, field;
    handler->GetGroupName(handler->GetTagSlot(m_tag).group, group);
    handler->GetFieldName(m_tag, field);
    return group + u" : " + field;
}

CBatchSetMetadata::CStringItem::CStringItem(CBatchSetMetadata& tool, CRegistrySettings* recent,
                                            CRegistrySettings* stored, int kind, int tag, int tab, int control,
                                            std::u16string name, int maxLength)
    : CItem(tool, kind, tag, tab, control, std::move(name)), value(u"*"), m_maxLength(maxLength)
{
    // Either list may be absent: a null key or a failed read leaves it empty.
    auto read = [this](CRegistrySettings* key, std::vector<PopUpMenuItem>& list, int base, int most) {
        if (key == nullptr)
            return;
        StringTable table;
        // The table frees the strings read into it when the lambda ends; the menu items hold
        // copies of their own.
        table.SetOwnsItems(true);
        if (key->ReadStringList(m_name.c_str(), table) != 0)
            return;
        for (const char16_t* text : table) {
            if (static_cast<int>(list.size()) >= most)
                break;
            // Command numbers follow the position, so the third recent text is 4002 and the third
            // stored one 4012. Renumber keeps to the same rule.
            list.push_back(MakeMenuItem(base + static_cast<int>(list.size()), text ? text : u""));
        }
    };
    // The two ranges start ten apart, so the recent list must not outgrow ten entries or its
    // commands would run into the stored ones.
    read(recent, m_recent, 4000, kMaxRecent);
    read(stored, m_stored, 4010, kMaxStored);
}

bool CBatchSetMetadata::CStringItem::ExpandFor(CFileContext& context, const CSequenceHandler& sequence,
                                               std::u16string& text) const
{
    // A lone "*" means keep the field. False tells the caller that there is nothing to write,
    // which differs from an empty text, which clears the field.
    if (orquil::text::EqualsNoCase(value, u"*"))
        return false;
    text = value;
    // The counter goes in before the current value and the tokens, so a "#" in those stays as it
    // is. With counter 3 and current value "A#1", "* ##" becomes "* 03" and then "A#1 03".
    sequence.Expand(text);
    context.ExpandValue(m_tag, text);
    return true;
}

bool CBatchSetMetadata::CStringItem::Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated)
{
    std::u16string text;
    if (!ExpandFor(context, sequence, text))
        return true;
    // The limit applies to the expanded text, since tokens and the current value can make it
    // longer than what was typed. A negative limit means none.
    if (m_maxLength >= 0 && static_cast<int>(text.size()) > m_maxLength) {
        text.resize(static_cast<std::size_t>(m_maxLength));
        truncated = true;
    }
    const MetadataField* field = Field();
    // A multi-value field edited as plain text receives it as one value, so commas in it do not
    // split it.
    if (field != nullptr && field->GetType() == kFieldTypeMultiStringList)
        return context.SetMultiValue(m_kind, m_tag, text, false);
    return context.SetStringValue(m_kind, m_tag, text);
}

void CBatchSetMetadata::CStringItem::FormatPreview(std::u16string& text, CFileContext& context,
                                                   const CSequenceHandler& sequence)
{
    if (context.GetPreviewOverride(m_kind, m_tag, text))
        return;
    if (!ExpandFor(context, sequence, text)) {
        // "*" keeps the field: its current value is what the file will show.
        context.ReadCurrentText(m_tag, text);
    }
    // The preview is a single line, so each line break becomes a space. The search goes on from
    // the replaced place: "a", two breaks and "b" give two spaces.
    for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at))
        text.replace(at, 2, u" ");
}

void CBatchSetMetadata::CStringItem::Load(CRegistrySettings& key)
{
    // Set first, so a missing registry value leaves the default rather than the text of an earlier
    // load.
    value = m_default;
    DWORD size = 0;
    if (BYTE* data = key.ReadAlloc(m_name.c_str(), &size)) {
        // The size is in bytes and the stored text need not end in a null, so the length is used.
        // "abc" with its null is 8 bytes, 4 units, and 3 once the null is removed.
        std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
        delete[] data;
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        value = text;
    }
}

void CBatchSetMetadata::CStringItem::Save(CRegistrySettings& key) { key.WriteString(m_name.c_str(), value.c_str()); }

void CBatchSetMetadata::CStringItem::Renumber()
{
    // Has to run after each insert or removal, because the command numbers are tied to the
    // positions in both lists.
    for (std::size_t i = 0; i < m_recent.size(); ++i)
        m_recent[i].command = 4000 + static_cast<int>(i);
    for (std::size_t i = 0; i < m_stored.size(); ++i)
        m_stored[i].command = 4010 + static_cast<int>(i);
}

void CBatchSetMetadata::CStringItem::AddRecent(const std::u16string& text)
{
    if (static_cast<int>(m_recent.size()) >= kMaxRecent)
        m_recent.pop_back();
    if (std::any_of(m_recent.begin(), m_recent.end(), [&](const PopUpMenuItem& item) { return item.text == text; }))
        return;
    // The newest text goes to the front under 4000, a number the former first item still holds
    // until Renumber moves the rest up by one.
    m_recent.insert(m_recent.begin(), MakeMenuItem(4000, text));
    Renumber();
}

std::vector<std::u16string> CBatchSetMetadata::CStringItem::GetTexts() const
{
    std::vector<std::u16string> texts;
    for (const PopUpMenuItem& item : m_stored)
        texts.push_back(item.text);
    return texts;
}

bool CBatchSetMetadata::CStringItem::AddText(const std::u16string& text)
{
    // 4010 is a stand-by number, right for an empty list; Renumber gives the item the one for its
    // place.
    m_stored.push_back(MakeMenuItem(4010, text));
    Renumber();
    return true;
}

void CBatchSetMetadata::CStringItem::RemoveText(const std::u16string& text)
{
    // Removes all stored texts equal to the given one, case included, and leaves the recent list
    // alone.
    std::erase_if(m_stored, [&](const PopUpMenuItem& item) { return item.text == text; });
    Renumber();
}

void CBatchSetMetadata::CStringItem::SaveLists(CRegistrySettings& recent, CRegistrySettings& stored,
                                               bool rememberCurrent)
{
    // "*" is no text worth remembering, as it means that the field is kept.
    if (rememberCurrent && value != u"*")
        AddRecent(value);
    recent.DeleteValue(m_name.c_str());
    stored.DeleteValue(m_name.c_str());
    // The lists are cut to their limits here, since AddText puts no bound on the stored texts.
    // What lies past the limit is not saved.
    auto write = [this](CRegistrySettings& key, const std::vector<PopUpMenuItem>& list, std::size_t most) {
        StringTable table;
        table.SetOwnsItems(true);
        for (std::size_t i = 0; i < list.size() && i < most; ++i) {
            // The table owns and frees its strings with delete[], so it gets a null-terminated
            // copy and not the item's own buffer.
            auto* copy = new char16_t[list[i].text.size() + 1];
            std::copy(list[i].text.begin(), list[i].text.end(), copy);
            copy[list[i].text.size()] = u'\0';
            table.Add(copy);
        }
        key.WriteStringList(m_name.c_str(), table);
    };
    write(recent, m_recent, kMaxRecent);
    write(stored, m_stored, kMaxStored);
}

CBatchSetMetadata::CNumericStringItem::CNumericStringItem(CBatchSetMetadata& tool, CRegistrySettings* recent,
                                                          CRegistrySettings* stored, int kind, int tag, int tab,
                                                          int control, int second, std::u16string name)
    : CStringItem(tool, recent, stored, kind, tag, tab, control, std::move(name), -1), secondControl(second)
{
}

void CBatchSetMetadata::CNumericStringItem::FormatPreview(std::u16string& text, CFileContext& context,
                                                          const CSequenceHandler& sequence)
{
    if (context.GetPreviewOverride(m_kind, m_tag, text))
        return;
    // A negative sourceField means the typed text is used; otherwise the value comes from that
    // other field.
    if (sourceField < 0) {
        if (!ExpandFor(context, sequence, text))
            context.ReadCurrentText(m_tag, text);
        return;
    }
    context.ReadCurrentText(sourceField, text);
}

bool CBatchSetMetadata::CNumericStringItem::Apply(CFileContext& context, const CSequenceHandler& sequence, bool&)
{
    std::u16string text;
    if (sourceField < 0) {
        if (!ExpandFor(context, sequence, text))
            return true;
    } else {
        context.ReadCurrentText(sourceField, text);
    }
    // The number at the start is what counts: "12 mm" writes 12, and a text that does not start
    // with a number writes 0.
    return context.SetIntValue(m_kind, m_tag, LeadingInteger(text));
}

void CBatchSetMetadata::CNumericStringItem::Load(CRegistrySettings& key)
{
    CRegistrySettings sub;
    // The item has a subkey of its own name. The base class then reads the text there under that
    // same name, next to FieldValue.
    sub.OpenChild(key, m_name.c_str());
    CStringItem::Load(sub);
    sourceField = sub.ReadInt(u"FieldValue", -1);
}

void CBatchSetMetadata::CNumericStringItem::Save(CRegistrySettings& key)
{
    CRegistrySettings sub;
    // Must build the same subkey as Load, with the text and FieldValue side by side, or the saved
    // values would not be found again.
    sub.OpenChild(key, m_name.c_str());
    CStringItem::Save(sub);
    sub.WriteInt(u"FieldValue", sourceField);
}

CBatchSetMetadata::CMultiValueStringItem::CMultiValueStringItem(CBatchSetMetadata& tool, CRegistrySettings* recent,
                                                                CRegistrySettings* stored, int kind, int tag, int tab,
                                                                int control, std::u16string name)
    : CStringItem(tool, recent, stored, kind, tag, tab, control, std::move(name), -1)
{
}

// "b, a;b," becomes "b, a": the order of first appearance stays, and empties and repeats go.
std::u16string CBatchSetMetadata::CMultiValueStringItem::JoinUnique(const std::u16string& text,
                                                                    const std::u16string& separators)
{
    // Trimmed as the writer trims them: the preview shows the values the file will get.
    std::vector<std::u16string> seen;
    std::u16string out;
    for (const std::u16string& piece : SplitAt(text, separators)) {
        const std::u16string token = Trim(piece);
        if (token.empty() || std::find(seen.begin(), seen.end(), token) != seen.end())
            continue;
        seen.push_back(token);
        if (!out.empty())
            out += u", ";
        out += token;
    }
    return out;
}

bool CBatchSetMetadata::CMultiValueStringItem::Apply(CFileContext& context, const CSequenceHandler& sequence, bool&)
{
    std::u16string text;
    if (!ExpandFor(context, sequence, text))
        return true;
    // Splitting is switched on here, unlike in the plain text item, so each part becomes a value
    // of its own.
    return context.SetMultiValue(m_kind, m_tag, text, true);
}

void CBatchSetMetadata::CMultiValueStringItem::FormatPreview(std::u16string& text, CFileContext& context,
                                                             const CSequenceHandler& sequence)
{
    if (context.GetPreviewOverride(m_kind, m_tag, text))
        return;
    if (!ExpandFor(context, sequence, text)) {
        context.ReadCurrentText(m_tag, text);
        return;
    }
    // The separators have to match those in SetMultiValue, or the preview would show other values
    // than the ones written.
    text = JoinUnique(text, u",;");
}

std::vector<std::u16string> CBatchSetMetadata::CCategoryItem::SplitNames(const std::u16string& text)
{
    // Repeats are dropped once trimmed: " a" after "a" names the same category.
    std::vector<std::u16string> names;
    for (const std::u16string& token : SplitAt(text, u",;")) {
        const std::u16string name = Trim(token);
        // This test heeds case, so "A, a" gives two names. SetCategories ignores case, so both may
        // end at the same category.
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

bool CBatchSetMetadata::CCategoryItem::Apply(CFileContext& context, const CSequenceHandler& sequence, bool&)
{
    std::u16string text;
    if (!ExpandFor(context, sequence, text))
        return true;
    // An empty text gives no names, which removes the entry's categories; "*" has already returned
    // above and keeps them.
    return context.SetCategories(SplitNames(text));
}

CBatchSetMetadata::CDateItem::CDateItem(CBatchSetMetadata& tool, int kind, int tag, int tab, int control, int second,
                                        std::u16string name, std::uint64_t defaultTime)
    : CItem(tool, kind, tag, tab, control, std::move(name)), secondControl(second), value(defaultTime),
      defaultValue(defaultTime)
{
}

void CBatchSetMetadata::CDateItem::Reset()
{
    // Off and without a source field the item writes nothing, so a reset date leaves the files'
    // dates alone.
    enabled = 0;
    sourceField = -1;
    value = defaultValue;
}

bool CBatchSetMetadata::CDateItem::Apply(CFileContext& context, const CSequenceHandler&, bool&)
{
    std::int64_t newValue = static_cast<std::int64_t>(value);
    // A source field wins over the typed date, whether enabled is set or not. If the source has no
    // usable value the item fails, and Process reports the file.
    if (sourceField >= 0) {
        MetadataValue source;
        if (!context.ReadCurrent(sourceField, source) || !source.GetInt64(newValue))
            return false;
    } else if (!enabled) {
        return true;
    }
    return context.SetInt64Value(m_kind, m_tag, newValue);
}

void CBatchSetMetadata::CDateItem::FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler&)
{
    text.clear();
    if (context.GetPreviewOverride(m_kind, m_tag, text))
        return;
    // A source without a date leaves the preview empty, since the text was cleared above.
    if (sourceField >= 0) {
        MetadataValue source;
        std::int64_t ticks = 0;
        if (context.ReadCurrent(sourceField, source) && source.GetInt64(ticks))
            text = DateTimeText(static_cast<std::uint64_t>(ticks));
        return;
    }
    if (enabled)
        text = DateTimeText(value);
    else
        context.ReadCurrentText(m_tag, text);
}

void CBatchSetMetadata::CDateItem::Load(CRegistrySettings& key)
{
    CRegistrySettings sub;
    sub.OpenChild(key, m_name.c_str());
    enabled = sub.ReadInt(u"Enabled", 0) != 0 ? 1 : 0;
    // A value with its top bit set is refused below, because Apply passes the ticks on as a signed
    // number and they would turn negative.
    std::uint64_t stored = 0;
    DWORD size = sizeof stored;
    // Eight bytes exactly; anything else is not a date this tool wrote.
    value = sub.ReadBinary(u"Value", &stored, &size) == 0 && size == sizeof stored && (stored >> 63) == 0 ? stored
                                                                                                          : defaultValue;
    sourceField = sub.ReadInt(u"FieldValue", -1);
}

void CBatchSetMetadata::CDateItem::Save(CRegistrySettings& key)
{
    CRegistrySettings sub;
    sub.OpenChild(key, m_name.c_str());
    sub.WriteInt(u"Enabled", enabled);
    // Written as the eight raw bytes that Load insists on; another size would make it fall back to
    // the default.
    sub.WriteBinary(u"Value", &value, sizeof value);
    sub.WriteInt(u"FieldValue", sourceField);
}

CBatchSetMetadata::CComboItem::CComboItem(CBatchSetMetadata& tool, int kind, int tag, int tab, int control, int second,
                                          std::u16string name)
    : CItem(tool, kind, tag, tab, control, std::move(name)), secondControl(second)
{
    // A new item starts at "keep", so it changes nothing until the user chooses.
    selectedIndex = GetKeepIndex();
}

std::vector<std::int64_t> CBatchSetMetadata::CComboItem::LookupIds() const
{
    std::vector<std::int64_t> ids;
    const MetadataField* field = Field();
    if (field == nullptr)
        return ids;
    std::vector<MetadataLookupItem> items;
    // A catalogue list takes precedence over the field's built-in items. ChoiceTexts follows the
    // same order, which is needed because a position in the texts is used as a position in these
    // ids.
    if (field->GetLookupListID() != 0 && m_tool.Handler()->GetCatalog() != nullptr)
        m_tool.Handler()->GetCatalog()->GetLookupListItems(field->GetLookupListID(), items);
    else if (field->GetLookupItems() != nullptr)
        items = *field->GetLookupItems();
    for (const MetadataLookupItem& item : items)
        ids.push_back(item.itemId);
    return ids;
}

std::vector<std::u16string> CBatchSetMetadata::CComboItem::ChoiceTexts() const
{
    std::vector<std::u16string> texts;
    if (IsRating()) {
        // The rating has six fixed choices, 0 to 5, so its keep position is 6 and its clear
        // position 7.
        for (int i = 0; i <= 5; ++i)
            texts.push_back(orquil::text::Utf8ToUtf16(std::to_string(i)));
        return texts;
    }
    const MetadataField* field = Field();
    if (field == nullptr)
        return texts;
    std::vector<MetadataLookupItem> items;
    if (field->GetLookupListID() != 0 && m_tool.Handler()->GetCatalog() != nullptr)
        m_tool.Handler()->GetCatalog()->GetLookupListItems(field->GetLookupListID(), items);
    else if (field->GetLookupItems() != nullptr)
        items = *field->GetLookupItems();
    for (const MetadataLookupItem& item : items)
        texts.push_back(item.value);
    return texts;
}

// Keep is the place just past the last choice and clear the one after it, so both move when the
// list grows or shrinks.
int CBatchSetMetadata::CComboItem::GetKeepIndex() const { return static_cast<int>(ChoiceTexts().size()); }

void CBatchSetMetadata::CComboItem::Reset()
{
    selectedIndex = GetKeepIndex();
    sourceField = -1;
}

// Turns the selection or the source field into a choice position. Negative results are signals: -1
// keeps the field, -2 clears it and -3 means that there are no choices to pick from.
int CBatchSetMetadata::CComboItem::Resolve(CFileContext& context) const
{
    const int count = GetKeepIndex();
    int index = selectedIndex;
    bool ratingSource = false;
    if (sourceField < 0) {
        if (index == count || index < 0)
            return -1;
        if (index == count + 1)
            return -2;
    } else {
        MetadataValue source;
        // A source field without a value clears the target rather than keeping it, since the user
        // asked for a copy of that field.
        if (!context.ReadCurrent(sourceField, source))
            return -2;
        const int sourceType = m_tool.Handler() ? m_tool.Handler()->GetFieldType(sourceField) : -1;
        if (sourceType == kFieldTypeSingleLookupList || sourceType == kFieldTypeMultiLookupList) {
            MetadataValue::LookupItemList items;
            if (!source.GetStringList(items) || items.empty())
                return -2;
            const std::vector<std::int64_t> ids = [&] {
                // A short-lived item for the source field, made just to read that field's ids in
                // list order through LookupIds.
                CComboItem probe(m_tool, m_kind, sourceField, 0, 0, 0, u"");
                return probe.LookupIds();
            }();
            const auto at = std::find(ids.begin(), ids.end(), items.front().itemId);
            if (at == ids.end())
                return -2;
            // What carries over is the position, not the text: the source's third item is index 2,
            // which picks the third choice here or, for a rating, three stars.
            index = static_cast<int>(at - ids.begin());
            // A list position read into the rating counts from one star.
            if (IsRating() && index < 5)
                ++index;
        } else {
            std::int32_t number = 0;
            if (!source.GetInt(number))
                return -2;
            index = number;
            ratingSource = sourceField == kRatingTag;
        }
    }
    // A rating is its own number, so no lookup follows. A source value of 9 becomes 5 and a
    // negative one 0.
    if (IsRating())
        return std::clamp(index, 0, 5);
    if (count == 0)
        return -3;
    // Stars count from one and positions from zero. Three stars pick position 2, five stars in a
    // list of three pick the last one, and no stars clear the field.
    if (ratingSource) {
        if (index <= 0)
            return -2;
        return std::min(index - 1, count - 1);
    }
    // Any other number is taken as a position: 7 in a list of four picks position 3.
    return std::clamp(index, 0, count - 1);
}

bool CBatchSetMetadata::CComboItem::Apply(CFileContext& context, const CSequenceHandler&, bool&)
{
    const int resolved = Resolve(context);
    if (resolved == -1)
        return true;
    if (resolved == -3)
        return false;
    // A rating has no empty state here, so clearing it writes 0. Rating also has no id list, so it
    // must be handled before LookupIds is used.
    if (IsRating())
        return context.SetIntValue(m_kind, m_tag, resolved < 0 ? 0 : resolved);
    if (resolved == -2)
        return context.SetListValue(m_kind, m_tag, {});
    const std::vector<std::int64_t> ids = LookupIds();
    // The position was limited by the number of texts, and the ids come from the same list in the
    // same order. The checked access throws if the two ever differ.
    return context.SetListValue(m_kind, m_tag, {ids.at(static_cast<std::size_t>(resolved))});
}

void CBatchSetMetadata::CComboItem::FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler&)
{
    text.clear();
    if (context.GetPreviewOverride(m_kind, m_tag, text))
        return;
    const int resolved = Resolve(context);
    if (resolved == -1) {
        context.ReadCurrentText(m_tag, text);
        return;
    }
    const std::vector<std::u16string> texts = ChoiceTexts();
    // A clear or a missing list leaves the text empty, which is how the cleared field will look.
    if (resolved >= 0 && resolved < static_cast<int>(texts.size()))
        text = texts[static_cast<std::size_t>(resolved)];
}

void CBatchSetMetadata::CComboItem::Load(CRegistrySettings& key)
{
    // Without a stored number the item falls back to keep. A number past the clear position, left
    // by a longer list, is pulled back to clear.
    selectedIndex = std::clamp(key.ReadInt(m_name.c_str(), GetKeepIndex()), 0, GetClearIndex());
    CRegistrySettings sub;
    sub.OpenChild(key, m_name.c_str());
    sourceField = sub.ReadInt(u"FieldValue", -1);
}

void CBatchSetMetadata::CComboItem::Save(CRegistrySettings& key)
{
    // The position is a value of the parent key and the source sits in a subkey of the same name;
    // the registry allows both side by side.
    key.WriteInt(m_name.c_str(), selectedIndex);
    CRegistrySettings sub;
    sub.OpenChild(key, m_name.c_str());
    sub.WriteInt(u"FieldValue", sourceField);
}

// ---- The operation ----

CBatchSetMetadata::CBatchSetMetadata(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added,
                                     CDirRefTable* removed, int* categoriesCreated, const std::u16string& helpFileName,
                                     bool iptcFields, CDataManager* dataManager)
    : CBatchOperation(host, changed, added, removed, helpFileName), m_categoriesCreated(categoriesCreated),
      m_iptcFields(iptcFields), m_data(dataManager)
{
}

CBatchSetMetadata::~CBatchSetMetadata() = default;

void CBatchSetMetadata::SetBrowserOptions(const CBrowserOptions& options)
{
    // ExpandValue reads these formats for date and time tokens, so they have to be set before
    // previewing or processing to take effect.
    tokenFormats.custom = options.OutputCustomFormatSelected != 0;
    tokenFormats.datePicture = options.OutputCustomDateFormat;
    tokenFormats.timePicture = options.OutputCustomTimeFormat;
}

CMetadataHandler* CBatchSetMetadata::Handler() const { return m_data ? m_data->GetMetadataHandler() : nullptr; }

CBatchSetMetadata::CItem* CBatchSetMetadata::FindItem(const std::u16string& registryName) const
{
    // The item stays owned by m_items; the pointer is good for as long as that list keeps it. An
    // unknown name gives null.
    for (const auto& item : m_items)
        if (item->RegistryName() == registryName)
            return item.get();
    return nullptr;
}

void CBatchSetMetadata::ResetAll()
{
    for (const auto& item : m_items)
        item->Reset();
    startNumber = 1;
    onlyEmpty = 0;
    saveAsDefault = 0;
}

std::u16string CBatchSetMetadata::GetPreviewText(int row, CItem* item)
{
    const DirEntryRefCountPtr entry = GetEntry(row);
    if (!entry)
        return {};
    if (item == nullptr)
        return FileNameOfPath(entry->GetPath());
    // No tag list and no created flag are passed, because FormatPreview reads and does not store.
    CFileContext context(*this, entry, onlyEmpty != 0, nullptr, nullptr);
    // The same formula as in Process, so row 4 with start 10 previews the 14 that the file will
    // get.
    CNumberSequenceHandler sequence(CounterOf(startNumber, row));
    std::u16string text;
    item->FormatPreview(text, context, sequence);
    return text;
}

int CBatchSetMetadata::Process(const Progress& progress)
{
    // Without a progress function the run cannot be stopped. With one, false from it ends the run.
    auto call = [&](const std::u16string& text, int step) { return !progress || progress(text, step); };
    const int count = GetEntryCount();
    // This pass runs before anything is written, so a refusal leaves all files as they were. It
    // ends at the first read-only file, as one question covers the batch.
    for (int i = 0; i < count; ++i) {
        const DirEntryRefCountPtr entry = GetEntry(i);
        const std::u16string path = entry ? entry->GetPath() : std::u16string();
        const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            if (GetHost() != nullptr && !GetHost()->ShowMessage(IDS_SM_READ_ONLY_QUESTION, true))
                return RESULT_REFUSED;
            break;
        }
        if (!call(std::u16string(), 0))
            return RESULT_STOPPED;
    }

    bool errorLines = false;
    for (int i = 0; i < count; ++i) {
        const DirEntryRefCountPtr entry = GetEntry(i);
        // A missing entry is skipped but still uses up its number, so the counters of later files
        // match their preview rows.
        if (!entry)
            continue;
        // Taken before the items run, as setting a field may change the entry's path; the old one
        // is compared with the new further down.
        const std::u16string path = entry->GetPath();
        const std::u16string prefix = FileNameOfPath(path) + u" : ";
        if (!call(FileNameOfPath(path), 0))
            return RESULT_STOPPED;
        const std::string utf8 = batchfiles::Utf8(path);
        // Folders are left out: their read-only mark is neither lifted nor put back.
        const bool readOnly = !entry->IsFolder(0) && batchfiles::IsReadOnly(utf8);
        if (readOnly)
            batchfiles::SetReadOnly(utf8, false);
        // Shared by all items of this file. Each Store of a file field adds its tag here for the
        // single write after the loop.
        std::vector<int> tags;
        bool failedLine = false;
        for (const auto& item : m_items) {
            CFileContext context(*this, entry, onlyEmpty != 0, &tags, m_categoriesCreated);
            CNumberSequenceHandler sequence(CounterOf(startNumber, i));
            bool truncated = false;
            // A failed item does not stop the others, and the file gets one "not written" line
            // however many of its items fail.
            if (!item->Apply(context, sequence, truncated)) {
                if (!failedLine)
                    AddErrorText(prefix + Text(IDS_SM_NOT_WRITTEN));
                failedLine = true;
                errorLines = true;
            } else if (truncated) {
                AddErrorText(FormatLine(IDS_SM_TRUNCATED, prefix, item->GetName(), item->GetMaxLength()));
                errorLines = true;
            }
        }
        // Has to come after all items have stored their values, as the tags alone are passed and
        // the values come from the record. Without tags the file is not touched.
        if (!tags.empty() && !entry->WriteMetadata(tags.data(), static_cast<int>(tags.size()), false)) {
            if (!failedLine)
                AddErrorText(prefix + Text(IDS_SM_NOT_WRITTEN));
            errorLines = true;
        }
        if (m_changed != nullptr) {
            // After a change of path, the entry the host finds under the former path is reported
            // as changed instead of this one.
            if (GetHost() != nullptr && !orquil::text::EqualsNoCase(entry->GetPath(), path)) {
                if (const DirEntryRefCountPtr other = GetHost()->GetEntryFromPath(path))
                    m_changed->Add(other);
            } else {
                m_changed->Add(entry);
            }
        }
        // The mark goes back once the writing is over and before the entry is refreshed.
        if (readOnly)
            batchfiles::SetReadOnly(utf8, true);
        RefreshEntry(entry, true, true);
        // The step is counted after the file is complete, so stopping here leaves no file half
        // done; the files already handled keep their new values.
        if (!call(std::u16string(), 1))
            return RESULT_STOPPED;
    }
    return errorLines ? RESULT_WITH_ERRORS : RESULT_DONE;
}
