#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the project.
# Safe to run repeatedly: it only calls apt-get when a package is missing.
set -euo pipefail
packages=(g++ cmake ninja-build libsqlite3-dev libgtest-dev ccache)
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
