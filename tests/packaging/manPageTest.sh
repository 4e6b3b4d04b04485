#!/usr/bin/env bash
# The manual pages against the programs they describe:
#   tests/packaging/manPageTest.sh MDTOOL MDTOOL_PAGE MUSICDISK_PAGE
# 1. both pages format without a groff warning;
# 2. every command "mdtool help" lists has a heading under COMMANDS that reads as the usage line
#    "mdtool help COMMAND" prints (the page may show optional arguments, "[...]", beyond it), and
#    "mdtool COMMAND --help" prints that same usage line;
# 3. the text under each heading names every option of the command's usage and summary.
# Exits with 77 (skipped) where groff is missing.
set -euo pipefail
(($# == 3)) || { sed -n '2,9p' "${BASH_SOURCE[0]}" | cut -c3-; exit 2; }
mdtool=$1
toolPage=$2
playerPage=$3
command -v groff >/dev/null || { echo "groff is missing: skipped"; exit 77; }

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/mdtoolHelp.sh"

for page in "$toolPage" "$playerPage"; do
    warnings=$(groff -ww -z -man "$page" 2>&1)
    if [[ -z "$warnings" ]]; then
        pass "$(basename "$page") formats without a warning"
    else
        fail "$(basename "$page") formats with warnings:"$'\n'"$warnings"
    fi
done

# The page as plain text on lines long enough that no heading wraps; headings under COMMANDS are
# indented by 3 columns, their text by 7 or more.
text=$(groff -man -Tascii -P-cbou -rLL=250n -rHY=0 "$toolPage" | sed -n '/^COMMANDS/,/^[A-Z]/p')
# The text under the heading "mdtool NAME ...", heading included.
section() {
    awk -v name="$1" '/^   [^ ]/ { inside = ($1 == "mdtool" && $2 == name) } /^[A-Z]/ { inside = 0 } inside' <<<"$text"
}
# Whether the words of $1 appear in order among those of $2, every other word of $2 being part of
# an optional group in brackets.
readsAs() {
    local -a usage page
    read -ra usage <<<"$1"
    read -ra page <<<"$2"
    local at=0 word depth=0 optional
    for word in "${page[@]}"; do
        optional=$((depth > 0)) # inside a group, or opening one
        [[ $word == \[* ]] && optional=1
        [[ $word == \[* ]] && depth=$((depth + 1))
        [[ $word == *\] ]] && depth=$((depth - 1))
        if ((at < ${#usage[@]})) && [[ $word == "${usage[at]}" ]]; then
            at=$((at + 1))
        elif ((!optional)); then
            return 1
        fi
    done
    ((at == ${#usage[@]}))
}

commands=$(mdtoolCommands "$mdtool" | grep -vx help)
[[ -n "$commands" ]] || fail "mdtool help lists no command"
for command in $commands; do
    help=$("$mdtool" help "$command")
    usage=$(head -n 1 <<<"$help" | sed 's/^usage: //')
    ownHelp=$("$mdtool" "$command" --help | head -n 1 | sed 's/^usage: //')
    [[ "$ownHelp" == "$usage" ]] || fail "mdtool $command --help prints '$ownHelp', mdtool help $command '$usage'"
    body=$(section "$command")
    heading=$(head -n 1 <<<"$body" | sed 's/^ *//')
    if [[ -z "$body" ]]; then
        fail "the page has no heading 'mdtool $command' under COMMANDS"
        continue
    elif ! readsAs "$usage" "$heading"; then
        fail "the page's heading '$heading' does not read as the usage line '$usage'"
        continue
    fi
    unnamed=()
    for option in $(optionsIn <<<"$help"); do
        grep -qE -- "(^|[][ (])$option([] ]|$)" <<<"$body" || unnamed+=("$option")
    done
    if ((${#unnamed[@]} == 0)); then
        pass "the page's heading for $command reads as its usage line ($usage) and names its options"
    else
        fail "the page's text for $command does not name ${unnamed[*]}"
    fi
done

finishChecks manPageTest
