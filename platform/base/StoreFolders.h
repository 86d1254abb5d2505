#pragma once
// Where the program keeps its stores. ORQUIL_HOME, when set, relocates all of them
// under one folder (tests and portable use); otherwise the XDG base folders apply. A relative
// ORQUIL_HOME is taken from the current folder (the program makes it absolute once at start).
// Nothing is cached: a change of ORQUIL_HOME takes effect at the next call.

#include <filesystem>

namespace orquil::store {

/// A relative ORQUIL_HOME made absolute from the current folder, in the environment: the stores
/// stay where they were when the current folder changes, and processes started in another folder
/// share them. Called once at start, before other threads run.
void AnchorOrquilHome();

/// The user's home: $HOME when absolute, else the password database, else /tmp.
std::filesystem::path HomeFolder();

/// Per-user settings (the user registry hive): $XDG_CONFIG_HOME/orquil-vantor.
std::filesystem::path ConfigFolder();
/// Per-user data (catalogues, logs): $XDG_DATA_HOME/orquil-vantor.
std::filesystem::path DataFolder();
/// Caches that may be deleted at any time: $XDG_CACHE_HOME/orquil-vantor.
std::filesystem::path CacheFolder();
/// Per-user runtime objects (locks, sockets): $XDG_RUNTIME_DIR/orquil-vantor; without it
/// "orquil-vantor-<uid>" in the temporary folder, made 0700, while it is a private folder of this
/// user's; else "run-<host>" in the cache folder (one planted by another user is never used).
std::filesystem::path RuntimeFolder();
/// Machine-wide settings, writable only by an administrator.
std::filesystem::path MachineFolder();

/// Creates the folder and its parents (mode 0700 for new folders); false when it cannot exist.
bool EnsureFolder(const std::filesystem::path& folder);

} // namespace orquil::store
