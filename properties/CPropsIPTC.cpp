/*
 * Ties the 38 IPTC tags to consecutive control ids and to labelled sections of a property group.
 * The constructor copies one constant table into the shared row table from PropsFieldRowTable and
 * fills the id-to-tag map. SyncWithView passes the family test and the section lookup to
 * SyncGroupWithView as plain function pointers, and the event filter goes back through the
 * id-to-tag map to find two particular editors. Table order therefore decides control ids, while
 * tag numbers decide sections.
 */
#include "properties/CPropsIPTC.h"

#include <QKeyEvent>

#include <utility>

namespace {

struct IptcRow {
    METADATA_TAG tag;
    std::int32_t maxLength;
    const char16_t* presetName;
};

// Row ids from 101 in this order.
constexpr IptcRow kIptcRows[] = {
    {482, 3072, u"BatchSetMetadataIptcObjectName"},
    {502, 3072, u"BatchSetMetadataIptcHeadline"},
    {506, 3072, u"BatchSetMetadataIptcCaption"},
    {507, 255, u"BatchSetMetadataIptcWriter"},
    {488, 0, u"BatchSetMetadataIptcKeywords"},
    {509, 255, u"BatchSetMetadataIptcSubjectCode"},
    {485, 3, u"BatchSetMetadataIptcCategory"},
    {486, 0, u"BatchSetMetadataIptcSupplementalCategories"},
    {494, 255, u"BatchSetMetadataIptcByline"},
    {495, 255, u"BatchSetMetadataIptcBylineTitle"},
    {512, 3072, u"BatchSetMetadataIptcCreatorAddress"},
    {513, 3072, u"BatchSetMetadataIptcCreatorCity"},
    {518, 3072, u"BatchSetMetadataIptcCreatorStateProvince"},
    {517, 3072, u"BatchSetMetadataIptcCreatorPostalCode"},
    {514, 3072, u"BatchSetMetadataIptcCreatorCountry"},
    {516, 3072, u"BatchSetMetadataIptcCreatorPhones"},
    {515, 3072, u"BatchSetMetadataIptcCreatorEmails"},
    {519, 3072, u"BatchSetMetadataIptcCreatorWebURLs"},
    {505, 3072, u"BatchSetMetadataIptcCopyrightNotice"},
    {511, 3072, u"BatchSetMetadataIptcRightsUsageTerms"},
    {491, 0, u"BatchSetMetadataIptcDateCreated"},
    {508, 3072, u"BatchSetMetadataIptcIntellectualGenre"},
    {510, 255, u"BatchSetMetadataIptcSceneCode"},
    {497, 3072, u"BatchSetMetadataIptcSublocation"},
    {496, 3072, u"BatchSetMetadataIptcCity"},
    {498, 3072, u"BatchSetMetadataIptcProvinceState"},
    {500, 3072, u"BatchSetMetadataIptcCountryName"},
    {499, 3, u"BatchSetMetadataIptcCountryCode"},
    {501, 3072, u"BatchSetMetadataIptcOriginalTransmission"},
    {490, 3072, u"BatchSetMetadataIptcInstructions"},
    {504, 3072, u"BatchSetMetadataIptcSource"},
    {503, 3072, u"BatchSetMetadataIptcCredit"},
    {484, 1, u"BatchSetMetadataIptcUrgency"},
    {489, 0, u"BatchSetMetadataIptcReleaseDate"},
    {483, 64, u"BatchSetMetadataIptcEditStatus"},
    {493, 1, u"BatchSetMetadataIptcObjectCycle"},
    {487, 32, u"BatchSetMetadataIptcFixtureIdentifier"},
    {492, 32, u"BatchSetMetadataIptcOriginatingProgram"},
};
// Checks only the number of lines, 138 - 101 + 1 = 38. A swapped pair still compiles but exchanges
// the ids of the two rows.
static_assert(std::size(kIptcRows) == CPropsIPTC::kLastRowId - CPropsIPTC::kFirstRowId + 1);

// Both ids follow from the position in the table: keywords are the fifth line, 101 + 4 = 105, and
// supplemental categories the eighth, 101 + 7 = 108. Moving lines above them means changing these
// too.
constexpr int kKeywordsRowId = 105;
constexpr int kSupplementalCategoriesRowId = 108;

} // namespace

CPropsIPTC::CPropsIPTC(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget)
    : CPropsDynamicGroup(owner, data, ownerWidget)
{
    auto& table = PropsFieldRowTable();
    int id = kFirstRowId;
    for (const IptcRow& row : kIptcRows) {
        // The shared table is indexed by tag number, not by row id. Only the three members below
        // are written here.
        PropsFieldRow& record = table[static_cast<std::size_t>(row.tag)];
        record.controlId = id;
        record.maxLength = row.maxLength;
        record.presetValueName = row.presetName;
        m_controlTags[id] = row.tag;
        ++id;
    }
    m_firstControlId = kFirstRowId;
    m_lastControlId = kLastRowId;
    setWindowTitle(QStringLiteral("IPTC"));
}

// Tags 483, 487, 489, 492 and 493 belong to the family but match no case here, so they yield 0.
UINT CPropsIPTC::SectionOf(METADATA_TAG tag)
{
    static constexpr std::pair<METADATA_TAG, UINT> kSections[] = {
        {482, 304}, {485, 304}, {486, 304}, {488, 304}, {502, 304}, {506, 304}, {507, 304},
        {509, 304}, {494, 303}, {495, 303}, {491, 305}, {508, 305}, {510, 305}, {484, 308},
        {490, 308}, {501, 308}, {503, 308}, {504, 308}, {505, 309}, {511, 309}};
    for (const auto& [sectionTag, label] : kSections)
        if (sectionTag == tag)
            return label;
    // No tag of the list above lies in either range, so the order of the checks does not affect
    // the result.
    if (tag >= 512 && tag <= 519)
        return 303;
    if (tag >= 496 && tag <= 500)
        return 305;
    return 0;
}

BOOL CPropsIPTC::SyncWithView(int)
{
    return SyncGroupWithView(*this, m_ownerTab->GetViewFields(), &CPropsIPTC::IsIptcFamily, &CPropsIPTC::SectionOf,
                             !m_autoLayout);
}

// An event filter runs before the watched editor gets the key, so completion is already switched
// when the text changes. The next key that is not a deleting one allows it again.
bool CPropsIPTC::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (const int id : {kKeywordsRowId, kSupplementalCategoriesRowId}) {
            const auto found = m_controlTags.find(id);
            CPropsControl* row = found == m_controlTags.end() ? nullptr : FindRowByTag(found->second);
            // The kind must be checked before the static_cast below, which is valid only for rich
            // edit rows. A row that is absent is skipped.
            if (!row || row->GetKind() != kRowRichEdit || row->GetValueWnd() != watched)
                continue;
            const int key = static_cast<QKeyEvent*>(event)->key();
            static_cast<CPropsRichEditControl*>(row)->richEdit->SetCompletionAllowed(key != Qt::Key_Delete &&
                                                                                     key != Qt::Key_Backspace);
        }
    }
    // The key press is not consumed above; the base class decides whether it goes on to the
    // editor.
    return CPropsDynamicGroup::eventFilter(watched, event);
}
