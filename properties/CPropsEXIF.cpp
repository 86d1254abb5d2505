#include "properties/CPropsEXIF.h"

#include <algorithm>
#include <iterator>

namespace {

// The EXIF fields in row-id order from 101.
constexpr METADATA_TAG kExifRowTags[] = {
    70,  71,  74,  76,  77,  78,  79,  80,  81,  90,  96,  95,  72,  92,  132, 123, 93,  125, 126, 128,
    129, 130, 55,  56,  134, 135, 136, 137, 138, 139, 480, 481, 61,  62,  83,  84,  57,  54,  63,  69,
    99,  53,  142, 141, 144, 143, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158,
    159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 88,  89,  119, 104, 85,  86,  121,
    131, 124, 82,  115, 122, 117, 109, 103, 113, 111, 112, 127, 140, 133, 94,  91,  75,  105, 106, 65,
    68,  107, 60,  118, 116, 87,  110, 73,  120, 114, 100, 102, 101, 64,  58,  59,  66,  67};
static_assert(std::size(kExifRowTags) == CPropsEXIF::kLastRowId - CPropsEXIF::kFirstRowId + 1);

constexpr UINT kSectionCamera = 306;
constexpr UINT kSectionDescription = 307;
constexpr UINT kSectionGps = 310;
constexpr UINT kSectionOther = 312;

} // namespace

CPropsEXIF::CPropsEXIF(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget)
    : CPropsDynamicGroup(owner, data, ownerWidget)
{
    auto& table = PropsFieldRowTable();
    int id = kFirstRowId;
    for (const METADATA_TAG tag : kExifRowTags) {
        PropsFieldRow& record = table[static_cast<std::size_t>(tag)];
        record.controlId = id;
        record.maxLength = (tag == 54 || tag == 69) ? 3072 : tag == 63 ? 255 : 0;
        record.presetValueName.clear();
        m_controlTags[id] = tag;
        ++id;
    }
    m_firstControlId = kFirstRowId;
    m_lastControlId = kLastRowId;
    setWindowTitle(QStringLiteral("EXIF"));
}

UINT CPropsEXIF::SectionOf(METADATA_TAG tag)
{
    static constexpr METADATA_TAG kDescription[] = {53, 54, 57, 61, 62, 63, 69, 83, 84, 99};
    static constexpr METADATA_TAG kCamera[] = {55, 56,  70,  71,  72,  74,  90,  92,  93,  95,
                                               96, 123, 125, 126, 128, 129, 130, 132, 480, 481};
    if (std::find(std::begin(kDescription), std::end(kDescription), tag) != std::end(kDescription))
        return kSectionDescription;
    if (std::find(std::begin(kCamera), std::end(kCamera), tag) != std::end(kCamera) || (tag >= 76 && tag <= 81) ||
        (tag >= 134 && tag <= 139))
        return kSectionCamera;
    if (tag >= 141 && tag <= 171)
        return kSectionGps;
    if (tag >= 53 && tag <= 171 && tag != 97 && tag != 98 && tag != 108)
        return kSectionOther;
    return 0;
}

BOOL CPropsEXIF::SyncWithView(int)
{
    return SyncGroupWithView(*this, m_ownerTab->GetViewFields(), &CPropsEXIF::IsExifFamily, &CPropsEXIF::SectionOf,
                             !m_autoLayout);
}
