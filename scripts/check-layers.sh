#!/usr/bin/env bash
# Keeps the layers of cmake/layers.table, the one layer table, in two halves:
#
# - The build: a configure of the project (build/layers-check, without the suites) runs
#   cmake/Layers.cmake's judge over every layer target: what it links, its include
#   folders, forced includes, search-path options and precompiled headers, against the
#   table. The compiler then keeps the rest of what it can see: each library compiles
#   from an include root that holds only the folders its row allows.
# - The sources: every #include and __has_include of the work tree is judged here, since
#   the compiler finds some third-party headers on its own search path whatever the
#   layer (FFmpeg's, ogg's, X11's), and an include of ours that resolves is not always
#   one the row allows (the engine's stages share one library; the application may name
#   only the engine headers of @application-engine, though their own includes are
#   compiled with it). Symlinks are refused (the layers hold plain files), and so are
#   header templates (configure_file's .h.in) whose includes break the table.
#
# The files are the tracked ones and the new ones not yet added, but not those git
# ignores (the build directories among them): a file is checked before it is committed.
# Every C++ file kind is read (.cpp, .h, .hpp, .cc, .hh, .inl, ...), templates of them
# (.h.in, .h.cmake), and any other file of ours that one of them includes (the .xpm
# images), with its own folder's row.
#
# An include of ours is judged by the folder of the including file and the folder of the
# file it names; it names files from the repository root ("engine/ogg/x.h"), as every
# include here does, and one that names no such file that way is refused too, so a
# relative spelling cannot step round the table. <...> includes are judged the same way
# when they name a file of ours; the others by the library of the table they belong to,
# and a header of no library there is refused outside the rows that may use anything. A
# file is also judged by the third-party headers it reaches through the headers of ours
# it includes: the application may not see FFmpeg through an engine header it may use.
#
# An include is read as the compiler reads it: lines joined at a backslash, comments
# (also inside the line, also over several lines) and string literals taken for what
# they are, "#  include", "%:include", "??=include", #include_next, #import and the
# file a "#pragma GCC dependency" looks up alike. One the check cannot follow, through
# a macro, is refused, and so is a path with ".", ".." or an empty part. Each offence is
# printed as file:line with the rule it breaks; the exit status is 1 when there is any,
# 0 when there is none.
#   scripts/check-layers.sh [--sources-only]   (--sources-only: no configure)
#   scripts/check-layers.sh --roots BUILD        (only the include roots of a configured build)
# Needs git, bash and awk, and for the build's half cmake and the packages of
# scripts/install-deps.sh. scripts/test-checks.sh plants offences and checks each is told.
set -euo pipefail
cd "$(dirname "$0")/.."
sources_only=0
[ "${1:-}" = --sources-only ] && sources_only=1
# The configure judges the include roots before its generate step, which may write files
# of its own into them (file(GENERATE)): after it they hold what the configure made, as
# its list (layers.manifest) says, and nothing more.
roots_hold_what_was_made() {
  local build=$1 extra
  extra=$(comm -13 <(sort -u "$build/layers.manifest") \
    <(cd "$build/layers" && find . -mindepth 1 ! -type d -printf '%P\n' | sort -u))
  [ -z "$extra" ] && return 0
  while IFS= read -r e; do
    echo "$build/layers/$e: put into an include root round cmake/layers.table" >&2
  done <<<"$extra"
  return 1
}
if [ "${1:-}" = --roots ]; then
  roots_hold_what_was_made "$2"
  exit
fi

table=cmake/layers.table
[ -f "$table" ] || {
  echo "No layer table: $table" >&2
  exit 2
}
offences=0

# Tracked files still in the work tree, and new ones not ignored, by their own names
# (-z: git quotes unusual ones otherwise). A tracked file deleted but not yet committed
# is no longer there to include or to read.
files=()
while IFS= read -r -d '' f; do
  if [ -L "$f" ]; then
    # A symlink would let a folder hold any layer's file under its own name.
    echo "$f:1: is a symlink (to $(readlink -- "$f")): the layers hold plain files (cmake/layers.table)"
    offences=$((offences + 1))
  elif [ -f "$f" ]; then files+=("$f"); fi
