#pragma once
// The media backend the program's sound and video play through, chosen once per process before the
// first player is made: Qt Multimedia's FFmpeg one. The GStreamer one needs elements a plain system
// lacks and then fails inside Qt, and can deadlock inside a single source change, between its own
// seek and the streaming thread that links the new track. A choice made by the user stays. Each
// program makes it at the top of main, before any thread starts: setenv while another thread reads
// the environment can crash that thread.

#include <cstdlib>

namespace orquil {

inline void ChooseMediaBackend()
{
    ::setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
}

} // namespace orquil
