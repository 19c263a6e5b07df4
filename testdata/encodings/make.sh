#!/bin/sh
# Makes the legacy-encoded twins of the UTF-8 subtitles in this folder with
# iconv. Each NAME.srt gives NAME.ENCODING.srt for the encodings listed.
set -eu
cd "$(dirname "$0")"
while read -r name encodings; do
  for e in $encodings; do
    iconv -f UTF-8 -t "$e" "$name.srt" >"$name.$(echo "$e" | tr 'A-Z' 'a-z').srt"
  done
done <<'LIST'
zh-hant BIG5
zh-hans GBK
ja SHIFT_JIS
ko EUC-KR
cs WINDOWS-1250
pl WINDOWS-1250
ru WINDOWS-1251 KOI8-R
fr WINDOWS-1252
de WINDOWS-1252
es WINDOWS-1252
ar WINDOWS-1256
LIST
