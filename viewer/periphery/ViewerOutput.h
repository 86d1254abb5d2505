#pragma once
// Printing and exporting the picture the viewer shows: the frame decides what goes out (the
// file, the changed picture of View mode, the list's printable files) and hands it to the print
// dialog or the export dialog and job, which are other parts of the program.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Image;
class Viewer;

namespace orquil::viewer {

inline constexpr WORD VIEWER_FILE_PRINT = 2259;
inline constexpr WORD VIEWER_FILE_PRINTALL = 2282;
inline constexpr WORD VIEWER_FILE_EXPORT = 22490;
inline constexpr WORD VIEWER_BATCH_PROCESS = 10576;
inline constexpr WORD VIEWER_TOOLS_CONVERT = 2268;
inline constexpr WORD VIEWER_TOOLS_TIMESTAMP = 2284;
inline constexpr WORD VIEWER_TOOLS_ROTATE = 2285;
inline constexpr WORD VIEWER_TOOLS_BATCH_DEVELOP = 11060;
inline constexpr WORD VIEWER_TOOLS_BATCH_EXPOSURE = 21851;
inline constexpr WORD VIEWER_TOOLS_BATCH_RESIZE = 21852;
inline constexpr WORD VIEWER_TOOLS_BATCH_RENAME = 21860;
inline constexpr WORD VIEWER_TOOLS_BATCH_ICC_PROFILE = 21861;

/// What the print dialog is asked to print.
struct ViewerPrintRequest {
    enum Kind { EntryList, Entry, EditedImage, Images };
    Kind kind = Entry;
    CDirRefTable entries;
    /// The in-memory pictures of EditedImage and Images, owned by the request.
    std::vector<std::unique_ptr<Image>> images;
    /// The options key: the program key followed by "\PrintOptions".
    std::u16string optionsKey;
    double zoom = 1.0;
    RECT selection{0, 0, 0, 0};
    bool edited = false;
};

/// What the export dialog and its job are handed, and what the job made.
struct ViewerExportRequest {
    CDirRefTable entries;
    /// The picture of an Edit session as edited so far; null when the job reads the files.
    Image* edited = nullptr;
    /// The page the viewer shows.
    int page = 0;
    /// The develop settings an Edit or Develop session shows; empty outside a session.
    std::u16string developSettings;
    /// Every file and folder the job made.
    CDirRefTable outputs;
};

/// The dialogs of the other parts; an empty function leaves the command disabled.
struct ViewerOutputHooks {
    /// Runs the print dialog; 0 when nothing was printed.
    std::function<int(Viewer& viewer, ViewerPrintRequest& request)> print;
    /// Runs the export dialog and its job over the request's entries (the edited picture, when
    /// given); the job's result, 0 when cancelled.
    std::function<int(Viewer& viewer, ViewerExportRequest& request)> exportImages;
    /// Runs the batch-process wizard over the shown entry; non-zero when the entry changed.
    std::function<int(Viewer& viewer, const CDirRefTable& entries)> batchProcess;
    /// Runs the batch tool of a VIEWER_TOOLS_ command over the shown entry; non-zero when the
    /// entry's file changed.
    std::function<int(Viewer& viewer, WORD command, const CDirRefTable& entries)> batchTool;
};
ViewerOutputHooks& GetViewerOutputHooks();

class ViewerOutput {
public:
    explicit ViewerOutput(Viewer& viewer);

    bool OnCommand(WORD command);
    bool GetCommandState(WORD command, bool& enabled, bool& checked);

    void PrintCurrent();
    void PrintAll();
    /// Exports the current entry; the job's result (0 for nothing exported or cancelled).
    int ExportResult(const std::u16string& developSettings);

private:
    bool IsPrintable(const DirEntryRefCountPtr& entry) const;
    /// The batch tools' shared rule: a read picture outside the plug-in view and outside
    /// archives; no RAW file for Rotate/Flip, no picture the batch developer cannot take.
    bool BatchToolAllowed(WORD command) const;
    ViewerPrintRequest MakeRequest(bool withView) const;

    Viewer& m_viewer;
};

} // namespace orquil::viewer
