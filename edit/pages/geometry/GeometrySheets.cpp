#include "edit/pages/geometry/GeometrySheets.h"

#include "edit/pages/geometry/CropPage.h"
#include "edit/pages/geometry/ResizePage.h"
#include "edit/pages/geometry/RotatePages.h"

namespace {

template <class Page, class... Args> Page* Own(std::vector<std::unique_ptr<CTabFilterPage>>& owned, Args&&... args)
{
    auto page = std::make_unique<Page>(std::forward<Args>(args)...);
    Page* raw = page.get();
    owned.push_back(std::move(page));
    return raw;
}

} // namespace

CRotateDlg::CRotateDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"Rotate/Flip", pixelFormat)
{
    m_rotate = Own<CRotateAngleDlg>(m_owned);
    m_flip = Own<CFlipDlg>(m_owned);
    if (pageChoice == -1 || pageChoice == 76)
        AddPage(m_rotate);
    if (pageChoice == -1 || pageChoice == 77)
        AddPage(m_flip);
}

CCropDlgParent::CCropDlgParent(int pixelFormat, int formatCode) : CTabFilterSheet(u"Crop", pixelFormat)
{
    m_crop = Own<CCropDlg>(m_owned, formatCode);
    AddPage(m_crop);
}

CResizeDlgParent::CResizeDlgParent(int pixelFormat, int formatCode) : CTabFilterSheet(u"Resize", pixelFormat)
{
    m_resize = Own<CResizeDlg>(m_owned);
    if (formatCode != 0)
        m_resize->SetOutputFormat(formatCode);
    AddPage(m_resize);
}

namespace orquil::geometry {

bool IsGeometryPageChoice(int pageChoice)
{
    return pageChoice == 76 || pageChoice == 77;
}

std::unique_ptr<CTabFilterSheet> MakeGeometrySheet(const std::u16string& key, int pageChoice, int pixelFormat,
                                                   int formatCode)
{
    if (key == u"ROTATE")
        return std::make_unique<CRotateDlg>(pixelFormat, pageChoice);
    if (key == u"RESIZE")
        return std::make_unique<CResizeDlgParent>(pixelFormat, formatCode);
    if (key == u"CROP")
        return std::make_unique<CCropDlgParent>(pixelFormat, formatCode);
    return nullptr;
}

} // namespace orquil::geometry
