#pragma once
// Loops built once for each vector width and picked once by the processor when the program loads.
// The arithmetic is the same in each clone (the build keeps multiply and add apart), so every
// processor gives the same numbers.
// Under the thread sanitizer the loader would run the clones' resolver before the sanitizer is
// set up, and the program would fault before main: one plain build there.

#if defined(__SANITIZE_THREAD__)
#define ORQUIL_VECTOR_CLONES
#else
#define ORQUIL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
