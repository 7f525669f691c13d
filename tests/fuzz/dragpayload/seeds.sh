# Seeds for the drag-and-drop content list: <corpus folder> <program>. Lists as the program's windows
# offer them: photos and videos with their database ids, a path holding a tab, a backslash and a line
# break (escaped), an item without a database id, a list from a window without a source, and one that
# is no UTF-8.
set -eu
out=$1
printf '<ContentList>\n12\n/home/me/Pictures/beach.jpg\t1\t42\timage/jpeg\n/home/me/Videos/a\\tb\\\\c\\nd.avi\t2\t-1\tvideo/x-msvideo\n' \
  >"$out/seed-items"
printf '<ContentList>\n-1\n/media/card/DCIM/100VYN/IMG_0001.JPG\t1\t-1\t\n' >"$out/seed-no-source"
printf '<ContentList>\r\nx\n;\t\t\n/a\t+3\t0x10\n' >"$out/seed-damaged"
# A path whose bytes decode to a code point past U+10FFFF (no UTF-8; the toolkit lets it through).
printf '<ContentList>\n1\n/media/card/\364\257\270\221.jpg\t1\t-1\t\n' >"$out/seed-past-unicode"
