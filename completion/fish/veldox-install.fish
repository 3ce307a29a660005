# fish completion for veldox-install.
complete -c veldox-install -l help
complete -c veldox-install -l version
# The target: VELDOX's executable.
complete -c veldox-install -F
