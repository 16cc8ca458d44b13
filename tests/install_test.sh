#!/usr/bin/env bash
# Installs the build into a scratch prefix, as `cmake --install` does for a
# user, and checks what landed: the viewer in bin/ telling its version, and
# the manual page in share/man/man1/ rendering without a warning.
#
#   install_test.sh BUILD_DIR VERSION [EMULATOR WORDS...]
#
# A cross build hands its emulator in, and the installed viewer runs through it.
set -euo pipefail
build=$1 version=$2
shift 2
emulator=("$@")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tesselink-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install test: $*" >&2; exit 1; }
[ -x "$prefix/bin/tesselink" ] || fail "no executable bin/tesselink"
got=$("${emulator[@]}" "$prefix/bin/tesselink" --version)
[ "$got" = "tesselink $version" ] || fail "--version says '$got', not 'tesselink $version'"

page=$prefix/share/man/man1/tesselink.1.gz
[ -f "$page" ] || fail "no manual page share/man/man1/tesselink.1.gz"
# groff's warnings come on standard error; MANROFFSEQ='' keeps man from
# running preprocessors that the page does not ask for.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings:"$'\n'"$warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null)
for part in "tesselink - text-mode viewer" "EXIT STATUS" "QZSALES.DAT" "LPDEST" "--store dir" "Tesselink $version"; do
  grep -qF -- "$part" <<<"$text" || fail "the rendered page lacks '$part'"
done
echo "installed and checked under $prefix"
