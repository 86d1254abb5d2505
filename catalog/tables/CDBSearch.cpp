// The catalogue's search: candidates come from the folder, category and keyword indexes (or every
// live asset), then each candidate's row is tested against the dates, phrases and words.

#include "catalog/tables/CDBSearch.h"

#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/ReadWalk.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <deque>
#include <charconv>
#include <cmath>
#include <iterator>
#include <set>

/// What a search phrase's column holds.
enum class SearchValueKind { Number, Date, Text, List };

namespace {

namespace text = orquil::text;

// Only a to z change; every other byte stays as it is, so the result does not depend on a locale.
// Both sides of a column name comparison go through here, which makes names match in any case.
std::string UpperAscii(std::string value)
{
    for (char& c : value)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return value;
}

// Parses the whole value or fails: " 12.5 " gives 12.5, while "12a", "" and a string of blanks
// give false. Use out only after true, because "12a" stores 12 in it before the trailing letter is
// noticed.
bool ParseDouble(const std::u16string& value, double& out)
{
    const std::string s = text::Utf16ToUtf8(value);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars does not skip leading blanks, and a trailing blank would fail the end test below,
    // so both are trimmed first.
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    if (first == last)
        return false;
    const auto [end, ec] = std::from_chars(first, last, out);
    // Requiring end to reach last is what rejects a number followed by other characters.
    return ec == std::errc() && end == last;
}

/// Between over its values taken in pairs: any pair that holds the value matches, and an end
/// given as "NULL" leaves that side open (a class of "at least" or "at most").
bool BetweenAnyPair(double value, const std::vector<std::u16string>& ends)
{
    // Both bounds are inclusive. An end that is neither "NULL" nor a number makes its pair fail
    // rather than leaving that side open.
    auto holds = [](const std::u16string& end, double v, bool lower) {
        if (end == u"NULL")
            return true;
        double bound = 0;
        return ParseDouble(end, bound) && (lower ? v >= bound : v <= bound);
    };
    // Steps over whole pairs, so a last value without a partner is ignored. With the ends 1, 3, 7,
    // NULL the value 9 fails the pair 1 to 3 and then matches 7 and up.
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2)
        if (holds(ends[i], value, true) && holds(ends[i + 1], value, false))
            return true;
    return false;
}

// Copies the phrase's values in their order, which BetweenAnyPair depends on for its pairs.
// GetValue counts from 1, hence the loop bounds.
std::vector<std::u16string> PhraseValues(const CDBQueryPhraseRec& phrase)
{
    std::vector<std::u16string> values;
    for (int i = 1; i <= phrase.GetValueCount(); ++i)
        values.push_back(phrase.GetValue(i));
    return values;
}

// Tests one number against the phrase's parsed operands. Without operands nothing holds, not even
// "not equal". Between and "all of" do not get this far with a meaning of their own: PhraseHolds
// answers them before calling.
bool CompareNumbers(double value, std::int32_t op, const std::vector<double>& operands)
{
    if (operands.empty())
        return false;
    // The ordering operators look at the first operand alone; further operands matter only to the
    // equality group.
    const double first = operands.front();
    switch (op) {
    // A column holds a single number, so "equal", "any of" and "exactly one of" come to the same
    // test here.
    case kPhraseEqual:
    case kPhraseAnyOf:
    case kPhraseExactlyOneOf:
        return std::any_of(operands.begin(), operands.end(), [&](double v) { return value == v; });
    case kPhraseNotEqual: return std::none_of(operands.begin(), operands.end(), [&](double v) { return value == v; });
    case kPhraseLess: return value < first;
    case kPhraseLessOrEqual: return value <= first;
    case kPhraseGreater: return value > first;
    case kPhraseGreaterOrEqual: return value >= first;
    default: return false;
    }
}

// Tests one text against the operands, ignoring case except for "exactly one of". Operators that
// order or span values have no meaning for text here and answer false.
bool CompareTexts(const std::u16string& valueIn, std::int32_t op, const std::vector<std::u16string>& operands)
{
    std::u16string value = valueIn;
    // Drops trailing blanks from the stored value; the operands are compared as given. For a value
    // of blanks only, find_last_not_of gives npos, npos + 1 wraps to 0 and the whole text is
    // erased.
    value.erase(value.find_last_not_of(u' ') + 1);
    const std::u16string upper = text::ToUpper(value);
    switch (op) {
    case kPhraseEqual:
    case kPhraseAnyOf:
        return std::any_of(operands.begin(), operands.end(),
                           [&](const std::u16string& v) { return upper == text::ToUpper(v); });
    case kPhraseNotEqual:
        return std::none_of(operands.begin(), operands.end(),
                            [&](const std::u16string& v) { return upper == text::ToUpper(v); });
    // One contained operand is enough. An empty operand is found at position 0 of any text, so it
    // matches every value.
    case kPhraseContains:
        return std::any_of(operands.begin(), operands.end(), [&](const std::u16string& v) {
            return upper.find(text::ToUpper(v)) != std::u16string::npos;
        });
    // Compares the trimmed value itself, not its upper-cased form: "Sea" does not match an operand
    // "SEA" here, though it does under "equal".
    case kPhraseExactlyOneOf:
        return std::any_of(operands.begin(), operands.end(), [&](const std::u16string& v) { return value == v; });
    default: return false;
    }
}

