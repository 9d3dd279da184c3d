#!/usr/bin/env bash
# The layers of the notes' table kept by the code: every #include in a folder the table lists
# goes to that folder, to a folder or a header its "Uses" column names, or to a library it names.
# Fails naming every one that does not.
#
# The table is the one under the heading "## Layers": a row per folder, its folder in the first
# column, in a code span, and what it may use in the fourth, "Uses", read as follows:
#   - the name of a folder above it in the table (base, diag, ...): that folder's headers, included
#     as "base/Text.h"; "everything above": every folder above, with the libraries they use;
#   - a library: SDL, SDL_image, libmikmod, minizip, zlib, libpulse, whose headers are <SDL.h> and
#     <SDL_*.h>, <SDL_image.h>, <mikmod.h>, <unzip.h> and <zip.h>, <zlib.h>, <pulse/...>. Every
#     other <...> header is the system's (the C and C++ libraries, POSIX, the platform's own
#     interface, the compiler's intrinsics), open to every folder;
#   - a header in a code span (`src/demo/DataMembers.h`): that header alone;
#   - a clause (the column is cut at its semicolons) with a code span naming a file of the row's
#     own folder: what that clause names is given to that file alone.
# A folder's own headers are always its to include. A table that lets a folder use one that is
# not above it fails too.
#
# usage: layers_test.sh ROOT [NOTES]   (NOTES: ROOT's docs/ARCHITECTURE.md unless given)
set -u
root=$(cd "$1" && pwd)
notes=${2:-$root/docs/ARCHITECTURE.md}
shownNotes=${notes#"$root"/}
libraryNames=' SDL SDL_image libmikmod minizip zlib libpulse '

# The library an <...> header belongs to; nothing for the system's.
LibraryOf() {
    case $1 in
        SDL_image.h) echo SDL_image ;;
        SDL.h | SDL_*.h) echo SDL ;;
        mikmod.h) echo libmikmod ;;
        unzip.h | zip.h | ioapi.h | minizip/*) echo minizip ;;
        zlib.h | zconf.h) echo zlib ;;
        pulse/*) echo libpulse ;;
    esac
}

faults=0
Fault() {
    echo "$1"
    faults=$((faults + 1))
}

rows=$(awk '/^## / { inLayers = ( $0 == "## Layers" ) } inLayers && /^\| `/' "$notes")
if [ -z "$rows" ]; then
    echo "$shownNotes: no layer table under \"## Layers\""
    exit 1
fi

# Per folder (as the table writes it, "src/base/"): its name, its place in the table and what
# it may use, as words "layer:NAME", "library:NAME" and "header:PATH"; per file, what a clause
# gives that file alone.
declare -A nameIndex folderOfName allowed fileAllowed
folders=()
while IFS='|' read -r _ folderCell _ _ usesCell _; do
    folder=$(sed -E 's/^ *`//; s/` *$//' <<<"$folderCell")
    folder=${folder%/}/
    name=$(basename "$folder")
    index=${#folders[@]}
    folders+=("$folder")
    nameIndex[$name]=$index
    folderOfName[$name]=$folder
    IFS=';' read -ra clauses <<<"$usesCell"
    for clause in "${clauses[@]}"; do
        gives=""
        target=""
        while IFS= read -r span; do
            span=${span//\`/}
            case $span in
                "$folder"*.cpp | "$folder"*.c | "$folder"*.h) target=$span ;;
                *.h) gives+=" header:$span" ;;
            esac
        done < <(grep -o '`[^`]*`' <<<"$clause")
        words=$(sed 's/`[^`]*`//g' <<<"$clause")
        if grep -q 'everything above' <<<"$words"; then
            for above in "${folders[@]:0:index}"; do
                gives+=" layer:$(basename "$above")"
                for word in ${allowed[$above]:-}; do
                    [[ $word == library:* ]] && gives+=" $word"
                done
            done
        fi
        for word in $(grep -oE '[A-Za-z0-9_]+' <<<"$words"); do
            if [ -n "${nameIndex[$word]+set}" ]; then
                if [ "${nameIndex[$word]}" -ge "$index" ]; then
                    Fault "$shownNotes: the layer table lets $folder use $word, which is not above it"
                fi
                gives+=" layer:$word"
            elif [[ $libraryNames == *" $word "* ]]; then
                gives+=" library:$word"
            fi
        done
        if [ -n "$target" ]; then
            fileAllowed[$target]+="$gives"
        else
            allowed[$folder]+="$gives"
        fi
    done
done <<<"$rows"

checked=0
files=0
for folder in "${folders[@]}"; do
    if [ ! -d "$root/$folder" ]; then
        Fault "$shownNotes: the layer table's $folder is no folder of the tree"
        continue
    fi
    own=$(basename "$folder")
    for path in "$root/$folder"*.c "$root/$folder"*.cpp "$root/$folder"*.h; do
        [ -f "$path" ] || continue
        file=${path#"$root"/}
        files=$((files + 1))
        may=" ${allowed[$folder]:-} ${fileAllowed[$file]:-} "
        while IFS=: read -r line text; do
            header=$(sed -E 's/^[^<"]*[<"]([^>"]*)[>"].*/\1/' <<<"$text")
            checked=$((checked + 1))
            if [[ $text =~ \#[[:space:]]*include[[:space:]]*\< ]]; then
                library=$(LibraryOf "$header")
                if [ -n "$library" ] && [[ $may != *" library:$library "* ]]; then
                    Fault "$file:$line: #include <$header> uses $library, which $folder may not use"
                fi
                continue
            fi
            if [[ $header != */* ]]; then
                [ -f "$root/$folder$header" ] ||
                    Fault "$file:$line: #include \"$header\" names no header of $folder"
                continue
            fi
            layer=${header%%/*}
            if [ -z "${nameIndex[$layer]+set}" ]; then
                Fault "$file:$line: #include \"$header\" names no folder of the layer table"
            elif [ "$layer" != "$own" ] && [[ $may != *" layer:$layer "* ]] &&
                 [[ $may != *" header:${folderOfName[$layer]}${header#*/} "* ]]; then
                Fault "$file:$line: #include \"$header\" uses $layer, which $folder may not use"
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$path")
    done
done

if [ $faults -ne 0 ]; then
    echo "$faults against the layers"
    exit 1
fi
echo "all $checked includes of $files files in ${#folders[@]} folders keep to the layers of $shownNotes"
