#pragma once
// The details view's column picker: the file list's columns in display order beside the offered
// fields; OK writes the columns, their display order and their widths into the file-list options.
// The file name column cannot be removed and is always column 0, shown where the user put it.

#include "core/LockedSharedRef.h"
#include "options/FileListOptions.h"
#include "properties/editors/CGenericPropertyPickerDialog.h"

inline constexpr METADATA_TAG kMandatoryColumnTag = 4;
inline constexpr int kMandatoryColumnGroup = 1;

class CPropertyPickerDialog : public CGenericPropertyPickerDialog {
public:
    CPropertyPickerDialog(CMetadataHandler* handler, LockedSharedRef<CFileListOptions> fileList, QWidget* parent);

    /// Every field flagged as a default column, in the fields' order, and nothing else.
    void OnReset() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool IsOfferedGroup(int group) const override { return group < 13 || group > 23; }
    bool IsOfferedField(int group, METADATA_TAG tag) const override;
    bool CanMoveToTree(const PickerItemData& data) const override { return !IsMandatory(data); }
    bool CanRemoveSelected() const override;

private:
    static bool IsMandatory(const PickerItemData& data);
    static std::vector<METADATA_TAG> ColumnsInDisplayOrder(LockedSharedRef<CFileListOptions>& fileList);

    LockedSharedRef<CFileListOptions> m_fileList;
};
