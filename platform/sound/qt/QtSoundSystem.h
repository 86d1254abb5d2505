#pragma once
// The sound system over Qt Multimedia, inside the media module, and the module's entry point for a
// program that links the module's code in (platform_sound_qt_linked).

#include "platform/sound/MediaLibrary.h"
#include "platform/sound/SoundSystem.h"

extern "C" orquil::media::IMediaLibrary* OrquilMediaLibrary();

namespace orquil::sound {

/// The module's one sound system, made at the first call.
ISoundSystem& QtSoundSystemInstance();

} // namespace orquil::sound
