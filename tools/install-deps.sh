#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is
# missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  libncurses-dev libsdl2-dev
  libgtest-dev libgmock-dev googletest
  tmux screen libvterm-dev
  libzip-dev zlib1g-dev zip unzip
  libexpat1-dev libxml2-dev
  cups-daemon cups-client
  dosbox
  clang clang-tidy libclang-rt-14-dev clang-format
  git dpkg-dev lintian man-db groff-base bash-completion zsh fish
  emscripten chromium
)
# The web page is built and tested with node and npm; a node installed
# some other way (with its own npm) is used as it is.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
