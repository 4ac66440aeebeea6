#!/usr/bin/env bash
# Installs the Debian packages of the groups named, those not installed yet:
#   bash scripts/install-deps.sh [build] [test] [windows] [lab]     (no group: all four)
# build: compiling and running tav49 and tav49-report; test: the test suites, benchmarks,
# fuzzers and the Debian package; windows: the .exe and its tests under wine; lab: the
# servers, FUSE clients and network tools of lab/. As root it runs apt-get (the package
# lists are updated once); otherwise it names what is missing.
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev
  clang
  faketime strace
  python3
  gnuplot-nox
  dpkg-dev man-db
)
windows_packages=(g++-mingw-w64-x86-64 wine wine64)
# The lab's servers, FUSE clients, delay switch and packet filter (lab/README.md).
lab_packages=(
  iproute2 nftables
  openssh-server openssh-client sshfs fuse3
  samba samba-vfs-modules smbclient smbnetfs
  vde2
  pdsh clustershell
)
# The boot-time services that lab packages bring; the lab starts its own servers with
# private configurations, so these are disabled once their package is installed here.
declare -A services_of=([openssh-server]="ssh" [samba]="smbd nmbd samba-ad-dc")

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build test windows lab)
wanted=()
for group in "${groups[@]}"; do
  case "$group" in
    build) wanted+=("${build_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    windows) wanted+=("${windows_packages[@]}") ;;
    lab) wanted+=("${lab_packages[@]}") ;;
    *)
      echo "install-deps: unknown group \"$group\" (build, test, windows, lab)" >&2
      exit 2
      ;;
  esac
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

updated=false

# Installs those of the given packages that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    installed "$package" || missing+=("$package")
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

# Takes a service out of the boot sequence: through systemd where it runs the machine or
# knows the unit, and through the System V links (which a machine without systemd boots
# from). Both steps leave a disabled service as it is.
disable_service() {
  local name=$1
  if command -v systemctl >/dev/null && [ -e "/lib/systemd/system/$name.service" ]; then
    systemctl disable --quiet "$name.service" 2>/dev/null ||
      echo "install-deps: systemctl could not disable $name.service" >&2
  fi
  if [ -x "/etc/init.d/$name" ]; then
    if command -v update-rc.d >/dev/null; then
      update-rc.d "$name" disable >/dev/null
    else
      rm -f /etc/rc[2-5].d/S[0-9][0-9]"$name"
    fi
  fi
}

# The packages' own scripts must not start their services while they are installed:
# policy-rc.d refuses every start for that time.
policy=/usr/sbin/policy-rc.d
made_policy=false
if [ "$(id -u)" -eq 0 ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  made_policy=true
fi
trap '[ "$made_policy" = true ] && rm -f "$policy"' EXIT

# A package with services that was not there before this run: its services are disabled
# after the install, so the machine is not left with servers it did not have at boot. A
# machine that had them (a workstation reached over ssh) keeps them as they were.
new_service_packages=()
for package in "${!services_of[@]}"; do
  if [[ " ${wanted[*]} " == *" $package "* ]] && ! installed "$package"; then
    new_service_packages+=("$package")
  fi
done

install_missing "${wanted[@]}"

for package in "${new_service_packages[@]}"; do
  for service in ${services_of[$package]}; do disable_service "$service"; done
done

# The fuzzer's runtime comes with the clang release that is installed: libclang-rt-N-dev
# for clang N.
if [[ " ${groups[*]} " == *" test "* ]]; then
  clang_major=$(clang --version | sed -nE '1s/.*clang version ([0-9]+)\..*/\1/p')
  if [ -z "$clang_major" ]; then
    echo "install-deps: cannot read the clang version from 'clang --version'" >&2
    exit 1
  fi
  install_missing "libclang-rt-$clang_major-dev"
fi
