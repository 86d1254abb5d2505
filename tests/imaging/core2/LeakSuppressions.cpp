// The OpenCL runtime keeps what it allocates when it compiles a program for the first time (an empty
// kernel cache, as on a fresh machine) for the life of the process; LeakSanitizer takes it for a leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpocl.so\nleak:libLLVM\n";
}
