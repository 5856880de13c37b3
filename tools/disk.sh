#!/usr/bin/env bash
# Sets up what the disk needs, builds it, and runs a program of it or the tests.
#   tools/disk.sh run [PROGRAM]   build, then start Tessarin (or PROGRAM: vortle, frostlin)
#   tools/disk.sh test            build and run every test, normally and under ASan + UBSan
#   tools/disk.sh package         build the Debian package build/vpcdisk_VERSION_ARCH.deb
#   tools/disk.sh web             build the disk as a static web page in build/web
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

# What building and running the disk needs; the tests and tools need the rest.
run_packages=(cmake g++ make pkg-config libpng-dev zlib1g-dev libsdl2-dev libcups2-dev libx11-dev
              console-setup-linux hershey-fonts-data)
test_packages=(libgif-dev libgtest-dev libgmock-dev libbenchmark-dev libsixel-dev libchafa-dev cups-daemon
               tmux xterm xvfb x11-apps xdotool openbox fonts-dejavu-core libx11-dev libxtst-dev
               dpkg-dev file desktop-file-utils appstream man-db build-essential debhelper devscripts lintian
               xscreensaver)
# What making the package adds: debhelper's build (debian/), dpkg-shlibdeps
# for its Depends; the rest of its Build-Depends are the run packages.
package_packages=(build-essential dpkg-dev debhelper devscripts file)
# The page: Debian's Emscripten; its tests (web_tests) add Chromium and npm.
web_packages=(emscripten)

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

# A build that shows one line while it runs: what it does and how far it
# is; the build's own output goes to a log, named only when it fails.
quiet_build() { # build-dir, what, targets...
    local dir=$1 what=$2 log=$1/build.log status=0
    shift 2
    mkdir -p "$dir"
    local terminal=false shown=-1
    [ -t 2 ] && terminal=true
    progress() {
        if $terminal; then
            printf '\r\033[KBuilding %s: %s' "$what" "$1" >&2
        else
            printf 'Building %s: %s\n' "$what" "$1" >&2
        fi
    }
    progress started
    cmake --build "$dir" -j "$jobs" --target "$@" 2>&1 | tee "$log" |
        while IFS= read -r out; do
            # make's targets count their own percentages: the line shows the most.
            if $terminal && [[ $out =~ ^\[\ *([0-9]+)%\] ]] && ((BASH_REMATCH[1] > shown)); then
                shown=${BASH_REMATCH[1]}
                progress "$shown%"
            fi
        done || status=$?
    if $terminal; then printf '\r\033[K' >&2; fi
    if [ "$status" -ne 0 ]; then
        echo "The build failed; its output is in $log" >&2
        exit 1
    fi
}

# The Debian package as a distribution builds it (dpkg-buildpackage, see
# debian/), from a copy of the tree in WORK/src: the tree's own build
# directories stay out of it, and what dpkg-buildpackage writes beside the
# source (the packages, .changes, .buildinfo) lands in WORK.
build_package() { # work-dir (made anew), log file
    local work=$1 log=$2
    rm -rf "$work"
    mkdir -p "$work/src"
    tar -C "$top" --anchored --exclude='./build*' --exclude='./obj-*' --exclude=./.git -cf - . |
        tar -C "$work/src" -xf -
    (cd "$work/src" &&
        DEB_BUILD_OPTIONS="parallel=$jobs${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" \
            dpkg-buildpackage -us -uc -b) > "$log" 2>&1
}

# The test command's builds: configured with the arguments, built whole
# with make's output shown.
build() { # build-dir, extra cmake arguments...
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build "$dir" -j "$jobs"
}

