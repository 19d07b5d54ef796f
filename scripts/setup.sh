#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test
# Morvanith. Safe to run again: it only installs what is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ca-certificates tzdata
  # the libFuzzer targets (scripts/fuzz.sh)
  clang libclang-rt-14-dev
  # core libraries
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev libcurl4-openssl-dev libzstd-dev libasio-dev libcpp-httplib-dev libssl-dev
  # desktop host
  libgtk-3-dev libfontconfig-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libxss-dev libx11-dev libxext-dev libpulse-dev libasound2-dev
  # Wayland desktops: idle protocols (generated at build time), layer-shell popups
  libwayland-dev wayland-protocols plasma-wayland-protocols libgtk-layer-shell-dev
  # runtime: fonts for Chinese, codecs for video
  fonts-noto-cjk gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  # making short test videos (gst-launch-1.0)
  gstreamer1.0-tools
  # the page in a real browser (tests/browser, web/e2e)
  chromium
  # headless desktop for the smoke tests, release signing
  xvfb xauth xdotool x11-utils imagemagick dbus dbus-x11 minisign
  # an XEmbed system tray, for the tray icon's fallback (tests/smoke)
  trayer
  # the desktop tests drive the real program through its accessibility tree
  at-spi2-core python3-pyatspi
  # headless Wayland compositors for the desktop tests, and their input
  mutter gnome-session-bin sway kwin-wayland xwayland wtype
  # screenshots of wlroots outputs (layer-shell popup placement)
  grim
  # redrawing the icons (scripts/make_icons.py)
  python3
  # the page
  nodejs
  # the core cross-built for Windows, its tests run under Wine
  g++-mingw-w64-x86-64-posix wine64
  # the core's crypto for that build (Debian ships no libsodium for Windows)
  libgcrypt-mingw-w64-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  echo "[setup] installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The page's packages, when the page exists.
if [ -f "$here/web/package-lock.json" ]; then
  if [ ! -d "$here/web/node_modules" ] || [ "$here/web/package-lock.json" -nt "$here/web/node_modules/.package-lock.json" ]; then
    echo "[setup] npm ci in web/"
    (cd "$here/web" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
