#!/usr/bin/env bash
# Sets up what the disk needs, builds it, and runs a program of it or the tests.
#   tools/disk.sh run [PROGRAM]   build, then start the launcher (or PROGRAM, e.g. frostlin)
#   tools/disk.sh test            build and run every test, normally and under ASan + UBSan
#   tools/disk.sh web             build the disk as a static web page in build/web
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

# What building and running the disk needs; the tests and tools need the rest.
run_packages=(cmake g++ make pkg-config libpng-dev zlib1g-dev libsdl2-dev libcups2-dev
              console-setup-linux hershey-fonts-data)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libsixel-dev libchafa-dev cups-daemon
               tmux xterm xvfb x11-apps xdotool fonts-dejavu-core libx11-dev libxtst-dev)
# The page: Debian's Emscripten; its tests drive Debian's Chromium through
# puppeteer-core from npm.
web_packages=(emscripten)
web_test_packages=(chromium)

install_missing() { # packages...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These packages are missing. Install them, then run this again:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() { # build-dir, extra cmake arguments...
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# CTest in a build directory; its counts add up for the closing line.
tests_passed=0
tests_failed=0
run_tests() {
    local log status=0 total failed
    log=$(mktemp)
    (cd "$1" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log" || status=$?
    total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed.*/\1/p' "$log" | tail -n 1)
    rm -f "$log"
    tests_passed=$((tests_passed + ${total:-0} - ${failed:-0}))
    tests_failed=$((tests_failed + ${failed:-0}))
    return "$status"
}

# Every fuzz target built with clang's libFuzzer and run for a few seconds from
# its seeds; long runs are by hand (see the README).
fuzz_briefly() {
    if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
        echo "Fuzz targets skipped: clang is not installed" >&2
        return 0
    fi
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVPC_FUZZ=ON >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz
    local failed=0 ran=0 target seeds corpus
    while read -r target seeds; do
        [ -n "$target" ] || continue
        corpus=$(mktemp -d)
        [ -n "$seeds" ] && [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
        if "$target" -max_total_time="${VPC_FUZZ_SECONDS:-10}" -print_final_stats=1 "$corpus" \
            > "$corpus.log" 2>&1; then
            echo "fuzz $(basename "$target"): $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$corpus.log" | grep -o '[0-9]*$') runs, no fault"
            ran=$((ran + 1))
        else
            echo "fuzz $(basename "$target") found a fault:" >&2
            tail -40 "$corpus.log" >&2
            failed=$((failed + 1))
        fi
        rm -rf "$corpus" "$corpus.log"
    done < build-fuzz/fuzz_targets.txt
    echo "fuzz targets: $ran clean, $failed with a fault"
    [ "$failed" -eq 0 ]
}

# The page in build/web: the native disk first (the page takes its converted
# fonts, documents and sample setups), then the module through Emscripten.
# Emscripten's optimiser finds its node modules where Debian puts them.
build_web() {
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVPC_BUILD_TESTS=OFF \
            -DVPC_BUILD_TOOLS=OFF >/dev/null
    fi
    cmake --build build -j "$jobs" --target disk
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release \
        -DVPC_NATIVE_BUILD="$top/build" -DVPC_WEB_OUTPUT="$top/build/web" >/dev/null
    cmake --build build/web-cmake -j "$jobs"
}

# The page's tests in a real browser, when one can run here; otherwise one
# line says why they were skipped. Their counts join the closing line's.
web_tests() {
    local missing=()
    command -v emcmake >/dev/null || missing+=(emscripten)
    [ -x /usr/bin/chromium ] || missing+=(chromium)
    command -v npm >/dev/null || missing+=(npm)
    if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        install_missing "${missing[@]}"
        missing=()
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Web tests skipped: ${missing[*]} not installed (apt-get install ${missing[*]})"
        return 0
    fi
    if ! build_web; then
        echo "web page: the build failed" >&2
        tests_failed=$((tests_failed + 1))
        return 1
    fi
    local driver=build/webtest
    mkdir -p "$driver"
    if [ ! -d "$driver/node_modules/puppeteer-core" ]; then
        [ -f "$driver/package.json" ] || echo '{"private": true}' > "$driver/package.json"
        if ! (cd "$driver" && npm install --no-audit --no-fund --silent puppeteer-core@24 >/dev/null 2>&1); then
            echo "Web tests skipped: npm could not install puppeteer-core"
            return 0
        fi
    fi
    cp web/tests/*.mjs "$driver/"
    local log status=0
    log=$(mktemp)
    node "$driver/page_test.mjs" build/web build/tools/vpcrun/vpcrun build/disk 2>&1 | tee "$log" ||
        status=$?
    if [ "$status" -eq 77 ]; then
        rm -f "$log"
        return 0 # the test itself said why Chromium did not start
    fi
    tests_passed=$((tests_passed + $(grep -c ': passed$' "$log" || true)))
    tests_failed=$((tests_failed + $(grep -c ': FAILED' "$log" || true)))
    rm -f "$log"
    return "$status"
}

command=${1:-run}
case "$command" in
run)
    install_missing "${run_packages[@]}"
    # A build directory made by the test command keeps its tests: only the
    # disk is built here. A new one is made without the tests and tools.
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVPC_BUILD_TESTS=OFF \
            -DVPC_BUILD_TOOLS=OFF >/dev/null
    fi
    cmake --build build -j "$jobs" --target disk
    program=${2:-}
    if [ -z "$program" ]; then
        for p in TESSARIN FROSTLIN CAROMY; do
            [ -x "build/disk/$p.EXE" ] && { program=$p; break; }
        done
    fi
    program=$(echo "$program" | tr '[:lower:]' '[:upper:]')
    program=${program%.EXE}
    if [ ! -x "build/disk/$program.EXE" ]; then
        echo "There is no program $program on the disk; it holds:" >&2
        ls build/disk/*.EXE | xargs -n1 basename >&2
        exit 1
    fi
    cd build/disk
    exec "./$program.EXE"
    ;;
test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    build build -DVPC_BUILD_TESTS=ON -DVPC_BUILD_TOOLS=ON
    run_tests build
    build build-sanitize -DVPC_SANITIZE=ON -DVPC_BUILD_TESTS=ON -DVPC_BUILD_TOOLS=ON
    run_tests build-sanitize
    fuzz_briefly
    web_tests
    echo "tests: $tests_passed passed, $tests_failed failed"
    ;;
web)
    install_missing "${run_packages[@]}" "${web_packages[@]}"
    build_web
    echo "The page is in build/web. Serve it with: python3 -m http.server -d build/web"
    ;;
*)
    echo "usage: tools/disk.sh run [PROGRAM] | tools/disk.sh test | tools/disk.sh web" >&2
    exit 2
    ;;
esac
