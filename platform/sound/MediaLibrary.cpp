// The program's side of Qt Multimedia: the media module opened on the first call (MediaLibrary.h),
// and the process's sound system, which is the module's once it opens.

#include "platform/sound/MediaLibrary.h"

#include "platform/base/ProgramModule.h"

#include <atomic>
#include <utility>

namespace orquil::media {

namespace {

orquil::ProgramModule<IMediaLibrary>& Module()
{
    static orquil::ProgramModule<IMediaLibrary> module(kMediaLibraryModuleName, kMediaLibraryEntryName);
    return module;
}

std::atomic<IMediaLibrary*> g_linked{nullptr};

} // namespace

IMediaLibrary* OpenMediaLibrary(std::u16string& error)
{
    if (IMediaLibrary* linked = g_linked.load())
        return linked;
    return Module().Open(error);
}

IMediaLibrary* OpenMediaLibrary()
{
    std::u16string error;
    return OpenMediaLibrary(error);
}

std::u16string MediaLibraryError()
{
    return Module().LastError();
}

void SetMediaLibraryModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

void SetLinkedMediaLibrary(IMediaLibrary* library)
{
    g_linked.store(library);
}

} // namespace orquil::media

namespace orquil::sound {

namespace {

/// Without the media module: no device, so the editor refuses to open and nothing is created.
class NoSoundSystem final : public ISoundSystem {
public:
    bool HasPlaybackDevice() override { return false; }
    std::vector<CaptureDeviceInfo> EnumerateCaptureDevices() override { return {}; }
    bool SupportsCaptureFormat(const CaptureDeviceId&, const WaveFormat&) override { return false; }
    HRESULT CreatePlaybackBuffer(const WaveFormat&, std::uint32_t, std::unique_ptr<IPlaybackBuffer>&) override
    {
        return DSERR_NODRIVER;
    }
    HRESULT CreateCaptureBuffer(const CaptureDeviceId&, const WaveFormat&, std::uint32_t,
                                std::unique_ptr<ICaptureBuffer>&) override
    {
        return DSERR_NODRIVER;
    }
    void SetNotificationHandler(std::function<void()>) override {}
};

std::atomic<ISoundSystem*> g_installed{nullptr};

} // namespace

ISoundSystem& GetSoundSystem()
{
    if (ISoundSystem* installed = g_installed.load())
        return *installed;
    if (media::IMediaLibrary* library = media::OpenMediaLibrary())
        return library->SoundSystem();
    static NoSoundSystem none;
    return none;
}

ISoundSystem* SetSoundSystem(ISoundSystem* system)
{
    return g_installed.exchange(system);
}

} // namespace orquil::sound
