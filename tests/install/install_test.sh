#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under another prefix, checks the
# installed layout, and runs each installed program headless from another
# working directory with no --data: its trace must be the build tree's, with
# no data file missing.
# Usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$work/root cmake --install "$build" --prefix /opt/vrk-test > /dev/null
prefix=$work/root/opt/vrk-test

for file in bin/vrkdemo bin/vrknote bin/vrknote8 \
  share/vrk/fonts16a.fnt share/vrk/mrvtext1.dat share/vrk/vrknote.dat share/vrk/tcolours.dat \
  share/vrk/nocturna.spr share/vrk/nocturna.pal share/vrk/zandrel0.spr share/vrk/zandrel.pal \
  share/man/man6/vrkdemo.6.gz share/man/man6/vrknote.6.gz share/man/man6/vrknote8.6.gz \
  share/applications/vrkdemo.desktop; do
  [[ -f $prefix/$file ]] || fail "$file not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vrkdemo.png
  [[ -f $icon ]] || fail "no ${size}x${size} icon"
  # The PNG header's width and height.
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [[ "$width $height" == "$size $size" ]] || fail "the ${size}x${size} icon is ${width}x${height}"
done

desktop-file-validate "$prefix/share/applications/vrkdemo.desktop" || fail "desktop entry refused"
for program in vrkdemo vrknote vrknote8; do
  warnings=$(zcat "$prefix/share/man/man6/$program.6.gz" | groff -ww -man -Tutf8 2>&1 > /dev/null)
  [[ -z $warnings ]] || fail "$program.6: $warnings"
  [[ $("$prefix/bin/$program" --version) == "$program $version" ]] || fail "$program --version"
done

# Each program through a short key script that reads its data files.
runs=(
  "vrkdemo|{enter} 0{enter}|2500"
  "vrknote|0{enter}|1200"
  "vrknote8|3{enter}|600"
)
mkdir "$work/elsewhere"
cd "$work/elsewhere"
for run in "${runs[@]}"; do
  IFS='|' read -r program keys ticks <<< "$run"
  "$build/$program" --headless --keys "$keys" --ticks "$ticks" --trace "$work/$program-build.trace" 2> /dev/null
  "$prefix/bin/$program" --headless --keys "$keys" --ticks "$ticks" --trace "$work/$program-installed.trace" \
    2> "$work/$program.stderr" || fail "installed $program: status $?: $(cat "$work/$program.stderr")"
  [[ ! -s $work/$program.stderr ]] || fail "installed $program: $(cat "$work/$program.stderr")"
  cmp -s "$work/$program-build.trace" "$work/$program-installed.trace" ||
    fail "installed $program: trace differs from the build tree's"
done
echo "installed into $prefix: layout, manual pages, desktop entry and three runs as in the build tree"
