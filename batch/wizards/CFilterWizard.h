#pragma once
// The batch filter wizard: the Edit-mode exposure sheet over the selected files with a before
// and after preview, one set of settings for all files or one per file, the run and the files
// that failed.

#include "batch/tools/CBatchFilter.h"
#include "batch/wizards/BatchToolPages.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class CExposureFilterSheet;
class QCheckBox;
class QLabel;
class QWidget;

class CFilterWizardSheet : public CBatchToolSheet {
public:
    CFilterWizardSheet(CBatchFilter& operation, QWidget* owner);

    CBatchFilter& tool;
};

class CFilterMainPage : public CBatchToolPage {
public:
    /// The page makes the exposure sheet, which the tool filters with while the page lives.
    CFilterMainPage(CBatchFilter& tool, std::u16string keyPath);
    ~CFilterMainPage() override;

    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    int CurrentFile() const { return m_current; }
    QCheckBox* SameForAll() const { return m_sameForAll; }
    QCheckBox* SkipFile() const { return m_skip; }
    /// The views: the file as decoded, and as the sheet's settings make it.
    const QImage& BeforeView() const { return m_before; }
    const QImage& AfterView() const { return m_after; }
    /// Previews decoded so far (a file decoded once per visit), and renders of the sheet's settings.
    int Decoded() const { return m_decoded; }
    int Rendered() const { return m_rendered; }
    bool IsDecoding() const { return m_decoding.load(); }
    /// The settings of the sheet changed: a render after a short delay.
    void OnSheetChanged();
    /// Opens the output and file options.
    void ShowOptions();
    /// The JPEG encoder's dialog over the settings of the JPEG files written; true when they
    /// were stored.
    bool EditJpegSettings(QWidget* parent);

protected:
    bool OnBackspace() override;

private:
    void LoadFile();
    void StoreFile(bool withSkip);
    void UpdateButtons();
    /// Decodes the file on one worker at a time; the result comes back as a posted call.
    void StartDecode(const std::u16string& path, int file);
    void StopDecode();
    void Render();

    CBatchFilter& m_tool;
    std::unique_ptr<CExposureFilterSheet> m_ownFilter;
    CExposureFilterSheet& m_filter;
    std::u16string m_keyPath;
    int m_current = 0;
    QCheckBox* m_sameForAll;
    QCheckBox* m_skip;
    QLabel* m_fileLine;
    QLabel* m_counter;
    QLabel* m_beforeLabel;
    QLabel* m_afterLabel;
    QImage m_before;
    QImage m_after;
    CDIBPtr m_source;
    std::thread m_worker;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_decoding{false};
    int m_decoded = 0;
    int m_rendered = 0;
    bool m_ignoreChanges = false;
    class QTimer* m_renderTimer;
    QPointer<QWidget> m_sheetWindow;
};

std::unique_ptr<CFilterWizardSheet> MakeFilterWizard(CBatchFilter& tool, QWidget* owner, const std::u16string& keyPath);
/// Loads the settings, shows the wizard and saves the settings after Finish.
bool RunFilterWizard(CBatchFilter& tool, QWidget* owner, const std::u16string& keyPath,
                     const std::u16string& defaultFolder, CDirRefTable* entries);
