/*
 * Convolves the picture with a kernel that is typed into a 7 x 7 grid or picked from a list. The
 * kernel exists in two forms: m_cells is the whole grid as shown, and m_kernel is the smallest
 * centred square around its non-zero cells, used for rendering and presets. ReadGrid derives the
 * kernel from the grid and FillGrid the grid from the kernel, so whoever changes one form must run
 * the matching call. Divisor and offset do not affect the size and are written to both forms
 * directly.
 */
#include "edit/pages/effects/UserConvolutionPage.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/KernelConvolution.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

using orquil::pages::PageString;

namespace {

/// The leading integer of a text as the standard reading gives it (0 for none or out of range).
int CellValue(const QString& text)
{
    const QString t = text.trimmed().left(99);
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // Reading stops at the first character that is not a digit: " -12abc" gives -12, while "abc"
    // or a lone "-" leaves nothing to convert and gives 0.
    while (i < t.size() && t[i].isDigit())
        ++i;
    bool ok = false;
    const long long v = t.left(i).toLongLong(&ok);
    // The 64-bit reading lets values beyond int be noticed: 99999999999 gives 0, not a wrapped
    // number.
    return ok && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v) : 0;
}

std::u16string NameOf(const ConvolutionKernel& kernel)
{
    std::u16string name;
    // Ends at the first zero or at the end of the array, so a name that fills the array needs no
    // terminator.
    for (char16_t c : kernel.Name) {
        if (!c)
            break;
        name.push_back(c);
    }
    return name;
}

} // namespace

namespace orquil::effects {

ConvolutionKernel KernelFromGrid(const std::array<int, 49>& cells, int divisor, int offset)
{
    ConvolutionKernel kernel;
    int size = 0;
    // The size follows from the non-zero cell farthest from the centre (3,3), by row or column.
    // The centre alone gives 1, a cell at (2,4) gives 3, a corner gives 7 and an empty grid 0, so
    // the size is odd or zero.
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (cells[static_cast<std::size_t>(7 * r + c)] != 0)
                size = std::max(size, 2 * std::max(std::abs(r - 3), std::abs(c - 3)) + 1);
    kernel.Size = size;
    kernel.Coefficients.fill(0);
    // The margin cut from each side. For size 3 it is 2, so coefficient 0 comes from cell 7 x 2 +
    // 2 = 16. The coefficients are packed with size, not 7, as the row length.
    const int b = (7 - size) / 2;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            kernel.Coefficients[static_cast<std::size_t>(i * size + j)] =
                cells[static_cast<std::size_t>(7 * (b + i) + (b + j))];
    kernel.Divisor = divisor;
    kernel.Bias = offset;
    return kernel;
}

std::array<int, 49> GridFromKernel(const ConvolutionKernel& kernel)
{
    std::array<int, 49> cells{};
    const int size = kernel.Size;
    // Zero, even and oversized kernels give an empty grid. An even size has no centre cell, and a
    // size of 9 would make the margin -1 and index outside the grid.
    if (size < 1 || size > 7 || size % 2 == 0)
        return cells;
    const int b = (7 - size) / 2;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            cells[static_cast<std::size_t>(7 * (b + i) + (b + j))] =
                kernel.Coefficients[static_cast<std::size_t>(i * size + j)];
    return cells;
}

} // namespace orquil::effects

CUserDefinedConvolutionDlg::CUserDefinedConvolutionDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    // Size 0 means no kernel, which the render answers with a copy of the source.
    m_kernel.Size = 0;
}

BOOL CUserDefinedConvolutionDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 7, 7);
}

std::u16string CUserDefinedConvolutionDlg::GetPageTitle() const
{
    return PageString(26764);
}

void CUserDefinedConvolutionDlg::ReadGrid()
{
    // KernelFromGrid returns a new kernel without name or number, so both are saved and put back;
    // a named kernel keeps its name while its cells are edited.
    const std::array<char16_t, 260> name = m_kernel.Name;
    const int number = m_kernel.Number;
    m_kernel = orquil::effects::KernelFromGrid(m_cells, m_divisor, m_offset);
    m_kernel.Name = name;
    m_kernel.Number = number;
    m_sizeLabel = std::u16string(QString::number(m_kernel.Size).toStdU16String()) + u"x" +
                  QString::number(m_kernel.Size).toStdU16String();
    if (m_label)
        m_label->setText(QString::fromStdU16String(m_sizeLabel));
}

void CUserDefinedConvolutionDlg::FillGrid()
{
    // While this is set, OnCommand ignores the cell fields, so filling them does not read a
    // half-loaded grid back.
    m_loading = 1;
    m_cells = orquil::effects::GridFromKernel(m_kernel);
    m_divisor = m_kernel.Divisor;
    m_offset = m_kernel.Bias;
    SyncWidgets();
    m_loading = 0;
    // Brings the size down to what the cells need and updates the label: a 5 x 5 kernel whose
    // outer ring is zero becomes 3 x 3.
    ReadGrid();
}

