#pragma once
// The check that the stand-alone viewer opens the image types the decoders read, the freedesktop
// way: `xdg-mime query default` per type; when another program holds one, the user is asked; Yes
// writes the viewer's desktop entry into the user's applications folder and makes it the default
// for every type, No switches the check off. Both programs run it: the main program and the viewer
// itself. Runs the outside program through the command runner, so tests can watch or replace it.

#include "core/DesktopEntry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The viewer's desktop entry, by its desktop file id.
inline constexpr char kViewerDesktopFile[] = "OrquilVXVantor7.desktop";

struct AssociationCheckSetup {
    /// The image MIME types the decoders open.
    std::vector<std::string> mimeTypes;
    /// The viewer's program, an absolute path.
    std::filesystem::path viewerProgram;
    std::string desktopFile = kViewerDesktopFile;
    /// The entry's Name=.
    std::string displayName;
    /// Asked between the types: once it answers true the check ends unfinished, so that a
    /// program closing does not wait for a slow one.
    std::function<bool()> stopped;
};

/// `$XDG_DATA_HOME/applications`, `$HOME/.local/share/applications` when that is unset or not
/// absolute; nothing without either.
std::optional<std::filesystem::path> UserApplicationsFolder();

/// Writes `<folder>/<desktopFile>` through a temporary file and a rename; false (the old file
/// untouched) on any failure.
bool WriteViewerDesktopEntry(const std::filesystem::path& folder, const AssociationCheckSetup& setup);

/// The types whose default application is not the viewer's entry. Nothing when xdg-mime cannot
/// be started or the check was stopped.
std::optional<std::vector<std::string>> FindForeignAssociations(const AssociationCheckSetup& setup);

/// The image MIME types of the desktop's database with a suffix the decoders take.
std::vector<std::string> DecoderImageMimeTypes(const std::function<bool(const std::u16string&)>& isDecoderExtension);

/// Writes the viewer's desktop entry and makes it the default of every type; false on any failure.
bool MakeViewerTheDefault(const AssociationCheckSetup& setup);

/// The user's answer (IDYES, IDNO, or 0 when nobody answered).
using AssociationQuestion = std::function<int()>;

/// The whole check. 0 when it ran to its end, with `verify` set to 0 when the user said No (and
/// stored at once, StoreAssociationCheck); nonzero when it could not run or nobody answered,
/// `verify` untouched.
int VerifyFileAssociations(const AssociationCheckSetup& setup, std::int32_t& verify, const AssociationQuestion& ask);

/// "VerifyFileAssocs" under the program key as it is stored now (1 when nothing is): both
/// programs share it, and the other one may have had its answer since this one read its options.
std::int32_t StoredAssociationCheck();
/// Stores "VerifyFileAssocs" at once, for the other program and the next start; false when it
/// could not be written.
bool StoreAssociationCheck(std::int32_t verify);
