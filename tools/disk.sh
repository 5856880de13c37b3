#!/usr/bin/env bash
# Sets up what the disk needs, builds it, and runs a program of it or the tests.
#   tools/disk.sh run [PROGRAM]   build, then start the launcher (or PROGRAM, e.g. frostlin)
#   tools/disk.sh test            build and run every test, normally and under ASan + UBSan
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
          zlib1g-dev libsdl2-dev libcups2-dev console-setup-linux hershey-fonts-data tmux)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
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

command=${1:-run}
case "$command" in
run)
    install_missing
    build build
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
    install_missing
    build build
    (cd build && ctest --output-on-failure -j "$jobs")
    build build-sanitize -DVPC_SANITIZE=ON
    (cd build-sanitize && ctest --output-on-failure -j "$jobs")
    ;;
*)
    echo "usage: tools/disk.sh run [PROGRAM] | tools/disk.sh test" >&2
    exit 2
    ;;
esac
