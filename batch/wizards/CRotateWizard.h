#pragma once
// The rotate wizard: the operation and its options, the run with its progress and the files that
// were not turned.

#include "batch/tools/CBatchRotate.h"
#include "batch/wizards/BatchToolPages.h"

#include <memory>
#include <string>

class QWidget;

class CRotateWizardSheet : public CBatchToolSheet {
public:
    CRotateWizardSheet(CBatchRotate& operation, QWidget* owner);

    CBatchRotate& tool;
};

/// The sheet with its pages; their folder history lives under keyPath.
std::unique_ptr<CRotateWizardSheet> MakeRotateWizard(CBatchRotate& tool, QWidget* owner,
                                                     const std::u16string& keyPath = {});
/// Loads the settings, shows the wizard and saves the settings after Finish.
bool RunRotateWizard(CBatchRotate& tool, QWidget* owner, const std::u16string& keyPath,
                     const std::u16string& defaultFolder, CDirRefTable* entries);
