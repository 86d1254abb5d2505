#pragma once
// The user-defined convolution page: a kernel of up to 7 x 7 integer coefficients typed into a
// grid, with divisor and offset, or started from one of the 33 named kernels.

#include "edit/pages/CTabFilterPage.h"
#include "imaging/params/ConvolutionKernel.h"

#include <QPointer>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace orquil::effects {
/// The 33 named kernels in the list's order (kernel numbers).
inline constexpr std::array<int, 33> kUserKernelList{0,  1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 22, 23, 25, 26, 27,
                                                     29, 30, 31, 8,  9,  10, 11, 12, 20, 21, 13, 14, 15, 24, 28, 32};
/// The kernel of a 7 x 7 grid of cells (row by row): the smallest centred block holding every
/// non-zero cell; size 0 when all are 0.
ConvolutionKernel KernelFromGrid(const std::array<int, 49>& cells, int divisor, int offset);
/// The grid a kernel fills: its block centred, the rest 0.
std::array<int, 49> GridFromKernel(const ConvolutionKernel& kernel);
} // namespace orquil::effects

class CUserDefinedConvolutionDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26034;
    static constexpr int kListId = 26481;
    static constexpr int kFirstCellId = 26513;
    static constexpr int kDivisorId = 26501;
    static constexpr int kOffsetId = 26502;
    static constexpr int kClearId = 26503;

    explicit CUserDefinedConvolutionDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12922; }
    int GetPageKind() const override { return 65; }

    const ConvolutionKernel& GetKernel() const { return m_kernel; }
    const std::array<int, 49>& GetGrid() const { return m_cells; }
    /// Cell (row, column) as typed; the kernel follows.
    void SetCell(int row, int column, int value);
    void SetDivisor(int divisor);
    void SetOffset(int offset);
    /// Chooses a named kernel by list position (-1 none).
    void ChooseKernel(int position);
    int GetSelection() const { return m_selection; }
    void Clear();
    std::u16string GetSizeLabel() const { return m_sizeLabel; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void ReadGrid();
    void FillGrid();
    void SyncWidgets();

    ConvolutionKernel m_kernel;
    std::array<int, 49> m_cells{};
    int m_divisor = 1;
    int m_offset = 0;
    int m_selection = -1;
    int m_loading = 0;
    std::u16string m_sizeLabel = u"0x0";
    QPointer<QComboBox> m_list;
    std::array<QPointer<QLineEdit>, 49> m_cellEdits;
    QPointer<QLineEdit> m_divisorEdit;
    QPointer<QLineEdit> m_offsetEdit;
    QPointer<QLabel> m_label;
};
