#pragma once
// The optimisation wizard: optimise the catalogue (word table, then the tables in three stages)
// and check for catalogued pictures whose files are gone, removing them. The run goes on a worker
// thread that waits for each catalogue job's last report; the progress page shows its rows.

#include "maintenance/WorkerProgressPage.h"
#include "ui/CPropertySheet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CAssetDatabase;

namespace orquil::maintenance {

inline constexpr int IDD_OPT_WELCOME = 6002;
inline constexpr int IDD_OPT_OPTIONS = 6008;
inline constexpr int IDD_OPT_SUMMARY = 6013;
inline constexpr int IDD_OPT_PROGRESS = 6010;
inline constexpr int IDD_OPT_FINISH = 6003;
inline constexpr int IDC_OPT_OPTIMISE = 6234;
inline constexpr int IDC_OPT_ORPHANS = 6256;
inline constexpr int IDC_OPT_RESULT = 6059;

// The rows' texts, by which the run addresses them.
inline constexpr int kRowFindOrphans = 6152;
inline constexpr int kRowPrepareRemoval = 6147;
inline constexpr int kRowRemoveOrphans = 6148;
inline constexpr int kRowWordTable = 6292;
inline constexpr int kRowStage1 = 6150;
inline constexpr int kRowStage2 = 6151;
inline constexpr int kRowStage3 = 6321;

/// What the optimisation asks of the catalogue; codes are the request layer's (513 success).
class IOptimizeCatalogue {
public:
    virtual ~IOptimizeCatalogue() = default;
    /// How many local folder roots the catalogue has: without one, no file can be missing.
    virtual int CountLocalRoots(int& count) = 0;
    /// The catalogued pictures on mounted local roots whose files are gone; progress(text, percent).
    virtual int FindOrphans(std::vector<std::int64_t>& assets,
                            const std::function<void(const std::u16string&, int)>& progress) = 0;
    virtual int RemoveOrphans(const std::vector<std::int64_t>& assets) = 0;
    virtual int OptimizeWordTable(const std::function<void(const std::u16string&, int)>& progress) = 0;
    /// progress(stage 1-3, text, percent).
    virtual int OptimizeCatalogue(const std::function<void(int, const std::u16string&, int)>& progress) = 0;
};

/// One report of the catalogue optimisation: "<step>,<text>". Steps 1 to 3 open the stages; the
/// step number is never shown, and a text without one is shown whole.
struct OptimizeProgressText {
    int stage = 0;
    std::u16string shown;
};
OptimizeProgressText SplitOptimizeProgress(const std::u16string& text);

/// Over the request manager's jobs on the catalogue of the handle (its protocols and folder).
std::unique_ptr<IOptimizeCatalogue> MakeOptimizeCatalogue(CAssetDatabase& catalogue);

struct OptimizeOutcome {
    bool finished = false; ///< the user pressed Finish
    int result = 1;        ///< 0 success, 1 failure
    bool restart = false;  ///< the orphan check ran on a catalogue with local roots
};

class COptimizeProgressPage;

class COptimizeWizard : public orquil::ui::CPropertySheet {
public:
    COptimizeWizard(IOptimizeCatalogue& catalogue, QWidget* owner);
    bool Optimise() const;
    bool CheckOrphans() const;
    IOptimizeCatalogue& Catalogue() { return m_catalogue; }
    OptimizeOutcome& Outcome() { return m_outcome; }
    COptimizeProgressPage* ProgressPage() const { return m_progress; }
    /// The rows shown for the choices, in order.
    std::vector<int> Rows() const;

private:
    IOptimizeCatalogue& m_catalogue;
    OptimizeOutcome m_outcome;
    ui::CPropertyPage* m_options = nullptr;
    COptimizeProgressPage* m_progress = nullptr;
};

/// Runs the chosen steps on a worker; the sheet cannot be cancelled or closed meanwhile, as the
/// catalogue's jobs are not stopped halfway.
class COptimizeProgressPage : public backup::CWorkerProgressPage {
public:
    enum RowState { Pending, Done, Failed };
    explicit COptimizeProgressPage(COptimizeWizard& wizard);
    ~COptimizeProgressPage() override;
    bool OnSetActive() override;
    void OnReset() override;
    /// The state shown for a row's text (-1 none yet).
    int RowStateOf(int rowText) const;

private:
    void Start() override;
    void Run();
    void SetRow(int rowText, RowState state);
    void Status(const std::u16string& text, int percent);

    COptimizeWizard& m_wizard;
    std::vector<int> m_rows;
    std::vector<int> m_states;
};

OptimizeOutcome RunOptimizeWizard(IOptimizeCatalogue& catalogue, QWidget* owner);
using OptimizeWizardRunner = std::function<void(COptimizeWizard&)>;
void SetOptimizeWizardRunner(OptimizeWizardRunner runner);

} // namespace orquil::maintenance