// Copies from the members to the widgets, never back. The null tests allow calls before
// BuildControls has made the widgets.
void CUserDefinedConvolutionDlg::SyncWidgets()
{
    for (int i = 0; i < 49; ++i)
        if (m_cellEdits[i]) {
            const QSignalBlocker quiet(m_cellEdits[i]);
            m_cellEdits[i]->setText(QString::number(m_cells[i]));
        }
    if (m_divisorEdit)
        m_divisorEdit->setText(QString::number(m_divisor));
    if (m_offsetEdit)
        m_offsetEdit->setText(QString::number(m_offset));
    if (m_list) {
        // Without the blocker a changed index could arrive as a list command and load a kernel
        // over the one being shown.
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentIndex(m_selection);
    }
}

void CUserDefinedConvolutionDlg::SetCell(int row, int column, int value)
{
    // Positions outside the grid are ignored. Inside it the index is 7 x row + column, so the
    // centre is 24.
    if (row < 0 || row > 6 || column < 0 || column > 6)
        return;
    m_cells[static_cast<std::size_t>(7 * row + column)] = value;
    if (auto& edit = m_cellEdits[static_cast<std::size_t>(7 * row + column)]) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::number(value));
    }
    ReadGrid();
    RefreshPreview();
}

void CUserDefinedConvolutionDlg::SetDivisor(int divisor)
{
    m_divisor = divisor;
    m_kernel.Divisor = divisor;
    RefreshPreview();
}

void CUserDefinedConvolutionDlg::SetOffset(int offset)
{
    m_offset = offset;
    m_kernel.Bias = offset;
    RefreshPreview();
}

// Leaves m_selection alone, so callers set it first; SyncWidgets then shows the right list entry.
void CUserDefinedConvolutionDlg::Clear()
{
    m_cells.fill(0);
    m_divisor = 1;
    m_offset = 0;
    SyncWidgets();
    ReadGrid();
    RefreshPreview();
}

void CUserDefinedConvolutionDlg::ChooseKernel(int position)
{
    // A position outside the list, such as the -1 of an empty choice, only removes the selection
    // and keeps the current kernel.
    if (position < 0 || position >= static_cast<int>(orquil::effects::kUserKernelList.size())) {
        m_selection = -1;
        SyncWidgets();
        return;
    }
    m_selection = position;
    Clear();
    ApplyNamedKernel(m_kernel, orquil::effects::kUserKernelList[static_cast<std::size_t>(position)]);
    // The named kernel has changed m_kernel only; this carries it into the grid, the divisor and
    // offset fields and the size label.
    FillGrid();
    RefreshPreview();
}

int CUserDefinedConvolutionDlg::BuildControls(QWidget* surface)
{
    auto* list = new QComboBox(surface);
    list->setProperty("controlId", kListId);
    // The items must follow the order of kUserKernelList, because ChooseKernel uses the combo
    // index as an index into it.
    for (int number : orquil::effects::kUserKernelList)
        list->addItem(QString::fromStdU16String(NameOf(NamedKernel(number))));
    list->setGeometry(7, 4, 200, 22);
    m_list = list;
    const int top = 34;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            auto* edit = new QLineEdit(surface);
            // The ids run row by row without gaps, which lets OnCommand find the cell by
            // subtraction: row 3, column 3 has offset 24.
            edit->setProperty("controlId", kFirstCellId + 7 * r + c);
            edit->setGeometry(7 + 30 * c, top + 24 * r, 28, 22);
            edit->setAlignment(Qt::AlignRight);
            m_cellEdits[static_cast<std::size_t>(7 * r + c)] = edit;
        }
    // Seven rows of 24 below 34, plus 6, put this row at 208; the method returns 268 in the end.
    int y = top + 24 * 7 + 6;
    auto* divisorLabel = new QLabel(QString::fromStdU16String(PageString(26973)), surface);
    divisorLabel->move(7, y + 3);
    m_divisorEdit = new QLineEdit(surface);
    m_divisorEdit->setProperty("controlId", kDivisorId);
    m_divisorEdit->setGeometry(70, y, 48, 22);
    auto* offsetLabel = new QLabel(QString::fromStdU16String(PageString(26974)), surface);
    offsetLabel->move(126, y + 3);
    m_offsetEdit = new QLineEdit(surface);
    m_offsetEdit->setProperty("controlId", kOffsetId);
    m_offsetEdit->setGeometry(170, y, 48, 22);
    y += 28;
    m_label = new QLabel(QString::fromStdU16String(m_sizeLabel), surface);
    m_label->setGeometry(7, y + 3, 60, 18);
    auto* clear = new QPushButton(QString::fromStdU16String(PageString(26991)), surface);
    clear->setProperty("controlId", kClearId);
    clear->move(70, y);
    clear->adjustSize();
    // Comes last, when all the widgets exist. Qt selects the first item added to an empty combo
    // box, and this puts m_selection back in its place.
    SyncWidgets();
    return y + 32;
}

