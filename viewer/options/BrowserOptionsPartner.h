/*
 * Passes the options dialog's requests on to one Manage frame. The frame is held by plain pointer,
 * not owned, and must outlive its use here; with a null pointer the requests do nothing and
 * StopBrowseJob returns false.
 */
#pragma once
// The paired Manage frame as the viewer's options dialog uses it.

#include "viewer/options/IOptionsPartner.h"

class CShellFrame;

class BrowserOptionsPartner final : public IOptionsPartner {
public:
    explicit BrowserOptionsPartner(CShellFrame* browser) : m_browser(browser) {}
    CShellFrame* GetBrowser() const { return m_browser; }

    bool StopBrowseJob() override;
    void PrepareColumnChange() override;
    void ApplyOptionBits(std::uint32_t bits) override;
    void UpdateColumns(bool restore) override;
    void UpdateColorState() override;
    void NotifyOptionsUpdated(std::uint32_t bits) override;
    void Browse() override;
    void ListAgain() override;

private:
    CShellFrame* m_browser;
};
