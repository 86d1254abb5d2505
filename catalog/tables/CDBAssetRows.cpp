// Asset rows: add, edit, update, move, delete and read by column mask, the name index and the
// full-text words of the row's own text columns.

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/NameTagKey.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

// Writes, reads and removes asset rows through one column table, kColumns, where a bit mask picks
// the columns and a member pointer ties each to its record member. The adding and changing methods
// check parent ids, write the row under a lock, write list-type field values after unlocking, and
// then bring the word joins in line with the text columns. Methods that read columns work on the
// table's current row, so a seek or index walk must come first, and many steps seek again after
// touching other tables. AddRecord and UpdateRecord share this one process-wide mutex, which is
// recursive so a thread already holding it can enter them.
std::recursive_mutex& CDBAssetTable::AssetWriteLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

namespace text = orquil::text;
namespace bits = assetbits;

/// One masked column of the asset row and the record member it is written from and read into.
struct AssetColumn {
    // A bit number, not a mask: it goes through bits::Mask before it is tested against m_setMask
    // or a column mask.
    int bit;
    const char* name;
    // Exactly one of the five member pointers is set in each kColumns entry. The set pointer also
    // picks the setter or getter, so a new entry must leave the other four null.
    std::int64_t CDBAssetColumns::*id = nullptr;
    std::int32_t CDBAssetColumns::*number = nullptr;
    std::int8_t CDBAssetColumns::*flag = nullptr;
    std::u16string CDBAssetColumns::*text = nullptr;
    FILETIME CDBAssetColumns::*date = nullptr;
    // Matters only for text columns: true sends the value through SetMemoString and GetMemoString
    // instead of the plain string calls.
    bool memo = false;
    // The bit reported to NotifyDates once this date has been written; 0 means a change of the
    // date is not announced. The values are single bits so they can be combined: writing
    // FTMODIFIED (2) and EXIFDATE (8) gives 10.
    std::uint32_t dateFlag = 0;
    // The field id under which the words of this text are joined to the asset, or 0 for a column
    // whose text is not split into words, such as NAME or RPP.
    std::int64_t wordField = 0;
};

using Cols = CDBAssetColumns;

// In the order the edit writes them; the add and update use the same list.
const AssetColumn kColumns[] = {
    {bits::FOLDER_ID, "FOLDER_ID", &Cols::FOLDER_ID},
    {bits::FILE_TP_ID, "FILE_TP_ID", &Cols::FILE_TP_ID},
    {bits::NAME, "NAME", nullptr, nullptr, nullptr, &Cols::NAME},
    {bits::CRC, "CRC", nullptr, &Cols::CRC},
    {bits::SORT_ORDER, "SORT_ORDER", nullptr, &Cols::SORT_ORDER},
    {bits::ISREADONLY, "ISREADONLY", nullptr, nullptr, &Cols::ISREADONLY},
    {bits::ISHIDDEN, "ISHIDDEN", nullptr, nullptr, &Cols::ISHIDDEN},
    {bits::HASASAUDIO, "HASASAUDIO", nullptr, nullptr, &Cols::HASASAUDIO},
    {bits::HASEMCPROF, "HASEMCPROF", nullptr, nullptr, &Cols::HASEMCPROF},
    {bits::HASEXIFSCN, "HASEXIFSCN", nullptr, nullptr, &Cols::HASEXIFSCN},
    {bits::ATTRS, "ATTRS", nullptr, &Cols::ATTRS},
    {bits::FTMODIFIED, "FTMODIFIED", nullptr, nullptr, nullptr, nullptr, &Cols::FTMODIFIED, false, 2},
    {bits::FTCREATED, "FTCREATED", nullptr, nullptr, nullptr, nullptr, &Cols::FTCREATED, false, 1},
    {bits::FTACCESSED, "FTACCESSED", nullptr, nullptr, nullptr, nullptr, &Cols::FTACCESSED},
    {bits::ZELDATE, "ZELDATE", nullptr, nullptr, nullptr, nullptr, &Cols::ZELDATE, false, 4},
    {bits::EXIFDATE, "EXIFDATE", nullptr, nullptr, nullptr, nullptr, &Cols::EXIFDATE, false, 8},
    {bits::LMTSCNCMPL, "LMTSCNCMPL", nullptr, nullptr, nullptr, nullptr, &Cols::LMTSCNCMPL},
    {bits::SIZE, "SIZE", &Cols::SIZE},
    {bits::WIDTH, "WIDTH", nullptr, &Cols::WIDTH},
    {bits::HEIGHT, "HEIGHT", nullptr, &Cols::HEIGHT},
    {bits::BPP, "BPP", nullptr, &Cols::BPP},
    {bits::NUM_PAGES, "NUM_PAGES", nullptr, &Cols::NUM_PAGES},
    {bits::IMAGE_TYPE, "IMAGE_TYPE", &Cols::IMAGE_TYPE},
    {bits::ZELDBLMT, "ZELDBLMT", nullptr, nullptr, nullptr, nullptr, &Cols::ZELDBLMT},
    {bits::MDDIRTY, "MDDIRTY", &Cols::MDDIRTY},
    {bits::LABEL, "LABEL", nullptr, nullptr, nullptr, &Cols::LABEL, nullptr, true, 0, kFieldSetLabel},
    {bits::CAPTION, "CAPTION", nullptr, nullptr, nullptr, &Cols::CAPTION, nullptr, true, 0, kFieldSetCaption},
    {bits::AUTHOR, "AUTHOR", nullptr, nullptr, nullptr, &Cols::AUTHOR, nullptr, true, 0, kFieldSetAuthor},
    {bits::NOTES, "NOTES", nullptr, nullptr, nullptr, &Cols::NOTES, nullptr, true, 0, kFieldSetNotes},
    {bits::RATING, "RATING", nullptr, &Cols::RATING},
    {bits::ZELDBUPOFF, "ZELDBUPOFF", nullptr, nullptr, &Cols::ZELDBUPOFF},
    {bits::HASZELDBSC, "HASZELDBSC", nullptr, nullptr, &Cols::HASZELDBSC},
    {bits::IMGEDITED, "IMGEDITED", nullptr, nullptr, &Cols::IMGEDITED},
    {bits::DEVELOPED, "DEVELOPED", nullptr, nullptr, &Cols::DEVELOPED},
    {bits::ZELONLINE, "ZELONLINE", nullptr, nullptr, &Cols::ZELONLINE},
    {bits::TAGGED, "TAGGED", nullptr, nullptr, &Cols::TAGGED},
    {bits::RAWDATE, "RAWDATE", nullptr, nullptr, nullptr, nullptr, &Cols::RAWDATE},
    {bits::RPP, "RPP", nullptr, nullptr, nullptr, &Cols::RPP, nullptr, true},
    {bits::RPPUSED, "RPPUSED", nullptr, nullptr, &Cols::RPPUSED},
    {bits::ISTHMBROT, "ISTHMBROT", nullptr, nullptr, &Cols::ISTHMBROT},
    {bits::RECCREDATE, "RECCREDATE", nullptr, nullptr, nullptr, nullptr, &Cols::RECCREDATE},
    {bits::RSVDBOOL1, "RSVDBOOL1", nullptr, nullptr, &Cols::RSVDBOOL1},
    {bits::RSVDBOOL2, "RSVDBOOL2", nullptr, nullptr, &Cols::RSVDBOOL2},
    {bits::RSVDBOOL3, "RSVDBOOL3", nullptr, nullptr, &Cols::RSVDBOOL3},
    {bits::RSVDMEMO1, "RSVDMEMO1", nullptr, nullptr, nullptr, &Cols::RSVDMEMO1, nullptr, true},
    {bits::RSVDINT1, "RSVDINT1", nullptr, &Cols::RSVDINT1},
    {bits::RSVDINT2, "RSVDINT2", nullptr, &Cols::RSVDINT2},
    {bits::RSVDINT3, "RSVDINT3", nullptr, &Cols::RSVDINT3},
};

