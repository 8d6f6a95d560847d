#!/usr/bin/env bash
# Installs, when they are missing, the packages one use of the tree needs:
#
#   scripts/setup.sh run     compiler, CMake, Ninja, ncursesw, gettext (the
#                            tools' Spanish messages), the CUPS headers, for
#                            bdatos's workbooks libxlsxwriter, libzip and
#                            expat, for its archives libarchive, Nettle and
#                            zlib: the program and its tools (make run, make
#                            demo)
#   scripts/setup.sh test    run's, plus GoogleTest, tmux, Python, Chromium
#                            (the HTML report's test), cupsd with its text
#                            and PDF filters and poppler-utils (the printer
#                            test), the package tools (dpkg-dev, file,
#                            lintian) and the locale es_ES.UTF-8, generated
#                            through Debian's locales: every test (make
#                            test, make check)
#   scripts/setup.sh deb     run's, plus dpkg-dev and file: the package (make deb)
#   scripts/setup.sh ci      clang with its sanitizer and fuzzer runtimes,
#                            clang-format, and LibreOffice Calc without a
#                            display (the interop tests, which make test
#                            skips without it): what .ci/run adds to make test
#   scripts/setup.sh bench   run's, plus tmux and Python (the terminal
#                            figures), Google Benchmark and SQLite (make bench)
#
# The names are Debian's (Debian 12, Ubuntu 22.04 and later). As root the
# missing ones are installed with apt-get, after their list is printed;
# otherwise the commands that install them are printed (as root, or with
# sudo where sudo is there) and the script fails.
set -eu

usage() {
  echo "usage: scripts/setup.sh run|test|ci|bench|deb" >&2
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
  need_cmd msgfmt gettext
}

deb_set() {
  need_cmd dpkg-shlibdeps dpkg-dev
  need_cmd file file
}

# The Spanish locale the tests of the tools' messages run in.
locale_es=0
need_locale_es() {
  locale -a 2>/dev/null | grep -qix 'es_ES\.utf-\?8' && return 0
  need_cmd locale-gen locales
  locale_es=1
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
    need_cmd xgettext gettext
    deb_set
    need_cmd lintian lintian
    need_locale_es
    ;;
  deb)
    run_set
    deb_set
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

[ ${#missing[@]} -eq 0 ] && [ $locale_es -eq 0 ] && exit 0

# What generates es_ES.UTF-8: its line in /etc/locale.gen, then locale-gen.
genera_locale=(sh -c "sed -i 's/^# *es_ES.UTF-8 UTF-8/es_ES.UTF-8 UTF-8/' /etc/locale.gen &&
  { grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' >>/etc/locale.gen; } &&
  locale-gen")
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup ($what): installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  if [ $locale_es -eq 1 ]; then
    echo "setup ($what): generating the locale es_ES.UTF-8"
    "${genera_locale[@]}"
  fi
elif command -v apt-get >/dev/null 2>&1; then
  echo "setup ($what): these are missing; installing them needs root." >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "With sudo:" >&2
    p=sudo
  else
    echo "As root (su -, then back to this folder):" >&2
    p=
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "  ${p:+$p }apt-get update" >&2
    echo "  ${p:+$p }apt-get install --no-install-recommends ${missing[*]}" >&2
  fi
  if [ $locale_es -eq 1 ]; then
    echo "  ${p:+$p }sed -i 's/^# *es_ES.UTF-8 UTF-8/es_ES.UTF-8 UTF-8/' /etc/locale.gen" >&2
    echo "  ${p:+$p }locale-gen" >&2
  fi
  echo "Run those lines, then the same make command again." >&2
  exit 1
else
  echo "setup ($what): missing (Debian's package names): ${missing[*]}" >&2
  echo "There is no apt-get here: install the same software with this system's" >&2
  echo "package manager, then run the same make command again." >&2
  exit 1
fi
