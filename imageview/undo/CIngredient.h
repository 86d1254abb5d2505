#pragma once
// What the undo buffer needs of a recorded operation: its display name and whether it changed the
// picture. The edit session's operations derive from this; the viewer's own edits use CViewEdit.

#include "platform/base/CString.h"

class CIngredient {
public:
    virtual ~CIngredient() = default;
    /// The name the undo and redo lists show.
    virtual CString GetName() const = 0;
    /// Selections and the plain operation change no pixels.
    virtual bool ChangesImage() const { return false; }
};

/// An edit the viewer applies itself in View mode (a rotation, a colour-depth change).
class CViewEdit : public CIngredient {
public:
    explicit CViewEdit(CString name) : m_name(std::move(name)) {}
    CString GetName() const override { return m_name; }
    bool ChangesImage() const override { return true; }

private:
    CString m_name;
};
