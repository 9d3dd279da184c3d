# The release's archives made reproducibly: the same files give the same bytes whatever folder
# they were made in, whenever and by whom. Members sorted by name, every date the release's
# SOURCE_DATE_EPOCH, owner and group 0 by number, modes only read, write and execute as the
# files have them (no group or other write, no set-id), no name or date of the compressor's own.
# Sourced by the packaging scripts.

# reproducible_tar_gz FOLDER NAME OUT: FOLDER/NAME and everything in it, as OUT (.tar.gz).
reproducible_tar_gz() {
    : "${SOURCE_DATE_EPOCH:?SOURCE_DATE_EPOCH, the date of the release, is not set}"
    tar -C "$1" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --mode=u+rw,go-w,a+rX,a-st -cf - "$2" | gzip -9 -n >"$3"
}

# reproducible_zip FOLDER NAME OUT: FOLDER/NAME and everything in it, as OUT (.zip, deflated).
reproducible_zip() {
    : "${SOURCE_DATE_EPOCH:?SOURCE_DATE_EPOCH, the date of the release, is not set}"
    rm -f "$3"
    python3 - "$1" "$2" "$3" <<'PY'
import os, stat, sys, time, zipfile
folder, name, out = sys.argv[1:4]
# A ZIP's dates are of 1980 at the earliest, in two-second steps, without a time zone: UTC here.
moment = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))
stamp = (moment.tm_year, moment.tm_mon, moment.tm_mday, moment.tm_hour, moment.tm_min, moment.tm_sec // 2 * 2)
paths = []
for parent, folders, files in os.walk(os.path.join(folder, name)):
    folders.sort()
    paths += [os.path.join(parent, file) for file in files]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for path in sorted(paths, key=lambda p: os.path.relpath(p, folder)):
        entry = zipfile.ZipInfo(os.path.relpath(path, folder), stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3
        executable = os.stat(path).st_mode & stat.S_IXUSR
        entry.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
        with open(path, "rb") as source:
            archive.writestr(entry, source.read(), compresslevel=9)
PY
}
