/*
 * Records each Run in one process-wide list, then returns what the installed runner says or,
 * without one, the preset answer. The record is shared by all dialog objects, and each method here
 * takes its lock before touching it. The static methods set the runner and the answer, or read and
 * clear the calls.
 */
#include "filemodel/folders/CImportDescriptionDlgStandIn.h"

#include <mutex>

namespace {

struct ImportDescriptionRecord {
    std::mutex lock;
    std::vector<CImportDescriptionDlg::Call> calls;
    bool answer = true;
    CImportDescriptionDlg::Runner runner;
};

ImportDescriptionRecord& ImportDescriptionRecords()
{
    static ImportDescriptionRecord record;
    return record;
}

} // namespace

bool CImportDescriptionDlg::Run(const std::vector<std::u16string>& folders, const std::u16string& discName,
                                const std::u16string& firstFolderName, ProgressDialog* progress,
                                const std::u16string& sourceRoot, const std::u16string& destinationRoot)
{
    ImportDescriptionRecord& record = ImportDescriptionRecords();
    // Call's field order differs from Run's parameters; swapped strings would still compile.
    const Call call{folders, sourceRoot, destinationRoot, discName, firstFolderName, progress, m_owner, m_dataManager};
    Runner runner;
    bool answer = true;
    {
        std::lock_guard guard(record.lock);
        record.calls.push_back(call);
        // A copy, so SetRunner during a run cannot replace the function being executed.
        runner = record.runner;
        answer = record.answer;
    }
    // Run outside the lock: the import shows windows and may take a while.
    return runner ? runner(call) : answer;
}

void CImportDescriptionDlg::SetRunner(Runner runner)
{
    ImportDescriptionRecord& record = ImportDescriptionRecords();
    std::lock_guard guard(record.lock);
    record.runner = std::move(runner);
}

std::vector<CImportDescriptionDlg::Call> CImportDescriptionDlg::RecordedCalls()
{
    ImportDescriptionRecord& record = ImportDescriptionRecords();
    std::lock_guard guard(record.lock);
    return record.calls;
}

void CImportDescriptionDlg::ClearRecordedCalls()
{
    ImportDescriptionRecord& record = ImportDescriptionRecords();
    std::lock_guard guard(record.lock);
    record.calls.clear();
    // The runner stays installed; only the calls and the answer are reset.
    record.answer = true;
}

void CImportDescriptionDlg::SetAnswer(bool completed)
{
    ImportDescriptionRecord& record = ImportDescriptionRecords();
    std::lock_guard guard(record.lock);
    record.answer = completed;
}
