#!/usr/bin/env bash
# Reads picture files as the program does and as the outside decoders do, and says where they
# differ. Run by hand, not in CI. Usage:
#   scripts/conformance.sh [--keep] [folder…]
# Every file under the folders (default: ../shared/corpus beside the repository) goes through the
# program's load service twice, as File > Open and as the browser's reduced copy
# (build/tests/lw_read_and_save, built here when missing), and each one that opens is saved back
# in its own format through File > Save's road and opened again. The outside decoders that
# scripts/setup.sh installs read it too (ImageMagick, and the format's own tool: netpbm's readers,
# tiff2rgba, djpeg, giftopnm, pngtopam …). Everything is compared as 8-bit straight RGBA, EXIF
# orientation applied: alpha everywhere and colour where neither side is fully transparent,
# within one level (a 16-bit sample brought to 8 bits may round either way).
#
# Prints one table per format: files the same as an outside decoder, different, refused though
# an outside decoder reads them (with the message kind the user would see), refused as invalid
# (no outside decoder reads them either), opened though every outside decoder refuses them, slow
# (an open or a reduced copy over 0.5 s) and changed by a lossless re-save; then every difference.
# The work folder (build/conformance, or LW_CONFORMANCE_WORK) is removed at the end unless --keep
# is given.
# JOBS=n in the environment runs n files at once (default: half the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

keep=0
folders=()
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1; shift ;;
    -*) echo "conformance.sh: unknown option $1" >&2; exit 2 ;;
    *) folders+=("$1"); shift ;;
  esac
done
if [ ${#folders[@]} -eq 0 ]; then
  folders=("$root/../shared/corpus")
fi
for f in "${folders[@]}"; do
  [ -d "$f" ] || { echo "conformance.sh: no folder $f" >&2; exit 2; }
done

# LW_READ_AND_SAVE names the driver of another build tree.
driver=${LW_READ_AND_SAVE:-$root/build/tests/lw_read_and_save}
if [ ! -x "$driver" ]; then
  cmake --build "$root/build" --target lw_read_and_save
fi
python=/usr/bin/python3 # Debian's, with numpy (scripts/setup.sh)

work=${LW_CONFORMANCE_WORK:-$root/build/conformance}
rm -rf "$work"
mkdir -p "$work/files"
list=$work/list.txt
: > "$list"
for f in "${folders[@]}"; do
  find "$(cd "$f" && pwd)" -type f | LC_ALL=C sort >> "$list"
done
echo "conformance: $(wc -l < "$list") files" >&2

# One file: the program's two roads and its re-save, then the outside decoders, each into the
# file's own folder (n is the file's line in the list).
one_file() {
  local n=$1 file=$2
  local dir=$work/files/$n
  mkdir -p "$dir"
  printf '%s\n' "$file" > "$dir/name"
  timeout 60 "$driver" "$file" "$dir" > "$dir/ours.txt" 2> "$dir/ours.err" || echo "exit=$?" >> "$dir/ours.txt"
  local ext=${file##*.}
  ext=$(printf '%s' "$ext" | tr 'A-Z' 'a-z')
  # ImageMagick: the first frame (a PSD's merged image), upright; an icon's largest entry.
  local frame=0
  if [ "$ext" = ico ] || [ "$ext" = cur ]; then
    frame=$(timeout 30 /usr/bin/identify -format '%[fx:w*h] %p\n' "$file" 2>/dev/null | sort -n -k1 | tail -n 1 | cut -d' ' -f2)
    frame=${frame:-0}
  fi
  # A GIF's first image on its logical screen.
  local coalesce=()
  if [ "$ext" = gif ]; then coalesce=(-coalesce); fi
  timeout 60 /usr/bin/convert "${file}[$frame]" "${coalesce[@]}" -auto-orient -depth 8 "pam:$dir/imagemagick.pam" \
    > /dev/null 2>&1 || rm -f "$dir/imagemagick.pam"
  case "$ext" in
    png)
      timeout 60 pngtopam -alphapam "$file" > "$dir/pngtopam.pam" 2> /dev/null || rm -f "$dir/pngtopam.pam" ;;
    jpg|jpeg|jpe|jfif)
      timeout 60 djpeg -pnm "$file" > "$dir/djpeg.pnm" 2> /dev/null || rm -f "$dir/djpeg.pnm"
      exiftool -s3 -n -Orientation "$file" > "$dir/orientation" 2> /dev/null || true ;;
    tif|tiff)
      if timeout 60 tiff2rgba "$file" "$dir/tiff2rgba.tif" > /dev/null 2>&1; then
        timeout 60 /usr/bin/convert "$dir/tiff2rgba.tif[0]" -depth 8 "pam:$dir/tiff2rgba.pam" > /dev/null 2>&1 \
          || rm -f "$dir/tiff2rgba.pam"
      fi
      rm -f "$dir/tiff2rgba.tif" ;;
    gif)
      timeout 60 giftopnm -alphaout="$dir/giftopnm.alpha.pgm" "$file" > "$dir/giftopnm.pnm" 2> /dev/null \
        || rm -f "$dir/giftopnm.pnm" "$dir/giftopnm.alpha.pgm" ;;
    bmp|dib)
      timeout 60 bmptopnm "$file" > "$dir/bmptopnm.pnm" 2> /dev/null || rm -f "$dir/bmptopnm.pnm" ;;
    pbm|pgm|ppm|pnm|pam)
      timeout 60 pamdepth 255 "$file" > "$dir/netpbm.pam" 2> /dev/null || rm -f "$dir/netpbm.pam" ;;
    pcx)
      timeout 60 pcxtoppm "$file" > "$dir/pcxtoppm.pnm" 2> /dev/null || rm -f "$dir/pcxtoppm.pnm" ;;
    tga)
      timeout 60 tgatoppm "$file" > "$dir/tgatoppm.pnm" 2> /dev/null || rm -f "$dir/tgatoppm.pnm" ;;
    ras)
      timeout 60 rasttopnm "$file" > "$dir/rasttopnm.pnm" 2> /dev/null || rm -f "$dir/rasttopnm.pnm" ;;
  esac
}
export -f one_file
export work driver

jobs=${JOBS:-$(( ($(nproc) + 1) / 2 ))}
awk '{ printf "%d\t%s\n", NR, $0 }' "$list" | tr '\n' '\0' \
  | xargs -0 -P "$jobs" -I{} bash -c 'line="$1"; one_file "${line%%	*}" "${line#*	}"' _ {}

"$python" "$root/scripts/conformance_compare.py" "$work/files"
if [ "$keep" -eq 0 ]; then
  rm -rf "$work"
else
  echo "conformance: the files are kept in $work/files" >&2
fi
