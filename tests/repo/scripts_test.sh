#!/usr/bin/env bash
# The repository as a new user meets it: what scripts/run.sh builds before the window opens,
# and no stray files checked in. Usage: scripts_test.sh SOURCE_DIR
set -euo pipefail
src=$1
fail=0
say() { echo "scripts_test: $*" >&2; fail=1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A copy of the scripts with stand-ins for the package query, cmake and the viewer, which
# record what they were asked.
mkdir -p "$tmp/tree/build" "$tmp/bin"
cp -r "$src/scripts" "$tmp/tree/"
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/bin/sh
printf 'install ok installed'
STUB
cat >"$tmp/bin/cmake" <<'STUB'
#!/bin/sh
echo "$*" >>"$LOG"
STUB
cat >"$tmp/tree/build/vireo" <<'STUB'
#!/bin/sh
echo "vireo $*" >>"$LOG"
STUB
chmod +x "$tmp/bin/"* "$tmp/tree/build/vireo"
export LOG=$tmp/log
PATH="$tmp/bin:$PATH" "$tmp/tree/scripts/run.sh" >/dev/null 2>&1 || say "run.sh failed"
build_line=$(grep -- '--build' "$LOG" || true)
[[ $build_line == "--build build --target vireo vireo-nec2c example_data" ]] ||
    say "run.sh builds '$build_line', not the three programs it runs"
grep -q "^vireo $tmp/tree/build/dipole.vrd\$" "$LOG" || say "run.sh does not open the example"

# The test script still builds everything.
: >"$LOG"
cat >"$tmp/bin/xvfb-run" <<'STUB'
#!/bin/sh
exit 0
STUB
chmod +x "$tmp/bin/xvfb-run"
PATH="$tmp/bin:$PATH" "$tmp/tree/scripts/test.sh" >/dev/null 2>&1 || say "test.sh failed"
grep -qx -- '--build build' "$LOG" || say "test.sh builds '$(grep -- --build "$LOG")', not everything"

# No stray result of a calculation in the repository (a run from its top left one once).
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    stray=$(git -C "$src" ls-files -- '*.part.vrd' '.part.vrd')
    [[ -z $stray ]] || say "checked in: $stray"
    for f in .part.vrd examples/x.vrd.part.vrd; do
        git -C "$src" check-ignore -q --no-index "$f" || say "$f is not ignored"
    done
fi
exit $fail