# A build directory that is not there yet is made without the tests and
# tools; one the test command made keeps them, and gets only the arguments.
configure_disk() { # build-dir, extra cmake arguments...
    local dir=$1
    shift
    local args=("$@")
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVPC_BUILD_TESTS=OFF -DVPC_BUILD_TOOLS=OFF)
    elif [ ${#args[@]} -eq 0 ]; then
        return 0
    fi
    mkdir -p "$dir"
    if ! cmake -S . -B "$dir" "${args[@]}" > "$dir/configure.log" 2>&1; then
        echo "Configuring the build failed; its output is in $dir/configure.log" >&2
        exit 1
    fi
}

# The closing line's counts, added to by every suite, and the suites that
# failed by name.
tests_passed=0
tests_failed=0
failed_suites=()

# One suite of the test command, run whatever the ones before it did. A
# suite that fails without counting a failure of its own (a build, a ctest
# that ended before its summary) counts as one failure. Fails as the suite did.
run_suite() { # name, command...
    local name=$1 before=$tests_failed
    shift
    "$@" && return 0
    [ "$tests_failed" -gt "$before" ] || tests_failed=$((tests_failed + 1))
    failed_suites+=("$name")
    return 1
}

# CTest in a build directory; its counts add up for the closing line.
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
    if ! { CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVPC_FUZZ=ON >/dev/null && cmake --build build-fuzz -j "$jobs" --target fuzz; }; then
        echo "fuzz targets: the build failed" >&2
        return 1
    fi
    local failed=0 ran=0 target seeds corpus
    while read -r target seeds; do
        [ -n "$target" ] || continue
        corpus=$(mktemp -d)
        [ -n "$seeds" ] && [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
        # An input that takes longer than the timeout is a fault (a reader
        # going round for ever shows as nothing else).
        if "$target" -max_total_time="${VPC_FUZZ_SECONDS:-10}" -timeout="${VPC_FUZZ_TIMEOUT:-10}" \
            -print_final_stats=1 "$corpus" \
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
    tests_passed=$((tests_passed + ran))
    tests_failed=$((tests_failed + failed))
    [ "$failed" -eq 0 ]
}

# The page in build/web: the native disk first (the page takes its converted
# fonts, documents and sample setups), then the module through Emscripten.
# Emscripten's optimiser finds its node modules where Debian puts them.
build_web() {
    configure_disk build
    cmake --build build -j "$jobs" --target disk launcher_icons > build/web-disk.log 2>&1 || {
        cat build/web-disk.log >&2
        return 1
    }
    export NODE_PATH=/usr/share/nodejs
    mkdir -p build/web-cmake
    if ! { emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release \
        -DVPC_NATIVE_BUILD="$top/build" -DVPC_WEB_OUTPUT="$top/build/web" &&
        cmake --build build/web-cmake -j "$jobs"; } > build/web-cmake/build.log 2>&1; then
        echo "Building the page failed; its output is in build/web-cmake/build.log" >&2
        return 1
    fi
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
    # The tests' own module beside the page: Tessarin and the test program.
    if ! cmake --build build/web-cmake -j "$jobs" --target web_probe_page >> build/web-cmake/build.log 2>&1; then
        echo "web page: the tests' module did not build; its output is in build/web-cmake/build.log" >&2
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
    # The benchmark script beside the tests, on their server and browser.
    cp web/tests/*.mjs bench/web/*.mjs "$driver/"
    local log status=0
    log=$(mktemp)
    node "$driver/page_test.mjs" build/web build/tools/vpcrun/vpcrun build/disk build/webprobe 2>&1 | tee "$log" ||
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

# Every suite, each run however the ones before it ended; the tests of a
# build that failed are left out, the build counted as a failure. Fails when
# anything failed.
test_everything() {
    if run_suite "the build" build build -DVPC_BUILD_TESTS=ON -DVPC_BUILD_TOOLS=ON; then
        run_suite "the tests" run_tests build || true
    fi
    if run_suite "the sanitizer build" build build-sanitize -DVPC_SANITIZE=ON \
        -DVPC_BUILD_TESTS=ON -DVPC_BUILD_TOOLS=ON; then
        run_suite "the tests under the sanitizers" run_tests build-sanitize || true
    fi
    run_suite "the fuzz targets" fuzz_briefly || true
    run_suite "the page's tests" web_tests || true
    echo "tests: $tests_passed passed, $tests_failed failed"
    if [ ${#failed_suites[@]} -gt 0 ]; then
        local list
        list=$(printf '%s, ' "${failed_suites[@]}")
        echo "failed: ${list%, }" >&2
    fi
    [ "$tests_failed" -eq 0 ] && [ ${#failed_suites[@]} -eq 0 ]
}

# Sourced (by the script's own test), the functions are all it gives.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

command=${1:-run}
case "$command" in
run)
    install_missing "${run_packages[@]}"
    program=$(echo "${2:-tessarin}" | tr '[:upper:]' '[:lower:]')
    program=${program%.exe}
    case $program in
    tessarin | vortle | frostlin) ;;
    *)
        echo "tools/disk.sh run starts tessarin, vortle or frostlin (the other programs of the disk start from Tessarin's Run menu)" >&2
        exit 2
        ;;
    esac
    configure_disk build
    quiet_build build "the disk" disk "${program}_launcher"
    # The launcher of the installed disk, with this build's disk as drive
    # A:: drive C: is the user's own directory, never the build tree.
    VPC_DISK=${VPC_DISK:-$top/build/disk} exec "build/bin/$program"
    ;;
test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    test_everything
    ;;
package)
    install_missing "${run_packages[@]}" "${package_packages[@]}"
    mkdir -p build
    rm -rf build/vpcdisk_* build/vpcdisk-dbgsym_*
    if ! build_package build/package build/package.log; then
        echo "Making the package failed; see build/package.log" >&2
        exit 1
    fi
    mv build/package/vpcdisk* build/
    rm -rf build/package
    ls build/vpcdisk_*.deb
    ;;
web)
    install_missing "${run_packages[@]}" "${web_packages[@]}"
    build_web
    echo "The page is in build/web. Serve it with: python3 -m http.server -d build/web"
    ;;
*)
    echo "usage: tools/disk.sh run [PROGRAM] | tools/disk.sh test | tools/disk.sh package | tools/disk.sh web" >&2
    exit 2
    ;;
esac
