#!/usr/bin/env bash
# Cross-builds the third-party libraries of the Windows x86-64 build into one prefix, from the
# Debian source packages pinned in scripts/windows/deps.lock, with Debian's mingw-w64 compilers.
# Run scripts/windows/build-deps.sh --help for the options.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lockFile=$here/deps.lock
toolchain=$here/toolchain-mingw-w64.cmake
crossFile=$here/meson-cross.ini
triple=x86_64-w64-mingw32

usage() {
    cat <<EOF
Usage: scripts/windows/build-deps.sh [--jobs N] [--dir DIR] [--keep-build] [--print-prefix]

Cross-builds the libraries the Windows build needs (deps.lock beside this script: names, Debian
source versions, build systems) into one prefix, and prints the prefix's path as the last line of
standard output; progress and messages go to standard error.

Installs the Debian packages it needs when missing (root or sudo), adds a deb-src entry for the
configured Debian archive when there is none, fetches each pinned source with apt-get source (apt
checks the files against the archive's signed index; dpkg-source checks them against the .dsc) and
builds it. The result is cached in
    \${XDG_CACHE_HOME:-\$HOME/.cache}/musicdisk-windows/<hash of deps.lock and the build files>/
with prefix/ (the libraries), logs/ (one log per library) and a mark per finished library: a
machine that has built it prints the path at once, and a run that failed goes on with the library
that failed. Downloaded sources are kept in sources/ beside the hashed folders.

  --jobs N        parallel compile jobs (default: the number of processors)
  --dir DIR       build into DIR instead of the hashed cache folder
  --keep-build    keep the build trees (DIR/build/<name>) of finished libraries
  --print-prefix  only print where the prefix is (or would be); build nothing
  --help          this text
EOF
}

jobs=$(nproc)
dir=
keepBuild=0
printOnly=0
while (($# > 0)); do
    case "$1" in
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    --dir) dir=${2:?--dir needs a folder}; shift 2 ;;
    --keep-build) keepBuild=1; shift ;;
    --print-prefix) printOnly=1; shift ;;
    --help | -h) usage; exit 0 ;;
    *) echo "build-deps.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
    esac
done

cacheRoot=${XDG_CACHE_HOME:-$HOME/.cache}/musicdisk-windows
if [[ -z "$dir" ]]; then
    hash=$(cat "$lockFile" "${BASH_SOURCE[0]}" "$toolchain" "$crossFile" | sha256sum | cut -c1-16)
    dir=$cacheRoot/$hash
fi
dir=$(realpath -m "$dir")
prefix=$dir/prefix
if ((printOnly)) || [[ -e "$dir/complete" ]]; then
    echo "$prefix"
    exit 0
fi
mkdir -p "$dir"

say() { echo "build-deps.sh: $*" >&2; }
die() { say "$*"; exit 1; }

# One build at a time per folder: a second run waits for the first, then finds its work done.
exec 9>"$dir/lock"
if ! flock -n 9; then
    say "another run is building $dir; waiting for it"
    flock 9
fi
if [[ -e "$dir/complete" ]]; then
    echo "$prefix"
    exit 0
fi

# --- Debian packages --------------------------------------------------------------------------

toolPackages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
    cmake meson ninja-build make autoconf automake libtool gperf pkg-config
    dpkg-dev xz-utils bzip2 patch ca-certificates
)

asRoot() {
    if [[ $(id -u) -ne 0 ]]; then sudo "$@"; else "$@"; fi
}

aptUpdated=0
aptUpdate() {
    ((aptUpdated)) && return 0
    asRoot env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
    aptUpdated=1
}

installMissing() {
    local missing=() package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [[ "$status" == "install ok installed" ]] || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0
    say "installing ${missing[*]}"
    aptUpdate
    asRoot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
}

