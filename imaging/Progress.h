#pragma once
// Progress callbacks of image operations: (user value, done, total); zero cancels.

using ImagingProgress = int (*)(void* user, int done, int total);
