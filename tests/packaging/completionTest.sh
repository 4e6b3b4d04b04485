#!/usr/bin/env bash
# The bash completion of mdtool, called as bash calls it for a line typed so far:
#   tests/packaging/completionTest.sh MDTOOL COMPLETION_FILE
# 1. commands, options per command and file names, a table of lines and what each offers;
# 2. entry names of the archive for "mdtool cat ARCHIVE ", read with this mdtool;
# 3. against mdtool itself: every command "mdtool help" lists is offered, and after "mdtool
#    COMMAND -" every option of the command's usage and summary.
# Runs in a plain bash, and again with the bash-completion package loaded where it is installed
# (the script then uses its file completion).
set -euo pipefail
(($# == 2)) || { sed -n '2,10p' "${BASH_SOURCE[0]}" | cut -c3-; exit 2; }
mdtool=$(realpath "$1")
completion=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Files to complete: a description, a text, a disk archive, a picture and a folder.
cd "$work"
mkdir sub
touch disk.yaml notes.txt frame.png
"$mdtool" add disk.mdp notes.txt musicdisk.cfg >/dev/null
"$mdtool" add disk.mdp notes.txt "images/intro screen.png" >/dev/null
"$mdtool" add disk.mdp notes.txt images/knob.png >/dev/null

# bash-completion's main script, sourced before the completion when set.
preload=
# What the completion offers for the line $1 (the cursor at its end), sorted, on one line. The
# command word is this mdtool's path, as when it is typed with its path.
offers() {
    bash -c '
        [[ -n $4 ]] && source "$4"
        source "$1"
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_WORDS[0]=$3
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$2
        COMP_POINT=${#2}
        _mdtool
        printf "%s\n" "${COMPREPLY[@]}" | sort -u | paste -sd " "
    ' bash "$completion" "$1" "$mdtool" "$preload" 2>&1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/mdtoolHelp.sh"
check() {
    local line=$1 expected=$2 got
    got=$(offers "$line")
    if [[ "$got" == "$expected" ]]; then
        pass "'$line' offers '$expected'$mode"
    else
        fail "'$line' offers '$got', expected '$expected'$mode"
    fi
}

table() {
    # line typed so far                     what it offers
    check 'mdtool '                         'add build cat check dump help ls pack probe render'
    check 'mdtool p'                        'pack probe'
    check 'mdtool -'                        '--help --version'
    check 'mdtool help '                    'add build cat check dump help ls pack probe render'
    check 'mdtool help r'                   'render'
    check 'mdtool help render '             ''
    check 'mdtool build '                   'disk.yaml sub'
    check 'mdtool build disk.yaml -'        '--help --player --single-file -o'
    check 'mdtool build disk.yaml -o '      'disk.mdp disk.yaml frame.png notes.txt sub'
    check 'mdtool build disk.yaml --player n' 'notes.txt'
    check 'mdtool build disk.yaml -o out --single-file ' ''
    check 'mdtool pack '                    'disk.mdp sub'
    check 'mdtool pack disk.mdp --'         '--help --player'
    check 'mdtool dump disk.mdp -o '        'sub'
    check 'mdtool dump disk.mdp -'          '--help -o'
    check 'mdtool render disk.mdp --s'      '--size --song'
    check 'mdtool render disk.mdp --time '  ''
    check 'mdtool render disk.mdp --time 3 -o f' 'frame.png'
    check 'mdtool render --time 3 '         'disk.mdp disk.yaml frame.png notes.txt sub'
    check 'mdtool check d'                  'disk.mdp disk.yaml'
    check 'mdtool ls disk.mdp '             ''
    check 'mdtool ls -'                     '--help'
    check 'mdtool add disk.mdp n'           'notes.txt'
    check 'mdtool add disk.mdp notes.txt '  ''
    check 'mdtool probe disk.yaml n'        'notes.txt'
    check 'mdtool cat disk.mdp '            'images/intro screen.png images/knob.png musicdisk.cfg'
    check 'mdtool cat disk.mdp images/k'    'images/knob.png'
    check 'mdtool cat disk.mdp musicdisk.cfg ' ''
    check 'mdtool cat missing.mdp '         ''
}
mode=
table
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
    preload=/usr/share/bash-completion/bash_completion
    mode=" (bash-completion loaded)"
    table
    preload=
    mode=
fi

# Against this mdtool: its commands, and each command's options.
for command in $(mdtoolCommands "$mdtool"); do
    if [[ " $(offers 'mdtool ') " != *" $command "* ]]; then
        fail "'mdtool ' does not offer $command, which mdtool help lists"
        continue
    fi
    [[ $command == help ]] && continue
    options=$(offers "mdtool $command -")
    unoffered=()
    for option in $("$mdtool" help "$command" | optionsIn); do
        [[ " $options " == *" $option "* ]] || unoffered+=("$option")
    done
    if ((${#unoffered[@]} == 0)); then
        pass "'mdtool $command -' offers the options of its usage: $options"
    else
        fail "'mdtool $command -' offers '$options', not ${unoffered[*]}"
    fi
done

finishChecks completionTest
