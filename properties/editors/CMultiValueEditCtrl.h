#pragma once
// The editors of a multi-valued field: the shared completion state with its change handler, and
// the rich editor that shows values held by only some of the selected files in italics.

#include "platform/base/WinTypes.h"

#include <QTextEdit>

#include <string>
#include <string_view>
#include <vector>

class CMultiValueOwner;

/// The second base of every multi-value editor: completion of the value under the caret from the
/// owner's lookup values, reached through the six operations the editor defines.
class CMultiValueEditCtrl {
public:
    virtual ~CMultiValueEditCtrl() = default;

    virtual std::u16string GetValueText() const = 0;
    /// The whole text, always taken as plain text.
    virtual void SetValueText(std::u16string_view text) = 0;
    virtual void GetSelection(int& start, int& end) const = 0;
    virtual void SetSelection(int start, int end) = 0;
    /// Turns value text into what the editor shows; plain editors keep it.
    virtual void FormatValueText(std::u16string_view separators, std::u16string& text) { (void)separators; (void)text; }
    /// Shows text that FormatValueText made; plain editors take it as plain text.
    virtual void SetFormattedText(std::u16string_view text) { SetValueText(text); }

    void SetValueSource(CMultiValueOwner* owner) { m_source = owner; }
    CMultiValueOwner* GetValueSource() const { return m_source; }
    void SetCompletionAllowed(bool allow) { m_allowCompletion = allow; }
    bool IsCompletionAllowed() const { return m_allowCompletion; }
    bool IsCompletionShown() const { return m_completionShown; }
    void SkipNextChange() { m_skipNextChange = true; }

    /// The change handler: completes the value under the caret from the source's values.
    void OnTextChanged();

protected:
    void ShowFormatted(std::u16string text, int start, int end);

    bool m_allowCompletion = true;
    bool m_completionShown = false;
    bool m_skipNextChange = false;
    CMultiValueOwner* m_source = nullptr;
};

class CMultiValueRichEditCtrl : public QTextEdit, public CMultiValueEditCtrl {
public:
    explicit CMultiValueRichEditCtrl(QWidget* parent = nullptr);

    std::u16string GetValueText() const override;
    /// Plain text: shown literally, whatever it holds ("\rtf1" included).
    void SetValueText(std::u16string_view text) override;
    /// Rich text of the program's subset; shown upright unless it sets italics itself.
    void SetRichValueText(std::u16string_view rtf);
    void GetSelection(int& start, int& end) const override;
    void SetSelection(int start, int end) override;
    void FormatValueText(std::u16string_view separators, std::u16string& text) override;
    void SetFormattedText(std::u16string_view text) override { SetRichValueText(text); }

    virtual void SetBorderColor(COLORREF color) { m_borderColor = color; update(); }
    /// The values held by only some files; not owned, kept while the editor shows them.
    void SetMixedValues(bool italic, const std::vector<std::u16string>* values);
    /// The border's colour: the stored one, or text and background blended 3:1 when unset.
    COLORREF GetPaintedBorderColor() const;
    /// Which characters show in italics now, for callers that check the look.
    std::vector<bool> GetItalicMask() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// Runs on every change the user makes (not on the editor's own setting of text).
    virtual void OnChange() { OnTextChanged(); }
    bool IsSettingText() const { return m_settingText; }

    bool m_italicMixed = false;
    const std::vector<std::u16string>* m_mixedValues = nullptr;
    COLORREF m_borderColor = static_cast<COLORREF>(-1);

private:
    bool m_settingText = false;
};
