# Seeds for the INI reader: <corpus folder> <program>. Files as programs and drivers write them, and the
# damage a file picks up on a drive: CR-LF endings, quotes, numbers in hex, a repeated section, a cut
# last line, a NUL, and a line longer than the reader looks at.
set -eu
out=$1
printf '[Settings]\nLanguage=English\nVolume=75\nPath="C:\\Program Files\\Vyn"\n\n[Camera]\nModel=0x1A\nExposure=-3\n' \
  >"$out/seed-settings"
printf '; written by hand\r\n[General]\r\nName = Holiday \r\nCount=+12\r\n[general]\r\nCount=13\r\nQuoted='"'"'one'"'"'\r\n' \
  >"$out/seed-crlf"
printf '[A]\nkey=1\nno equals sign here\n=nameless\n[B\nkey2=[x]\n[C]  trailing\nlast=cut' >"$out/seed-damaged"
printf '[Bin]\nk=a\000b\n[\000]\nz\000=1\n\377\376=2\n' >"$out/seed-nul"
printf 'H[Long]\nkey=%s\n' "$(printf '%0200d' 0)" >"$out/seed-long"
