#!/usr/bin/env bash
# Checks the tree's own C++ sources against the house style: clang-format in check mode
# (.clang-format: layout and include order), one header guard (#pragma once as every header's
# first directive) and clang-tidy (.clang-tidy) with the build's compile_commands.json.
#   scripts/lint.sh [build-dir]   (default: build; build it first: clang-tidy reads the
#                                  generated parser and moc headers)
# KIT_LINT_JOBS sets how many clang-tidy processes run at once (default: the number of cores).
# Exits non-zero when a file is not formatted or clang-tidy reports a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
jobs=${KIT_LINT_JOBS:-$(nproc)}

if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "lint: $build_dir/compile_commands.json is missing; configure and build first" >&2
  exit 2
fi

status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h')

echo "lint: clang-format over ${#sources[@]} files"
if ! printf '%s\0' "${sources[@]}" | xargs -0 -P"$jobs" -n20 clang-format-14 --dry-run --Werror; then
  status=1
fi

# One header guard style: #pragma once as every header's first directive (clang-tidy 14's
# llvm-header-guard would want path-named #ifndef guards instead).
echo "lint: header guards"
while IFS= read -r header; do
  if [ "$(grep -m1 '^#' "$header")" != "#pragma once" ]; then
    echo "$header: the first directive is not #pragma once"
    status=1
  fi
done < <(git ls-files '*.h')

# clang-tidy reads the translation units of the build's own source folders (not the generated
# parser, scanner and moc files); headers are checked through the files that include them.
# Its database is the build's with gcc's precompiled-header options and gcc-only warning options
# taken out (clang cannot read a gcc .gch; the headers behind it are included by the sources anyway) and each source once
# (test fixtures compiled into several test programs need reading only once).
modules='toollib|linker|checker|compiler|dumper|voxconv|writer|updater|voxbox|kitdata|workbench'
lint_dir="$build_dir/lint"
mkdir -p "$lint_dir"
python3 - "$build_dir/compile_commands.json" "$lint_dir/compile_commands.json" <<'EOF'
import json, shlex, sys
entries, seen = [], set()
# gcc's own warning names, which clang reports as unknown options.
gcc_only = {"-Wno-error=stringop-overflow", "-Wno-error=restrict"}
for entry in json.load(open(sys.argv[1])):
    if entry["file"] in seen:
        continue
    seen.add(entry["file"])
    words = shlex.split(entry.pop("command")) if "command" in entry else entry.pop("arguments")
    kept, i = [], 0
    while i < len(words):
        if words[i] in ("-Winvalid-pch", "-fpch-preprocess") or words[i] in gcc_only:
            i += 1
        elif words[i] == "-include" and words[i + 1].endswith("cmake_pch.hxx"):
            i += 2
        else:
            kept.append(words[i])
            i += 1
    entry["arguments"] = kept
    entries.append(entry)
json.dump(entries, open(sys.argv[2], "w"), indent=1)
EOF
echo "lint: clang-tidy over the translation units of $build_dir/compile_commands.json"
if ! run-clang-tidy-14 -quiet -j "$jobs" -p "$lint_dir" "^$PWD/($modules)/" \
    > "$lint_dir/clang-tidy.log" 2>&1; then
  status=1
fi
# run-clang-tidy colours its output even into a file.
sed -i 's/\x1b\[[0-9;]*m//g' "$lint_dir/clang-tidy.log"
if grep -q "warning:\|error:" "$lint_dir/clang-tidy.log"; then
  grep "warning:\|error:" "$lint_dir/clang-tidy.log" | sort -u
  status=1
fi

exit $status
