#include "options/ColorMgtOptions.h"

#include "core/ColorProfiles.h"
#include "options/OptionValueTable.h"

#include <mutex>
#include <utility>

namespace {

/// The viewer's quick mode switch, 0 to 3.
constexpr const char16_t* kColorMgtMonitorMode = u"ColorMgt-Monitor Mode"; // REG_DWORD, 0

struct ColorSinkState {
    std::mutex lock;
    CColorMgtOptions::DataManagerSink sink = nullptr;
    const CColorMgtOptions* registered = nullptr;
};

/// What the data manager reads once the group it had is gone, until another group loads: the
/// defaults, never stored. Lives as long as the process, so a copied holder can never outlive it.
class CDefaultColorOptions final : public IColorManagementOptions {
public:
    void Load() override {}
    void Save() override {}
    void SetDefaults() override {}
    void SetInputProfile(const CString&) override {}
    void SetProofProfile(const CString&) override {}
    void SetEngine(int) override {}
    void SetProofIntent(int) override {}
    void SetEnabled(int) override {}
    void SetProof(int) override {}
    void SetPreviewEnabled(int) override {}
    // Looked up at each read: the colour folders may gain the profile later.
    CString GetInputProfile() const override { return CColorMgtOptions::DefaultProfilePath(); }
    CString GetProofProfile() const override { return CColorMgtOptions::DefaultProfilePath(); }
    int GetEngine() const override { return 0; }
    int GetProofIntent() const override { return 1; }
    int IsEnabled() const override { return 1; }
    int IsProof() const override { return 0; }
    int IsPreviewActive() const override { return 1; }
    int IsPreviewEnabled() const override { return 1; }
};

LockedSharedRef<IColorManagementOptions> DefaultColorOptionsRef()
{
    return LockedSharedRef<IColorManagementOptions>(new CDefaultColorOptions);
}

ColorSinkState& ColorSink()
{
    static ColorSinkState state;
    return state;
}

} // namespace

CColorMgtOptions::CColorMgtOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    m_holder.Reset(this);
    Load();
}

CColorMgtOptions::~CColorMgtOptions()
{
    Save();
    // The data manager must never read a freed group: it gets an empty reference, and any
    // reader still holding a copy of the holder gets null from then on.
    Unregister();
    m_holder.DetachObject();
}

void CColorMgtOptions::SetDataManagerSink(DataManagerSink sink)
{
    std::lock_guard lock(ColorSink().lock);
    ColorSink().sink = sink;
}

const CColorMgtOptions* CColorMgtOptions::GetRegisteredGroup()
{
    std::lock_guard lock(ColorSink().lock);
    return ColorSink().registered;
}

CString CColorMgtOptions::DefaultProfilePath()
{
    return FindColorProfilePath(CString(kSRGBProfileName));
}

void CColorMgtOptions::Register()
{
    std::lock_guard lock(ColorSink().lock);
    ColorSink().registered = this;
    if (ColorSink().sink)
        ColorSink().sink(LockedSharedRef<IColorManagementOptions>(m_holder));
}

void CColorMgtOptions::Unregister()
{
    std::lock_guard lock(ColorSink().lock);
    if (ColorSink().registered != this)
        return;
    ColorSink().registered = nullptr;
    if (ColorSink().sink) {
        // Borrowed holder: the defaults object is freed by nobody, so any copy stays valid.
        static auto* const defaults = new LockedSharedRef<IColorManagementOptions>(DefaultColorOptionsRef());
        ColorSink().sink(*defaults);
    }
}

void CColorMgtOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    const std::u16string sRGB = DefaultProfilePath().Str();
    m_enabled = settings.ReadInt(kColorMgtEnabled, 1);
    m_proof = settings.ReadInt(kColorMgtProof, 0);
    m_previewEnabled = settings.ReadInt(kColorMgtEnabledPreview, 1);
    m_engine = settings.ReadInt(kColorMgtEngine, 0);
    m_inputProfile = CString(orquil::options::ReadText(settings, kColorMgtInputProfile, sRGB));
    m_proofProfile = CString(orquil::options::ReadText(settings, kColorMgtProofProfile, sRGB));
    m_proofIntent = settings.ReadInt(kColorMgtProofIntent, 1);
    SetMonitorMode(settings.ReadInt(kColorMgtMonitorMode, 0));
    settings.Close();
    Register();
}

void CColorMgtOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    settings.WriteInt(kColorMgtEnabled, m_enabled);
    settings.WriteInt(kColorMgtEnabledPreview, m_previewEnabled);
    settings.WriteInt(kColorMgtProof, m_proof);
    orquil::options::WriteText(settings, kColorMgtInputProfile, m_inputProfile.Str());
    orquil::options::WriteText(settings, kColorMgtProofProfile, m_proofProfile.Str());
    settings.WriteInt(kColorMgtProofIntent, m_proofIntent);
    settings.WriteInt(kColorMgtEngine, m_engine);
    settings.WriteInt(kColorMgtMonitorMode, m_monitorMode);
}

void CColorMgtOptions::SetDefaults()
{
    const CString sRGB = DefaultProfilePath();
    m_inputProfile = sRGB;
    m_proofProfile = sRGB;
    m_enabled = 1;
    m_proof = 0;
    m_previewEnabled = 1;
    m_proofIntent = 1;
    m_engine = 0;
    m_monitorMode = 0;
    // Unlike the other groups, a reset to defaults is stored at once.
    Save();
}

void ApplyColorManagementOptions(const LockedSharedRef<CColorMgtOptions>& options)
{
    const CColorMgtOptions* group = nullptr;
    {
        auto guard = options.GetGuard();
        group = guard.Lock();
    }
    if (!group)
        return;
    std::lock_guard lock(ColorSink().lock);
    ColorSink().registered = group;
    if (ColorSink().sink)
        ColorSink().sink(LockedSharedRef<IColorManagementOptions>(options));
}
