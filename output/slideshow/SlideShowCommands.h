#pragma once
// The slideshows as the Manage frame's commands reach them: installed once at start-up.

namespace orquil::slideshow {

/// Gives the Manage frames' slideshow commands their engine test and their show.
void InstallSlideShowCommands();

} // namespace orquil::slideshow
