#include "properties/CPropsMakerNotes.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/MetadataValue.h"
#include "metadata/CMetadataHandler.h"

namespace {

/// The text of a maker-note field through the entry, whose asset decodes its note once and keeps
/// the texts; empty when the note gives the field none.
std::u16string MakerNoteText(const DirEntryRefCountPtr& entry, METADATA_TAG tag)
{
    MetadataValue value;
    std::u16string text;
    if (entry->GetMetadata(tag, value, kReadCatalogThenFile, true))
        value.GetDisplayText(text);
    return text;
}

} // namespace

// Canon's rows start at 101, every other brand's at 100. Epson's range lies after Samsung's
// although Epson comes before Sony in the tab's order.
const CPropsMakerNotes::Brand CPropsMakerNotesCanon::kBrand{u"Canon", 196, 218, 101, 22255};
const CPropsMakerNotes::Brand CPropsMakerNotesCasio::kBrand{u"Casio", 219, 230, 100, 22257};
const CPropsMakerNotes::Brand CPropsMakerNotesOlympus::kBrand{u"Olympus", 231, 236, 100, 22258};
const CPropsMakerNotes::Brand CPropsMakerNotesNikon::kBrand{u"Nikon", 237, 262, 100, 22256};
const CPropsMakerNotes::Brand CPropsMakerNotesFujifilm::kBrand{u"Fujifilm", 263, 277, 100, 22259};
const CPropsMakerNotes::Brand CPropsMakerNotesMinolta::kBrand{u"Minolta", 278, 324, 100, 22260};
const CPropsMakerNotes::Brand CPropsMakerNotesPentax::kBrand{u"Pentax", 325, 343, 100, 22261};
const CPropsMakerNotes::Brand CPropsMakerNotesEpson::kBrand{u"Epson", 454, 479, 100, 22262};
const CPropsMakerNotes::Brand CPropsMakerNotesSony::kBrand{u"Sony", 344, 395, 100, 22556};
const CPropsMakerNotes::Brand CPropsMakerNotesPanasonic::kBrand{u"Panasonic", 396, 434, 100, 22558};
const CPropsMakerNotes::Brand CPropsMakerNotesSamsung::kBrand{u"Samsung", 435, 453, 100, 22615};

CPropsMakerNotes::CPropsMakerNotes(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget,
                                   const Brand& brand)
    : CPropsDynamicGroup(owner, data, ownerWidget), m_firstTag(brand.firstTag), m_lastTag(brand.lastTag),
      m_templateId(brand.templateId)
{
    auto& table = PropsFieldRowTable();
    for (METADATA_TAG tag = brand.firstTag; tag <= brand.lastTag; ++tag) {
        const int id = brand.firstControlId + (tag - brand.firstTag);
        PropsFieldRow& record = table[static_cast<std::size_t>(tag)];
        record.controlId = id;
        record.maxLength = 0;
        record.presetValueName.clear();
        m_controlTags[id] = tag;
    }
    m_firstControlId = brand.firstControlId;
    m_lastControlId = brand.firstControlId + (brand.lastTag - brand.firstTag);
    setWindowTitle(QString::fromStdU16String(std::u16string(brand.name) + u" Maker Notes"));
}

BOOL CPropsMakerNotes::CreateGroup(QWidget* container)
{
    if (!CPropsDynamicGroup::CreateGroup(container))
        return FALSE;
    // Eleven brands' rows are hundreds of hidden windows: they are made when something first
    // reads them, or when an entry's note gives one of them a value.
    DeferRows();
    return TRUE;
}

void CPropsMakerNotes::BuildDeferredRows() { BuildRows(); }

void CPropsMakerNotes::BuildRows()
{
    RemoveAllRows();
    SetLabelSpace(0, FALSE, FALSE);
    for (METADATA_TAG tag = m_firstTag; tag <= m_lastTag; ++tag)
        AddFieldRow(tag);
    SetLabelSpace(GetWidestLabel(), TRUE, FALSE);
    RequestHeight(GetRowsHeight());
}

BOOL CPropsMakerNotes::SyncWithView(int)
{
    if (!AreRowsDeferred() && GetRows().empty())
        BuildRows();
    return FALSE;
}

bool CPropsMakerNotes::NoteGivesAnyRowAValue(const DirEntryRefCountPtr& entry) const
{
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    if (!handler)
        return false;
    // The tags that would have an edit row, as AddFieldRow makes them.
    for (METADATA_TAG tag = m_firstTag; tag <= m_lastTag; ++tag) {
        const MetadataField* field = handler->GetField(tag);
        if (!field || field->GetEditKind() != 0)
            continue;
        if (!MakerNoteText(entry, tag).empty())
            return true;
    }
    return false;
}

BOOL CPropsMakerNotes::ShowEntryValues(const DirEntryRefCountPtr& entry)
{
    ClearNotAvailable();
    if (entry.IsNull())
        return FALSE;
    // Rows not made yet would all show empty: they stay unmade.
    if (AreRowsDeferred() && !NoteGivesAnyRowAValue(entry))
        return TRUE;
    for (const auto& row : GetRows()) {
        if (row->GetKind() != kRowEdit)
            continue;
        static_cast<CPropsEditControl&>(*row).text = MakerNoteText(entry, row->GetFieldTag());
    }
    DoDataExchange(false);
    return TRUE;
}

BOOL CPropsMakerNotes::HasAnyValue() const
{
    // Rows put off have shown no entry.
    if (AreRowsDeferred())
        return FALSE;
    for (const auto& row : GetRows()) {
        switch (row->GetKind()) {
        case kRowEdit:
            if (!static_cast<const CPropsEditControl&>(*row).text.empty())
                return TRUE;
            break;
        case kRowRichEdit:
            if (!static_cast<const CPropsRichEditControl&>(*row).text.empty())
                return TRUE;
            break;
        case kRowDateTime:
            if (static_cast<const CPropsDateTimeControl&>(*row).HasShownTime())
                return TRUE;
            break;
        case kRowComboBox:
            if (static_cast<const CPropsComboBoxControl&>(*row).currentIndex >= 0)
                return TRUE;
            break;
        default: break;
        }
    }
    return FALSE;
}
