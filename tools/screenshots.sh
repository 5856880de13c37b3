#!/usr/bin/env bash
# Makes the README's pictures: real screens of the disk's programs, shot by the
# project itself (vpcrun --png on a headless machine) into docs/pictures/.
#   tools/screenshots.sh [BUILD_DIR]     (default: build; run tools/disk.sh test or a build first)
# A program the disk does not hold (yet) is left out with a line saying so;
# a shot whose keys no longer lead where they did fails with vpcrun's message.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build}
vpcrun=$build/tools/vpcrun/vpcrun
disk=$build/disk
out=$top/docs/pictures
if [ ! -x "$vpcrun" ]; then
    echo "no $vpcrun: build the tools first (tools/disk.sh test, or cmake -DVPC_BUILD_TOOLS=ON)" >&2
    exit 1
fi
mkdir -p "$out"

# name  program  key script (vpcrun --keys; steps separated by ';')
shots=(
    "frostlin-title|FROSTLIN|wait Bash a"
    "frostlin-menu|FROSTLIN|type c;wait CUSTOMIZATION MENU"
    "frostlin-growing|FROSTLIN|key Space;sleep 4000"
    "vortle-menu|VORTLE|wait CURRENT SETTINGS"
    "vortle-picture|VORTLE|wait CURRENT SETTINGS;key Enter;type g;sleep 4000"
    "tessarin-launcher|TESSARIN|wait Tessarin"
    "tessarin-run-menu|TESSARIN|wait Tessarin;key Right;key Enter"
)

made=0 failed=0
for shot in "${shots[@]}"; do
    IFS='|' read -r name program keys <<<"$shot"
    if [ ! -x "$disk/$program.EXE" ]; then
        echo "$name: skipped, the disk holds no $program.EXE"
        continue
    fi
    # A fixed seed: the same keys give the same figures every time.
    if tr ';' '\n' <<<"$keys" |
        VPC_DISK=$disk VPC_SEED=1987 "$vpcrun" --timeout 2 --keys - --png "$out/$name.png" \
            "$program.EXE" >/dev/null 2>"$out/$name.log"; then
        rm -f "$out/$name.log"
        echo "$name: docs/pictures/$name.png"
        made=$((made + 1))
    elif [ -s "$out/$name.png" ] && ! grep -q "timed out waiting for \"" "$out/$name.log"; then
        # A program still drawing when the keys ran out: its screen is the picture.
        rm -f "$out/$name.log"
        echo "$name: docs/pictures/$name.png"
        made=$((made + 1))
    else
        echo "$name: failed, see docs/pictures/$name.log" >&2
        failed=$((failed + 1))
    fi
done
echo "$made pictures made, $failed failed"
[ "$failed" -eq 0 ]
