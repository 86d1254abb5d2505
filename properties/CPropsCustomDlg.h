#pragma once
// The custom-fields panel of the file tab: the fields the user chose in the general options, under
// their own titles, for the one selected file, in a property list that edits them in place. The
// keyword fields get a "..." button that opens the value picker; a title the user folds stays
// folded in the options.

#include "metadata/MetadataField.h"
#include "properties/CPropertyDialog.h"

#include <array>

class IBrowser;
class QLabel;
namespace orquil {
class CPropertyList;
}

class CPropsCustomDlg : public CPropertyDialog {
public:
    /// The fields that get a list button: IPTC keywords and supplemental categories, catalogue keywords.
    static constexpr std::array<METADATA_TAG, 3> kListButtonTags = {488, 486, 22};

    CPropsCustomDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent = nullptr);
    ~CPropsCustomDlg() override;

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;
    int GetPreferredHeight() override;

    orquil::CPropertyList* GetList() const { return m_list; }
    /// Commits an edit open in the list (the bar calls it before it refreshes its tabs).
    void EndEdit();

protected:
    /// Whether the entry's file takes written EXIF and IPTC fields; tests replace the plug-ins' answer.
    virtual bool CanWriteFileFields(const DirEntryRefCountPtr& entry);

    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int ListTop() const;

    IBrowser* m_frame;
    orquil::CPropertyList* m_list = nullptr;
    QLabel* m_caption = nullptr;
};
