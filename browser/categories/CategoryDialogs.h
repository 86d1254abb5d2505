#pragma once
// The small modal dialogs of the category trees: adding a keyword or a category and giving one a
// new name (and a top-level category its icon). Each checks the typed name against one name rule
// and the names of its future siblings before it changes the tree, which writes to the catalogue.

#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CCategoryTreeCombo.h"
#include "browser/categories/CKeywordTree.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CSmallIconComboBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// Longest name the dialogs take.
inline constexpr int kMaxCategoryNameLength = 125;

/// The name rule of categories and keywords: not empty once trimmed, at most 125 characters, none
/// of \ / : * ? " < > |, not "." or "..", and a dot may lead only when another dot follows.
bool IsValidCategoryName(const std::u16string& name);
/// Keywords follow the same rule.
inline bool IsValidKeywordName(const std::u16string& name)
{
    return IsValidCategoryName(name);
}
/// White space removed at both ends.
std::u16string TrimCategoryName(const std::u16string& name);
/// A default-name text as loaded, without its mnemonic marks and trailing ellipsis.
std::u16string DefaultNameFromResource(int resourceId);

/// Runs a dialog modally; tests put their own in its place (answering QDialog::Accepted or
/// Rejected after working the dialog's fields).
using CategoryDialogRunner = std::function<int(QDialog& dialog)>;
void SetCategoryDialogRunner(CategoryDialogRunner runner);
int RunCategoryDialog(QDialog& dialog);

/// Base of the four: the name field, OK enabled only while the trimmed name is not empty, and the
/// check that runs when OK is pressed (the dialog stays open when it refuses).
class CCategoryNameDlg : public QDialog {
public:
    QLineEdit* NameEdit() const { return m_name; }
    QPushButton* OkButton() const { return m_ok; }
    void accept() override;

protected:
    CCategoryNameDlg(QWidget* parent, const QString& title);
    /// Lays out the extra rows above the name field, then the buttons.
    void Finish(QWidget* extra);
    virtual bool Check(std::u16string& name) = 0;
    virtual bool Commit(const std::u16string& name) = 0;
    std::u16string Text() const;
    void SetText(const std::u16string& text);
    /// An information box with the string's text.
    void Inform(UINT textId);

private:
    QLineEdit* m_name = nullptr;
    QPushButton* m_ok = nullptr;
};

class CKeywordCreateDlg : public CCategoryNameDlg {
public:
    static constexpr DWORD kDialogId = 22610;
    CKeywordCreateDlg(QWidget* parent, CKeywordTree* tree, CTree::Node* parentNode);
    CTree::Node* GetNewNode() const { return m_newNode; }
    /// The parent the keyword went under: null for the top level.
    CTree::Node* GetParentUsed() const { return m_parentUsed; }
    QRadioButton* TopLevelRadio() const { return m_top; }
    QRadioButton* UnderParentRadio() const { return m_under; }

protected:
    bool Check(std::u16string& name) override;
    bool Commit(const std::u16string& name) override;

private:
    CTree::Node* ChosenParent() const;
    CKeywordTree* m_tree;
    CTree::Node* m_parent;
    CTree::Node* m_parentUsed = nullptr;
    CTree::Node* m_newNode = nullptr;
    std::u16string m_baseName;
    QRadioButton* m_top = nullptr;
    QRadioButton* m_under = nullptr;
};

class CKeywordEditDlg : public CCategoryNameDlg {
public:
    static constexpr DWORD kDialogId = 22611;
    CKeywordEditDlg(QWidget* parent, CKeywordTree* tree, CTree::Node* node);

protected:
    bool Check(std::u16string& name) override;
    bool Commit(const std::u16string& name) override;

private:
    CKeywordTree* m_tree;
    CTree::Node* m_node;
    std::u16string m_oldName;
};

class CCategoryCreateDlg : public CCategoryNameDlg {
public:
    static constexpr DWORD kDialogId = 213;
    /// A default-name resource of -1 gives an empty default name.
    CCategoryCreateDlg(QWidget* parent, CCategoryTree* tree, CTree::Node* parentNode, int defaultNameId);
    /// The parent picked from a list of every category instead of the one given.
    void SetListMode(bool listMode);
    CTree::Node* GetResultNode() const { return m_result; }
    /// The parent chosen: null for the top level.
    CTree::Node* GetParentNode() const { return m_chosenParent; }
    QRadioButton* TopLevelRadio() const { return m_top; }
    QRadioButton* SubCategoryRadio() const { return m_sub; }
    CSmallIconComboBox* IconCombo() const { return m_icons; }
    CCategoryTreeCombo* CategoryCombo() const { return m_categories; }

protected:
    bool Check(std::u16string& name) override;
    bool Commit(const std::u16string& name) override;

private:
    CTree::Node* ChosenParent() const;
    void UpdateEnabling();
    CCategoryTree* m_tree;
    CTree::Node* m_parent;
    CTree::Node* m_chosenParent = nullptr;
    CTree::Node* m_result = nullptr;
    std::u16string m_defaultName;
    bool m_listMode = false;
    QRadioButton* m_top = nullptr;
    QRadioButton* m_sub = nullptr;
    CSmallIconComboBox* m_icons = nullptr;
    CCategoryTreeCombo* m_categories = nullptr;
};

class CCategoryEditDlg : public CCategoryNameDlg {
public:
    static constexpr DWORD kDialogId = 186;
    CCategoryEditDlg(QWidget* parent, CCategoryTree* tree, CTree::Node* node);
    CSmallIconComboBox* IconCombo() const { return m_icons; }

protected:
    bool Check(std::u16string& name) override;
    bool Commit(const std::u16string& name) override;

private:
    CCategoryTree* m_tree;
    CTree::Node* m_node;
    std::u16string m_oldName;
    bool m_topLevel = false;
    CSmallIconComboBox* m_icons = nullptr;
};

/// The image paths of an image list file: one a line, the path first, quoted when it holds blanks,
/// anything after it ignored; the first line without a path (empty, or starting with a blank) ends
/// the list. A path longer than the system's limit is cut and so names no file. Unreadable files
/// give nothing.
std::vector<std::u16string> ReadImageListPaths(const std::u16string& file);

/// The 24 category icons, 17213 to 17236.
inline constexpr DWORD kFirstCategoryIconId = 17213;
inline constexpr DWORD kLastCategoryIconId = 17236;

class IBrowser;
class CBaseCategoryTreeCtrl;

/// Picks one category from the whole category tree; OK only while a category row is selected.
class CCategoryTreeChooserDlg : public QDialog {
public:
    static constexpr DWORD kDialogId = 227;
    CCategoryTreeChooserDlg(IBrowser* frame, CCategoryTree* tree, QWidget* parent);
    ~CCategoryTreeChooserDlg() override;
    /// The chosen category after OK (owned by the tree); null otherwise.
    CCategory* GetResult() const { return m_result; }
    CBaseCategoryTreeCtrl* GetTree() const { return m_tree; }
    QPushButton* OkButton() const { return m_ok; }
    void accept() override;
    /// The tree's selection changed.
    void OnSelectionChanged();

private:
    CBaseCategoryTreeCtrl* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
    CCategory* m_result = nullptr;
};
