# Seeds for the Config.txt and camera.txt reader: <corpus folder> <program>. Files as the program and
# its installer write them, with the hand edits users make: a section twice, a key without a name,
# escapes, "$" in a path, a UTF-16 table with its byte order mark, a group path that climbs, a key
# marked "!", and bytes the toolkit's decoders take for values that are no character (past U+10FFFF in
# UTF-8 and in UTF-32).
set -eu
out=$1
printf 'Version=5.2.0\nLocale=de\n[UserEntries]\n1=/Paths/Album\n2=Locale\n[Paths]\nAlbum=$HOME/Pictures/Vyn\n[Window/Main]\nWidth=1024\nHeight=768\n' \
  >"$out/seed-config"
printf '[Model1]\nCameraDisplayName=Vyn Cam 300\nDriver=qn300.so\n[Model2]\nCameraDisplayName=Vyn Cam Mini\n' >"$out/seed-camera"
printf '[Model1]\r\nCameraDisplayName=One\r\n=orphan value\r\n[Model1]\r\nDriver=again.so\r\n[model1]\r\nx=1\r\n' >"$out/seed-hand-edited"
printf '# comment\n; other comment\n[a\\]b/c/../d/./e//f]\nkey\\=name = "quoted value" \nk\\\\ey=x\n[/]\nroot=1\n[]\nempty=1\n' \
  >"$out/seed-escapes"
printf '\377\376[\000M\000o\000d\000e\000l\0001\000]\000\n\000N\000=\000\344\000\n\000' >"$out/seed-utf16"
printf '\013\014[x=/a/a/a/a/a/a]\n\tgroup/sub/key=value\n' >"$out/seed-blank-start"
printf 'Version=5.2.0\n[Mail]\nSender=J\364\235\235\235\n' >"$out/seed-past-unicode"
printf '\377\376\000\000k\000\000\000=\000\000\000uuuu\n\000\000\000' >"$out/seed-utf32-past-unicode"
printf '[Model1]\n!CameraDisplayName=One\n  \\!!Driver=x.so\n!=v\n' >"$out/seed-marked-keys"
