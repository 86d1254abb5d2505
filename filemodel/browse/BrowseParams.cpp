#include "filemodel/browse/BrowseParams.h"

#include "filemodel/browse/CBrowseJob.h"
#include "platform/registry/Registry.h"

namespace orquil::browse {

namespace {

// The standard decoder's own settings; "ExifRotate" turns pictures upright by their EXIF
// orientation and is on unless set to 0.
int ReadExifRotate()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, nullptr, 0, KEY_READ,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 1;
    DWORD value = 1;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG result = RegQueryValueExW(key, u"ExifRotate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return 1;
    return value != 0 ? 1 : 0;
}

} // namespace

std::uint64_t FlagsToMask(const ScanFieldSelection& selection)
{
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

void BuildFieldMask(const ScanFieldSelection* selection, std::uint64_t& mask, std::vector<std::int64_t>& /*fieldSetIds*/)
{
    if (!selection)
        return;
    if (selection->requestValues[0] != 0)
        mask |= 0x60000;
    if (selection->requestValues[1] != 0)
        mask |= 0x40;
    mask |= FlagsToMask(*selection);
}

CScanParam::CScanParam() : ExifRotate(ReadExifRotate()) {}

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
    if (newJob)
        newJob->AddRef();
    if (job)
        job->Release();
    job = newJob;
}

} // namespace orquil::browse
