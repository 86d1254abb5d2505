#pragma once
// The modeless window shown while a copy, move or extraction runs: how far it has come, and the
// answers to the questions the operation asks on the way. A name conflict is settled by the
// standing answer ("MoveCopyCollideAction" or an earlier answer for all), by a free name made
// with the rename separator, or by the replace-file question; a failed step by Abort, Retry or
// Ignore. It runs on the thread that runs the operation, pumping events at every call-back.

#include "imageio/CFileOperation.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class CFileOperation;
class QLabel;
class QProgressBar;
struct FileOperationProgress;

/// Results of the replace-file question.
inline constexpr int kReplaceFileCancel = 2;
inline constexpr int kReplaceFileReplace = 3745;
inline constexpr int kReplaceFileSkip = 3746;
inline constexpr int kReplaceFileRename = 3749;
inline constexpr int kReplaceFileKeepName = 3750;

/// What the replace-file question is given: the source, the target folder (the question may
/// leave a renamed full path in it) and the target name; applyToAll is its "for all" answer.
struct ReplaceFileQuestion {
    std::u16string sourcePath;
    std::u16string folder;
    std::u16string name;
    bool applyToAll = false;
    /// An existing item that is no file on disk (an archive member): what its archive says of it
    /// and how to delete it. Without it the file at the path is read and deleted.
    std::optional<FileOperationExistingMember> existingMember;
};
using ReplaceFileDialogRunner = std::function<int(QWidget* owner, ReplaceFileQuestion& question)>;

/// The next free name in the folder: "stem" + separator + 2, 3, ... + extension; a name that
/// already ends in separator and number counts on from there. Empty when none is free. taken, when
/// given, says which names are taken (a folder that is no folder on disk); else the file system.
std::u16string ProposeFreeFileName(const std::u16string& folder, const std::u16string& name, char16_t separator,
                                   const std::function<bool(const std::u16string&)>& taken = {});

class CFileOperationProgressWnd : public QDialog {
public:
    static constexpr int kTemplateId = 219;
    enum ControlId : int {
        kIdAction = 3739,
        kIdFileBar = 3740,
        kIdFileName = 3741,
        kIdFolder = 3742,
        kIdRemaining = 3743,
        kIdItemsBar = 3744,
    };

    /// kind: 0 copy, 1 move, 5 extract. collideAction is "MoveCopyCollideAction" (1 rename all,
    /// 2 replace all, 3 skip all); separator the rename separator (0 means "_").
    CFileOperationProgressWnd(QWidget* owner, int kind, DWORD collideAction, char16_t separator);
    ~CFileOperationProgressWnd() override;

    /// Puts the window in the operation's call-backs: it is made and shown when a copy, move or
    /// extraction begins (over the operation's owner window, with the stored collision action and
    /// rename separator) and goes at the end.
    static void AttachTo(CFileOperation& set);
    /// The operation's event call-back.
    static std::int32_t ProgressCallback(FileOperationProgress* event);
    /// The replace-file question; tests script it. Empty asks through the prompt service.
    static void SetReplaceFileDialog(ReplaceFileDialogRunner runner);

    /// One event: 0 abort, 1 retry, 2 continue, -1 skip the item.
    std::int32_t OnEvent(FileOperationProgress& event);
    void RequestCancel() { m_cancel = true; }
    bool IsCancelRequested() const { return m_cancel; }
    bool ReplacesAll() const { return m_replaceAll; }
    bool RenamesAll() const { return m_renameAll; }
    bool SkipsAll() const { return m_skipAll; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void reject() override { RequestCancel(); }

private:
    std::int32_t OnProgress(FileOperationProgress& event);
    std::int32_t OnConflict(FileOperationProgress& event);
    std::int32_t OnError(FileOperationProgress& event);
    std::int32_t Continue() const { return m_cancel ? 0 : 2; }

    QWidget* m_owner;
    int m_kind;
    char16_t m_separator;
    bool m_cancel = false;
    bool m_replaceAll = false;
    bool m_renameAll = false;
    bool m_skipAll = false;
    int m_timer = 0;
    QLabel* m_action = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_remaining = nullptr;
    QProgressBar* m_fileBar = nullptr;
    QProgressBar* m_itemsBar = nullptr;
};
