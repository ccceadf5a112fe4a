#!/usr/bin/env bash
# check-cli-docs.sh ZARNEX_CLI SOURCE_DIR: the English and the Russian usage describe the same
# commands and options, the bash completion offers the commands, element sub-commands and options
# that `zarnex-cli --help` describes, the manual page has an entry for
# every command, and the manual pages render without warnings (when man is installed).
set -euo pipefail

cli="$1"
src="$2"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The commands of a usage text and the options of each, one "command: options" line each.
# "element add" and the like count as one command with its sub-command.
declare -A options=()
parse_usage() {
  local -n into="$1"
  local usage="$2" heading="$3" line indent current="" o
  local -a words
  # The entries of the commands' section: a line indented by two, its synopsis up to the
  # description column (23), and the synopsis lines that follow it.
  while IFS= read -r line; do
    indent="${line%%[! ]*}"
    if [ "${#indent}" -ge 23 ]; then
      continue # a description line
    fi
    if [ "${#indent}" -eq 2 ]; then
      read -r -a words <<<"$line"
      current="${words[0]}"
      [ "$current" = element ] && current="element ${words[1]}"
      into["$current"]=""
      # The first line carries the description after the synopsis: only the synopsis counts.
      [[ "${line:21:2}" == "  " ]] && line="${line:0:21}"
    fi
    for o in $(grep -oE -- '--[a-z][a-z-]*' <<<"$line" || true); do
      into["$current"]+=" $o"
    done
    if grep -qE 'the options of add|параметры add' <<<"$line"; then
      into["$current"]+=" ${into[element add]}"
    fi
  done < <(sed -n "/^$heading:/,/^\$/p" <<<"$usage" | sed '1d;$d')
}
sorted() { tr ' ' '\n' <<<"$*" | sed '/^$/d' | sort -u | tr '\n' ' '; }
listing() {
  local -n of="$1"
  local c
  for c in "${!of[@]}"; do echo "$c: $(sorted "${of[$c]}")"; done | sort
}

export LC_ALL=C.UTF-8
parse_usage options "$("$cli" --help)" Commands
declare -A russian=()
parse_usage russian "$(LC_ALL=ru_RU.UTF-8 "$cli" --help)" Команды
[ "$(listing russian)" = "$(listing options)" ] ||
  fail "the Russian usage differs from the English one: $(diff <(listing options) <(listing russian) || true)"

# What the completion offers after the words given (the last one being completed).
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
           _zarnex_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$src/packaging/linux/zarnex-cli.bash-completion" "$@" |
    sort -u | tr '\n' ' '
}
top=""
subs=""
for c in "${!options[@]}"; do
  top+=" ${c%% *}"
  [[ "$c" == element\ * ]] && subs+=" ${c#element }"
done
expected="$(sorted "$top --help --version")"
got="$(complete_words zarnex-cli "")"
[ "$got" = "$expected" ] || fail "commands: completion offers '$got', the usage has '$expected'"
expected="$(sorted "$subs --help")"
got="$(complete_words zarnex-cli element "")"
[ "$got" = "$expected" ] || fail "element sub-commands: completion offers '$got', the usage has '$expected'"

for c in "${!options[@]}"; do
  read -r -a words <<<"$c"
  expected="$(sorted "${options[$c]} --help")"
  got="$(complete_words zarnex-cli "${words[@]}" FILE.expl --)"
  [ "$got" = "$expected" ] || fail "options of $c: completion offers '$got', the usage has '$expected'"
done

# Every command has its entry in the manual page.
for c in "${!options[@]}"; do
  grep -q "^\.BI \"$c " "$src/packaging/linux/zarnex-cli.1" || fail "zarnex-cli.1 has no entry for $c"
done

if command -v man >/dev/null; then
  for page in zarnex.1 zarnex-cli.1; do
    warnings="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$src/packaging/linux/$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
else
  echo "man is not installed: the manual pages are not rendered"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "completion and manual pages agree with the usage"
