#!/usr/bin/env bash
# Every path the notes name exists in the tree, so that a reader can follow each one into the
# code, and every link leads somewhere. Fails naming every one that does not.
#
# What counts as a path, in a Markdown file:
#   - in a code span (`...`), each word that starts with one of the tree's top folders (src/,
#     tools/, tests/, bench/, docs/): the file or folder must exist under ROOT. Other words are
#     build outputs (build/..., data.pak), archive members (data/...), system files (/usr/...),
#     options and commands, and are not looked at;
#   - in a code span, each word that is a bare file name ending in .cpp, .h, .c, .sh, .py, .cmake
#     or .md: a file of that name must exist somewhere in the tree (build folders left out);
#   - each relative link target, ](...): it must exist, relative to the file that links to it,
#     and an #anchor in it must be a heading of the Markdown file it names, spelt as the web's
#     Markdown renderers spell them (lower case, punctuation dropped, spaces as hyphens).
# Words lose the punctuation a sentence may put around them: ( , ; : before, ) , ; : . after.
#
# usage: paths_test.sh ROOT [FILE...]   (README.md and docs/*.md of ROOT unless given)
set -u
shopt -s extglob
root=$(cd "$1" && pwd)
shift
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=("$root/README.md" "$root"/docs/*.md)
fi
topFolders='^(src|tools|tests|bench|docs)/'
bareName='^[A-Za-z0-9_.-]+\.(cpp|h|c|sh|py|cmake|md)$'

# The names of the tree's files, one a line, looked up for the bare names.
treeNames=$(find "$root" \( -path "$root/.git" -o -path "$root/build*" \) -prune -o -type f -printf '%f\n')

missing=0
checked=0
# The anchors of a Markdown file's headings, one a line.
anchors() {
    grep -E '^#+ ' "$1" | sed -E 's/^#+ +//' | tr 'A-Z' 'a-z' | LC_ALL=C sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}
report() {
    echo "$1: $2 ${3:-names no file or folder of the tree}"
    missing=$((missing + 1))
}

for file in "${files[@]}"; do
    if [ ! -f "$file" ]; then
        report "$file" "the file itself"
        continue
    fi
    shown=${file#"$root"/}
    folder=$(dirname "$file")
    while IFS= read -r span; do
        span=${span#\`}
        span=${span%\`}
        read -ra words <<<"$span"
        for word in "${words[@]}"; do
            word=${word##+([(,;:])}
            word=${word%%+([),;:.])}
            if [[ $word =~ $topFolders ]]; then
                checked=$((checked + 1))
                [ -e "$root/$word" ] || report "$shown" "\`$word\`"
            elif [[ $word =~ $bareName ]]; then
                checked=$((checked + 1))
                grep -qxF -- "$word" <<<"$treeNames" || report "$shown" "\`$word\`"
            fi
        done
    done < <(grep -o '`[^`]*`' "$file")
    while IFS= read -r target; do
        target=${target#](}
        target=${target%)}
        case $target in
            http://* | https://* | mailto:*) continue ;;
        esac
        path=${target%%#*}
        anchor=${target#"$path"}
        anchor=${anchor#\#}
        [ -n "$path" ] || path=$(basename "$file")
        checked=$((checked + 1))
        if [ ! -e "$folder/$path" ]; then
            report "$shown" "the link ($target)"
        elif [ -n "$anchor" ] && ! anchors "$folder/$path" | grep -qxF -- "$anchor"; then
            report "$shown" "the link ($target)" "names no heading of $path"
        fi
    done < <(grep -o '](\([^)]*\))' "$file")
done

if [ $missing -ne 0 ]; then
    echo "$missing missing"
    exit 1
fi
echo "all $checked paths named in ${#files[@]} files exist"
