#pragma once
// The one-line "Tool Info" pane under the edit view: the active tool's icon and name, centred,
// with its description as the tip; a new tool fades the old content out and the new one in.

#include "core/CValueAnimator.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class CViewToolInfo : public QWidget {
public:
    static constexpr int IDC_TOOL_INFO = 27267;

    explicit CViewToolInfo(QWidget* parent = nullptr);
    ~CViewToolInfo() override;

    /// A new icon or name starts the change; a new description alone changes nothing.
    void SetToolInfo(const QPixmap& icon, const QString& name, const QString& description);
    /// The description, or the name, a line break and the description when the name does not fit.
    QString GetTipText() const { return m_tipText; }
    QString GetTitle() const { return m_title; }
    /// The title as drawn (cut with an ellipsis when it does not fit).
    QString GetShownTitle() const { return m_shownTitle; }
    int GetAlpha() const { return m_alpha; }
    CValueAnimator& GetFader() { return m_fader; }
    void RenderToolInfo();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    static void OnFade(void* self, double value);

    QString m_title;
    QString m_description;
    QString m_tipText;
    QString m_shownTitle;
    QPixmap m_icon;
    QPixmap m_content;
    CValueAnimator m_fader;
    int m_alpha = 0;
    bool m_fadingOut = false;
};
