/*
 * Turns a step name into an operation object, moves that object's settings to and from XML, and
 * runs it on a picture. CreateOperationForName picks the class but leaves the key empty, so a
 * caller has to set the key, then call ReadStep, then Apply. Two process-wide tables under one
 * mutex link page classes and tool names to callbacks, and these must be registered before a step
 * that needs them is applied. The selection mask travels by reference from step to step: selection
 * steps replace it, and filter steps composite through it. Steps therefore give the recorded
 * result only when they are applied in their recorded order.
 */
#include "edit/operations/EditingOperations.h"

#include "core/vocabulary/EditVocabulary.h"
#include "core/CXMLParser.h"
#include "edit/SelectionMaskText.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/CompositeDIB.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// One mutex guards both maps. The transparent comparator std::less<> lets a string_view be looked
// up without first building a u16string.
struct Tables {
    std::mutex lock;
    std::map<std::u16string, FilterPageMaker, std::less<>> pages;
    std::map<std::u16string, DrawingReplayer, std::less<>> replayers;
};

Tables& GetTables()
{
    // Being a function-local static, the tables are constructed on first use, so registrations
    // made while other static objects are being initialised already find them ready.
    static Tables tables;
    return tables;
}

// Keys replayed by a page of their own, in the order they are tried; the blur keys share one page.
struct KeyPage {
    std::u16string_view key;
    std::u16string_view page;
};
// Searched in both directions: FilterPageClassForKey takes the first row with the key, and
// OperationNameForPage takes the first row with the page whose key also has an operation row.
// Moving rows that share a key or a page therefore changes which one wins.
constexpr KeyPage kKeyPages[] = {
    {u"Exposure", u"CExposureBrightnessDlg"},
    {u"BlackAndWhite", u"CChannelMixerDlg"},
    {u"Levels", u"CExposureLevelsDlg"},
    {u"ToneCurves", u"CCurvesDlg"},
    {u"AutoLevels", u"CExposureAutoDlg"},
    {u"Borders", u"CBorderDlg"},
    {u"Vignette", u"CVignetteDlg"},
    {u"ColorBalance", u"CColorHSLDlg"},
    {u"AddText", u"CBubbleTextDlg"},
    {u"Wind", u"CWindDlg"},
    {u"ColoredEdges", u"CColoredEdgesDlg"},
    {u"FurryEdges", u"CFurryEdgesDlg"},
    {u"AdvancedColor", u"CAdvancedColorOldDlg"},
    {u"GaussianBlur", u"CSharpnessBlurDlg"},
    {u"LinearBlur", u"CSharpnessBlurDlg"},
    {u"RadialBlur", u"CSharpnessBlurDlg"},
    {u"ZoomBlur", u"CSharpnessBlurDlg"},
    {u"Spread", u"CSharpnessBlurDlg"},
    {u"Resize", u"CResizeDlg"},
    {u"Sharpen", u"CSharpnessUnsharpMaskDlg"},
    {u"Flip", u"CFlipDlg"},
    {u"WhiteBalance", u"CColorCastDlg"},
    {u"AddNoise", u"CNoiseAddDlg"},
    {u"Rotate", u"CRotateAngleDlg"},
    {u"Crop", u"CCropDlg"},
    {u"Watermark", u"CWatermarkDlg"},
    {u"UserDefinedConvolution", u"CUserDefinedConvolutionDlg"},
    {u"SharpSimple", u"CSharpnessSimpleDlg"},
    {u"NoiseRemove", u"CNoiseRemoveDlg"},
    {u"TiltShift", u"CTiltShiftDlg"},
    {u"ColorAuto", u"CColorAutoDlg"},
    {u"ColorTemperature", u"CColorTemperatureDlg"},
    {u"Split Tone", u"CSplitToneDlg"},
    {u"Advanced Color - Standard", u"CAdvancedColorNewDlg"},
    // The simple lighting page and the tone equaliser both write "LCE": the first row makes the
    // replay, which tells them apart by the text; the second names the equaliser's steps.
    {u"LCE", u"CLCESimple2Dlg"},
    {u"LCE", u"CLCEToneEQDlg"},
    {u"Light Curves", u"CLCELightCurveDlg"},
};

