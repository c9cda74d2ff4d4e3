# bash ask.bash COMPLETION LINE...: for each LINE, "== LINE" and then the
# words an interactive bash with bash-completion offers at its end, each as
# the whole word it makes.  Run with `bash --norc --noprofile -i`.
source /usr/share/bash-completion/bash_completion
source "$1"
shift
for line in "$@"; do
    # Readline's words: split at blanks, with ":" and "=" words of their own.
    split=${line//:/ : }
    split=${split//=/ = }
    read -ra COMP_WORDS <<<"$split"
    [[ $line == *[\ =:] ]] && COMP_WORDS+=('')
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    word=${COMP_WORDS[COMP_CWORD]}
    _quillbox_cli quillbox-cli "$word" "${COMP_WORDS[COMP_CWORD - 1]}"
    # The reply replaces the last word; what stands before it in the token
    # (the "lzx:" of "lzx:2") stays.
    token=${line##*[ =]}
    echo "== $line"
    for reply in "${COMPREPLY[@]}"; do
        echo "${token%"$word"}$reply"
    done
done
