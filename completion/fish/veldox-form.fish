# fish completion for veldox-form.
complete -c veldox-form -l shell -d "name='value' lines, for eval"
complete -c veldox-form -l json -d "one JSON object (the default)"
complete -c veldox-form -l help
complete -c veldox-form -l version
# FORMFILE: a JSON description, or - for standard input.
complete -c veldox-form -F
