#!/usr/bin/env python3
"""Makes clang-tidy's compile database from the build's: scripts/lint.sh's helper.

  lint_batches.py BUILD_COMPILE_COMMANDS LINT_DIR SOURCE_REGEX

Reads the sources whose path matches SOURCE_REGEX, each once (test fixtures compiled into
several test programs need reading only once), with gcc's precompiled-header options and its
gcc-only warning options taken out (clang cannot read a gcc .gch; the headers behind it are
included by the sources anyway). A target's sources (built with the same options) are read in
batches of eight, as the unity builds compile them: the Qt and GoogleTest headers, whose parse
and walk is most of clang-tidy's time, are then read once per batch rather than once per
source. A batch is a file of #include lines in LINT_DIR/batches; LINT_DIR/compile_commands.json
lists the batches and the sources read alone. A source holding a using-declaration is read
alone: clang-tidy looks for unused using-declarations in the main file only. A unity build's
entries (CMake's Unity/unity_N_cxx.cxx) stand for the sources they include, each read as above
with the options of its unit.
"""
import json
import os
import re
import shlex
import sys

BATCH_SIZE = 8
# gcc's own warning names, which clang reports as unknown options.
GCC_ONLY = {"-Wno-error=stringop-overflow", "-Wno-error=restrict"}
DROPPED = {"-Winvalid-pch", "-fpch-preprocess", "-c", "-MD"}
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT"}
# Any using that is neither a using-directive nor an alias; a false match only costs time.
USING_DECLARATION = re.compile(r"\busing\s+(?!namespace\b)[^=;{}()]*;")
UNITY_SOURCE = re.compile(r"/Unity/unity_\d+_(c|cxx)\.(c|cxx)$")
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"$', re.M)


def reads_alone(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        return USING_DECLARATION.search(source.read()) is not None


def sources_of(entry):
    """The sources an entry compiles: its file, or the sources a unity build's unit includes."""
    if not UNITY_SOURCE.search(entry["file"]):
        return [entry["file"]]
    with open(entry["file"], encoding="utf-8") as unit:
        return UNITY_INCLUDE.findall(unit.read())


def target_of(entry):
    """The CMake target that compiles the entry: the "CMakeFiles/NAME.dir" of its object."""
    output = entry.get("output", "")
    if not output:
        words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        output = words[words.index("-o") + 1] if "-o" in words[:-1] else ""
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    return match.group(1) if match else output


def options_of(entry):
    """The entry's compiler options without its source, outputs and gcc-only options."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    source = entry["file"]
    kept, i = [], 0
    while i < len(words):
        word = words[i]
        if word in DROPPED_WITH_VALUE or (
                word == "-include" and i + 1 < len(words) and words[i + 1].endswith("cmake_pch.hxx")):
            i += 2
            continue
        if word not in DROPPED and word not in GCC_ONLY and word != source and \
                os.path.join(entry["directory"], word) != source:
            kept.append(word)
        i += 1
    return kept


def main():
    source_db, lint_dir, own = sys.argv[1], sys.argv[2], re.compile(sys.argv[3])
    batch_dir = os.path.abspath(os.path.join(lint_dir, "batches"))
    os.makedirs(batch_dir, exist_ok=True)
    for old in os.listdir(batch_dir):
        os.remove(os.path.join(batch_dir, old))

    seen, batches = set(), []
    for entry in json.load(open(source_db)):
        key = None
        for path in sources_of(entry):
            if path in seen or not own.match(path):
                continue
            seen.add(path)
            key = key or (entry["directory"], target_of(entry), tuple(options_of(entry)))
            if reads_alone(path):
                batches.append((key, [path]))
                batches.append((None, []))  # nothing joins it
            elif batches and batches[-1][0] == key and len(batches[-1][1]) < BATCH_SIZE:
                batches[-1][1].append(path)
            else:
                batches.append((key, [path]))

    batches = [batch for batch in batches if batch[1]]
    entries = []
    for n, ((directory, _, options), files) in enumerate(batches):
        name = files[0]
        if len(files) > 1:
            name = os.path.join(batch_dir, "batch%03d.cpp" % n)
            with open(name, "w") as out:
                out.writelines('#include "%s"\n' % f for f in files)
        entries.append({"directory": directory, "file": name,
                        "arguments": list(options) + ["-c", name]})
    with open(os.path.join(lint_dir, "compile_commands.json"), "w") as out:
        json.dump(entries, out, indent=1)
    print("lint: %d sources in %d batches" % (len(seen), len(entries)))


if __name__ == "__main__":
    main()
