# The README.txt of every release archive, in parts: what the demo is, how to start it on the
# platform, keys, options, the files it writes, credits, then the licences of the third-party
# parts with their texts. Sourced by the packaging scripts.

# song_length DATA_PAK: how long the demo runs, to its last scene, as the module in DATA_PAK
# times it: "2 minutes 26 seconds".
song_length() {
    local tools last ms
    tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    last=$(sed -n 's/^const int lastPosition = \([0-9]*\);.*/\1/p' "$tools/../src/demo/LastPosition.h")
    ms=$(python3 "$tools/measure/song_timing.py" "$1" | sed -n "$((last + 1))p")
    local seconds=$(((ms + 500) / 1000))
    echo "$((seconds / 60)) minutes $((seconds % 60)) seconds"
}

# readme_intro VERSION PLATFORM: what the demo is, for the archive of PLATFORM (the build's
# data.pak, $build/data.pak, gives its length).
readme_intro() {
    local length
    length=$(song_length "$build/data.pak")
    cat <<TEXT
Orbivolta $1 - $2
$(printf '%*s' $((13 + ${#1} + ${#2})) '' | tr ' ' '=')

A real-time audiovisual demo: a 256x256 picture, a tracker module and, in step with the music,
a fixed sequence of scenes (a jittered feedback rotate-and-zoom, blended pictures, bitmap-font
texts). It ends by itself at the music's last scene, after $length, and
prints its average frame rate. All its data is in one archive, data.pak.

TEXT
}

# readme_keys: the keys, the same everywhere the demo runs with a keyboard.
readme_keys() {
    cat <<'TEXT'
Keys
----
  Escape, or closing the window   ends the demo
  F11, or Alt+Enter               fullscreen on and off
  F1 held                         slow motion (every frame waits 30 ms)

TEXT
}

# readme_options USAGE: the options as the program's --help gives them.
readme_options() {
    printf 'Options\n-------\n%s\n\n' "$1"
}

# readme_files WHERE: what a run writes into its working directory, WHERE saying which folder
# that is on the platform (a line, or lines, of its own before the list).
readme_files() {
    printf 'Files it writes\n---------------\n%s\n' "$1"
    cat <<'TEXT'
  memory.log     the memory tracker's event log, removed at start-up; a normal run leaves
                 none behind
  memleaks.log   the memory tracker's leak report, written at every exit; a clean run says
                 "No memory leaks"

TEXT
}

# readme_credits: who made what; every picture and note is the project's own.
readme_credits() {
    cat <<'TEXT'
Credits
-------
Code, pictures and music: the Orbivolta project. Every picture is painted and the whole
module composed by the project's own generator; nothing in data.pak comes from elsewhere
except the glyph shapes of the font: Terminus Bold 8x14 (Terminus Font), licensed under the
SIL Open Font License 1.1, and the samples of the drums, bass, strings, electric piano and
celesta: the FluidR3_GM sound font, licensed under the MIT licence (both texts are below).

TEXT
}

# licence_heading NAME: a line that starts the licence of one part.
licence_heading() {
    printf '\n%s\n%s\n\n' "==== $1 " "$(printf '%*s' $((${#1} + 6)) '' | tr ' ' '=')"
}

# readme_data_licences: the licences of what data.pak holds from elsewhere, the font's and the
# sound font's, from the Debian packages the build read them from on this machine.
readme_data_licences() {
    licence_heading "Terminus Font (in data.pak's font picture)"
    local fonts=/usr/share/doc/console-setup-linux/copyright.fonts.gz
    if [ -f "$fonts" ]; then
        zcat "$fonts"
    else
        cat /usr/share/doc/console-setup-linux/copyright
    fi
    licence_heading "FluidR3_GM sound font (in data.pak's module: the sampled instruments)"
    cat /usr/share/doc/fluid-soundfont-gm/copyright
}

# common_licences FILE...: the texts in /usr/share/common-licenses that the files name, each
# once (a name's trailing "." or ".0" dropped when only the shorter name exists).
common_licences() {
    local name seen=" "
    for name in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*' "$@" 2>/dev/null | sed 's|.*/||; s/\.$//' | sort -u); do
        [ -f "/usr/share/common-licenses/$name" ] || name=${name%.0}
        [ -f "/usr/share/common-licenses/$name" ] || continue
        case "$seen" in *" $name "*) continue ;; esac
        seen+="$name "
        licence_heading "The text of $name (/usr/share/common-licenses/$name)"
        cat "/usr/share/common-licenses/$name"
    done
}

# source_licences DIR: for every Debian source package unpacked in DIR (the libraries a build
# compiled), its debian/copyright and the licence files at the top of its tree (only those for
# one unpacked from its upstream tarball alone).
source_licences() {
    local folder file
    for folder in "$1"/*/; do
        if [ -f "$folder/debian/copyright" ]; then
            licence_heading "$(basename "$folder") (Debian source package)"
            cat "$folder/debian/copyright"
        fi
        for file in "$folder"COPYING* "$folder"LICENSE* "$folder"LICENCE*; do
            [ -f "$file" ] || continue
            licence_heading "$(basename "$folder")/$(basename "$file")"
            cat "$file"
        done
    done
}
