# Runs a bash completion as bash runs it when Tab is pressed at the end of a
# command line: reads command lines from standard input and prints, for each,
# the candidates the completion offers, sorted, separated by tabs, on one line.
#
# Usage: bash complete.bash path/to/completion-file < lines
#
# The line is split into words as readline splits it (at unquoted blanks,
# with "=" a word of its own, as COMP_WORDBREAKS has it), and the function
# that `complete -p` names for the line's first word is called with
# COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT set.

source /usr/share/bash-completion/bash_completion || exit 77
source "$1" || exit 1

split_line() {
    local line=$1 word= i c
    words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == '\' && $((i + 1)) -lt ${#line} ]]; then
            word+=$c${line:i+1:1}
            ((i++))
        elif [[ $c == [[:blank:]] ]]; then
            [[ -n $word ]] && words+=("$word")
            word=
        elif [[ $c == = ]]; then
            [[ -n $word ]] && words+=("$word")
            words+=("=")
            word=
        else
            word+=$c
        fi
    done
    # The word under the cursor, empty after a blank or an "=".
    words+=("$word")
}

while IFS= read -r line; do
    split_line "$line"
    function=$(complete -p "${words[0]}" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    if [[ -z $function ]]; then
        echo "no completion for ${words[0]}" >&2
        exit 1
    fi
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '\t' -
done
