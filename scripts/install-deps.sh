#!/usr/bin/env bash
# Installs the Debian packages that building and testing tav49 needs and that are not
# there yet. As root it runs apt-get (the package lists are updated once); otherwise it
# names what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev
  clang
  faketime strace
  python3
  gnuplot-nox
  g++-mingw-w64-x86-64 wine wine64
)

# The lab's servers, FUSE clients, delay switch and packet filter (lab/README.md).
lab_packages=(
  iproute2 nftables
  openssh-server openssh-client sshfs fuse3
  samba samba-vfs-modules smbclient smbnetfs
  vde2
  pdsh clustershell
)

updated=false

# Installs those of the given packages that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ "$updated" = false ]; then
    apt-get update
    updated=true
  fi
  apt-get install -y --no-install-recommends "${missing[@]}"
}

# The packaged services (sshd, smbd, nmbd) are not wanted running on the host: the lab
# starts its own servers with private configurations. While packages are installed,
# policy-rc.d stops their scripts from starting them.
policy=/usr/sbin/policy-rc.d
made_policy=false
if [ "$(id -u)" -eq 0 ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  made_policy=true
fi
trap '[ "$made_policy" = true ] && rm -f "$policy"' EXIT

install_missing "${packages[@]}" "${lab_packages[@]}"

# The fuzzer's runtime comes with the clang release that is installed: libclang-rt-N-dev
# for clang N.
clang_major=$(clang --version | sed -nE '1s/.*clang version ([0-9]+)\..*/\1/p')
if [ -z "$clang_major" ]; then
  echo "install-deps: cannot read the clang version from 'clang --version'" >&2
  exit 1
fi
install_missing "libclang-rt-$clang_major-dev"
