#pragma once
// The tool sheet of Develop mode: the edit session opens it for the tool key "DEVELOP" and reaches
// the develop page through it. Its page is the window the filter dialog host shows; the host owns
// that window, so the sheet only points at it and lets it go with whichever of the two goes first.

#include "develop/page/CDevelopPage.h"
#include "edit/IFilterBase.h"

#include <QPointer>

#include <functional>

class CEditMgr;

class CDevelopDlg : public IFilterBase, public IDevelopPageHost {
public:
    /// The RAW data of the picture the session shows; an unusable source for other pictures.
    using RawSourceProvider = std::function<DevelopRawSource()>;
    /// New colour managers of the monitors for the previews of a RAW picture, which are in its
    /// output space; null when the frame manages no colour.
    using DisplayManagerMaker = std::function<std::shared_ptr<CMultiMonitorColorManager>()>;

    /// With a develop session, the page runs on it (see CDevelopPage).
    explicit CDevelopDlg(CEditMgr* session, CDevelopPage::ProcessorMaker maker = {}, RawSourceProvider raw = {},
                         CDevelopSession* developSession = nullptr, DisplayManagerMaker displayManagers = {});
    ~CDevelopDlg() override;
    CDevelopDlg(const CDevelopDlg&) = delete;
    CDevelopDlg& operator=(const CDevelopDlg&) = delete;

    CDevelopPage* GetPage() const { return m_page.data(); }
    /// The frame puts the picture into Develop mode: the develop session starts over the page
    /// (settingsText is emptied), then the page's develop source goes to it again.
    void StartDevelopSession(int imageKind, std::u16string& settingsText, SIZE sourceSize);

    // IFilterBase.
    std::u16string GetKey() const override { return u"DEVELOP"; }
    void GetCapabilities(SheetCaps& caps) override;
    std::u16string GetPageTitle() const override { return CDevelopPage::GetPageTitle(); }
    std::u16string GetParameterText() const override;
    int HasChanges(int keepOpen) override;
    /// Previews render the shown source; the final render of an apply is the finished proof.
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int n, int d,
                                const SheetRenderProgress& progress, SheetRenderRequest& request) override;
    int IsDevelopSheet() const override { return 1; }
    QWidget* CreatePageWindow(QWidget* parent) override;
    void Reinitialise(const CDIBPtr& image) override;

    // IDevelopPageHost.
    void RequestPreview() override;
    CDIBPtr GetWorkingImage() override;
    bool IsRawFile() override { return m_raw.IsUsable(); }
    bool HasRawDecode() override { return m_raw.IsUsable(); }
    bool IsGrayscaleImage() override;
    bool IsBusy() override;
    bool HasSourceForPreview() override { return true; }
    bool ShowsFinishedImage() override { return false; }
    void ShowScreenMessage(int id, const std::u16string& text, double seconds) override;
    void DismissScreenMessage(int id, bool now) override;
    bool IsScreenMessageShown(int id) override;
    bool ShowWorkingMessage(int id, const std::u16string& text) override;
    QRect GetMonitorRect() override;
    void ShowFullScreenPreview() override;
    void ZoomCommand(int code) override;
    CEditViewTool* SetViewTool(int kind) override;
    CEditViewTool* GetViewTool() override;
    void ClearViewTool() override;
    CEditDIBView* GetEditView() override;
    void HostCommand(int command, int value) override;
    BOOL GetShotWhiteBalance(int* preset) override;
    void AttachColorManager(std::shared_ptr<CMultiMonitorColorManager> manager, bool redraw) override;
    void SetToolCaption(const std::u16string& caption) override;

private:
    /// Asks for the shown picture's RAW data and hands it to the page, before its settings load.
    void TakeRawSource();

    CEditMgr* m_session;
    CDevelopSession* m_developSession;
    CDevelopPage::ProcessorMaker m_maker;
    RawSourceProvider m_rawProvider;
    DisplayManagerMaker m_displayManagers;
    /// The edit view's own colour managers, given back when the sheet goes.
    std::shared_ptr<CMultiMonitorColorManager> m_viewManagers;
    bool m_viewManagersTaken = false;
    DevelopRawSource m_raw;
    QPointer<CDevelopPage> m_page;
};
