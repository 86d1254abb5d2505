/*
 * Holds one process-wide developer callback in an atomic, null until installed, so callers must
 * check it.
 */
#include "imageio/PictureDeveloper.h"

#include <atomic>

namespace {

std::atomic<PictureDeveloper> g_developer{nullptr};

} // namespace

void SetPictureDeveloper(PictureDeveloper developer)
{
    g_developer.store(developer);
}

PictureDeveloper GetPictureDeveloper()
{
    return g_developer.load();
}
