#!/usr/bin/env bash
# Installs, when they are missing, the packages one use of the tree needs:
#
#   scripts/setup.sh run     compiler, CMake, Ninja, ncursesw, the CUPS headers,
#                            for bdatos's workbooks libxlsxwriter, libzip and
#                            expat, for its archives libarchive, Nettle and
#                            zlib: the program and its tools (make run, make
#                            demo)
#   scripts/setup.sh test    run's, plus GoogleTest, tmux, Python, Chromium
#                            (the HTML report's test), and cupsd with its text
#                            and PDF filters and poppler-utils (the printer
#                            test): every test (make test, make check)
#   scripts/setup.sh ci      clang with its sanitizer and fuzzer runtimes,
#                            clang-format, and LibreOffice Calc without a
#                            display (the interop tests, which make test
#                            skips without it): what .ci/run adds to make test
#   scripts/setup.sh bench   run's, plus tmux and Python (the terminal
#                            figures), Google Benchmark and SQLite (make bench)
#
# The names are Debian's (Debian 12, Ubuntu 22.04 and later). As root the
# missing ones are installed with apt-get, after their list is printed;
# otherwise the one command that installs them is printed and the script
# fails.
set -eu

usage() {
  echo "usage: scripts/setup.sh run|test|ci|bench" >&2
  exit 2
}
[ $# -eq 1 ] || usage
what=$1

missing=()
add() {
  local p
  for p in ${missing[@]+"${missing[@]}"}; do [ "$p" = "$1" ] && return 0; done
  missing+=("$1")
}
need_cmd() { command -v "$1" >/dev/null 2>&1 || add "$2"; }
need_file() { [ -e "$1" ] || add "$2"; }
need_glob() { compgen -G "$1" >/dev/null || add "$2"; }

run_set() {
  need_cmd g++ g++
  need_cmd cmake cmake
  need_cmd ninja ninja-build
  need_file /usr/include/ncursesw/ncurses.h libncurses-dev
  need_file /usr/include/cups/cups.h libcups2-dev
  need_cmd pkg-config pkg-config
  need_file /usr/include/xlsxwriter.h libxlsxwriter-dev
  need_file /usr/include/zip.h libzip-dev
  need_file /usr/include/expat.h libexpat1-dev
  need_file /usr/include/archive.h libarchive-dev
  need_file /usr/include/nettle/sha2.h nettle-dev
  need_file /usr/include/zlib.h zlib1g-dev
}

case $what in
  run) run_set ;;
  test)
    run_set
    need_file /usr/include/gtest/gtest.h libgtest-dev
    need_cmd tmux tmux
    need_cmd python3 python3
    need_cmd chromium chromium
    need_file /usr/sbin/cupsd cups-daemon
    need_file /usr/lib/cups/filter/texttopdf cups-filters
    need_cmd lpstat cups-client
    need_file /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf fonts-dejavu-core
    need_cmd pdfinfo poppler-utils
    ;;
  ci)
    need_cmd clang++ clang
    need_glob '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.asan-x86_64.a' libclang-rt-dev
    need_glob '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' libclang-rt-dev
    need_cmd clang-format clang-format
    need_cmd soffice libreoffice-calc-nogui
    ;;
  bench)
    run_set
    need_cmd tmux tmux
    need_cmd python3 python3
    need_file /usr/include/benchmark/benchmark.h libbenchmark-dev
    need_file /usr/include/sqlite3.h libsqlite3-dev
    ;;
  *) usage ;;
esac

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "setup ($what): installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
elif command -v apt-get >/dev/null 2>&1; then
  echo "setup ($what): these packages are missing; installing them needs root:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "Run that line, then the same make command again." >&2
  exit 1
else
  echo "setup ($what): missing (Debian's package names): ${missing[*]}" >&2
  echo "There is no apt-get here: install the same software with this system's" >&2
  echo "package manager, then run the same make command again." >&2
  exit 1
fi
