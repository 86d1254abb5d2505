/*
 * Sets up the six fixed catalogue rows and leaves the rest to the dynamic group base. The
 * constructor writes each field's row id and preset name into the table PropsFieldRowTable returns
 * and maps the id back to the tag. SyncWithView then picks the view's catalogue fields, and
 * eventFilter uses the map to find the keywords row.
 */
#include "properties/CPropsDB.h"

#include "platform/lang/LanguageBundle.h"

#include <QKeyEvent>

#include <iterator>

namespace {

constexpr UINT kCatalogueCaptionString = 17063;

struct CatalogueRow {
    METADATA_TAG tag;
    const char16_t* presetName;
};

// Row ids from 101 in this order.
constexpr CatalogueRow kCatalogueRows[] = {
    {19, u"BatchSetMetadataCaption"},  {18, u"BatchSetMetadataDBDateTime"}, {17, u"BatchSetMetadataDBAuthor"},
    {20, u"BatchSetMetadataNotes"},    {22, u"BatchSetMetadataKeywords"},   {31, u"BatchSetMetadataLabel"},
};
// Six rows take the ids 101 to 106. Tag 22 must stay fifth, since kKeywordsRowId is 105.
static_assert(std::size(kCatalogueRows) == CPropsDB::kLastRowId - CPropsDB::kFirstRowId + 1);

UINT NoSection(METADATA_TAG)
{
    return 0;
}

} // namespace

CPropsDB::CPropsDB(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget)
    : CPropsDynamicGroup(owner, data, ownerWidget)
{
    auto& table = PropsFieldRowTable();
    int id = kFirstRowId;
    for (const CatalogueRow& row : kCatalogueRows) {
        PropsFieldRow& record = table[static_cast<std::size_t>(row.tag)];
        record.controlId = id;
        record.maxLength = 0;
        record.presetValueName = row.presetName;
        m_controlTags[id] = row.tag;
        ++id;
    }
    m_firstControlId = kFirstRowId;
    m_lastControlId = kLastRowId;
    setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(kCatalogueCaptionString)));
}

BOOL CPropsDB::SyncWithView(int)
{
    return SyncGroupWithView(*this, m_ownerTab->GetViewFields(), &CPropsDB::IsCatalogueField, &NoSection,
                             !m_autoLayout);
}

bool CPropsDB::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The row can be missing, and its kind is tested before the cast. Completion is switched
        // before the base handles the key and stays so until the next key press in this row.
        const auto found = m_controlTags.find(kKeywordsRowId);
        CPropsControl* row = found == m_controlTags.end() ? nullptr : FindRowByTag(found->second);
        if (row && row->GetKind() == kRowRichEdit && row->GetValueWnd() == watched) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            static_cast<CPropsRichEditControl*>(row)->richEdit->SetCompletionAllowed(key != Qt::Key_Delete &&
                                                                                     key != Qt::Key_Backspace);
        }
    }
    return CPropsDynamicGroup::eventFilter(watched, event);
}
