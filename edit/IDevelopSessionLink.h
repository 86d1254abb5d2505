#pragma once
// What the edit session reaches of the develop session beside it in Develop mode: the frame's
// develop commands and the developed picture. The develop session lives above this library and
// is handed to the edit session by the frame that owns both.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <string>

/// The kinds of the frame's develop commands.
enum DevelopCommandKind : int {
    kDevelopUndo = 0,
    kDevelopRedo = 1,
    kDevelopCopySettings = 2,
    kDevelopPasteSettings = 3,
    kDevelopApplyKeptSettings = 4,
    kDevelopResetSettings = 5,
    kDevelopCanUndo = 6, ///< the undo step's label into a std::u16string at arg, when given
    kDevelopCanRedo = 7,
    kDevelopIsGeometryTab = 8,
    kDevelopExpandGroups = 9,
    kDevelopCollapseGroups = 10,
    kDevelopSetAutoCollapse = 11, ///< the int at arg
    kDevelopGetAutoCollapse = 12,
    kDevelopIsRepairTab = 13,
};

class IDevelopSessionLink {
public:
    virtual ~IDevelopSessionLink() = default;
    /// The frame's develop commands by kind (0-13); 0 where the develop page is needed and missing.
    virtual int DevelopCommand(int kind, void* arg) = 0;
    /// The developed picture fitted to fitSize (when given); null without a develop page.
    virtual CDIBPtr GetDevelopedImage(const SIZE* fitSize, SIZE* sizeOut, int* stale, int flags) = 0;
    /// "Disable Demosaik & DNG LENS BG Thread" and "Demosaik Notify Message" of the edit session.
    virtual void SetBackgroundOptions(bool noBackground, bool notify) = 0;
    /// Develop settings are kept for the picture (a develop left to be come back to).
    virtual bool HoldsDevelopSettings() const { return false; }
    /// The settings text of those kept settings; empty when none are kept.
    virtual std::u16string KeptDevelopSettings() const { return {}; }
    /// The develop sheet's settings text as it stands; empty without a develop page.
    virtual std::u16string CurrentDevelopSettings() const { return {}; }
};
