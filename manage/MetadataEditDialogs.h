#pragma once
// Small dialogs of the frame's metadata editing commands: a caption per picture, the keyword line
// and the metadata presets. Their widgets carry object names so that a test can fill them in and
// press their buttons.

#include "manage/MetadataEditSteps.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace orquil::browser {

/// One picture's caption ("Caption", all of it selected), its name ("Name") and, for the first
/// of several, the apply-to-all box ("ApplyToAll").
class CSetCaptionDlg : public QDialog {
public:
    CSetCaptionDlg(QWidget* owner, const CaptionRequest& request);
    CaptionAnswer Answer() const;

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    QPlainTextEdit* m_caption;
    QCheckBox* m_applyToAll;
};

/// The keyword paths of the selection ("Keywords", one line, ";" between paths, "|" between levels).
class CKeywordLineDialog : public QDialog {
public:
    CKeywordLineDialog(QWidget* owner, const std::u16string& keywords, int itemCount);
    std::u16string Text() const;

private:
    QLineEdit* m_keywords;
};

} // namespace orquil::browser
