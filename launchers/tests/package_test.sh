#!/usr/bin/env bash
# The Debian package as tools/disk.sh package makes it (dpkg-buildpackage
# over debian/), built twice from copies of the tree at two paths: every file
# of the installed disk where it belongs, the program files stripped and
# hardened, Depends worked out, lintian with nothing to say, the launchers
# finding the disk from /usr/games, and the two builds byte for byte the
# same. Skipped (77) without the packaging tools.
#   package_test.sh SOURCE_DIR
set -euo pipefail
for tool in dpkg-buildpackage dh dpkg-deb hardening-check readelf; do
    command -v "$tool" >/dev/null || {
        echo "skipped: no $tool (apt-get install debhelper devscripts)"
        exit 77
    }
done
src=$(cd "$1" && pwd)
# The script's functions (build_package); sourcing it moves to the tree.
source "$src/tools/disk.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Two paths of different lengths, so a path kept anywhere shows.
for build in one two-at-another-path; do
    if ! build_package "$out/$build" "$out/$build.log"; then
        tail -40 "$out/$build.log"
        echo "dpkg-buildpackage failed"
        exit 1
    fi
done
deb=$(ls "$out"/one/vpcdisk_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' > "$out/contents"

failed=0
fail() {
    echo "$*"
    failed=1
}
for f in usr/games/tessarin usr/games/vortle usr/games/frostlin \
    usr/lib/vpcdisk/TESSARIN.EXE usr/lib/vpcdisk/VORTLE.EXE usr/lib/vpcdisk/FROSTLIN.EXE \
    usr/lib/vpcdisk/CAROMY.EXE usr/lib/vpcdisk/DUNELOT.EXE usr/lib/vpcdisk/PIPEWYN.EXE \
    usr/lib/vpcdisk/VORTLE.DOC usr/lib/vpcdisk/INVOICE.DOC usr/lib/vpcdisk/LAGOON.VTL \
    usr/share/man/man6/vortle.6.gz usr/share/applications/vpcdisk-vortle.desktop \
    usr/share/icons/hicolor/64x64/apps/vpcdisk-frostlin.png \
    usr/share/icons/hicolor/256x256/apps/vpcdisk-tessarin.png \
    usr/share/doc/vpcdisk/copyright usr/share/doc/vpcdisk/changelog.gz; do
    grep -qx "./$f" "$out/contents" || fail "not in the package: $f"
done
# Nothing of the build tree's own (tests, tools, files a run left), and the
# licence only once, in the copyright file.
if grep -E 'test|bench|vpcrun|LPT1|\.PRN|vpc-.*\.png|usr/bin|doc/vpcdisk/(LICENSE|NOTICE)' \
    "$out/contents"; then
    fail "the lines above do not belong in the package"
fi
ls "$out"/one/vpcdisk-dbgsym_*.deb >/dev/null 2>&1 || fail "no -dbgsym package"

depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
*libc6*libstdc++6*) ;;
*) fail "Depends lacks the C and C++ libraries: $depends" ;;
esac
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
# debian/changelog gives the package's version; the build's must agree.
version=$(sed -n 's/^project(vpcdisk VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "the package's version $(dpkg-deb -f "$deb" Version) is not the build's $version"

tree=$out/tree
dpkg-deb -x "$deb" "$tree"
programs=("$tree"/usr/lib/vpcdisk/*.EXE "$tree"/usr/games/*)
for f in "${programs[@]}"; do
    if readelf -S "$f" | grep -q '\.debug_info\|\.symtab'; then
        fail "not stripped: ${f#"$tree"/}"
    fi
done
# PIE, stack protector, FORTIFY, RELRO and BIND_NOW. Debian 12's C library
# start files carry no control-flow marks, so no program of it can.
if ! hardening-check --quiet --nocfprotection "${programs[@]}"; then
    fail "hardening-check failed on the program files above"
fi

copyright=$tree/usr/share/doc/vpcdisk/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$copyright" || fail "the copyright file is not machine-readable"
grep -q '^License: Expat' "$copyright" || fail "the copyright file lacks the licence"
# The fonts' notices travel with the tables built from them, word for word.
while IFS= read -r line; do
    [ -z "$line" ] || grep -qF -- "$line" "$copyright" || fail "not in the copyright file: $line"
done < "$src/NOTICE"

# A command in /usr/games finds the disk beside it: its first start copies
# the disk's samples to the user's drive (and too little memory ends it).
home=$out/home
mkdir "$home"
HOME=$home VPC_DISPLAY=headless VPC_MEMORY=100 "$tree/usr/games/frostlin" >/dev/null 2>&1 || true
cmp -s "$home/.local/share/vpcdisk/LAGOON.VTL" "$tree/usr/lib/vpcdisk/LAGOON.VTL" ||
    fail "frostlin in /usr/games did not find the disk in /usr/lib/vpcdisk"

# Every tag lintian shows is an error, a warning, or one the overrides
# should have answered.
if command -v lintian >/dev/null; then
    lintian -EvIL +pedantic "$deb" > "$out/lintian" 2>&1 || true
    if grep -E '^[EWIPX]: ' "$out/lintian"; then
        fail "lintian: the tags above are neither mended nor overridden"
    fi
else
    echo "lintian skipped: not installed (apt-get install lintian)"
fi

# One commit at two paths: the same packages, byte for byte.
for built in "$out"/one/*.deb; do
    name=$(basename "$built")
    other=$out/two-at-another-path/$name
    cmp -s "$built" "$other" && continue
    fail "$name differs between the two builds:"
    mkdir -p "$out/x1/$name" "$out/x2/$name"
    dpkg-deb -R "$built" "$out/x1/$name"
    dpkg-deb -R "$other" "$out/x2/$name"
    diff -rq "$out/x1/$name" "$out/x2/$name" |
        sed -e "s|^Files $out/x1/$name/\(.*\) and .*|  differs: \1|" \
            -e "s|^Only in $out/x\([12]\)/$name/*|  only in build \1: |" || true
done

[ "$failed" -eq 0 ] && echo "package as expected: $(wc -l < "$out/contents") entries, built alike twice"
exit "$failed"