/// The word fields in the order their words are written.
const std::int64_t kWordFields[] = {kFieldSetCaption, kFieldSetNotes, kFieldSetAuthor, kFieldSetLabel};

// Gives a reference into the record, so the record must outlive its use. Any id that is not
// caption, notes or author yields LABEL, so callers pass only ids taken from kWordFields.
const std::u16string& WordText(const CDBAssetColumns& record, std::int64_t field)
{
    switch (field) {
    case kFieldSetCaption: return record.CAPTION;
    case kFieldSetNotes: return record.NOTES;
    case kFieldSetAuthor: return record.AUTHOR;
    default: return record.LABEL;
    }
}

bool Excluded(int bit, std::initializer_list<int> excluded)
{
    return std::find(excluded.begin(), excluded.end(), bit) != excluded.end();
}

/// The bits the edit does not write.
const std::initializer_list<int> kNotEdited = {bits::TAGGED,    bits::RAWDATE,   bits::RPP,       bits::RPPUSED,
                                               bits::ISTHMBROT, bits::RSVDBOOL1, bits::RSVDBOOL2, bits::RSVDBOOL3,
                                               bits::RSVDMEMO1, bits::RSVDINT1,  bits::RSVDINT2,  bits::RSVDINT3,
                                               bits::RECCREDATE};
// An update therefore never moves an asset to another folder or changes its creation stamp, even
// when the caller set those bits. Moving is done by EditRecord or SetAssetFolder.
const std::initializer_list<int> kNotUpdated = {bits::FOLDER_ID, bits::RECCREDATE};

} // namespace

// ---------------------------------------------------------------- words and the name index

