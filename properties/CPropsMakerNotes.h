#pragma once
// The camera maker-note groups of the metadata tab: one per brand, listing exactly that brand's
// range of decoded maker-note fields in tag order. Their rows are fixed: a change of the metadata
// view never rebuilds them.

#include "properties/CPropsDynamicGroup.h"

class CPropsMakerNotes : public CPropsDynamicGroup {
public:
    /// One brand: its tag range (both ends included), first row id and group template.
    struct Brand {
        const char16_t* name;
        METADATA_TAG firstTag;
        METADATA_TAG lastTag;
        int firstControlId;
        int templateId;
    };

    CPropsMakerNotes(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget, const Brand& brand);

    /// Creates the window; its row for every tag of the range is made on first use.
    BOOL CreateGroup(QWidget* container) override;
    /// The rows never follow the view: they are only made again when the field descriptors,
    /// read with the catalogue, were missing when they were first made.
    BOOL SyncWithView(int = 0) override;
    /// The texts the entry's decoded maker note gives the rows; rows it does not decode stay empty.
    BOOL ShowEntryValues(const DirEntryRefCountPtr& entry) override;
    /// Whether the entry last shown gave any row a value.
    BOOL HasAnyValue() const;

    METADATA_TAG GetFirstTag() const { return m_firstTag; }
    METADATA_TAG GetLastTag() const { return m_lastTag; }
    int GetTemplateId() const { return m_templateId; }

protected:
    void BuildDeferredRows() override;

private:
    void BuildRows();
    /// Whether the entry's note has a text for some tag of the range that has an edit row.
    bool NoteGivesAnyRowAValue(const DirEntryRefCountPtr& entry) const;

    METADATA_TAG m_firstTag;
    METADATA_TAG m_lastTag;
    int m_templateId;
};

#define ORQUIL_MAKER_NOTES_BRAND(Class)                                                                                \
    class Class : public CPropsMakerNotes {                                                                            \
    public:                                                                                                            \
        static const Brand kBrand;                                                                                     \
        Class(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget)                                       \
            : CPropsMakerNotes(owner, data, ownerWidget, kBrand)                                                       \
        {                                                                                                              \
        }                                                                                                              \
    };

ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesCanon)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesCasio)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesOlympus)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesNikon)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesFujifilm)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesMinolta)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesPentax)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesEpson)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesSony)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesPanasonic)
ORQUIL_MAKER_NOTES_BRAND(CPropsMakerNotesSamsung)

#undef ORQUIL_MAKER_NOTES_BRAND
