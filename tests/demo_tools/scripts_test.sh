#!/usr/bin/env bash
# Tests of the scripts a user runs first (ctest runs each case as its own
# test):
#   arguments      every script answers -h/--help with its usage and status
#                  0, and refuses an unknown option with a non-zero status
#                  before it installs, builds or starts anything
#   check-includes fails, saying why, when git cannot list the files
#   lay-root       the root tree the daemons need, its serial lines, and
#                  inputs rewritten whole (never half a value)
#
#   scripts_test.sh <case> <repository>
set -uo pipefail

CASE="$1"
REPO="$(cd "$2" && pwd)"
SCRATCH="$(mktemp -d /tmp/gwstXXXXXX)"
trap 'rm -rf "$SCRATCH"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Stand-ins for what installs or builds: each records its call. A script that
# went on past its arguments would call one of them (or start a broker, which
# the demo does only after building).
STUBS="$SCRATCH/stubs"
CALLS="$SCRATCH/calls"
mkdir -p "$STUBS"
for tool in cmake apt-get sudo mosquitto socat; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$CALLS" >"$STUBS/$tool"
  chmod 755 "$STUBS/$tool"
done

arguments() {
  local script args rc out err
  # script | arguments that must be refused
  local refused=(
    "demo|--bogus"
    "demo|-x"
    "demo|--help extra"
    "test|--bogus"
    "test|-R Corvane --no-such-ctest-option"
    "test|-R Corvane --tsan"
    "test|Corvane"
    "test|-R"
    "test|-R Corvane -E"
    "test|-R --output-on-failure"
    "test|-R -j4"
    "test|--timeout 300 Corvane"
    "test|--target sparc"
    "bench|--bogus"
    "bench|no_such_benchmark"
    "soak|3 4"
    "soak|--bogus"
    "fuzz|--bogus"
    "check-includes|--bogus"
    "lay-root|--bogus"
  )
  for script in demo test bench soak fuzz check-includes lay-root; do
    for args in -h --help; do
      : >"$CALLS"
      out="$(cd "$SCRATCH" && PATH="$STUBS:$PATH" GW_DEMO_BUILD_DIR="$SCRATCH/b" GW_BUILD_DIR="$SCRATCH/b" \
        GW_BENCH_DIR="$SCRATCH/b" timeout 20 "$REPO/scripts/$script" $args 2>"$SCRATCH/err")"
      rc=$?
      [ "$rc" -eq 0 ] || fail "$script $args: status $rc, not 0 ($(head -c 300 "$SCRATCH/err"))"
      # The usage is the script's header: its first line is the header's.
      [ -n "$out" ] && [ "$(echo "$out" | head -n1)" = "$(sed -n '2s/^# \{0,1\}//p' "$REPO/scripts/$script")" ] ||
        fail "$script $args: no usage on standard output (got: $(echo "$out" | head -n2))"
      [ ! -s "$CALLS" ] || fail "$script $args: went on to $(head -n1 "$CALLS")"
      [ ! -e "$SCRATCH/b" ] || fail "$script $args: made the build folder"
    done
  done
  for entry in "${refused[@]}"; do
    script="${entry%%|*}"
    args="${entry#*|}"
    : >"$CALLS"
    (cd "$SCRATCH" && PATH="$STUBS:$PATH" GW_DEMO_BUILD_DIR="$SCRATCH/b" GW_BUILD_DIR="$SCRATCH/b" \
      GW_BENCH_DIR="$SCRATCH/b" timeout 20 "$REPO/scripts/$script" $args >/dev/null 2>"$SCRATCH/err")
    rc=$?
    err="$(cat "$SCRATCH/err")"
    [ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] || fail "$script $args: status $rc (refusal expected)"
    [ -n "$err" ] || fail "$script $args: refused without a word on standard error"
    [ ! -s "$CALLS" ] || fail "$script $args: went on to $(head -n1 "$CALLS")"
    [ ! -e "$SCRATCH/b" ] || fail "$script $args: made the build folder"
  done
}

