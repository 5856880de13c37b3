#!/usr/bin/env bash
# The end of tools/disk.sh test: every suite runs whatever failed before it,
# the closing line counts the failures of all of them (a failed build as one,
# by name), and the command fails when anything failed. The builds, the fuzz
# targets and the page's tests are stood in for; ctest is one that prints a
# summary in ctest's own words and ends as told.
#   test_command_test.sh DISK_SH
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build" "$work/build-sanitize"
cat > "$work/bin/ctest" <<'EOF'
#!/bin/sh
echo "ctest ran in $(basename "$PWD")"
cat summary
exit "$(cat status)"
EOF
chmod +x "$work/bin/ctest"

failures=0
# native ctest's summary and status | the sanitizer build: ok or fails |
# the closing line | the failed suites named | the command's exit: 0 or not
while IFS='|' read -r summary status sanitize closing named ends; do
    printf '%s\n' "$summary" > "$work/build/summary"
    echo "$status" > "$work/build/status"
    echo "100% tests passed, 0 tests failed out of 5" > "$work/build-sanitize/summary"
    echo 0 > "$work/build-sanitize/status"
    (
        # shellcheck source=../disk.sh
        source "$script"
        cd "$work"
        PATH="$work/bin:$PATH"
        build() { [ "$1" != build-sanitize ] || [ "$sanitize" = ok ]; }
        fuzz_briefly() {
            echo "fuzz ran"
            tests_passed=$((tests_passed + 3))
        }
        web_tests() {
            echo "page ran"
            tests_passed=$((tests_passed + 4))
        }
        test_everything
    ) > "$work/out" 2>&1
    code=$?
    problem=
    grep -qx "$closing" "$work/out" || problem="no \"$closing\""
    for later in "fuzz ran" "page ran"; do
        grep -qx "$later" "$work/out" || problem="$problem; \"$later\" missing"
    done
    if [ -n "$named" ]; then
        grep -qx "failed: $named" "$work/out" || problem="$problem; no \"failed: $named\""
    fi
    if [ "$sanitize" != ok ] && grep -q "ctest ran in build-sanitize" "$work/out"; then
        problem="$problem; the failed build's tests ran"
    fi
    case $ends in
    0) [ "$code" -eq 0 ] || problem="$problem; exit $code" ;;
    *) [ "$code" -ne 0 ] || problem="$problem; exit 0" ;;
    esac
    if [ -n "$problem" ]; then
        echo "case \"$summary\" $status $sanitize: ${problem#; }"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    fi
done <<'EOF'
100% tests passed, 0 tests failed out of 10|0|ok|tests: 22 passed, 0 failed||0
80% tests passed, 2 tests failed out of 10|8|ok|tests: 20 passed, 2 failed|the tests|not
80% tests passed, 2 tests failed out of 10|8|fails|tests: 15 passed, 3 failed|the tests, the sanitizer build|not
|1|ok|tests: 12 passed, 1 failed|the tests|not
EOF
[ "$failures" -eq 0 ]
