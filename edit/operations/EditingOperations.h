#pragma once
// Recorded edits. Every applied change is an ingredient: a name for the undo history, the key of
// its row in the operation table, its parameters as text and the blend settings it was
// composited with. Editing operations also write themselves as XML, read themselves back and
// apply themselves again to another picture without any window: filter steps through the page
// that made them, drawing steps through a drawing tool replaying its instruction text, selection
// steps by changing the selection mask.

#include "core/vocabulary/EditVocabulary.h"
#include "edit/IFilterBase.h"
#include "edit/CEditViewTool.h"
#include "edit/IFilterCB.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Histogram.h"
#include "platform/base/WinTypes.h"
#include "imageview/undo/CIngredient.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class XMLNode;
class IDrawingToolHostApp;

/// Answers 0 to ask the step to stop.
using OperationProgress = std::function<int(int position, int total)>;

/// The blend of a step as the edit session hands it over: mode, opacity, selection use and the
/// feather relative to the selection mask's diagonal, so that a replay on another size feathers alike.
struct OperationBlend {
    int mode = 0;
    int opacity = 100;
    int selectionEnabled = 1;
    double relativeFeather = 0;
};

/// The blend settings a step is composited with.
struct CompositeParams {
    void* reserved = nullptr;
    int blendMode = 0; // CompositeDIB's numbering; 0 normal
    int opacity = 100; // percent
    double reserved1 = 0;
    double reserved2 = 0;
};

/// A recorded step (the undo buffer's ingredient) that also writes itself as XML, reads itself
/// back and applies itself again to another picture.
class CEditingOperation : public CIngredient {
public:
    CString GetName() const override { return CString(m_strName); }
    bool ChangesImage() const override { return IsImageOperation() != 0; }

    virtual BOOL IsImageOperation() const { return FALSE; }
    virtual BOOL StoresImageAsText() const { return FALSE; }
    /// The changed picture, or an empty one. The mask is the current 8-bit selection, which a
    /// selection step replaces.
    virtual CDIBPtr Apply(CDIBPtr image, CDIBPtr& mask, const OperationProgress& progress) = 0;

    void SetName(std::u16string_view name) { m_strName = name; }
    void SetKey(std::u16string_view key) { m_strKey = key; }
    const std::u16string& GetKey() const { return m_strKey; }
    void SetInstructions(std::u16string_view text) { m_strInstructions = text; }
    const std::u16string& GetInstructions() const { return m_strInstructions; }

    std::u16string m_strName;
    std::u16string m_strKey;
    std::u16string m_strInstructions;
    CompositeParams m_composite;
    int m_bUseSelection = 0;
    double m_dFeathering = 0.0; // feather radius as a fraction of the picture's diagonal
    IDrawingToolHostApp* m_pHost = nullptr;

    enum class Kind { DialogFilter, Selection, DrawingTool };
    virtual Kind GetKind() const = 0;
    /// The session's blend settings into the step's.
    void SetBlend(const OperationBlend& blend);

    /// Appends RenderingParams and OpInstructions.
    virtual void WriteXml(XMLNode& step) const;
    /// Reads RenderingParams, then the instructions. False when the step lacks RenderingParams
    /// with its four children, OpInstructions or the instructions element: such a step is skipped.
    bool ReadStep(const XMLNode& step);
    virtual void ReadXml(const XMLNode& step) { ReadStep(step); }
    virtual std::unique_ptr<XMLNode> CreateInstructionsNode() const = 0;
    /// False when the instructions element is missing.
    virtual bool ReadInstructionsNode(const XMLNode& opInstructions) = 0;
};

class CFilterOperation : public CEditingOperation {
public:
    BOOL IsImageOperation() const override { return TRUE; }
};

/// A filter step, replayed through the filter page of its key.
class CDialogFilterOperation : public CFilterOperation, public IFilterCB {
public:
    CDialogFilterOperation() = default;
    /// A step as the edit session records it: the page title and its XML parameters.
    CDialogFilterOperation(std::u16string name, std::u16string parameters, OperationBlend blend, RECT rect);
    Kind GetKind() const override { return Kind::DialogFilter; }
    CDIBPtr Apply(CDIBPtr image, CDIBPtr& mask, const OperationProgress& progress) override;
    std::unique_ptr<XMLNode> CreateInstructionsNode() const override;
    bool ReadInstructionsNode(const XMLNode& opInstructions) override;

    // What a page asks of its host while it renders.
    CDIBPtr GetSourceImage() const { return m_source; }
    int RequestPreview(int, int, int, int) override { return 0; }
    CDIBPtr* GetDisplayImage(CDIBPtr* out, int) override
    {
        if (out)
            *out = m_source;
        return out;
    }
    void SetSheetCapabilities(const std::uint32_t[2], int, int) override {}
    /// The page's view tool during the replay, made by the table the tool code registers
    /// (RegisterReplayViewToolMaker); it has no view and serves the one render.
    CEditViewTool* SetViewTool(int kind) override;
    CEditViewTool* GetViewTool() const override { return m_tool.get(); }
    /// The histograms of the picture (the one being filtered when none is given): the automatic
    /// pages cannot render without them.
    const Histogram* GetHistogram(const CDIBPtr& image) override;

private:
    CDIBPtr m_source;
    Histogram m_histogram;
    std::unique_ptr<CEditViewTool> m_tool;
};

