#pragma once
// Stand-in for the description import of the device acquisition dialogs until they exist: it
// does not import anything, it records each run (and answers as told), so disc cataloguing can
// call it as it will call the real one. Replace with the real dialog and keep the calls.

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

struct ProgressDialog;

class CImportDescriptionDlg {
public:
    /// What one run was given.
    struct Call {
        std::vector<std::u16string> folders;
        std::u16string discName;
        std::u16string firstFolderName;
        ProgressDialog* progress = nullptr;
        HWND owner = nullptr;
        void* dataManager = nullptr;
    };

    void SetDataManager(void* dataManager) { m_dataManager = dataManager; }
    void SetOwner(HWND owner) { m_owner = owner; }
    /// Imports the "descript.ion" descriptions of the folders (locations on the disc) into the
    /// catalogue; false when the user cancelled.
    bool Run(const std::vector<std::u16string>& folders, const std::u16string& discName,
             const std::u16string& firstFolderName, ProgressDialog* progress);

    /// The runs so far, oldest first, and the answer the next runs give (true at first).
    static std::vector<Call> RecordedCalls();
    static void ClearRecordedCalls();
    static void SetAnswer(bool completed);

private:
    void* m_dataManager = nullptr;
    HWND m_owner = nullptr;
};
