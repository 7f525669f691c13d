# Seeds for the TWAIN images: <corpus folder> <program>. The first byte chooses the reader (0 a source
# script, 1 a BMP file, 2 a JPEG file, 3 a block as a source hands it over); the images are small ones
# ImageMagick makes, the block a BMP without its file header.
set -eu
out=$1
printf '\000name Test Scanner\nfolder /tmp/scans\nimage 64 48 noise 7\nimage 8 8 flat\nsend 107 /tmp/out\nsend 108 1\nfail 1\ncancel 2\nshort 0\nunknowncount\nlog /dev/null\n' \
  >"$out/seed-script"
if ! command -v convert >/dev/null; then
  echo "ImageMagick is missing: no image seeds" >&2
  exit 0
fi
scratch=$(mktemp -d)
convert -size 5x3 gradient:red-blue -type TrueColor "bmp3:$scratch/bottom-up.bmp"
convert -size 4x4 xc:gray70 -flip -type TrueColor "bmp3:$scratch/flat.bmp"
convert -size 9x7 plasma:fractal -seed 3 -quality 70 "$scratch/photo.jpg"
convert -size 6x6 xc:green -colorspace Gray "$scratch/grey.jpg"
{ printf '\001'; cat "$scratch/bottom-up.bmp"; } >"$out/seed-bmp"
{ printf '\001'; cat "$scratch/flat.bmp"; } >"$out/seed-bmp-flat"
{ printf '\002'; cat "$scratch/photo.jpg"; } >"$out/seed-jpeg"
{ printf '\002'; cat "$scratch/grey.jpg"; } >"$out/seed-jpeg-grey"
{ printf '\003'; tail -c +15 "$scratch/bottom-up.bmp"; } >"$out/seed-block"
rm -rf "$scratch"
