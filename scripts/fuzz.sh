#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each for a fixed time.
#   scripts/fuzz.sh [seconds per target] [target...]
# Seeds: the statements of tests/sql/*.test (one file per record) and fuzz/seeds/. New inputs
# go to build-fuzz/corpus/<target>, crashes to build-fuzz/findings/. Any crash, leak or timeout
# makes the script fail. FUZZ_SEED fixes libFuzzer's random seed, so that a run replays the same
# inputs (CI uses it: a smoke run that fails must fail again for whoever looks at it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --fuzz

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(parse_fuzzer execute_fuzzer property_fuzzer)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMPORT_FUZZ=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

# One seed per record of the engine corpus: the text between a record's header and its
# expected rows, without comments and parameter lines.
seeds=build-fuzz/seeds/sql
rm -rf "$seeds" && mkdir -p "$seeds"
awk -v dir="$seeds" '
  FNR == 1 { n++ }
  /^(statement|query|param|connection|disconnect|skip|halt)( |$)/ { body = 1; next }
  /^----$/ { body = 0; next }
  /^#/ { next }
  /^$/ { if (text != "") { print text > (dir "/" n "_" FNR); close(dir "/" n "_" FNR) } text = ""; body = 0; next }
  body { text = text $0 "\n" }
  END { if (text != "") print text > (dir "/end") }
' tests/sql/*.test

mkdir -p build-fuzz/findings
seed_option=()
[ -n "${FUZZ_SEED:-}" ] && seed_option=(-seed="$FUZZ_SEED")

status=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  case $target in
    property_fuzzer) seed_dirs=(fuzz/seeds/property) ;;
    *) seed_dirs=("$seeds") ;;
  esac
  echo "== $target: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build-fuzz/fuzz/$target" "$corpus" "${seed_dirs[@]}" -max_total_time="$seconds" -timeout=20 "${seed_option[@]}" \
      -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$target-" 2>"build-fuzz/$target.log"; then
    echo "$target found a crash: see build-fuzz/$target.log and build-fuzz/findings/"
    tail -40 "build-fuzz/$target.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units' "build-fuzz/$target.log" || true
done
exit $status
