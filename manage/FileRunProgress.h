#pragma once
// The progress window of a frame command that works through the selected files one by one:
// "<doing> <i> of <n>" on its message line, each file its own hundredth-part of the bar, and a
// Cancel that the run sees before its next file.

#include "core/ui/ProgressDialog.h"
#include "platform/base/CString.h"
#include "platform/lang/LanguageBundle.h"

class QWidget;

namespace orquil::browser {

class FileRunProgress {
public:
    /// Language-library texts of the window: its title, the line's pattern ("%s %d%s%d": the
    /// doing text, the file number, the " of " text, the count) and the doing text.
    struct Texts {
        UINT title;
        UINT pattern;
        UINT doing;
    };
    static constexpr UINT kCountSeparator = 11057;

    /// Shows after delay ms (at once for 0). Without a window the run goes on unseen.
    FileRunProgress(QWidget* owner, Texts texts, bool offerCancel, UINT delay = 0) : m_texts(texts)
    {
        m_made = m_dialog.Create(nullptr, owner, delay, 0, FALSE, FALSE, FALSE) != FALSE;
        if (!m_made)
            return;
        m_dialog.SetTitleFromResource(texts.title);
        m_dialog.ShowCancelButton(offerCancel ? TRUE : FALSE);
        m_dialog.ShowProgressBar(TRUE);
    }
    ~FileRunProgress()
    {
        if (m_made)
            m_dialog.Destroy();
    }
    FileRunProgress(const FileRunProgress&) = delete;
    FileRunProgress& operator=(const FileRunProgress&) = delete;

    /// Before file index (0-based) of count: the window's events are handled, then it names the
    /// file. False once Cancel was pressed.
    bool Next(int index, int count)
    {
        if (!m_made)
            return true;
        if (!m_dialog.PumpMessages())
            return false;
        CString line;
        line.Format(orquil::lang::LoadString(m_texts.pattern).c_str(), orquil::lang::LoadString(m_texts.doing),
                    index + 1, orquil::lang::LoadString(kCountSeparator), count);
        m_dialog.SetMessageText(line);
        m_dialog.SetSubRange(index * 100, index * 100 + 100, count * 100);
        m_dialog.SetProgress(0, 100);
        return true;
    }
    /// The file in hand is done: its part of the bar is full.
    void Done()
    {
        if (m_made)
            m_dialog.SetProgress(100, 100);
    }
    /// The window for the step call-back of work on one file; null when there is none.
    ProgressDialog* Dialog() { return m_made ? &m_dialog : nullptr; }
    bool Cancelled() const { return m_made && m_dialog.cancelled != 0; }

private:
    Texts m_texts;
    ProgressDialog m_dialog;
    bool m_made = false;
};

} // namespace orquil::browser
