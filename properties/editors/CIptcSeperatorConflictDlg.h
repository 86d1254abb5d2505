#pragma once
// A multi-valued field is edited as one line in which "," and ";" part the values, so a value
// holding either would come back split. Before the grid edits such a field it asks here: the
// separators inside the values are replaced (in the file and the catalogue) or the field is not
// edited. The answer may be remembered per IPTC list field in the properties options.

#include "filemodel/CDirRefTable.h"
#include "metadata/MetadataField.h"
#include "ui/CDialog.h"
#include "properties/editors/CMultiValueOwner.h"

#include <vector>

class IBrowser;

inline constexpr int IDD_IPTC_SEPARATOR_CONFLICT = 10451;
inline constexpr int IDC_CONFLICT_FIELD_NAME = 10542;
inline constexpr int IDC_CONFLICT_FILE_NAME = 10543;
inline constexpr int IDC_CONFLICT_REPLACE_CHAR = 3442;
inline constexpr int IDC_CONFLICT_REPLACE = 10407;
inline constexpr int IDC_CONFLICT_LEAVE = 10409;
inline constexpr int IDC_CONFLICT_APPLY_TO_BOTH = 3599;
inline constexpr int IDC_CONFLICT_DONT_ASK = 3727;

inline constexpr METADATA_TAG kIptcSupplementalCategoriesTag = 486;
inline constexpr METADATA_TAG kIptcKeywordsTag = 488;

/// The other field of the IPTC list pair: supplemental categories for keywords, else keywords.
inline METADATA_TAG OtherIptcListField(METADATA_TAG tag)
{
    return tag == kIptcKeywordsTag ? kIptcSupplementalCategoriesTag : kIptcKeywordsTag;
}

/// Reads the entry's values of the field and flags each that holds "," or ";". True when one does.
bool FindSeparatorConflicts(const DirEntryRefCountPtr& entry, METADATA_TAG tag, MetadataStringList& values,
                            std::vector<int>& flags);
/// Replaces the separators in the flagged values with the character, finding or creating the
/// lookup item of each new text, writes the field and deletes the old items no asset uses any
/// more. The unused test is the owner's (a plain owner of the field when none is given). False
/// when the new value could not be written.
bool ReplaceSeparatorsInField(const DirEntryRefCountPtr& entry, IBrowser* owner, char16_t replacement,
                              METADATA_TAG tag, MetadataStringList& values, const std::vector<int>& flags,
                              CMultiValueOwner* unusedCheck = nullptr);
/// The field, then the other of the pair when it holds separators too. False when a write failed.
bool ReplaceSeparatorsInBothFields(const DirEntryRefCountPtr& entry, IBrowser* owner, char16_t replacement,
                                   METADATA_TAG tag, MetadataStringList& values, const std::vector<int>& flags,
                                   CMultiValueOwner* unusedCheck = nullptr);

class CIptcSeperatorConflictDlg;

/// How the check shows its question; tests answer it without a modal loop.
using IptcConflictDialogRunner = INT_PTR (*)(CIptcSeperatorConflictDlg& dialog);

/// True when the caller goes on and opens its editor. refresh is set when values of both fields
/// were rewritten: the caller reloads the entry before it reads the field. A failed write is
/// reported (870) and answers false: editing the old values would split them.
bool ResolveIptcSeparatorConflict(METADATA_TAG tag, const DirEntryRefCountPtr& entry, IBrowser* owner,
                                  QWidget* parent, bool& refresh, CMultiValueOwner* unusedCheck = nullptr,
                                  IptcConflictDialogRunner run = nullptr);

class CIptcSeperatorConflictDlg : public orquil::ui::CDialog {
public:
    CIptcSeperatorConflictDlg(METADATA_TAG tag, DirEntryRefCountPtr entry, MetadataStringList& values,
                              std::vector<int>& flags, IBrowser* owner, QWidget* parent = nullptr,
                              CMultiValueOwner* unusedCheck = nullptr);

    /// False when the caller must not edit the field.
    bool GetResult() const { return m_result; }
    bool GetRefresh() const { return m_refresh; }

    void OnOK() override;

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    /// Escape, Cancel and the close box leave the question open: only OK answers it.
    void OnCancel() override {}
    bool OnCommand(int id, int code) override;

private:
    void EnableReplaceChar(bool enable);

    METADATA_TAG m_tag;
    DirEntryRefCountPtr m_entry;
    MetadataStringList& m_values;
    std::vector<int>& m_flags;
    IBrowser* m_owner;
    CMultiValueOwner* m_unusedCheck;
    bool m_result = true;
    bool m_refresh = false;
};
