#pragma once
// One export run: every file once per preset, decoded once per file, converted to the preset's
// colour space, size and pixel format, named, and written beside its sources or into a folder. A
// RAW picture developed on the way is developed once more for each other working space a preset
// wants, straight into that space, rather than clipped to its own and converted.

#include "batch/export/ExportFormatEntry.h"
#include "batch/settings/BatchLog.h"
#include "filemodel/CDirRefTable.h"
#include "imaging/CDIBPtr.h"

#include <functional>
#include <string>
#include <vector>

class CDataManager;
class QWidget;

class ExportJob {
public:
    /// The files to export; borrowed.
    const CDirRefTable* files = nullptr;
    /// The presets in run order.
    std::vector<ExportFormatEntry> presets;
    CDataManager* dataManager = nullptr;
    /// When set, used in place of decoding (the viewer's edited picture).
    CDIBPtr preparedImage;
    int page = 0;
    /// When not empty, the develop settings the files are developed by in place of their own
    /// (those an Edit or Develop session shows and has not saved yet).
    std::u16string developSettings;
    /// Shows the progress and the log over owner; off in tests and benchmarks.
    bool interactive = true;
    /// Asked between steps; true ends the run (the progress dialog's Cancel when interactive).
    std::function<bool()> cancelRequested;

    /// Runs over every file and preset; false when cancelled. Every file and folder made goes
    /// into outputs when given.
    bool Run(QWidget* owner, CDirRefTable* outputs = nullptr);
    bool RunWithImage(QWidget* owner, CDirRefTable* outputs, int pageIndex, const CDIBPtr& image);

    /// 100 for every file and preset.
    int ProgressRange() const { return m_range; }
    const BatchLogRows& Log() const { return m_log; }
    /// The paths written, in order.
    const std::vector<std::u16string>& Written() const { return m_written; }

    /// The name of the output of a source (its file name), without the folder; metadata fields
    /// of the template are filled in from the entry.
    std::u16string MakeOutputName(const std::u16string& sourceName, int fileIndex, const ExportFormatEntry& preset,
                                  bool formatDiffers, const DirEntryRefCountPtr& entry = {}) const;
    /// The folder of the output; empty when it cannot be made.
    std::u16string GetOutputFolder(const std::u16string& sourcePath, const ExportFormatEntry& preset,
                                   CDirRefTable* outputs) const;
    static CDIBPtr Resize(const CDIBPtr& image, const ExportFormatEntry& preset);

private:
    class Pictures;

    void LogError(const std::u16string& file, unsigned operation, unsigned details);
    bool ExportOne(Pictures& pictures, const DirEntryRefCountPtr& sourceEntry, const std::u16string& sourcePath,
                   std::uint32_t sourceFormat, class Image* document, int fileIndex, const ExportFormatEntry& preset,
                   CDirRefTable* outputs);

    BatchLogRows m_log;
    std::vector<std::u16string> m_written;
    int m_range = 0;
};

/// The lower-case extension the encoder of a format writes ("jpg"); empty for an unknown format.
std::u16string DefaultExtensionOf(std::uint32_t format);
