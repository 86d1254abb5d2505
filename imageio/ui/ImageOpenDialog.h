#pragma once
// The open dialog for images: a file dialog whose filters come from the decoder plug-ins; every
// chosen file is checked by a decoder before it is returned. The caller fills the fields and runs it.

#include "platform/base/WinTypes.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Image;
class QFileDialog;
class QWidget;

/// The preview of the open dialog: an image display inside the dialog's preview frame.
class IImageOpenPreview {
public:
    virtual ~IImageOpenPreview() = default;
    /// Shows the image (not owned; null clears) fitted into the frame, decoding it progressively.
    virtual void ShowImage(Image* image, double gamma) = 0;
};
/// Makes the preview in the frame; the program installs the image view's, none leaves it blank.
using ImageOpenPreviewFactory = std::function<std::unique_ptr<IImageOpenPreview>(QWidget* frame)>;
void SetImageOpenPreviewFactory(ImageOpenPreviewFactory factory);

class ImageOpenDialog {
public:
    QWidget* owner = nullptr;
    /// In: bit 0 shows the extra check box 3224, bit 1 centres over the owner's parent. Out: box 3224.
    DWORD extraFlags = 0;
    /// In and out: the preview check box 3211.
    bool previewOn = true;
    bool multiSelect = false;
    bool allowSequences = false;
    /// The gamma of the preview, kept for the preview pane the image view brings.
    double previewGamma = 1.0;
    /// In and out: the zero-based index of the filter last used.
    int filterNumber = 0;
    /// Empty: string 3205.
    std::u16string title;
    std::u16string initialFolder;
    /// The file to propose: its folder is where the dialog starts.
    std::u16string startPath;
    /// The accepted files, full paths.
    std::vector<std::u16string> paths;
    /// Some chosen file was refused.
    bool rejected = false;

    /// True when at least one file was accepted.
    bool Run();
    /// Checks the files the dialog returned and keeps those accepted (at most 10,000), as Run does
    /// on OK; true when at least one was.
    bool TakeChosenFiles(const QStringList& chosenFiles);

    /// The filters offered, as the file dialog takes them ("Description (*.a *.b)").
    QStringList BuildFilters() const;
};

/// Tests drive the dialog with a script that runs once it shows (null removes it).
void SetImageOpenDialogScript(std::function<void(QFileDialog& dialog)> script);
