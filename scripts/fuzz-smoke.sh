#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the animated-cursor fuzzer with clang in a build directory of its
# own and runs it for a short while, starting from the corpus kept in
# fuzz/corpus and a freshly generated seed corpus. Fails when the fuzzer
# finds a crash, a leak, undefined behaviour or a hang.
#
#   scripts/fuzz-smoke.sh [SECONDS]        (default 30)
#   FUZZ_BUILD_DIR=DIR                     (default: build-fuzz in the repo)
#
# fuzz/corpus is grown by a longer run of the same command line (e.g. 600
# seconds) and then minimised into a fresh fuzz/corpus with
#   fuzz_ani_cursor -merge=1 fuzz/corpus BUILD/corpus BUILD/seeds
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_ani_cursor make_ani_corpus

seeds=$build/seeds
corpus=$build/corpus
rm -rf "$seeds"
mkdir -p "$corpus"
"$build/make_ani_corpus" "$seeds"

# New inputs go to the first directory, which is kept between runs, not to
# the corpus in the repository; crash reproducers land in the build directory. libpng prints to stderr for
# every broken frame, so the target's stderr is closed (reports still show).
# No input may make one allocation over 16 MiB: the biggest the reader needs
# is a few hundred KiB. A smaller quarantine keeps ASan's memory well under
# the RSS limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
"$build/fuzz_ani_cursor" \
  -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=16 -timeout=5 -max_len=65536 \
  -close_fd_mask=2 -dict="$root/fuzz/ani.dict" -artifact_prefix="$build/" -print_final_stats=1 \
  "$corpus" "$root/fuzz/corpus" "$seeds"
