#pragma once
// The batch-process wizard: operations, output, progress and finish pages over one profile that
// all pages edit and the batch engine runs. The sheet itself only keeps its size and placement.

#include "filemodel/CDirRefTable.h"
#include "platform/base/CString.h"
#include "ui/CPropertySheet.h"

#include <functional>
#include <memory>
#include <string>

class BatchEngine;
class BatchProfile;
class BatchProfileStore;
class CDataManager;
class COptions;
class QSizeGrip;

/// What the starting frame offers the wizard.
struct BatchWizardHost {
    QWidget* owner = nullptr;
    CDataManager* dataManager = nullptr;
    COptions* options = nullptr;
    /// The folder the frame shows; an output there makes the frame refresh.
    std::u16string browsedFolder;
    /// The profile folder; empty for the user's own.
    CString profileFolder;
    /// Shows a folder in the frame (the finish page's browse-output box); may be empty.
    std::function<void(const std::u16string& folder)> browseTo;
};

/// The monitor the wizard opens on: its size and vertical DPI. Zero sizes take the primary screen.
struct BatchWizardScreen {
    int width = 0;
    int height = 0;
    int dpiY = 0;
};

/// The record every page keeps: the host, and the engine and profile store made on first use.
struct BatchWizardContext {
    BatchWizardContext();
    ~BatchWizardContext();

    BatchEngine& Engine();
    BatchProfileStore& Store();
    /// The settings all pages edit: the store's current profile.
    BatchProfile& Profile();
    bool HasEngine() const { return engine != nullptr; }

    BatchWizardHost host;
    std::unique_ptr<BatchEngine> engine;
    std::unique_ptr<BatchProfileStore> profileStore;
};

class CBatchProcessMainPage;
class CBatchProcessOption;
class CBatchProcessProgress2;
class CBatchProcessFinish;

class CBatchProcessWizard : public orquil::ui::CPropertySheet {
public:
    CBatchProcessWizard();
    ~CBatchProcessWizard() override;

    /// Shows the wizard modally over the entries; 1 always. result tells afterwards whether an
    /// output landed in the host's browsed folder.
    int Run(const BatchWizardHost& host, CDirRefTable* entries, const BatchWizardScreen& screen = {});

    /// The first half of Run: the context and the four pages, ready to be shown.
    void Prepare(const BatchWizardHost& host, CDirRefTable* entries, const BatchWizardScreen& screen = {});
    /// The second half: the finish page's answer, then pages, engine and store go.
    void Finish();

    BatchWizardContext& Context() { return *m_context; }
    CBatchProcessMainPage* MainPage() const { return m_main; }
    CBatchProcessOption* OptionPage() const { return m_option; }
    CBatchProcessProgress2* ProgressPage() const { return m_progress; }
    CBatchProcessFinish* FinishPage() const { return m_finish; }
    bool HeadersHidden() const { return m_headersHidden; }
    QSize MinimumSheetSize() const { return minimumSize(); }

    int result = 0;

    /// Closing keeps the placement.
    void done(int code) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PlaceOnShow();
    void SavePlacement();

    std::unique_ptr<BatchWizardContext> m_context;
    CDirRefTable* m_entries = nullptr;
    BatchWizardScreen m_screen;
    CBatchProcessMainPage* m_main = nullptr;
    CBatchProcessOption* m_option = nullptr;
    CBatchProcessProgress2* m_progress = nullptr;
    CBatchProcessFinish* m_finish = nullptr;
    QSizeGrip* m_grip = nullptr;
    bool m_headersHidden = false;
    bool m_placed = false;
    bool m_placementSaved = false;
};

/// The registry key of the wizard's window placement, "BatchWndPos".
std::u16string BatchWizardKey();

/// Runs the wizard for a frame: true when the frame should refresh its listing.
bool RunBatchProcessWizard(const BatchWizardHost& host, const CDirRefTable& entries);
