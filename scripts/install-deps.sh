#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the project.
# Safe to run repeatedly: it only calls apt-get when a package is missing.
#   scripts/install-deps.sh          the build and test tools
#   scripts/install-deps.sh --fuzz   also clang with its libFuzzer and sanitizer runtimes
set -euo pipefail
packages=(g++ cmake ninja-build libsqlite3-dev libgtest-dev libssl-dev ccache libcli11-dev
  nlohmann-json3-dev)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
