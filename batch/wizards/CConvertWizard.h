#pragma once
// The convert wizard: format, options, pages, the run with its progress and the files that
// failed. Its pages read and write the operation's settings directly.

#include "batch/tools/CBatchConvert.h"
#include "batch/wizards/BatchToolPages.h"
#include "ui/CPropertySheet.h"

#include <functional>
#include <memory>
#include <string>

class CDataManager;
class COptions;
class QWidget;

/// A tool host over the frame's data manager and the program's message boxes.
class CWizardToolHost : public IBatchToolHost {
public:
    using EntryLookup = std::function<DirEntryRefCountPtr(const std::u16string& path)>;
    CWizardToolHost(QWidget* owner, EntryLookup lookup) : m_owner(owner), m_lookup(std::move(lookup)) {}

    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override;
    /// With a data manager a rescan request refreshes the written file at once.
    void RefreshEntry(const DirEntryRefCountPtr& entry, bool dropThumbnail, bool rescan) override;
    int AskYesNoAll(const std::u16string& text, const std::u16string& caption) override;
    bool ShowMessage(unsigned textId, bool withCancel) override;
    void SetOwner(QWidget* owner) { m_owner = owner; }
    /// The frame's data manager and options, through which written files are refreshed.
    void SetDataManager(CDataManager* data, COptions* options)
    {
        m_data = data;
        m_options = options;
    }

private:
    QWidget* m_owner;
    EntryLookup m_lookup;
    CDataManager* m_data = nullptr;
    COptions* m_options = nullptr;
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
