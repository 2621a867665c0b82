#!/usr/bin/env bash
# Makes the Debian package and the plain archive from the build with CPack and
# checks what they hold: the .deb's control fields and files (dpkg-deb), the
# archive's files.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work" > "$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$work/vrk_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == vrk ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
[[ $(field Description) != *' ;'* ]] || fail "Description: $(field Description)"
depends=$(field Depends)
for library in libsdl2-2.0-0 zlib1g libc6 libstdc++6; do
  sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends" | grep -qxF "$library" || fail "Depends lacks $library: $depends"
done
[[ $(field Recommends) == ffmpeg ]] || fail "Recommends: $(field Recommends)"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/deb-files"
for file in /usr/bin/vrkdemo /usr/bin/vrknote /usr/bin/vrknote8 /usr/share/vrk/vrknote.dat \
  /usr/share/vrk/fonts16a.fnt /usr/share/man/man6/vrknote8.6.gz /usr/share/applications/vrkdemo.desktop \
  /usr/share/icons/hicolor/256x256/apps/vrkdemo.png; do
  grep -qx "$file" "$work/deb-files" || fail "$file not in the package"
done
# The eight data files and nothing else of the build: no tests, no tools.
data=$(grep '^/usr/share/vrk/.' "$work/deb-files" | sed 's|^/usr/share/vrk/||' | LC_ALL=C sort | tr '\n' ' ')
[[ $data == "fonts16a.fnt mrvtext1.dat nocturna.pal nocturna.spr tcolours.dat vrknote.dat zandrel.pal zandrel0.spr " ]] ||
  fail "/usr/share/vrk holds: $data"
if grep -E 'vrk_tests|/tools/|make_|CMake' "$work/deb-files"; then fail "build files in the package"; fi

tgz=$(ls "$work"/vrk-"$version"-*.tar.gz)
tar -tzf "$tgz" > "$work/tgz-files"
for file in bin/vrkdemo share/vrk/mrvtext1.dat share/man/man6/vrkdemo.6.gz; do
  grep -q "/$file\$" "$work/tgz-files" || fail "no $file in $(basename "$tgz")"
done
echo "$(basename "$deb"): Depends: $depends; $(basename "$tgz")"
