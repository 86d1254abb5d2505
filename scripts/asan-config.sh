# The ASan/UBSan build with clang, shared by the sanitized test suite and the fuzz targets (sourced).
asan_build="$root/build-asan"
asan_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g"
    -DORQUIL_SANITIZE=ON -DORQUIL_FUZZ=ON)
if [[ "${CI:-}" == true ]]; then
    # CI's only tree: it also builds the programs and the benchmarks, and runs the fuzz targets briefly,
    # so the libraries go without libFuzzer's coverage feedback; the test programs' own sources go
    # without UBSan (the code they test keeps it).
    asan_flags+=(-DORQUIL_DEBUG_INFO=lines -DORQUIL_OPTIMIZATION=-O0 -DORQUIL_BENCH=ON -DORQUIL_FUZZ_COVERAGE=OFF
        -DORQUIL_TEST_UBSAN=OFF -DORQUIL_COMPACT_BINARIES=ON)
else
    asan_flags+=(-DORQUIL_DEBUG_INFO=full -DORQUIL_OPTIMIZATION= -DORQUIL_BENCH=OFF -DORQUIL_FUZZ_COVERAGE=ON
        -DORQUIL_TEST_UBSAN=ON)
fi
export CC=clang CXX=clang++
