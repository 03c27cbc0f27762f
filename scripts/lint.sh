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

# clang-tidy takes its rules from the .clang-tidy above the files it reads, the batches among
# them (handing it the rules on the command line instead makes it report, and drop, tens of
# thousands of findings in Qt's headers: a third more time).
case "$(realpath "$build_dir")/" in
  "$PWD"/*) ;;
  *)
    echo "lint: $build_dir lies outside the tree, where clang-tidy would not find .clang-tidy" >&2
    exit 2
    ;;
esac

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
# parser, scanner and moc files), in batches of a target's sources (scripts/lint_batches.py);
# headers, and the sources inside a batch, are checked through the header filter.
modules='toollib|linker|checker|compiler|dumper|voxconv|writer|updater|voxbox|kitdata|workbench'
lint_dir="$build_dir/lint"
mkdir -p "$lint_dir"
python3 scripts/lint_batches.py "$build_dir/compile_commands.json" "$lint_dir" "^$PWD/($modules)/"
echo "lint: clang-tidy over the translation units of $build_dir/compile_commands.json"
if ! run-clang-tidy-14 -quiet -j "$jobs" -p "$lint_dir" \
    -header-filter="^$PWD/($modules)/[^.]*\\.(h|cpp)\$" \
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
