#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# Idempotent: only what is missing is installed. Later subsystems add to the list.
#   scripts/install-deps.sh [--fuzz | --windows]
#     --fuzz: also clang with its libFuzzer runtime; --windows: also Wine, for the Windows tests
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
    # the desktop's media controls: sd-bus (libsystemd); for their tests a private session bus
    # (dbus-daemon) and gdbus to call and watch the player
    libsystemd-dev dbus-daemon libglib2.0-bin
    # the Debian package (scripts/package.sh) and its checks: the package's own tools, lintian,
    # the AppStream and desktop entry validators, man for the manual pages' warnings, and
    # bash-completion, whose file completion mdtool's completion uses where it is loaded
    dpkg-dev lintian appstream desktop-file-utils man-db bash-completion
)

# Installs those of the given packages that are not installed yet.
installMissing() {
    local missing=() package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [[ "$status" == "install ok installed" ]] || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0

    echo "Installing: ${missing[*]}"
    local sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

installMissing "${packages[@]}"
if [[ "${1:-}" == --windows ]]; then
    # The Windows build's tests: Wine runs the programs (the cross compilers and the libraries
    # come with scripts/windows/build-deps.sh).
    installMissing wine64
fi
if [[ "${1:-}" == --fuzz ]]; then
    # The fuzzer runtime is packaged per clang version (libclang-rt-14-dev on Debian 12), so
    # clang comes first.
    installMissing clang
    installMissing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
fi
