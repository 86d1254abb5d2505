#pragma once
// What the online list's parts ask of each other: the status bar's selection refresh, the address
// bar's owner and display, and the thumbnail size control. One definition each, so the tree, the
// bars and the list window can stand together in one pane.

#include <string>

/// The online status bar: its first operation shows the current selection.
class IUpdateOnlineStatusBar {
public:
    virtual ~IUpdateOnlineStatusBar() = default;
    virtual void UpdateSelectionInfo() = 0;
};

/// The owner of the address bar.
class IAddressBarCallbacks {
public:
    virtual ~IAddressBarCallbacks() = default;
    /// The bar is done with the keyboard; the owner takes the focus back.
    virtual void ReturnFocus() = 0;
    virtual void NavigateTo(const std::u16string& path) = 0;
    virtual void SetUploadResolution(int type) = 0;
};

/// The address bar as its owner drives it.
class IAddressDisplay {
public:
    virtual ~IAddressDisplay() = default;
    virtual void SetAddress(const std::u16string& path) = 0;
    /// Shows the upload type the options hold as the chosen one.
    virtual void ShowUploadType(int type) = 0;
};

/// Keyboard and wheel zooming of the list through the slider.
class IOnlineThumbSizer {
public:
    virtual ~IOnlineThumbSizer() = default;
    virtual void Grow(int step) = 0;
    virtual void Shrink(int step) = 0;
};
