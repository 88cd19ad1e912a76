#!/usr/bin/env bash
# Renders the launcher's icons and brand image from their SVG sources.
#
#   tools/render-assets.sh SRC_DIR OUT_DIR
#
# SRC_DIR holds icons/<season>.svg and brand.svg (frontend/assets-src);
# OUT_DIR receives, for every season, icons/<season>.png (512x512 RGBA) and
# icons/<season>.ico (16 to 256 px), plus brand.png at twice its SVG size.
#
# The outputs are embedded in the program, so a rebuild from
# unchanged sources must give the same bytes: the PNG writer is told to leave
# out the date and time chunks, and each .ico is built from the same PNGs.
set -euo pipefail

readonly SEASONS=(default halloween winter)
readonly ICO_SIZES=(16 24 32 48 64 128 256)
readonly ICON_SIZE=512
readonly BRAND_SCALE=2

die() {
  echo "render-assets: $*" >&2
  exit 1
}

need() {
  local tool=$1 package=$2
  command -v "$tool" >/dev/null 2>&1 ||
    die "'$tool' not found; install the Debian package '$package'"
}

[[ $# -eq 2 ]] || die "usage: $0 SRC_DIR OUT_DIR"
readonly src=$1 out=$2

need rsvg-convert librsvg2-bin
need convert imagemagick
need identify imagemagick

for season in "${SEASONS[@]}"; do
  [[ -f "$src/icons/$season.svg" ]] || die "missing source $src/icons/$season.svg"
done
[[ -f "$src/brand.svg" ]] || die "missing source $src/brand.svg"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
# Everything is staged first, so a failed run leaves OUT_DIR as it was
# instead of holding a mix of old and new seasons.
stage="$work/out"

# Rewrites a PNG as 8-bit RGBA without metadata; ImageMagick would otherwise
# stamp the file with the time it was written.
normalise_png() {
  local in=$1 target=$2
  convert "$in" -strip \
    -define png:exclude-chunks=date,time,tIME,tEXt,zTXt,iTXt \
    "PNG32:$target"
}

# Renders an SVG at the given pixel size. Every icon size is drawn from the
# vector source rather than scaled down from 512 px, which keeps the 16 and
# 24 px frames sharp.
render() {
  local svg=$1 width=$2 height=$3 target=$4
  rsvg-convert --format=png --width="$width" --height="$height" \
    --output="$work/raw.png" "$svg"
  normalise_png "$work/raw.png" "$target"
}

# Fails when a written file is not what the launcher expects to embed.
expect_geometry() {
  local file=$1 want=$2 got
  got=$(identify -format '%wx%h' "$file")
  [[ "$got" == "$want" ]] || die "$file is $got, expected $want"
}

mkdir -p "$stage/icons"

for season in "${SEASONS[@]}"; do
  svg="$src/icons/$season.svg"
  render "$svg" "$ICON_SIZE" "$ICON_SIZE" "$stage/icons/$season.png"
  expect_geometry "$stage/icons/$season.png" "${ICON_SIZE}x${ICON_SIZE}"

  frames=()
  for size in "${ICO_SIZES[@]}"; do
    render "$svg" "$size" "$size" "$work/$season-$size.png"
    frames+=("$work/$season-$size.png")
  done
  convert "${frames[@]}" -strip \
    -define png:exclude-chunks=date,time,tIME,tEXt,zTXt,iTXt \
    "ICO:$stage/icons/$season.ico"
  frame_count=$(identify "$stage/icons/$season.ico" | wc -l)
  [[ "$frame_count" -eq ${#ICO_SIZES[@]} ]] ||
    die "$stage/icons/$season.ico has $frame_count frames, expected ${#ICO_SIZES[@]}"
done

# The brand image keeps its SVG aspect; it is drawn at twice the size the
# page shows it so it stays crisp on high-density screens.
read -r brand_w brand_h < <(
  awk -v scale="$BRAND_SCALE" '
    match($0, /viewBox="[^"]*"/) {
      split(substr($0, RSTART + 9, RLENGTH - 10), box, /[ ,]+/)
      printf "%d %d\n", box[3] * scale + 0.5, box[4] * scale + 0.5
      exit
    }' "$src/brand.svg"
) || true
[[ -n "${brand_w:-}" && -n "${brand_h:-}" ]] || die "$src/brand.svg has no viewBox"
render "$src/brand.svg" "$brand_w" "$brand_h" "$stage/brand.png"
expect_geometry "$stage/brand.png" "${brand_w}x${brand_h}"

mkdir -p "$out/icons"
for season in "${SEASONS[@]}"; do
  cp -- "$stage/icons/$season.png" "$stage/icons/$season.ico" "$out/icons/"
done
cp -- "$stage/brand.png" "$out/brand.png"
