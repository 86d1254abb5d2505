#pragma once
// What the import dialog and its status window need of the program around them: the frame they
// belong to, the settings key, the engine that runs the import, and the frame's reactions
// (browsing the new folders, pausing its folder watch). The application fills it from the
// browser frame; tests fill it with their own recorders.

#include "filemodel/MetadataTemplate.h"
#include "options/AcquireOptions.h"
#include "platform/base/WinTypes.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

class CBackgroundEngine;
class CDataManager;
class IImportHost;
class QWidget;

namespace orquil::importdialog {

struct ImportDialogContext {
    /// The frame window: owner of the dialog and parent of the status window.
    QWidget* owner = nullptr;
    /// The status bar the status window folds into (none: the frame's bottom right corner).
    QWidget* statusBar = nullptr;
    HKEY registryRoot = HKEY_CURRENT_USER;
    /// The key of the acquire option group; the import values live there.
    std::u16string keyPath;
    /// The named rename templates (stored and built-in).
    RenameTemplateMap renameTemplates;
    bool autoRotate = true;
    bool deleteSources = false;
    /// Keeps the two flags in the acquire option group once an import starts.
    std::function<void(bool autoRotate, bool deleteSources)> storeFlags;
    /// Keeps the templates the rename template editor ended with in the acquire option group.
    std::function<void(const RenameTemplateMap& templates)> storeRenameTemplates;
    CBackgroundEngine* engine = nullptr;
    /// The frame's data: field table, lookup lists and categories of the import-time pane (none:
    /// the pane edits texts only).
    CDataManager* data = nullptr;
    /// The program's thumbnail of the file at the box size: the frame's thumbnail cache and the
    /// decoder plug-ins, RAW files included. Called on worker threads. Empty: the dialog keeps a
    /// thumbnail cache of its own on `data` (no data: no thumbnails).
    std::function<QImage(const std::u16string& path, QSize box)> thumbnail;
    /// The widest thumbnail the size control offers (the thumbnail options' MaxDisplayThumbSize).
    int maxThumbnailWidth = 320;
    /// The browser's output date and time formats: the date groups and the field tokens of
    /// rename templates are written in them while custom is set, else in the user's own.
    MetadataDateFormats dateFormats{false, {}, {}};
    /// The catalogue side of the run; null copies only.
    IImportHost* host = nullptr;
    std::function<void(const std::vector<std::u16string>& folders)> browseFolders;
    std::function<void()> suspendWatching;
    std::function<void()> resumeWatching;
    std::function<void()> refresh;
    /// The set-metadata templates dialog over the parent: the template it ends on (empty: none).
    std::function<std::u16string(QWidget* parent)> editMetadataTemplates;
    /// The folder picker over the parent, opened at the start folder: the folder chosen (empty:
    /// cancelled). Empty: the toolkit's folder dialog.
    std::function<std::u16string(QWidget* parent, const QString& title, const QString& start)> chooseFolder;
};

/// The program's thumbnails of files at a box size, through a thumbnail cache of its own on data
/// (the decoder plug-ins, RAW files included). Safe to call on worker threads.
std::function<QImage(const std::u16string& path, QSize box)> CacheThumbnails(CDataManager& data);

} // namespace orquil::importdialog
