#pragma once
// The batch filter tool: the settings of one Edit-mode filter sheet (the exposure sheet) applied
// to every page of every file, one set of settings for all files or one per file, written over
// the source, beside it or into an output folder in the source's format.

#include "batch/tools/CBatchOperation.h"
#include "imaging/CDIBPtr.h"

#include <functional>
#include <string>
#include <vector>

/// The filter sheet as the tool uses it; the wizard hosts the real sheet behind it.
class IBatchFilterSheet {
public:
    virtual ~IBatchFilterSheet() = default;
    /// Gives the sheet a settings text of its own (its XML parameters); false when it refuses it.
    virtual bool SetParameterText(const std::u16string& text) = 0;
    virtual std::u16string GetParameterText() const = 0;
    /// The filtered copy of the image; null on failure or a stop (progress answers false to stop).
    virtual CDIBPtr Filter(const CDIBPtr& image, const std::function<bool()>& progress) = 0;
};

class CBatchFilter : public CBatchOperation {
public:
    enum Output : int { REPLACE_SOURCE = 0, BESIDE_SOURCE = 1, OUTPUT_FOLDER = 2 };
    enum Overwrite : int { ASK = 0, SKIP = 1, REPLACE = 2, NEW_NAME = 3 };

    /// One file's own settings in per-file mode.
    struct FileSettings {
        std::u16string text;
        bool skip = false;
    };

    CBatchFilter(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                 const std::u16string& helpFileName, std::u16string filterName = u"EXPOSURE");

    void LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder, CDirRefTable* entries);
    void SaveSettings();
    /// False when the file failed or was left out (a line says why); a skipped file is true.
    bool ProcessFile(int index, const std::function<bool()>& progress = {});

    /// Where the file's result goes by the output setting.
    std::u16string MakeOutputPath(const std::u16string& source) const;
    const std::u16string& FilterName() const { return m_filterName; }

    void SetSheet(IBatchFilterSheet* sheet) { m_sheet = sheet; }
    IBatchFilterSheet* Sheet() const { return m_sheet; }
    /// The settings text file index is filtered with.
    std::u16string& SettingsFor(int index);

    int output = BESIDE_SOURCE;
    int overwrite = ASK;
    int keepLastModified = 0;
    int autoClose = 0;
    int keepCatalogueInfo = 1;
    int keepMetadata = 1;
    std::u16string outputFolder;
    int rememberSettings = 1;
    int sameForAll = 0;
    std::u16string commonSettings;
    std::vector<FileSettings> perFile;

private:
    /// One page filtered as the sheet's filter accepts it; null with a line when it cannot be.
    CDIBPtr FilterPage(const CDIBPtr& page, const std::u16string& source, int index,
                       const std::function<bool()>& progress);

    std::u16string m_filterName;
    std::u16string m_keyPath;
    IBatchFilterSheet* m_sheet = nullptr;
};
