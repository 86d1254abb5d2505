#pragma once
// The Organize tab's lower group: the selection's keywords as editable text above the keyword
// set's buttons and the keyword tree. Several entries' keywords are merged on the group's own
// worker; an edit is written when the text loses the focus, as the difference from what each
// entry carries.

#include "properties/editors/CKeywordRichEditCtrl.h"
#include "properties/editors/CMultiValueOwner.h"
#include "properties/CPropsDataRequestManager.h"
#include "properties/CPropsSetGroup.h"

#include <functional>
#include <memory>

/// The keyword text of the group: tells the group when it gains and loses the focus.
class CPropsKeywordEdit : public CKeywordRichEditCtrl {
public:
    using CKeywordRichEditCtrl::CKeywordRichEditCtrl;
    std::function<void()> onFocusIn;
    std::function<void()> onFocusOut;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class CPropsKeywordsDlg : public CPropsSetGroup {
public:
    static constexpr int kTextId = 101;
    static constexpr int kSetComboId = 22635;
    static constexpr DWORD kTreeStyle = 4288;
    static constexpr DWORD kMsgRefreshText = WM_USER + 102;
    static constexpr UINT_PTR kLoadingTimer = 1;
    static constexpr DWORD kLoadingDelay = 400;

    CPropsKeywordsDlg(QWidget* owner, CPropertyBar2* bar, IBrowser* frame);
    ~CPropsKeywordsDlg() override;

    BOOL CreateGroup(QWidget* container) override;
    void Refresh() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Shows the selection's keywords: one entry's at once, several entries' once merged.
    void RefreshKeywordText();
    /// Timer 1: the merge takes long, so the text says values are being read.
    void OnLoadingTimer();
    /// Writes the edited text when it differs from what was shown.
    void CommitText();
    void FocusKeywordEdit();

    CPropsKeywordEdit* GetTextField() const { return m_text; }
    const std::vector<std::int64_t>& GetMixedKeywordIDs() const { return m_mixedIds; }
    bool IsWaiting() const { return m_waiting; }
    CPropsDataRequestManager* GetRequestManager() const { return m_requests.get(); }

protected:
    int LayoutTop(int width) override;
    void OnCategoriesRefresh(std::int32_t value) override;

private:
    void ShowEntryKeywords(const DirEntryRefCountPtr& entry);
    void ShowResult();
    void SetShownText(const std::u16string& text, bool rich);
    int FitTextHeight();

    CPropsKeywordEdit* m_text = nullptr;
    std::unique_ptr<CKeywordTreeNameSource> m_names;
    CMultiValueOwner m_owner;
    std::vector<std::int64_t> m_mixedIds;
    std::unique_ptr<CPropsDataRequestManager> m_requests;
    CDirRefTable m_entries;
    std::unique_ptr<PropsResultMap> m_result;
    bool m_waiting = false;
    bool m_deferredFocus = false;
    std::u16string m_loadingText;
    std::u16string m_textAtFocus;
};
