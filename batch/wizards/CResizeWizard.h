#pragma once
// The resize wizard: the new size and where the results go, the run with its progress and the
// files that were not resized.

#include "batch/tools/CBatchResize.h"
#include "batch/wizards/BatchToolPages.h"

#include <memory>
#include <string>

class QWidget;

class CResizeWizardSheet : public CBatchToolSheet {
public:
    CResizeWizardSheet(CBatchResize& operation, QWidget* owner);

    CBatchResize& tool;
};

std::unique_ptr<CResizeWizardSheet> MakeResizeWizard(CBatchResize& tool, QWidget* owner,
                                                     const std::u16string& keyPath = {});
/// Loads the settings, shows the wizard and saves the settings after Finish.
bool RunResizeWizard(CBatchResize& tool, QWidget* owner, const std::u16string& keyPath,
                     const std::u16string& defaultFolder, CDirRefTable* entries);
