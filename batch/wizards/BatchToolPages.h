#pragma once
// What the per-tool wizards share: the sheet that a run keeps open until its file ends, the run
// page that processes the entries one by one pumping events, and the page of the lines of the
// files that failed.

#include "batch/tools/CBatchOperation.h"
#include "imaging/CDIBPtr.h"
#include "ui/CPropertySheet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class Image;
class QComboBox;
class QKeyEvent;
class QDateTime;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;

class CBatchToolSheet : public orquil::ui::CPropertySheet {
public:
    /// helpContext: the tool's help topic, opened by the Help of every page.
    CBatchToolSheet(const QString& caption, QWidget* owner, int helpContext);
    /// Ends the run page's work: closes after a cancel, or finishes when asked.
    void EndRun(bool finish);

    bool cancelled = false;
    bool running = false;
    /// Set by a run that sends the user back to a page to change the settings.
    int returnToPage = -1;
    const int helpContext;

protected:
    void reject() override;
};

/// The page's own layout with the page's title and subtitle on top.
/// The picture fitted into a square of the side, as 24-bit RGB; null when it cannot be had.
CDIBPtr FitPreviewInto(const CDIBPtr& image, int side);

/// The file's first page decoded and fitted into a square of the side; null when it cannot be had or
/// quit is raised meanwhile. Runs on a worker thread; look, when given, sees the open document first.
CDIBPtr DecodePreviewFitted(const std::u16string& path, int side, const std::atomic<bool>& quit,
                            const std::function<void(Image&)>& look = {});

/// Opens the help page of the tool's context.
void ShowBatchToolHelp(QWidget* owner, int context);

/// The folder chooser of an output-folder box, starting at its text: the folder chosen goes to the
/// top of the box (or is selected where listed); false when none was chosen.
bool BrowseOutputFolder(QWidget* owner, QComboBox& box);

QVBoxLayout* BatchPageLayout(orquil::ui::CPropertyPage* page, unsigned titleId, unsigned subtitleId);

/// The output folder typed in the box, checked (and made, when the user agrees) by the tool: false
/// when it cannot be used. Else it goes first into the box's history under historyValue and
/// outputFolder becomes the folder as resolved.
bool AcceptOutputFolder(CBatchOperation& tool, const QComboBox& box, const std::u16string& keyPath,
                        const char16_t* historyValue, std::u16string& outputFolder);

/// A first page whose Next starts the run: Next alone, under the caption, and no Back.
void ShowStartLook(orquil::ui::CPropertySheet& sheet, unsigned captionId);

/// A page of a tool's wizard: its Help opens the tool's topic.
class CBatchToolPage : public orquil::ui::CPropertyPage {
public:
    void OnHelp() override;

protected:
    /// A Backspace that no control of the page took; true when the page used it (a page that
    /// steps through the files steps back a file, as Back does).
    virtual bool OnBackspace() { return false; }
    void keyPressEvent(QKeyEvent* event) override;
};

class CBatchRunPage : public CBatchToolPage {
public:
    using Process = std::function<void(int index)>;
    using AutoClose = std::function<bool()>;
    CBatchRunPage(CBatchOperation& tool, Process process, AutoClose autoClose, unsigned titleId, unsigned subtitleId);

    bool OnSetActive() override;
    int OnWizardBack() override { return orquil::ui::kWizardStay; }
    /// Cancel during a run asks it to stop; the run closes the sheet when its file is done.
    bool OnQueryCancel() override;

private:
    void Run();

    CBatchOperation& m_tool;
    Process m_process;
    AutoClose m_autoClose;
    QLabel* m_current;
    QProgressBar* m_files;
    bool m_started = false;
};

class CBatchFinishPage : public CBatchToolPage {
public:
    CBatchFinishPage(CBatchOperation& tool, unsigned titleId, unsigned subtitleId, unsigned labelId);
    bool OnSetActive() override;
    int OnWizardBack() override { return orquil::ui::kWizardStay; }

private:
    CBatchOperation& m_tool;
    QPlainTextEdit* m_lines;
};

/// A local FILETIME tick count as a wall-clock date and time (no zone); now for 0 or a count that
/// is no date.
QDateTime WallClockFromFileTime(std::uint64_t ticks);
/// The wall-clock date and time as a local FILETIME tick count; 0 when it is no date.
std::uint64_t FileTimeFromWallClock(const QDateTime& value);
