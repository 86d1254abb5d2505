#pragma once
// Process-wide caches of outside libraries that LeakSanitizer takes for leaks: fontconfig's, the OpenCL
// runtime's compile state (pocl and its LLVM), D-Bus's connection state that Qt's X11 platform opens, and
// what the camera library's drivers (and the libraries they bring) keep from their start-up, which stays
// behind when the camera library unloads them again, what the scanner library and its backends keep
// (a reader thread cancelled mid-page leaves its frame buffer; only a backend that stays mapped is
// named), the sound server's client state (with its main-loop allocations) that the media player
// opens, and the
// options dictionary Qt's FFmpeg media plug-in hands each decoder it opens and never frees.
// That last one is named by the plug-in's module, which only a full stack reaches: FFmpeg's libraries
// keep no frame pointers, so the quick stack ends inside them, where our own FFmpeg calls (the
// slideshow sound module's) end too. The suites that play record full stacks for it (FULL_STACK_SUITES of
// orquil_add_test); run by hand, they need ASAN_OPTIONS=fast_unwind_on_malloc=0.
// Test programs give the list to LeakSanitizer themselves; copies of the program they start get it as
// a suppressions file.

namespace orquil::test {

inline constexpr char kOutsideLibraryCaches[] = "leak:libfontconfig.so\n"
                                                "leak:libpocl.so\n"
                                                "leak:libLLVM\n"
                                                "leak:libdbus-1.so\n"
                                                "leak:gp_port_info_list_load\n"
                                                "leak:gp_abilities_list_load\n"
                                                "leak:libsane.so\n"
                                                "leak:/sane/libsane-\n"
                                                "leak:libpulse.so\n"
                                                "leak:libglib-2.0.so\n"
                                                "leak:libffmpegmediaplugin.so\n";

} // namespace orquil::test