done < <(git ls-files -z --cached --others --exclude-standard | sort -zu)
# Every kind of C++ source and header, in either case, "./" first so that no name reads
# as an awk assignment. Files of other kinds are read when a C++ file includes them.
sources=()
shopt -s nocasematch
for f in "${files[@]}"; do
  case "$f" in
    *.c | *.cc | *.cp | *.cpp | *.cxx | *.c++ | *.cppm | *.ixx | *.h | *.hh | *.hp | *.hpp | *.hxx | *.h++ | \
      *.inl | *.ipp | *.tpp | *.tcc | *.txx | *.inc | *.h.in | *.hpp.in | *.hh.in | *.cpp.in | *.h.cmake | \
      *.hpp.cmake | *.h.cmakein) sources+=("./$f") ;;
  esac
done
shopt -u nocasematch

# Two inputs first, the table and the work tree's files; then the C++ files themselves.
awk '
  function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
  # The row that governs a folder: its own, else its pattern row ("tests/*").
  function rowOf(dir,    top) {
    if (dir in allowed) return dir
    top = substr(dir, 1, index(dir "/", "/") - 1)
    return (top "/*") in allowed ? top "/*" : ""
  }
  function inGroup(name, item) { return (name in group) && index(" " group[name] " ", " " item " ") > 0 }
  function mayInclude(row, dir, inc,    n, i, items) {
    n = split(allowed[row], items, " ")
    for (i = 1; i <= n; ++i) {
      if (items[i] == dir || items[i] == inc) return 1
      if (items[i] == "@libraries") { if (dir in library) return 1; continue }
      if (items[i] ~ /^@/ && inGroup(items[i], inc)) return 1
    }
    return 0
  }
  # A shell pattern of the table as an anchored regular expression.
  function patternRegex(glob) {
    gsub(/[.+^$(){}|\[\]\\]/, "\\\\&", glob)
    gsub(/\*/, ".*", glob); gsub(/\?/, ".", glob)
    return "^" glob "$"
  }
  # The library of the table a header belongs to: "system" or "wxBase" when the whole
  # path is one of theirs, else the first library one part of the path matches
  # (<x86_64-linux-gnu/libavutil/md5.h> belongs to FFmpeg too); "" for none. wxKey is
  # then the toolkit header as the wxBase row names it (wx/string.h).
  function libraryOf(path,    n, i, j, k, parts) {
    for (k = 1; k <= nWhole; ++k) if (path ~ wholeRegex[k]) return wholeLib[k]
    n = split(path, parts, "/")
    wxKey = ""
    for (i = n - 1; i >= 1; --i) if (parts[i] == "wx") { wxKey = "wx"; for (j = i + 1; j <= n; ++j) wxKey = wxKey "/" parts[j]; break }
    for (i = 1; i <= n; ++i)
      for (k = 1; k <= nPart; ++k)
        if (parts[i] ~ partRegex[k]) {
          if (partLib[k] == "wx" && wxKey != "" && ("wxBase" SUBSEP wxKey) in wholeOf) return "wxBase"
          return partLib[k]
        }
    return ""
  }
  function mayUse(row, lib,    n, i, items) {
    if (lib == "system") return 1
    n = split(uses[row], items, " ")
    for (i = 1; i <= n; ++i)
      if (items[i] == "*" || items[i] == lib || (lib == "wxBase" && items[i] == "wx")) return 1
    return 0
  }
  function refusal(row, lib, inc) {
    return folder(file) " may not use " (lib == "" ? "a header of no library of the table (" inc ")" : lib " (" inc ")") \
      " (libraries it may use: " (uses[row] == "" ? "none but the system" : uses[row]) ")"
  }
  function offend(why) { printf "%s:%s: includes %s: %s\n", file, line, shown, why; ++offences }
  # Whether a file under the root is there but not ours (git ignores it): the compiler
  # would still find it through the root, so it is refused like a relative spelling.
  function ignoredFile(path,    got, probe) {
    if (!(path in probed)) {
      got = (getline probe < path)
      if (got >= 0) close(path)
      probed[path] = got >= 0
    }
    return probed[path]
  }

  # Judges the header name after an include (or inside __has_include).
  function judge(operand,    closer, rest, inc, quoted, from, to, row, lib, k) {
    sub(/^[ \t\f\v\r]+/, "", operand)
    quoted = substr(operand, 1, 1) == "\""
    closer = quoted ? "\"" : ">"
    if (!quoted && substr(operand, 1, 1) != "<") {
      shown = operand
      offend("an include through a macro (or anything but \"...\" or <...>) cannot be judged: name the header")
      return
    }
    rest = substr(operand, 2)
    if (!index(rest, closer)) { shown = operand; offend("the header name is not closed"); return }
    inc = substr(rest, 1, index(rest, closer) - 1)
    shown = substr(operand, 1, 1) inc closer
    if (("/" inc "/") ~ /\/(\.|\.\.)?\//) {
      offend("a path with \".\", \"..\" or an empty part is refused: includes are spelled plainly, ours from the repository root")
      return
    }
    from = folder(file)
    if (!(inc in isOurs)) {
      if (quoted) { offend("names no file of the repository from its root (includes are spelled from the root)"); return }
      if (ignoredFile(inc)) { offend("names a file of the work tree that git ignores"); return }
      lib = libraryOf(inc)
      row = rowOf(from)
      if (row == "") { offend("folder " from " has no row in the layer table"); return }
      if (!mayUse(row, lib)) { offend(refusal(row, lib, inc)); return }
      # Kept for what includes this file: it reaches this header too.
      if (lib != "system") { k = ++nLib[file]; libHeader[file, k] = inc; libName[file, k] = lib }
      return
    }
    k = ++nEdge[file]; edgeTo[file, k] = inc; edgeLine[file, k] = line
    # A file of ours of another kind (an image, a table) is read too, as part of its folder.
    if (!(inc in reading)) { reading[inc] = 1; ARGV[ARGC++] = "./" inc }
    to = folder(inc)
    if (from == to) return
    row = rowOf(from)
    if (row == "") { offend("folder " from " has no row in the layer table"); return }
    if (!mayInclude(row, to, inc))
      offend(from " may not include " to " (it may include: " (allowed[row] == "" ? "nothing outside itself" : allowed[row]) ")")
  }

  # One logical line ends: judge it when it is an include, and every __has_include in it
  # (a header a file may not include, it may not ask for either).
  function finish(    operand, rest) {
    line = codeLine
    if (code ~ (directive "([^A-Za-z0-9_]|$)")) {
      operand = code
      sub(directive, "", operand)
      judge(operand)
    }
    rest = code
    while (match(rest, /__has_include(_next)?[ \t\f\v]*\([ \t\f\v]*/)) {
      rest = substr(rest, RSTART + RLENGTH)
      operand = rest
      sub(/[ \t\f\v]*\).*$/, "", operand)
      judge(operand)
    }
    code = ""; codeLine = 0
  }
  # Appends one spliced line to the logical line in "code", without its comments (each
  # becomes one space, so a comment that runs over lines joins them, as the compiler
  # does) and with raw strings emptied; ordinary strings and characters stay whole, so
  # that a "/*" or a quote in them starts nothing.
  function lex(s,    tok, n) {
    while (s != "") {
      if (state == "comment") {
        n = index(s, "*/")
        if (!n) return
        s = substr(s, n + 2); state = ""; continue
      }
      if (state == "raw") {
        n = index(s, rawEnd)
        if (!n) return
        s = substr(s, n + length(rawEnd)); state = ""; code = code "\"\""; continue
      }
      if (!match(s, /\/[\/*]|["'"'"'<]/)) { code = code s; return }
      code = code substr(s, 1, RSTART - 1)
      tok = substr(s, RSTART, RLENGTH)
      s = substr(s, RSTART + RLENGTH)
      if (tok == "//") return
      if (tok == "/*") { code = code " "; state = "comment"; continue }
      if (tok == "<") {
        # The header name of an include is taken as it stands, up to its ">".
        code = code "<"
        if (code ~ ("(" directive "|__has_include(_next)?[ \t\f\v]*\\()[ \t\f\v]*<$") && (n = index(s, ">"))) {
          code = code substr(s, 1, n); s = substr(s, n + 1)
        }
        continue
      }
      if (tok == "\"" && code ~ /(^|[^A-Za-z0-9_])(u8|u|U|L)?R$/ && match(s, /^[^ ()\\\t]*\(/)) {
        rawEnd = ")" substr(s, 1, RLENGTH - 1) "\""
        s = substr(s, RLENGTH + 1); state = "raw"; continue
      }
      # A quote inside a number (1'"'"'000'"'"'000) separates its digits.
      if (tok == "'"'"'" && code ~ /(^|[^A-Za-z0-9_.])\.?[0-9][A-Za-z0-9_.'"'"']*$/) { code = code tok; continue }
      if (tok == "\"" ? match(s, /^([^"\\]|\\.)*"/) : match(s, /^([^'"'"'\\]|\\.)*'"'"'/)) {
        code = code tok substr(s, 1, RLENGTH); s = substr(s, RLENGTH + 1)
      } else {
        code = code tok s; return
      }
    }
  }
  function endFile() {
    if (spliced != "") { lex(spliced); spliced = "" }
    if (code != "") finish()
    state = ""; code = ""; codeLine = 0; splicedLine = 0
  }

  BEGIN {
    # A line ends where the compiler ends it: at LF, CR LF or a lone CR.
    RS = "\r\n|\r|\n"
    # What names a file for the compiler to read or find: an include of any spelling
    # ("#", "%:", or "??=" where a standard before C++17 reads trigraphs), and the pragma
    # that looks a file up on the search path.
    directive = "^[ \t\f\v]*(#|%:|[?][?]=)[ \t\f\v]*(include_next|include|import|pragma[ \t\f\v]+GCC[ \t\f\v]+dependency)"
    for (i = 3; i < ARGC; ++i) { f = ARGV[i]; sub(/^\.\//, "", f); reading[f] = 1 }
  }
  FNR == 1 && part < 3 { ++part }
  part == 1 && (/^[ \t]*#/ || /^[ \t]*$/) { next }
  part == 1 && /^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
  part == 1 {
    n = split($0, cells, "|")
    for (i = 1; i <= n; ++i) { gsub(/[[:space:]]+/, " ", cells[i]); gsub(/^ | $/, "", cells[i]) }
    if (section == "layers") {
      allowed[cells[1]] = cells[3]; uses[cells[1]] = cells[4]
      if (cells[2] != "-") library[cells[1]] = 1
    } else if (section == "groups") {
      group[cells[1]] = cells[2]
    } else if (section == "libraries") {
      n = split(cells[3], items, " ")
      for (i = 1; i <= n; ++i)
        if (cells[1] == "system" || cells[1] == "wxBase") {
          wholeOf[cells[1], items[i]] = 1
          if (cells[1] == "system") { wholeRegex[++nWhole] = patternRegex(items[i]); wholeLib[nWhole] = "system" }
        } else { partRegex[++nPart] = patternRegex(items[i]); partLib[nPart] = cells[1] }
    }
    next
  }
  part == 2 { isOurs[$0] = 1; next }
  FNR == 1 {
    endFile()
    file = FILENAME; sub(/^\.\//, "", file)
  }
  {
    # A byte-order mark opens no line. Lines ending in a backslash (spaces after it
    # are forgiven, as the compiler forgives them) join the next one before anything
    # else is read.
    text = $0
    if (FNR == 1) sub(/^\357\273\277/, "", text)
    if (splicedLine == 0) splicedLine = FNR
    if (text ~ /\\[ \t]*$/) { sub(/\\[ \t]*$/, "", text); spliced = spliced text; next }
    text = spliced text; spliced = ""
    if (code == "" && state == "") codeLine = splicedLine
    splicedLine = 0
    lex(text)
    # Inside a comment or a raw string the line has not ended.
    if (state == "") finish()
  }
  # The third-party headers a file reaches through its own includes, as "library|header"
  # words of reachedList[file]; a loop of includes ends where it began.
  function reach(f,    k, g, nk, keys, j) {
    if (f in reachDone) return
    reachDone[f] = 1
    for (k = 1; k <= nLib[f]; ++k) addReached(f, libName[f, k] "|" libHeader[f, k])
    for (k = 1; k <= nEdge[f]; ++k) {
      g = edgeTo[f, k]
      reach(g)
      nk = split(reachedList[g], keys, " ")
      for (j = 1; j <= nk; ++j) addReached(f, keys[j])
    }
  }
  function addReached(f, key) {
    if ((f, key) in reached) return
    reached[f, key] = 1
    reachedList[f] = reachedList[f] " " key
  }
  # Each file against what its includes of ours bring: told at the include that brings it.
  function judgeReach(f,    row, k, g, nk, keys, j, parts, told) {
    row = rowOf(folder(f))
    if (row == "") return
    for (k = 1; k <= nEdge[f]; ++k) {
      g = edgeTo[f, k]
      reach(g)
      nk = split(reachedList[g], keys, " ")
      for (j = 1; j <= nk; ++j) {
        split(keys[j], parts, "|")
        if (mayUse(row, parts[1]) || (parts[1] in told)) continue
        told[parts[1]] = 1
        file = f; line = edgeLine[f, k]; shown = "\"" g "\""
        offend("it brings " parts[2] " with it, and " refusal(row, parts[1], parts[2]))
      }
    }
  }
  END {
    endFile()
    for (f in nEdge) judgeReach(f)
    if (offences) {
      printf "%d include(s) break the layers of cmake/layers.table.\n", offences > "/dev/stderr"
      exit 1
    }
  }
'  "$table" <(printf '%s\n' "${files[@]}") "${sources[@]}" || offences=$((offences + 1))

# The compiler searches the folders of these variables before anything of ours: a preset,
# a script or a CMake file that sets one reaches round every include root.
others=()
for f in "${files[@]}"; do
  case "$f" in
    scripts/check-layers.sh | scripts/test-checks.sh) ;;
    *.json | *.cmake | *CMakeLists.txt | *.sh | *.in | .ci/* | scripts/*) others+=("$f") ;;
  esac
done
if hits=$(grep -nIE -- '(^|[^A-Za-z0-9_])(CPATH|C_INCLUDE_PATH|CPLUS_INCLUDE_PATH|OBJC_INCLUDE_PATH)([^A-Za-z0-9_]|$)' \
  "${others[@]}" /dev/null); then
  while IFS= read -r hit; do
    echo "$hit: sets the compiler's search path round the include roots (cmake/layers.table)"
    offences=$((offences + 1))
  done <<<"$hits"
fi

# The build's half: a configure runs cmake/Layers.cmake's judge over every layer target.
# Its build folder is kept, so a second run takes a second or two.
if [ "$sources_only" -eq 0 ]; then
  if ! out=$(cmake -S . -B build/layers-check -DFW_BUILD_TESTS=OFF -DFW_BUILD_BENCH=OFF 2>&1 >/dev/null); then
    printf '%s\n' "$out" | grep -v '^$' >&2
    offences=$((offences + 1))
  elif ! roots_hold_what_was_made build/layers-check; then
    offences=$((offences + 1))
  fi
fi
[ "$offences" -eq 0 ]