namespace {

/// The characters of a set as a 128-bit table: a word's characters are each looked at once.
struct AsciiSet {
    // One bit for each code below 128, with codes 0 to 63 in the first element and 64 to 127 in
    // the second. The bar, code 124, is bit 60 of bits[1].
    std::uint64_t bits[2] = {};
    // The characters given must all be below 128, because a larger code would index past the two
    // elements.
    constexpr explicit AsciiSet(std::u16string_view chars)
    {
        for (char16_t c : chars)
            bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    // The range test comes first, so a character outside ASCII is reported as not in the set and
    // never reaches the array.
    constexpr bool Has(char16_t c) const { return c < 128 && (bits[c >> 6] >> (c & 63) & 1); }
};

// Only these three characters separate words. Other punctuation is at most trimmed from the ends,
// so "sea,sand" stays one word.
constexpr AsciiSet kWordDelimiters(u" +|");
constexpr AsciiSet kWordTrim(u"~`!@#^&*()+={}[]|-_\\:;'\",<.>/?");

} // namespace

// Appends the words of the text to the list without clearing it, changing case or dropping
// repeats. Each run between delimiters is trimmed at both ends and kept if something is left:
// "(sun+sea) -- it's" gives "sun", "sea" and "it's", while "--" trims away to nothing.
void CDBAssetTable::CreateFTSWordList(const std::u16string& textIn, std::vector<std::u16string>& words)
{
    const std::size_t size = textIn.size();
    // No more words than delimiters and one: the list is made at its size at once.
    if (size > 0)
        words.reserve(words.size() + 1 +
                      std::size_t(std::count_if(textIn.begin(), textIn.end(),
                                                [](char16_t c) { return kWordDelimiters.Has(c); })));
    std::size_t pos = 0;
    while (pos < size) {
        while (pos < size && kWordDelimiters.Has(textIn[pos]))
            ++pos;
        std::size_t end = pos;
        while (end < size && !kWordDelimiters.Has(textIn[end]))
            ++end;
        // Trimming works on its own pair of positions, so end still marks where the untrimmed run
        // stopped and the scan can go on from there. Punctuation inside a word, like the
        // apostrophe in "it's", is not touched.
        std::size_t first = pos, last = end;
        while (first < last && kWordTrim.Has(textIn[first]))
            ++first;
        while (last > first && kWordTrim.Has(textIn[last - 1]))
            --last;
        if (first < last)
            words.emplace_back(textIn, first, last - first);
        // Here end is either the text's size or a delimiter that the next pass skips. Every pass
        // that starts on a word character moves forward, so the loop ends.
        pos = end;
    }
}

// Returns kDBNotFound when no row has both this folder and exactly this name. AddRecord relies on
// that code to tell a free name from a real failure.
int CDBAssetTable::FindAssetByName(std::int64_t folderId, const std::u16string& name, std::int64_t& assetId)
{
    // Zero doubles as the "nothing found" mark tested after the walk, so it has to be set before
    // the walk starts.
    assetId = 0;
    // The index finds the candidates; the name itself decides, so "a.jpg" and "A.JPG" stay two assets.
    // What the visitor needs is reached through one pointer, so it fits in the function's own space.
    struct Wanted {
        std::int64_t folderId;
        const std::u16string& name;
        std::int64_t& assetId;
    } wanted{folderId, name, assetId};
    const int rc = ForEachKeyRow("NAME_TAG", NameTagKey(name, true), [this, &wanted](bool& stop) {
        if (GetInt64("FOLDER_ID") == wanted.folderId && GetString("NAME") == wanted.name) {
            wanted.assetId = GetInt64("ASSET_ID");
            stop = true;
        }
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    return assetId ? kDBSuccess : kDBNotFound;
}

// Unlike FindAssetByName, this compares neither the stored name nor the folder: each row the index
// key brings up is taken, unless its ZELONLINE is 1.
int CDBAssetTable::FindAssetsByName(const std::u16string& name, std::vector<std::int64_t>& ids)
{
    ids.clear();
    return ForEachKeyRow("NAME_TAG", NameTagKey(name, false), [&](bool&) {
        if (GetInt("ZELONLINE") != 1)
            ids.push_back(GetInt64("ASSET_ID"));
        return kDBSuccess;
    });
}

// Works in two steps: the folder table turns the name into folder ids, then the folder index of
// this table is walked for each of them. The first failure ends the loop, and ids then holds what
// was gathered up to that point.
int CDBAssetTable::FindAssetsByFolderName(const std::u16string& name, std::vector<std::int64_t>& ids)
{
    ids.clear();
    auto* folders = static_cast<CDBFolderTable*>(Sibling(DBTable::Folder));
    if (!folders)
        return kDBTableNotOpen;
    std::vector<std::int64_t> folderIds;
    int rc = folders->FindFoldersByName(name, folderIds);
    for (std::size_t i = 0; i < folderIds.size() && rc == kDBSuccess; ++i) {
        // The index is searched with a number, so the 64-bit id is passed as a double, which holds
        // whole numbers exactly up to 2 to the power of 53.
        rc = ForEachNumberRow("F_ID_TAG", double(folderIds[i]), [&](bool&) {
            if (GetInt("ZELONLINE") != 1)
                ids.push_back(GetInt64("ASSET_ID"));
            return kDBSuccess;
        });
    }
    return rc;
}

int CDBAssetTable::FindAssetsByWord(const std::u16string& word, std::vector<std::int64_t>& ids)
{
    ids.clear();
    auto* words = static_cast<CDBFTSSearchWordTable*>(Sibling(DBTable::FTSWordTable));
    auto* joins = static_cast<CDBJoinAssetFTSSearchWordTable*>(Sibling(DBTable::JoinAssetFTSWordTable));
    if (!words || !joins)
        return kDBTableNotOpen;
    std::int64_t wordId = 0;
    const int rc = words->GetSearchWordID(word, wordId);
    // A word the word table does not know is an ordinary empty result, not an error, so the caller
    // gets success and no ids.
    if (rc == kDBNotFound)
        return kDBSuccess;
    return rc != kDBSuccess ? rc : joins->GetWordAssets(wordId, ids);
}

// Brings the word joins of the listed fields in line with the record's texts. With removeFirst
// false it only adds joins. With removeFirst true it first asks ChangedWordFields what differs,
// then either replaces joins in place or, where the changed fields hold none, falls through to the
// same adding loop.
int CDBAssetTable::ReplaceWords(std::int64_t assetId, const CDBAssetRec& record,
                                const std::vector<std::int64_t>& fields, bool removeFirst)
{
    if (fields.empty())
        return kDBSuccess;
    auto* joins = static_cast<CDBJoinAssetFTSSearchWordTable*>(Sibling(DBTable::JoinAssetFTSWordTable));
    if (!joins)
        return kDBTableNotOpen;
    // Runs parallel to kWordFields: words[i] belongs to kWordFields[i]. The entry of a field that
    // was not asked for stays empty.
    std::array<std::vector<std::u16string>, std::size(kWordFields)> words;
    for (std::size_t i = 0; i < std::size(kWordFields); ++i) {
        if (std::find(fields.begin(), fields.end(), kWordFields[i]) != fields.end())
            CreateFTSWordList(WordText(record, kWordFields[i]), words[i]);
    }
    // Only a rewrite narrows the fields down; an add writes them all.
    std::vector<std::int64_t> narrowed;
    // For a rewrite this refers to a list that is still empty. It is filled below, before the
    // first read through the reference.
    const std::vector<std::int64_t>& changed = removeFirst ? narrowed : fields;
    int rc = kDBSuccess;
    if (removeFirst) {
        // Starting from the full list matters because ChangedWordFields can return success without
        // comparing anything. Every field then counts as changed and held stays true.
        narrowed = fields;
        // A field whose words the asset is already joined to, no more and no fewer, is left as it
        // is: writing the same label or caption again rewrites no join.
        bool held = true;
        rc = ChangedWordFields(*joins, assetId, fields, words, narrowed, held);
        // Three outcomes are possible. If a changed field holds joins, this branch does all the
        // work and returns. If fields changed but hold no joins, say a first label "beach" beside
        // an unchanged caption, held is false and the loop below adds them. If nothing changed,
        // the list is empty and the loop below skips every field.
        if (rc == kDBSuccess && held) {
            // The joins a changed word field holds take its new words in place; the joins of any
            // other field listed go.
            std::vector<std::int64_t> others;
            // After a failure no further field is replaced, and the removal below is skipped too,
            // because it also depends on rc.
            for (const std::int64_t field : changed) {
                const auto* at = std::find(std::begin(kWordFields), std::end(kWordFields), field);
                if (at == std::end(kWordFields))
                    others.push_back(field);
                else if (rc == kDBSuccess)
                    rc =
                        joins->ReplaceJoinRecsOfField(assetId, words[std::size_t(at - std::begin(kWordFields))], field);
            }
            if (rc == kDBSuccess && !others.empty())
                rc = joins->RemoveJoinRecsByAssetID(assetId, others);
            return rc;
        }
    }
    // Of an asset with no joins yet (a new one), one look stands for a look at each word's join. A
    // rewrite that found the fields it changes holding none knows their joins are all missing and
    // needs no look at all.
    std::optional<bool> noJoinsYet;
    for (std::size_t i = 0; i < std::size(kWordFields); ++i) {
        if (rc != kDBSuccess)
            break;
        if (words[i].empty() || std::find(changed.begin(), changed.end(), kWordFields[i]) == changed.end())
            continue;
        // Asked once, before the first add, and then kept. Asking again for the next field would
        // find the joins just added and lose the shortcut, although they belong to another field.
        if (!noJoinsYet)
            noJoinsYet = removeFirst || joins->NoJoinsOf(assetId);
        rc = joins->AddJoinRecsByAssetID(assetId, words[i], kWordFields[i], *noJoinsYet);
    }
    return rc;
}

// Compares, field by field, the word ids the asset is joined to with the ids of the new words. On
// return, changed lists the fields that differ and held tells whether any of those has joins now.
// This choice decides in ReplaceWords between replacing joins and adding them without a look.
int CDBAssetTable::ChangedWordFields(CDBJoinAssetFTSSearchWordTable& joins, std::int64_t assetId,
                                     const std::vector<std::int64_t>& fields,
                                     std::span<const std::vector<std::u16string>> words,
                                     std::vector<std::int64_t>& changed, bool& held)
{
    auto* wordTable = static_cast<CDBFTSSearchWordTable*>(Sibling(DBTable::FTSWordTable));
    if (!wordTable || !wordTable->IsOpen())
        return kDBSuccess; // everything counts as changed; the add reports the missing table
    std::vector<std::pair<std::int64_t, std::int64_t>> joined; // word, field
    int rc = kDBSuccess;
    {
        // The inner block ends the hold as soon as the joins are read, before the word look-ups
        // below.
        Data4::ReadHold hold(*joins.GetDataHandle());
        rc = joins.GetAssetJoins(assetId, joined);
    }
    if (rc != kDBSuccess)
        return rc;
    // Cleared only after the joins were read, so an earlier return leaves the caller's full list
    // and its held value as they were.
    changed.clear();
    held = false;
    for (std::size_t i = 0; i < std::size(kWordFields); ++i) {
        const std::int64_t field = kWordFields[i];
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            continue;
        // Word ids are compared rather than texts: have comes from the stored joins, want from
        // looking up the new words.
        std::vector<std::int64_t> have, want;
        for (const auto& [word, joinedField] : joined) {
            if (joinedField == field)
                have.push_back(word);
        }
        // Words where there were none (a first label) need no look-up to differ.
        bool same = !have.empty() || words[i].empty();
        for (const std::u16string& word : words[i]) {
            if (!same)
                break;
            std::int64_t id = 0;
            rc = wordTable->GetSearchWordID(word, id);
            if (rc == kDBNotFound) {
                same = false; // a new word: the field changes
                rc = kDBSuccess;
                break;
            }
            if (rc != kDBSuccess)
                return rc;
            want.push_back(id);
        }
        // Sorting and dropping repeats makes this a comparison of sets. With "sea" as 9 and "sun"
        // as 7, the text "sea sun sea" gives 9, 7, 9 and becomes 7, 9, which equals joins stored
        // as 9, 7.
        for (auto* set : {&have, &want}) {
            std::sort(set->begin(), set->end());
            set->erase(std::unique(set->begin(), set->end()), set->end());
        }
        // When a word was unknown the look-up stopped early and want is incomplete, so same has to
        // be tested as well as the two lists.
        if (!same || have != want) {
            changed.push_back(field);
            held = held || !have.empty();
        }
    }
    // A field that is not a word field is passed on as it came.
    for (const std::int64_t field : fields) {
        if (std::find(std::begin(kWordFields), std::end(kWordFields), field) == std::end(kWordFields)) {
            changed.push_back(field);
            held = held || std::any_of(joined.begin(), joined.end(), [&](const auto& j) { return j.second == field; });
        }
    }
    return kDBSuccess;
}

// ---------------------------------------------------------------- writing columns

int CDBAssetTable::WriteMaskedColumns(CDBAssetRec& record, std::uint64_t writtenMask, std::uint32_t& dateFlags,
                                      std::vector<std::int64_t>* textFields)
{
    // Columns go out in list order and the first failure ends the write. Nothing is saved here:
    // the setters fill the current row, and the caller stores it with WriteRecord or from inside
    // AppendRow.
    for (const AssetColumn& column : kColumns) {
        // A column is written only if the operation allows it and the caller marked it as set. A
        // bit missing from either mask leaves the stored value alone.
        if (!(writtenMask & record.m_setMask & bits::Mask(column.bit)))
            continue;
        int rc = kDBSuccess;
        // The order of the branches matters for flags. TAGGED is stored as 1 or 0 and must be
        // caught before the general flag branch, which stores 1 or -1; GetTaggedAssets later
        // searches its index for the value 1.
        if (column.id)
            rc = SetInt64(column.name, record.*column.id);
        else if (column.number)
            rc = SetInt(column.name, record.*column.number);
        else if (column.flag && column.bit == bits::TAGGED)
            rc = SetInt(column.name, record.*column.flag == 1 ? 1 : 0);
        else if (column.flag)
            rc = SetFlag(column.name, record.*column.flag == 1 ? 1 : -1);
        else if (column.text && column.memo)
            rc = SetMemoString(column.name, record.*column.text);
        else if (column.text) {
            // A text too long for its column is stored shortened and counts as written, so a long
            // name does not fail the whole row.
            rc = SetString(column.name, record.*column.text);
            if (rc == kDBTextCut)
                rc = kDBSuccess;
        } else if (column.date) {
            // The date's flag is added only after the column took the value, so a skipped date is
            // not announced to NotifyDates either.
            rc = SetDateTime(column.name, record.*column.date);
            // A date the column cannot hold is left out; the rest of the row is still written.
            if (rc == kDBDateOutOfRange)
                continue;
            dateFlags |= column.dateFlag;
        }
        if (rc != kDBSuccess)
            return rc;
        // Collected only for columns really written, so the word update that follows touches just
        // the texts this call changed.
        if (textFields && column.wordField)
            textFields->push_back(column.wordField);
    }
    return kDBSuccess;
}

// Does nothing when no flag is set or there is no table manager, and reports success in every
// case, so an announcement cannot turn a finished write into a failure.
int CDBAssetTable::NotifyDates(std::uint32_t dateFlags, std::uint32_t value)
{
    if (dateFlags == 0)
        return kDBSuccess;
    if (CDBTableManager* manager = GetCore().GetTableManager())
        manager->NotifyUpdate(dateFlags, value);
    return kDBSuccess;
}

namespace {

// Built from kColumns, so bits that have no stored column, such as HasCategories, HasText or Path,
// are never part of the result.
std::uint64_t AllBitsExcept(std::initializer_list<int> excluded)
{
    std::uint64_t out = 0;
    for (const AssetColumn& column : kColumns) {
        if (!Excluded(column.bit, excluded))
            out |= bits::Mask(column.bit);
    }
    return out;
}

/// The sibling table's check that id names one of its rows; the table missing reads as not open.
int RequireSiblingID(const CDBDeclaredTable& self, DBTable sibling, const char* where, const char* field,
                     std::int64_t id)
{
    CDBTableBase* table = self.Sibling(sibling);
    return table ? table->RequireID(where, field, id) : kDBTableNotOpen;
}

} // namespace

// Adds a row after checking its folder, file type and name, then its field values and word joins.
// A name already present in the folder gives kDBDuplicate. On success record holds the new id and
// timestamp, and its set mask is cleared.
int CDBAssetTable::AddRecord(CDBAssetRec& record)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    CDBTableBase* folders = Sibling(DBTable::Folder);
    CDBTableBase* fileTypes = Sibling(DBTable::FileType);
    if (!folders || !fileTypes)
        return kDBTableNotOpen;
    int rc = folders->RequireID("CDBAssetTable::AddRecord", "FOLDER_ID", record.FOLDER_ID);
    if (rc == kDBSuccess)
        rc = fileTypes->RequireID("CDBAssetTable::AddRecord", "FILE_TP_ID", record.FILE_TP_ID);
    if (rc != kDBSuccess)
        return rc;

    // Held until the method returns, so the name check and the append act as one step against
    // other AddRecord and UpdateRecord calls.
    std::lock_guard lock(AssetWriteLock());
    // Checked inside the lock: another writer of the same name is either done or not started.
    std::int64_t existing = 0;
    rc = FindAssetByName(record.FOLDER_ID, record.NAME, existing);
    if (rc == kDBSuccess)
        return kDBDuplicate;
    if (rc != kDBNotFound)
        return rc;

    const std::uint64_t nameBits = bits::Mask(bits::FILE_TP_ID) | bits::Mask(bits::FOLDER_ID) | bits::Mask(bits::NAME);
    // A caller may fill in folder, type and name without marking them. If all three values are
    // usable, their bits are set here, as otherwise the row would be written without them.
    // ASSET_ID is cleared as well, so no id from the caller is written.
    if ((record.m_setMask & nameBits) != nameBits && record.FOLDER_ID > 0 && record.FILE_TP_ID > 0 &&
        !record.NAME.empty()) {
        record.m_setMask |= nameBits;
        record.ASSET_ID = 0;
    }
    // One reading of the clock serves both stamps, so a new row has equal RECCREDATE and ZELDBLMT.
    // ZELDBLMT needs its bit because it goes through the masked write, while RECCREDATE is set
    // directly in the row writer.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    record.RECCREDATE = now;
    record.ZELDBLMT = now;
    record.m_setMask |= bits::Mask(bits::ZELDBLMT);

    // The column mask made once, not for every row.
    static const std::uint64_t kAllButCreated = AllBitsExcept({bits::RECCREDATE});
    std::uint32_t dateFlags = 0;
    std::int64_t newId = 0;
    // Reached through one pointer, so the writer fits in the function's own space.
    struct Written {
        CDBAssetRec& record;
        const FILETIME& now;
        std::uint32_t& dateFlags;
    } written{record, now, dateFlags};
    rc = AppendRow(
        [this, &written] {
            CDBAssetRec& row = written.record;
            // A positive id from the caller is written as it is; otherwise the field is left alone
            // here. Either way the id that counts afterwards is the one AppendRow hands back in
            // newId.
            int set = row.ASSET_ID > 0 ? SetInt64("ASSET_ID", row.ASSET_ID) : kDBSuccess;
            if (set == kDBSuccess)
                set = SetDateTime("RECCREDATE", written.now);
            if (set == kDBSuccess)
                set = WriteMaskedColumns(row, kAllButCreated, written.dateFlags, nullptr);
            return set;
        },
        &newId);
    if (rc != kDBSuccess)
        return rc;
    record.ASSET_ID = newId;
    bool found = false;
    // The new row has to be current before its timestamp is read and before it is locked for the
    // field values.
    if ((rc = SelectAppendedRow(newId, found)) != kDBSuccess)
        return rc;
    GetDateTime(nullptr, record.TS);

    std::vector<std::int64_t> deferred;
    if (CDBFieldValueRecMap* values = record.GetFieldValues()) {
        // Field values are written in two rounds. WriteFieldValues works under the row lock and
        // lists in deferred the ids it did not write, and AddListFieldValues handles those once
        // the lock is gone.
        if (found && (rc = LockCurrentRow(*this)) == kDBSuccess) {
            rc = WriteFieldValues(*values, deferred, newId);
            const int written = WriteRecord();
            // The first failure wins: the result of WriteRecord counts only if the field values
            // went in without error.
            rc = UnlockTable(rc == kDBSuccess ? written : rc);
        }
        if (rc == kDBSuccess && !deferred.empty())
            rc = AddListFieldValues(newId, deferred, *values);
        // The appended row is taken out again, so a failed add does not leave an asset with part
        // of its values. The result of that delete is dropped so the caller sees the error that
        // caused it.
        if (rc != kDBSuccess) {
            DeleteAssetRecord(newId, true);
            return rc;
        }
    }
    NotifyDates(dateFlags, 1);
    record.m_setMask = 0;
    static const std::vector<std::int64_t> kAllWordFields(std::begin(kWordFields), std::end(kWordFields));
    return ReplaceWords(newId, record, kAllWordFields, false);
}

// The short way in: it checks neither parents nor duplicates, writes no field values or words and
// announces no dates. The new id is not handed back in record.
int CDBAssetTable::AddRecordDirect(CDBAssetRec& record)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    record.RECCREDATE = now;
    record.ZELDBLMT = now;
    // The set mask is changed on a copy, so every column is written whatever the caller marked and
    // the caller's own mask stays as it was.
    CDBAssetRec all = record;
    all.m_setMask = ~std::uint64_t{0};
    static const std::uint64_t kAll = AllBitsExcept({});
    std::uint32_t dateFlags = 0;
    return AppendRow([&] {
        int rc = all.ASSET_ID > 0 ? SetInt64("ASSET_ID", all.ASSET_ID) : kDBSuccess;
        if (rc == kDBSuccess)
            rc = WriteMaskedColumns(all, kAll, dateFlags, nullptr);
        return rc;
    });
}

// Changes the marked columns of a row, provided nobody changed it since record was read.
// kNotEdited columns are left out even when marked.
int CDBAssetTable::EditRecord(CDBAssetRec& record)
{
    int rc = SeekAsset(record.ASSET_ID);
    if (rc != kDBSuccess)
        return rc;
    if (record.m_setMask & bits::Mask(bits::FOLDER_ID)) {
        if ((rc = RequireSiblingID(*this, DBTable::Folder, "CDBAssetTable::EditRecord", "FOLDER_ID",
                                   record.FOLDER_ID)) != kDBSuccess)
            return rc;
    }
    if (record.m_setMask & bits::Mask(bits::FILE_TP_ID)) {
        if ((rc = RequireSiblingID(*this, DBTable::FileType, "CDBAssetTable::EditRecord", "FILE_TP_ID",
                                   record.FILE_TP_ID)) != kDBSuccess)
            return rc;
    }
    // The checks above work through other tables, and LockCurrentRow takes whatever row is
    // current, so the asset is positioned again just before locking.
    if ((rc = SeekAsset(record.ASSET_ID)) != kDBSuccess)
        return rc;
    if ((rc = LockCurrentRow(*this)) != kDBSuccess)
        return rc;
    // Compared under the row lock, so no other writer can come between the comparison and the
    // write. A record read before someone else's change gets kDBRowChanged and nothing is written.
    if (CompareTimestamp(record.TS) != 0)
        return UnlockTable(kDBRowChanged);
    std::uint32_t dateFlags = 0;
    std::vector<std::int64_t> textFields;
    static const std::uint64_t kEdited = AllBitsExcept(kNotEdited);
    rc = WriteMaskedColumns(record, kEdited, dateFlags, &textFields);
    std::vector<std::int64_t> deferred;
    if (rc == kDBSuccess && record.GetFieldValues())
        rc = WriteFieldValues(*record.GetFieldValues(), deferred, record.ASSET_ID);
    if (rc == kDBSuccess)
        rc = WriteRecord();
    // Reached on success and failure alike. Between the lock and this point the only return also
    // goes through UnlockTable, and a new step must keep to that.
    rc = UnlockTable(rc);
    if (rc != kDBSuccess)
        return rc;
    // Read back so the same record can be edited again: with the old timestamp the next EditRecord
    // would be refused as changed.
    record.FOLDER_ID = GetInt64("FOLDER_ID");
    GetDateTime(nullptr, record.TS);
    if (!deferred.empty() && (rc = UpdateListFieldValues(record.ASSET_ID, deferred, *record.GetFieldValues())) !=
                                 kDBSuccess)
        return rc;
    record.m_setMask = 0;
    // Only the texts written above are compared again; with none, the call returns at once. The
    // dates are announced even if it fails, because the row itself is already stored.
    rc = ReplaceWords(record.ASSET_ID, record, textFields, true);
    NotifyDates(dateFlags, 1);
    return rc;
}

// Finds the row by id, or by folder and name when no id is given, and then fills in
// record.ASSET_ID. It does not compare timestamps, so it writes over changes made since the record
// was read. With replace true the old metadata is cleared first, except the list values of the
// keywords field.
int CDBAssetTable::UpdateRecord(CDBAssetRec& record, bool replace)
{
    std::lock_guard turn(AssetWriteLock());
    int rc = record.ASSET_ID > 0 ? SeekAsset(record.ASSET_ID)
                                 : FindAssetByName(record.FOLDER_ID, record.NAME, record.ASSET_ID);
    if (rc != kDBSuccess)
        return rc;
    if (record.m_setMask & bits::Mask(bits::FILE_TP_ID)) {
        if ((rc = RequireSiblingID(*this, DBTable::FileType, "CDBAssetTable::UpdateRecord", "FILE_TP_ID",
                                   record.FILE_TP_ID)) != kDBSuccess)
            return rc;
        if ((rc = SeekAsset(record.ASSET_ID)) != kDBSuccess)
            return rc;
    }
    // Checks and the row lock come before anything is removed, so a refusal loses no metadata.
    if ((rc = LockCurrentRow(*this)) != kDBSuccess)
        return rc;
    // Removing rows from the other tables may move this table off the locked row. The record
    // number allows going back, since the setters below write to whatever row is current.
    const long recno = GetDataHandle()->RecNo();
    if (replace) {
        rc = DeleteSubTableRows(record.ASSET_ID);
        if (rc == kDBSuccess) {
            auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem));
            rc = lists ? lists->RemoveAssetValuesExceptField(record.ASSET_ID, kFieldSetKeywords) : kDBTableNotOpen;
        }
        if (rc == kDBSuccess && GetDataHandle()->RecNo() != recno)
            rc = MapEngineResult(GetDataHandle()->Go(recno));
        // Blanked before the masked write, so a new EXIFDATE in the record still wins, while a
        // record without one leaves the old date cleared.
        if (rc == kDBSuccess)
            rc = SetDateTime("EXIFDATE", FILETIME{});
    }
    std::uint32_t dateFlags = 0;
    std::vector<std::int64_t> textFields;
    static const std::uint64_t kUpdated = AllBitsExcept(kNotUpdated);
    if (rc == kDBSuccess)
        rc = WriteMaskedColumns(record, kUpdated, dateFlags, &textFields);
    std::vector<std::int64_t> deferred;
    if (rc == kDBSuccess && record.GetFieldValues())
        rc = WriteFieldValues(*record.GetFieldValues(), deferred, record.ASSET_ID);
    if (rc == kDBSuccess)
        rc = WriteRecord();
    // No step since the lock returns early; failures are carried in rc, so this unlock is always
    // reached.
    rc = UnlockTable(rc);
    if (rc == kDBSuccess && !deferred.empty())
        rc = UpdateListFieldValues(record.ASSET_ID, deferred, *record.GetFieldValues());
    if (rc != kDBSuccess)
        return rc;
    record.m_setMask = 0;
    rc = ReplaceWords(record.ASSET_ID, record, textFields, true);
    NotifyDates(dateFlags, 1);
    return rc;
}

