#!/usr/bin/env bash
# Installs every Debian package the gateway's build, tests and demo need.
# Idempotent: packages already present are left alone.
set -euo pipefail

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
)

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

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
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