// Pages whose steps the shared name table has no row for: without these a recipe would drop
// their steps. Each name is the command name of the page's parameters (the slider effect's for
// clarity). Looked up after the shared table, so its rows keep their meaning.
constexpr EditOperationName kPageOperationNames[] = {
    {u"Clarity", EditOperationKind::Filter, 88},
    {u"DiffuseGlow", EditOperationKind::Filter, 91},
    {u"SharpSimple", EditOperationKind::Filter, 0},
    {u"NoiseRemove", EditOperationKind::Filter, 0},
    {u"TiltShift", EditOperationKind::Filter, 0},
    {u"UserDefinedConvolution", EditOperationKind::Filter, 0},
    {u"ColorAuto", EditOperationKind::Filter, 0},
    {u"ColorTemperature", EditOperationKind::Filter, 0},
    {u"Split Tone", EditOperationKind::Filter, 0},
    {u"Advanced Color - Standard", EditOperationKind::Filter, 0},
    {u"LCE", EditOperationKind::Filter, 0},
    {u"Light Curves", EditOperationKind::Filter, 0},
    // Drawing records beside those of the table above, so recipes keeping them read back.
    {u"Polygon", EditOperationKind::DrawingTool, 0},
    {u"Bezier", EditOperationKind::DrawingTool, 0},
    {u"Repair", EditOperationKind::DrawingTool, 0},
    {u"Radial Gradient", EditOperationKind::DrawingTool, 0},
};
// Shared by every step whose operation row carries a nonzero effect number; the number tells the
// page which effect to run.
constexpr std::u16string_view kEffectPage = u"CSliderTabFilterPage";
// Needed only when naming a step for recording. Selection steps are applied by CSelectionOperation
// itself, so this class has no row in kKeyPages.
constexpr std::u16string_view kSelectionsPage = u"CSelectionsDlg";

// std::from_chars does not skip leading white space, so the number readers have to do it first.
// The result is a view into the caller's text and lives no longer than that text.
std::u16string_view SkipBlanks(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' ||
                               text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    return text.substr(i);
}

// The leading characters that can be part of a number, narrowed to bytes.
std::string NumberPrefix(std::u16string_view text)
{
    // For example, "  +12.5px" gives "12.5": the blanks are skipped, 'p' ends the scan and the
    // plus sign is dropped.
    std::string out;
    for (char16_t c : SkipBlanks(text)) {
        // The range test comes before the narrowing cast, so a character such as U+0131 ends the
        // number instead of turning into an ASCII digit. The length test caps the result at 65
        // characters.
        if (c > 0x7F || out.size() > 64)
            break;
        const char ch = static_cast<char>(c);
        if (!((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E'))
            break;
        out += ch;
    }
    // std::from_chars accepts a leading minus but not a leading plus, so "+5" would otherwise fail
    // to parse and read as 0.
    if (!out.empty() && out[0] == '+')
        out.erase(0, 1);
    return out;
}

// The flag is only ever cleared here, so a caller sets it to true once, reads several children and
// tests it at the end. A child that exists but has no text counts as found and yields the empty
// string. The result is never null; it points into the parent's tree or to a static string, so it
// must not outlive the tree.
const std::u16string* ChildText(const XMLNode& parent, std::u16string_view name, bool* found)
{
    const XMLNode* child = parent.FindChild(name);
    *found = *found && child != nullptr;
    static const std::u16string empty;
    if (!child)
        return &empty;
    const std::u16string* text = child->GetText();
    return text ? text : &empty;
}

std::unique_ptr<XMLNode> TextElement(std::u16string_view name, std::u16string_view text)
{
    auto node = std::make_unique<XMLNode>(name);
    node->SetText(text);
    return node;
}

// Widens char by char without decoding, so it suits only ASCII text such as the formatted numbers
// passed to it here.
std::u16string FromAscii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Works on a copy, so other holders of the same mask do not see their pixels change. Anything
// other than a valid 8-bit mask gives an empty pointer, which the caller takes as "keep what you
// have".
CDIBPtr InvertedMask(const CDIBPtr& mask)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !mask.IsValid() || mask->GetBitCount() != 8)
        return {};
    CDIBPtr copy = factory->CopyDIB(mask);
    if (!copy.IsValid())
        return {};
    for (int row = 0; row < copy->GetHeight(); ++row) {
        BYTE* bytes = copy->GetScanLine(row);
        // Partial selection is mirrored too: 0 becomes 255, and a half-soft 200 becomes 55. Only
        // the visible width is touched, not any padding at the end of the row.
        for (int x = 0; x < copy->GetWidth(); ++x)
            bytes[x] = static_cast<BYTE>(255 - bytes[x]);
    }
    return copy;
}

} // namespace