/// Whole words are cut at blanks and tabs and compared in any case; otherwise the word may stand
/// anywhere in the text, in any case.
bool TextHasWord(const std::u16string& textValue, const std::u16string& upperWord, bool whole)
{
    // Only the text is upper-cased here; the caller must pass upperWord already upper-cased, as
    // Passes does, or nothing with lower-case letters would be found.
    const std::u16string upper = text::ToUpper(textValue);
    if (!whole)
        return upper.find(upperWord) != std::u16string::npos;
    // Walks the text one blank-separated piece at a time. Punctuation stays part of its piece, so
    // in "red car, old" the word CAR is not found as a whole word, while RED and OLD are.
    std::size_t pos = 0;
    while (pos < upper.size()) {
        const std::size_t start = upper.find_first_not_of(u" \t", pos);
        // Only blanks were left after the last piece.
        if (start == std::u16string::npos)
            break;
        std::size_t end = upper.find_first_of(u" \t", start);
        if (end == std::u16string::npos)
            end = upper.size();
        if (std::u16string_view(upper).substr(start, end - start) == upperWord)
            return true;
        pos = end;
    }
    return false;
}

/// A column of the table, memo or not; null when there is none.
Field4* SearchColumn(CDBTableBase& table, const std::string& name)
{
    Field4* field = table.GetField(name);
    return field ? field : table.GetMemoField(name);
}

/// A field named by its field-set ID: the name is all digits.
bool IsFieldSetId(const std::string& name, std::int64_t& id)
{
    // The digit test also keeps out signs and blanks, so from_chars below sees nothing but digits.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // A digit string too large for 64 bits fails with an error code, and the caller then treats it
    // as a column name.
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    return ec == std::errc() && end == name.data() + name.size();
}

// The upper-case phrase name that Resolve handles apart from columns: its values are asset types,
// which are turned into file types before any row is tested.
constexpr const char* kAssetTypePhrase = "ASSETTYPEID";

} // namespace

