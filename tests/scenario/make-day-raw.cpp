// Writes the day's RAW picture: a camera mosaic DNG written by the program's own encoder.
//   make-day-raw OUT.dng

#include "tests/support/TestDng.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.dng\n", argv[0]);
        return 2;
    }
    if (!orquil::test::WriteCfaDng(argv[1], 600, 400, true)) {
        std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
