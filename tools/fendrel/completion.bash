# Bash completion of fendrel: its commands, the methods, the parameter names of a call
# (as NAME=) and the code tables, as the command itself lists them.
_fendrel() {
    local fendrel=${COMP_WORDS[0]} word=${COMP_WORDS[COMP_CWORD]} command=${COMP_WORDS[1]}
    local methods
    methods=$("$fendrel" methods 2>/dev/null | sed -n 's/^[^ ]*  \([^(]*\)(.*/\1/p')
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "methods codes call batch portfolio help --help --version" -- "$word")
        return
    fi
    case $command in
    methods | help)
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$methods" -- "$word")
        ;;
    codes)
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$("$fendrel" codes 2>/dev/null | cut -d' ' -f1)" -- "$word")
        ;;
    portfolio)
        if [[ $word == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--threads --figures --quiet --help" -- "$word")
        else
            mapfile -t COMPREPLY < <(compgen -f -- "$word")
        fi
        ;;
    call)
        # The method is the first word after call's options; the words after it are arguments.
        local i method=
        for ((i = 2; i < COMP_CWORD; i++)); do
            case ${COMP_WORDS[i]} in
            --format) ((i++)) ;;
            -*) ;;
            *) method=${COMP_WORDS[i]} && break ;;
            esac
        done
        if [[ -z $method ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$methods --format --json --help" -- "$word")
        elif [[ $word != *=* ]]; then
            local names
            names=$("$fendrel" methods "$method" 2>/dev/null | cut -d' ' -f1 | sed 's/$/=/')
            mapfile -t COMPREPLY < <(compgen -W "$names" -- "$word")
            compopt -o nospace 2>/dev/null
        fi
        ;;
    esac
}
complete -F _fendrel fendrel
