#!/bin/sh
# The Linux archive's "orbivolta": starts the program, bin/orbivolta, in the archive's folder,
# where it reads data.pak and writes its memory tracker's files, from wherever it is called (by
# its path, from a file manager, through a symbolic link). The options are passed on.
folder=$(dirname "$(readlink -f "$0")")
cd "$folder" || exit 1
exec ./bin/orbivolta "$@"
