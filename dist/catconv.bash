# Bash completion for catconv: the options; after --drive a letter, "=" and then directories
# and CD images; after --trace files; after --read-only and --free the drives named so far
# (and C, which is always one); where the WORDs go, the letters --drive gave.

_catconv_options="--drive --read-only --free --dos-version --memory --trace --fail --tail
--help --version --"
_catconv_valued="--drive --read-only --free --dos-version --memory --trace --fail --tail"

# The command line up to the cursor as the user sees its words. Bash splits "E=/cd" into "E",
# "=" and "/cd", "=" being one of COMP_WORDBREAKS; pieces that the line shows with no blank
# between them are joined again. Sets _catconv_words, the last of which is the current word.
_catconv_words() {
  local line=${COMP_LINE:0:COMP_POINT} word i
  _catconv_words=()
  for ((i = 0; i <= COMP_CWORD && i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    if ((i > 0)) && [[ $line != [[:blank:]]* ]]; then
      _catconv_words[-1]+=$word
    else
      line=${line#"${line%%[![:blank:]]*}"}
      _catconv_words+=("$word")
    fi
    line=${line#"$word"}
  done
}

# Directories, the files that can be a CD image and block devices (CD drives), whose names
# begin with $1.
_catconv_media() {
  local f
  while IFS= read -r f; do
    # compgen keeps the "~/" that it expanded.
    if [[ -d ${f/#\~\//$HOME/} || -b $f ]]; then
      printf '%s\n' "$f"
    else
      case ${f,,} in *.iso | *.cue | *.bin | *.img | *.toc | *.nrg) printf '%s\n' "$f" ;; esac
    fi
  done < <(compgen -f -- "$1")
}

_catconv() {
  _catconv_words
  local words=("${_catconv_words[@]}")
  local cword=$((${#words[@]} - 1)) cur=${words[-1]} i w
  # Bash replaces only the text after the last word break ("E=" has "=" as its last piece, so
  # nothing is replaced there), and hands that text over unquoted as $2; the candidates lose
  # what goes before it.
  local piece=${COMP_WORDS[COMP_CWORD]} k
  for ((k = 0; k < ${#piece}; k++)); do
    [[ $COMP_WORDBREAKS == *"${piece:k:1}"* ]] || break
  done
  ((k < ${#piece})) || piece=""
  local keep=${cur%"$piece"}
  cur=$keep${2-$piece}
  local mapped="" pending="" wordsonly=0
  for ((i = 1; i < cword; i++)); do
    w=${words[i]}
    if [[ -n $pending ]]; then
      [[ $pending == --drive && $w == [A-Za-z]=* ]] && mapped+=" ${w:0:1}"
      pending=""
      continue
    fi
    case $w in
      --) wordsonly=1 && break ;;
      --drive=[A-Za-z]=*) mapped+=" ${w:8:1}" ;;
      --*=*) ;;
      --*) [[ " $_catconv_valued " == *" $w "* ]] && pending=$w ;;
      -?*) ;;
      *) wordsonly=1 && break ;;
    esac
  done
  # Only single letters were taken: the words split on purpose and cannot glob.
  # shellcheck disable=SC2086
  mapped=$(printf '%s\n' ${mapped^^} | sort -u)
  local letters
  # shellcheck disable=SC2086
  letters=$(printf '%s\n' C $mapped | sort -u)

  # The option whose value is being typed, the value so far, and what goes before it.
  local opt=$pending value=$cur before=""
  if [[ -z $opt && $wordsonly == 0 && $cur == --*=* ]]; then
    opt=${cur%%=*} value=${cur#*=} before="$opt="
  fi
  local candidates=()
  case $opt in
    "")
      if ((wordsonly)) || [[ -n $cur && $cur != -* ]]; then
        mapfile -t candidates < <(compgen -W "$mapped" -- "${cur^^}")
      else
        mapfile -t candidates < <(compgen -W "$_catconv_options" -- "$cur")
        [[ -n $cur || -z $mapped ]] || mapfile -t -O ${#candidates[@]} candidates <<<"$mapped"
      fi ;;
    --drive)
      if [[ $value == [A-Za-z]=* ]]; then
        before+=${value:0:2}
        mapfile -t candidates < <(_catconv_media "${value:2}")
        compopt -o filenames 2>/dev/null
      elif [[ $value == [A-Za-z] ]]; then
        candidates=("$value=")
      elif [[ -z $value ]]; then
        candidates=({A..Z}"=")
      fi ;;
    --read-only)
      mapfile -t candidates < <(compgen -W "$letters" -- "${value^^}") ;;
    --free)
      [[ $value == *=* ]] || mapfile -t candidates < <(compgen -W "$letters" -S = -- "${value^^}") ;;
    --trace)
      mapfile -t candidates < <(compgen -f -- "$value")
      compopt -o filenames 2>/dev/null ;;
  esac
  [[ ${candidates[0]-} != *= ]] || compopt -o nospace 2>/dev/null

  COMPREPLY=()
  for w in "${candidates[@]}"; do
    w=$before$w
    COMPREPLY+=("${w#"$keep"}")
  done
}
complete -F _catconv catconv
