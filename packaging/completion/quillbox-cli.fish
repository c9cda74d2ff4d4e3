# fish completion for quillbox-cli, found in fish's vendor_completions.d.

set -l commands list extract build convert export library help

function __quillbox_cli_packages --description 'Packages and folders that start with the token'
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            printf '%s/\n' $path
        else if string match -qir '\.(imf|imw|imi|ims)$' -- $path
            echo $path
        end
    end
end

# Whether the token being completed is operand $argv[2] (from 1) of the
# command $argv[1]: extract takes a package, then a folder; build a folder,
# then the cabinet to write.
function __quillbox_cli_operand --argument-names command position
    set -l seen
    set -l count 0
    set -l skip false
    for word in (commandline -opc)[2..]
        if $skip
            set skip false
            continue
        end
        switch $word
            case --kind --compression --collection --title --jobs --format --out
                set skip true
            case '-*'
            case '*'
                if test -z "$seen"
                    set seen $word
                else
                    set count (math $count + 1)
                end
        end
    end
    test "$seen" = $command; and test (math $count + 1) -eq $position
end

complete -c quillbox-cli -f
complete -c quillbox-cli -s h -l help -d 'Show the help'
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -a list -d 'List the files and the description of packages'
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -a extract -d "Extract a package's files, or only its media"
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -a build -d 'Build a cabinet from a folder'
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -a convert -d 'Give packages a new collection and title'
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -a export -d 'Write packages as web pages, mail templates or folders'
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -a library -d "List the whole collection from the library's index"
complete -c quillbox-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Describe a command'
complete -c quillbox-cli -n '__fish_seen_subcommand_from help' -a 'list extract build convert export library'

complete -c quillbox-cli -n '__fish_seen_subcommand_from list export library' -l json -d 'Write one JSON array for scripts'
complete -c quillbox-cli -n '__fish_seen_subcommand_from export' -l format -x -a 'html eml folder' -d 'The format to write'
complete -c quillbox-cli -n '__fish_seen_subcommand_from export' -l out -x -a '(__fish_complete_directories)' -d 'The folder to write into'
complete -c quillbox-cli -n '__fish_seen_subcommand_from extract' -l media -d "Copy only the package's sounds or pictures"
complete -c quillbox-cli -n '__fish_seen_subcommand_from extract convert library' -l kind -x -a 'letter ecard sound animation skin' -d "The package's kind"
complete -c quillbox-cli -n '__fish_seen_subcommand_from build' -l compression -x -a 'none mszip lzx:15 lzx:16 lzx:17 lzx:18 lzx:19 lzx:20 lzx:21' -d 'The compression method'
complete -c quillbox-cli -n '__fish_seen_subcommand_from convert' -l collection -x -d 'The new collection'
complete -c quillbox-cli -n '__fish_seen_subcommand_from convert' -l title -x -d 'The new title'
complete -c quillbox-cli -n '__fish_seen_subcommand_from convert' -l no-open -d 'Do not hand the new packages to the desktop'
complete -c quillbox-cli -n '__fish_seen_subcommand_from convert' -l delete -d 'Delete each replaced package instead of moving it to the trash'
complete -c quillbox-cli -n '__fish_seen_subcommand_from convert' -l nearest-form -d "Write characters the code page cannot store in their nearest form"
complete -c quillbox-cli -n '__fish_seen_subcommand_from convert' -l jobs -x -d 'Convert this many packages at once'
complete -c quillbox-cli -n '__fish_seen_subcommand_from library' -l search -x -d 'Only packages whose collection, title or file name holds this text'
complete -c quillbox-cli -n '__fish_seen_subcommand_from library' -a '(__fish_complete_directories)'

complete -c quillbox-cli -n '__fish_seen_subcommand_from list convert export; or __quillbox_cli_operand extract 1' -k -a '(__quillbox_cli_packages)'
complete -c quillbox-cli -n '__quillbox_cli_operand extract 2; or __quillbox_cli_operand build 1' -a '(__fish_complete_directories)'
complete -c quillbox-cli -n '__quillbox_cli_operand build 2' -F
