#pragma once
// What a page asks of its host's edit view: the current interactive tool and the straightening
// grid. The edit session offers it; a host without an edit view (the operation replay, the batch
// pages) has none, and the pages then work without tools.

class CEditViewTool;
class CFilterGrid;
class IFilterCB;

class IPageToolHost {
public:
    /// Makes the tool of the kind the current one (2 point select, 7 perspective); null when refused.
    virtual CEditViewTool* SetPageTool(int kind) = 0;
    virtual CEditViewTool* GetPageTool() = 0;
    /// Drops the current tool.
    virtual void RemovePageTool() = 0;
    /// The grid overlay, made when missing and create is set; null when there is none.
    virtual CFilterGrid* GetPageGrid(bool create) = 0;
    virtual void RemovePageGrid() = 0;
    /// Repaints the view that shows the tool and lets it choose its cursor again (a key that
    /// changes what the tool shows went down or up).
    virtual void RefreshPageToolView() {}
    /// Shows the whole picture in the edit view (as its fit button does), so a tool placed over
    /// the picture can reach every part of it.
    virtual void FitPictureToView() {}

protected:
    ~IPageToolHost() = default;
};

/// The tool side of a page's host; null when the host has none.
IPageToolHost* PageToolHostOf(IFilterCB* host);
