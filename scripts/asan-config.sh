# The ASan/UBSan build with clang, shared by the sanitized test suite and the fuzz targets (sourced).
asan_build="$root/build-asan"
asan_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g"
    -DORQUIL_SANITIZE=ON -DORQUIL_FUZZ=ON -DORQUIL_BENCH=OFF)
if [[ "${CI:-}" == true ]]; then
    asan_flags+=(-DORQUIL_DEBUG_INFO=lines -DORQUIL_OPTIMIZATION=-O0)
else
    asan_flags+=(-DORQUIL_DEBUG_INFO=full -DORQUIL_OPTIMIZATION=)
fi
export CC=clang CXX=clang++
