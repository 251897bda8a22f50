#!/usr/bin/env bash
# Builds and runs the hive parser fuzzer: fuzz/build.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build-fuzz/corpus
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -Isrc \
  $(pkg-config --cflags Qt6Core) fuzz/hive_fuzzer.cpp src/platform/Hive.cpp \
  $(pkg-config --libs Qt6Core) -o build-fuzz/hive_fuzzer
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"Position"=dword:00000bb9\n"P"="C:\\\\x"\n"B"=hex:01,02\n' > build-fuzz/corpus/seed.reg
build-fuzz/hive_fuzzer -max_total_time="${1:-60}" build-fuzz/corpus
