# bash completion for quillbox-cli, loaded by bash-completion from
# /usr/share/bash-completion/completions/quillbox-cli.

_quillbox_cli()
{
    local cur prev words cword split
    # ":" stays inside a word, so that "lzx:1" completes as one.
    _init_completion -s -n : || return

    local commands="list extract build convert export library help"
    local i command=
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    case $prev in
        --kind)
            COMPREPLY=($(compgen -W "letter ecard sound animation skin" -- "$cur"))
            return
            ;;
        --compression)
            COMPREPLY=($(compgen -W "none mszip lzx:15 lzx:16 lzx:17 lzx:18 lzx:19 lzx:20 lzx:21" -- "$cur"))
            __ltrim_colon_completions "$cur"
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "html eml folder" -- "$cur"))
            return
            ;;
        --out)
            _filedir -d
            return
            ;;
        --collection | --title | --jobs | --search)
            # Free text and a number: nothing to offer.
            return
            ;;
    esac
    $split && return

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options
    case $command in
        list) options="--json --help" ;;
        extract) options="--media --kind --help" ;;
        build) options="--compression --help" ;;
        convert) options="--kind --collection --title --no-open --delete --nearest-form --jobs --help" ;;
        export) options="--format --out --json --help" ;;
        library) options="--kind --search --json --help" ;;
        help)
            COMPREPLY=($(compgen -W "list extract build convert export library" -- "$cur"))
            return
            ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # Which operand the cursor is on: extract takes a package, then a
    # folder; build a folder, then the cabinet to write.
    local operands=0
    for ((i = i + 1; i < cword; i++)); do
        case ${words[i]} in
            --kind | --compression | --collection | --title | --jobs | --format | --out | --search) ((i++)) ;;
            -*) ;;
            *) ((operands++)) ;;
        esac
    done
    case $command in
        list | convert | export) _filedir '@(imf|imw|imi|ims)' ;;
        library) _filedir -d ;;
        extract)
            if ((operands == 0)); then
                _filedir '@(imf|imw|imi|ims)'
            elif ((operands == 1)); then
                _filedir -d
            fi
            ;;
        build)
            if ((operands == 0)); then
                _filedir -d
            elif ((operands == 1)); then
                _filedir
            fi
            ;;
    esac
} &&
    complete -F _quillbox_cli quillbox-cli
