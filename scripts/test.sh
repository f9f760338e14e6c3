#!/usr/bin/env bash
# The whole test suite: the Windows build under Wine, the portable code
# natively under AddressSanitizer+UBSan and under ThreadSanitizer, a short
# fuzzing run of every parser, and the benchmarks (figures only).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" test

out="${SKARVELL_BUILD_DIR:-$root/build}"
mkdir -p "$out"
jobs="$(nproc)"
summary=()
failed=0

run_ctest() {  # name dir
  local name="$1" dir="$2" log="$out/$1-ctest.log"
  set +e
  (cd "$dir" && ctest --output-on-failure --timeout 300 -j "$jobs") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  local line
  line="$(grep -a -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1 || true)"
  # -a: a failing test may print raw bytes of a hostile stream, and a log
  # that grep takes for binary would hide the summary line.
  summary+=("$name: ${line:-no result}")
  if [ -z "$line" ]; then
    echo "== $name: ctest printed no summary (exit $rc); the end of its log:"
    tail -n 40 "$log" | cat -v
  fi
  # Name the failures in the summary too, so the last lines of a long run say
  # which tests they were.
  local f
  while IFS= read -r f; do
    summary+=("  $name failed: $f")
  done < <(sed -n '/The following tests FAILED:/,/^$/p' "$log" | grep -a -E '^[[:space:]]+[0-9]+ - ' | sed -E 's/^[[:space:]]+//' || true)
  if [ "$rc" -ne 0 ] && [ "$name" = windows ] && grep -aq 'The following tests FAILED:' "$log"; then
    # Under Wine a test now and then dies of the emulator itself (a lost
    # connection to the Wine server, a crash in its own code). The failed
    # tests run once more; a test that passes then is named as flaky in the
    # summary, one that fails again fails the run.
    echo "== $name: the failed tests once more"
    set +e
    (cd "$dir" && ctest --rerun-failed --output-on-failure --timeout 300) 2>&1 | tee "$log.rerun"
    local again=${PIPESTATUS[0]}
    set -e
    if [ "$again" -eq 0 ]; then
      summary+=("  $name: the failed tests above passed when run again (flaky)")
      rc=0
    fi
  fi
  if [ "$rc" -ne 0 ]; then failed=1; fi
}

echo "== Include rules (scripts/include-rules.txt)"
# Checked first, since it takes seconds; a broken rule fails the run, the
# rest still runs.
if bash "$root/scripts/check-includes.sh" && bash "$root/scripts/check-includes.sh" --self-test; then
  summary+=("include rules: ok")
else
  summary+=("include rules: FAILED")
  failed=1
fi

echo "== Windows build (mingw-w64), tests under Wine"
cmake -S "$root" -B "$out/win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DSKARVELL_WERROR=ON >/dev/null
cmake --build "$out/win" -j "$jobs"

echo "== Native build, AddressSanitizer + UBSan"
cmake -S "$root" -B "$out/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSKARVELL_SANITIZE=address -DSKARVELL_FUZZ=ON -DSKARVELL_WERROR=ON >/dev/null
cmake --build "$out/asan" -j "$jobs"

echo "== Native build, ThreadSanitizer"
cmake -S "$root" -B "$out/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSKARVELL_SANITIZE=thread -DSKARVELL_WERROR=ON >/dev/null
cmake --build "$out/tsan" -j "$jobs"

build="$out/win"
# shellcheck source=scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
skarvell_wine_env
trap skarvell_wine_stop EXIT
rm -f "$out/win/screenshot.png" "$out/win/screenshot-four-panes.png" "$out/win/screenshot-960.png" "$out/win/screenshot-192dpi.png"
run_ctest windows "$out/win"
if [ -f "$out/win/screenshot-four-panes.png" ]; then
  # Four live Telnet panes, as a GUI test saw them: the README's second picture.
  mkdir -p "$root/docs"
  cp "$out/win/screenshot-four-panes.png" "$root/docs/screenshot-panes.png"
fi
for shot in screenshot-960 screenshot-192dpi; do
  # The window at half a 1920-pixel screen and at 200 %: the README's pictures of sizes.
  if [ -f "$out/win/$shot.png" ]; then
    mkdir -p "$root/docs"
    cp "$out/win/$shot.png" "$root/docs/$shot.png"
  fi
done
if [ -f "$out/win/screenshot.png" ]; then
  # The GUI test's picture of the main window is the README's picture.
  mkdir -p "$root/docs"
  cp "$out/win/screenshot.png" "$root/docs/screenshot.png"
  echo "Screenshot of the main window: $out/win/screenshot.png (copied to docs/screenshot.png)"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_ctest asan "$out/asan"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
run_ctest tsan "$out/tsan"

echo "== Fuzzing (short runs from the seed corpus)"
# Each fuzzer starts from the seeds kept in fuzz/corpus/<name>/, copied into a
# scratch corpus in the build folder (the run adds its finds there, never to
# the repository). The FTP reply fuzzer expands small inputs itself, so its
# seeds reach the 64 KiB line and 100-line reply caps within the length limit.
fuzz_seconds="${SKARVELL_FUZZ_SECONDS:-45}"
fuzz_max_len() {  # name
  case "$1" in
    ftp_reply_fuzz) echo 8192 ;;
    profile_codec_fuzz) echo 16384 ;;
    *) echo 4096 ;;
  esac
}
fuzz_failed=0
for f in "$out"/asan/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  name="$(basename "$f")"
  corpus="$out/fuzz-corpus/$name"
  mkdir -p "$corpus"
  if [ -d "$root/fuzz/corpus/$name" ]; then cp -f "$root/fuzz/corpus/$name"/* "$corpus"/; fi
  if "$f" -max_total_time="$fuzz_seconds" -max_len="$(fuzz_max_len "$name")" -timeout=25 \
      "$corpus" >"$out/$name.log" 2>&1; then
    echo "$name: ok ($(grep -Eo '#[0-9]+' "$out/$name.log" | tail -n1) runs)"
  else
    echo "$name: FAILED"; tail -n 30 "$out/$name.log"; fuzz_failed=1
  fi
done
summary+=("fuzz: $([ $fuzz_failed = 0 ] && echo ok || echo FAILED)")
[ $fuzz_failed = 0 ] || failed=1

echo "== Benchmarks (figures, not tests)"
for b in "$out"/win/bench/*_bench.exe; do
  [ -f "$b" ] || continue
  wine "$b" || true
done
for b in "$out"/win/bench/*_bench.sh; do
  [ -f "$b" ] || continue
  bash "$b" || true
done

echo "== Terminal against libvterm (native Release, figures only)"
# The pane's terminal beside libvterm, the reference of the differential
# test: a native build only, as libvterm never enters the Windows one.
if cmake -S "$root" -B "$out/bench-native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSKARVELL_TESTS=OFF -DSKARVELL_WERROR=ON >/dev/null &&
  cmake --build "$out/bench-native" --target terminal_bench -j "$jobs" >/dev/null; then
  "$out/bench-native/bench/terminal_bench" || true
else
  echo "terminal_bench: not built"
fi

echo "== Summary"
printf '%s\n' "${summary[@]}"
passed=0; total=0
for s in "${summary[@]}"; do
  if [[ "$s" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    total=$((total + BASH_REMATCH[2])); passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
done
echo "$passed passed, $((total - passed)) failed"
exit $failed
