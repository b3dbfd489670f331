# Shared by the scripts: the repository's folders and the installation of its Debian packages.
# shellcheck shell=bash

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${MANUAL_BUILD_DIR:-$repo_root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

# Installs every package of scripts/packages.txt that is missing: as root directly, through sudo
# when it needs no password, otherwise prints the command to run and fails.
install_packages() {
  local wanted missing=() p
  mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$repo_root/scripts/packages.txt")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo"
    else
      echo "These Debian packages are missing; install them with:" >&2
      echo "  sudo apt-get install -y ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y -q "${missing[@]}"; then
    $sudo apt-get update -q
    $sudo apt-get install -y -q "${missing[@]}"
  fi
}

# Configures (once) and builds the main tree.
build_tree() {
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$repo_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build_dir" -j "$jobs"
}

# Configures (once) and builds the fuzz targets with clang and AddressSanitizer.
build_fuzz_tree() {
  local dir="$repo_root/build-fuzz"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$repo_root" -B "$dir" -G Ninja -DMANUAL_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$dir" -j "$jobs"
}

fuzz_targets=(fuzz_pack fuzz_bundle fuzz_cfs fuzz_screen fuzz_record fuzz_sheet fuzz_rar fuzz_index)

# Runs every fuzz target for the given number of seconds; a finding fails the run.
run_fuzzers() {
  local seconds="$1" target corpus log
  for target in "${fuzz_targets[@]}"; do
    corpus="$repo_root/build-fuzz/corpus/$target"
    log="$repo_root/build-fuzz/$target.log"
    if [ ! -d "$corpus" ]; then
      mkdir -p "$corpus"
      seed_corpus "$target" "$corpus" || echo "note: no seed inputs for $target" >&2
    fi
    echo "== $target for ${seconds}s"
    if ! (cd "$repo_root/build-fuzz" && "./fuzz/$target" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=2048 -print_final_stats=1 "$corpus" >"$log" 2>&1); then
      tail -n 60 "$log"
      echo "$target found a fault; its log: $log" >&2
      return 1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -n 2 || true
  done
}

# A few well-formed inputs made by manual-tool, so the fuzzers start past the headers' checks.
seed_corpus() {
  local target="$1" corpus="$2" tool="$build_dir/tools/manual-tool"
  [ -x "$tool" ] || return 0
  case "$target" in
    fuzz_pack)
      "$tool" pack create "$corpus/sources.dat" "$repo_root/src/data" >/dev/null
      "$tool" pack create "$corpus/tests.dat" "$repo_root/tests/common" >/dev/null
      # A small tree, also with its directory stored as it is, so that mutations of the records
      # reach the lookups and the loads instead of stopping at the directory's inflate check.
      local tree
      tree="$(mktemp -d)"
      mkdir -p "$tree/html/Глава" "$tree/.cache"
      printf '<html><head><title>Index</title></head><body>%s</body></html>\r\n' \
        "$(printf '<p>Loosen the nut.</p>%.0s' 1 2 3 4 5 6 7 8)" >"$tree/index.htm"
      printf 'p { color: red }\n' >"$tree/html/style.css"
      printf '<p>Снятие колеса</p>' >"$tree/html/Глава/Схема.htm"
      : >"$tree/html/empty.gif"
      printf 'hidden' >"$tree/.cache/a.bin"
      "$tool" pack create "$corpus/small.dat" "$tree" >/dev/null
      "$tool" pack create --store-directory "$corpus/small-stored-directory.dat" "$tree" >/dev/null
      "$tool" pack create --store-directory --store-files "$corpus/small-stored.dat" "$tree" >/dev/null
      "$tool" pack create --store-directory "$corpus/tests-stored-directory.dat" "$repo_root/tests/common" >/dev/null
      rm -rf "$tree" ;;
    fuzz_bundle)
      "$tool" bundle create "$corpus/small.dhl" "$repo_root/README.md" "$repo_root/scripts/packages.txt" >/dev/null ;;
    fuzz_cfs)
      printf 'title=Demo\nbtn1\nvx=10;vy=20;fn1=a.bmp\ncolor=255,128,0\nvertexmain=[0,0;10,0;\n10,10;0,10]\ngo=html2=pages\\a.htm=x\n' \
        >"$corpus/struct.txt"
      "$tool" cfs encode "$corpus/struct.txt" "$corpus/struct.cfs" >/dev/null
      rm -f "$corpus/struct.txt" ;;
    fuzz_screen)
      # The demo manual's own screen description, coded as the manual ships it, and its decoded
      # lines for the pass over raw lines; also its header with the first record of each kind
      # only, small enough for many runs a second.
      local name
      awk '!/^;/ { if ($0 ~ /^[0-9]/) { k = $2; keep = !(k in seen); seen[k] = 1 }
                   else if ($0 !~ /^[ \t]/) keep = 1
                   if (keep) print }' "$repo_root/demo/config/Struct.txt" >"$corpus/demo-small.txt"
      cp "$repo_root/demo/config/Struct.txt" "$corpus/demo.txt"
      for name in demo demo-small; do
        "$tool" cfs encode "$corpus/$name.txt" "$corpus/$name.cfs" >/dev/null
        "$tool" cfs decode --lower --raw "$corpus/$name.cfs" >"$corpus/$name-lines.txt"
        rm -f "$corpus/$name.txt"
      done ;;
    fuzz_record)
      # An open-page request as another instance sends it: command 0, one string, kind 0, the
      # page in the first of the three 274-byte slots from offset 16.
      { printf '\x00\x00\x01\x00'; head -c 12 /dev/zero; printf 'html\\start.htm'; } >"$corpus/open-page.bin"
      truncate -s 840 "$corpus/open-page.bin" ;;
    fuzz_sheet)
      # The demo's own sheets, each followed by a NUL and a page that links it.
      local sheet pages="$repo_root/demo/pages/run"
      for sheet in "$pages/html/css/manual.css" "$pages/html/Maintenance/oil.files/oil.css" \
                   "$pages/tezaurus/tezaurus.css" "$pages/help/help.css"; do
        { cat "$sheet"; printf '\0'; cat "$pages/html/start.htm"; } >"$corpus/$(basename "$sheet" .css).bin"
      done ;;
    fuzz_index)
      # The word index as the builder writes it, of the demo's pages and of its brakes chapter,
      # each followed by the demo's thesaurus index: the four files one after another, NUL between.
      # The demo as it is built, in Windows-1251.
      local out name pages="$build_dir/demo/Demo/run/html" thesaurus="$build_dir/demo/Demo/run/tezaurus.idx"
      [ -f "$thesaurus" ] || return 1
      out="$(mktemp -d)"
      "$tool" index build "$pages" "$out/all" >/dev/null
      "$tool" index build "$pages/brakes" "$out/brakes" >/dev/null
      for name in all brakes; do
        { cat "$out/$name/keywords.idx"; printf '\0'; cat "$out/$name/index.idx"; printf '\0'
          cat "$out/$name/files.idx"; printf '\0'; cat "$thesaurus"; } >"$corpus/$name.bin"
      done
      rm -rf "$out" ;;
    fuzz_rar)
      # The demo's archive (RAR 4) and a small RAR 5 archive of one stored file and a folder, with
      # a hard link and a symbolic link to the file.
      local parts="$build_dir/demo/Demo/run/files/parts.rar"
      [ -f "$parts" ] && cp "$parts" "$corpus/parts.rar"
      python3 - "$corpus/five.rar" <<'PY'