check_includes() {
  local rc
  # A copy of the tree's script and a folder with a fault to find, outside
  # any git checkout.
  mkdir -p "$SCRATCH/tree/scripts" "$SCRATCH/tree/common"
  cp "$REPO/scripts/check-includes" "$SCRATCH/tree/scripts/"
  printf '#include "collector/db_access.h"\n' >"$SCRATCH/tree/common/bad.h"
  (cd "$SCRATCH" && GIT_CEILING_DIRECTORIES="$SCRATCH" "$SCRATCH/tree/scripts/check-includes") >/dev/null 2>"$SCRATCH/err"
  rc=$?
  [ "$rc" -ne 0 ] || fail "check-includes outside a checkout: status 0, nothing was checked"
  grep -q "nothing checked" "$SCRATCH/err" || fail "check-includes outside a checkout does not say why: $(cat "$SCRATCH/err")"
  # A git that fails.
  printf '#!/bin/sh\necho "git: broken" >&2\nexit 128\n' >"$STUBS/git"
  chmod 755 "$STUBS/git"
  PATH="$STUBS:$PATH" "$REPO/scripts/check-includes" >/dev/null 2>"$SCRATCH/err"
  rc=$?
  [ "$rc" -ne 0 ] || fail "check-includes with a failing git: status 0"
  grep -q "nothing checked" "$SCRATCH/err" || fail "check-includes with a failing git does not say why: $(cat "$SCRATCH/err")"
  # In a checkout it still finds the fault.
  if command -v git >/dev/null 2>&1; then
    git -C "$SCRATCH/tree" init -q . 2>/dev/null
    out="$("$SCRATCH/tree/scripts/check-includes" 2>&1)"
    rc=$?
    [ "$rc" -eq 1 ] && echo "$out" | grep -q "common/bad.h: includes collector/db_access.h" ||
      fail "check-includes in a checkout: status $rc, output: $out"
    # A daemon folder that links another daemon's library; a floor linking
    # one above it; a daemon linking the floors is fine.
    rm "$SCRATCH/tree/common/bad.h"
    mkdir -p "$SCRATCH/tree/collector" "$SCRATCH/tree/meter_poller" "$SCRATCH/tree/common/kits"
    printf '#include "common/kits/k.h"\n' >"$SCRATCH/tree/collector/c.cpp"
    printf 'gw_subsystem(gw_common)\n' >"$SCRATCH/tree/common/CMakeLists.txt"
    printf 'gw_subsystem(gw_kits LINKS gw_common)\n' >"$SCRATCH/tree/common/kits/CMakeLists.txt"
    printf 'gw_subsystem(gw_collector\n  LINKS gw_kits gw_common)\n' >"$SCRATCH/tree/collector/CMakeLists.txt"
    out="$("$SCRATCH/tree/scripts/check-includes" 2>&1)"
    rc=$?
    [ "$rc" -eq 0 ] && [ -z "$out" ] || fail "check-includes on sound links: status $rc, output: $out"
    printf 'gw_subsystem(gw_meter_poller\n  LINKS gw_collector gw_common)\n' >"$SCRATCH/tree/meter_poller/CMakeLists.txt"
    printf 'gw_subsystem(gw_common LINKS gw_kits)\n' >"$SCRATCH/tree/common/CMakeLists.txt"
    out="$("$SCRATCH/tree/scripts/check-includes" 2>&1)"
    rc=$?
    [ "$rc" -eq 1 ] && echo "$out" | grep -q "meter_poller/CMakeLists.txt: links gw_collector of collector/" &&
      echo "$out" | grep -q "common/CMakeLists.txt: links gw_kits of common/kits/" ||
      fail "check-includes on a link across daemons: status $rc, output: $out"
  fi
}

