#pragma once
// The rename wizard: the template with a preview of the new names, the run and its outcome.

#include "batch/tools/CBatchRename.h"
#include "batch/wizards/BatchToolPages.h"

#include <memory>
#include <string>

class QWidget;

class CRenameWizardSheet : public CBatchToolSheet {
public:
    CRenameWizardSheet(CBatchRename& operation, QWidget* owner);

    CBatchRename& tool;
};

/// The sheet with its pages; the template history lives under keyPath.
std::unique_ptr<CRenameWizardSheet> MakeRenameWizard(CBatchRename& tool, QWidget* owner,
                                                     const std::u16string& keyPath = {});
/// Loads the settings, shows the wizard and saves the settings after Finish.
bool RunRenameWizard(CBatchRename& tool, QWidget* owner, const std::u16string& keyPath, CDirRefTable* entries);