import struct, sys, zlib
def vint(v):
    out = b''
    while True:
        b, v = v & 0x7F, v >> 7
        out += bytes([b | 0x80 if v else b])
        if not v:
            return out
def block(body, data=b''):
    head = vint(len(body)) + body
    return struct.pack('<I', zlib.crc32(head)) + head + data
def entry(name, data, folder):
    body = vint(2) + vint(2) + vint(len(data)) + vint(1 if folder else 4) + vint(len(data))
    body += vint(0x10 if folder else 0x20) + (b'' if folder else struct.pack('<I', zlib.crc32(data)))
    return block(body + vint(0) + vint(0) + vint(len(name)) + name, data)
def link(name, target, kind):
    record = vint(5) + vint(kind) + vint(0) + vint(len(target)) + target
    extra = vint(len(record)) + record
    body = vint(2) + vint(3) + vint(len(extra)) + vint(0) + vint(0) + vint(0)
    body += vint(0o100644 if kind == 4 else 0o120777) + vint(0) + vint(1)
    return block(body + vint(len(name)) + name + extra)
arc = b'Rar!\x1a\x07\x01\x00' + block(vint(1) + vint(0) + vint(0))
arc += entry(b'docs', b'', True) + entry(b'docs/a.txt', b'stored text\r\n', False)
arc += link(b'docs/copy.txt', b'docs/a.txt', 4) + link(b'alias.txt', b'docs/a.txt', 1)
arc += block(vint(5) + vint(0) + vint(0))
open(sys.argv[1], 'wb').write(arc)
PY
      ;;
  esac
}

# The audio daemon with its null sink, for the tests that play media.
start_audio() {
  command -v pulseaudio >/dev/null 2>&1 || return 0
  pulseaudio --check 2>/dev/null && return 0
  pulseaudio -D --exit-idle-time=-1 >/dev/null 2>&1 || echo "note: the audio daemon did not start" >&2
}
