# fish ask.fish COMPLETION LINE...: for each LINE, "== LINE" and then the
# words fish offers at its end, without their descriptions.
source $argv[1]
for line in $argv[2..]
    echo "== $line"
    complete -C"$line" | string replace -r '\t.*' ''
end
# string replace fails when a line has no description to take off.
exit 0
