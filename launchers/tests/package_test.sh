#!/bin/sh
# The Debian package as tools/disk.sh package makes it, made into a folder of
# its own and listed: every file of the installed disk where it belongs, the
# program files stripped, Depends worked out. Skipped (77) without dpkg-deb.
#   package_test.sh BUILD_DIR
set -eu
build=$1
for tool in dpkg-deb dpkg-shlibdeps file readelf; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/log" 2>&1; then
    cat "$out/log"
    exit 1
fi
deb=$(ls "$out"/vpcdisk_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' > "$out/contents"

missing=0
for f in usr/bin/tessarin usr/bin/vortle usr/bin/frostlin \
    usr/lib/vpcdisk/TESSARIN.EXE usr/lib/vpcdisk/VORTLE.EXE usr/lib/vpcdisk/FROSTLIN.EXE \
    usr/lib/vpcdisk/CAROMY.EXE usr/lib/vpcdisk/DUNELOT.EXE usr/lib/vpcdisk/PIPEWYN.EXE \
    usr/lib/vpcdisk/VORTLE.DOC usr/lib/vpcdisk/INVOICE.DOC usr/lib/vpcdisk/LAGOON.VTL \
    usr/share/man/man6/vortle.6.gz usr/share/applications/vpcdisk-vortle.desktop \
    usr/share/icons/hicolor/64x64/apps/vpcdisk-frostlin.png \
    usr/share/icons/hicolor/256x256/apps/vpcdisk-tessarin.png \
    usr/share/doc/vpcdisk/copyright; do
    grep -qx "./$f" "$out/contents" || { echo "not in the package: $f"; missing=1; }
done
# Nothing of the build tree's own: no tests, tools or files a run left.
if grep -E 'test|bench|vpcrun|LPT1|\.PRN|vpc-.*\.png' "$out/contents"; then
    echo "the lines above do not belong in the package"
    missing=1
fi

depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
*libc6*libstdc++6*) ;;
*) echo "Depends lacks the C and C++ libraries: $depends"; missing=1 ;;
esac
dpkg-deb -f "$deb" Package | grep -qx vpcdisk || { echo "the package is not vpcdisk"; missing=1; }

mkdir "$out/tree"
dpkg-deb -x "$deb" "$out/tree"
for f in "$out"/tree/usr/lib/vpcdisk/*.EXE "$out"/tree/usr/bin/*; do
    if readelf -S "$f" | grep -q '\.debug_info\|\.symtab'; then
        echo "not stripped: ${f#"$out"/tree/}"
        missing=1
    fi
done
copyright=$out/tree/usr/share/doc/vpcdisk/copyright
if ! grep -q "MIT License" "$copyright" || ! grep -q "Hershey" "$copyright"; then
    echo "the copyright file lacks the licence or the fonts' notices"
    missing=1
fi
[ "$missing" -eq 0 ] && echo "package contents as expected: $(wc -l < "$out/contents") entries"
exit "$missing"
