#!/usr/bin/env bash
# Installs every Debian package the gateway's build, tests and demo need.
# Idempotent: packages already present are left alone.
#
#   scripts/install-deps.sh                  build machine only
#   scripts/install-deps.sh --target mipsel  also what the board build needs:
#       the mipsel cross compiler, qemu-user and GoogleTest's sources, and
#       Debian's mipsel packages of the libraries unpacked into a sysroot
#       (GW_MIPSEL_SYSROOT, default /opt/gateway-mipsel-sysroot).
set -euo pipefail

TARGET=""
while [ "$#" -gt 0 ]; do
  case "$1" in
    --target) TARGET="${2:-}"; shift 2 || { echo "install-deps: --target needs a value" >&2; exit 2; } ;;
    --target=*) TARGET="${1#--target=}"; shift ;;
    *) echo "usage: $0 [--target mipsel]" >&2; exit 2 ;;
  esac
done
case "$TARGET" in
  "" | mipsel) ;;
  *) echo "install-deps: unknown target '$TARGET' (known: mipsel)" >&2; exit 2 ;;
esac

PACKAGES=(
  g++ cmake make pkg-config
  libmosquitto-dev mosquitto mosquitto-clients
  libmodbus-dev
  libconfig-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  libi2c-dev
  snmp snmpd
  logrotate
  socat
  libgtest-dev
  iproute2 util-linux procps file python3
  clang-format git
  # scripts/fuzz: clang, and its sanitizer and libFuzzer runtimes (which clang
  # only recommends).
  clang libclang-rt-dev
)
if [ "$TARGET" = mipsel ]; then
  PACKAGES+=(g++-mipsel-linux-gnu qemu-user googletest)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

  # The board runs none of these as system services; tests and the demo start
  # their own copies on loopback, so keep the packaged services from holding
  # the ports.
  for svc in mosquitto snmpd; do
    if command -v systemctl >/dev/null 2>&1 && systemctl is-active --quiet "$svc" 2>/dev/null; then
      $SUDO systemctl stop "$svc" || true
    fi
  done
fi

[ "$TARGET" = mipsel ] || exit 0

# The board's libraries: Debian's mipsel packages of the dependencies and
# everything they need, unpacked into a sysroot of their own rather than
# installed as :mipsel multiarch packages. Multiarch needs the same version of
# a shared library for both architectures, and Debian's security archive
# carries no mipsel builds: once the build machine has a security update of,
# say, libssl3, its :mipsel twin cannot be installed. apt resolves and fetches
# the packages here with a private state of its own, so the build machine's
# package database is left as it is.
SYSROOT="${GW_MIPSEL_SYSROOT:-/opt/gateway-mipsel-sysroot}"
TARGET_PACKAGES=(
  libc6-dev libstdc++6 libgcc-s1
  libmosquitto-dev libmodbus-dev libconfig-dev libsqlite3-dev
  libcurl4-openssl-dev libssl-dev libi2c-dev
)
STAMP="$SYSROOT/.gateway-packages"
WANTED="sysroot-v1 ${TARGET_PACKAGES[*]}"
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$WANTED" ]; then
  exit 0
fi

echo "install-deps: building the mipsel sysroot in $SYSROOT"
APT_STATE="$(mktemp -d /tmp/gw-mipsel-apt.XXXXXX)"
trap '$SUDO rm -rf "$APT_STATE"' EXIT
mkdir -p "$APT_STATE/lists/partial" "$APT_STATE/archives/partial" "$APT_STATE/cache"
# apt fetches as its own unprivileged user, which must reach these folders.
chmod -R a+rX "$APT_STATE"
: >"$APT_STATE/status"
APT_OPTS=(
  -o APT::Architecture=mipsel
  -o APT::Architectures::=mipsel
  -o Dir::State::status="$APT_STATE/status"
  -o Dir::State::Lists="$APT_STATE/lists"
  -o Dir::Cache="$APT_STATE/cache"
  -o Dir::Cache::archives="$APT_STATE/archives"
)
$SUDO apt-get "${APT_OPTS[@]}" update -qq
$SUDO apt-get "${APT_OPTS[@]}" install -y -qq --download-only --no-install-recommends \
  "${TARGET_PACKAGES[@]}" >/dev/null

NEW="$SYSROOT.new"
$SUDO rm -rf "$NEW"
$SUDO mkdir -p "$NEW"
for deb in "$APT_STATE"/archives/*.deb; do
  $SUDO dpkg-deb -x "$deb" "$NEW"
done
# Absolute links (libm.so -> /lib/mipsel-linux-gnu/libm.so.6 and the like)
# would leave the sysroot: make them relative to it.
find "$NEW" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  dest="$(readlink "$link")"
  $SUDO ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$NEW$dest")" "$link"
done
echo "$WANTED" | $SUDO tee "$NEW/.gateway-packages" >/dev/null
$SUDO rm -rf "$SYSROOT"
$SUDO mv "$NEW" "$SYSROOT"
echo "install-deps: mipsel sysroot ready ($(du -sh "$SYSROOT" | cut -f1))"
