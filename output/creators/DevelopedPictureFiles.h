#pragma once
// Pictures handed to another program by their file: a camera RAW goes as a JPEG copy of the
// picture as the program shows it (developed by the settings kept with it, as Develop mode's Done
// makes it), made in a private temporary folder that goes with this object: the other program
// neither reads camera files nor knows their develop settings. Any other file goes as itself (a
// file the program rewrites holds its developed pixels already).

#include <string>

namespace orquil::creators {

class DevelopedPictureFiles {
public:
    DevelopedPictureFiles() = default;
    /// Removes every copy made, and their folder.
    ~DevelopedPictureFiles();
    DevelopedPictureFiles(const DevelopedPictureFiles&) = delete;
    DevelopedPictureFiles& operator=(const DevelopedPictureFiles&) = delete;

    enum class HandOver {
        Itself,    ///< no camera file: hand it over as it is
        Developed, ///< file is a copy of the picture as shown, width x height its size
        Failed,    ///< the camera file could not be decoded, developed or written
    };
    /// What to hand over for the picture at path.
    HandOver FileFor(const std::u16string& path, std::u16string& file, int& width, int& height);

private:
    bool MakeFolder();

    std::u16string m_folder;
    int m_count = 0;
};

} // namespace orquil::creators
