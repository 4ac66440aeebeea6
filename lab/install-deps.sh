#!/usr/bin/env bash
# Installs the Debian packages the lab needs (servers, FUSE clients, the delay switch,
# the packet filter) that are not there yet. As root it runs apt-get; otherwise it names
# what is missing.
set -euo pipefail

packages=(
  iproute2 nftables
  openssh-server openssh-client sshfs fuse3
  samba smbclient smbnetfs
  vde2
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "lab/install-deps: missing packages (run as root to install): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# The packaged services are not wanted running: the lab starts its own servers with
# private configurations. policy-rc.d stops the packages' scripts from starting them.
policy=/usr/sbin/policy-rc.d
made_policy=false
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  made_policy=true
fi
trap '[ "$made_policy" = true ] && rm -f "$policy"' EXIT
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
