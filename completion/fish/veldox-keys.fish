# fish completion for veldox-keys. Written at build time from
# completion/fish/veldox-keys.fish: the word lists come from the program's
# own command line, key names and command names.

# __veldox_keys_at SUBCOMMAND... N: true when the word being completed is
# positional word N (0 the first) after one of the subcommands.
function __veldox_keys_at
    set -l n $argv[-1]
    set -l words (commandline -opc)
    contains -- $words[2] $argv[1..-2]; or return 1
    set -l count 0
    set -l skip 0
    for word in $words[3..-1]
        if test $skip = 1
            set skip 0
        else if contains -- $word @@VALUE_OPTIONS veldox-keys@@
            set skip 1
        else if not string match -q -- '-*' $word
            set count (math $count + 1)
        end
    end
    test $count = $n
end

set -l subcommands @@SUBCOMMANDS veldox-keys@@
set -l value_options @@VALUE_OPTIONS veldox-keys@@
complete -c veldox-keys -f
complete -c veldox-keys -n "not __fish_seen_subcommand_from $subcommands" -a "$subcommands"
__veldox_options veldox-keys "not __fish_seen_subcommand_from $subcommands" "$value_options" @@OPTIONS veldox-keys@@
__veldox_options veldox-keys "__fish_seen_subcommand_from show" "$value_options" @@OPTIONS veldox-keys show@@
__veldox_options veldox-keys "__fish_seen_subcommand_from bind" "$value_options" @@OPTIONS veldox-keys bind@@
__veldox_options veldox-keys "__fish_seen_subcommand_from unbind" "$value_options" @@OPTIONS veldox-keys unbind@@
__veldox_options veldox-keys "__fish_seen_subcommand_from reset" "$value_options" @@OPTIONS veldox-keys reset@@
# BINARY first; then bind takes KEYS and COMMAND, unbind KEYS.
complete -c veldox-keys -n "__veldox_keys_at show bind unbind reset 0" -F
complete -c veldox-keys -n "__veldox_keys_at bind unbind 1" -a "@@KEYS@@"
complete -c veldox-keys -n "__veldox_keys_at bind 2" -a "@@COMMANDS@@"
complete -c veldox-keys -n "__veldox_keys_at help 0" -a "$subcommands"
