/*
 * Keeps up to two colour transforms, one per engine, and runs 24-bit rows through the one the
 * options select. Setters only record a value, and some mark the state stale; the work waits for
 * Translate, which calls UpdateTransform before it converts. UpdateTransform asks the virtual
 * getters for profiles, intent and proofing, compares them with the m_last fields and rebuilds
 * only on a difference. The preview and print managers change the outcome solely by overriding
 * those getters. m_lock guards the transforms and the remembered inputs, while the options are
 * read through WithOptions.
 */
#include "core/CColorManager.h"

#include "core/ColorProfiles.h"

#include <lcms2.h>

#include <array>

namespace {

constexpr int kRelativeColorimetric = INTENT_RELATIVE_COLORIMETRIC;

// The alarm codes are global to Little CMS, so each manager built sets the same colour again for
// the whole process. The array has cmsMAXCHANNELS entries because the library reads that many;
// 0x8000 of 0xFFFF is about half in each channel, a mid grey in RGB.
void SetGamutAlarm()
{
    std::array<cmsUInt16Number, cmsMAXCHANNELS> alarm;
    alarm.fill(0x8000);
    cmsSetAlarmCodes(alarm.data());
}

} // namespace

CColorManager::CColorManager(ColorOptionsRef options, const CString& deviceName)
    : m_options(std::move(options)), m_deviceName(deviceName)
{
    SetGamutAlarm();
}

CColorManager::~CColorManager()
{
    // Both handles may be set, since switching engines leaves the other engine's transform in
    // place.
    std::lock_guard lock(m_lock);
    if (m_lcmsTransform)
        cmsDeleteTransform(m_lcmsTransform);
    if (m_icmTransform)
        DeleteColorTransform(m_icmTransform);
}

int CColorManager::IsEnabled()
{
    return WithOptions([](IColorManagementOptions* o) { return o->IsEnabled(); }, 0);
}

CString CColorManager::GetMonitorProfile()
{
    // An empty device name, or a display without a profile, falls back to the sRGB profile.
    if (!m_deviceName.IsEmpty()) {
        CString profile = GetDeviceColorProfile(m_deviceName);
        if (!profile.IsEmpty())
            return profile;
    }
    return FindColorProfilePath(kSRGBProfileName);
}

CString CColorManager::GetDefaultSourceProfile()
{
    std::lock_guard lock(m_lock);
    return m_defaultSourceProfile;
}

CString CColorManager::GetProofProfile()
{
    // Without options IsSoftProofing gives 0 here, so this path is compared in UpdateTransform but
    // not opened as a proof.
    if (!HasOptions())
        return GetDefaultSourceProfile();
    return WithOptions([](IColorManagementOptions* o) { return o->GetProofProfile(); }, CString());
}

int CColorManager::GetRenderingIntent()
{
    return WithOptions([](IColorManagementOptions* o) { return o->GetProofIntent(); }, 0);
}

int CColorManager::IsSoftProofing()
{
    return WithOptions([](IColorManagementOptions* o) { return o->IsProof(); }, 0);
}

int CColorManager::IsGamutWarning()
{
    return 0;
}

CString CColorManager::GetSourceProfile()
{
    CString picture;
    {
        // The picture's own profile, handed over by its holder, wins over the input profile:
        // that one only stands for pictures that carry none.
        std::lock_guard lock(m_lock);
        if (!m_sourceOverride.IsEmpty())
            return m_sourceOverride;
        if (!HasOptions())
            return m_defaultSourceProfile;
        // Copied so that the lock is released before the profile is opened and the options are
        // read.
        picture = m_defaultSourceProfile;
    }
    if (!picture.IsEmpty()) {
        // A profile the engine cannot use (a broken embedded one) counts as none.
        if (HPROFILE usable = OpenValidColorProfile(picture)) {
            CloseColorProfile(usable);
            return picture;
        }
    }
    return WithOptions([](IColorManagementOptions* o) { return o->GetInputProfile(); }, CString());
}

int CColorManager::GetEngine()
{
    return WithOptions([](IColorManagementOptions* o) { return o->GetEngine(); }, 0);
}

int CColorManager::IsPreviewEnabled()
{
    return WithOptions([](IColorManagementOptions* o) { return o->IsPreviewActive(); }, 0);
}

int CColorManager::SetSourceProfile(const CString& path, int pixelFormat)
{
    std::lock_guard lock(m_lock);
    m_defaultSourceProfile = path;
    // Only the Little CMS branch depends on the layout; the system engine converts BGR triplets
    // whatever is set here.
    m_pixelFormat = pixelFormat;
    m_stale.store(1);
    return 1;
}

int CColorManager::SetPixelFormat(int pixelFormat)
{
    std::lock_guard lock(m_lock);
    m_pixelFormat = pixelFormat;
    m_stale.store(1);
    return 1;
}