/// A drawing step: the key is the instruction's tool name, the instructions its text.
class CDrawingToolOperation : public CEditingOperation {
public:
    CDrawingToolOperation() = default;
    /// A finished stroke: display name, tool name, instruction text (the parameters and the
    /// rectangle are the tool's and are not replayed).
    CDrawingToolOperation(std::u16string name, std::u16string toolName, std::u16string instructions,
                          std::u16string parameters, OperationBlend blend, RECT rect);
    Kind GetKind() const override { return Kind::DrawingTool; }
    BOOL IsImageOperation() const override { return TRUE; }
    CDIBPtr Apply(CDIBPtr image, CDIBPtr& mask, const OperationProgress& progress) override;
    std::unique_ptr<XMLNode> CreateInstructionsNode() const override;
    bool ReadInstructionsNode(const XMLNode& opInstructions) override;
};

/// A selection step: "Selections" (the mask as run-length text) or "SelectionInvert".
class CSelectionOperation : public CEditingOperation {
public:
    CSelectionOperation() = default;
    /// The selections page's step: the page title and the mask as run-length text.
    CSelectionOperation(std::u16string name, std::u16string maskText);
    Kind GetKind() const override { return Kind::Selection; }
    CDIBPtr Apply(CDIBPtr image, CDIBPtr& mask, const OperationProgress& progress) override;
    std::unique_ptr<XMLNode> CreateInstructionsNode() const override;
    bool ReadInstructionsNode(const XMLNode& opInstructions) override;
    /// The 8-bit mask as run-length text into the instructions.
    void SetMaskText(const CDIBPtr& mask);
};

/// The row of a step name (case-sensitive): the shared name table's, else the row of a page that
/// table lacks (clarity, simple sharpen, noise removal, tilt-shift, user convolution, automatic
/// colour, colour temperature, split tone, the standard advanced colour); null when neither has one.
const EditOperationName* FindOperationRow(std::u16string_view key);
/// The operation for a key of the operation table (case-sensitive); null for a key without a row.
std::unique_ptr<CEditingOperation> CreateOperationForName(std::u16string_view key);

// ---- the tables the page and tool code fill -------------------------------------------------

/// Makes a filter page ready to render: the parameters (XML) already set, the host attached.
/// effectNumber configures the generic effect page (0 for the others).
using FilterPageMaker =
    std::function<std::unique_ptr<IFilterBase>(const std::u16string& xmlParameters, IFilterCB& host, int effectNumber)>;
/// Registers the maker of a page class ("CCurvesDlg", "CSliderTabFilterPage", ...); an empty
/// maker removes it. A class without a maker is "no page".
void RegisterFilterPageMaker(std::u16string_view pageClass, FilterPageMaker maker);
/// The page class that replays a key, with the effect number for the generic effect page;
/// empty for a key without a page.
std::u16string FilterPageClassForKey(std::u16string_view key, int* effectNumber);
/// A ready page for the key; null when the key has no page or its class no maker.
std::unique_ptr<IFilterBase> MakeFilterPage(std::u16string_view key, const std::u16string& xmlParameters,
                                            IFilterCB& host);
/// The operation-table name a page records its steps under, so a recipe can replay them:
/// "Selections" for the selections page, the effect's row for the generic effect page, the
/// first row the page replays for the others; empty for a page that replays nothing.
std::u16string OperationNameForPage(std::u16string_view pageClass, int effectNumber = 0);

/// Makes the view tool of a kind for a replayed filter step (null: no tool of that kind); the
/// program registers the table of the interactive tools, which lies above this library.
using ReplayViewToolMaker = std::function<std::unique_ptr<CEditViewTool>(int kind)>;
void RegisterReplayViewToolMaker(ReplayViewToolMaker maker);

/// Replays a drawing instruction text onto a copy of the picture; null when the text cannot be
/// read (the step then leaves the picture unchanged).
using DrawingReplayer =
    std::function<CDIBPtr(const CDIBPtr& image, const std::u16string& instructions, IDrawingToolHostApp* host)>;
/// Registers the replay of an instruction tool name ("Airbrush", "Line", ...); empty removes it.
void RegisterDrawingReplayer(std::u16string_view toolName, DrawingReplayer replayer);

// ---- numbers in step texts -------------------------------------------------------------------

/// "%.5f" in the C locale, whatever the process locale is.
std::u16string FormatFixed5(double value);
/// The standard string-to-number reading: leading blanks skipped, reading stops at the first
/// character that does not fit, nothing readable (or a value out of range) gives 0.
int ReadTextInt(std::u16string_view text);
double ReadTextDouble(std::u16string_view text);
/// The feather blur radius of a mask of that size: the fraction times the diagonal.
float FeatherRadius(double feathering, int width, int height);
