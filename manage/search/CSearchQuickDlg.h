#pragma once
// The quick search form: a search text split into words looked for in chosen fields and names, a
// file-name pattern, quick or quick-and-basic search, and pictures only. It fills its part of a
// search request and keeps both boxes' histories.

#include "manage/search/SavedSearch.h"
#include "manage/search/SearchForms.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QRadioButton;
class CChoiceWindowBtn;
class SearchUpdatedUT;

/// The quick part of a form snapshot.
struct QuickSearchFormState {
    std::u16string fileName;
    std::u16string fileNameBox;
    std::u16string text;
    std::u16string textBox;
    int searchType = 0;
    DWORD optionBits = 0;
    bool present = false;
};

class CSearchQuickDlg : public QWidget {
public:
    static constexpr int kTemplate = 229;
    static constexpr int kTextBoxId = 3784;
    static constexpr int kFileNameBoxId = 3792;
    static constexpr int kOptionsButtonId = 3785;
    static constexpr int kImageButtonId = 3798;
    static constexpr int kQuickRadioId = 3786;
    static constexpr int kBasicRadioId = 3787;
    static constexpr int kScopeLinkId = 3609;
    static constexpr int kMaxFileName = 260;
    static constexpr DWORD kResetFlags = 125;
    static constexpr int kCaptionTag = 19;
    static constexpr int kNotesTag = 20;
    static constexpr int kKeywordsTag = 22;
    static constexpr int kLabelTag = 31;

    CSearchQuickDlg(IBrowser* browser, ISearchActionSink* sink, QWidget* parent = nullptr);
    ~CSearchQuickDlg() override;

    void FillRequest(SearchUpdatedUT& request);
    void SetSearchType(int type);
    int GetSearchType() const { return m_searchType; }
    DWORD GetOptionFlags() const;
    void SetOptionFlags(DWORD flags);
    void Reset();
    void LoadSavedSearch(const SavedSearchState& record);
    void StoreSavedSearch(SavedSearchState& record);
    void SaveState(QuickSearchFormState& state) const;
    void RestoreState(const QuickSearchFormState& state);
    bool IsModified() const { return m_changed || GetOptionFlags() != m_referenceBits; }

    QComboBox* GetTextBox() const { return m_text; }
    QComboBox* GetFileNameBox() const { return m_fileName; }
    /// The buttons whose pop-up check lists choose where the words are looked for, and images only.
    CChoiceWindowBtn* GetOptionsButton() const { return m_optionsButton; }
    CChoiceWindowBtn* GetImageButton() const { return m_imageButton; }
    QLabel* GetScopeLink() const { return m_scopeLink; }
    /// The words of a search text: split at blanks, empty parts dropped.
    static std::vector<std::u16string> SplitWords(const std::u16string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void StoreHistory(QComboBox* box, const char16_t* valueName);
    void FillHistory(QComboBox* box, const char16_t* valueName);
    void SetBoxText(QComboBox* box, const std::u16string& text);
    std::u16string BoxText(QComboBox* box) const;

    IBrowser* m_browser;
    ISearchActionSink* m_sink;
    QComboBox* m_text;
    QComboBox* m_fileName;
    CChoiceWindowBtn* m_optionsButton;
    CChoiceWindowBtn* m_imageButton;
    QRadioButton* m_quickRadio;
    QRadioButton* m_basicRadio;
    QLabel* m_scopeLink;
    bool m_changed = false;
    bool m_loading = false;
    DWORD m_referenceBits = 0;
    int m_searchType = 0;
};
