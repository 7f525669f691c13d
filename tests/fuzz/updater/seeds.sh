# Seeds for the update service's replies: <corpus folder> <program>. Replies as the service gives them:
# nothing new, an installer with its locale and camera model, a list of several commands, a local
# installer, and an installer whose items carry keys install.log cannot take as they are.
set -eu
out=$1
printf 'nothing' >"$out/seed-nothing"
printf 'do:inst:https://updates.example.invalid/files/VynSetup-5.2.0+1.exe&locale=de_DE&Model=Cam 300&CameraDisplayName=Vyn Cam 300' \
  >"$out/seed-installer"
printf 'do:popup://Neue Version&&wait:5&&exec:notes.txt&&https://www.example.invalid/news?x=1#top&&quit' >"$out/seed-list"
printf 'do:inst:file:///tmp/VynSetup.exe&locale=en_US&&wait:120' >"$out/seed-local"
printf 'do:inst:https://u.example.invalid/a/..%%2f.setup&a/b=1&=empty& spaced =v&line\nbreak=2&Locale=x=y&Locale=fr_FR' \
  >"$out/seed-odd-keys"
