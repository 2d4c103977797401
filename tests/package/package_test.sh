#!/usr/bin/env bash
# The Debian package from end to end: the desktop entry and the metainfo
# validate; lintian finds no error and no warning in the package, and its
# executable carries Debian's hardening; the package holds exactly what `cmake --install` puts in place,
# stripped and free of build paths; its Depends field covers the program's
# libraries and the engine; it installs, the installed program opens its window
# and ends with 0 on a close request, and purging it leaves none of its files.
#
# usage: tests/package/package_test.sh [BUILD_DIR]
#   BUILD_DIR (build by default) is a finished build with the tests; the
#   package is made from it without building anything again.
#
# This installs into /usr, so it needs root or sudo without a password, and it
# leaves a machine alone that has Tessery installed already.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
id=com.orvik.velmora
expected_files=(
  /usr/bin/tessery
  /usr/share/applications/"$id".desktop
  /usr/share/doc/tessery/changelog.gz
  /usr/share/doc/tessery/copyright
  /usr/share/icons/hicolor/128x128/apps/"$id".png
  /usr/share/icons/hicolor/256x256/apps/"$id".png
  /usr/share/icons/hicolor/32x32/apps/"$id".png
  /usr/share/man/man1/tessery.1.gz
  /usr/share/metainfo/"$id".metainfo.xml
)

skip() {
  echo "SKIPPED: the package test: $*"
  exit 0
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2> /dev/null || skip "installing a package needs root or sudo without a password"
  as_root=(sudo -n)
fi
# installed, not-installed, config-files, ... or nothing for an unknown package
status() { dpkg-query -W -f='${db:Status-Status}' tessery 2> /dev/null || true; }
case "$(status)" in
  "" | not-installed) ;;
  *) skip "a tessery package is on this machine already ($(status))" ;;
esac
for f in "${expected_files[@]}"; do
  [ ! -e "$f" ] || skip "$f exists already (an installation from source?)"
done
[ -x "$build/tests/host_send_close" ] || fail "no $build/tests/host_send_close: build $build first"

work=$(mktemp -d /tmp/tessery-package.XXXXXX)
chmod 755 "$work" # apt reads the package as its own user
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=120)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    "${as_root[@]}" "${apt[@]}" purge tessery > /dev/null 2>&1 || echo "cannot purge tessery" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "-- desktop entry and metainfo"
desktop-file-validate desktop/$id.desktop || fail "the desktop entry does not validate"
appstreamcli validate --no-net desktop/$id.metainfo.xml > "$work/appstream.log" ||
  { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }

echo "-- making the package"
version=$(sed -n 's/^project(tessery VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=$(scripts/package.sh "$build" "$work/dist" | tail -1)
[ "$deb" = "$work/dist/tessery_${version}_$arch.deb" ] || fail "package named $deb"

echo "-- control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessery ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Description | wc -l)" -gt 1 ] || fail "the description has no extended part: $(field Description)"
depends=$(field Depends)
echo "Depends: $depends"
# Every library the executable links, and the engine's helper programs,
# come from a package that Depends names.
depends_on() { tr ',|' '\n' <<< "$depends" | sed 's/(.*//; s/ //g' | grep -qx "$1"; }
# The package that holds a file, under its own name or the one with or
# without /usr in front (Debian's /lib is a link to /usr/lib).
owner() {
  local real p out
  real=$(realpath "$1")
  for p in "$1" "$real" "${real#/usr}" "/usr${1#/usr}"; do
    if out=$(dpkg-query -S "$p" 2> /dev/null); then
      head -1 <<< "$out" | cut -d: -f1
      return 0
    fi
  done
  fail "no package holds $1"
}
# ldd names the dynamic loader by its path alone, with no "=>".
needed=()
while read -r lib path; do needed+=("$lib=$path"); done < <(ldd "$build/tessery" |
  awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}
       $1 ~ /^\// {n = split($1, part, "/"); print part[n], $1}')
for lib in $(readelf -d "$build/tessery" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(printf '%s\n' "${needed[@]}" | sed -n "s|^$lib=||p")
  [ -n "$path" ] || fail "ldd does not find $lib"
  depends_on "$(owner "$path")" || fail "$lib comes from $(owner "$path"), which Depends does not name"
done
webkit=$(printf '%s\n' "${needed[@]}" | sed -n 's|^libwebkit2gtk-4.1.so.0=||p')
for helper in WebKitWebProcess WebKitNetworkProcess; do
  path=$(dirname "$webkit")/webkit2gtk-4.1/$helper
  [ -x "$path" ] || fail "no $helper next to the engine ($path)"
  depends_on "$(owner "$path")" || fail "$helper comes from $(owner "$path"), which Depends does not name"
done

echo "-- lintian"
# Any error or warning fails; so does an executable without the hardening
# that lintian reports only as information.
# lintian ends with 1 when it reports an error, 2 when it cannot check.
lint=0
lintian --pedantic --display-info --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || lint=$?
cat "$work/lintian.log"
[ "$lint" -le 1 ] || fail "lintian could not check the package (exit code $lint)"
if grep -E '^[EW]: |^[IP]: .*hardening-no-' "$work/lintian.log"; then
  fail "lintian reports the tags above"
fi

echo "-- contents"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort > "$work/files"
printf '%s\n' "${expected_files[@]}" | sort > "$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files are not the expected ones"
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr > /dev/null
(cd "$work/stage" && find . ! -type d | sed 's|^\.||' | sort) > "$work/installed"
diff -u "$work/installed" "$work/files" || fail "the package's files are not what cmake --install puts in place"
dpkg-deb -x "$deb" "$work/root"
readelf -d "$work/root/usr/bin/tessery" | grep -E 'RPATH|RUNPATH' && fail "the executable has a library path"
readelf -S "$work/root/usr/bin/tessery" | grep -q '\.debug_' && fail "the executable is not stripped"
for path in "$PWD" "$build"; do
  if grep -rlF "$path" "$work/root"; then fail "build path $path is in the files above"; fi
done

echo "-- installing"
installed=1
"${as_root[@]}" "${apt[@]}" install "$deb" > "$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install of the package failed"; }
[ "$(status)" = installed ] || fail "tessery is not installed ($(status))"
dpkg-query -L tessery | while read -r f; do [ -d "$f" ] || echo "$f"; done | sort > "$work/listed"
diff -u "$work/files" "$work/listed" || fail "dpkg lists other files than the package holds"
for f in "${expected_files[@]}"; do [ -f "$f" ] || fail "$f is not on the disk"; done

echo "-- the installed program"
command=$(sed -n 's/^Exec=//p' /usr/share/applications/$id.desktop)
[ "$(command -v "$command")" = /usr/bin/tessery ] ||
  fail "the desktop entry starts '$command', which is $(command -v "$command" || echo nothing)"
NO_AT_BRIDGE=1 tests/window/host_window_test.sh window /usr/bin/tessery \
  "$build/tests/host_send_close" "$work/window" || fail "the installed program does not run"

echo "-- purging"
"${as_root[@]}" "${apt[@]}" purge tessery > "$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=0
case "$(status)" in
  "" | not-installed) ;;
  *) fail "tessery is left as $(status) after the purge" ;;
esac
while read -r f; do [ ! -e "$f" ] || fail "$f is left after the purge"; done < "$work/files"
echo "ok: the Debian package"
