#pragma once
// Pictures handed to another program by their file: one with develop settings kept with it (a
// camera RAW the program does not rewrite) goes as a developed JPEG copy, made in a private
// temporary folder that goes with this object, so the other program shows what Develop mode's
// Done makes of it and never the picture as taken. Any other file goes as itself.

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
        Itself,    ///< the file has no develop settings that apply: hand it over as it is
        Developed, ///< file is a developed copy of the picture, width x height its size
        Failed,    ///< the picture has settings but could not be developed or written
    };
    /// What to hand over for the picture at path.
    HandOver FileFor(const std::u16string& path, std::u16string& file, int& width, int& height);

private:
    bool MakeFolder();

    std::u16string m_folder;
    int m_count = 0;
};

} // namespace orquil::creators
