#pragma once
// What the colour managers read from the colour-management option group and from the print
// dialog's colour settings. The option group itself (loading and saving its registry values)
// belongs to the options; these are the interfaces it and the print dialog implement.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

/// Registry value names of the colour-management option group (program key) and their defaults.
inline constexpr const char16_t* kColorMgtEnabled = u"ColorMgt-Enabled";                // REG_DWORD, 1
inline constexpr const char16_t* kColorMgtEnabledPreview = u"ColorMgt-EnabledPreview";  // REG_DWORD, 1
inline constexpr const char16_t* kColorMgtProof = u"ColorMgt-Proof";                    // REG_DWORD, 0
inline constexpr const char16_t* kColorMgtInputProfile = u"ColorMgt-InputProfile";      // REG_SZ, sRGB path
inline constexpr const char16_t* kColorMgtProofProfile = u"ColorMgt-ProofProfile";      // REG_SZ, sRGB path
inline constexpr const char16_t* kColorMgtProofIntent = u"ColorMgt-ProofIntent";        // REG_DWORD, 1
inline constexpr const char16_t* kColorMgtEngine = u"ColorMgt-Color Management Engine"; // REG_DWORD, 0

/// Engines of "ColorMgt-Color Management Engine". Both run on Little CMS here; the system engine
/// keeps its own transform calls (IcmTransform.h) so that the two stay separately cached.
inline constexpr int kColorEngineLittleCms = 0;
inline constexpr int kColorEngineSystem = 1;

/// The colour-management option group as the colour code sees it. Setters change the value
/// only; nothing is saved until Save.
class IColorManagementOptions {
public:
    virtual ~IColorManagementOptions() = default;
    virtual void Load() = 0;
    virtual void Save() = 0;
    virtual void SetDefaults() = 0;
    virtual void SetInputProfile(const CString& path) = 0;
    virtual void SetProofProfile(const CString& path) = 0;
    virtual void SetEngine(int engine) = 0;
    virtual void SetProofIntent(int intent) = 0;
    virtual void SetEnabled(int enabled) = 0;
    virtual void SetProof(int proof) = 0;
    virtual void SetPreviewEnabled(int enabled) = 0;
    virtual CString GetInputProfile() const = 0;
    virtual CString GetProofProfile() const = 0;
    virtual int GetEngine() const = 0;
    virtual int GetProofIntent() const = 0;
    virtual int IsEnabled() const = 0;
    virtual int IsProof() const = 0;
    /// TRUE only when colour management and its use for previews are both on.
    virtual int IsPreviewActive() const = 0;
    /// The preview flag alone (the colour managers ask IsPreviewActive).
    virtual int IsPreviewEnabled() const = 0;
};

/// The print dialog's colour settings, read by print colour managers without a lock.
class IPrintColorManagementOptions {
public:
    virtual ~IPrintColorManagementOptions() = default;
    virtual CString GetPrinterProfile() const = 0;
    virtual int GetIntent() const = 0;
    virtual int GetColorManagementMode() const = 0;
    virtual int GetUseExif22() const = 0;
    virtual int IsSoftProofEnabled() const = 0;
    virtual int IsGamutWarningEnabled() const = 0;
};
