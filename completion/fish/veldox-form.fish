# fish completion for veldox-form. Written at build time from
# completion/fish/veldox-form.fish: the options come from the program's own
# command line.
__veldox_options veldox-form true "@@VALUE_OPTIONS veldox-form@@" @@OPTIONS veldox-form@@
# FORMFILE: a JSON description, or - for standard input.
complete -c veldox-form -F