hasDebSrc() {
    grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list &&
        return 0
    grep -Eqsi '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

# Writes deb-src entries copied from the deb entries of the release itself (CODENAME and
# CODENAME-updates): not the security suite, whose sources the archive does not serve, and no other
# vendor's repositories.
addDebSrc() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [[ -n "$codename" ]] || die "cannot tell the Debian release (no VERSION_CODENAME in /etc/os-release)"
    local entries
    if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
        # deb822 paragraphs: keep those of type deb, with their suites cut to the release's own.
        entries=$(awk -v codename="$codename" '
            BEGIN { RS = ""; FS = "\n" }
            {
                types = ""; suites = ""; out = ""
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^Types:/) types = $i
                    else if ($i ~ /^Suites:/) suites = $i
                    else out = out $i "\n"
                }
                if (types !~ /[[:space:]]deb([[:space:]]|$)/) next
                n = split(substr(suites, 8), list, /[[:space:]]+/)
                kept = ""
                for (j = 1; j <= n; j++)
                    if (list[j] == codename || list[j] == codename "-updates") kept = kept " " list[j]
                if (kept == "") next
                printf "Types: deb-src\nSuites:%s\n%s\n", kept, out
            }' /etc/apt/sources.list.d/*.sources)
        [[ -n "$entries" ]] && asRoot tee /etc/apt/sources.list.d/musicdisk-deb-src.sources >/dev/null <<<"$entries"
    fi
    if [[ -z "${entries:-}" && -r /etc/apt/sources.list ]]; then
        # One-line entries: "deb [options] URI SUITE COMPONENT...".
        entries=$(sed -nE "s/^[[:space:]]*deb([[:space:]]+\[[^]]*\])?([[:space:]]+[^[:space:]]+[[:space:]]+($codename|$codename-updates)[[:space:]].*)/deb-src\1\2/p" \
            /etc/apt/sources.list)
        [[ -n "$entries" ]] && asRoot tee /etc/apt/sources.list.d/musicdisk-deb-src.list >/dev/null <<<"$entries"
    fi
    [[ -n "${entries:-}" ]] || die "found no apt entry for Debian '$codename' to copy as deb-src; add one"
    say "added deb-src entries for Debian $codename"
}

installMissing "${toolPackages[@]}"
if ! hasDebSrc; then
    addDebSrc
    aptUpdated=0
    aptUpdate
elif ! apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:'; then
    aptUpdate # a deb-src entry whose index was never fetched
fi

# --- Sources ----------------------------------------------------------------------------------

sources=$cacheRoot/sources
mkdir -p "$sources" "$dir/logs" "$dir/done" "$dir/build" "$prefix"