// Formats through std::to_chars, which ignores the locale, so the decimal separator is a point
// everywhere: 1.5 gives "1.50000". Infinities and NaN are written as "0.00000", since
// ReadTextDouble could not read their names back.
std::u16string FormatFixed5(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    // The largest double has 309 digits before the point; with a sign, the point and five decimals
    // that makes 316 characters, so every finite value fits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 5);
    if (result.ec != std::errc())
        return u"0.00000";
    return FromAscii(std::string(buffer, result.ptr));
}

int ReadTextInt(std::u16string_view text)
{
    const std::string digits = NumberPrefix(text);
    long long value = 0;
    // Parsing stops at the first character that is not part of an integer, so "12.7" gives 12 and
    // "1e3" gives 1.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc())
        return 0;
    // A value that fits long long but not int is clamped, so "3000000000" gives 2147483647. One
    // too large even for long long has already returned 0 above.
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

double ReadTextDouble(std::u16string_view text)
{
    const std::string digits = NumberPrefix(text);
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

float FeatherRadius(double feathering, int width, int height)
{
    // The products are computed in double, so large dimensions cannot overflow int. A feathering
    // of 0.01 on 3000 x 4000 has a diagonal of 5000 and gives a radius of 50.
    const double diagonal = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    return static_cast<float>(feathering * diagonal);
}

// The element names must match those that ReadStep looks up. Feathering keeps five decimals, so
// 0.012345678 comes back as 0.01235.
void CEditingOperation::WriteXml(XMLNode& step) const
{
    auto rendering = std::make_unique<XMLNode>(u"RenderingParams");
    rendering->AddChild(TextElement(u"BlendMode", FromAscii(std::to_string(m_composite.blendMode))));
    rendering->AddChild(TextElement(u"Opacity", FromAscii(std::to_string(m_composite.opacity))));
    rendering->AddChild(TextElement(u"Feathering", FormatFixed5(m_dFeathering)));
    rendering->AddChild(TextElement(u"UseSelection", FromAscii(std::to_string(m_bUseSelection))));
    step.AddChild(std::move(rendering));
    auto instructions = std::make_unique<XMLNode>(u"OpInstructions");
    // A null node leaves OpInstructions empty. The step is still written, but ReadStep will then
    // answer false for it, because the instructions element is absent.
    if (std::unique_ptr<XMLNode> node = CreateInstructionsNode())
        instructions->AddChild(std::move(node));
    step.AddChild(std::move(instructions));
}

bool CEditingOperation::ReadStep(const XMLNode& step)
{
    const XMLNode* rendering = step.FindChild(u"RenderingParams");
    const XMLNode* instructions = step.FindChild(u"OpInstructions");
    if (!rendering || !instructions)
        return false;
    // All four children are looked up before any member is assigned, so a step with an incomplete
    // RenderingParams leaves the operation as it was. The references point into the step's tree,
    // which outlives this call.
    bool found = true;
    const std::u16string& blend = *ChildText(*rendering, u"BlendMode", &found);
    const std::u16string& opacity = *ChildText(*rendering, u"Opacity", &found);
    const std::u16string& feathering = *ChildText(*rendering, u"Feathering", &found);
    const std::u16string& useSelection = *ChildText(*rendering, u"UseSelection", &found);
    if (!found)
        return false;
    // From here on the members are overwritten, so when ReadInstructionsNode fails the blend
    // settings have already changed. A false answer means the object should not be applied.
    m_composite = CompositeParams{};
    m_composite.blendMode = ReadTextInt(blend);
    m_composite.opacity = ReadTextInt(opacity);
    m_dFeathering = ReadTextDouble(feathering);
    m_bUseSelection = ReadTextInt(useSelection);
    return ReadInstructionsNode(*instructions);
}

void CEditingOperation::SetBlend(const OperationBlend& blend)
{
    m_composite.blendMode = blend.mode;
    m_composite.opacity = blend.opacity;
    m_bUseSelection = blend.selectionEnabled;
    m_dFeathering = blend.relativeFeather;
}

// ---- filter steps -------------------------------------------------------------------------------

CDialogFilterOperation::CDialogFilterOperation(std::u16string name, std::u16string parameters, OperationBlend blend,
                                               RECT)
{
    // The key is not among the arguments. It has to be set with SetKey before Apply, which finds
    // the page by it; with an empty key no page is made and Apply returns an empty picture.
    m_strName = std::move(name);
    m_strInstructions = std::move(parameters);
    SetBlend(blend);
}

namespace {

// Holds the single maker in a function-local static, so it exists whenever the first registration
// arrives. It is not covered by the mutex of the tables, so register it before replays start on
// other threads.
ReplayViewToolMaker& ReplayToolMaker()
{
    static ReplayViewToolMaker maker;
    return maker;
}

} // namespace

void RegisterReplayViewToolMaker(ReplayViewToolMaker maker)
{
    ReplayToolMaker() = std::move(maker);
}

// The operation owns the tool, and the returned pointer is only borrowed: it dies with the next
// call here or at the end of Apply. Null comes back for a negative kind, when no maker is
// registered, or when the maker has no such tool.
CEditViewTool* CDialogFilterOperation::SetViewTool(int kind)
{
    // A page asking again gets a fresh tool of the kind; a page closing its tool asks for -1.
    m_tool.reset();
    if (kind >= 0 && ReplayToolMaker())
        m_tool = ReplayToolMaker()(kind);
    return m_tool.get();
}

const Histogram* CDialogFilterOperation::GetHistogram(const CDIBPtr& image)
{
    const CDIBPtr& of = image.IsValid() ? image : m_source;
    if (!of.IsValid())
        return nullptr;
    // A 64-bit picture has 16 bits per channel and so needs 65536 bins; other depths get 256.
    // Resetting first matters because the same histogram object is reused from one call to the
    // next.
    m_histogram.Reset(of->GetBitCount() == 64 ? 65536 : 256);
    if (!ComputeHistograms(of, m_histogram.red.data(), m_histogram.green.data(), m_histogram.blue.data(),
                           m_histogram.luminance.data(), nullptr, nullptr))
        return nullptr;
    // The maxima are derived from the bins, so they have to be computed after the counting. The
    // returned pointer refers to the member and is overwritten by the next request.
    m_histogram.ComputeMaxima();
    return &m_histogram;
}

// Makes the page for the key, renders the whole picture once, then blends the result with the
// input. An empty return means there was no valid picture, no page or no usable render; the
// caller's picture is not replaced here, so it can carry on with that.
CDIBPtr CDialogFilterOperation::Apply(CDIBPtr image, CDIBPtr& mask, const OperationProgress& progress)
{
    // Set before the page is made, because the page receives this object as its host and may ask
    // for the source picture or its histogram as early as its construction.
    m_source = image;
    CDIBPtr result;
    std::unique_ptr<IFilterBase> page =
        image.IsValid() ? MakeFilterPage(m_strKey, m_strInstructions, *this) : std::unique_ptr<IFilterBase>();
    if (!page) {
        // The maker may have asked for a view tool before giving up, so the tool is dropped on
        // this path as well.
        m_tool.reset();
        m_source = CDIBPtr();
        return {};
    }
    SheetRenderRequest request;
    // Requests the full picture at its own size: the mapped rectangle equals the source rectangle,
    // and working and source size are the same, so nothing is scaled.
    request.preview = 0;
    request.quality = 2;
    request.rect = image->GetRect();
    request.mapped = request.rect;
    request.workingSize = request.sourceSize = image->GetSize();
    const SheetRenderProgress pageProgress = [&progress](int position, int total) {
        // Without a progress callback the page is told 1, meaning continue, since 0 would stop the
        // render.
        return progress ? progress(position, total) : 1;
    };
    result = page->RenderFilteredImage(image, CDIBPtr(), image->GetRect(), 1, 1, pageProgress, request);
    page.reset(); // the page serves this one render
    m_tool.reset(); // after the page, which detaches from it

    const bool haveMask = m_bUseSelection && mask.IsValid();
    // With normal mode, 100 percent opacity and no mask, the filtered picture is already the final
    // one, so compositing is skipped.
    if (result.IsValid() && (m_composite.blendMode != 0 || m_composite.opacity != 100 || haveMask)) {
        CDIBPtr useMask;
        if (haveMask) {
            // A mask made for a picture of another size is scaled to this one. The scaled mask is
            // stored in the caller's variable, so later steps on a picture of this size find it
            // fitting.
            if (mask->GetWidth() != image->GetWidth() || mask->GetHeight() != image->GetHeight()) {
                CResample resample;
                CResampleParams params;
                params.targetSize = image->GetSize();
                CDIBPtr resampled;
                resample.Apply(resampled, mask, params);
                if (resampled.IsValid())
                    mask = resampled;
            }
            useMask = mask;
            // The blurred mask goes only into the local useMask. Writing it back would make the
            // selection softer with each feathered step. The radius comes from the mask's size
            // after scaling, so it matches the picture being filtered.
            if (m_dFeathering > 0 && useMask.IsValid()) {
                CGaussianBlur blur;
                CGaussianBlurParams params;
                params.Radius = FeatherRadius(m_dFeathering, useMask->GetWidth(), useMask->GetHeight());
                params.IntegerKernel = 1;
                CDIBPtr blurred;
                blur.Apply(blurred, useMask, params);
                if (blurred.IsValid())
                    useMask = blurred;
            }
            if (useMask.IsValid() &&
                (useMask->GetWidth() != image->GetWidth() || useMask->GetHeight() != image->GetHeight()))
                useMask = CDIBPtr(); // a mask that still does not fit selects nothing rather than garbage
        }
        LayerBlendParams blend;
        blend.Mode = m_composite.blendMode;
        // The opacity may come straight from a recipe text, so it is limited here: 150 counts as
        // 100 and -5 as 0.
        blend.Opacity = std::clamp(m_composite.opacity, 0, 100);
        CDIBPtr composite = CompositeDIB(image, CDIBPtr(), result, useMask, &blend, nullptr, nullptr);
        result = composite;
    }
    // Releases the reference, so a recorded operation does not keep the picture's pixels in memory
    // after the render.
    m_source = CDIBPtr();
    return result;
}

// Parses the stored parameter text and returns its command element, whether that is the root
// itself or a child of the root; failing both, the root's first child is used. Text that cannot be
// parsed gives null.
std::unique_ptr<XMLNode> CDialogFilterOperation::CreateInstructionsNode() const
{
    CEITCCXMLParser parser;
    if (!parser.Parse(m_strInstructions) || !parser.GetRoot())
        return nullptr;
    const XMLNode* root = parser.GetRoot();
    const XMLNode* command = root->GetName() == u"command" ? root : root->FindChild(u"command");
    if (!command && !root->GetChildren().empty())
        command = root->GetChildren().front().get();
    // Cloned because the tree belongs to the local parser and is gone when this method returns.
    return command ? command->Clone() : nullptr;
}

bool CDialogFilterOperation::ReadInstructionsNode(const XMLNode& opInstructions)
{
    const XMLNode* command = opInstructions.FindChild(u"command");
    if (!command)
        return false;
    zel::CXMLParser writer;
    std::u16string text;
    writer.Write(text, command);
    // The declaration is put back in front, because only the command element is kept in a step;
    // the stored text is then a complete XML document again.
    m_strInstructions = u"<?xml version=\"1.0\"?>" + text;
    return true;
}

// ---- drawing steps ------------------------------------------------------------------------------

CDrawingToolOperation::CDrawingToolOperation(std::u16string name, std::u16string toolName, std::u16string instructions,
                                             std::u16string, OperationBlend blend, RECT)
{
    // Unlike the other two recording constructors, this one also sets the key, because the tool
    // name is what Apply looks up.
    m_strName = std::move(name);
    m_strKey = std::move(toolName);
    m_strInstructions = std::move(instructions);
    SetBlend(blend);
}

// Every failure returns the input picture, whereas a filter step returns an empty one, so a
// drawing step that cannot be replayed leaves the picture as it was. The mask and the blend
// settings are not used here.
CDIBPtr CDrawingToolOperation::Apply(CDIBPtr image, CDIBPtr&, const OperationProgress&)
{
    DrawingReplayer replayer;
    {
        // The replayer is copied out under the lock and called after it is released. A long
        // drawing thus does not block other threads, and a replayer may use the tables itself
        // without deadlocking on the non-recursive mutex.
        Tables& tables = GetTables();
        std::lock_guard lock(tables.lock);
        const auto it = tables.replayers.find(m_strKey);
        if (it != tables.replayers.end())
            replayer = it->second;
    }
    if (!replayer || !image.IsValid())
        return image;
    // A text its instruction class cannot read draws nothing.
    std::unique_ptr<DrawingInstruction> instruction = MakeDrawingInstruction(m_strKey);
    if (!instruction || !instruction->FromText(m_strInstructions))
        return image;
    CDIBPtr drawn = replayer(image, m_strInstructions, m_pHost);
    return drawn.IsValid() ? drawn : image;
}

std::unique_ptr<XMLNode> CDrawingToolOperation::CreateInstructionsNode() const
{
    return TextElement(u"DrawingDetails", m_strInstructions);
}

bool CDrawingToolOperation::ReadInstructionsNode(const XMLNode& opInstructions)
{
    const XMLNode* details = opInstructions.FindChild(u"DrawingDetails");
    if (!details)
        return false;
    // An element without text is accepted and clears the instructions; only a missing element
    // makes the step unreadable.
    m_strInstructions = details->GetText() ? *details->GetText() : std::u16string();
    return true;
}

// ---- selection steps ----------------------------------------------------------------------------

CSelectionOperation::CSelectionOperation(std::u16string name, std::u16string maskText)
{
    // The key is not set here. Apply chooses what to do by the key alone, so until SetKey is
    // called the step changes nothing.
    m_strName = std::move(name);
    m_strInstructions = std::move(maskText);
}

// Only the mask can change; the picture always comes back as it was passed in. Text that does not
// decode leaves the old mask in place.
CDIBPtr CSelectionOperation::Apply(CDIBPtr image, CDIBPtr& mask, const OperationProgress&)
{
    if (m_strKey == u"Selections") {
        CDIBPtr decoded = RleTextToMask(m_strInstructions);
        // A mask of another size than the picture would select the wrong pixels: keep the old one.
        if (decoded.IsValid() && (!image.IsValid() || (decoded->GetWidth() == image->GetWidth() &&
                                                       decoded->GetHeight() == image->GetHeight())))
            mask = decoded;
    } else if (m_strKey == u"SelectionInvert") {
        // Without a valid mask there is nothing to invert, so an absent selection stays absent and
        // does not turn into a full one.
        CDIBPtr inverted = InvertedMask(mask);
        if (inverted.IsValid())
            mask = inverted;
    }
    return image;
}

std::unique_ptr<XMLNode> CSelectionOperation::CreateInstructionsNode() const
{
    // An invert step has no data of its own, so a fixed word is written. It gives the element some
    // content; Apply never reads it.
    return TextElement(u"SelectionDetails",
                       m_strKey == u"SelectionInvert" ? std::u16string(u"Invert") : m_strInstructions);
}

bool CSelectionOperation::ReadInstructionsNode(const XMLNode& opInstructions)
{
    const XMLNode* details = opInstructions.FindChild(u"SelectionDetails");
    if (!details)
        return false;
    m_strInstructions = details->GetText() ? *details->GetText() : std::u16string();
    return true;
}

void CSelectionOperation::SetMaskText(const CDIBPtr& mask)
{
    MaskToRleText(mask, m_strInstructions);
}

// ---- tables -------------------------------------------------------------------------------------

const EditOperationName* FindOperationRow(std::u16string_view key)
{
    // The shared table goes first, so a name present in both keeps its shared row. Rows from the
    // local table are static, so a pointer to one stays valid for the whole run.
    if (const EditOperationName* row = FindEditOperationName(key))
        return row;
    for (const EditOperationName& row : kPageOperationNames) {
        if (row.name == key)
            return &row;
    }
    return nullptr;
}

// Returns a default-constructed object that does not know its key. The caller has to pass the same
// name to SetKey, or Apply will find no page, replayer or selection action.
std::unique_ptr<CEditingOperation> CreateOperationForName(std::u16string_view key)
{
    const EditOperationName* row = FindOperationRow(key);
    if (!row)
        return nullptr;
    switch (row->kind) {
    case EditOperationKind::Filter: return std::make_unique<CDialogFilterOperation>();
    case EditOperationKind::Selection: return std::make_unique<CSelectionOperation>();
    case EditOperationKind::DrawingTool: return std::make_unique<CDrawingToolOperation>();
    }
    return nullptr;
}

void RegisterFilterPageMaker(std::u16string_view pageClass, FilterPageMaker maker)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.lock);
    // Registering the same class again replaces the earlier maker. An empty maker is never stored,
    // so a class found in the map can always be called.
    if (maker)
        tables.pages[std::u16string(pageClass)] = std::move(maker);
    else if (const auto it = tables.pages.find(pageClass); it != tables.pages.end())
        tables.pages.erase(it);
}