lay_root() {
  local root rc n bad mode
  root="$("$REPO/scripts/lay-root" --bin "$SCRATCH/bin" "$SCRATCH/root" 2>"$SCRATCH/err")"
  rc=$?
  [ "$rc" -eq 0 ] && [ "$root" = "$SCRATCH/root" ] || { fail "lay-root: status $rc, printed '$root': $(cat "$SCRATCH/err")"; return; }
  mode="$(stat -c %a "$root")"
  [ "$mode" = 700 ] || fail "the root tree has mode $mode, not 700"
  for path in tmp/Log var/lib/logrotate velm/disk/AppData/K718 sys/class/gpio/export \
              sys/class/gpio/gpio100/value sys/class/gpio/gpio113/direction sys/class/gpio/gpio40/value \
              dev/i2c-1 velm/1wire/28.0000056A1B2C/temperature tmp/networkstatus tmp/ModemAnalytics.txt \
              bin/Tabwise.sh sbin/reboot root/tarnlyd/etc/config/SerialPortConfig.cfg; do
    [ -e "$root/$path" ] || fail "the root tree has no $path"
  done
  [ "$(readlink "$root/root/tarnlyd/tarnlyd")" = "$SCRATCH/bin/tarnlyd" ] || fail "root/tarnlyd/tarnlyd is not a link to --bin"
  grep -q '^SerialPort = "/dev/ttyHSL2";' "$root/root/tarnlyd/etc/config/SerialPortConfig.cfg" ||
    fail "the Modbus gateway's line is not dev/ttyHSL2"
  [ "$(cat "$root/tmp/networkstatus")" = 1 ] || fail "tmp/networkstatus is not 1"
  if command -v socat >/dev/null 2>&1; then
    for line in ttyHSL0 simHSL0 ttyHSL1 simHSL1 ttyHSL2 masterHSL2; do
      [ -c "$(readlink -f "$root/dev/$line")" ] || fail "dev/$line is not a link to a pty"
    done
    # What goes in at one end comes out at the other.
    exec 7<>"$root/dev/simHSL0"
    printf 'ping\n' >"$root/dev/ttyHSL0"
    read -r -t 5 got <&7
    exec 7>&-
    [ "${got:-}" = ping ] || fail "dev/ttyHSL0 does not reach dev/simHSL0 (got '${got:-}')"
    "$REPO/scripts/lay-root" --stop "$root" 2>/dev/null || fail "lay-root --stop: status $?"
    for n in $(seq 50); do [ -e "$root/dev/ttyHSL0" ] || break; sleep 0.1; done
    [ ! -e "$root/dev/ttyHSL0" ] || fail "lay-root --stop left the serial lines"
  fi
  # An input rewritten again and again while a reader opens and reads it as
  # the digital I/O service does: every read sees a whole value.
  (
    ROOT="$root"
    . "$REPO/scripts/lay-root"
    end=$((SECONDS + 3))
    while [ "$SECONDS" -lt "$end" ]; do gpio_value 102 0; gpio_value 102 1; done
  ) &
  bad="$(python3 - "$root/sys/class/gpio/gpio102/value" <<'EOF'
import sys, time
end, n, bad = time.time() + 2, 0, 0
while time.time() < end:
    with open(sys.argv[1]) as f:
        v = f.read()
    n += 1
    bad += v not in ("0\n", "1\n")
print(bad, n)
EOF
)"
  wait
  [ "${bad%% *}" = 0 ] || fail "of ${bad#* } reads of a changing input, ${bad%% *} saw no whole value"
  # A key set in the tree (the demo sets the broker password so): the value
  # is in the file, and on no command line of the programs set_key runs.
  local cfg=root/OstrelAppComponent/etc/Config/externalBrokerConfig.cfg tool real
  mkdir -p "$SCRATCH/seen"
  for tool in sed awk grep perl python3; do
    real="$(command -v "$tool")" || continue
    printf '#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' "$SCRATCH/argv" "$real" >"$SCRATCH/seen/$tool"
    chmod 755 "$SCRATCH/seen/$tool"
  done
  (
    ROOT="$root"
    . "$REPO/scripts/lay-root"
    PATH="$SCRATCH/seen:$PATH"
    set_key "/$cfg" password '"s3cret|&\1"'
  ) || fail "set_key: status $?"
  grep -qxF 'password = "s3cret|&\1";' "$root/$cfg" || fail "set_key did not set the password: $(grep password "$root/$cfg")"
  [ -s "$SCRATCH/argv" ] || fail "set_key ran none of the programs it is watched through"
  ! grep -q s3cret "$SCRATCH/argv" || fail "set_key put the value on a command line: $(grep s3cret "$SCRATCH/argv")"
}

case "$CASE" in
  arguments) arguments ;;
  check-includes) check_includes ;;
  lay-root) lay_root ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "passed"
