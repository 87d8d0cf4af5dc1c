# Bash completion of fendrel. The command itself says what the word at the cursor may become
# (fendrel __complete, from its own commands, methods, parameters, codes and figures); this
# script hands it the words as they were typed and gives bash its answer.

# Bash parts NAME=VALUE at '=' (a character of COMP_WORDBREAKS): parts with no blank between
# them are joined again. Sets words, cword (the number of the word at the cursor) and cur
# (that word up to the cursor). Bash sets COMP_LINE and COMP_POINT; a caller that sets only
# COMP_WORDS has them parted by blanks.
_fendrel_words() {
    local line=${COMP_LINE-${COMP_WORDS[*]}}
    local point=${COMP_POINT-${#line}} at=0 start=0 i blanks
    words=() cword=0 cur=
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        blanks=${line:at}
        blanks=${blanks%%[^[:blank:]]*}
        at=$((at + ${#blanks}))
        if ((i == 0 || ${#blanks} > 0)); then
            words+=("") start=$at
        fi
        words[-1]+=${COMP_WORDS[i]}
        if ((i == COMP_CWORD)); then
            cword=$((${#words[@]} - 1)) cur=${line:start:point-start}
        fi
        at=$((at + ${#COMP_WORDS[i]}))
    done
}

# Readline replaces only the part of the word after its last COMP_WORDBREAKS character; the
# part before it is kept.
_fendrel_kept_part() {
    local word=$1 i
    for ((i = ${#word}; i > 0; i--)); do
        [[ ${COMP_WORDBREAKS-} == *"${word:i-1:1}"* ]] && break
    done
    printf '%s' "${word:0:i}"
}

_fendrel() {
    local words cword cur answer kept
    _fendrel_words
    ((cword > 0)) || return
    mapfile -t answer < <("${words[0]}" __complete $((cword - 1)) "${words[@]:1:cword-1}" "$cur" \
        "${words[@]:cword+1}" 2>/dev/null)
    case ${answer[0]-} in
    files)
        compopt -o filenames 2>/dev/null
        mapfile -t answer < <(compgen -f -- "$cur")
        ;;
    words) answer=("${answer[@]:1}") ;;
    *) answer=() ;;
    esac
    kept=$(_fendrel_kept_part "$cur")
    COMPREPLY=("${answer[@]#"$kept"}")
    # After NAME= comes its value, not a blank.
    [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
}
complete -F _fendrel fendrel
