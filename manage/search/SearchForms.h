#pragma once
// What the search window's forms share: the frame's search options under their lock, and the
// actions the forms post to the search window.

#include "browser/IBrowser.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/lang/LanguageBundle.h"

#include <QString>

class CChoiceWindowBtn;
class QWidget;

/// The text of the options buttons.
inline constexpr UINT kSearchOptionsButtonText = 23955;

inline QString SearchText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

/// A message box of the search window: the form's window owns it and the program's title is its
/// caption.
int SearchMessageBox(const QWidget* owner, const std::u16string& text, UINT type);
inline int SearchMessageBox(const QWidget* owner, UINT textId, UINT type)
{
    return SearchMessageBox(owner, orquil::lang::LoadString(textId), type);
}

/// Makes a form's options button: icon 339 over the caption's tooltip, or the caption itself when the
/// icon cannot be read.
void SetUpSearchChoiceButton(CChoiceWindowBtn* button, QWidget* form, int id, UINT caption);

/// Actions the forms and buttons post to the search window.
enum class SearchAction { New = 0, Start = 1, Stop = 2 };

/// The search window a form lives in; the form posts its actions there.
class ISearchActionSink {
public:
    virtual void PostAction(SearchAction action) = 0;
    virtual void PostTakeBrowserScope() = 0;
    virtual void PostApplySearchType() = 0;

protected:
    ~ISearchActionSink() = default;
};

/// Reads or writes the frame's search options under their lock; nothing without options.
template <class F> void WithSearchOptions(IBrowser* browser, F&& use)
{
    COptions* options = browser ? browser->GetOptions() : nullptr;
    if (!options)
        return;
    auto group = options->GetSearchOptions();
    auto guard = group.GetGuard();
    if (CSearchOptions* values = guard.Lock())
        use(*values);
}
