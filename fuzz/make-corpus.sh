#!/bin/sh
# Regenerates the seeds of the fuzz targets, fuzz/corpus/<target>/seed-*: the inputs the project's
# own writers make (build-fuzz/fuzz/make_fuzz_seeds: configuration entries and YAML descriptions
# with every effect type, images, songs, archives, text), and ZIP archives from other writers: the
# `zip` command line tool and Python's zipfile, deflated and stored, with extra fields and
# comments, and streamed (sizes in data descriptors after the data); and the regression inputs,
# <target>/regression-*, the smallest inputs of faults found before: make_fuzz_seeds builds those
# written by hand, the others are reproducers kept as the fuzzer wrote them.
#
#   fuzz/make-corpus.sh [BUILD_DIR]     (default build-fuzz; scripts/fuzz.sh builds it)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
corpus=$root/fuzz/corpus
seeds=$build/fuzz/make_fuzz_seeds
if [ ! -x "$seeds" ]; then
    echo "make-corpus.sh: $seeds is missing; build it with: cmake --build $build --target make_fuzz_seeds" >&2
    exit 1
fi
for tool in zip python3; do
    command -v $tool >/dev/null || { echo "make-corpus.sh: needs $tool" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Regression inputs are only added or rewritten: those found by fuzzing are kept as they are.
find "$corpus" -name 'seed-*' -type f -delete 2>/dev/null || true
TMPDIR=$scratch "$seeds" "$corpus"

# Files for the other writers' archives, with a fixed time so that the archives come out the same
# on every run.
files=$scratch/files
mkdir -p "$files/images"
printf 'musicdisk fuzz seed\r\nline two\r\n' >"$files/musicdisk.cfg"
cp "$corpus/image_fuzz/seed-8x6.png" "$files/images/a.png"
i=0
while [ $i -lt 40 ]; do
    echo "frame list line $i: images/a.png"
    i=$((i + 1))
done >"$files/images/frames.txt"
find "$files" -exec touch -d '2020-01-02 03:04:06' {} +

zips=$scratch/zips
mkdir -p "$zips"
(
    cd "$files"
    export TZ=UTC
    # Deflated, with the extra fields Info-ZIP adds (times, owner) in local and central records.
    zip -q "$zips/seed-infozip-extra.zip" musicdisk.cfg images/a.png images/frames.txt
    # Stored, without extra fields, with an archive comment and an entry comment.
    zip -q -X -0 "$zips/seed-infozip-stored.zip" musicdisk.cfg images/frames.txt
    printf 'musicdisk.cfg entry comment\n' | zip -q -X -c "$zips/seed-infozip-stored.zip" musicdisk.cfg
    printf 'an archive comment\n' | zip -q -X -z "$zips/seed-infozip-stored.zip"
    # Streamed to a pipe: sizes and CRC in data descriptors.
    zip -q -X - musicdisk.cfg images/frames.txt | cat >"$zips/seed-infozip-streamed.zip"
)
python3 - "$files" "$zips" <<'PYTHON'
import io, sys, zipfile

files, zips = sys.argv[1], sys.argv[2]
members = [("musicdisk.cfg", open(files + "/musicdisk.cfg", "rb").read()),
           ("images/a.png", open(files + "/images/a.png", "rb").read()),
           ("images/frames.txt", open(files + "/images/frames.txt", "rb").read())]

def info(name, method, comment=b"", extra=b""):
    entry = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
    entry.compress_type = method
    entry.comment = comment
    entry.extra = extra
    return entry

class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in, so it writes data descriptors."""
    def __init__(self, out):
        self.out = out
    def writable(self):
        return True
    def write(self, data):
        self.out.write(data)
        return len(data)

with zipfile.ZipFile(zips + "/seed-python-deflated.zip", "w") as archive:
    archive.comment = b"written by Python's zipfile"
    for name, data in members:
        archive.writestr(info(name, zipfile.ZIP_DEFLATED, b"entry comment",
                              b"\xfe\xca\x04\x00abcd"), data)
with zipfile.ZipFile(zips + "/seed-python-stored.zip", "w") as archive:
    for name, data in members[:2]:
        archive.writestr(info(name, zipfile.ZIP_STORED), data)
with open(zips + "/seed-python-streamed.zip", "wb") as out:
    with zipfile.ZipFile(Unseekable(out), "w") as archive:
        for name, data in members:
            with archive.open(info(name, zipfile.ZIP_DEFLATED), "w") as entry:
                entry.write(data)
PYTHON
for target in zip_fuzz zip_write_fuzz; do
    cp "$zips"/seed-*.zip "$corpus/$target/"
done
echo "make-corpus.sh: $(find "$corpus" -name 'seed-*' -type f | wc -l) seeds and" \
    "$(find "$corpus" -name 'regression-*' -type f | wc -l) regression inputs in $corpus" \
    "($(find "$corpus" -type f -exec cat {} + | wc -c) bytes)"
