#!/usr/bin/env bash
# Every program of the kit has a manual page, each page renders without a warning, and each page
# agrees with what its program prints as usage (the page source's "help" line says how to get
# it): every usage form the program prints is a SYNOPSIS line of the page, every option the
# program names is documented, and for a full --help text every option the page documents is
# one the program names. So a new option, or one dropped, shows here until the page follows.
# Usage: man_pages_test.sh BUILD_DIR PAGE_SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
sources=$2
kit=$build/kit
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-man.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The programs that must have a page: the workbench and every program of bin/.
programs=(Velmora_Sound_Compiler)
for program in "$kit"/bin/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=$(basename "$program")
  [[ $name == Update[0-9A-Fa-f]* ]] && name=Update
  programs+=("$name")
done
for name in "${programs[@]}"; do
  [ -f "$sources/$name.txt" ] || fail "$name has no manual page source $sources/$name.txt"
done

# Usage forms and SYNOPSIS lines compared without the program's name and with blanks squeezed.
squeeze() { sed -e 's/[[:space:]]\+/ /g' -e 's/^ //' -e 's/ $//'; }
options() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u || true; }
# section NAME FILE: the lines of one section of a page source.
section() { awk -v want="$1" '/^[A-Z][A-Z0-9 ]+$/ { inside = ($0 == want); next } inside' "$2"; }

checked=0
for source in "$sources"/*.txt; do
  name=$(basename "$source" .txt)
  page=$build/man/$name.1.gz
  [ -s "$page" ] || fail "$page was not generated"
  zcat "$page" > "$scratch/page.1"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$scratch/page.1" \
    > /dev/null 2> "$scratch/warnings" || fail "$name.1 does not render"
  [ ! -s "$scratch/warnings" ] || { cat "$scratch/warnings" >&2; fail "$name.1 renders with warnings"; }

  help=$(sed -n 2p "$source")
  [[ $help == help* ]] || fail "$source: line 2 is not the help line"
  arguments=${help#help}
  [ "$arguments" != " none" ] || continue
  case $name in
    Velmora_Sound_Compiler) program=$kit/$name ;;
    Update) program=$(ls "$kit"/bin/Update[0-9A-Fa-f]* | head -1) ;;
    *) program=$kit/bin/$name ;;
  esac
  [ -x "$program" ] || fail "no program $program for $name.1"
  # shellcheck disable=SC2086  # the help line's arguments are words
  timeout 20 env QT_QPA_PLATFORM=offscreen "$program" $arguments < /dev/null > "$scratch/usage" 2>&1 || true

  # The usage forms: a "usage:" line (boxed or not; the program as the system calls it is
  # dropped), lines under it that start with the program's name, and lines starting with
  # blanks and "[" that continue a form.
  awk -v program="$name" '
    function flush() { if (form != "") print form; form = "" }
    {
      line = $0
      sub(/^[ *]*/, "", line); sub(/[ *]*$/, "", line)
      if (tolower(line) ~ /^usage: /) {
        flush(); sub(/^[^ ]+ +[^ ]+/, "", line); form = line; inside = 1; next
      }
      if (!inside) next
      split(line, word, " ")
      first = word[1]; sub(/.*\//, "", first)
      if ($0 ~ /^[ \t]/ && first == program) { flush(); sub(/^[^ ]+/, "", line); form = line; next }
      if ($0 ~ /^[ \t]+\[/) { form = form " " line; next }
      flush(); inside = 0
    }
    END { flush() }' "$scratch/usage" | squeeze > "$scratch/forms"
  [ -s "$scratch/forms" ] || { cat "$scratch/usage" >&2; fail "$name$arguments printed no usage line"; }
  section SYNOPSIS "$source" |
    awk '/^[^ ]/ { if (form != "") print form; form = $0; sub(/^[^ ]+/, "", form); next }
         /^ / { form = form " " $0 }
         END { if (form != "") print form }' | squeeze > "$scratch/synopsis"
  while IFS= read -r form; do
    grep -qxF -- "$form" "$scratch/synopsis" ||
      fail "$name prints the usage \"$name $form\", which is no SYNOPSIS line of $name.1"
  done < "$scratch/forms"

  options < "$scratch/usage" > "$scratch/program-options"
  { section SYNOPSIS "$source"; section OPTIONS "$source"; } | options > "$scratch/page-options"
  missing=$(comm -23 "$scratch/program-options" "$scratch/page-options")
  [ -z "$missing" ] || fail "$name.1 does not document $(echo $missing)"
  if [ "$arguments" = " --help" ]; then
    extra=$(comm -13 "$scratch/program-options" "$scratch/page-options")
    [ -z "$extra" ] || fail "$name.1 documents $(echo $extra), which $name --help does not name"
  fi
  checked=$((checked + 1))
done
echo "${#programs[@]} programs have manual pages; $checked agree with their usage texts"
