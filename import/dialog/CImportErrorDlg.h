#pragma once
// The texts of the files an import could not bring in, in a list that scrolls sideways for
// long paths.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace orquil::importdialog {

class CImportErrorDlg final : public QDialog {
public:
    explicit CImportErrorDlg(QWidget* parent = nullptr);
    void SetErrors(const std::vector<std::u16string>& errors);
    QListWidget* List() const { return m_list; }

    /// Shows the errors modally over the parent (tests put in their own runner).
    static void Show(QWidget* parent, const std::vector<std::u16string>& errors);
    using Runner = std::function<void(CImportErrorDlg&)>;
    static void SetRunner(Runner runner);

private:
    QListWidget* m_list = nullptr;
};

} // namespace orquil::importdialog