void CColorManager::SetSourceProfileOverride(const CString& path)
{
    std::lock_guard lock(m_lock);
    m_sourceOverride = path;
}

int CColorManager::UpdateTransform()
{
    if (!m_stale.load())
        return 0;
    // All inputs are gathered before this method takes m_lock, so it does not wait for the options
    // while it holds the transforms.
    const CString source = GetSourceProfile();
    const CString target = GetMonitorProfile();
    const CString proof = GetProofProfile();
    const int intent = GetRenderingIntent();
    const int engine = GetEngine();
    const int proofing = IsSoftProofing();
    const int gamutWarning = IsGamutWarning();

    std::lock_guard lock(m_lock);
    // A different path still counts as unchanged when IsSameColorProfile matches the two; target
    // and proof are compared by path alone. m_built keeps the initial empty and zero m_last fields
    // from passing for a finished build.
    const bool sourceUnchanged = source == m_lastSource || IsSameColorProfile(source, m_lastSource);
    const bool sameInputs = sourceUnchanged && target == m_lastTarget && proof == m_lastProof &&
                            proofing == m_lastProofing && m_built == 1 && intent == m_lastIntent;
    int flags = 0;
    if (engine == kColorEngineSystem) {
        flags = kColorFlagsSystemEngine;
        // The engine test matters after a Little CMS build: the m_last fields then describe that
        // transform, not m_icmTransform.
        if (!(sameInputs && m_lastFlags == kColorFlagsSystemEngine && engine == m_lastEngine)) {
            if (m_icmTransform)
                DeleteColorTransform(m_icmTransform);
            m_icmTransform = nullptr;
            HPROFILE sourceProfile = OpenValidColorProfile(source);
            HPROFILE proofProfile = proofing ? OpenValidColorProfile(proof) : nullptr;
            HPROFILE targetProfile = OpenValidColorProfile(target);
            // When proofing is on but the proof profile cannot be opened, no transform is made,
            // rather than an unproofed one; Translate then returns 0.
            if (sourceProfile && targetProfile && (!proofing || proofProfile)) {
                if (proofing) {
                    const HPROFILE chain[] = {sourceProfile, proofProfile, targetProfile};
                    // The chosen intent applies up to the proof profile, and the step to the
                    // display is relative colorimetric. Without proofing the chosen intent is not
                    // used at all.
                    const DWORD intents[] = {static_cast<DWORD>(intent), static_cast<DWORD>(intent),
                                             static_cast<DWORD>(kRelativeColorimetric)};
                    m_icmTransform = CreateMultiProfileTransform(chain, 3, intents, 3, NORMAL_MODE, INDEX_DONT_CARE);
                } else {
                    const HPROFILE chain[] = {sourceProfile, targetProfile};
                    const DWORD intents[] = {static_cast<DWORD>(kRelativeColorimetric)};
                    m_icmTransform = CreateMultiProfileTransform(chain, 2, intents, 1, NORMAL_MODE, INDEX_DONT_CARE);
                }
            }
            // A finished transform no longer needs its profiles, so they are closed on success and
            // failure alike.
            for (HPROFILE profile : {sourceProfile, proofProfile, targetProfile}) {
                if (profile)
                    CloseColorProfile(profile);
            }
            m_buildCount.fetch_add(1);
        }
    } else {
        // Little CMS ignores the proof profile unless a proofing flag is set. With the gamut
        // warning on, flags become 0x4000 | 0x1000 = 0x5000, so toggling the warning forces a
        // rebuild.
        if (proofing)
            flags = kColorFlagSoftProofing | (gamutWarning ? kColorFlagGamutCheck : 0);
        // After a system-engine build, equal inputs say nothing about m_lcmsTransform, hence the
        // test of m_lastEngine.
        if (!(sameInputs && flags == m_lastFlags && m_pixelFormat == m_lastPixelFormat &&
              m_lastEngine != kColorEngineSystem)) {
            if (m_lcmsTransform)
                cmsDeleteTransform(m_lcmsTransform);
            m_lcmsTransform = nullptr;
            cmsHPROFILE sourceProfile =
                source.IsEmpty() ? nullptr : cmsOpenProfileFromFile(source.ToUtf8().c_str(), "r");
            cmsHPROFILE targetProfile =
                target.IsEmpty() ? nullptr : cmsOpenProfileFromFile(target.ToUtf8().c_str(), "r");
            cmsHPROFILE proofProfile =
                proofing && !proof.IsEmpty() ? cmsOpenProfileFromFile(proof.ToUtf8().c_str(), "r") : nullptr;
            // Input and output share one layout, which lets a row be converted onto itself.
            const auto format = static_cast<cmsUInt32Number>(m_pixelFormat);
            if (sourceProfile && targetProfile) {
                if (proofing) {
                    if (proofProfile)
                        m_lcmsTransform =
                            cmsCreateProofingTransform(sourceProfile, format, targetProfile, format, proofProfile,
                                                       static_cast<cmsUInt32Number>(intent), kRelativeColorimetric,
                                                       static_cast<cmsUInt32Number>(flags));
                } else {
                    m_lcmsTransform = cmsCreateTransform(sourceProfile, format, targetProfile, format,
                                                         kRelativeColorimetric, static_cast<cmsUInt32Number>(flags));
                }
            }
            for (cmsHPROFILE profile : {sourceProfile, targetProfile, proofProfile}) {
                if (profile)
                    cmsCloseProfile(profile);
            }
            m_buildCount.fetch_add(1);
        }
    }
    // Remembered even when the build gave no transform, so unusable profiles are not opened again
    // until an input changes.
    m_lastSource = source;
    m_lastTarget = target;
    m_lastProof = proof;
    m_built = 1;
    m_lastIntent = intent;
    m_lastFlags = flags;
    m_lastProofing = proofing;
    m_lastPixelFormat = m_pixelFormat;
    m_lastEngine = engine;
    m_stale.store(0);
    return 1;
}

