#pragma once
// The convert wizard: format, options, pages, the run with its progress and the files that
// failed. Its pages read and write the operation's settings directly.

#include "batch/tools/CBatchConvert.h"
#include "batch/wizards/BatchToolPages.h"
#include "ui/CPropertySheet.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

/// A tool host over the frame's data manager and the program's message boxes.
class CWizardToolHost : public IBatchToolHost {
public:
    using EntryLookup = std::function<DirEntryRefCountPtr(const std::u16string& path)>;
    CWizardToolHost(QWidget* owner, EntryLookup lookup) : m_owner(owner), m_lookup(std::move(lookup)) {}

    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override;
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string& text, const std::u16string& caption) override;
    bool ShowMessage(unsigned textId, bool withCancel) override;
    void SetOwner(QWidget* owner) { m_owner = owner; }

private:
    QWidget* m_owner;
    EntryLookup m_lookup;
};

/// Loads the settings, shows the wizard modally and saves the settings after Finish with the
/// remember box on. True when the wizard ended with Finish.
bool RunConvertWizard(CBatchConvert& tool, QWidget* owner, const std::u16string& keyPath,
                      const std::u16string& defaultFolder, CDirRefTable* entries);

/// The wizard's sheet.
class CConvertWizardSheet : public CBatchToolSheet {
public:
    CConvertWizardSheet(CBatchConvert& operation, QWidget* owner);

    CBatchConvert& tool;
};

std::unique_ptr<CConvertWizardSheet> MakeConvertWizard(CBatchConvert& tool, QWidget* owner);
std::unique_ptr<CConvertWizardSheet> MakeConvertWizardWithKey(CBatchConvert& tool, QWidget* owner,
                                                              const std::u16string& keyPath);
int RunConvertWizardSheet(CConvertWizardSheet& sheet);
