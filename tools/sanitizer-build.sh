# Sourced by tools/run-sanitized-tests.sh and tools/run-fuzz.sh: configures and builds the sanitizer
# build (clang, Debug with -O1, AddressSanitizer and UBSan, the unit tests and the fuzz targets) in
# $build_dir (GRELM2_SANITIZE_BUILD_DIR, default build-sanitize).
tools/install-deps.sh fuzz

build_dir="${GRELM2_SANITIZE_BUILD_DIR:-build-sanitize}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGRELM2_FUZZ=ON \
  -DGRELM2_BUILD_TESTS=ON -DGRELM2_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir"
