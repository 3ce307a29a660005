# fish completion for veldox-settings. Written at build time from
# completion/fish/veldox-settings.fish: the word lists come from the
# program's own command line and settings table.

set -l subcommands @@SUBCOMMANDS veldox-settings@@
set -l value_options @@VALUE_OPTIONS veldox-settings@@
complete -c veldox-settings -f
complete -c veldox-settings -n "not __fish_seen_subcommand_from $subcommands" -a "$subcommands"
__veldox_options veldox-settings "not __fish_seen_subcommand_from $subcommands" "$value_options" @@OPTIONS veldox-settings@@
__veldox_options veldox-settings "__fish_seen_subcommand_from show" "$value_options" @@OPTIONS veldox-settings show@@
__veldox_options veldox-settings "__fish_seen_subcommand_from set" "$value_options" @@OPTIONS veldox-settings set@@
__veldox_options veldox-settings "__fish_seen_subcommand_from diff" "$value_options" @@OPTIONS veldox-settings diff@@
__veldox_options veldox-settings "__fish_seen_subcommand_from copy" "$value_options" @@OPTIONS veldox-settings copy@@
# set and diff: NAME=VALUE before the "--", targets after it.
set -l names (string replace -r '$' = -- @@SETTINGS@@)
complete -c veldox-settings -n "not __fish_seen_subcommand_from help; and __fish_seen_subcommand_from set diff; and not contains -- -- (commandline -opc)" -a "$names"
complete -c veldox-settings -n "not __fish_seen_subcommand_from help; and __fish_seen_subcommand_from set diff; and contains -- -- (commandline -opc)" -F
complete -c veldox-settings -n "not __fish_seen_subcommand_from help; and __fish_seen_subcommand_from show copy" -F
# help COMMAND
complete -c veldox-settings -n "__fish_seen_subcommand_from help; and test (count (commandline -opc)) -eq 2" -a "$subcommands"