// Writes the folder column alone. No timestamp is compared, no words change and no dates are
// announced. The second seek makes the asset current again after the folder check, before the
// lock.
int CDBAssetTable::SetAssetFolder(std::int64_t assetId, std::int64_t folderId)
{
    int rc = SeekAsset(assetId);
    if (rc != kDBSuccess)
        return rc;
    if ((rc = RequireSiblingID(*this, DBTable::Folder, "CDBAssetTable::SetAssetFolder", "FOLDER_ID", folderId)) !=
        kDBSuccess)
        return rc;
    if ((rc = SeekAsset(assetId)) != kDBSuccess || (rc = LockCurrentRow(*this)) != kDBSuccess)
        return rc;
    rc = SetInt64("FOLDER_ID", folderId);
    if (rc == kDBSuccess)
        rc = WriteRecord();
    return UnlockTable(rc);
}

// An asset need not have a row in each sub table, so kDBNotFound counts as done and closed tables
// are passed over. Any other failure stops the loop, with the tables before it already emptied of
// this asset.
int CDBAssetTable::DeleteSubTableRows(std::int64_t assetId)
{
    for (auto& [id, table] : m_subTables) {
        if (!table->IsOpen())
            continue;
        const int rc = table->DeleteAssetRows(assetId);
        if (rc != kDBSuccess && rc != kDBNotFound)
            return rc;
    }
    return kDBSuccess;
}

