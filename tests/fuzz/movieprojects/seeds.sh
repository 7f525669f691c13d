# Seeds for the movie projects' storage: <corpus folder> <program>. Small media databases made from the
# template's schema script by the sqlite3 tool, with small pages: a project of every kind of frame (a
# library photo and clip with its thumbnail, a text slide, transitions, a photo from outside the
# library), one with stored values the program corrects (a volume of 150, a frame of kind 5, nulls, an
# unnamed colour), an empty one, a library of an older version that the template upgrades, one whose
# clips' table lacks a column, one whose System table has no version column, and one whose frame rows
# are out of id order (two row ids swapped on the table's page, as a torn write leaves them).
set -eu
out=$1
schema=$(dirname "$0")/../../../resources/database/Glimmerdex.sql
if ! command -v sqlite3 >/dev/null; then
  echo "sqlite3 is missing: no database seeds" >&2
  exit 0
fi
rows="
INSERT INTO PICTURES (PictureID, PictureFilePath, PictureDateYear, PictureDateMonth, PictureDateDay, FileSize,
  PictureDate, Title, Description, Keywords)
  VALUES (7, '/home/me/Pictures/beach.jpg', 2024, 4, 1, 2048, '2024-05-01 10:20:30', 'Beach', 'Sun', 'sea; sun');
INSERT INTO VIDEOS (VideoID, VideoFilePath, FileSize, Width, Height, Duration, fps, TNWidth, TNHeight, Thumbnail)
  VALUES (3, '/home/me/Videos/lake.avi', 4096, 320, 240, 12, 25, 2, 1, x'FF000000FF00');
INSERT INTO MMProjects (ID, Name, DimensionX, DimensionY, BGColor, TextColor, MusicFile, MusicVolume, OverlayText,
  FontName, FontStyle, FontSize, TextAligment)
  VALUES (1, 'Holiday', 640, 480, 'black', 'rgb(18, 52, 86)', '/home/me/Music/song.mp3', 80, 'Summer', 'Sans', 3, 14, 1);
INSERT INTO MMFrames (ProjectID, Position, Type, Properties, UniqueItemID) VALUES
  (1, 0, 1, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><photo Effect=\"0\" Duration=\"4\" Scale=\"100\" ScaleToFit=\"1\"/>', 7),
  (1, 1, 4, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><transition Duration=\"2\" TType=\"3\"/>', 0),
  (1, 2, 2, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><video In=\"2\" Out=\"9\" Effect=\"0\" Scale=\"100\" ScaleToFit=\"1\" MVolume=\"60\" MKeepOriginal=\"0\"/>', 3),
  (1, 3, 4, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><transition Duration=\"1\" TType=\"0\"/>', 0),
  (1, 4, 3, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><text Aligment=\"1\" Duration=\"5\" Color=\"#FFFFFF\" BGColor=\"#000080\" FName=\"Sans\" FStyle=\"2\" FSize=\"24\">The end</text>', 0),
  (1, 5, 4, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><transition Duration=\"2\" TType=\"1\"/>', 0),
  (1, 6, 1, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><photo Effect=\"1\" Duration=\"3\" Scale=\"50\" ScaleToFit=\"0\" Path=\"/media/card/IMG_0001.JPG\"/>', 0);
INSERT INTO MMProjects (ID, Name, DimensionX, DimensionY, BGColor, MusicVolume, FontStyle, FontSize)
  VALUES (2, 'Odd', 0, NULL, 'no colour', 150, 7, 0);
INSERT INTO MMFrames (ProjectID, Position, Type, Properties, UniqueItemID) VALUES
  (2, 1, 5, '<?xml version=\"1.0\"?><other/>', 0), (2, 0, 2, NULL, 99), (2, 2, 3, 'not xml', NULL);
INSERT INTO MMProjects (ID, Name) VALUES (5, 'Empty');
"
make() {
  rm -f "$1"
  sqlite3 -bail "$1" "PRAGMA page_size=512;" ".read $schema" "$2" "VACUUM;"
}
make "$out/seed-projects.db" "$rows"
make "$out/seed-upgrade.db" "$rows
DELETE FROM System; INSERT INTO System (DBVersion) VALUES (3); DROP TABLE MMFrames;"
make "$out/seed-video-column-gone.db" "$rows
ALTER TABLE VIDEOS DROP COLUMN CodecAudio;"
make "$out/seed-version-column-gone.db" "$rows
ALTER TABLE System RENAME COLUMN DBVersion TO Other;"
command -v python3 >/dev/null || exit 0
make "$out/seed-frames-out-of-order.db" "$rows"
python3 - "$out/seed-frames-out-of-order.db" <<'PY'
import sqlite3, sys
path = sys.argv[1]
with sqlite3.connect(path) as db:
    root = db.execute("SELECT rootpage FROM sqlite_master WHERE name = 'MMFrames'").fetchone()[0]
    size = db.execute("PRAGMA page_size").fetchone()[0]
data = bytearray(open(path, "rb").read())
page = (root - 1) * size
# Down the first child pointers to the first leaf page.
while data[page] == 0x05:
    cell = page + ((data[page + 12] << 8) | data[page + 13])
    page = (int.from_bytes(data[cell:cell + 4], "big") - 1) * size
def row_id(cell):
    at = page + ((data[page + 8 + 2 * cell] << 8) | data[page + 9 + 2 * cell])
    while data[at] & 0x80:
        at += 1
    return at + 1
if data[page] == 0x0D:
    first, second = row_id(0), row_id(1)
    data[first], data[second] = data[second], data[first]
    open(path, "wb").write(data)
PY
