#pragma once
// The batch engine's question when an output file exists: replace it, write under a new name or
// skip the file, optionally for every later file of the run.

#include <QDialog>

class QCheckBox;
class QLabel;

class COutputFileExistMessageBox : public QDialog {
public:
    /// Text: the output's file title (and a line break), as the engine gives it.
    COutputFileExistMessageBox(QWidget* parent, const QString& text);

    /// 0 replace, IDOK write under a new name, IDCANCEL skip (also when closed).
    int DoModal();
    bool GetApplyToAll() const { return m_applyToAll; }

protected:
    /// Escape and the window's close button skip, never replace.
    void reject() override { done(IDCANCEL_RESULT); }

private:
    static constexpr int IDCANCEL_RESULT = 2;
    QCheckBox* m_forAll;
    bool m_applyToAll = false;
};
