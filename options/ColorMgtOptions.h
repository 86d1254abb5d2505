#pragma once
// The colour-management settings: an option group that is also the interface the colour code
// reads them through. Every Load hands the group to the data manager through the sink the
// application installs, with a holder that shares the option set's lock.

#include "core/ColorManagementOptions.h"
#include "core/LockedSharedRef.h"
#include "options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CColorMgtOptions : public IColorManagementOptions, public COptionsTemplate {
public:
    explicit CColorMgtOptions(std::u16string keyPath);
    ~CColorMgtOptions() override;

    /// Receives the group last loaded (the defaults, never stored, once that group is gone).
    using DataManagerSink = void (*)(LockedSharedRef<IColorManagementOptions> options);
    static void SetDataManagerSink(DataManagerSink sink);
    /// The group the data manager was last handed, or null (diagnostics and tests).
    static const CColorMgtOptions* GetRegisteredGroup();

    /// The one holder of this group: the option set hands it out and the data manager gets it
    /// converted, so page writes and resolver reads take the same lock.
    const LockedSharedRef<CColorMgtOptions>& GetSharedHolder() const { return m_holder; }

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    void SetInputProfile(const CString& path) override { m_inputProfile = path; }
    void SetProofProfile(const CString& path) override { m_proofProfile = path; }
    void SetEngine(int engine) override { m_engine = engine; }
    void SetProofIntent(int intent) override { m_proofIntent = intent; }
    void SetEnabled(int enabled) override { m_enabled = enabled; }
    void SetProof(int proof) override { m_proof = proof; }
    void SetPreviewEnabled(int enabled) override { m_previewEnabled = enabled; }
    CString GetInputProfile() const override { return m_inputProfile; }
    CString GetProofProfile() const override { return m_proofProfile; }
    int GetEngine() const override { return m_engine; }
    int GetProofIntent() const override { return m_proofIntent; }
    int IsEnabled() const override { return m_enabled; }
    int IsProof() const override { return m_proof; }
    int IsPreviewActive() const override { return m_enabled != 0 && m_previewEnabled != 0 ? 1 : 0; }
    int IsPreviewEnabled() const override { return m_previewEnabled; }
    /// The monitor colour-management mode the viewer's quick switches choose, 0 to 3.
    int GetMonitorMode() const { return m_monitorMode; }
    void SetMonitorMode(int mode) { m_monitorMode = mode >= 0 && mode <= 3 ? mode : 0; }

    /// The full path of the sRGB profile in the colour folders; empty when neither has it.
    static CString DefaultProfilePath();

private:
    void Register();
    void Unregister();

    CString m_inputProfile;
    CString m_proofProfile;
    std::int32_t m_proofIntent = 1;
    std::int32_t m_enabled = 1;
    std::int32_t m_proof = 0;
    std::int32_t m_previewEnabled = 1;
    std::int32_t m_engine = 0;
    std::int32_t m_monitorMode = 0;
    LockedSharedRef<CColorMgtOptions> m_holder;
};

/// Hands the group to the application's data manager when there is one (the page after a change).
void ApplyColorManagementOptions(const LockedSharedRef<CColorMgtOptions>& options);
