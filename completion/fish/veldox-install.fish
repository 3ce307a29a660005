# fish completion for veldox-install.
__veldox_options veldox-install true "" --help --version
# The target: VELDOX's executable.
complete -c veldox-install -F
