#!/usr/bin/env bash
# Two computers of one account run the client against a fresh stand-in service. Measures the
# time from a 1 KiB file's close on A to its arrival (complete) on B over a number of changes,
# and the time for a thousand small files dropped into A's folder at once to reach B.
# Usage: bench/live_latency.sh [BUILD_DIR] [CHANGES] [BURST]   (defaults build 100 1000)
set -euo pipefail

build=${1:-build}
changes=${2:-100}
burst=${3:-1000}

# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"
bench_setup "$build" live

home="$work/a/home"
data="$work/a/data"
mkdir -p "$home" "$work/run" "$work/b/home" "$work/b/run"
start_service_and_register
client_a=("${client[@]}")
client_b=(env HOME="$work/b/home" XDG_RUNTIME_DIR="$work/b/run" "$build/cli/vanehold"
  --app-dir "$work/b/data")
echo bench1234 | "${client_b[@]}" signin --email bench@example.com --pc-name bench-pc-b \
  --service-url "$url" --s3-url "$s3" --ca-file "$cert" --password-stdin >/dev/null
folder_a="$home/Desktop/My VaneHold"
folder_b="$work/b/home/Desktop/My VaneHold"

"${client_a[@]}" run --headless >/dev/null 2>&1 &
extra_pids+=($!)
"${client_b[@]}" run --headless >/dev/null 2>&1 &
extra_pids+=($!)
for log in "$data/vanehold.log" "$work/b/data/vanehold.log"; do
  for _ in $(seq 300); do grep -qs "engine started" "$log" && break; sleep 0.1; done
done

now() { date +%s.%N; }
# Waits until `path` on B holds `size` bytes; at most 60 s.
arrive() {
  local path=$1 size=$2
  for _ in $(seq 6000); do
    [[ -f "$path" && $(stat -c %s "$path") -eq $size ]] && return 0
    sleep 0.01
  done
  return 1
}

echo "measuring $changes changes of a 1 KiB file..."
latencies="$work/latencies"
: >"$latencies"
for i in $(seq "$changes"); do
  head -c 1024 /dev/urandom >"$work/payload"
  cp "$work/payload" "$folder_a/change-$i.txt"
  start=$(now)
  arrive "$folder_b/change-$i.txt" 1024 || { echo "change $i never arrived" >&2; exit 1; }
  awk -v s="$start" -v e="$(now)" 'BEGIN { printf "%.3f\n", e - s }' >>"$latencies"
done
sort -n "$latencies" | awk '{ v[NR] = $1 } END {
  p = int(NR * 0.95); if (p < 1) p = 1
  printf "latency close-on-A to complete-on-B: median %.2f s, 95th percentile %.2f s, max %.2f s\n",
    (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[p], v[NR] }'

echo "dropping $burst small files into A's folder at once..."
mkdir -p "$work/burst"
for i in $(seq "$burst"); do printf 'small file %d\n' "$i" >"$work/burst/file-$i.txt"; done
start=$(now)
mv "$work/burst" "$folder_a/burst"
for _ in $(seq 12000); do
  [[ -d "$folder_b/burst" && $(find "$folder_b/burst" -name 'file-*.txt' | wc -l) -ge $burst ]] && break
  sleep 0.05
done
count=$(find "$folder_b/burst" -name 'file-*.txt' 2>/dev/null | wc -l)
echo "$count of $burst files on B after $(awk -v s="$start" -v e="$(now)" 'BEGIN { printf "%.2f", e - s }') s"
