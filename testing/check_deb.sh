#!/usr/bin/env bash
# Builds the Debian package (scripts/package), checks its control data and
# contents, installs it system-wide with apt, and checks that the installed
# programs work: the window starts on the test display with --data-folder,
# as the desktop entry starts it, and velmora-convert converts the corpus as
# the build does. Installing needs root or sudo without a password; without
# them the test is skipped (status 77). The package is removed afterwards
# unless it was installed before.
# Usage: testing/check_deb.sh SOURCE-DIR CORPUS-DIR
set -euo pipefail
cd "$1"
corpus=$2
# A checkout without the shared corpus beside it still has the golden inputs.
[ -d "$corpus" ] || corpus=$PWD/testdata/golden/inputs
fail=0
bad() { echo "FAIL: $*"; fail=1; }

scripts/package >/dev/null
deb=$(ls -t dist/velmora_*.deb | head -1)
echo "package: $deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in libtk8.6 tkdnd 'fonts-wqy-microhei | fonts-noto-cjk' libicu libfreetype6 libuchardet0 libass9; do
  grep -qF -- "$wanted" <<<"$depends" || bad "Depends lacks $wanted"
done
for unwanted in gtest gmock benchmark clang xvfb -dev; do
  ! grep -qF -- "$unwanted" <<<"$depends" || bad "Depends names $unwanted"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/velmora ./usr/bin/velmora-convert ./usr/share/applications/app.velmora.Velmora.desktop \
  ./usr/share/metainfo/app.velmora.Velmora.metainfo.xml ./usr/share/icons/hicolor/48x48/apps/velmora.png \
  ./usr/share/icons/hicolor/scalable/apps/velmora.svg ./usr/share/man/man1/velmora-convert.1.gz \
  ./usr/share/velmora/opencc/s2twp.json ./usr/share/velmora/opencc/STPhrases.trie; do
  grep -qx -- "$f" <<<"$contents" || bad "package lacks $f"
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then sudo="sudo -n"; else
    echo "not root and no sudo: installing skipped"
    [ "$fail" = 0 ] && exit 77 || exit 1
  fi
fi

work=$(mktemp -d)
was_installed=$(dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -c 'install ok installed' || true)
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  [ "$was_installed" = 0 ] && $sudo apt-get remove -y -qq velmora >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -qq --reinstall "$PWD/$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; bad "apt install"; exit 1; }

# The corpus, converted by the installed program and by the release build,
# each into "out" of its own folder so that the reports name the same paths.
convert() { # FOLDER PROGRAM
  mkdir -p "$work/$1"
  (cd "$work/$1" && "$2" -q -o out "$corpus" >report 2>&1)
}
set +e
convert installed /usr/bin/velmora-convert
status=$?
convert built "$PWD/build/release/cli/velmora-convert"
set -e
tail -1 "$work/installed/report"
[ "$status" -le 1 ] || bad "velmora-convert exit status $status"
[ "$(ls "$work/installed/out" | wc -l)" -gt 0 ] || bad "nothing converted"
diff -r "$work/installed" "$work/built" >/dev/null || bad "installed output or report differs from the build's"

# The window, started as the desktop entry starts it, in a fresh home.
mkdir -p "$work/home"
(cd / && HOME=$work/home XDG_DATA_HOME='' exec /usr/bin/velmora --data-folder) >"$work/window.log" 2>&1 &
pid=$!
shown=0
for _ in $(seq 600); do  # up to a minute: a loaded machine starts Tk slowly
  if xwininfo -root -tree 2>/dev/null | grep -q '"Velmora'; then shown=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ "$shown" = 1 ] || { cat "$work/window.log"; bad "the installed window did not show"; }
[ -d "$work/home/.local/share/velmora" ] || bad "no data folder in the fresh home"
[ "$(readlink "/proc/$pid/cwd")" = "$work/home/.local/share/velmora" ] || bad "window not working in its data folder"

[ "$fail" = 0 ] && echo "package: ok"
exit "$fail"
