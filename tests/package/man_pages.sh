#!/usr/bin/env bash
# Checks the manual pages against the programs they describe: each page
# formats without a warning, every option a program's --help lists is
# documented, and the zorvik-cli synopsis and the zorvik-sim option list
# name no option the program does not take.
#
# Usage: man_pages.sh MAN_DIR ZORVIK_CLI ZORVIK_SIM ZORVIK
set -euo pipefail

man_dir=$1 cli=$2 sim=$3 gui=$4
failures=0

# The programs keep whatever they would write in here.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The option names of a --help text, one entry a line: "-o --output" for
# "  -o, --output <OUT>  Write ...". Only the part before the description
# (two or more spaces) is read, so options named in descriptions are not.
help_entries() {
    { grep -E '^ +-' || true; } | sed -E 's/^ +//; s/ {2,}.*//' |
        while IFS= read -r left; do
            grep -oE -- '--?[A-Za-z][A-Za-z-]*' <<<"$left" | paste -sd ' '
        done
}

# The option names in roff text, one a line.
roff_options() {
    sed 's/\\-/-/g' | { grep -oE -- '(^|[ "])--?[A-Za-z][A-Za-z-]*' || true; } |
        { grep -oE -- '--?[A-Za-z-]+' || true; }
}

# The tags of a page's .TP paragraphs (the lines after each .TP).
tag_lines() {
    awk 'tp { print; tp = 0 } /^\.TP/ { tp = 1 }' "$1"
}

# The block of a SYNOPSIS from ".B zorvik-cli COMMAND" to the next .br.
synopsis_block() {
    awk -v head=".B zorvik-cli $2" '$0 == head { on = 1; next } on && /^\.br/ { exit } on' "$1"
}

# Every entry of a --help text has one of its names in the documented list.
check_documented() { # what, help entries, documented options
    local what=$1 entries=$2 documented=$3 entry name found
    while IFS= read -r entry; do
        [ -n "$entry" ] || continue
        found=0
        for name in $entry; do
            grep -qxF -- "$name" <<<"$documented" && found=1
        done
        [ "$found" = 1 ] || fail "$what: '$entry' from --help is not documented"
    done <<<"$entries"
}

# Every documented option is one the program takes (every program takes
# -h and --help, whether its --help lists them or not).
check_known() { # what, help entries, documented options
    local what=$1 entries=$2 documented=$3 name
    local known
    known=$(tr ' ' '\n' <<<"$entries" | grep -v '^$' || true)
    while IFS= read -r name; do
        case $name in '' | -h | --help) continue ;; esac
        grep -qxF -- "$name" <<<"$known" || fail "$what: '$name' is documented but not taken"
    done <<<"$documented"
}

without_help() {
    grep -vE -- '^(-h )?--help(-all)? ?$' || true
}

for page in "$man_dir"/*.1; do
    warnings=$(groff -man -ww -z "$page" 2>&1 || true)
    [ -z "$warnings" ] || fail "$(basename "$page") does not format cleanly: $warnings"
done

# zorvik-cli: the commands, and each command's options in its synopsis.
cli_page=$man_dir/zorvik-cli.1
commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && /^  / { print $1 }')
[ -n "$commands" ] || fail "zorvik-cli --help lists no commands"
for command in $commands; do
    entries=$("$cli" "$command" --help | help_entries)
    block=$(synopsis_block "$cli_page" "$command")
    if [ -z "$block" ]; then
        fail "zorvik-cli.1 has no synopsis for '$command'"
        continue
    fi
    synopsis=$(roff_options <<<"$block" | sort -u)
    check_documented "zorvik-cli $command" "$(without_help <<<"$entries")" "$synopsis"
    check_known "zorvik-cli $command synopsis" "$entries" "$synopsis"
    check_documented "zorvik-cli $command" "$entries" "$(tag_lines "$cli_page" | roff_options)"
done

# zorvik-sim: its option list both ways.
sim_entries=$("$sim" --help | help_entries)
sim_tags=$(tag_lines "$man_dir/zorvik-sim.1" | grep -E '^\.[BI]' | roff_options | sort -u)
check_documented "zorvik-sim" "$sim_entries" "$sim_tags"
check_known "zorvik-sim.1" "$sim_entries" "$sim_tags"

# zorvik: everything its --help shows.
gui_entries=$(QT_QPA_PLATFORM=offscreen "$gui" --help | help_entries)
[ -n "$gui_entries" ] || fail "zorvik --help lists no options"
check_documented "zorvik" "$gui_entries" "$(tag_lines "$man_dir/zorvik.1" | roff_options)"

if [ "$failures" -gt 0 ]; then
    echo "$failures problem(s) in the manual pages" >&2
    exit 1
fi
echo "manual pages match the programs"
