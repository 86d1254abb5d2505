#pragma once
// The end of writing catalogue information into files: the summary of a run and the list of the
// files that could not be written, which the user can save as text or comma-separated values.

#include "manage/CBrowser.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace orquil::fileops {

/// One line of the error list: the file's name, why it was not written and where it lies.
struct EmbedErrorRow {
    std::u16string name;
    std::u16string reason;
    std::u16string location;
};
/// The rows of the records that name a file.
std::vector<EmbedErrorRow> EmbedErrorRows(const std::vector<CBrowser::EmbedError>& errors);

/// UTF-16LE with a byte-order mark: the titles, a rule of "=", an empty line, then the rows, each
/// column padded to its longest text plus one (the last without padding past its longest).
std::string ExportEmbedErrorsText(const std::vector<EmbedErrorRow>& rows);
/// UTF-16LE without a byte-order mark: the titles, then the rows; a field holding a comma, a
/// quote or a line break is quoted, its quotes doubled.
std::string ExportEmbedErrorsCsv(const std::vector<EmbedErrorRow>& rows);
/// The chosen name with ".txt" or ".csv" added when it has no extension and is shorter than 255.
std::u16string ExportFileName(std::u16string name, bool csv);
/// Writes the export; false when the file cannot be written (what was there is left whole).
bool WriteEmbedErrors(const std::u16string& path, bool csv, const std::vector<EmbedErrorRow>& rows);

/// The save dialog of the export: the chosen name and whether the CSV filter was chosen; nothing
/// on cancel. Tests replace it; an empty function restores the file dialog.
struct ExportChoice {
    std::u16string path;
    bool csv = false;
};
using ExportFileChooser = std::function<std::optional<ExportChoice>(QWidget* owner)>;
void SetExportFileChooser(ExportFileChooser chooser);

/// The files that could not be written ("Errors": name, reason, location) and "Export".
class CEmbedErrorLog : public QDialog {
public:
    CEmbedErrorLog(QWidget* parent, const std::vector<CBrowser::EmbedError>& errors);
    /// Asks for a file and writes the list into it; says so when the file cannot be written.
    void OnExport();

private:
    std::vector<EmbedErrorRow> m_rows;
    QTreeWidget* m_list = nullptr;
};

/// Files ("Files"), files handled with an asterisk ("Processed"), written ("Written") and not
/// written ("Failed"); "ShowErrors" opens the error list and is off when nothing failed.
class CEmbedSummary : public QDialog {
public:
    CEmbedSummary(QWidget* parent, int fileCount, int processed, const std::vector<CBrowser::EmbedError>& errors);

private:
    const std::vector<CBrowser::EmbedError>& m_errors;
};

/// The summary as the Manage frame's embed command shows it.
void RunEmbedSummary(CBrowser& frame, int fileCount, int processed, const std::vector<CBrowser::EmbedError>& errors);

} // namespace orquil::fileops
