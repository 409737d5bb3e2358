#!/usr/bin/env bash
# Fails when a C++ file of the work tree includes a header its folder may not include.
# The files are the tracked ones and the new ones not yet added, but not those git
# ignores (the build directories among them): a file is checked before it is committed.
# Every C++ file kind is read (.cpp, .h, .hpp, .cc, .hh, .inl, ...), and so is any other
# file of ours that one of them includes (the .xpm images), with its own folder's row.
#
# The table below is the layering: each folder's row names every folder its files may
# include besides their own, then the third-party headers they may include. An include
# of ours is judged by the folder of the including file and the folder of the file it
# names; it names files from the repository root ("engine/ogg/x.h"), as every include
# here does, and one that names no such file that way is refused too, so a relative
# spelling cannot step round the table. <...> includes are judged the same way when they
# name a file of ours; the others by the library they belong to (wx, FFmpeg, SDL; the
# standard library and the rest are not judged here).
#
# An include is read as the compiler reads it: lines joined at a backslash, comments
# (also inside the line, also over several lines) and string literals taken for what
# they are, "#  include", "%:include", #include_next and #import alike. One the check
# cannot follow, through a macro, is refused, and so is a path with ".", ".." or an
# empty part. Each offence is printed as file:line with the rule it breaks; the exit
# status is 1 when there is any, 0 when there is none. Needs only git, bash and awk; no
# build. scripts/test-checks.sh plants offences in a scratch tree and checks each is told.
set -euo pipefail
cd "$(dirname "$0")/.."

# The engine's stages in the order they build on each other: a stage may include the
# stages before it and never one after it. The job owner and the factory (engine/ itself)
# stand on all of them.
engine_stages=(runtime streams ogg samples sources encoders container)

