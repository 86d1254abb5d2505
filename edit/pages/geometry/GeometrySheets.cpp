/*
 * Builds the tool sheets for the geometry keys and registers their pages for replay.
 * MakeGeometrySheet picks a sheet class by key; the sheet's constructor creates its pages through
 * Own, which stores them in the sheet's m_owned list, and then hands the wanted ones to AddPage. A
 * sheet keeps plain pointers to its pages for its getters, so those pointers are good no longer
 * than m_owned holds the pages. RegisterGeometryReplay works apart from the sheets and maps page
 * class names to makers.
 */
#include "edit/pages/geometry/GeometrySheets.h"

#include "edit/operations/EditingOperations.h"
#include "edit/pages/geometry/BordersPage.h"
#include "edit/pages/geometry/CropPage.h"
#include "edit/pages/geometry/RedEyePage.h"
#include "edit/pages/geometry/ResizePage.h"
#include "edit/pages/geometry/RotatePages.h"
#include "edit/pages/geometry/TextBubblePage.h"
#include "edit/pages/geometry/VignettePage.h"
#include "edit/pages/geometry/WatermarkPage.h"

namespace {

// Moves ownership into the list and returns a plain pointer to the page. The pointer is taken
// before the move, as the unique_ptr is empty afterwards; growth of the vector moves the smart
// pointers, not the page, so the pointer stays good.
template <class Page, class... Args> Page* Own(std::vector<std::unique_ptr<CTabFilterPage>>& owned, Args&&... args)
{
    auto page = std::make_unique<Page>(std::forward<Args>(args)...);
    Page* raw = page.get();
    owned.push_back(std::move(page));
    return raw;
}

} // namespace

// Both pages are created whatever pageChoice is, so neither getter returns null; the choice
// decides just which pages are added. With 76 the flip page exists but is not added to the sheet,
// and a value other than -1, 76 or 77 adds none.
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
    // Code 0 means no format was given, and the page then keeps its own output format.
    if (formatCode != 0)
        m_resize->SetOutputFormat(formatCode);
    AddPage(m_resize);
}

CRedEyeDlgParent::CRedEyeDlgParent(int pixelFormat) : CTabFilterSheet(u"Red Eye", pixelFormat)
{
    m_redEye = Own<CRedeyeDlg>(m_owned);
    AddPage(m_redEye);
}

CFramesAndBordersDlgParent::CFramesAndBordersDlgParent(int pixelFormat, int pageChoice)
    : CTabFilterSheet(u"Frames and Borders", pixelFormat)
{
    m_borders = Own<CBorderDlg>(m_owned);
    m_vignette = Own<CVignetteDlg>(m_owned);
    if (pageChoice == -1 || pageChoice == 74)
        AddPage(m_borders);
    if (pageChoice == -1 || pageChoice == 75)
        AddPage(m_vignette);
}

CWatermarkDlgParent::CWatermarkDlgParent(int pixelFormat) : CTabFilterSheet(u"Watermark", pixelFormat)
{
    m_watermark = Own<CWatermarkDlg>(m_owned);
    AddPage(m_watermark);
}

CBubbleTextDlgParent::CBubbleTextDlgParent(int pixelFormat) : CTabFilterSheet(u"Add Text", pixelFormat)
{
    m_text = Own<CBubbleTextDlg>(m_owned);
    AddPage(m_text);
}

namespace orquil::geometry {

void RegisterGeometryReplay()
{
    RegisterFilterPageMaker(u"CRotateAngleDlg", PageReplayMaker<CRotateAngleDlg>(u"ROTATE"));
    RegisterFilterPageMaker(u"CFlipDlg", PageReplayMaker<CFlipDlg>(u"ROTATE"));
    RegisterFilterPageMaker(u"CCropDlg", PageReplayMaker<CCropDlg>(u"CROP"));
    RegisterFilterPageMaker(u"CResizeDlg", PageReplayMaker<CResizeDlg>(u"RESIZE"));
    RegisterFilterPageMaker(u"CVignetteDlg", PageReplayMaker<CVignetteDlg>(u"BORDERS"));
    RegisterFilterPageMaker(u"CBorderDlg", PageReplayMaker<CBorderDlg>(u"BORDERS"));
    RegisterFilterPageMaker(u"CWatermarkDlg", PageReplayMaker<CWatermarkDlg>(u"WATERMARK"));
    RegisterFilterPageMaker(u"CBubbleTextDlg", PageReplayMaker<CBubbleTextDlg>(u"BUBBLETEXT"));
}

bool IsGeometryPageChoice(int pageChoice)
{
    return pageChoice == 61 || pageChoice == 78 || pageChoice == 71 || pageChoice == 72 || pageChoice == 73 || pageChoice == 74 || pageChoice == 75 || pageChoice == 76 || pageChoice == 77;
}

// Keys match exactly, case included. pageChoice matters to ROTATE and BORDERS, formatCode to
// RESIZE and CROP; the other sheets ignore both.
std::unique_ptr<CTabFilterSheet> MakeGeometrySheet(const std::u16string& key, int pageChoice, int pixelFormat,
                                                   int formatCode)
{
    if (key == u"ROTATE")
        return std::make_unique<CRotateDlg>(pixelFormat, pageChoice);
    if (key == u"BUBBLETEXT")
        return std::make_unique<CBubbleTextDlgParent>(pixelFormat);
    if (key == u"WATERMARK")
        return std::make_unique<CWatermarkDlgParent>(pixelFormat);
    if (key == u"BORDERS")
        return std::make_unique<CFramesAndBordersDlgParent>(pixelFormat, pageChoice);
    if (key == u"REDEYE")
        return std::make_unique<CRedEyeDlgParent>(pixelFormat);
    if (key == u"RESIZE")
        return std::make_unique<CResizeDlgParent>(pixelFormat, formatCode);
    if (key == u"CROP")
        return std::make_unique<CCropDlgParent>(pixelFormat, formatCode);
    return nullptr;
}

} // namespace orquil::geometry
