# __veldox_options PROGRAM CONDITION VALUE_OPTIONS OPTION...: completes each
# OPTION of PROGRAM where CONDITION holds; those named in VALUE_OPTIONS (one
# word, blanks between) take a file name. Shared by the completions of the
# veldox programs; fish loads it from its vendor functions folder.
function __veldox_options -a program condition value_options
    for option in $argv[4..-1]
        set -l how
        contains -- $option (string split ' ' -- $value_options)
        and set how -r -f -a "(__fish_complete_path (commandline -ct))"
        switch $option
            case '--*'
                complete -c $program -n $condition -l (string sub -s 3 -- $option) $how
            case '-*'
                complete -c $program -n $condition -s (string sub -s 2 -- $option) $how
        end
    end
end
