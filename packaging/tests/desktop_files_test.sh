#!/usr/bin/env bash
# The desktop entry, the AppStream data and the project file type pass their validators, and
# name each other consistently (type, icon, desktop id), so a file manager opens a .vvp file
# with the workbench.
# Usage: desktop_files_test.sh PACKAGING_DIR DESKTOP_FILE_VALIDATE APPSTREAMCLI UPDATE_MIME_DATABASE
set -euo pipefail
dir=$1 desktop_file_validate=$2 appstreamcli=$3 update_mime_database=$4
id=com.velmora.SoundCompiler
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in "$desktop_file_validate" "$appstreamcli" "$update_mime_database"; do
  [ -x "$tool" ] || fail "a validator is missing: run scripts/setup.sh (desktop-file-utils, appstream, shared-mime-info)"
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-desktop-files.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$desktop_file_validate" "$dir/$id.desktop" || fail "$id.desktop is not valid"
"$appstreamcli" validate --no-net "$dir/$id.metainfo.xml" || fail "$id.metainfo.xml is not valid"

# update-mime-database reads the type as a desktop does; a broken file gives no glob.
mkdir -p "$scratch/mime/packages"
cp "$dir/$id.mime.xml" "$scratch/mime/packages/$id.xml"
XDG_DATA_HOME=$scratch XDG_DATA_DIRS=$scratch "$update_mime_database" "$scratch/mime" >"$scratch/mime.log" 2>&1 || { cat "$scratch/mime.log"; fail "update-mime-database failed"; }
[ ! -s "$scratch/mime.log" ] || { cat "$scratch/mime.log"; fail "update-mime-database complained"; }
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$dir/$id.mime.xml")
grep -q ":$type:\*\.vvp$" "$scratch/mime/globs2" || fail "no *.vvp glob for $type"
grep -q "Velmora voice project " "$scratch/mime/magic" || fail "no magic for $type"

grep -qx "MimeType=$type;" "$dir/$id.desktop" || fail "the desktop entry does not open $type"
grep -qx "Icon=$id" "$dir/$id.desktop" || fail "the desktop entry's icon is not $id"
[ -s "$dir/$id.svg" ] || fail "no icon $id.svg"
grep -q "<mediatype>$type</mediatype>" "$dir/$id.metainfo.xml" || fail "metainfo lacks $type"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$dir/$id.metainfo.xml" ||
  fail "metainfo does not launch $id.desktop"
echo "desktop files valid"
