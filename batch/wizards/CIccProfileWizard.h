#pragma once
// The colour profile wizard: the destination and source profiles, the rendering intent and where
// the results go, the run with its progress and the files that were not converted.

#include "batch/tools/CBatchIccProfile.h"
#include "batch/wizards/BatchToolPages.h"

#include <map>
#include <memory>
#include <string>

class QWidget;

class CIccProfileWizardSheet : public CBatchToolSheet {
public:
    CIccProfileWizardSheet(CBatchIccProfile& operation, QWidget* owner);

    CBatchIccProfile& tool;
};

/// The profiles offered: description to path, from the colour folders.
using IccProfileList = std::map<std::u16string, std::u16string>;
IccProfileList ListIccProfiles();

std::unique_ptr<CIccProfileWizardSheet> MakeIccProfileWizard(CBatchIccProfile& tool, QWidget* owner,
                                                             const std::u16string& keyPath = {},
                                                             const IccProfileList* profiles = nullptr);
/// Loads the settings, shows the wizard and saves the settings after Finish.
bool RunIccProfileWizard(CBatchIccProfile& tool, QWidget* owner, const std::u16string& keyPath,
                         const std::u16string& defaultFolder, CDirRefTable* entries);
