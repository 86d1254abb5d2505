#pragma once
// Loading plug-in libraries: ELF shared objects opened with dlopen (RTLD_NOW | RTLD_LOCAL), so
// every entry is bound at once and one library's names never leak into another's. Freeing a
// library ends its use, but its code stays mapped until the program ends (RTLD_NODELETE): objects
// it made may outlive the unload. A library opened only to be asked what it serves has made
// nothing yet, so it may leave the memory when freed, unless it is opened for use meanwhile.

#include <cstdint>
#include <string>

using PlugInModule = void*;

enum class PlugInMapping { kStaysMapped, kMayUnmap };

/// The loaded library, or null (the reason in LastPlugInLoadError).
PlugInModule LoadPlugInLibrary(const std::u16string& path, PlugInMapping mapping = PlugInMapping::kStaysMapped);
void FreePlugInLibrary(PlugInModule module);
/// One more reference to a library that is loaded now (no load, no static constructors: null
/// when it is not loaded), freed with FreePlugInLibrary.
PlugInModule HoldLoadedPlugInLibrary(const std::u16string& path);
/// Makes a library loaded now stay mapped until the program ends, as one opened kStaysMapped
/// does (no load); false when it is not loaded.
bool KeepPlugInLibraryMapped(const std::u16string& path);
/// The address of an exported name, or null.
void* GetPlugInEntry(PlugInModule module, const char* name);
/// The loader's text for the last failed load of this thread.
std::u16string LastPlugInLoadError();
/// How many loads were attempted since the program started (registration from the information
/// cache is meant to load nothing; this shows it).
std::uint64_t PlugInLoadCount();
