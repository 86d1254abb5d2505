#pragma once
// The description import disc cataloguing calls once a disc's folders are catalogued. The
// import itself stands above this library: the application installs it (SetRunner). Every run
// is recorded; without a runner nothing is imported and the run answers as told.

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

struct ProgressDialog;

class CImportDescriptionDlg {
public:
    /// What one run was given.
    struct Call {
        std::vector<std::u16string> folders;
        /// Where the folders are read (the disc's mount point) and where their files are
        /// catalogued (the disc's entry below Offline Media).
        std::u16string sourceRoot;
        std::u16string destinationRoot;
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
             const std::u16string& firstFolderName, ProgressDialog* progress, const std::u16string& sourceRoot = {},
             const std::u16string& destinationRoot = {});

    /// The import the application gives: false when the user cancelled. None: nothing is
    /// imported.
    using Runner = std::function<bool(const Call& call)>;
    static void SetRunner(Runner runner);

    /// The runs so far, oldest first, and the answer the next runs give (true at first).
    static std::vector<Call> RecordedCalls();
    static void ClearRecordedCalls();
    static void SetAnswer(bool completed);

private:
    void* m_dataManager = nullptr;
    HWND m_owner = nullptr;
};
