#pragma once
// The tool sheets of the effect keys, each a tab per slider effect it offers, and the replay of a
// recorded slider effect without a window.

#include "edit/IFilterBase.h"
#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/CTabFilterSheet.h"

#include <memory>
#include <string>
#include <vector>

class CSliderTabFilterPage;
class IFilterCB;

/// The class name the operation replay makes a page again by; empty for a page it does not make.
std::u16string ReplayClassOfPage(const CTabFilterPage* page);

/// A sheet whose applied steps name their page and effect, so a recipe can make the page again.
class CReplayableSheet : public CTabFilterSheet {
public:
    using CTabFilterSheet::CTabFilterSheet;
    std::u16string GetPageClassName() const override { return ReplayClassOfPage(GetActivePage()); }
    int GetEffectNumber() const override;
};

/// A sheet of slider effect pages, in the order of its effects.
class CEffectSheet : public CReplayableSheet {
public:
    /// titleId 0: the current page's title.
    CEffectSheet(std::u16string name, int titleId, const std::vector<int>& effects, int pixelFormat, int pageChoice);
    std::u16string GetSheetTitle() const override;
    void SetSchemeColors(int on) override;
    /// The page of an effect, added or not; null when the sheet has none.
    CSliderTabFilterPage* GetEffectPage(int effect) const;

private:
    int m_titleId = 0;
    std::vector<CSliderTabFilterPage*> m_effectPages;
};

/// The sheet of an effect key ("DISTORT", "ARTISTIC", ...); null for another key.
std::unique_ptr<CTabFilterSheet> MakeEffectSheet(const std::u16string& key, int pixelFormat, int pageChoice);
/// A page kind that an effect sheet builds.
bool IsEffectPageKind(int kind);

/// One page as the operation replay needs it: parameters set, host attached, one full-size
/// render, no window.
class CEffectPageReplay : public IFilterBase {
public:
    CEffectPageReplay(std::unique_ptr<CTabFilterPage> page, std::u16string pageClass, IFilterCB& host);
    ~CEffectPageReplay() override;
    CTabFilterPage& GetPage() { return *m_page; }

    std::u16string GetKey() const override;
    void GetCapabilities(SheetCaps& caps) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetOperationTitle() const override { return m_page->GetOperationTitle(); }
    std::u16string GetParameterText() const override;
    int HasChanges(int) override;
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int n, int d,
                                const SheetRenderProgress& progress, SheetRenderRequest& request) override;
    std::u16string GetPageClassName() const override { return m_class; }
    int GetEffectNumber() const override;

private:
    std::unique_ptr<CTabFilterPage> m_page;
    std::u16string m_class;
};

/// Registers the effect pages with the operation replay (done once, also on first use of
/// the sheets).
void RegisterEffectPageReplay();
