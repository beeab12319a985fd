#!/bin/bash
# The install tree: cmake --install into a fresh prefix puts the program, the help pages and the
# desktop files in place; the menu entry validates, the file type maps *.vrd, and the installed
# program runs from there.
set -u
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || {
    cat "$prefix.log"
    rm -f "$prefix.log"
    echo "FAIL: cmake --install"
    exit 1
}
rm -f "$prefix.log"

for f in bin/vireo lib/vireo/vireo-view.so lib/vireo/vireo-calc.so lib/vireo/vireo-hdf5.so share/vireo/help/en.html share/vireo/help/ru.html \
    share/vireo/Language/vrlangu.txt share/vireo/Language/GermanVR.txt share/vireo/Language/RussianVR.txt \
    share/applications/vireo.desktop share/icons/hicolor/scalable/apps/vireo.svg \
    share/icons/hicolor/scalable/mimetypes/application-x-vireo-data.svg \
    share/mime/packages/vireo.xml; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/vireo" ] || fail "bin/vireo is not executable"
# Every solver the build made is installed beside the program.
for solver in "$build"/vireo-*; do
    [ -f "$solver" ] && [ -x "$solver" ] || continue
    [[ "$solver" == *.so ]] && continue # the viewer module, in lib/vireo/
    [ -x "$prefix/bin/$(basename "$solver")" ] || fail "missing bin/$(basename "$solver")"
done

desktop="$prefix/share/applications/vireo.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vireo %f' "$desktop" || fail "Exec is not 'vireo %f'"
grep -qx 'Icon=vireo' "$desktop" || fail "Icon is not the installed vireo.svg"
grep -qx 'MimeType=application/x-vireo-data;' "$desktop" || fail "no MimeType for .vrd"

python3 - "$prefix/share/icons/hicolor/scalable/apps/vireo.svg" "$prefix/share/mime/packages/vireo.xml" <<'PY' || fail "the icon or the MIME package is not well-formed XML"
import sys, xml.etree.ElementTree as ET
for f in sys.argv[1:]:
    ET.parse(f)
PY

# The MIME database built from the package knows *.vrd.
mime=$(update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database: $mime"
grep -q '^50:application/x-vireo-data:\*\.vrd$' "$prefix/share/mime/globs2" ||
    fail "globs2 does not map *.vrd: $(cat "$prefix/share/mime/globs2" 2>/dev/null)"

# The installed program runs from its prefix, without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vireo" --version) || fail "bin/vireo --version"
[[ "$version" == "vireo "* ]] || fail "bin/vireo --version said '$version'"

# An installed program whose bin/ cannot be written computes the example deck, leaving bin/ as
# it was. Root writes anywhere: as root the run is made as an unprivileged user.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
chmod 755 "$prefix" "$work"
chmod -R a+rX "$prefix"
chmod 555 "$prefix/bin"
chmod 777 "$work"
cp "$source_dir/examples/yagi2m.nec" "$work/"
chmod 666 "$work/yagi2m.nec"
as=()
if [ "$(id -u)" = 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
before=$(ls -la "$prefix/bin")
if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CACHE_HOME HOME="$work/home" "${as[@]}" \
    "$prefix/bin/vireo" --calculate "$work/yagi2m.nec" "$work/yagi.vrd" --x -1,1,10 \
    --y -1,1,10 --z 0,0,0 2>&1); then
    fail "the installed program did not compute the example deck: $out"
fi
[ -s "$work/yagi.vrd" ] || fail "no result from the installed program"
# The modes that draw come from the viewer module in lib/vireo/.
if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/vireo" --export-image \
    "$work/yagi.png" "$work/yagi.vrd" 2>&1); then
    fail "the installed program did not draw: $out"
fi
[ -s "$work/yagi.png" ] || fail "no picture from the installed program"
[ "$(ls -la "$prefix/bin")" = "$before" ] || fail "the run wrote into bin/"
chmod 755 "$prefix/bin"

[ "$failed" = 0 ] && echo "install tree OK"
exit "$failed"
