# Shared steps of the whole-process benchmarks; sourced, not run. bench_setup sets $client,
# $service and $work; the caller sets $home and $data before start_service_and_register.

# Checks the programs of the build folder $1, makes the work folder /tmp/vh-$2-bench-XXXXXX and
# arranges for the stand-in (service_pid) and every pid in extra_pids to stop and the folder to
# go when the script exits.
bench_setup() {
  client="$1/cli/vanehold"
  service="$1/service/vanehold-service"
  local program
  for program in "$client" "$service"; do
    [[ -x "$program" ]] || { echo "missing $program (build it first)" >&2; exit 1; }
  done
  work=$(mktemp -d "/tmp/vh-$2-bench-XXXXXX")
  service_pid=""
  extra_pids=()
  trap bench_cleanup EXIT
}

bench_cleanup() {
  local pid
  for pid in "${extra_pids[@]}" "$service_pid"; do
    [[ -n "$pid" ]] && kill -TERM "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# Starts a fresh stand-in (service_pid, url, s3, cert) and registers one computer, leaving its
# command line in the array `client`.
start_service_and_register() {
  "$service" --data-dir "$work/service" --listen 127.0.0.1:0 --s3-listen 127.0.0.1:0 \
    >"$work/service.out" 2>&1 &
  service_pid=$!
  for _ in $(seq 100); do
    grep -q '^Serving S3 ' "$work/service.out" && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  url=$(sed -n 's/^Serving \(https[^ ]*\)$/\1/p' "$work/service.out" | head -1)
  s3=$(sed -n 's/^Serving S3 //p' "$work/service.out")
  cert=$(sed -n 's/^Certificate: //p' "$work/service.out")
  if [[ -z "$url" || -z "$s3" || -z "$cert" ]]; then
    echo "the service did not start:" >&2
    cat "$work/service.out" >&2
    exit 1
  fi
  client=(env HOME="$home" XDG_RUNTIME_DIR="$work/run" "$client" --app-dir "$data")
  echo bench1234 | "${client[@]}" register --email bench@example.com --name "Bench User" \
    --pc-name bench-pc --service-url "$url" --s3-url "$s3" --ca-file "$cert" --password-stdin \
    >/dev/null
}

# The highest thread count of `pid` or a child of it (/usr/bin/time runs the program as one),
# sampled every 0.2 s until it ends; sets peak_threads.
sample_threads() {
  local pid=$1 child count
  peak_threads=0
  while kill -0 "$pid" 2>/dev/null; do
    for child in "$pid" $(pgrep -P "$pid"); do
      count=$(awk '/^Threads:/ { print $2 }' "/proc/$child/status" 2>/dev/null || true)
      ((${count:-0} > peak_threads)) && peak_threads=$count
    done
    sleep 0.2
  done
}

# Runs a command; sets elapsed (seconds), peak_rss (MiB, or n/a without /usr/bin/time) and
# peak_threads.
measure() {
  local start end pid
  start=$(date +%s.%N)
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -v -o "$work/time.out" "$@" &
  else
    "$@" &
  fi
  pid=$!
  sample_threads "$pid"
  wait "$pid"
  end=$(date +%s.%N)
  peak_rss="n/a"
  [[ -x /usr/bin/time ]] && peak_rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f MiB", $2 / 1024 }' \
    "$work/time.out")
  elapsed=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
}
