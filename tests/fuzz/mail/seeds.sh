# Seeds for the mail builder: <corpus folder> <program>. Each seed is recipients, subject, text, a read
# size and a file, as libFuzzer's data provider takes them apart (a backslash ends a string, "\\" is one).
set -eu
out=$1
printf 'anna@example.invalid; bob@mail.example.invalid,\\Urlaub am Meer \303\274ber Ostern\\Hallo,\nanbei die Fotos.\r\n\n-- \nGr\303\274\303\237e\\\200\377\330\377\340\000\020JFIF\000' \
  >"$out/seed-photos"
printf 'not an address\\=?UTF-8?B?x?= plain\\ trailing blank \nline of %s\\\010abc' "$(printf '%0100d' 7)" >"$out/seed-odd"