// Works from the dependent rows inwards and then outwards: sub tables, the asset row, word joins,
// activity joins and date rows. Each stage runs only if the one before succeeded, and a join or
// date table that is missing or closed is skipped.
int CDBAssetTable::DeleteAssetRecord(std::int64_t assetId, bool notify)
{
    int rc = DeleteSubTableRows(assetId);
    if (rc == kDBSuccess)
        rc = DeleteRecord(assetId);
    if (rc == kDBSuccess) {
        auto* joins = static_cast<CDBJoinAssetFTSSearchWordTable*>(Sibling(DBTable::JoinAssetFTSWordTable));
        rc = joins && joins->IsOpen() ? joins->RemoveJoinRecsByAssetID(assetId, {}) : kDBSuccess;
    }
    if (rc == kDBSuccess) {
        if (auto* activity = static_cast<CDBDeclaredTable*>(Sibling(DBTable::JoinActivityAsset));
            activity && activity->IsOpen()) {
            rc = activity->ForEachNumberRow("ASS_ID_TAG", double(assetId), [&](bool&) {
                return activity->DeleteRecord(activity->GetInt64("ID"));
            });
        }
    }
    if (rc == kDBSuccess) {
        if (auto* dates = static_cast<CDBDeclaredTable*>(Sibling(DBTable::DateInfo)); dates && dates->IsOpen()) {
            // Date rows outlive the asset: they are detached by setting ASSET_ID to 0 instead of
            // being deleted. Each one is locked, changed and unlocked on its own.
            rc = dates->ForEachNumberRow("ASS_ID_TAG", double(assetId), [&](bool&) {
                int changed = LockCurrentRow(*dates);
                if (changed == kDBSuccess)
                    changed = dates->SetInt64("ASSET_ID", 0);
                if (changed == kDBSuccess)
                    changed = dates->WriteRecord();
                return dates->UnlockTable(changed);
            });
        }
    }
    // 255 has the low eight bits set and so covers the four date flags in kColumns (1, 2, 4 and
    // 8), because the deleted row may have held any of those dates.
    if (rc == kDBSuccess && notify)
        NotifyDates(255, 1);
    return rc;
}

