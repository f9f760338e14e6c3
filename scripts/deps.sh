#!/usr/bin/env bash
# Installs the Debian packages the build, the program under Wine and the tests
# need, skipping what is already there. Usage: deps.sh run|test
set -euo pipefail
purpose="${1:-test}"

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth x11-apps
          imagemagick procps nlohmann-json3-dev unicode-data)
if [ "$purpose" = test ]; then
  packages+=(clang libclang-rt-14-dev googletest busybox-static vsftpd socat libvterm-dev pkg-config
             curl fonts-dejavu-core)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; else sudo=""; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