# Checks file $2 (in the current folder) against its SHA-256 sum in .dsc file $1.
checkAgainstDsc() {
    local sum
    sum=$(awk -v file="$2" '/^Checksums-Sha256:/ { inside = 1; next }
        /^[^ ]/ { inside = 0 } inside && $3 == file { print $1 }' "$1")
    [[ -n "$sum" ]] || { echo "$1 lists no $2"; return 1; }
    echo "$sum  $2" | sha256sum -c -
}

# Fetches source package $1 at version $2 into $sources and unpacks it into folder $4 (which must
# not exist); $3 is the fetch kind of deps.lock.
fetchSource() {
    local package=$1 version=$2 kind=$3 target=$4
    local bare=${version#*:} # file names carry no epoch
    local dsc=${package}_$bare.dsc orig
    cd "$sources"
    if [[ "$kind" == debian ]]; then
        apt-get source --download-only "$package=$version"
        dpkg-source --require-strong-checksums --no-copy -x "$dsc" "$target"
        return
    fi
    [[ "$kind" == orig || "$kind" == nosig ]] || { echo "unknown fetch kind '$kind'"; return 1; }
    # The parts one by one, leaving out what the archive lacks; each is checked against the .dsc.
    apt-get source --download-only --dsc-only "$package=$version"
    apt-get source --download-only --tar-only "$package=$version"
    orig=$(awk '/^Checksums-Sha256:/ { inside = 1; next } /^[^ ]/ { inside = 0 }
        inside && $3 ~ /\.orig\.tar\.[a-z0-9]+$/ { print $3 }' "$dsc")
    [[ $(wc -w <<<"$orig") == 1 ]] || { echo "expected one upstream tarball in $dsc: '$orig'"; return 1; }
    checkAgainstDsc "$dsc" "$orig"
    mkdir -p "$target"
    tar -xf "$orig" -C "$target" --strip-components=1
    [[ "$kind" == nosig ]] || return 0
    local debianTar=${package}_${bare}.debian.tar.xz patch options
    apt-get source --download-only --diff-only "$package=$version"
    checkAgainstDsc "$dsc" "$debianTar"
    tar -xf "$debianTar" -C "$target"
    # Debian's patches in the order of their series file, as dpkg-source applies them.
    while read -r patch options; do
        [[ -n "$patch" && "$patch" != \#* ]] || continue
        patch -d "$target" -N -f ${options:--p1} <"$target/debian/patches/$patch"
    done <"$target/debian/patches/series"
}

# --- Builds -----------------------------------------------------------------------------------
# Each runs in the unpacked source folder with the cross environment set (crossEnvironment), its
# output going to the library's log; a failing command ends it.

crossEnvironment() {
    export CC=$triple-gcc-posix CXX=$triple-g++-posix
    export AR=$triple-ar RANLIB=$triple-ranlib NM=$triple-nm STRIP=$triple-strip
    export RC=$triple-windres WINDRES=$triple-windres DLLTOOL=$triple-dlltool OBJDUMP=$triple-objdump
    export CFLAGS="-O2" CXXFLAGS="-O2"
    export CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
    # Only the prefix's own .pc files, never the build machine's.
    export PKG_CONFIG=pkg-config PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig
    unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
}

cmakeBuild() {
    cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMD_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include "$@"
    cmake --build _build -j"$jobs"
    cmake --install _build
}

autotoolsBuild() {
    ./configure --host=$triple --prefix="$prefix" --disable-shared --enable-static "$@"
    make -j"$jobs"
    make install
}

# Appends $3 to field $2 of .pc file $1, adding the field when it is missing.
addToPc() {
    if grep -q "^$2:" "$1"; then
        sed -i "s|^$2:.*|& $3|" "$1"
    else
        echo "$2: $3" >>"$1"
    fi
}

# The library output of the repacked source lacks win32/ (the DLL's resources): only the static
# target is built, and installed by hand.
build_zlib() {
    cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMD_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
    cmake --build _build -j"$jobs" --target zlibstatic
    install -D -m 644 _build/libzlibstatic.a "$prefix/lib/libz.a"
    install -D -m 644 -t "$prefix/include" zlib.h _build/zconf.h
    install -D -m 644 _build/zlib.pc "$prefix/lib/pkgconfig/zlib.pc"
}

build_stb() {
    install -d "$prefix/include/stb"
    install -m 644 stb_*.h "$prefix/include/stb"
}

build_expat() {
    cd expat 2>/dev/null || true
    # Debian's fix for a parser flaw tests "#if XML_DTD == 1", and CMake's config template defines
    # XML_DTD empty: give it the value 1, as the autotools build does.
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' expat_config.h.cmake
    grep -q '^#cmakedefine XML_DTD 1$' expat_config.h.cmake
    cmakeBuild -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
}

build_freetype() {
    autotoolsBuild --with-zlib=yes --with-bzip2=no --with-png=no --with-harfbuzz=no \
        --with-brotli=no
}

build_fontconfig() {
    autotoolsBuild --disable-docs --disable-nls --disable-cache-build \
        --with-default-fonts=WINDOWSFONTDIR --enable-libxml2=no
}

build_ogg() {
    autotoolsBuild
}

build_vorbis() {
    autotoolsBuild --disable-docs --disable-examples --disable-oggtest
}

# Built with _FORTIFY_SOURCE (its default hardening), whose checks libssp provides here.
build_opus() {
    autotoolsBuild --disable-doc --disable-extra-programs
    addToPc "$prefix/lib/pkgconfig/opus.pc" Libs.private -l:libssp.a
}

# Built with the stack protector and _FORTIFY_SOURCE, as on Linux. Their run time is libssp here,
# which the .pc file adds to a static link (the archive, so that no libssp-0.dll has to ship).
# The headers must not declare the static library's functions as DLL imports: FLAC__NO_DLL.
build_flac() {
    cmakeBuild -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
        -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON
    addToPc "$prefix/lib/pkgconfig/flac.pc" Libs.private -l:libssp.a
    addToPc "$prefix/lib/pkgconfig/flac.pc" Cflags -DFLAC__NO_DLL
    addToPc "$prefix/lib/pkgconfig/flac++.pc" Cflags -DFLAC__NO_DLL
}

# Its build always makes the player programs too; only the library is kept.
build_mpg123() {
    autotoolsBuild --disable-modules --with-cpu=x86-64
    rm -f "$prefix"/bin/{mpg123,mpg123-id3dump,mpg123-strip,out123}.exe
}

build_lame() {
    autotoolsBuild --disable-frontend --disable-decoder --disable-gtktest --disable-analyzer-hooks
}

build_sndfile() {
    CFLAGS="$CFLAGS -DFLAC__NO_DLL" cmakeBuild -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF \
        -DENABLE_CPACK=OFF
}

# Its build writes soxr.pc only on Unix systems.
build_soxr() {
    cmakeBuild -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF \
        -DDOC_INSTALL_DIR=share/doc/soxr
    local upstream=${version#*:}
    cat >"$prefix/lib/pkgconfig/soxr.pc" <<EOF
prefix=$prefix
exec_prefix=\${prefix}
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: soxr
Description: High quality, one-dimensional sample-rate conversion library
Version: ${upstream%-*}
Libs: -L\${libdir} -lsoxr
Cflags: -I\${includedir}
EOF
}

build_kissfft() {
    cmakeBuild -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF \
        -DKISSFFT_PKGCONFIG=ON -DKISSFFT_OPENMP=OFF
}

build_openmpt() {
    # The codecs of the Linux build (Debian's libopenmpt): compressed samples in MO3 and other
    # formats decode the same on both systems.
    autotoolsBuild --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
        --with-zlib --with-mpg123 --with-ogg --with-vorbis --with-vorbisfile \
        --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile \
        --without-flac
}

build_sdl2() {
    # Static, like every other library: a disk released as one file must need nothing beside it.
    cmakeBuild -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
}

build_epoxy() {
    env -u CC -u CXX -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS \
        meson setup _build --cross-file "$crossFile" --prefix "$prefix" --libdir lib \
        --buildtype release --default-library static -Dglx=no -Degl=no -Dx11=false -Dtests=false \
        -Ddocs=false
    ninja -C _build -j"$jobs"
    ninja -C _build install
}

build_yaml-cpp() {
    cmakeBuild -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF \
        -DYAML_BUILD_SHARED_LIBS=OFF
}

build_googletest() {
    cmakeBuild -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# --- Main -------------------------------------------------------------------------------------

mapfile -t entries < <(grep -Ev '^[[:space:]]*(#|$)' "$lockFile")
count=${#entries[@]}
started=$SECONDS
index=0
for entry in "${entries[@]}"; do
    read -r name package version kind _ <<<"$entry"
    index=$((index + 1))
    log=$dir/logs/$name.log
    if [[ -e "$dir/done/$name" ]]; then
        say "[$index/$count] $name $version: built before"
        continue
    fi
    declare -F "build_$name" >/dev/null || die "deps.lock names '$name', which this script cannot build"
    say "[$index/$count] $name $version"
    work=$dir/build/$name
    rm -rf "$work"
    packageStarted=$SECONDS
    # A subshell outside any && or || list, so that -e holds inside it.
    set +e
    (
        set -euo pipefail -x
        fetchSource "$package" "$version" "$kind" "$work"
        cd "$work"
        crossEnvironment
        "build_$name"
    ) >"$log" 2>&1 </dev/null
    status=$?
    set -e
    if ((status != 0)); then
        tail -n 25 "$log" | sed 's/^/    /' >&2
        die "building $name ($package $version) failed; its log: $log"
    fi
    ((keepBuild)) || rm -rf "$work"
    touch "$dir/done/$name"
    say "[$index/$count] $name: $((SECONDS - packageStarted)) s"
done

# Libtool archives name absolute paths of the build and only mislead a later link.
find "$prefix" -name '*.la' -delete
((keepBuild)) || rm -rf "$dir/build"
rm -rf "$prefix/share/doc" "$prefix/share/man" "$prefix/share/info"
touch "$dir/complete"
say "done in $((SECONDS - started)) s; prefix $(du -sh "$prefix" | cut -f1)"
echo "$prefix"
