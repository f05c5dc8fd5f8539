#!/usr/bin/env bash
# Start-up reconciliation of unchanged files: backs up FILES small files (100 bytes, ~1000
# folders) once against a freshly started stand-in service, then runs the one-shot backup again
# with nothing changed and prints that second run's wall time, peak RSS and peak thread count
# (target < 15 s and < 300 MB).
# Usage: bench/reconcile_bench.sh [BUILD_DIR] [FILES]   (defaults build 100000)
set -euo pipefail

build=${1:-build}
files=${2:-100000}
((files >= 1)) || { echo "FILES must be at least 1" >&2; exit 1; }

# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"
bench_setup "$build" reconcile

home="$work/home"
data="$work/data"
folder="$home/Desktop/My VaneHold"
mkdir -p "$folder" "$work/run"

echo "creating $files files of 100 bytes in $folder..."
for ((i = 0; i < files; i++)); do
  sub="$folder/folder-$((i % 1000))"
  [[ -d "$sub" ]] || mkdir "$sub"
  # Distinct content per file, written by builtins only (no process per file).
  printf 'file %08d %085d\n' "$i" "$SRANDOM" >"$sub/file-$i.txt"
done

start_service_and_register

echo "first backup of $files files (every file is encrypted and reported; may take a while)..."
measure "${client[@]}" run --headless --until-idle
echo "first backup: ${elapsed} s, peak RSS ${peak_rss}, peak threads ${peak_threads}"

echo "second run, nothing changed (start-up reconciliation)..."
measure "${client[@]}" run --headless --until-idle
echo "unchanged re-run: ${elapsed} s, peak RSS ${peak_rss}, peak threads ${peak_threads}" \
  "(includes the 3 s idle wait before exit; target < 15 s and < 300 MB)"