int CColorManager::Translate(const BYTE* source, BYTE* target, int rowCount, int width, int stride)
{
    // IsEnabled is virtual, so a subclass can switch conversion off here, before a stale transform
    // is rebuilt.
    if (!source || !target || rowCount <= 0 || width <= 0 || !IsEnabled())
        return 0;
    if (m_stale.load())
        UpdateTransform();
    const bool system = GetEngine() == kColorEngineSystem;
    std::lock_guard lock(m_lock);
    if (system && m_icmTransform) {
        for (int row = 0; row < rowCount; ++row) {
            // Widened before multiplying so that large images do not overflow int. A bottom-up
            // image has a negative stride: row 2 at stride -12 starts at offset -24.
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(row) * stride;
            TranslateBitmapBits(m_icmTransform, source + offset, BM_RGBTRIPLETS, static_cast<DWORD>(width), 1, 0,
                                target + offset, BM_RGBTRIPLETS, 0);
        }
        return 1;
    }
    // The transform may have been built for another layout, such as 64-bit pixels, which would
    // read and write past 3-byte pixels; those cases return 0.
    if (!system && m_lcmsTransform && cmsGetTransformInputFormat(m_lcmsTransform) == TYPE_BGR_8) {
        for (int row = 0; row < rowCount; ++row) {
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(row) * stride;
            cmsDoTransform(m_lcmsTransform, source + offset, target + offset, static_cast<cmsUInt32Number>(width));
        }
        return 1;
    }
    return 0;
}

int CColorManager::TransformRows(const BYTE* sourceRows, BYTE* targetRows, int rowCount, int width, int stride)
{
    return Translate(sourceRows, targetRows, rowCount, width, stride);
}

int CColorManager::TransformRowsInPlace(BYTE* rows, int rowCount, int width, int stride)
{
    return Translate(rows, rows, rowCount, width, stride);
}

CPreviewColorManager::CPreviewColorManager(IColorManagementOptions* options, const CString& deviceName)
    : CColorManager(ColorOptionsRef(options), deviceName)
{
}

// Translate asks this override, so with previews off the rows stay untouched.
int CPreviewColorManager::IsEnabled()
{
    return WithOptions([](IColorManagementOptions* o) { return o->IsPreviewActive(); }, 0);
}

CPrintColorManager::CPrintColorManager(ColorOptionsRef options, IPrintColorManagementOptions* printOptions,
                                       const CString& deviceName)
    : CColorManager(std::move(options), deviceName), m_printOptions(printOptions)
{
}

CPrintColorManager::~CPrintColorManager()
{
    m_printHolder.Release();
}

CString CPrintColorManager::GetProofProfile()
{
    return m_printOptions ? m_printOptions->GetPrinterProfile() : GetDefaultSourceProfile();
}

int CPrintColorManager::GetRenderingIntent()
{
    return m_printOptions ? m_printOptions->GetIntent() : 0;
}

int CPrintColorManager::IsSoftProofing()
{
    // Null print options, UseExif22 or mode 1 each give 0 even with soft proofing enabled, and
    // UpdateTransform then builds the plain source-to-display transform.
    return m_printOptions && m_printOptions->IsSoftProofEnabled() && !m_printOptions->GetUseExif22() &&
                   m_printOptions->GetColorManagementMode() != 1
               ? 1
               : 0;
}

int CPrintColorManager::IsGamutWarning()
{
    // Has an effect only while soft proofing with Little CMS; the system engine's flags stay 2.
    return m_printOptions ? m_printOptions->IsGamutWarningEnabled() : 0;
}
