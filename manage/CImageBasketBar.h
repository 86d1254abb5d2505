#pragma once
// The image basket's docking pane: it holds the basket window, loads the basket from the registry
// the first time the frame reaches it, and answers the frame's basket commands.

#include "manage/CFramePaneBar.h"

#include <vector>

class CImageBasket;
class IBrowser;

class CImageBasketBar : public CFramePaneBar, public Observer, private CBasketSelection::Source {
public:
    explicit CImageBasketBar(IBrowser* browser = nullptr);
    ~CImageBasketBar() override;

    /// The basket, loaded from the registry on the first call once the frame has its data.
    CImageBasket* GetBasket();

    bool Contains(const DirEntryRefCountPtr& entry);
    void Add(const DirEntryRefCountPtr& entry);
    void AddEntries(const CDirRefTable& entries);
    /// Removes the selected entries; RemoveAll empties the basket.
    void RemoveSelected();
    void RemoveAll();
    /// Takes the private folder's items out of the basket (the private folder is being locked).
    void RemovePrivateEntries();
    /// Takes the entry out of the basket (its file stays).
    void Remove(const DirEntryRefCountPtr& entry);
    /// The items in display order.
    const std::vector<DirEntryRefCountPtr>& GetEntries();
    /// Writes the basket to the registry (the frame closes or opens the viewer).
    void SaveContents();
    int GetContentSaves() const { return m_contentSaves; }
    /// The list takes its pending changes before another mode shows.
    void CommitList() { ++m_listCommits; }
    int GetListCommits() const { return m_listCommits; }
    /// The basket list's idle step: true while it wants more.
    bool DoIdleWork() { return false; }
    /// The selection of the basket's list.
    CBasketSelection& Selection();

    bool Update(Observable* observable, void* hint) override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool IsSelected(const DirEntryRefCountPtr& entry) override;
    void SetSelected(const DirEntryRefCountPtr& entry, bool selected) override;
    void ClearSelection() override;
    std::size_t GetSelectedCount() override;
    void EnsureLoaded();
    void KeepRoomForARow();

    IBrowser* m_browser;
    CImageBasket* m_basket;
    bool m_loaded = false;
    CBasketSelection m_selection;
    std::vector<DirEntryRefCountPtr> m_entriesView;
    int m_contentSaves = 0;
    int m_listCommits = 0;
};
