#pragma once
// The window of a description import: a progress bar while the folders are done, a summary at
// the end, and one button that stops the work and then closes the window.

#include "import/acquire/DescriptionImport.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orquil::acquire {

class CImportDescriptionDlg : public QDialog {
public:
    explicit CImportDescriptionDlg(QWidget* parent);

    /// The chosen file's name in its folder and every sub-folder; returns when the window closes
    /// (at once when closeWhenDone, for tests and scripts).
    void ImportTree(const std::u16string& chosenPath, DescriptionImportServices services, bool closeWhenDone = false);
    /// The chosen file's own folder.
    void ImportFolder(const std::u16string& chosenPath, DescriptionImportServices services,
                      bool closeWhenDone = false);

    QLabel* Status() const { return m_status; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* Button() const { return m_button; }
    bool IsDone() const { return m_done; }

protected:
    void reject() override;

private:
    void Finish(const QString& summary, bool closeWhenDone);
    DescriptionImportServices WithProgress(DescriptionImportServices services);

    std::atomic<bool> m_done{false};
    bool m_working = false;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_button = nullptr;
};

/// File > Import Descriptions: asks for the description file and whether sub-folders count, then
/// imports with the window; setCaption catalogues a file and sets its caption.
void RunImportDescriptionsCommand(QWidget* owner, const std::u16string& startFolder,
                                  std::function<bool(const std::u16string& path, const std::u16string& caption)>
                                      setCaption);

} // namespace orquil::acquire
