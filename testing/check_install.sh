#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a desktop needs of
# it: the programs, a valid desktop entry, the icon in every size, valid
# AppStream metadata and manual pages that render without warnings.
# Usage: testing/check_install.sh BUILD-DIR
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
cmake --install "$build" --prefix "$dest/usr" >/dev/null
share=$dest/usr/share
fail=0
bad() { echo "FAIL: $*"; fail=1; }

for f in bin/velmora bin/velmora-convert share/applications/app.velmora.Velmora.desktop \
  share/metainfo/app.velmora.Velmora.metainfo.xml share/icons/hicolor/scalable/apps/velmora.svg \
  share/man/man1/velmora.1.gz share/man/man1/velmora-convert.1.gz; do
  [ -e "$dest/usr/$f" ] || bad "missing $f"
done
[ -x "$dest/usr/bin/velmora" ] && [ -x "$dest/usr/bin/velmora-convert" ] || bad "programs not executable"
# "简繁转换" finds OpenCC's files beside bin: the configurations and notes
# of data/opencc, and an image of each dictionary.
source=$(cd "$(dirname "$0")/.." && pwd)
for f in "$source"/data/opencc/*.json "$source"/data/opencc/LICENSE "$source"/data/opencc/README.md; do
  cmp -s "$f" "$share/velmora/opencc/$(basename "$f")" || bad "missing or changed share/velmora/opencc/$(basename "$f")"
done
for f in "$source"/data/opencc/*.txt; do
  [ -s "$share/velmora/opencc/$(basename "$f" .txt).trie" ] || bad "missing share/velmora/opencc/$(basename "$f" .txt).trie"
done
printf '1\n00:00:01,000 --> 00:00:02,000\n软件\n' >"$dest/zh.srt"
"$dest/usr/bin/velmora-convert" -q --zh s2twp -o "$dest/zh" "$dest/zh.srt" 2>/dev/null &&
  grep -q ',,軟體$' "$dest/zh/zh.ass" || bad "velmora-convert --zh s2twp"

desktop=$share/applications/app.velmora.Velmora.desktop
desktop-file-validate "$desktop" || bad "desktop-file-validate"
grep -qx 'Name=Velmora' "$desktop" || bad "no English name"
grep -q '^Name\[zh_CN\]=.*字幕' "$desktop" || bad "no Chinese name"
grep -qx 'MimeType=application/x-subrip;text/x-ssa;text/vtt;' "$desktop" || bad "MIME types"
grep -q '^Exec=velmora --data-folder %F$' "$desktop" || bad "Exec line"
appstreamcli validate --no-net "$share/metainfo/app.velmora.Velmora.metainfo.xml" >/dev/null ||
  bad "appstreamcli validate"

for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/velmora.png
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] || bad "icon $png"
done

for page in velmora velmora-convert; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$out" ] || bad "man $page: $out"
done
# The manual names every option that --help does.
help=$("$dest/usr/bin/velmora-convert" --help)
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$share/man/man1/velmora-convert.1.gz" 2>/dev/null)
for option in $(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u); do
  grep -q -- "$option" <<<"$manual" || bad "velmora-convert.1 lacks $option"
done

[ "$fail" = 0 ] && echo "install tree: ok"
exit "$fail"
