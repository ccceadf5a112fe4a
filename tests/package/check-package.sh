#!/usr/bin/env bash
# check-package.sh BUILD_DIR: builds the Debian package from BUILD_DIR and checks it.
set -euo pipefail

build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
}
debs=("$work"/out/zarnex_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one zarnex_*.deb, got: ${debs[*]}" >&2
  exit 1
fi
deb="${debs[0]}"
echo "package: $(basename "$deb")"

# The files.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files"
for f in \
  /usr/bin/zarnex /usr/bin/zarnex-cli /usr/bin/zarnex-demo \
  /usr/lib/zarnex/libzarnexsim.so /usr/share/zarnex/demo/demo-scenario.txt \
  /usr/share/zarnex/help/ZARNEXeng.html /usr/share/zarnex/help/ZARNEXrus.html \
  /usr/share/applications/zarnex.desktop /usr/share/mime/packages/zarnex.xml \
  /usr/share/icons/hicolor/scalable/apps/zarnex.svg /usr/share/icons/hicolor/48x48/apps/zarnex.png \
  /usr/share/icons/hicolor/256x256/apps/zarnex.png /usr/lib/udev/rules.d/60-zarnex.rules \
  /usr/share/man/man1/zarnex.1.gz /usr/share/man/man1/zarnex-cli.1.gz \
  /usr/share/bash-completion/completions/zarnex-cli; do
  grep -qx "$f" "$work/files" || fail "missing in the package: $f"
done
# Nothing outside /usr (the program's data) may come with it.
if grep -v -e '^/$' -e '^/usr' "$work/files"; then
  fail "files outside /usr"
fi

# The dependencies: the Qt libraries found by dpkg-shlibdeps, the USB library, plugins and fonts.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for d in libqt6core6 libqt6gui6 libqt6widgets6 libusb-0.1-4 qt6-qpa-plugins fonts-liberation2; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d"
done

# The maintainer scripts reload the udev rules and bear a missing udev.
dpkg-deb -e "$deb" "$work/control"
for s in postinst postrm; do
  [ -x "$work/control/$s" ] || fail "$s missing or not executable"
  grep -q "udevadm control --reload-rules" "$work/control/$s" || fail "$s does not reload the udev rules"
  sh -n "$work/control/$s" || fail "$s is no valid shell script"
  (PATH=/nonexistent /bin/sh "$work/control/$s" configure && PATH=/nonexistent /bin/sh "$work/control/$s" remove) ||
    fail "$s fails where udevadm is missing"
done

dpkg-deb -x "$deb" "$work/root"
root="$work/root"

# The desktop entry, the MIME type and the udev rule.
desktop-file-validate "$root/usr/share/applications/zarnex.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=zarnex %f' "$root/usr/share/applications/zarnex.desktop" || fail "Exec line"
grep -qx 'MimeType=application/x-zarnex-project;' "$root/usr/share/applications/zarnex.desktop" || fail "MimeType"
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/zarnex.xml" "$work/mime/packages/"
update-mime-database "$work/mime" || fail "update-mime-database"
grep -q 'application/x-zarnex-project:\*\.expl' "$work/mime/globs2" || fail "*.expl not mapped to the project type"
rule="$root/usr/lib/udev/rules.d/60-zarnex.rules"
grep -v '^#' "$rule" | grep 'ATTR{idVendor}=="03eb"' | grep 'ATTR{idProduct}=="0140"' | grep -q 'TAG+="uaccess"' ||
  fail "the udev rule does not grant the seat's user the instrument"

# The command-line tool paints the survey report with Qt Gui, but needs no widgets.
if ldd "$root/usr/bin/zarnex-cli" | grep -E 'libQt6(Widgets|PrintSupport)'; then
  fail "zarnex-cli links the Qt widgets"
fi

# The demo works from the installed layout: the launcher's library and scenario exist, and the
# installed tool reads the demo instrument into a new project.
sed 's|^exec .*|printf "%s\\n%s\\n" "$ZARNEX_LIBUSB" "$ZARNEX_SIM_SCENARIO"|' "$root/usr/bin/zarnex-demo" >"$root/usr/bin/demo-paths"
mapfile -t paths < <(env -u ZARNEX_SIM_SCENARIO sh "$root/usr/bin/demo-paths")
[ -f "${paths[0]}" ] && [ "$(readlink -f "${paths[0]}")" = "$(readlink -f "$root/usr/lib/zarnex/libzarnexsim.so")" ] ||
  fail "zarnex-demo's library: ${paths[0]}"
[ -f "${paths[1]}" ] || fail "zarnex-demo's scenario: ${paths[1]}"
export XDG_RUNTIME_DIR="$work"
if LC_ALL=C.UTF-8 ZARNEX_LIBUSB="${paths[0]}" ZARNEX_SIM_SCENARIO="${paths[1]}" \
  "$root/usr/bin/zarnex-cli" read "$work/demo.expl" --quiet >"$work/read.out" 2>"$work/read.err"; then
  grep -qx 'added: 40 H, 24 D, 4 scans' "$work/read.out" || fail "demo read: $(cat "$work/read.out")"
  "$root/usr/bin/zarnex-cli" check "$work/demo.expl" >/dev/null || fail "the demo project is not sound"
else
  fail "demo read: $(cat "$work/read.err")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