// Matches the whole name, in any case, against a pattern where "?" stands for one character and
// "*" for any run, including none. A pattern without "*" must therefore cover the name from first
// to last character.
bool MatchesNamePattern(const std::u16string& nameIn, const std::u16string& patternIn)
{
    const std::u16string name = text::ToUpper(nameIn);
    const std::u16string pattern = text::ToUpper(patternIn);
    // Iterative match with one back-track point: linear in practice, no recursion on hostile input.
    std::size_t n = 0, p = 0, star = std::u16string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // Remembers where the star stands and lets it match nothing at first. Only the latest
            // star is kept: once a later one is reached, widening an earlier one cannot help.
            star = p++;
            resume = n;
        } else if (star != std::u16string::npos) {
            // On a mismatch the star takes one more character and matching restarts just after it.
            // For "AXBXC" and "A*XC" the star first takes nothing, fails at B, and ends up holding
            // "XB" before "XC" matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up; stars left in the pattern can match nothing, any other character
    // cannot.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// A phrase made ready for testing rows: Resolve looks up names and parses values once per search,
// and PhraseHolds then runs on it for each candidate. A list phrase has a null table and is read
// by fieldId instead.
struct CDBSearch::ResolvedPhrase {
    CDBQueryPhraseRec phrase;
    CDBTableBase* table = nullptr; ///< the Asset table or a sub-table
    std::string column;            ///< empty for list fields
    SearchValueKind kind = SearchValueKind::Number;
    std::int64_t fieldId = 0; ///< list fields: their field-set ID
    // The values that parsed as numbers, others left out. For the asset type phrase these are file
    // type IDs, not the values given.
    std::vector<double> numbers;
    // Every value as given, so that "NULL" ends survive for BetweenAnyPair. Left empty for the
    // asset type phrase.
    std::vector<std::u16string> texts;
};

// Where the words are looked for in one field. Exactly one source applies: keywords, list, or
// table with column. CollectTexts dereferences table whenever both flags are false, so Resolve
// must not add an entry without one.
struct CDBSearch::ResolvedWordField {
    std::int64_t fieldId = 0;
    CDBTableBase* table = nullptr;
    std::string column;
    bool memo = false;
    bool list = false;
    bool keywords = false;
};

// Builds the parameters for a plain folder listing. Flags is set as a whole, so further options
// have to be added to it after the call.
CDBSearchParams CDBSearch::ForFolder(std::int64_t folderId, bool subFolders)
{
    CDBSearchParams params;
    params.FolderIds.push_back(folderId);
    params.Flags = subFolders ? kSearchSubFolders : 0;
    return params;
}

// The category counterpart of ForFolder, with the same rule for Flags.
CDBSearchParams CDBSearch::ForCategory(std::int64_t categoryId, bool subCategories)
{
    CDBSearchParams params;
    params.CategoryIds.push_back(categoryId);
    params.Flags = subCategories ? kSearchSubCategories : 0;
    return params;
}

// Checks and stores the request; DoSearch does the work. The result target is kept as a bare
// pointer and must outlive the search. It is not emptied here or in DoSearch, so results are added
// to what it already holds.
int CDBSearch::Init(const CDBSearchParams& params, int resultKind, CDBAssetCollection* records,
                    std::vector<std::int64_t>* ids)
{
    // Cleared first, so that after a refused call DoSearch answers kDBMissingArgument instead of
    // running the previous request.
    m_ready = false;
    if ((resultKind == kSearchResultIds && !ids) || (resultKind == kSearchResultRecords && !records) ||
        (resultKind != kSearchResultIds && resultKind != kSearchResultRecords))
        return kDBMissingArgument;
    // The limits and the clean-up below work on this copy; the caller's parameters stay as they
    // were.
    m_params = params;
    if (m_params.Words.size() > kSearchMaxWords)
        m_params.Words.resize(kSearchMaxWords);
    if (m_params.WordFields.size() > kSearchMaxWordFields)
        m_params.WordFields.resize(kSearchMaxWordFields);
    // An empty word would be found in any text when parts of words count, and in none when whole
    // words are asked, so it must not take part.
    std::erase_if(m_params.Words, [](const std::u16string& word) { return word.empty(); });
    m_kind = resultKind;
    m_records = records;
    m_ids = ids;
    m_ready = true;
    return kDBSuccess;
}

// Gathers the IDs worth testing, sorted and without duplicates. Folders, categories, keywords and
// the tag each narrow the result, so an asset must satisfy all kinds that were given. ids is
// expected to be empty on entry, and restricted tells whether any kind applied.
int CDBSearch::Candidates(std::vector<std::int64_t>& ids, bool& restricted)
{
    restricted = false;
    // Sorted vectors, not node sets: a keyword's thousands of assets are gathered, sorted once and
    // intersected in place.
    auto narrow = [&](std::vector<std::int64_t>&& found) {
        // set_intersection needs both sides sorted. The first kind supplies the list and later
        // ones cut it down: folders giving 3, 5, 9 and a keyword giving 5, 7, 9 leave 5, 9.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        if (!restricted) {
            ids = std::move(found);
        } else {
            std::vector<std::int64_t> both;
            std::set_intersection(ids.begin(), ids.end(), found.begin(), found.end(), std::back_inserter(both));
            ids.swap(both);
        }
        // Set even when nothing was found. Otherwise an empty folder would look like no condition
        // at all and the search could fall through to every live asset.
        restricted = true;
    };
    int rc = kDBSuccess;
    if (!m_params.FolderIds.empty()) {
        auto* folders = static_cast<CDBFolderTable*>(m_assets.Sibling(DBTable::Folder));
        if (!folders || !folders->IsOpen())
            return kDBTableNotOpen;
        // A set, so that a folder named twice, or named along with its own parent, is walked once.
        std::set<std::int64_t> folderIds(m_params.FolderIds.begin(), m_params.FolderIds.end());
        if (m_params.Flags & kSearchSubFolders) {
            for (std::int64_t folder : m_params.FolderIds) {
                std::vector<std::int64_t> subtree;
                // A folder CollectSubtree does not find is no error; its ID stays in folderIds and
                // is still looked up on the assets.
                if ((rc = folders->CollectSubtree(folder, subtree)) != kDBSuccess && rc != kDBNotFound)
                    return rc;
                folderIds.insert(subtree.begin(), subtree.end());
            }
        }
        std::vector<std::int64_t> found;
        for (std::int64_t folder : folderIds) {
            rc = m_assets.ForEachNumberRow("F_ID_TAG", double(folder), [&](bool&) {
                found.push_back(m_assets.GetInt64("ASSET_ID"));
                return kDBSuccess;
            });
            if (rc != kDBSuccess)
                return rc;
        }
        narrow(std::move(found));
    }
    // Collects the assets joined to any of the owners, then narrows once. Owners within one call
    // are alternatives, while separate calls add up as conditions; the "all" flags below rely on
    // that difference.
    auto joined = [&](DBTable joinTable, const char* ownerTag, const std::set<std::int64_t>& owners) {
        auto* joins = static_cast<CDBDeclaredTable*>(m_assets.Sibling(joinTable));
        if (!joins || !joins->IsOpen())
            return kDBTableNotOpen;
        std::vector<std::int64_t> found;
        for (std::int64_t owner : owners) {
            const int walked = joins->ForEachNumberRow(ownerTag, double(owner), [&](bool&) {
                found.push_back(joins->GetInt64("ASSET_ID"));
                return kDBSuccess;
            });
            if (walked != kDBSuccess)
                return walked;
        }
        narrow(std::move(found));
        return kDBSuccess;
    };
    if (!m_params.CategoryIds.empty()) {
        std::set<std::int64_t> categories(m_params.CategoryIds.begin(), m_params.CategoryIds.end());
        if (m_params.Flags & kSearchSubCategories) {
            auto* table = static_cast<CDBDeclaredTable*>(m_assets.Sibling(DBTable::Category));
            if (!table || !table->IsOpen())
                return kDBTableNotOpen;
            // Works down the category tree with a list of parents still to expand instead of
            // recursion.
            std::vector<std::int64_t> pending(categories.begin(), categories.end());
            while (!pending.empty()) {
                const std::int64_t parent = pending.back();
                pending.pop_back();
                rc = table->ForEachNumberRow("PRID_TAG", double(parent), [&](bool&) {
                    const std::int64_t child = table->GetInt64("CAT_ID");
                    // Only a category not seen before is queued. This expands each one once and
                    // ends the walk even if parents form a loop.
                    if (categories.insert(child).second)
                        pending.push_back(child);
                    return kDBSuccess;
                });
                if (rc != kDBSuccess)
                    return rc;
            }
        }
        // Without the flag, one call with the merged set: an asset in any chosen category or
        // sub-category qualifies.
        if (!(m_params.Flags & kSearchAllCategories)) {
            if ((rc = joined(DBTable::JoinCategoryAsset, "CAT_ID_TAG", categories)) != kDBSuccess)
                return rc;
        } else {
            // Each chosen category (with its sub-categories, when asked) must hold the asset.
            for (std::int64_t chosen : m_params.CategoryIds) {
                // The branch is built anew for each chosen category. With A holding sub-category
                // B, and C also chosen, an asset must be in A or B, and also in C. The merged set
                // from above could not express this.
                std::set<std::int64_t> branch{chosen};
                if (m_params.Flags & kSearchSubCategories) {
                    // Needs no check of its own: with the same flag set, the block above has
                    // already returned if this table was absent or closed.
                    auto* table = static_cast<CDBDeclaredTable*>(m_assets.Sibling(DBTable::Category));
                    std::vector<std::int64_t> pending{chosen};
                    while (!pending.empty()) {
                        const std::int64_t parent = pending.back();
                        pending.pop_back();
                        rc = table->ForEachNumberRow("PRID_TAG", double(parent), [&](bool&) {
                            const std::int64_t child = table->GetInt64("CAT_ID");
                            if (branch.insert(child).second)
                                pending.push_back(child);
                            return kDBSuccess;
                        });
                        if (rc != kDBSuccess)
                            return rc;
                    }
                }
                if ((rc = joined(DBTable::JoinCategoryAsset, "CAT_ID_TAG", branch)) != kDBSuccess)
                    return rc;
            }
        }
    }
    if (!m_params.KeywordIds.empty()) {
        if (!(m_params.Flags & kSearchAllKeywords)) {
            const std::set<std::int64_t> keywords(m_params.KeywordIds.begin(), m_params.KeywordIds.end());
            if ((rc = joined(DBTable::JoinKeywordAsset, "KEY_ID_TAG", keywords)) != kDBSuccess)
                return rc;
        } else {
            // One call per keyword, so each narrows the result further and only assets carrying
            // all of them remain.
            for (std::int64_t keyword : m_params.KeywordIds)
                if ((rc = joined(DBTable::JoinKeywordAsset, "KEY_ID_TAG", {keyword})) != kDBSuccess)
                    return rc;
        }
    }
    if (m_params.Flags & kSearchTagged) {
        std::vector<std::int64_t> tagged;
        rc = m_assets.ForEachNumberRow("TAGGEDTAG", 1.0, [&](bool&) {
            tagged.push_back(m_assets.GetInt64("ASSET_ID"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        narrow(std::move(tagged));
    }
    // From here on no condition was given. Reading the whole catalogue must be asked for with
    // kSearchNoFolder; without it the request counts as incomplete.
    if (restricted)
        return kDBSuccess;
    if (!(m_params.Flags & kSearchNoFolder))
        return kDBMissingArgument;
    rc = m_assets.ForEachLiveRow([&] {
        ids.push_back(m_assets.GetInt64("ASSET_ID"));
        return kDBSuccess;
    });
    // Keeps the same promise as narrow: ascending IDs, each once. rc still carries the outcome of
    // the walk and is returned last.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return rc;
}

// Turns the field names and IDs of the request into tables and columns before any row is read. An
// unknown field in a phrase fails the whole search, while an unknown word field is skipped.
int CDBSearch::Resolve(std::vector<ResolvedPhrase>& phrases, std::vector<ResolvedWordField>& wordFields)
{
    // The field list is read only for a search that names fields: a plain keyword or folder
    // listing would otherwise read the whole field-set table every time.
    const bool namesWordFields = (m_params.Flags & kSearchWordFields) && !m_params.WordFields.empty();
    if (m_params.Phrases.empty() && !namesWordFields)
        return kDBSuccess;
    auto* fieldTable = static_cast<CDBFieldSetFieldTable*>(m_assets.Sibling(DBTable::FieldSetField));
    std::vector<CDBFieldSetFieldRec> fields;
    // With the table absent or closed the list stays empty. Phrases naming an asset column still
    // resolve then; those given by field-set ID answer kDBNotFound.
    if (fieldTable && fieldTable->IsOpen()) {
        const int rc = fieldTable->GetFieldList(fields);
        if (rc != kDBSuccess)
            return rc;
    }
    // Maps a column's type letter to the way its values are compared; letters not listed are read
    // as numbers.
    auto kindOfType = [](char type) {
        switch (type) {
        case 'C':
        case 'M':
        case 'W': return SearchValueKind::Text;
        case 'D':
        case 'T':
        case '7': return SearchValueKind::Date;
        default: return SearchValueKind::Number;
        }
    };
    for (const CDBQueryPhraseRec& phrase : m_params.Phrases) {
        ResolvedPhrase resolved;
        resolved.phrase = phrase;
        std::string name = UpperAscii(phrase.FieldName);
        std::int64_t fieldSetId = 0;
        auto field = fields.end();
        if (IsFieldSetId(name, fieldSetId)) {
            field = std::find_if(fields.begin(), fields.end(),
                                 [&](const CDBFieldSetFieldRec& f) { return f.FLD_SET_ID == fieldSetId; });
            if (field == fields.end())
                return kDBNotFound;
            // From here on the name is the column's, so a phrase given by ID and one given by
            // column name take the same path.
            name = UpperAscii(field->COL_NAME);
        } else {
            // Finding nothing is no error yet: the name may be the asset type phrase or an asset
            // column missing from the field list.
            field = std::find_if(fields.begin(), fields.end(),
                                 [&](const CDBFieldSetFieldRec& f) { return UpperAscii(f.COL_NAME) == name; });
        }
        if (name == kAssetTypePhrase) {
            // The asset's type is the type its file type is joined to.
            resolved.table = &m_assets;
            resolved.column = "FILE_TP_ID";
            resolved.kind = SearchValueKind::Number;
            std::vector<double> assetTypes;
            for (const std::u16string& value : PhraseValues(phrase)) {
                double number = 0;
                if (ParseDouble(value, number))
                    assetTypes.push_back(number);
            }
            // The phrase now compares the asset's FILE_TP_ID with these file types. If the asset
            // types are joined to none, numbers is empty and the phrase holds for no asset.
            const int rc = FileTypesOfAssetTypes(assetTypes, resolved.numbers);
            if (rc != kDBSuccess)
                return rc;
            phrases.push_back(std::move(resolved));
            continue;
        }
        const bool listField = field != fields.end() && (field->DATA_TYPE == kFieldMultiLookup ||
                                                         field->DATA_TYPE == kFieldMultiStringList);
        // Lists are tried first because their values are rows of another table, not a column.
        // After that a column of the asset row wins over one of the same name in a sub-table.
        if (listField) {
            resolved.kind = SearchValueKind::List;
            resolved.fieldId = field->FLD_SET_ID;
        } else if (!name.empty() && SearchColumn(m_assets, name)) {
            resolved.table = &m_assets;
        } else if (field != fields.end() && field->FS_TABL_ID > 0 && m_assets.GetSubTable(field->FS_TABL_ID)) {
            resolved.table = m_assets.GetSubTable(field->FS_TABL_ID);
            if (!SearchColumn(*resolved.table, name))
                return kDBNotFound;
        } else {
            return kDBNotFound;
        }
        // Null for list fields, which keep the kind set above. For the others the column was found
        // just before, so SearchColumn cannot give null here.
        if (resolved.table) {
            resolved.column = name;
            resolved.kind = kindOfType(SearchColumn(*resolved.table, name)->Type());
        }
        for (const std::u16string& value : PhraseValues(phrase)) {
            double number = 0;
            if (ParseDouble(value, number))
                resolved.numbers.push_back(number);
            resolved.texts.push_back(value);
        }
        phrases.push_back(std::move(resolved));
    }
    if (!(m_params.Flags & kSearchWordFields))
        return kDBSuccess;
    for (std::int64_t id : m_params.WordFields) {
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const CDBFieldSetFieldRec& f) { return f.FLD_SET_ID == id; });
        // Skipping an entry makes its texts missing from the search, nothing more.
        if (field == fields.end())
            continue;
        ResolvedWordField resolved;
        resolved.fieldId = id;
        if (id == kFieldSetKeywords) {
            resolved.keywords = true;
        } else if (field->DATA_TYPE == kFieldMultiLookup || field->DATA_TYPE == kFieldMultiStringList) {
            resolved.list = true;
        } else if (field->DATA_TYPE == kFieldString || field->DATA_TYPE == kFieldMemo) {
            // FS_TABL_ID 0 means the asset row itself; any other value names a sub-table, which
            // may not exist and is tested below.
            resolved.table = field->FS_TABL_ID == 0 ? static_cast<CDBTableBase*>(&m_assets)
                                                    : m_assets.GetSubTable(field->FS_TABL_ID);
            resolved.column = field->COL_NAME;
            resolved.memo = field->DATA_TYPE == kFieldMemo;
            if (!resolved.table || !SearchColumn(*resolved.table, resolved.column))
                continue;
        } else {
            continue;
        }
        wordFields.push_back(std::move(resolved));
    }
    return kDBSuccess;
}

// Tests one phrase for one asset. The asset's row must be current in m_assets, as Passes arranges,
// because columns of that table are read without seeking. Values that cannot be read make a phrase
// fail rather than end the search.
bool CDBSearch::PhraseHolds(std::int64_t assetId, const ResolvedPhrase& phrase)
{
    const std::int32_t op = phrase.phrase.Operator;
    // Must come before the table reference below, since a list phrase has no table.
    if (phrase.kind == SearchValueKind::List) {
        auto* lists = static_cast<CDBLookupValueItemTable*>(m_assets.Sibling(DBTable::LookupValueItem));
        std::vector<std::int64_t> items;
        if (!lists || lists->GetItemIDs(assetId, phrase.fieldId, items) != kDBSuccess)
            return false;
        auto has = [&](double wanted) {
            return std::find(items.begin(), items.end(), std::int64_t(wanted)) != items.end();
        };
        // all_of is true for an empty range, so without this test a phrase whose values all failed
        // to parse would match every asset. With items 4, 7, 9 the values 4 and 9 hold, 4 and 5 do
        // not.
        if (op == kPhraseAllOf)
            return !phrase.numbers.empty() && std::all_of(phrase.numbers.begin(), phrase.numbers.end(), has);
        if (op == kPhraseAnyOf || op == kPhraseEqual)
            return std::any_of(phrase.numbers.begin(), phrase.numbers.end(), has);
        if (op == kPhraseNotEqual)
            return std::none_of(phrase.numbers.begin(), phrase.numbers.end(), has);
        return false;
    }
    CDBTableBase& table = *phrase.table;
    if (&table != &m_assets) {
        bool found = false;
        // An asset without a row in the sub-table has no value: only "not equal" holds for it.
        if (table.FindByID(assetId, found) != kDBSuccess || !found)
            return op == kPhraseNotEqual;
    }
    switch (phrase.kind) {
    case SearchValueKind::Text: {
        // Memo columns have their own getter, so the column is looked up to choose the right one.
        Field4* field = SearchColumn(table, phrase.column);
        const std::u16string value = field && field->IsMemo() ? table.GetMemoString(phrase.column)
                                                               : table.GetString(phrase.column);
        return CompareTexts(value, op, phrase.texts);
    }
    case SearchValueKind::Date: {
        FILETIME value{};
        table.GetDateTime(phrase.column, value);
        const CDBTimestamp date(value);
        // An empty date would otherwise compare as very early or very late; it has no place in an
        // order, so only "not equal" holds.
        if (date.IsEmpty())
            return op == kPhraseNotEqual;
        // Dates come ready-made from the phrase's Time1 and Time2; numbers and texts play no part.
        // Between includes both ends.
        const CDBTimestamp& first = phrase.phrase.Time1;
        const CDBTimestamp& second = phrase.phrase.Time2;
        switch (op) {
        case kPhraseEqual: return date == first;
        case kPhraseNotEqual: return date != first;
        case kPhraseLess: return date < first;
        case kPhraseLessOrEqual: return date <= first;
        case kPhraseGreater: return date > first;
        case kPhraseGreaterOrEqual: return date >= first;
        case kPhraseBetween: return date >= first && date <= second;
        default: return false;
        }
    }
    default: {
        Field4* field = table.GetField(phrase.column);
        const double value = field ? field->Double() : 0;
        // A single number can equal all values only if they are all the same. The empty test is
        // needed for the same reason as for lists.
        if (op == kPhraseAllOf)
            return !phrase.numbers.empty() && std::all_of(phrase.numbers.begin(), phrase.numbers.end(),
                                                          [&](double v) { return value == v; });
        // Uses texts because "NULL" does not parse: the ends NULL, 5 would leave just 5 in numbers
        // and the pairing would be lost.
        if (op == kPhraseBetween)
            return BetweenAnyPair(value, phrase.texts);
        return CompareNumbers(value, op, phrase.numbers);
    }
    }
}

// Appends every text in which the words may occur for this asset. A table that is absent or a
// lookup that fails adds no text and reports nothing, so it shows up as a word not found.
void CDBSearch::CollectTexts(std::int64_t assetId, const std::vector<ResolvedWordField>& wordFields,
                             std::vector<std::u16string>& texts)
{
    auto* items = static_cast<CDBLookupListItemTable*>(m_assets.Sibling(DBTable::LookupListItem));
    for (const ResolvedWordField& field : wordFields) {
        if (field.keywords) {
            auto* joins = static_cast<CDBJoinKeywordAssetTable*>(m_assets.Sibling(DBTable::JoinKeywordAsset));
            auto* keywords = static_cast<CDBKeywordTable*>(m_assets.Sibling(DBTable::Keyword));
            std::vector<CDBJoinCategoryAssetRec> rows;
            if (joins && keywords && joins->GetAssetJoins(assetId, rows) == kDBSuccess) {
                for (const CDBJoinCategoryAssetRec& row : rows) {
                    std::u16string name;
                    // Keyword joins are read into the category join record, so CAT_ID carries the
                    // keyword's ID here.
                    if (keywords->GetKeywordText(row.CAT_ID, name) == kDBSuccess)
                        texts.push_back(std::move(name));
                }
            }
        } else if (field.list) {
            auto* lists = static_cast<CDBLookupValueItemTable*>(m_assets.Sibling(DBTable::LookupValueItem));
            std::vector<std::int64_t> ids;
            if (lists && items && lists->GetItemIDs(assetId, field.fieldId, ids) == kDBSuccess) {
                for (std::int64_t id : ids) {
                    CDBLookupListItemRec item;
                    if (items->GetItem(id, item) == kDBSuccess)
                        texts.push_back(item.VALUE);
                }
            }
        } else {
            CDBTableBase& table = *field.table;
            // Starts as true for the asset table, whose current row is read without a lookup. Only
            // a sub-table is positioned by ID, and an asset without a row there adds nothing.
            bool found = true;
            if (&table != &m_assets && (table.FindByID(assetId, found) != kDBSuccess || !found))
                continue;
            texts.push_back(field.memo ? table.GetMemoString(field.column) : table.GetString(field.column));
        }
    }
    if (m_params.Flags & kSearchCategoryNames) {
        auto* joins = static_cast<CDBJoinCategoryAssetTable*>(m_assets.Sibling(DBTable::JoinCategoryAsset));
        auto* categories = static_cast<CDBCategoryTable*>(m_assets.Sibling(DBTable::Category));
        std::vector<CDBJoinCategoryAssetRec> rows;
        if (joins && categories && joins->GetAssetJoins(assetId, rows) == kDBSuccess) {
            for (const CDBJoinCategoryAssetRec& row : rows) {
                std::u16string name;
                if (categories->GetCategoryText(row.CAT_ID, name) == kDBSuccess)
                    texts.push_back(std::move(name));
            }
        }
    }
    if (m_params.Flags & kSearchFolderNames) {
        auto* folders = static_cast<CDBFolderTable*>(m_assets.Sibling(DBTable::Folder));
        std::int64_t folderId = 0;
        // Adds the name of the folder that directly holds the asset, not those of the folders
        // above it.
        if (folders && m_assets.GetAssetFolderID(assetId, folderId) == kDBSuccess) {
            CDBFolderRec folder;
            folder.FOLDER_ID = folderId;
            if (folders->GetFolder(folder) == kDBSuccess)
                texts.push_back(folder.NAME);
        }
    }
}

// Runs the tests one after another and leaves at the first that fails. The return value reports
// errors only: a rejected asset answers kDBSuccess with passes false, and passes turns true only
// in StatePasses.
int CDBSearch::Passes(std::int64_t assetId, const std::vector<ResolvedPhrase>& phrases,
                      const std::vector<ResolvedWordField>& wordFields, bool& passes)
{
    passes = false;
    const int rc = m_assets.SeekAsset(assetId);
    // A candidate may come from a join whose asset row is not there; it is passed over and the
    // search goes on.
    if (rc == kDBNotFound)
        return kDBSuccess;
    if (rc != kDBSuccess)
        return rc;
    if (!m_params.IncludePseudoAssets && m_assets.GetInt64("FILE_TP_ID") == kPseudoAssetFileType)
        return kDBSuccess;
    if (!m_params.NamePattern.empty() && !MatchesNamePattern(m_assets.GetString("NAME"), m_params.NamePattern))
        return kDBSuccess;
    if ((m_params.Flags & kSearchUntagged) && m_assets.GetInt64("TAGGED") > 0)
        return kDBSuccess;
    if (!m_params.DateRanges.empty()) {
        FILETIME value{};
        m_assets.GetDateTime(m_dateColumn, value);
        const CDBTimestamp date(value);
        // An asset without a date fails even a range open at both ends. The ranges are
        // alternatives, and each includes its ends.
        const bool inRange = !date.IsEmpty() &&
                             std::any_of(m_params.DateRanges.begin(), m_params.DateRanges.end(),
                                         [&](const CDBDateRangeRec& range) {
                                             return (range.Start.IsEmpty() || date >= range.Start) &&
                                                    (range.End.IsEmpty() || date <= range.End);
                                         });
        if (!inRange)
            return kDBSuccess;
    }
    for (const ResolvedPhrase& phrase : phrases) {
        // Sub-table and list reads move other tables only; the asset row stays current.
        if (!PhraseHolds(assetId, phrase))
            return kDBSuccess;
    }
    // Words count only when there is somewhere to look for them. Without a place they are ignored
    // instead of rejecting every asset.
    const bool wordsAsked =
        !m_params.Words.empty() && ((m_params.Flags & (kSearchWordFields | kSearchCategoryNames | kSearchFolderNames)) ||
                                    m_params.WordsInFileNames);
    if (wordsAsked) {
        std::vector<std::u16string> texts;
        if (m_params.WordsInFileNames)
            texts.push_back(m_assets.GetString("NAME"));
        CollectTexts(assetId, wordFields, texts);
        const bool whole = m_params.Flags & kSearchWholeWords;
        // A word may be in any of the texts, and different words in different ones: with "red" in
        // the file name and "car" in a keyword, a search for all words matches.
        auto found = [&](const std::u16string& word) {
            const std::u16string upper = text::ToUpper(word);
            return std::any_of(texts.begin(), texts.end(),
                               [&](const std::u16string& t) { return TextHasWord(t, upper, whole); });
        };
        const bool matched = (m_params.Flags & kSearchAllWords)
                                 ? std::all_of(m_params.Words.begin(), m_params.Words.end(), found)
                                 : std::any_of(m_params.Words.begin(), m_params.Words.end(), found);
        if (!matched)
            return kDBSuccess;
    }
    // Joins are read last: they move other tables only.
    return StatePasses(assetId, passes);
}

// The last tests, for assets that must have no category or no keyword. Unlike in CollectTexts, a
// join table that is absent or closed is an error, because "no joins" could not be told from "not
// readable".
int CDBSearch::StatePasses(std::int64_t assetId, bool& passes)
{
    passes = false;
    auto hasJoins = [&](DBTable table, bool& found) {
        auto* joins = static_cast<CDBJoinOwnerAssetTable*>(m_assets.Sibling(table));
        if (!joins || !joins->IsOpen())
            return kDBTableNotOpen;
        return joins->HasAssetJoins(assetId, found);
    };
    if (m_params.Flags & kSearchUncategorized) {
        bool found = false;
        if (const int rc = hasJoins(DBTable::JoinCategoryAsset, found); rc != kDBSuccess)
            return rc;
        if (found)
            return kDBSuccess;
    }
    if (m_params.Flags & kSearchWithoutKeywords) {
        bool found = false;
        if (const int rc = hasJoins(DBTable::JoinKeywordAsset, found); rc != kDBSuccess)
            return rc;
        if (found)
            return kDBSuccess;
    }
    // Reached only when neither condition ruled the asset out, including when neither was asked
    // for.
    passes = true;
    return kDBSuccess;
}

// Appends the file types joined to each asset type. Joins to 10, 11 and to 11, 12 give 10, 11, 11,
// 12; the repeat is harmless, as the values are only compared for equality.
int CDBSearch::FileTypesOfAssetTypes(const std::vector<double>& assetTypes, std::vector<double>& fileTypes)
{
    auto* joins = static_cast<CDBDeclaredTable*>(m_assets.Sibling(DBTable::JoinAssetTypeFileType));
    if (!joins || !joins->IsOpen())
        return kDBTableNotOpen;
    for (double assetType : assetTypes) {
        const int rc = joins->ForEachNumberRow("ATYPID_TAG", assetType, [&](bool&) {
            fileTypes.push_back(double(joins->GetInt64("FILE_TP_ID")));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Chooses the asset column that DateRanges apply to. DateColumn is the fallback, kept when no
// field is named or when the named field is not a column of the asset row.
int CDBSearch::ResolveDateColumn()
{
    m_dateColumn = m_params.DateColumn;
    if (m_params.DateFieldId == 0 || m_params.DateRanges.empty())
        return kDBSuccess;
    auto* fieldTable = static_cast<CDBFieldSetFieldTable*>(m_assets.Sibling(DBTable::FieldSetField));
    std::vector<CDBFieldSetFieldRec> fields;
    // Any failure to read the field list is reported as kDBTableNotOpen, whatever GetFieldList
    // answered.
    if (!fieldTable || !fieldTable->IsOpen() || fieldTable->GetFieldList(fields) != kDBSuccess)
        return kDBTableNotOpen;
    for (const CDBFieldSetFieldRec& field : fields)
        if (field.FLD_SET_ID == m_params.DateFieldId && field.FS_TABL_ID == 0 && SearchColumn(m_assets, field.COL_NAME)) {
            m_dateColumn = UpperAscii(field.COL_NAME);
            return kDBSuccess;
        }
    // A date kept outside the asset row is ranged on the catalogue date.
    return kDBSuccess;
}

// Runs the request stored by Init: resolve names, hold the tables, gather candidates, then test
// and deliver each one. Results come in ascending asset ID, since the candidates are sorted. On an
// error, those delivered so far stay in the target.
int CDBSearch::DoSearch()
{
    if (!m_ready)
        return kDBMissingArgument;
    if (!m_assets.IsOpen())
        return kDBTableNotOpen;
    std::vector<ResolvedPhrase> phrases;
    std::vector<ResolvedWordField> wordFields;
    // Done before any table is held, so a request with an unknown field ends without that cost,
    // and because wordFields decides below which tables are read.
    int rc = Resolve(phrases, wordFields);
    if (rc == kDBSuccess)
        rc = ResolveDateColumn();
    if (rc != kDBSuccess)
        return rc;
    // A search reads rows only: each table it walks is held once for the whole search instead of
    // locked and looked at again for every row (a keyword's thousands of joins and their assets).
    // Only the tables this search reads are held: taking a hold costs a lock each.
    const std::uint16_t flags = m_params.Flags;
    const bool wordsAsked = !m_params.Words.empty();
    const bool keywordWords = wordsAsked && (flags & kSearchWordFields) &&
                              std::any_of(wordFields.begin(), wordFields.end(),
                                          [](const ResolvedWordField& field) { return field.keywords; });
    const bool readsKeywordJoins = !m_params.KeywordIds.empty() || (flags & kSearchWithoutKeywords) || keywordWords;
    const bool readsCategoryJoins = !m_params.CategoryIds.empty() || (flags & kSearchUncategorized) ||
                                    (wordsAsked && (flags & kSearchCategoryNames));
    const bool readsCategories = (!m_params.CategoryIds.empty() && (flags & kSearchSubCategories)) ||
                                 (wordsAsked && (flags & kSearchCategoryNames));
    const bool readsFolders = !m_params.FolderIds.empty() || (wordsAsked && (flags & kSearchFolderNames));
    // A deque adds elements at the end without moving those already there, so each hold stays in
    // place until DoSearch returns, by whichever path.
    std::deque<ReadWalk> walks;
    walks.emplace_back(&m_assets);
    for (const auto& [table, read] : {std::pair{DBTable::JoinKeywordAsset, readsKeywordJoins},
                                      std::pair{DBTable::JoinCategoryAsset, readsCategoryJoins},
                                      std::pair{DBTable::Category, readsCategories},
                                      std::pair{DBTable::Folder, readsFolders}})
        if (CDBTableBase* sibling = read ? m_assets.Sibling(table) : nullptr)
            walks.emplace_back(sibling);
    std::vector<std::int64_t> candidates;
    bool restricted = false;
    if ((rc = Candidates(candidates, restricted)) != kDBSuccess)
        return rc;
    for (std::int64_t id : candidates) {
        bool passes = false;
        if ((rc = Passes(id, phrases, wordFields, passes)) != kDBSuccess)
            return rc;
        if (!passes)
            continue;
        if (m_kind == kSearchResultIds) {
            m_ids->push_back(id);
            continue;
        }
        // ReadBasicFields takes no ID and reads the current row, so the asset is sought again
        // after the tests instead of relying on where they left the table.
        if ((rc = m_assets.SeekAsset(id)) != kDBSuccess)
            return rc;
        auto record = std::make_unique<CDBAssetRec>();
        m_assets.ReadBasicFields(*record);
        // The collection takes the record over only when Add answers true. Otherwise the
        // unique_ptr still owns it and deletes it at the end of the loop body.
        if (m_records->Add(id, record.get()))
            record.release();
    }
    return kDBSuccess;
}