bool CUserDefinedConvolutionDlg::OnCommand(int id, int code)
{
    if (id == kListId && m_list) {
        ChooseKernel(m_list->currentIndex());
        return true;
    }
    if (id == kClearId) {
        m_selection = -1;
        Clear();
        return true;
    }
    if (id >= kFirstCellId && id < kFirstCellId + 49) {
        // The typed text is read but not written back, so an unfinished "-" counts as 0 and stays
        // in the field. SetCell, by contrast, rewrites the field.
        if (!m_loading && m_cellEdits[static_cast<std::size_t>(id - kFirstCellId)]) {
            m_cells[static_cast<std::size_t>(id - kFirstCellId)] =
                CellValue(m_cellEdits[static_cast<std::size_t>(id - kFirstCellId)]->text());
            ReadGrid();
            RefreshPreview();
        }
        return true;
    }
    if (id == kDivisorId && m_divisorEdit) {
        SetDivisor(CellValue(m_divisorEdit->text()));
        return true;
    }
    if (id == kOffsetId && m_offsetEdit) {
        SetOffset(CellValue(m_offsetEdit->text()));
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

BOOL CUserDefinedConvolutionDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                                     ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    CDIBFactory::CreateInstance();
    // With no weights there is nothing to convolve, so the output is a copy.
    if (m_kernel.Size == 0) {
        output = CDIBFactory::Acquire()->CopyDIB(source);
        return output.IsValid() ? TRUE : FALSE;
    }
    CConvolve engine;
    CConvolveParams params;
    // Points into m_kernel, which therefore must not change until the filter has returned.
    params.weights = m_kernel.Coefficients.data();
    params.matrixSize = m_kernel.Size;
    params.divisor = m_kernel.Divisor;
    params.offset = m_kernel.Bias;
    return orquil::pages::ApplyFilter(engine, params, source, output, progress, context);
}

void CUserDefinedConvolutionDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        const std::optional<std::u16string> text = parser.ReadStringCopy(u"Filter");
        // Parsing works on a copy, so a text that fails halfway cannot leave m_kernel partly
        // overwritten.
        ConvolutionKernel read = m_kernel;
        // A missing, oversized or malformed kernel text is refused: the page keeps its kernel.
        if (text && text->size() < 1024 && ParseConvolutionKernelText(*text, read)) {
            m_kernel = read;
            FillGrid();
            // The list entry is found by name alone, so a kernel with a listed name but other
            // coefficients still selects it. If names repeat, the last match wins.
            m_selection = -1;
            const std::u16string name = NameOf(m_kernel);
            for (std::size_t i = 0; i < orquil::effects::kUserKernelList.size(); ++i)
                if (NameOf(NamedKernel(orquil::effects::kUserKernelList[i])) == name)
                    m_selection = static_cast<int>(i);
            // Needed a second time: FillGrid has already synced the widgets, but with the
            // selection from before the load.
            SyncWidgets();
        }
    }
    RefreshPreview();
}

void CUserDefinedConvolutionDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"UserDefinedConvolution");
    parser.AddStringParam(u"Filter", FormatConvolutionKernelText(m_kernel));
    parser.Write(text);
}

BOOL CUserDefinedConvolutionDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"UserDefinedConvolution");
    // A fixed preset, independent of the kernel on the page. Its text must stay in the form
    // ParseConvolutionKernelText accepts: the name, the size 3, nine coefficients and two closing
    // numbers.
    parser.AddStringParam(u"Filter", u"Sobel North 3x3,3,-1,-2,-1,0,0,0,1,2,1,1,0");
    std::u16string text;
    parser.Write(text);
    orquil::pages::HandPreset(list, 26765, text);
    return TRUE;
}

void CUserDefinedConvolutionDlg::ResetToDefaults()
{
    m_selection = -1;
    // Has to come before Clear, whose ReadGrid would otherwise carry the old name and number over
    // into the empty kernel.
    m_kernel = ConvolutionKernel{};
    m_kernel.Size = 0;
    Clear();
    // Has to come after Clear, because ReadGrid has just set the label to "0x0"; after a reset it
    // is blank instead.
    m_sizeLabel = u" ";
    if (m_label)
        m_label->setText(QStringLiteral(" "));
    RefreshPreview();
}
