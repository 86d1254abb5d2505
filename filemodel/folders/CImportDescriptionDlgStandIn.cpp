#include "filemodel/folders/CImportDescriptionDlgStandIn.h"

#include <mutex>

namespace {

struct ImportDescriptionRecord {
    std::mutex lock;
    std::vector<CImportDescriptionDlg::Call> calls;
    bool answer = true;
};

ImportDescriptionRecord& ImportDescriptionRecords()
{
    static ImportDescriptionRecord record;
    return record;
}

} // namespace

bool CImportDescriptionDlg::Run(const std::vector<std::u16string>& folders, const std::u16string& discName,
                                const std::u16string& firstFolderName, ProgressDialog* progress)
{
    ImportDescriptionRecord& record = ImportDescriptionRecords();
    std::lock_guard guard(record.lock);
    record.calls.push_back({folders, discName, firstFolderName, progress, m_owner, m_dataManager});
    return record.answer;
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
    record.answer = true;
}

void CImportDescriptionDlg::SetAnswer(bool completed)
{
    ImportDescriptionRecord& record = ImportDescriptionRecords();
    std::lock_guard guard(record.lock);
    record.answer = completed;
}
