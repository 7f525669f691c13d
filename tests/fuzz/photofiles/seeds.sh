# Seeds for the photo readers: <corpus folder> <program>. Small JPEGs made by ImageMagick, their metadata
# set by the exiv2 tool as cameras and other programs leave it: EXIF with a date, exposure and a
# position, XMP and IPTC fields, a comment and an APP marker, grey and progressive scans, and an EXIF
# version stored as SLONG.
set -eu
out=$1
if ! command -v convert >/dev/null || ! command -v exiv2 >/dev/null; then
  echo "ImageMagick or exiv2 is missing: no photo seeds" >&2
  exit 0
fi
convert -size 16x12 gradient:red-blue -quality 80 "$out/seed-exif.jpg"
exiv2 -M"set Exif.Image.Make Vyn" -M"set Exif.Image.Model Cam 300" -M"set Exif.Image.Orientation 6" \
  -M"set Exif.Photo.DateTimeOriginal 2024:05:01 10:20:30" -M"set Exif.Photo.ExposureTime 1/250" \
  -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.Flash 25" -M"set Exif.Photo.ISOSpeedRatings 200" \
  -M"set Exif.GPSInfo.GPSLatitude 48/1 8/1 3075/100" -M"set Exif.GPSInfo.GPSLatitudeRef N" \
  -M"set Exif.GPSInfo.GPSLongitude 11/1 34/1 0/1" -M"set Exif.GPSInfo.GPSLongitudeRef W" "$out/seed-exif.jpg"
convert -size 12x8 xc:gray50 -colorspace Gray -comment "scanned" "$out/seed-grey-comment.jpg"
exiv2 -M"set Xmp.dc.title lang=x-default Beach" -M"set Xmp.dc.description lang=x-default Sun and sea" \
  -M"set Xmp.xmp.Rating 4" -M"set Iptc.Application2.Keywords sun" -M"set Iptc.Application2.Caption Beach" \
  "$out/seed-grey-comment.jpg"
convert -size 16x16 plasma:fractal -seed 7 -interlace JPEG -quality 60 "$out/seed-progressive.jpg"
convert -size 8x8 xc:green "$out/seed-version.jpg"
exiv2 -M"set Exif.Photo.ExifVersion SLong 48" -M"set Exif.Image.Artist Me" "$out/seed-version.jpg"
