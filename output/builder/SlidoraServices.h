#pragma once
// What the slideshow builder asks of the frame that opened it and of the desktop: the frame's
// selection and its folders' pictures, facts about files, the pickers and file dialogs. Each has a
// default that works without a frame; the Manage frame's command and the tests put their own in.

#include "output/presentations/CPathAnalyzer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace orquil::slideshow {
class CSlideShow;
}

namespace orquil::builder {

/// A file dialog's request: save or open, the start path, the filter text ("Name|*.x||") and the
/// default extension.
struct FileDialogRequest {
    bool save = false;
    std::u16string initial;
    std::u16string filter;
    std::u16string extension;
};

struct SlidoraServices {
    /// The frame's selected items (files and folders), in selection order.
    std::vector<std::u16string> selection;
    /// A folder's files, sorted as the frame sorts them.
    std::function<std::vector<std::u16string>(const std::u16string& folder)> listFolder;
    std::function<bool(const std::u16string& path)> isFolder;
    /// Opens as a still picture (not a video or sound).
    std::function<bool(const std::u16string& path)> isStillImage;
    /// The picture's page count; 0 when it is not known.
    std::function<int(const std::u16string& path)> pageCount;
    std::function<bool(const std::u16string& path)> hasAudioAnnotation;
    std::function<bool(const std::u16string& path)> isAudioFile;
    /// The picture's title as the file list shows it.
    std::function<std::u16string(const std::u16string& path)> title;
    /// The item picker of "Add Pictures": the chosen paths, empty on Cancel.
    std::function<std::vector<std::u16string>(QWidget* parent)> pickFiles;
    /// The metadata field picker: the chosen fields as placeholder tokens; none on Cancel.
    std::function<std::optional<std::u16string>(QWidget* parent)> pickFields;
    /// The shared file dialog: the chosen path; none on Cancel.
    std::function<std::optional<std::u16string>(QWidget* parent, const FileDialogRequest& request)> chooseFile;
    /// The audio file dialog with its player, starting in the folder.
    std::function<std::optional<std::u16string>(QWidget* parent, const std::u16string& folder,
                                                const std::u16string& filter)>
        chooseAudioFile;
    /// Whether the full (GPU) slideshow engine can run here.
    std::function<bool()> testDevice;
    /// The transition preview's engine: the GPU one when asked for and possible, else the CPU one
    /// (with its PDF transition when pdf is on).
    std::function<std::unique_ptr<orquil::slideshow::CSlideShow>(bool gpu, bool pdf)> makePreviewEngine;
    /// The header, footer and caption templates over a picture's metadata.
    std::function<std::u16string(const std::u16string& text, const std::u16string& path)> expandTemplate;

    /// Fills every empty service with its default.
    void FillDefaults();
};

/// The language text with its "%s" (or "%1", "%d") replaced by the argument.
std::u16string FormatText(unsigned id, const std::u16string& argument);

/// Whether the extension is one of the sounds the builder plays (wav, wma, mp3).
bool HasAudioExtension(const std::u16string& path);
/// The user's documents folder.
std::u16string DocumentsFolder();
/// The path without its last component (empty for a bare name), and that component.
using orquil::creators::FileNameOfPath;
using orquil::creators::FolderOfPath;
bool FileExists(const std::u16string& path);
bool FolderExists(const std::u16string& path);
/// Every character may stand in a long file name or is a separator.
bool PathCharactersValid(const std::u16string& path);
/// Whether the extension (without its dot) matches, without regard to case.
bool HasExtension(const std::u16string& path, const std::u16string& extension);
/// The path with its extension replaced (a name without one gets it); extension without dot.
std::u16string WithExtension(const std::u16string& path, const std::u16string& extension);

} // namespace orquil::builder
