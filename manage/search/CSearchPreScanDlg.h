#pragma once
// Before a search over folders that the catalogue may not hold yet, the folders are scanned into
// it: this dialog starts the scan, names the folder being read and closes when the scan ends.

#include "platform/window/CWindowBase.h"

#include <QDialog>

class IBrowser;
class QLabel;
class QProgressBar;
class SearchUpdatedUT;

class CSearchPreScanDlg : public QDialog, public CWindowBase {
public:
    static constexpr int kTemplate = 243;
    static constexpr int kPathId = 3611;
    static constexpr int kProgressId = 3612;

    CSearchPreScanDlg(IBrowser* browser, bool imagesOnly, const SearchUpdatedUT& request, QWidget* parent = nullptr);
    ~CSearchPreScanDlg() override;

    /// Starts the scan of the request's folders; false (nothing to wait for) without folders or
    /// without the frame's browse-and-scan manager.
    bool StartScan();
    /// Starts the scan and waits for its end; Cancel stops waiting, not the scan.
    void Run();
    QString GetPathText() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    IBrowser* m_browser;
    bool m_imagesOnly;
    const SearchUpdatedUT& m_request;
    QLabel* m_path;
    QProgressBar* m_progress;
    std::u16string m_shownPath;
};
