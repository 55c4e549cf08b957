#!/bin/sh
# Installs the build under a scratch DESTDIR and runs the installed mirald
# from elsewhere: it must need nothing from the build tree.
build=$1
dest=$(mktemp -d) || exit 1
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /opt/mirald >/dev/null || exit 1
bin=$dest/opt/mirald/bin/mirald
test -x "$bin" || { echo "no $bin"; exit 1; }
test -f "$dest/opt/mirald/share/man/man1/mirald.1" || { echo "no manual page"; exit 1; }
test -x "$dest/opt/mirald/libexec/mirald/web-server" || { echo "no page server"; exit 1; }
cd "$dest" || exit 1
printf 'Bonjour\n' > notes.txt
"$bin" --version | grep -q '^mirald ' || exit 1
"$bin" make notes.txt -o NOTES.COM || exit 1
"$bin" shot NOTES.COM | grep -q 'ESC=Sortie' || { echo "the installed mirald cannot run a copy"; exit 1; }
"$bin" web NOTES.COM -o page || exit 1
test -f page/engine/wdosbox.wasm && grep -q '<title>NOTES.TXT</title>' page/index.html ||
  { echo "the installed mirald cannot make a page"; exit 1; }
