#pragma once
// The editing operations an apply hands the viewer frame for its undo buffer and recipe: what was
// done, with its parameters, so that it can be shown by name and replayed.

#include "platform/base/WinTypes.h"

#include <string>

class CEditingOperation {
public:
    enum class Kind { DialogFilter, Selection, DrawingTool };
    CEditingOperation(Kind kind, std::u16string name) : m_kind(kind), m_name(std::move(name)) {}
    virtual ~CEditingOperation() = default;
    Kind GetKind() const { return m_kind; }
    const std::u16string& GetName() const { return m_name; }

private:
    Kind m_kind;
    std::u16string m_name;
};

/// The blend of a filter or drawing step: mode, opacity, selection use and the feather relative to
/// the selection mask's diagonal, so that a replay on another size feathers alike.
struct OperationBlend {
    int mode = 0;
    int opacity = 100;
    int selectionEnabled = 1;
    double relativeFeather = 0;
};

class CDialogFilterOperation : public CEditingOperation {
public:
    CDialogFilterOperation(std::u16string name, std::u16string parameters, OperationBlend blend, RECT rect)
        : CEditingOperation(Kind::DialogFilter, std::move(name)), parameters(std::move(parameters)), blend(blend),
          rect(rect)
    {
    }
    std::u16string parameters;
    OperationBlend blend;
    RECT rect;
};

class CSelectionOperation : public CEditingOperation {
public:
    CSelectionOperation(std::u16string name, std::u16string maskText)
        : CEditingOperation(Kind::Selection, std::move(name)), maskText(std::move(maskText))
    {
    }
    std::u16string maskText; ///< the selection as run-length text; empty for no selection
};

class CDrawingToolOperation : public CEditingOperation {
public:
    CDrawingToolOperation(std::u16string name, std::u16string text2, std::u16string text3, std::u16string parameters,
                          OperationBlend blend, RECT rect)
        : CEditingOperation(Kind::DrawingTool, std::move(name)), text2(std::move(text2)), text3(std::move(text3)),
          parameters(std::move(parameters)), blend(blend), rect(rect)
    {
    }
    std::u16string text2;
    std::u16string text3;
    std::u16string parameters;
    OperationBlend blend;
    RECT rect;
};
