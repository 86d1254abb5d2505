/*
 * Converts an image with the separate tificc program, to give the colour tests a result made
 * outside the code they check. The BGR bytes go out as an RGB TIFF file, the program is run on it,
 * and its output file is read back into BGR order. An empty vector means that no comparison is
 * possible, be it for a missing program or a failed run.
 */
#include "ColorTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>

extern char** environ;

namespace fs = std::filesystem;

namespace orquil::test {

// Expects at least width * height * 3 bytes without padding between rows; the size is not checked.
// Both TIFF files stay in folder.
std::vector<BYTE> TificcOracle(const fs::path& folder, const fs::path& in, const fs::path& out,
                               const std::vector<BYTE>& bgr, int width, int height)
{
    const char* program = "/usr/bin/tificc";
    if (!fs::exists(program))
        return {};
    const fs::path input = folder / "oracle-in.tif";
    const fs::path output = folder / "oracle-out.tif";
    if (TIFF* tiff = TIFFOpen(input.c_str(), "w")) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
        std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
        // TIFF wants red first: with 2 - c, channel 0 is read from byte 2 of the BGR pixel. The
        // same formula turns the result back.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = bgr[(static_cast<std::size_t>(y) * width + x) * 3 + 2 - c];
            TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
        }
        TIFFClose(tiff);
    } else {
        return {};
    }
    std::string programName = program;
    std::string intent = "-t1";
    std::string inputFlag = "-i" + in.string();
    std::string outputFlag = "-o" + out.string();
    std::string inputFile = input.string();
    std::string outputFile = output.string();
    // posix_spawn wants writable pointers, so the strings are named variables that outlive the
    // call. No shell is involved, so spaces in the profile names need no quoting.
    std::vector<char*> argv = {programName.data(), intent.data(),     inputFlag.data(), outputFlag.data(),
                               inputFile.data(),   outputFile.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::vector<BYTE> result;
    if (TIFF* tiff = TIFFOpen(output.c_str(), "r")) {
        // The row is sized by the file's own scanline. If that is shorter than width pixels,
        // nothing is read and the result stays empty.
        std::vector<BYTE> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (int y = 0; y < height && row.size() >= static_cast<std::size_t>(width) * 3; ++y) {
            // A failed read ends the loop and leaves a short result, which the caller notices by
            // comparing sizes.
            if (TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
                break;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    result.push_back(row[x * 3 + 2 - c]);
        }
        TIFFClose(tiff);
    }
    return result;
}

} // namespace orquil::test
