#pragma once
// The rows of a dynamic metadata group: a right-aligned label and a value control per field. The
// group treats every row through the base's operations and switches on the kind only where it
// must. Each row owns its windows, its lookup-list owner and its list of partial values.

#include "filemodel/CDirRefTable.h"
#include "metadata/MetadataField.h"
#include "platform/base/WinTypes.h"
#include "properties/editors/CMultiValueEditCtrl.h"

#include <QLabel>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDBDateTimeCtrl;
class CFlatComboBox;
class CMultiValueOwner;
class CZELButtonST;
class CZELMultiLineEdit;

/// Row kinds, as GetKind answers them.
enum PropsRowKind : int {
    kRowBase = 0,
    kRowLabel = 1,
    kRowEdit = 2,
    kRowRichEdit = 3,
    kRowDateTime = 4,
    kRowComboBox = 5,
};

/// The counts a merge made of a list field: a value's text -> the number of entries holding it.
struct PropsValueCounts {
    std::u16string text;
    std::unordered_map<std::u16string, int> counts;
};

class CPropsControl {
public:
    virtual ~CPropsControl();
    virtual int GetKind() const { return kRowBase; }
    virtual QWidget* GetLabelWnd() const { return nullptr; }
    virtual QWidget* GetValueWnd() const { return nullptr; }
    virtual METADATA_TAG GetFieldTag() const { return -1; }
    virtual BOOL IsFieldReadOnly() const { return TRUE; }
    virtual BOOL IsGroupReadOnly() const { return TRUE; }
    virtual void ResetModified(BOOL resetValue) { (void)resetValue; }
    virtual BOOL IsModified() const { return FALSE; }
    virtual BOOL FitHeight() { return FALSE; }
    virtual void SetBorderColor(COLORREF color) { (void)color; }
    virtual void SetPartialValues(std::unique_ptr<PropsValueCounts> counts, std::unique_ptr<CDirRefTable> entries)
    {
        (void)counts, (void)entries;
    }

    int lineHeight = 0;
    QLabel* label = nullptr;
};

/// A heading spanning the value column.
class CPropsLabelControl : public CPropsControl {
public:
    int GetKind() const override { return kRowLabel; }
    QWidget* GetLabelWnd() const override { return label; }
};

/// The state every row with a value control shares.
class CPropsValueControl : public CPropsControl {
public:
    CPropsValueControl(METADATA_TAG fieldTag, BOOL readOnly) : tag(fieldTag), fieldReadOnly(readOnly) {}
    QWidget* GetLabelWnd() const override { return label; }
    METADATA_TAG GetFieldTag() const override { return tag; }
    BOOL IsFieldReadOnly() const override { return fieldReadOnly; }
    BOOL IsGroupReadOnly() const override { return groupReadOnly; }
    BOOL IsModified() const override { return modified; }

    BOOL modified = FALSE;
    BOOL mixed = FALSE;
    METADATA_TAG tag;
    BOOL fieldReadOnly;
    BOOL groupReadOnly = FALSE;
};

class CPropsEditControl : public CPropsValueControl {
public:
    CPropsEditControl(METADATA_TAG tag, std::int32_t valueType, BOOL readOnly);
    ~CPropsEditControl() override;
    int GetKind() const override { return kRowEdit; }
    QWidget* GetValueWnd() const override;
    void ResetModified(BOOL resetValue) override;
    /// Grows or shrinks the edit to show every line of its text at its width, one line at least.
    BOOL FitHeight() override;
    void SetBorderColor(COLORREF color) override;

    CZELMultiLineEdit* edit = nullptr;
    std::u16string text;
    /// Only for a lookup-list field edited as plain text (value type 11).
    std::unique_ptr<CMultiValueOwner> owner;
};

class CPropsRichEditControl : public CPropsValueControl {
public:
    /// The rich edit of a multi-value row: the IPTC keywords field adds ", " behind its last value
    /// when the focus comes in there, so the next keyword can be typed at once.
    class CPropsMultiValueRichEditCtrl : public CMultiValueRichEditCtrl {
    public:
        explicit CPropsMultiValueRichEditCtrl(QWidget* parent = nullptr) : CMultiValueRichEditCtrl(parent) {}
        METADATA_TAG tag = -1;
        /// Called with every change the user makes.
        std::function<void()> onUserChange;
        /// Shows the text again with the values not every entry holds in italics (the editor
        /// itself formats only what the user types).
        void ShowMixedValues();

    protected:
        void OnChange() override;
        void focusInEvent(QFocusEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;

    private:
        void AppendSeparatorAtEnd();
        bool m_clickFocus = false;
    };

    CPropsRichEditControl(METADATA_TAG tag, BOOL readOnly);
    ~CPropsRichEditControl() override;
    int GetKind() const override { return kRowRichEdit; }
    QWidget* GetValueWnd() const override;
    void ResetModified(BOOL resetValue) override;
    /// Grows or shrinks the control (and its picker) to show every line of its text at its width.
    BOOL FitHeight() override;
    void SetBorderColor(COLORREF color) override;
    /// Keeps the values that not every entry holds; takes both objects.
    void SetPartialValues(std::unique_ptr<PropsValueCounts> counts, std::unique_ptr<CDirRefTable> entries) override;

    CPropsMultiValueRichEditCtrl* richEdit = nullptr;
    std::u16string text;
    /// The text is rich text the program built (a merged list); values read from files never are.
    bool textIsRich = false;
    std::unique_ptr<CMultiValueOwner> owner;
    BOOL hasPicker;
    CZELButtonST* picker = nullptr;
    std::vector<std::u16string> partialValues;
    /// For the catalogue keywords: the ids that only some entries hold.
    std::vector<std::int64_t> partialKeywordIds;
    BOOL hasPartialValues = FALSE;
};

class CPropsDateTimeControl : public CPropsValueControl {
public:
    CPropsDateTimeControl(METADATA_TAG tag, BOOL readOnly) : CPropsValueControl(tag, readOnly) {}
    ~CPropsDateTimeControl() override;
    int GetKind() const override { return kRowDateTime; }
    QWidget* GetValueWnd() const override;
    void ResetModified(BOOL resetValue) override;
    void SetBorderColor(COLORREF color) override;
    bool HasShownTime() const
    {
        return shownTime.dwLowDateTime != 0xFFFFFFFFu || shownTime.dwHighDateTime != 0xFFFFFFFFu;
    }

    CDBDateTimeCtrl* dateTime = nullptr;
    std::u16string format;
    /// The date shown before the user's edit; all ones for none.
    FILETIME shownTime{0xFFFFFFFFu, 0xFFFFFFFFu};
};

class CPropsComboBoxControl : public CPropsValueControl {
public:
    CPropsComboBoxControl(METADATA_TAG tag, BOOL readOnly) : CPropsValueControl(tag, readOnly) {}
    ~CPropsComboBoxControl() override;
    int GetKind() const override { return kRowComboBox; }
    QWidget* GetValueWnd() const override;
    void ResetModified(BOOL resetValue) override;

    CFlatComboBox* list = nullptr;
    int currentIndex = -1;
};
