#pragma once
// The tool sheets of the geometry keys: rotate (rotate and flip pages), crop and resize.

#include "edit/pages/CTabFilterSheet.h"

#include <memory>
#include <string>

class CRotateAngleDlg;
class CFlipDlg;
class CCropDlg;
class CResizeDlg;
class CRedeyeDlg;
class CVignetteDlg;
class CBorderDlg;
class CWatermarkDlg;
class CBubbleTextDlg;

class CRotateDlg : public CTabFilterSheet {
public:
    /// pageChoice -1 for both pages, 76 the rotate page, 77 the flip page.
    CRotateDlg(int pixelFormat, int pageChoice);
    CRotateAngleDlg* GetRotatePage() const { return m_rotate; }
    CFlipDlg* GetFlipPage() const { return m_flip; }

private:
    CRotateAngleDlg* m_rotate = nullptr;
    CFlipDlg* m_flip = nullptr;
};

class CCropDlgParent : public CTabFilterSheet {
public:
    CCropDlgParent(int pixelFormat, int formatCode);
    CCropDlg* GetCropPage() const { return m_crop; }

private:
    CCropDlg* m_crop = nullptr;
};

class CResizeDlgParent : public CTabFilterSheet {
public:
    CResizeDlgParent(int pixelFormat, int formatCode);
    CResizeDlg* GetResizePage() const { return m_resize; }

private:
    CResizeDlg* m_resize = nullptr;
};

class CRedEyeDlgParent : public CTabFilterSheet {
public:
    explicit CRedEyeDlgParent(int pixelFormat);
    CRedeyeDlg* GetRedEyePage() const { return m_redEye; }

private:
    CRedeyeDlg* m_redEye = nullptr;
};

/// The frames-and-borders sheet: pageChoice -1 both pages, 74 borders, 75 vignette.
class CFramesAndBordersDlgParent : public CTabFilterSheet {
public:
    CFramesAndBordersDlgParent(int pixelFormat, int pageChoice);
    CBorderDlg* GetBordersPage() const { return m_borders; }
    CVignetteDlg* GetVignettePage() const { return m_vignette; }

private:
    CBorderDlg* m_borders = nullptr;
    CVignetteDlg* m_vignette = nullptr;
};

class CWatermarkDlgParent : public CTabFilterSheet {
public:
    explicit CWatermarkDlgParent(int pixelFormat);
    CWatermarkDlg* GetWatermarkPage() const { return m_watermark; }

private:
    CWatermarkDlg* m_watermark = nullptr;
};

class CBubbleTextDlgParent : public CTabFilterSheet {
public:
    explicit CBubbleTextDlgParent(int pixelFormat);
    CBubbleTextDlg* GetTextPage() const { return m_text; }

private:
    CBubbleTextDlg* m_text = nullptr;
};

namespace orquil::geometry {
/// The geometry sheet of a tool key ("ROTATE", "CROP", "RESIZE"); null for other keys.
std::unique_ptr<CTabFilterSheet> MakeGeometrySheet(const std::u16string& key, int pageChoice, int pixelFormat,
                                                   int formatCode);
/// Registers the replay of the geometry pages' recorded operations ("Rotate", "Flip", "Crop",
/// "Resize"); safe to call more than once.
void RegisterGeometryReplay();
/// Whether a page choice of a tool command names a geometry page.
bool IsGeometryPageChoice(int pageChoice);
} // namespace orquil::geometry