# Rows: "folder | folders it may include | third-party headers it may include".
# In the second column "engine/*" is any stage of the engine; "@libraries" is every folder
# of a library (every row below outside tests/ and bench/); a path names one header; and
# "@name" the headers of the group row "@name". "tests/*" is the row for every test suite
# without a row of its own.
# In the third column "wx" is any header of the toolkit, "@wxBase" only those of its base
# library (the group row below), "FFmpeg" its libav*/libsw* headers, "SDL" SDL's, "*"
# anything; a path names one header.
# frameWellCommon/windows is header only, over the toolkit's windows: only the two window
# folders may include it, so nothing that must run without a display can. The application
# reaches the engine through the headers of @application-engine only, never the platform.
# tests/security and tests/xml share tests/app's small helpers (the wxString printer, the
# window support). FFmpeg's headers stay in the platform and the engine: the application,
# the security package (its MD5 is its own) and the XML layer include none of them.
table=$(
  cat <<'EOF'
frameWellCommon         |                                   |
frameWellCommon/desktop | frameWellCommon                   | @wxBase
frameWellCommon/windows | frameWellCommon/desktop frameWellCommon | wx
platform                | frameWellCommon                   | FFmpeg SDL
xml                     | frameWellCommon                   | @wxBase
security                | frameWellCommon/desktop xml frameWellCommon | @wxBase
security/gui            | security frameWellCommon/windows frameWellCommon/desktop xml frameWellCommon | wx
app/core                | frameWellCommon/desktop xml @application-engine frameWellCommon | @wxBase
app/gui                 | app/core frameWellCommon/windows frameWellCommon/desktop app/_images security security/gui xml @application-engine frameWellCommon | wx
bench                   | @libraries                        | *
tests/support           | @libraries                        | *
tests/*                 | tests/support @libraries          | *
tests/security          | tests/support tests/app @libraries | *
tests/xml               | tests/support tests/app @libraries | *
EOF
  # The engine sits on the platform's media graph and the common layer; each stage also
  # on the stages before it. FFmpeg's types stay in the .cpp files that use them.
  before="frameWellCommon platform"
  for stage in "${engine_stages[@]}"; do
    echo "engine/$stage | $before | FFmpeg"
    before="$before engine/$stage"
  done
  echo "engine | $before | FFmpeg"
  # The engine headers the application uses: the job owner and the factory, and the
  # engine's types that their calls hand to the application or take from it (the
  # factory's sources, probe, device list, encoders and output), the finished-run event
  # the worker signals, the source limits the job's check shares with the engine, the
  # source-filter registration at start and end, and the temporary-file journal at start.
  echo "@application-engine | engine/EncodeJob.h engine/aeEngineFactory.h" \
    "engine/runtime/aeEvent.h engine/streams/TemporaryFiles.h" \
    "engine/sources/aeAVFileSource.h engine/sources/MediaFileInfo.h engine/sources/SourceLimits.h" \
    "engine/sources/SourceFilterModules.h engine/sources/aeAVCaptureSourceEnumerator.h" \
    "engine/encoders/NorvaleAvEncoder.h engine/container/HFrameOutput.h"
  # The toolkit's base library, the part that needs no display: the XML layer, the
  # shared desktop base, the security package and the application core take only these.
  # A header of the base library not yet named here is added to this row.
  echo "@wxBase | wx/arrstr.h wx/cmdline.h wx/datetime.h wx/file.h wx/fileconf.h wx/filefn.h" \
    "wx/filename.h wx/intl.h wx/log.h wx/object.h wx/stdpaths.h wx/strconv.h wx/stream.h" \
    "wx/string.h wx/textbuf.h wx/thread.h wx/tokenzr.h wx/utils.h wx/version.h wx/wfstream.h"
)

# Tracked files still in the work tree, and new ones not ignored, by their own names
# (-z: git quotes unusual ones otherwise). A tracked file deleted but not yet committed
# is no longer there to include or to read.
files=()
while IFS= read -r -d '' f; do
  if [ -f "$f" ]; then files+=("$f"); fi
done < <(git ls-files -z --cached --others --exclude-standard | sort -zu)
# Every kind of C++ source and header, in either case, "./" first so that no name reads
# as an awk assignment. Files of other kinds are read when a C++ file includes them.
sources=()
shopt -s nocasematch
for f in "${files[@]}"; do
  case "$f" in
    *.c | *.cc | *.cp | *.cpp | *.cxx | *.c++ | *.cppm | *.ixx | *.h | *.hh | *.hp | *.hpp | *.hxx | *.h++ | \
      *.inl | *.ipp | *.tpp | *.tcc | *.txx | *.inc) sources+=("./$f") ;;
  esac
done
shopt -u nocasematch
[ ${#sources[@]} -eq 0 ] && exit 0

# Two inputs first, the table and the work tree's files; then the C++ files themselves.
awk '
  function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
  # The row that governs a folder: its own, else its pattern row ("tests/*").
  function rowOf(dir,    top) {
    if (dir in allowed) return dir
    top = substr(dir, 1, index(dir "/", "/") - 1)
    return (top "/*") in allowed ? top "/*" : ""
  }
  function inGroup(name, item) { return (name in allowed) && index(" " allowed[name] " ", " " item " ") > 0 }
  function mayInclude(row, dir, inc,    n, i, items) {
    n = split(allowed[row], items, " ")
    for (i = 1; i <= n; ++i) {
      if (items[i] == dir || items[i] == inc) return 1
      if (items[i] == "@libraries") { if (dir in library) return 1; continue }
      if (items[i] ~ /^@/ && inGroup(items[i], inc)) return 1
      if (items[i] ~ /\/\*$/ && index(dir, substr(items[i], 1, length(items[i]) - 1)) == 1) return 1
    }
    return 0
  }
  # The third-party library a header belongs to, by any part of its path
  # (<x86_64-linux-gnu/libavutil/md5.h> belongs to FFmpeg too); wxKey is then the toolkit
  # header as the @wxBase row names it.
  function libraryOf(path,    n, i, j, parts) {
    n = split(path, parts, "/")
    for (i = 1; i <= n; ++i) {
      if (i < n && parts[i] ~ /^wx(-[0-9.]+)?$/) {
        wxKey = "wx"
        for (j = i + 1; j <= n; ++j) wxKey = wxKey "/" parts[j]
        return "wx"
      }
      if (parts[i] ~ /^(libav|libsw|libpostproc)/) return "FFmpeg"
      if (parts[i] ~ /^SDL/) return "SDL"
    }
    return ""
  }
  function mayIncludeLibrary(row, lib, inc,    n, i, items) {
    n = split(third[row], items, " ")
    for (i = 1; i <= n; ++i)
      if (items[i] == "*" || items[i] == lib || items[i] == inc || (lib == "wx" && items[i] == "@wxBase" && inGroup("@wxBase", wxKey)))
        return 1
    return 0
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

  function judge(text,    operand, closer, rest, inc, quoted, from, to, row, lib) {
    operand = text
    sub(/^[ \t\f\v]*(#|%:)[ \t\f\v]*(include_next|include|import)/, "", operand)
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
      if (lib == "") return
      row = rowOf(from)
      if (row == "") { offend("folder " from " has no row in the layer table"); return }
      if (!mayIncludeLibrary(row, lib, inc))
        offend(from " may not include " lib " headers" (lib == "wx" && index(" " third[row] " ", " @wxBase ") ? " outside @wxBase, as " wxKey " is" : "") \
          " (third-party headers it may include: " (third[row] == "" ? "none of these" : third[row]) ")")
      return
    }
    # A file of ours of another kind (an image, a table) is read too, as part of its folder.
    if (!(inc in reading)) { reading[inc] = 1; ARGV[ARGC++] = "./" inc }
    to = folder(inc)
    if (from == to) return
    row = rowOf(from)
    if (row == "") { offend("folder " from " has no row in the layer table"); return }
    if (!mayInclude(row, to, inc))
      offend(from " may not include " to " (it may include: " (allowed[row] == "" ? "nothing outside itself" : allowed[row]) ")")
  }

  # One logical line ends: judge it when it is an include.
  function finish() {
    if (code ~ /^[ \t\f\v]*(#|%:)[ \t\f\v]*(include_next|include|import)([^A-Za-z0-9_]|$)/) { line = codeLine; judge(code) }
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
        if (code ~ /^[ \t\f\v]*(#|%:)[ \t\f\v]*(include_next|include|import)[ \t\f\v]*<$/ && (n = index(s, ">"))) {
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
    for (i = 3; i < ARGC; ++i) { f = ARGV[i]; sub(/^\.\//, "", f); reading[f] = 1 }
  }
  FNR == 1 && part < 3 { ++part }
  part == 1 {
    split($0, cells, "|")
    dir = cells[1]; gsub(/[[:space:]]/, "", dir)
    list = cells[2]; gsub(/[[:space:]]+/, " ", list); gsub(/^ | $/, "", list)
    libs = cells[3]; gsub(/[[:space:]]+/, " ", libs); gsub(/^ | $/, "", libs)
    allowed[dir] = list; third[dir] = libs
    if (dir !~ /^(tests|bench|@)/ && dir !~ /\*/) library[dir] = 1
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
  END {
    endFile()
    if (offences) {
      printf "%d include(s) break the layers; the table is in scripts/check-layers.sh.\n", offences > "/dev/stderr"
      exit 1
    }
  }
' <(printf '%s\n' "$table") <(printf '%s\n' "${files[@]}") "${sources[@]}"
