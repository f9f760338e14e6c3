#!/usr/bin/env bash
# Checks the include rules of src/ (scripts/include-rules.txt): a file
# includes only headers of the folders its folder's rule names, and the
# Windows headers only where the rule allows them. Prints each violation as
# "file:line: ..." and fails when there is one.
#
#   check-includes.sh [<src folder> [<rules file>]]
#   check-includes.sh --self-test   (plants violations in a copy of src/ and
#                                    fails unless each one is caught)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

check() {  # <src folder> <rules file>
  local src="$1" rules="$2"
  local -A allowed=()
  local windowsHeaders=" " allowWindows=" " line key value
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%%#*}"
    [[ "$line" == *:* ]] || continue
    key="$(echo "${line%%:*}")"
    value=" $(echo ${line#*:}) "
    case "$key" in
      windows-headers) windowsHeaders+="${value# }" ;;
      allow-windows) allowWindows+="${value# }" ;;
      *) allowed["$key"]="$value" ;;
    esac
  done < "$rules"

  local bad=0 file rel folder rule name mayWindows number target dep
  while IFS= read -r file; do
    rel="${file#"$src"/}"
    folder="${rel%%/*}"
    if [ -z "${allowed[$folder]+set}" ]; then
      echo "$rel: no include rule for folder '$folder' in $(basename "$rules")"
      bad=1
      continue
    fi
    rule="${allowed[$folder]}"
    name="${rel##*/}"
    mayWindows=0
    if [[ "$rule" == *" windows "* || "$allowWindows" == *" $rel "* ]]; then mayWindows=1; fi
    if [[ "$rule" == *" windows-in-win-files "* && ( "$name" == *_win.cpp || "$name" == *_win.hpp ) ]]; then
      mayWindows=1
    fi
    while IFS=: read -r number line; do
      if [[ "$line" =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        target="${BASH_REMATCH[1]}"
        if [[ "$target" == */* ]]; then dep="${target%%/*}"; else dep="$folder"; fi
        if [[ "$rule" != *" $dep "* ]]; then
          echo "$rel:$number: includes \"$target\", but $folder/ may not include $dep/"
          bad=1
        elif [[ "$target" == *_win.hpp && $mayWindows == 0 ]]; then
          echo "$rel:$number: includes the Windows-only \"$target\", which $rel may not"
          bad=1
        fi
      elif [[ "$line" =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        target="${BASH_REMATCH[1]}"
        if [[ "$windowsHeaders" == *" $target "* && $mayWindows == 0 ]]; then
          echo "$rel:$number: includes <$target>, which $rel may not"
          bad=1
        fi
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
  done < <(find "$src" -mindepth 2 -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)
  return $bad
}

selfTest() {
  local scratch
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' RETURN
  cp -r "$root/src" "$scratch/src"
  if ! check "$scratch/src" "$root/scripts/include-rules.txt" >/dev/null; then
    echo "check-includes self-test: the copy of src/ fails before anything was planted"
    return 1
  fi
  # Each case: a file, the line planted at its end, and what its report says.
  local cases=(
    'panes/pane_grid.cpp|#include "desktop/main_window.hpp"|panes/ may not include desktop/'
    'profiles/profile_rows.cpp|#include <windows.h>|includes <windows.h>'
    'engine/engine.hpp|#include "common/wide_text_win.hpp"|Windows-only "common/wide_text_win.hpp"'
    'common/text.cpp|#include "net/address.hpp"|common/ may not include net/'
    'newfolder/thing.cpp|#include "common/text.hpp"|no include rule for folder '"'newfolder'"
  )
  local entry file planted expected out failed=0
  for entry in "${cases[@]}"; do
    IFS='|' read -r file planted expected <<< "$entry"
    mkdir -p "$(dirname "$scratch/src/$file")"
    printf '%s\n' "$planted" >> "$scratch/src/$file"
  done
  if out="$(check "$scratch/src" "$root/scripts/include-rules.txt")"; then
    echo "check-includes self-test: the planted violations passed"
    return 1
  fi
  for entry in "${cases[@]}"; do
    IFS='|' read -r file planted expected <<< "$entry"
    if ! grep -qF "$file" <<< "$out" || ! grep -F "$file" <<< "$out" | grep -qF "$expected"; then
      echo "check-includes self-test: '$planted' in $file was not caught as $expected"
      failed=1
    fi
  done
  [ $failed = 0 ] && echo "check-includes self-test: every planted violation was caught"
  return $failed
}

if [ "${1:-}" = "--self-test" ]; then
  selfTest
else
  src="${1:-$root/src}"
  rules="${2:-$root/scripts/include-rules.txt}"
  if check "$src" "$rules"; then
    echo "check-includes: src/ keeps its include rules"
  else
    echo "check-includes: include rules broken (see $rules)"
    exit 1
  fi
fi
