#pragma once
// The hidden colour test of the export: every display profile of the colour folders, every
// rendering intent and both choices of colour engine, once each, side by side.

#include "batch/export/ExportFormatEntry.h"
#include "filemodel/CDirRefTable.h"

#include <string>
#include <vector>

class CDataManager;
class IColorManagementOptions;
class QWidget;

class ExportColorTest {
public:
    /// The presets of one engine: one per display profile and intent, writing into the
    /// sub-folder "Export Color Management Test Output" beside each image.
    std::vector<ExportFormatEntry> BuildPresets(const std::u16string& engineName) const;

    /// Runs the presets with the engine choice 1, then 0, and gives the options their own choice
    /// back; the number of files written.
    int Run(const CDirRefTable& entries, IColorManagementOptions* options, CDataManager* dataManager, QWidget* owner,
            bool interactive = true);
};
