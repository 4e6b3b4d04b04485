#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# Idempotent: only what is missing is installed. Later subsystems add to the list.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g-dev liburing-dev
    zip unzip python3
    # graphics: OpenGL through libepoxy, SDL2 windows, off-screen EGL on Mesa, image decoding
    libsdl2-dev libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libstb-dev
    xvfb xauth x11-utils xdotool imagemagick
    # the "Fatal Error" box: SDL draws it with X core fonts (without them the player draws its own)
    xfonts-base
    # audio: tracker modules, sampled audio, resampling, FFT
    libopenmpt-dev libsndfile1-dev libsoxr-dev libkissfft-dev openmpt123
    # text: fonts by face name
    libfreetype-dev libfontconfig-dev fonts-liberation
    # the authoring tool: disk descriptions in YAML
    libyaml-cpp-dev
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
