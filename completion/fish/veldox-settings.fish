# fish completion for veldox-settings. Written at build time from
# completion/fish/veldox-settings.fish: the word lists come from the
# program's own command line and settings table.

# __veldox_settings_options CONDITION OPTION...: each option under CONDITION;
# those that take a value take a file name.
function __veldox_settings_options -a condition
    for option in $argv[2..-1]
        set -l how
        contains -- $option @@VALUE_OPTIONS veldox-settings@@; and set how -r -f -a "(__fish_complete_path (commandline -ct))"
        switch $option
            case '--*'
                complete -c veldox-settings -n $condition -l (string sub -s 3 -- $option) $how
            case '-*'
                complete -c veldox-settings -n $condition -s (string sub -s 2 -- $option) $how
        end
    end
end

set -l subcommands @@SUBCOMMANDS veldox-settings@@
complete -c veldox-settings -f
complete -c veldox-settings -n "not __fish_seen_subcommand_from $subcommands" -a "$subcommands"
__veldox_settings_options "not __fish_seen_subcommand_from $subcommands" @@OPTIONS veldox-settings@@
__veldox_settings_options "__fish_seen_subcommand_from show" @@OPTIONS veldox-settings show@@
__veldox_settings_options "__fish_seen_subcommand_from set" @@OPTIONS veldox-settings set@@
__veldox_settings_options "__fish_seen_subcommand_from diff" @@OPTIONS veldox-settings diff@@
__veldox_settings_options "__fish_seen_subcommand_from copy" @@OPTIONS veldox-settings copy@@
# set and diff: NAME=VALUE before the "--", targets after it.
set -l names (string replace -r '$' = -- @@SETTINGS@@)
complete -c veldox-settings -n "__fish_seen_subcommand_from set diff; and not contains -- -- (commandline -opc)" -a "$names"
complete -c veldox-settings -n "__fish_seen_subcommand_from set diff; and contains -- -- (commandline -opc)" -F
complete -c veldox-settings -n "__fish_seen_subcommand_from show copy" -F
