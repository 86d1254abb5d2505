#pragma once
// The group contents pane at the left of the file list: a caption strip on top and the list's
// table of contents below; in auto-hide mode it lies collapsed to its grip and slides open over
// the list while the pointer rests on it.

#include "browser/CBasePane.h"
#include "browser/CSelectiveBrowsingInfoPane.h"
#include "core/ui/CDpiScale.h"

class CTOCWnd;
class CTOCListBox;
class CWrapperWnd;

class CAFLTOCPane : public CBasePane {
public:
    static constexpr int kControlId = 113;
    static constexpr int kDefaultWidth = 125;
    static constexpr int kInfoHeight = 75;
    static constexpr int kStep = 50;
    static constexpr int kCaptionString = 194;

    CAFLTOCPane(IBrowser* browser, CWrapperWnd* wrapper, HWND listWindow);
    ~CAFLTOCPane() override;

    /// The screen's dots per inch for the default width and the caption height (tests inject).
    void SetDpi(int dpiX, int dpiY) { m_dpi = CDpiScale(dpiX, dpiY); }
    /// Where "TOCPaneWidth" and "TOCPaneAutoHide" live (the program key unless replaced).
    void SetRegistryPath(std::u16string path) { m_registryPath = std::move(path); }

    int GetLeftOffset() override;
    void LayoutTOC();
    void UpdateInfoPane();
    CTOCListBox* GetTOCList() const;
    CTOCWnd* GetTOCWnd() const { return m_pTOC; }
    CSelectiveBrowsingInfoPane* GetInfoPane() const { return m_pInfoPane; }
    void ApplyColorScheme();

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(int cx, int cy) override;
    void OnTimer(UINT id) override;

private:
    CWrapperWnd* m_pWrapper;
    HWND m_listWindow;
    CSelectiveBrowsingInfoPane* m_pInfoPane = nullptr;
    CTOCWnd* m_pTOC = nullptr;
    CDpiScale m_dpi;
    std::u16string m_registryPath;
    bool m_saved = false;
};
