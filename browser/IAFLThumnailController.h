#pragma once
// What the advanced file list asks of its controller for every cell it paints: the pictures, the
// icon, the image size, the text lines and the overlays. Cells are addressed by group and item
// index in the controller's group table; the list never looks at entries itself.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QIcon>

#include <string>

class CDC;

class IAFLThumnailController {
public:
    virtual ~IAFLThumnailController() = default;

    /// The entry's thumbnail from the frame's cache (mode 0); null when there is none.
    virtual CDIBPtr GetThumbnail(int group, int item) = 0;
    /// The same request in the cache's large mode (mode 2).
    virtual CDIBPtr GetThumbnailLarge(int group, int item) = 0;
    /// Index in the system small-icon list; -1 without an entry.
    virtual int GetSystemIconIndex(int group, int item) = 0;
    /// The entry's icon; a null icon without an entry.
    virtual QIcon GetItemIcon(int group, int item, bool large) = 0;
    /// The image's own size as the entry reports it; 0 by 0 without an entry.
    virtual SIZE GetImageDimensions(int group, int item) = 0;
    /// Line `line` of the thumbnails view's field list.
    virtual bool GetThumbsModeText(int group, int item, int line, std::u16string& text) = 0;
    /// Line `line` of the tiles view's field list.
    virtual bool GetTilesModeText(int group, int item, int line, std::u16string& text) = 0;
    /// Draws the item's overlay images into the cell (cell in dc coordinates); hot: the row
    /// under the pointer.
    virtual void DrawOverlays(int group, int item, CDC* dc, const RECT* cell, bool selected, bool hot) = 0;
};
