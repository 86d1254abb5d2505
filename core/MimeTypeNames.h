#pragma once
// The type a file's name gives it, as the desktop's MIME database reads the name's extension,
// kept by name: the file list asks for it for every cell it paints, and a lookup walks the
// database's patterns under its lock.

#include <string>
#include <string_view>

namespace orquil::core {

/// The MIME type name that the file name (or a path's last part) matches by its extension;
/// "application/octet-stream" when it matches none. Callable on any thread.
std::string MimeTypeOfFileName(std::u16string_view name);

} // namespace orquil::core
