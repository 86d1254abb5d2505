#pragma once
// The time stamp wizard: which date changes and how, the run and the files that failed.

#include "batch/tools/CBatchTimeStamp.h"
#include "batch/wizards/BatchToolPages.h"

#include <memory>
#include <string>

class QWidget;

class CTimeStampWizardSheet : public CBatchToolSheet {
public:
    CTimeStampWizardSheet(CBatchTimeStamp& operation, QWidget* owner);

    CBatchTimeStamp& tool;
};

std::unique_ptr<CTimeStampWizardSheet> MakeTimeStampWizard(CBatchTimeStamp& tool, QWidget* owner);
/// Loads the settings, shows the wizard and saves the settings after Finish.
bool RunTimeStampWizard(CBatchTimeStamp& tool, QWidget* owner, const std::u16string& keyPath, CDirRefTable* entries);
