# fish completion for veldox-form. Written at build time from
# completion/fish/veldox-form.fish: the options come from the program's own
# command line.
for option in @@OPTIONS veldox-form@@
    switch $option
        case '--*'
            complete -c veldox-form -l (string sub -s 3 -- $option)
        case '-*'
            complete -c veldox-form -s (string sub -s 2 -- $option)
    end
end
# FORMFILE: a JSON description, or - for standard input.
complete -c veldox-form -F
