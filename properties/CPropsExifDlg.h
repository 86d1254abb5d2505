#pragma once
// The EXIF panel of the file tab: eleven shooting-data fields of the one selected image in a
// compact property list, editable where the file and the plug-ins allow it.

#include "metadata/MetadataField.h"
#include "properties/CPropertyDialog.h"

#include <array>
#include <memory>

class IBrowser;
class MetadataFieldTree;
class QFrame;
class QLabel;
namespace orquil {
class CPropertyList;
}

class CPropsExifDlg : public CPropertyDialog {
public:
    static constexpr int kSeparator = 3620;
    static constexpr int kCaption = 3366;
    static constexpr int kListTop = 3658;
    /// The panel's fields in the order they take.
    static constexpr std::array<METADATA_TAG, 11> kPanelTags = {56, 83, 70, 71, 74, 90, 93, 95, 96, 138, 480};

    CPropsExifDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent = nullptr);
    ~CPropsExifDlg() override;

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;
    int GetPreferredHeight() override;

    orquil::CPropertyList* GetList() const { return m_list; }
    /// Commits an edit open in the list (the bar calls it before it refreshes its tabs).
    void EndEdit();

protected:
    /// Whether a plug-in writes EXIF into the entry's file type, and whether an encoder plug-in
    /// handles its extension; tests replace the plug-ins' answers.
    virtual bool CanWriteExif(const DirEntryRefCountPtr& entry);
    virtual bool HasEncoder(const DirEntryRefCountPtr& entry);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void Initialize();
    /// Page keys go to the frame, never scroll the list; Escape is swallowed.
    bool HandleKey(QKeyEvent* event);
    int ListTop() const;

    IBrowser* m_frame;
    orquil::CPropertyList* m_list = nullptr;
    std::unique_ptr<MetadataFieldTree> m_fields;
    QFrame* m_separator = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_listTop = nullptr;
};