void RegisterDrawingReplayer(std::u16string_view toolName, DrawingReplayer replayer)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.lock);
    if (replayer)
        tables.replayers[std::u16string(toolName)] = std::move(replayer);
    else if (const auto it = tables.replayers.find(toolName); it != tables.replayers.end())
        tables.replayers.erase(it);
}

std::u16string FilterPageClassForKey(std::u16string_view key, int* effectNumber)
{
    // Written before any search, so the caller gets 0 for ordinary pages and unknown keys alike.
    // The pointer may be null when only the class is wanted.
    if (effectNumber)
        *effectNumber = 0;
    // The effect number is tested before the key table, so a row that has one always goes to the
    // generic page. A row with effect number 91, for example, yields that page and 91 in
    // effectNumber, while a row with 0 falls through to kKeyPages.
    if (const EditOperationName* row = FindOperationRow(key); row && row->effectOperationId != 0) {
        if (effectNumber)
            *effectNumber = row->effectOperationId;
        return std::u16string(kEffectPage);
    }
    for (const KeyPage& entry : kKeyPages) {
        if (entry.key == key)
            return std::u16string(entry.page);
    }
    return {};
}

std::unique_ptr<IFilterBase> MakeFilterPage(std::u16string_view key, const std::u16string& xmlParameters,
                                            IFilterCB& host)
{
    int effect = 0;
    const std::u16string pageClass = FilterPageClassForKey(key, &effect);
    if (pageClass.empty())
        return nullptr;
    FilterPageMaker maker;
    {
        Tables& tables = GetTables();
        std::lock_guard lock(tables.lock);
        const auto it = tables.pages.find(pageClass);
        if (it == tables.pages.end())
            return nullptr;
        // Copied so that the call below runs without the lock: a maker that registers or looks up
        // pages itself would otherwise deadlock.
        maker = it->second;
    }
    return maker(xmlParameters, host, effect);
}

// The reverse of FilterPageClassForKey, used when a step is recorded. Where several keys share a
// page, as the blur keys do, the name only identifies the page; the actual variant has to be in
// the parameters.
std::u16string OperationNameForPage(std::u16string_view pageClass, int effectNumber)
{
    if (pageClass == kSelectionsPage)
        return u"Selections";
    if (pageClass == kEffectPage) {
        // Rows without an effect also hold 0, so searching for 0 would wrongly return the first of
        // them, such as "SharpSimple".
        if (effectNumber == 0)
            return {};
        for (const EditOperationName& row : EditOperationNameTable) {
            if (row.effectOperationId == effectNumber)
                return std::u16string(row.name);
        }
        for (const EditOperationName& row : kPageOperationNames) {
            if (row.effectOperationId == effectNumber)
                return std::u16string(row.name);
        }
        return {};
    }
    for (const KeyPage& entry : kKeyPages) {
        // Only names with a row: a recipe loader skips the others.
        if (entry.page == pageClass && FindOperationRow(entry.key))
            return std::u16string(entry.key);
    }
    return {};
}
