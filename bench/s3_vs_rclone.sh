#!/usr/bin/env bash
# PUT and GET through TS3Storage and through rclone (signature v2, path style) against the same
# freshly started OpenStack Swift: one 1 GiB object and 1,000 objects of 16 KiB.
# Usage: bench/s3_vs_rclone.sh BUILD_FOLDER   (VH_BENCH_LARGE_MIB=64 for a quick run)
set -euo pipefail

build=${1:?usage: $0 BUILD_FOLDER}
bench="$build/bench/s3_bench"
[[ -x "$bench" ]] || { echo "missing $bench (build the s3_bench target)" >&2; exit 1; }
command -v rclone >/dev/null || { echo "rclone is not installed (scripts/setup)" >&2; exit 1; }

work=$(mktemp -d /tmp/vh-s3-bench-XXXXXX)
swift_pid=""
cleanup() {
  if [[ -n "$swift_pid" ]]; then
    kill -TERM "$swift_pid" 2>/dev/null || true
    wait "$swift_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

: >"$work/swift.log"
# swift-check --serve starts Swift in a folder of its own and keeps it until it is signalled.
"$(dirname "$0")/../scripts/swift-check" --serve >"$work/swift.log" 2>&1 &
swift_pid=$!
endpoint=""
for _ in $(seq 1 150); do
  endpoint=$(sed -n 's/^Swift S3 endpoint \(http[^ ]*\).*/\1/p' "$work/swift.log")
  [[ -n "$endpoint" ]] && break
  kill -0 "$swift_pid" 2>/dev/null || break
  sleep 0.2
done
if [[ -z "$endpoint" ]]; then
  echo "Swift did not start:" >&2
  cat "$work/swift.log" >&2
  exit 1
fi
echo "Swift at $endpoint; rclone $(rclone version | head -n 1)"
"$bench" "$endpoint" "$work/data"
