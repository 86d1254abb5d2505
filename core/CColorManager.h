#pragma once
// Colour management of one display: one cached transform from an image's source profile to the
// display's profile (optionally soft-proofed through a proof profile), rebuilt only when
// something it depends on has changed, applied to pixel buffers or runs of 24-bit rows.
// Any thread may use a manager; its lock guards the transforms.

#include "core/ColorManagementOptions.h"
#include "core/IcmTransform.h"
#include "core/LockedSharedRef.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CDIBPtr;

/// Little CMS pixel layouts the managers and the profile conversion use.
inline constexpr int kColorFormatBGR8 = 0x40419;   // 24-bit rows: blue, green, red
inline constexpr int kColorFormatBGRA8 = 0x44499;  // palette entries (RGBQUAD)
inline constexpr int kColorFormatRGBA16 = 0x4009A; // 64-bit pixels: red, green, blue, fourth word

/// Little CMS transform flags the display managers use.
inline constexpr int kColorFlagSoftProofing = 0x4000;
inline constexpr int kColorFlagGamutCheck = 0x1000;
/// The flags value remembered after building a system-engine transform.
inline constexpr int kColorFlagsSystemEngine = 2;

using ColorOptionsRef = LockedSharedRef<IColorManagementOptions>;

class CColorManager {
public:
    CColorManager(ColorOptionsRef options, const CString& deviceName);
    virtual ~CColorManager();
    CColorManager(const CColorManager&) = delete;
    CColorManager& operator=(const CColorManager&) = delete;

    virtual int IsEnabled();
    virtual CString GetMonitorProfile();
    virtual CString GetProofProfile();
    virtual int GetRenderingIntent();
    virtual int IsSoftProofing();
    virtual int IsGamutWarning();

    /// The override when set; else, without options, the default source profile; else the
    /// default source profile (the picture's own) when set and usable, the options' input
    /// profile otherwise.
    CString GetSourceProfile();
    int GetEngine();
    CString GetDeviceName() const { return m_deviceName; }
    int IsPreviewEnabled();

    /// Sets the default source profile (the picture's own; empty for one that carries none) and
    /// the Little CMS pixel layout; marks the transform stale.
    int SetSourceProfile(const CString& path, int pixelFormat);
    /// Sets the Little CMS pixel layout; marks the transform stale.
    int SetPixelFormat(int pixelFormat);
    /// Takes effect at the next rebuild; does not mark the transform stale itself.
    void SetSourceProfileOverride(const CString& path);
    /// Marks the transform stale, so the next use checks what it depends on.
    void Invalidate() { m_stale.store(1); }

    /// 0 when not stale; else rebuilds what changed and answers 1.
    int UpdateTransform();

    /// The converted image in result: the source itself when there is nothing to do, else the
    /// converted copy (or the source converted in place). Defined with the pixel buffers.
    void TransformDIB(CDIBPtr& result, const CDIBPtr& source, BOOL inPlace);

    /// Convert rowCount rows of width 24-bit pixels, stepping stride bytes (may be negative) per
    /// row; the target row lies at the same offset from targetRows as the source row from
    /// sourceRows. 1 when converted, 0 (rows untouched) otherwise.
    int TransformRows(const BYTE* sourceRows, BYTE* targetRows, int rowCount, int width, int stride);
    int TransformRowsInPlace(BYTE* rows, int rowCount, int width, int stride);

    /// Number of transforms built so far (a rebuild that keeps the transform does not count).
    int GetBuildCount() const { return m_buildCount.load(); }

protected:
    /// The options, read under their lock.
    template <class F> auto WithOptions(F&& read, decltype(read(nullptr)) fallback)
    {
        auto guard = m_options.GetGuard();
        IColorManagementOptions* options = guard.Lock();
        return options ? read(options) : fallback;
    }
    bool HasOptions() const { return !m_options.IsNull(); }
    CString GetDefaultSourceProfile();

private:
    int Translate(const BYTE* source, BYTE* target, int rowCount, int width, int stride);

    ColorOptionsRef m_options;
    CString m_defaultSourceProfile;
    CString m_sourceOverride;
    void* m_lcmsTransform = nullptr;
    HTRANSFORM m_icmTransform = nullptr;
    CString m_lastSource;
    CString m_lastTarget;
    CString m_lastProof;
    int m_built = 0;
    int m_lastIntent = 0;
    int m_lastFlags = 0;
    int m_lastProofing = 0;
    int m_lastPixelFormat = 0;
    int m_lastEngine = 0;
    std::recursive_mutex m_lock;
    CString m_deviceName;
    int m_pixelFormat = kColorFormatBGR8;
    std::atomic<int> m_stale{1};
    std::atomic<int> m_buildCount{0};
};

/// Enabled only while colour management of previews is on.
class CPreviewColorManager : public CColorManager {
public:
    /// The options object is borrowed: its owner keeps it alive while the manager lives.
    CPreviewColorManager(IColorManagementOptions* options, const CString& deviceName);
    int IsEnabled() override;
};

/// Soft-proofs a print on screen through the printer's profile.
class CPrintColorManager : public CColorManager {
public:
    /// The print options are borrowed and read without a lock.
    CPrintColorManager(ColorOptionsRef options, IPrintColorManagementOptions* printOptions, const CString& deviceName);
    ~CPrintColorManager() override;

    CString GetProofProfile() override;
    int GetRenderingIntent() override;
    int IsSoftProofing() override;
    int IsGamutWarning() override;

private:
    ColorOptionsRef m_printHolder;
    IPrintColorManagementOptions* m_printOptions;
};
