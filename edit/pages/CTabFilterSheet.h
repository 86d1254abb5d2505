#pragma once
// The window of one edit tool: its filter pages as tabs, one shown at a time, the last used tab
// remembered per tool in the registry, presented to the edit session through IFilterBase. The
// tool sheets only add their pages.

#include "edit/IFilterBase.h"
#include "edit/IFilterCB.h"
#include "edit/pages/PageTypes.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CTabFilterPage;
class QScrollBar;
class QTabBar;

class CTabFilterSheet : public IFilterBase {
public:
    static constexpr int kTabStripHeight = 20;

    CTabFilterSheet(std::u16string sheetName, int pixelFormat);
    ~CTabFilterSheet() override;
    CTabFilterSheet(const CTabFilterSheet&) = delete;
    CTabFilterSheet& operator=(const CTabFilterSheet&) = delete;

    // What the tool factory writes.
    void SetToolKey(std::u16string key) { m_key = std::move(key); }
    void SetPageChoice(int choice) { m_pageChoice = choice; }
    int GetPageChoice() const { return m_pageChoice; }
    void SetHost(IFilterCB* host) { m_host = host; }
    IFilterCB* GetHost() const { return m_host; }
    const std::u16string& GetSheetName() const { return m_name; }

    /// Adds the page when the capability table allows its kind for the pixel format.
    bool AddPage(CTabFilterPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CTabFilterPage* GetPage(int index) const;
    CTabFilterPage* GetActivePage() const;
    int GetActiveIndex() const;
    /// Builds the window with every page (each activated once) and selects the last used tab; the
    /// caller owns the window, which may outlive the sheet.
    QWidget* CreateSheetWindow(QWidget* parent);
    QWidget* GetWindow() const { return m_window; }
    QTabBar* GetTabBar() const { return m_tabs; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }

    /// Selects a tab from code (the last used tab is not written).
    void SelectPageIndex(int index);
    void SelectPageByKind(int kind);
    /// The page whose command name the entry's text carries becomes current.
    void SelectPageForXML(const PresetEntry& entry);
    /// A tab change by the user: activation, the last used tab written, a new preview.
    void OnTabChanged(int index);

    BOOL SetXMLParameterString(const PresetEntry& entry, int flag);
    BOOL FillPresetEntry(PresetEntry& entry, int variant);
    BOOL LoadPresets(const std::u16string& key);
    BOOL SavePresets();
    BOOL FillFactoryPresets();
    void StoreLastUsed();
    void SelectLastUsed() override;
    int ReadLastUsedTab() const;
    void WriteLastUsedTab(int index) const;
    virtual void SetSchemeColors(int on);
    virtual void SetExtendedControls(int value);
    virtual std::u16string GetSheetTitle() const;
    void SetViewOption(int option);
    /// Mirrors the current page's scroll state on the sheet's scroll bar.
    void SyncScrollBar();
    /// The command name of an XML parameter text; empty when it has none.
    static std::u16string CommandNameOf(const std::u16string& text);
    /// The kind of page a text belongs to, when the sheet must look deeper than the command name.
    virtual int PageForText(const std::u16string& text) const;

    // IFilterBase.
    std::u16string GetKey() const override { return m_key; }
    void GetCapabilities(SheetCaps& caps) override;
    std::u16string GetPageTitle() const override { return GetSheetTitle(); }
    std::u16string GetOperationTitle() const override;
    std::u16string GetParameterText() const override;
    int HasChanges(int keepOpen) override;
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int n, int d,
                                const SheetRenderProgress& progress, SheetRenderRequest& request) override;
    void Reinitialise(const CDIBPtr& image) override;
    void StorePresets() override { StoreLastUsed(); }
    void PrepareNextEdit() override;
    QWidget* CreatePageWindow(QWidget* parent) override { return CreateSheetWindow(parent); }
    void SelectPage(int page) override;
    void ResetActivePage() override;
    void SetExposureWarning(int on) override { SetViewOption(on); }
    int GetHelpContext() const override;
    /// The active page's class, so an applied step is recorded under the name that replays it.
    std::u16string GetPageClassName() const override;
    bool OfferViewKey(const QKeyEvent& key) override;
    void SetStatusText(const std::u16string& text) override;
    /// The tool key and page choice; for a tool whose tabs are remembered, with a window, the
    /// current tab instead.
    int GetToolState(ToolState& state) const override;
    /// Closed without applying: every page takes back what it did to the picture (brush strokes).
    void OnCancelled() override;

protected:
    void ActivateTab(int index);
    void LayoutPages();
    /// Pages owned by the concrete sheet, destroyed with it.
    std::vector<std::unique_ptr<CTabFilterPage>> m_owned;

private:
    friend class CSheetWindow;
    void ShowOnly(int index);
    void LeaveCurrent(int next);
    void ReleasePageWindows();

    IFilterCB* m_host = nullptr;
    std::u16string m_key;
    int m_pageChoice = -1;
    int m_requestedPage = -1;
    std::vector<CTabFilterPage*> m_pages; // tab order, not owned
    std::map<int, int> m_kindMap;
    std::u16string m_name;
    int m_pixelFormat = 0;
    int m_schemeColors = 1;
    int m_viewOption = 0;
    int m_extendedControls = 0;
    int m_current = -1;
    bool m_userTabChange = false;
    QPointer<QWidget> m_window;
    QTabBar* m_tabs = nullptr;
    QWidget* m_pageArea = nullptr;
    QScrollBar* m_scrollBar = nullptr;
};

/// One final render of a page that has no window, as a recorded operation replays it; null on failure.
CDIBPtr RenderReplayedPage(CTabFilterPage& page, const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect,
                           int n, int d, const SheetRenderProgress& progress, const SheetRenderRequest& request);

/// One page replaying a recorded step: no window, the host attached, the text loaded, one final
/// render. Tone and colour pages report their page's capabilities; others report none.
class CPageReplay : public IFilterBase {
public:
    CPageReplay(std::unique_ptr<CTabFilterPage> page, std::u16string key, const std::u16string& xml, IFilterCB& host,
                bool reportsCapabilities);
    std::u16string GetKey() const override { return m_key; }
    void GetCapabilities(SheetCaps& caps) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetOperationTitle() const override;
    std::u16string GetParameterText() const override;
    int HasChanges(int) override;
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int n, int d,
                                const SheetRenderProgress& progress, SheetRenderRequest& request) override;
    std::u16string GetPageClassName() const override;

private:
    std::unique_ptr<CTabFilterPage> m_page;
    std::u16string m_key;
    bool m_reportsCapabilities;
};

/// The maker a recipe's step of the page replays through.
template <class Page> auto PageReplayMaker(const char16_t* key, bool reportsCapabilities = false)
{
    return [key, reportsCapabilities](const std::u16string& xml, IFilterCB& host, int) -> std::unique_ptr<IFilterBase> {
        return std::make_unique<CPageReplay>(std::make_unique<Page>(), key, xml, host, reportsCapabilities);
    };
}
