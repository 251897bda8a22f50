#!/usr/bin/env bash
# Builds and runs the fuzzers: the hive file (the reader and the
# line-preserving writer) and the command line (the splitter and the
# launcher's resolver). fuzz/build.sh [seconds per fuzzer, default 60]
# Exits 1 when a fuzzer finds a crash or a broken property, 2 when a fuzzer
# does not build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
mkdir -p build-fuzz/corpus build-fuzz/corpus-command
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC -Isrc)
qt_cflags=$(pkg-config --cflags Qt6Core Qt6Gui)
qt_libs=$(pkg-config --libs Qt6Core Qt6Gui)
# shellcheck disable=SC2086
clang++ "${flags[@]}" $qt_cflags fuzz/hive_fuzzer.cpp src/platform/Hive.cpp $qt_libs \
  -o build-fuzz/hive_fuzzer &
# shellcheck disable=SC2086
clang++ "${flags[@]}" $qt_cflags fuzz/command_fuzzer.cpp src/platform/Hive.cpp \
  src/platform/CommandWords.cpp src/platform/linux/Drives.cpp src/platform/linux/LaunchResolver.cpp \
  src/platform/linux/NativeName.cpp $qt_libs \
  -o build-fuzz/command_fuzzer &
built=0
for _ in 1 2; do wait -n && built=$((built + 1)) || true; done
if [ "$built" -ne 2 ]; then
  echo "fuzz/build.sh: a fuzzer did not build" >&2
  exit 2
fi
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"Position"=dword:00000bb9\n"P"="C:\\\\x"\n"B"=hex:01,02\n' > build-fuzz/corpus/seed.reg
printf 'Windows Registry Editor Version 5.00\r\n\r\n; c\r\n[HKEY_CURRENT_USER\\X]\r\n"A" = hex(2):41,\\\r\n  42\r\nbad\r\n"N"="J\xfcrgen"' > build-fuzz/corpus/seed2.reg
printf '\xff\xfeR\0E\0G\0E\0D\0I\0T\0004\0\n\0[\0H\0K\0E\0Y\0_\0U\0S\0E\0R\0S\0]\0\n\0' > build-fuzz/corpus/seed3.reg
c=build-fuzz/corpus-command
printf 'a "b c" d\\"e f\\\\"g h"' > "$c/quotes"
printf 'C:\\PROGRAM FILES\\P Q\\R.EXE /x C:\\WINDOWS' > "$c/drive"
printf '"C:\\WINDOWS\\c" ;|$(x) `y` > z' > "$c/shell"
printf 'APP.EXE one two' > "$c/app"
printf 'RUNDLL32.EXE USER.EXE,exitwindows' > "$c/exit"
printf 'e\x01x\\\x01"\x01 \x01' > "$c/words"
printf 'bin/a ./a ../cwd/a' > "$c/relative"
# Absolute paths: the command fuzzer works in a folder of its own.
out="$PWD/build-fuzz"
run() {  # <fuzzer> <corpus>
  echo "== fuzzing $1 for ${seconds}s"
  "$out/$1" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/" "$out/$2" \
    2>"$out/$1.log" ||
    { tail -n 40 "build-fuzz/$1.log"; return 1; }
  grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/$1.log" || true
}
run hive_fuzzer corpus
run command_fuzzer corpus-command
