#pragma once
// The warning before a picture whose XMP sidecar carries settings is edited or developed: go on
// with the file, save a copy under another name first and go on with that, or give up.

#include "filemodel/DirEntryRefCountPtr.h"

#include <QDialog>

#include <functional>
#include <string>

class CDataManager;
class COptions;
struct SaveAsRequest;

inline constexpr int kStorageWarningGiveUp = 0;
inline constexpr int kStorageWarningContinue = 1;
inline constexpr int kStorageWarningSavedCopy = 2;

/// The warning itself: "Continue" ends it with 1, "SaveAs" with 2, Cancel and Escape with 0.
class CStorageModelWarningDlg : public QDialog {
public:
    explicit CStorageModelWarningDlg(QWidget* owner);

    /// 0 give up, 1 go on with the original, 2 go on with the copy saved at savedPath (cleared
    /// first, set only for 2). An empty entry shows nothing and gives 0. A copy under another
    /// name takes the source's catalogue information when the Save As dialog keeps it on; saving
    /// over the source with it off clears the source's.
    static int Run(const DirEntryRefCountPtr& entry, QWidget* owner, std::u16string& savedPath, CDataManager* data,
                   COptions* options);
    /// Whether the picture keeps its settings in an XMP sidecar beside it: only then is there
    /// anything to warn of before it is edited or developed.
    static bool IsNeeded(const DirEntryRefCountPtr& entry);

    /// Replaces the modal run of the warning (tests): its answer as the dialog's result.
    using WarningRunner = std::function<int(CStorageModelWarningDlg& dialog)>;
    static void SetWarningRunner(WarningRunner runner);
    /// Replaces RunSaveAsDialog (tests); an empty function restores it.
    using SaveRunner = std::function<bool(SaveAsRequest& request)>;
    static void SetSaveRunner(SaveRunner runner);
};
