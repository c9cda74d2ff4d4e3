# zsh -f ask.zsh FOLDER LINE...: for each LINE, "== LINE" and then the words
# an interactive zsh, its completion system loaded with FOLDER on $fpath,
# offers when Tab is pressed at its end.  The zsh runs on a pseudo-terminal;
# its compadd is wrapped to write down every word it is given.
zmodload zsh/zpty
folder=$1
shift
out=$(mktemp)
# Waits until the last line written is $1.
written() {
    local n=0
    until [[ "$(tail -n 1 $out)" == "$1" ]] || (( ++n > 600 )); do sleep 0.05; done
}
zpty shell zsh -f -i
zpty -w shell "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell "compadd() { local -a found; builtin compadd -O found \"\$@\"; print -rl -- \"\${found[@]}\" >> ${(q)out}; builtin compadd \"\$@\" }"
zpty -w shell "asked() { print -r -- '== asked' >> ${(q)out}; BUFFER=; zle accept-line }; zle -N asked; bindkey '^Xa' asked"
for line in "$@"; do
    zpty -w shell "print -r -- ${(q):-== $line} >> ${(q)out}"
    written "== $line"
    zpty -w -n shell "$line"$'\t\C-Xa'
    written "== asked"
done
zpty -d shell
grep -v '^== asked$' $out
rm -f $out
