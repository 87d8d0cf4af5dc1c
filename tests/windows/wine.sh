# Sourced by the Windows test scripts: the check for the tools they need, a headless
# Wine whose prefix the scripts share, and the count of failed checks.
# Scripts end with `finish`: status 0 when every check passed, 1 when one failed; a
# missing tool ends them at once with 77 (skipped).

require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is missing (scripts/install-deps installs it as root)"
      exit 77
    fi
  done
}

failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

windows_path() { echo "Z:${1//\//\\}"; }

# Starts Wine with the prefix in the given folder, made on first use. The tests that use
# it hold one lock, so the one server process is theirs alone while they run.
start_wine() {
  export WINEPREFIX="$1/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  unset DISPLAY WAYLAND_DISPLAY
  trap 'timeout 30 wineserver -k >/dev/null 2>&1' EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wine wineboot -i >/dev/null 2>&1 || fail "wineboot"
  fi
}

# Runs one client; it passes when it exits with 0 and reports no failure.
run_client() {
  local name=$1
  shift
  local output status
  output=$(timeout 300 "$@" 2>&1)
  status=$?
  echo "$output" | tr -d '\r' | sed "s/^/[$name] /"
  echo "$output" | tr -d '\r' | grep -qx 'failures: 0' && [ $status -eq 0 ] || fail "$name (exit status $status)"
}

finish() {
  timeout 60 wineserver -w
  trap - EXIT
  [ $failed -eq 0 ] && echo "all checks passed"
  exit $failed
}
