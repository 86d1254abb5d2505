#pragma once
// What the viewer's options dialog asks of the Manage frame paired with it: its browse job held
// while the dialog runs, its columns, the changed option pages applied, and a fresh browse.

#include <cstdint>

class IOptionsPartner {
public:
    virtual ~IOptionsPartner() = default;
    /// Stops a running browse job and hides its progress; true when one was running.
    virtual bool StopBrowseJob() = 0;
    /// The file list gets ready for its columns to change.
    virtual void PrepareColumnChange() = 0;
    /// The pages that were applied, as the options dialog's update bits.
    virtual void ApplyOptionBits(std::uint32_t bits) = 0;
    /// The file list takes the new column order, or (restore) goes back to the old one.
    virtual void UpdateColumns(bool restore) = 0;
    /// The Manage frame takes the colour-management options again, as after they changed
    /// elsewhere: its data side's colour manager and its thumbnails.
    virtual void UpdateColorState() {}
    /// Code 37 to the browser's observers with the bits.
    virtual void NotifyOptionsUpdated(std::uint32_t bits) = 0;
    /// Browses the current scope again.
    virtual void Browse() = 0;
    /// Lists the current scope again, as after new file types: entries may come or go.
    virtual void ListAgain() = 0;
};
