#pragma once
// Process-wide objects of the develop mode: the list of open develop pages with the key hook they
// share, the flag that tells a page a develop pop-up menu is being tracked, and the registered
// message that refreshes the batch-edit tab strip's zoom label.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <memory>
#include <vector>

class QKeyEvent;
class QObject;

/// What a develop page offers the shared key hook.
class IDevelopKeyTarget {
public:
    /// True when the page took the key (no later page sees it, nor the focused window).
    virtual bool TakeDevelopKey(const QKeyEvent& key) = 0;

protected:
    ~IDevelopKeyTarget() = default;
};

/// The open develop pages (not owned), in the order they were made. The first page to set up its
/// dialog installs the key hook; the last page to leave removes it.
class DevelopPageList {
public:
    DevelopPageList();
    ~DevelopPageList();
    DevelopPageList(const DevelopPageList&) = delete;
    DevelopPageList& operator=(const DevelopPageList&) = delete;

    /// A page joins when it is made; a page already listed is not added twice.
    void Add(IDevelopKeyTarget* page);
    /// A page leaves when it is destroyed; the last one takes the hook with it.
    void Remove(IDevelopKeyTarget* page);
    /// A page's dialog is set up: installs the hook unless one is in place (needs an application).
    void InstallKeyHook();
    bool IsKeyHookInstalled() const;

    /// Offers the key to the pages in list order, stopping at the first that takes it.
    bool OfferKey(const QKeyEvent& key) const;
    std::size_t GetCount() const { return m_pages.size(); }

private:
    void RemoveKeyHook();

    std::vector<IDevelopKeyTarget*> m_pages;
    std::unique_ptr<QObject> m_hook;
};

/// The program's one list (UI thread only).
DevelopPageList& GetDevelopPageList();

/// A counted handle to the pop-up flag, created with 0 on first use: 1 while a develop pop-up
/// menu is tracked. Set and read on the UI thread; the count itself is atomic.
std::shared_ptr<int> GetDevelopPopupMenuFlag();

/// The registered message "ZoomStaticUpdate".
UINT GetZoomStaticUpdateMessage();
