#!/usr/bin/env bash
# Builds and runs the hive file fuzzer (the reader and the line-preserving
# writer): fuzz/build.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build-fuzz/corpus
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -Isrc \
  $(pkg-config --cflags Qt6Core Qt6Gui) fuzz/hive_fuzzer.cpp src/platform/Hive.cpp \
  $(pkg-config --libs Qt6Core Qt6Gui) -o build-fuzz/hive_fuzzer
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"Position"=dword:00000bb9\n"P"="C:\\\\x"\n"B"=hex:01,02\n' > build-fuzz/corpus/seed.reg
printf 'Windows Registry Editor Version 5.00\r\n\r\n; c\r\n[HKEY_CURRENT_USER\\X]\r\n"A" = hex(2):41,\\\r\n  42\r\nbad\r\n"N"="J\xfcrgen"' > build-fuzz/corpus/seed2.reg
printf '\xff\xfeR\0E\0G\0E\0D\0I\0T\0004\0\n\0[\0H\0K\0E\0Y\0_\0U\0S\0E\0R\0S\0]\0\n\0' > build-fuzz/corpus/seed3.reg
build-fuzz/hive_fuzzer -max_total_time="${1:-60}" build-fuzz/corpus
