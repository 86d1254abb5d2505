/*
 * Works out what the catalogue must read for a file list, and builds the parameter objects that
 * browse and scan threads own. BuildFieldMask gathers the fields of a selection, and
 * AddFieldToMask turns each one into record bits in a 64-bit mask or, failing that, into a
 * field-set identifier. The thread parameters copy the request, so a worker does not depend on the
 * caller's objects. They also hold a count on their job, taken in the constructor or in SetJob and
 * given back in the destructor.
 */
#include "filemodel/browse/BrowseParams.h"

#include "filemodel/browse/CBrowseJob.h"
#include "filemodel/AssetRecord.h"
#include "platform/registry/Registry.h"

#include <algorithm>

namespace orquil::browse {

namespace {

// The standard decoder's own settings; "ExifRotate" turns pictures upright by their EXIF
// orientation and is on unless set to 0.
int ReadExifRotate()
{
    HKEY key = nullptr;
    // This call creates the key when it is missing, so on a fresh profile it succeeds and the
    // value query below fails, which also ends in the default of 1.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, nullptr, 0, KEY_READ,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 1;
    DWORD value = 1;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG result = RegQueryValueExW(key, u"ExifRotate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type or size counts as unset, so a text value "0" does not turn rotation
    // off.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return 1;
    return value != 0 ? 1 : 0;
}

} // namespace

std::uint64_t FlagsToMask(const ScanFieldSelection& selection)
{
    // Indexed by flag position. Flag 0 sets two bits, and flag 8 sets none because BuildFieldMask
    // turns it into fields 142 and 144. With flags 0 and 2 set the mask is 0x2010000200.
    static constexpr std::uint64_t kFlagBits[10] = {
        0x10000000ULL | 0x2000000000ULL, 0x8000000ULL, 0x200ULL, 0x2000000ULL, 0x100000000ULL,
        0x1000000000ULL, 0x10000000000ULL, 0x8000000000ULL, 0, 0x100000000000ULL,
    };
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 10; ++i)
        if (selection.viewValues[i] != 0)
            mask |= kFlagBits[i];
    return mask;
}

std::uint64_t CatalogMaskOfField(METADATA_TAG field)
{
    // A result of 0 is what sends AddFieldToMask on to the field-set lookup, so a field listed
    // here is never looked up there.
    switch (field) {
    case 8: case 9: return kFieldSize;
    case 10: return kFieldFtModified;
    case 11: return kFieldFtCreated;
    case 12: return kFieldFtAccessed;
    case 13: return kFieldIsReadOnly;
    case 14: return kFieldIsHidden;
    case 17: return kFieldAuthor;
    case 18: return kFieldZelDate;
    case 19: return kFieldCaption;
    case 20: return kFieldNotes;
    case 21: return kFieldRating;
    case 22: return kFieldHasKeywords;
    case 23: return kFieldHasCategories;
    case 24: return kFieldTagged;
    case 25: return kFieldRpp;
    case 26: return kFieldZelDbUpOff;
    case 27: return kFieldImgEdited;
    case 28: return kFieldDeveloped;
    case 30: return kFieldRppUsed;
    case 31: return kFieldLabel;
    case 32: return kFieldIsThmbRot;
    case 40: return kFieldBpp;
    case 41: return kFieldAttrs;
    case 42: return kFieldHeight;
    case 43: return kFieldNumPages;
    case 44: return kFieldImageType;
    case 45: return kFieldWidth;
    case 83: return kFieldExifDate;
    default: return 0;
    }
}

void AddFieldToMask(METADATA_TAG field, IBrowseDataManager* dataManager, std::uint64_t& mask,
                    std::vector<std::int64_t>& fieldSetIds)
{
    if (const std::uint64_t bits = CatalogMaskOfField(field)) {
        mask |= bits;
        return;
    }
    // Without a data manager the identifier stays 0 and the field adds nothing.
    const std::int64_t id = dataManager ? dataManager->GetFieldSetFieldID(field) : 0;
    if (id > 0 && std::find(fieldSetIds.begin(), fieldSetIds.end(), id) == fieldSetIds.end())
        fieldSetIds.push_back(id);
}

void AddSelectionTag(ScanFieldSelection& selection, METADATA_TAG field)
{
    if (field <= 0)
        return;
    for (const METADATA_TAG* tag : selection.tags)
        if (tag && *tag == field)
            return;
    selection.tags.Add(new METADATA_TAG(field));
}

void BuildFieldMask(const ScanFieldSelection* selection, std::uint64_t& mask, std::vector<std::int64_t>& fieldSetIds,
                    IBrowseDataManager* dataManager)
{
    if (!selection)
        return;
    std::vector<METADATA_TAG> fields;
    // Drops fields of 0 and below, such as the -1 of a list without grouping, and keeps each field
    // once, so a column that is also the sort field is resolved a single time.
    auto collect = [&fields](METADATA_TAG field) {
        if (field > 0 && std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
    };
    for (const ColumnInfo* column : selection->columns)
        if (column)
            collect(column->field);
    for (const CTilesInfoTable& tiles : selection->tiles)
        for (const TilesLineInfo* line : tiles)
            if (line)
                collect(line->field);
    for (const METADATA_TAG* tag : selection->tags)
        if (tag)
            collect(*tag);
    collect(SortField(*selection));
    collect(GroupField(*selection));
    if (selection->viewValues[8] != 0) {
        collect(142);
        collect(144);
    }
    for (METADATA_TAG field : fields)
        AddFieldToMask(field, dataManager, mask, fieldSetIds);
    // The switches and flags are OR-ed in like the fields. The mask is not cleared first, so bits
    // the caller already set survive.
    if (selection->requestValues[0] != 0)
        mask |= 0x60000;
    if (selection->requestValues[1] != 0)
        mask |= 0x40;
    mask |= FlagsToMask(*selection);
}

CScanParam::CScanParam() : ExifRotate(ReadExifRotate()) {}

// With a null job the data manager stays null too. It is taken from the job and is not counted
// itself.
CScanThreadParam::CScanThreadParam(const CScanParam& params, CBrowseJob* job) : CScanParam(params), job(job)
{
    if (job) {
        job->AddRef();
        dataManager = job->GetDataManager();
    }
}

CScanThreadParam::~CScanThreadParam()
{
    if (job)
        job->Release();
}

bool CBrowseParam::HasQueryCriterion() const
{
    // Identifiers, search terms and the two query values do not count: a request holding nothing
    // else answers false.
    return scopeEntries.GetCount() > 0 || !categories.empty() || !keywords.empty() || !dateRanges.empty() ||
           !phrases.empty() || !activities.empty() || !texts.empty() || !queryText.empty() || !searchText.empty() ||
           filterWord != 0;
}

CBrowserThreadParam::CBrowserThreadParam(CBrowseAndScanManager* manager, int kind) : manager(manager)
{
    this->kind = kind;
}

CBrowserThreadParam::CBrowserThreadParam(CBrowseAndScanManager* manager, const CBrowseParam& params,
                                         const CScanParam* scanParams)
    : CBrowseParam(params), manager(manager)
{
    if (scanParams)
        this->scanParams = std::make_unique<CScanParam>(*scanParams);
}

CBrowserThreadParam::~CBrowserThreadParam()
{
    scanParams.reset();
    if (job)
        job->Release();
}

void CBrowserThreadParam::SetJob(CBrowseJob* newJob)
{
    // The new job is counted before the old one is released, so setting the same job again cannot
    // drop its last reference. Null just clears the job.
    if (newJob)
        newJob->AddRef();
    if (job)
        job->Release();
    job = newJob;
}

} // namespace orquil::browse
