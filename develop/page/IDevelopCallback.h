#pragma once
// How the develop tabs and groups reach the develop page: its settings, history and renders. The
// page is the only implementation; tests put in a recording one.

#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CDevelopGroup;
class CMultiMonitorColorManager;
class CSelectiveAdjustmentControlsDlg;
class CEditViewTool;
class IObserver;
struct RAWRenderSettings;

/// Which selective-adjustment masks: kind (2 brushes, 3 gradients, 4 radial gradients), category
/// (2 Tune, 3 Detail) and a third value, 3.
struct DevelopMaskKey {
    int kind = 2;
    int category = 2;
    int third = 3;
    bool operator==(const DevelopMaskKey&) const = default;
};

class IDevelopCallback {
public:
    /// History kinds of the develop page.
    enum HistoryKind : int {
        kControlChange = 1,
        kPresetApplied = 2,
        kResetToDefaults = 3,
        kRevert = 4,
        kPreviousImage = 5,
        kPasted = 6,
        kReplaceCurrent = 7,
        kNamedStep = 8,
    };

    virtual ~IDevelopCallback() = default;
    /// The current settings with every tab's controls written in.
    virtual void GetDevelopSettings(CDevelopParams& out) = 0;
    /// Takes the masked groups (all without a mask) and loads them into the tabs.
    virtual int SetDevelopSettings(const CDevelopParams& in, const DevelopGroupMask* mask) = 0;
    /// 0 an ordinary change, 1 handled even when nothing changed, -1 an idle proof instead of a preview.
    virtual void OnSettingsChanged(int reason) = 0;
    virtual void OnSettingsChangedWithHistory(const std::u16string& text, int reason) = 0;
    virtual BOOL IsRawImage() = 0;
    virtual BOOL IsGrayscaleImage() = 0;
    virtual void GetInitialSettings(CDevelopParams& out) = 0;
    virtual void ShowScreenMessage(const std::u16string& text, double seconds) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void AddHistoryEntry(int kind, const std::u16string& text) = 0;
    virtual BOOL IsAtDefaults(const DevelopGroupMask* mask, BOOL ignoreActive) = 0;
    virtual BOOL GetAutoCollapse() = 0;
    /// The picture as the session holds it, before any develop step; null without one.
    virtual CDIBPtr GetOriginalImage() { return CDIBPtr(); }
    /// The preview the page last rendered: its develop source through the develop processor, in
    /// output colour; null before one or after the picture went.
    virtual CDIBPtr GetDevelopedPreview() { return CDIBPtr(); }
    /// The undeveloped picture's size (a RAW picture's mosaic); 0 x 0 without a picture.
    virtual SIZE GetFullImageSize() { return SIZE{}; }
    /// The developed picture's size with the current settings.
    virtual SIZE GetDevelopedImageSize() { return SIZE{}; }
    /// The developed picture's size with the current settings but no crop: what a crop is cut from.
    virtual SIZE GetUncroppedImageSize() { return SIZE{}; }
    /// The outline of the uncropped developed picture under these settings (lens distortion,
    /// straightening, perspective and the turns), its centre and bounding size; the point count,
    /// 0 without a picture.
    virtual int ComputeGeometryOutline(const CDevelopParams& settings, std::vector<POINT>& points, POINT& centre,
                                       SIZE& size)
    {
        (void)settings, (void)points, (void)centre, (void)size;
        return 0;
    }
    /// A RAW picture's turn still to apply (degrees) and mirroring; 0 and 0 for other pictures.
    virtual void GetRawOrientation(int& angle, int& mirror) { angle = mirror = 0; }
    /// The edit view's tool: a new one of the kind (null when there is none), the current one, none.
    virtual CEditViewTool* SetViewTool(int) { return nullptr; }
    virtual CEditViewTool* GetViewTool() { return nullptr; }
    virtual void ClearViewTool() {}
    /// Renders the Detail tab's preview region again.
    virtual void UpdateDetailPreview() {}
    /// The tab shown puts its own view tool back (after a passing one, such as straightening).
    virtual void ReactivateTab() {}
    /// Whether the previous picture's settings are stored.
    virtual bool HasPreviousSettings() { return false; }
    /// The previous picture's settings of the mask's groups (red eye never); FALSE without them.
    virtual BOOL ApplyPreviousSettings(const DevelopGroupMask& mask) { (void)mask; return FALSE; }
    /// A group is about to put its targeted adjustment on the view: the others end theirs.
    virtual void StartingTargetedAdjustment(const void* group) { (void)group; }
    virtual void SetAutoCollapse(BOOL on, BOOL apply) = 0;
    /// A RAW picture's description from its decoder (the camera's colour matrices among it); null
    /// before the RAW data arrived and for other pictures.
    virtual const RAWRenderSettings* GetRAWRenderSettings() { return nullptr; }
    /// The shot's four white-balance multipliers of a RAW picture (green 1); FALSE without them.
    virtual BOOL GetRawCameraValues(double out[4]) const { (void)out; return FALSE; }
    /// The camera multipliers (green 1) that make a RAW picture's bright, nearly grey pixels grey;
    /// FALSE without the picture's mosaic or when it shows no such pixel.
    virtual BOOL EstimateRawNeutral(double multipliers[3]) { (void)multipliers; return FALSE; }
    /// The camera multipliers (green 1) that make a RAW picture's sites about a point grey, the point
    /// as fractions of the undeveloped picture; FALSE without the mosaic, or where a colour is at
    /// black.
    virtual BOOL SampleRawNeutral(double fx, double fy, double multipliers[3])
    {
        (void)fx, (void)fy, (void)multipliers;
        return FALSE;
    }
    /// The white-balance preset (1-7, 9 when unknown) the camera's own setting stands for; FALSE
    /// when the page cannot ask the frame.
    virtual BOOL GetShotWhiteBalance(int* preset) { (void)preset; return FALSE; }
    /// The retouch brush of the Repair tab: on in mode 11 (heal) or 10 (clone) for the group, whose
    /// observer hears the brush; off with mode 12. Without a brush host nothing happens.
    virtual void SetRepairBrushTool(BOOL on, int mode, CDevelopGroup* owner, IObserver* observer)
    {
        (void)on, (void)mode, (void)owner, (void)observer;
    }
    /// The session's clone and heal strokes into the settings, and back from them.
    virtual void WriteRepairSettings(CDevelopParams& out) { (void)out; }
    virtual void LoadRepairSettings(const CDevelopParams& in) { (void)in; }
    /// Mask editing of one kind on or off, with the kind's tool controls; the session's mask store
    /// answers it.
    virtual void SetActiveMask(const DevelopMaskKey& key, BOOL on, CSelectiveAdjustmentControlsDlg* tool)
    {
        (void)key, (void)on, (void)tool;
    }
    /// The session's masks of the key into the settings' entries; the drop of a kind's masks.
    virtual void WriteMaskEntries(CDevelopParams& out, const DevelopMaskKey& key) { (void)out, (void)key; }
    virtual void InvalidateMask(const DevelopMaskKey& key) { (void)key; }
    /// The local light levels (first brightening, second darkening; 0-255) of the last render's
    /// lighting maps at a point of the shown picture in fractions; FALSE before a render made them.
    virtual BOOL SampleToneEQMaps(double x, double y, int& first, int& second)
    {
        (void)x, (void)y, (void)first, (void)second;
        return FALSE;
    }
    /// The tone curves a RAW picture's decoder described, the camera curves; null for other
    /// pictures and before they arrived.
    virtual const DevelopCurveGroup* GetCameraToneCurves() { return nullptr; }
    /// The colour managers the edit view shows the page's pictures through (per monitor); null
    /// without monitor colour management.
    virtual std::shared_ptr<CMultiMonitorColorManager> GetDisplayColorManager() { return {}; }
    /// Whether the session has a source for previews (gradients need one).
    virtual BOOL HasSourceForPreview() { return TRUE; }
};