// Deletes the assets of a folder but not the folder's own row. With full set, thumbnails, list
// values and the category and keyword joins go too. The dates are announced once at the end, not
// for each asset, and only if all deletes succeeded.
int CDBAssetTable::RemoveFolderContents(std::int64_t folderId, bool keepPseudo, bool full)
{
    // Ids are gathered first and deleted afterwards, so the index walk does not run over rows that
    // are disappearing.
    std::vector<std::int64_t> ids;
    int rc = ForEachNumberRow("F_ID_TAG", double(folderId), [&](bool&) {
        if (!(keepPseudo && GetInt64("FILE_TP_ID") == kPseudoAssetFileType))
            ids.push_back(GetInt64("ASSET_ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < ids.size() && rc == kDBSuccess; ++i) {
        const std::int64_t id = ids[i];
        // The outcome of these extra removals does not enter rc; only the sub tables, the asset
        // row and the word joins can stop the loop.
        if (full) {
            for (CDBThumbTable* thumbs : GetCore().GetTableManager()->GetThumbTables()) {
                if (!thumbs->IsOpen())
                    continue;
                thumbs->ForEachNumberRow("AID_ND_TAG", double(id),
                                         [&](bool&) { return thumbs->DeleteRecord(thumbs->GetInt64("THUMB_ID")); });
            }
            if (auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem)))
                lists->RemoveAssetValues(id);
            if (auto* categories = static_cast<CDBJoinCategoryAssetTable*>(Sibling(DBTable::JoinCategoryAsset)))
                categories->RemoveAssetJoins(id);
            if (auto* keywords = static_cast<CDBJoinKeywordAssetTable*>(Sibling(DBTable::JoinKeywordAsset)))
                keywords->RemoveAssetJoins(id);
        }
        rc = DeleteSubTableRows(id);
        if (rc == kDBSuccess)
            rc = DeleteRecord(id);
        if (rc == kDBSuccess) {
            auto* joins = static_cast<CDBJoinAssetFTSSearchWordTable*>(Sibling(DBTable::JoinAssetFTSWordTable));
            rc = joins ? joins->RemoveJoinRecsByAssetID(id, {}) : kDBSuccess;
        }
    }
    if (rc == kDBSuccess)
        NotifyDates(255, 1);
    return rc;
}

// ---------------------------------------------------------------- reading

int CDBAssetTable::SeekAsset(std::int64_t assetId)
{
    return SeekRowByID(*this, assetId);
}

int CDBAssetTable::GetAssetFileType(std::int64_t assetId, std::int64_t& fileType)
{
    const int rc = SeekAsset(assetId);
    fileType = rc == kDBSuccess ? GetInt64("FILE_TP_ID") : 0;
    return rc;
}

int CDBAssetTable::GetAssetFolderID(std::int64_t assetId, std::int64_t& folderId)
{
    const int rc = SeekAsset(assetId);
    folderId = rc == kDBSuccess ? GetInt64("FOLDER_ID") : 0;
    return rc;
}

// A failed seek leaves type at 0, so pseudo means something only when the return value is
// kDBSuccess.
int CDBAssetTable::IsPseudoAsset(std::int64_t assetId, bool& pseudo)
{
    std::int64_t type = 0;
    const int rc = GetAssetFileType(assetId, type);
    pseudo = type == kPseudoAssetFileType;
    return rc;
}

// Does not seek: it copies from the current row, which suits index walks like the one in
// GetAssetsByFolder. TS is read along with the columns because EditRecord compares it later.
void CDBAssetTable::ReadBasicFields(CDBAssetRec& record)
{
    record.ASSET_ID = GetInt64("ASSET_ID");
    record.FOLDER_ID = GetInt64("FOLDER_ID");
    record.FILE_TP_ID = GetInt64("FILE_TP_ID");
    record.NAME = GetString("NAME");
    record.SORT_ORDER = GetInt("SORT_ORDER");
    GetDateTime(nullptr, record.TS);
    record.m_loadedMask |= bits::Mask(bits::FOLDER_ID) | bits::Mask(bits::FILE_TP_ID) | bits::Mask(bits::NAME) |
                           bits::Mask(bits::SORT_ORDER);
}

// Reads the marked columns of the current row, then works out the Has... members from the join
// tables, and ends with the asset current again. The id comes from the row itself, not from the
// caller.
int CDBAssetTable::ReadFields(CDBAssetRec& record, std::uint64_t mask)
{
    record.ASSET_ID = GetInt64("ASSET_ID");
    GetDateTime(nullptr, record.TS);
    for (const AssetColumn& column : kColumns) {
        if (!(mask & bits::Mask(column.bit)))
            continue;
        // Follows the same member pointers as the write. Flags come back as 1 or -1, with every
        // stored value other than 1 read as -1.
        if (column.id)
            record.*column.id = GetInt64(column.name);
        else if (column.number)
            record.*column.number = GetInt(column.name);
        else if (column.flag)
            record.*column.flag = GetInt(column.name) == 1 ? 1 : -1;
        else if (column.text)
            record.*column.text = column.memo ? GetMemoString(column.name) : GetString(column.name);
        else if (column.date)
            GetDateTime(column.name, record.*column.date);
    }
    const std::int64_t id = record.ASSET_ID;
    if (mask & bits::Mask(bits::HasCategories)) {
        if (auto* joins = static_cast<CDBJoinCategoryAssetTable*>(Sibling(DBTable::JoinCategoryAsset));
            joins && joins->IsOpen())
            joins->HasAssetJoins(id, record.HasCategories);
    }
    auto* keywords = static_cast<CDBJoinKeywordAssetTable*>(Sibling(DBTable::JoinKeywordAsset));
    // Asking for HasCategories fills in HasKeywords as well, so either bit leads here.
    if ((mask & (bits::Mask(bits::HasCategories) | bits::Mask(bits::HasKeywords))) && keywords && keywords->IsOpen())
        keywords->HasAssetJoins(id, record.HasKeywords);
    if (mask & bits::Mask(bits::HasText)) {
        // The memo texts are read from the current row, so it is sought again after the join
        // look-ups. Caption, author and notes count as text but LABEL does not, and an asset with
        // none of the three still counts if it has a keyword.
        if (SeekAsset(id) == kDBSuccess) {
            record.HasText = !GetMemoString("CAPTION").empty() || !GetMemoString("AUTHOR").empty() ||
                             !GetMemoString("NOTES").empty();
            if (!record.HasText && keywords && keywords->IsOpen())
                keywords->HasAssetJoins(id, record.HasText);
        }
    }
    // Path is left out because nothing here fills it; GetTaggedAssets gets it from
    // ResolveAssetPath.
    record.m_loadedMask |= mask & ~bits::Mask(bits::Path);
    return SeekAsset(id);
}

// With check false the caller must already stand on the row of assetId: the columns are read from
// the current row, while the field values are read by the id passed in.
int CDBAssetTable::GetRecord(std::int64_t assetId, std::uint64_t mask, const std::vector<std::int64_t>& fieldIds,
                             CDBAssetRec& record, bool check)
{
    int rc = kDBSuccess;
    if (check && (rc = SeekAsset(assetId)) != kDBSuccess)
        return rc;
    if ((rc = ReadFields(record, mask)) != kDBSuccess)
        return rc;
    if (fieldIds.empty())
        return kDBSuccess;
    return ReadFieldValues(record.FieldValues(), fieldIds, assetId);
}

int CDBAssetTable::GetAssetsByFolder(std::int64_t folderId, bool includePseudo, CDBAssetCollection& assets)
{
    return ForEachNumberRow("F_ID_TAG", double(folderId), [&](bool&) {
        if (!includePseudo && GetInt64("FILE_TP_ID") == kPseudoAssetFileType)
            return kDBSuccess;
        auto record = std::make_unique<CDBAssetRec>();
        ReadBasicFields(*record);
        const std::int64_t id = record->ASSET_ID;
        // The collection takes over the record only when Add returns true. Otherwise the
        // unique_ptr keeps it and frees it at the end of the visit.
        if (assets.Add(id, record.get()))
            record.release();
        return kDBSuccess;
    });
}

// Counts pseudo assets too, so the number can be higher than what GetAssetsByFolder delivers
// without them.
int CDBAssetTable::CountAssetsInFolder(std::int64_t folderId, int& count)
{
    count = 0;
    return ForEachNumberRow("F_ID_TAG", double(folderId), [&](bool&) {
        ++count;
        return kDBSuccess;
    });
}

int CDBAssetTable::GetTaggedAssets(const std::vector<std::int64_t>& fieldIds, std::uint64_t mask,
                                   CDBAssetCollection& assets)
{
    // Only ids are collected during the walk, since GetRecord seeks and would move the table off
    // the index position the walk depends on.
    std::vector<std::int64_t> ids;
    int rc = ForEachNumberRow("TAGGEDTAG", 1.0, [&](bool&) {
        ids.push_back(GetInt64("ASSET_ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < ids.size() && rc == kDBSuccess; ++i) {
        auto record = std::make_unique<CDBAssetRec>();
        rc = GetRecord(ids[i], mask, fieldIds, *record, true);
        if (rc == kDBSuccess && (mask & bits::Mask(bits::Path)))
            rc = ResolveAssetPath(*record);
        if (rc == kDBSuccess && assets.Add(ids[i], record.get()))
            record.release();
    }
    return rc;
}

// Marks each rating found with 1, or with 2 if all the assets share it. Three assets rated 0, 3
// and 3 give 1 for both 0 and 3; rated 3, 3 and 3 they give only 2 for 3. The map is not cleared
// first.
int CDBAssetTable::GetRatingStatusList(const std::vector<std::int64_t>& assetIds, std::map<int, int>& status)
{
    int counts[6] = {};
    for (std::int64_t id : assetIds) {
        const int rc = SeekAsset(id);
        if (rc != kDBSuccess)
            return rc;
        const int rating = GetInt("RATING");
        // A rating outside 0 to 5 is not counted, yet its asset still counts in the total, so no
        // other rating can then reach 2.
        if (rating >= 0 && rating <= 5)
            ++counts[rating];
    }
    for (int rating = 0; rating <= 5; ++rating) {
        // Tested before the comparison with the total, so an empty id list adds nothing to the map
        // instead of matching 0 with 0.
        if (counts[rating] == 0)
            continue;
        if (counts[rating] == int(assetIds.size())) {
            status[rating] = 2;
            break;
        }
        status[rating] = 1;
    }
    return kDBSuccess;
}

// Starts from the current row and adds the extra columns asked for by name. If hasFieldValue is
// given, it also reports whether any of the listed fields holds a value, stopping at the first
// that does.
int CDBAssetTable::ReadBrowseInfo(CDBAssetRec& record, const std::vector<std::string>& extraColumns,
                                  const std::vector<CDBFieldSetFieldRec>& fields, bool categories, bool keywords,
                                  bool* hasFieldValue)
{
    ReadBasicFields(record);
    std::uint64_t mask = 0;
    for (const std::string& name : extraColumns) {
        const auto column = std::find_if(std::begin(kColumns), std::end(kColumns),
                                         [&](const AssetColumn& c) { return text::EqualsNoCase(
                                                                        text::Utf8ToUtf16(c.name),
                                                                        text::Utf8ToUtf16(name)); });
        // A name that matches no column is passed over without an error.
        if (column != std::end(kColumns))
            mask |= bits::Mask(column->bit);
    }
    if (categories)
        mask |= bits::Mask(bits::HasCategories);
    if (keywords)
        mask |= bits::Mask(bits::HasKeywords);
    const std::int64_t id = record.ASSET_ID;
    int rc = mask ? ReadFields(record, mask) : kDBSuccess;
    if (rc != kDBSuccess || !hasFieldValue)
        return rc;
    *hasFieldValue = false;
    auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem));
    for (const CDBFieldSetFieldRec& field : fields) {
        if (field.DATA_TYPE == kFieldMultiLookup || field.DATA_TYPE == kFieldMultiStringList) {
            bool found = false;
            if (lists && lists->HasAssetFieldValue(id, field.FLD_SET_ID, found) == kDBSuccess && found)
                *hasFieldValue = true;
        } else if (field.FS_TABL_ID >= 0 && !field.COL_NAME.empty()) {
            // Table id 0 stands for the asset row itself; others name a sub table, which may be
            // missing or have no row for this asset. Either case leaves column null and the field
            // is skipped as empty.
            CDBTableBase* table = field.FS_TABL_ID == 0 ? static_cast<CDBTableBase*>(this) : GetSubTable(field.FS_TABL_ID);
            bool found = table == this;
            if (table && table != this)
                table->FindByID(id, found);
            else if (table == this)
                SeekAsset(id);
            // Ordinary columns are tried first and memo columns second, because the two are
            // reached through different calls.
            Field4* column = table && found ? table->GetField(field.COL_NAME) : nullptr;
            if (!column && table && found)
                column = table->GetMemoField(field.COL_NAME);
            if (!column)
                continue;
            // What counts as empty depends on the column type: only blanks for 'C', no text for
            // memos, zero ticks for dates and 0 for whole numbers. A number that was entered as 0
            // therefore reads as no value.
            switch (column->Type()) {
            case 'C': *hasFieldValue = column->Utf16().find_first_not_of(u' ') != std::u16string::npos; break;
            case 'M':
            case 'X': *hasFieldValue = !column->Str().empty(); break;
            case 'D':
            case 'T':
            case '7': {
                FILETIME date{};
                table->GetDateTime(field.COL_NAME, date);
                *hasFieldValue = orquil::time::ToTicks(date) != 0;
                break;
            }
            case 'I': *hasFieldValue = column->Long() != 0; break;
            // Other numbers are compared with a small tolerance, so 0.000004 counts as empty and
            // 0.01 as a value.
            default: *hasFieldValue = std::abs(column->Double()) > 0.000005; break;
            }
        }
        if (*hasFieldValue)
            break;
    }
    // Leaves the asset current again after the visits to other tables, so a caller can go on
    // reading its row.
    return SeekAsset(id);
}
