# Shared by the packaging tests (sourced): what mdtool's own help says, to check documents against.
#   mdtoolCommands MDTOOL   the commands "MDTOOL help" lists, one per line
#   optionsIn               the options (-x, --name) named in the text on standard input, sorted,
#                           one per line

mdtoolCommands() { "$1" help | sed -nE 's/^  ([a-z]+) .*/\1/p'; }

optionsIn() { grep -oE '(^|[][ (,;])--?[a-z][a-z-]*' | sed -E 's/^[][ (,;]//' | sort -u; }
