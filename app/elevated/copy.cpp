// The elevated copy helper: run through pkexec with a source and a target path, it copies the
// source over the target and answers with its exit status (0 done, 1 failed, 2 wrong arguments).

#include "core/ElevatedFileCopy.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    return orquil::RunElevatedCopy(argv[1], argv[2]);
}
