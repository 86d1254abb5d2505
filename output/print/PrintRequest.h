#pragma once
// Every way into printing: a small request the caller fills and one of its entry operations,
// which builds the print dialog over the chosen pictures, runs it and cleans up after it.

#include "core/CColorManager.h"
#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDataManager;
class Image;
struct MetadataTemplateOptions;
class QWidget;

namespace orquil::print {

class CPrintDlg;

struct PrintRequest {
    QWidget* parentFrame = nullptr;
    std::u16string applicationTitle;
    /// The program key followed by "\PrintOptions".
    std::u16string settingsKey;
    double zoom = 1.0;
    int inMemoryImages = 0;
    std::u16string inMemoryImageName;
    RECT sourceRect{0, 0, 0, 0};
    int visible = 1;
    std::u16string helpFileName;
    std::u16string guideFileName;
    /// The application's colour-management group: the printer profile is its proof profile.
    ColorOptionsRef colorOptions;
    /// Run after a job that changed the shared proof profile or intent (the calling frame then
    /// applies its colour options again).
    std::function<void()> proofChanged;
    /// How captions write dates and times: the frame's output formats.
    bool captionCustomFormats = false;
    std::u16string captionDatePicture;
    std::u16string captionTimePicture;

    PrintRequest();

    // The file-entry operations: false, nothing shown, without entries.
    bool ShowPrintDialog(CDataManager* data, const CDirRefTable* entries);
    bool PrintFullPage(CDataManager* data, const CDirRefTable* entries);
    bool PrintContactSheet(CDataManager* data, const CDirRefTable* entries);
    bool CreateContactSheetFile(CDataManager* data, const CDirRefTable* entries);
    bool PrintLayout(CDataManager* data, const CDirRefTable* entries);
    /// Pictures in memory (the viewer's edited or developed result); the caller keeps them.
    bool PrintMemoryImages(const std::vector<Image*>& images);
    /// Pictures in memory, each paired by index with the entry it came from.
    bool PrintMemoryImagesAndEntries(CDataManager* data, const CDirRefTable* entries, const std::vector<Image*>& images);
    /// Files named by path (the command line); files that open as no picture are left out. With a
    /// data manager the files print as its entries, so captions show every field of theirs as the
    /// file-entry operations do; without one only the fields of the file itself.
    bool PrintPaths(const std::vector<std::u16string>& paths, int mode, CDataManager* data = nullptr);

    /// Runs instead of the modal loop (tests drive the dialog through it); its answer is the result.
    static void SetDialogRunner(std::function<int(CPrintDlg& dialog)> runner);

private:
    MetadataTemplateOptions CaptionOptions() const;
    bool RunEntries(int mode, bool copyGuide, CDataManager* data, const CDirRefTable* entries);
    void Configure(CPrintDlg& dialog) const;
    bool Run(CPrintDlg& dialog) const;
};

/// The part of a picture a zoomed view shows, in the picture's own pixels: the view's scroll
/// position and size over the picture drawn at the zoom. Empty (the whole picture) when the view
/// shows all of it, for a zoom that is not positive or a picture without a size.
RECT VisiblePartOfView(POINT scroll, SIZE view, double zoom, SIZE picture);

/// The document to print for a file: its developed twin beside it when there is one, else the file.
std::unique_ptr<Image> OpenPrintDocument(const std::u16string& path);

} // namespace orquil::print
