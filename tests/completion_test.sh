#!/usr/bin/env bash
# The bash completion of fendrel as bash calls it. Each case: the line; the word the cursor
# ends (empty: the cursor after a blank at the line's end); the candidates bash is given for
# the part of that word that readline replaces, in any order ("-" for none).
# Usage: tests/completion_test.sh FENDREL COMPLETION_SCRIPT
set -uo pipefail

fendrel=${1:?usage: tests/completion_test.sh FENDREL COMPLETION_SCRIPT}
PATH=$(cd "$(dirname "$fendrel")" && pwd):$PATH
source "${2:?usage: tests/completion_test.sh FENDREL COMPLETION_SCRIPT}"

# Two positions files for FILE to find.
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
cd "$files" && touch bonds.csv book.csv

# COMP_WORDS and COMP_CWORD as bash makes them of a line: blanks part the words, and a run of
# COMP_WORDBREAKS characters (the '=' of NAME=VALUE) is a word of its own.
split_like_bash() {
    local line=$1 point=$2 i c kind last=blank
    COMP_WORDS=() COMP_CWORD=0
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == [[:blank:]] ]]; then kind="blank"
        elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then kind="break"
        else kind="text"
        fi
        [[ $kind != blank && $kind != "$last" ]] && COMP_WORDS+=("")
        [[ $kind != blank ]] && COMP_WORDS[-1]+=$c
        ((i < point)) && COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        last=$kind
    done
    [[ $last == blank ]] && COMP_WORDS+=("") COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

failures=0
while IFS='|' read -r line cursor_word expected; do
    read -r line <<<"$line"
    read -r cursor_word <<<"$cursor_word"
    read -ra expected <<<"$expected"
    read -ra typed <<<"$line"
    COMP_LINE="$line " COMP_POINT=$((${#line} + 1))
    for ((k = 1; k < ${#typed[@]}; k++)); do
        if [[ ${typed[k]} == "$cursor_word" ]]; then
            before_cursor="${typed[*]:0:k+1}"
            COMP_LINE=$line COMP_POINT=${#before_cursor}
            break
        fi
    done
    split_like_bash "$COMP_LINE" "$COMP_POINT"
    COMPREPLY=()
    _fendrel fendrel
    got=$(printf '%s\n' "${COMPREPLY[@]:-"-"}" | sort | paste -sd ' ')
    want=$(printf '%s\n' "${expected[@]}" | sort | paste -sd ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL: ${COMP_LINE:0:COMP_POINT}<cursor>: got [$got], want [$want]"
        failures=$((failures + 1))
    fi
done <<'CASES'
fendrel m                                              | m                       | methods
fendrel call Cashflow eom_con=s                        | eom_con=s               | same
fendrel call Cashflow eom_con=se                       | eom_con=se              | -
fendrel call Cashflow eom_con=                         | eom_con=                | eom same
fendrel value btype=b                                  | btype=b                 | bullet
fendrel value cal_conv=act/36                          | cal_conv=act/36         | act/360 act/365
fendrel call KXNumber_of_days 2001-03-01 cal_con=30    | cal_con=30              | 30/360 30e/360 30e/360+1
fendrel call KXBusiness_day bus_day_con=mod            | bus_day_con=mod         | modified_following modified_preceding
fendrel value sat_sun=s                                | sat_sun=s               | saturday_sunday sunday saturday
fendrel value price_type=d                             | price_type=d            | dirty dirty_price discount_margin
fendrel value figures=yield_annual,yield               | figures=yield_annual,yield | yield_annual,yield_semiannual
fendrel value is_imm=t                                 | is_imm=t                | true
fendrel value simple_first_period=f                    | simple_first_period=f   | false
fendrel value maturity=                                | maturity=               | -
fendrel help KXB                                       | KXB                     | KXBusiness_day
fendrel help c                                         | c                       | call codes
fendrel methods KXAdd                                  | KXAdd                   | KXAdd_days KXAddmonth
fendrel codes bus                                      | bus                     | business_day bus_day_con
fendrel call --format                                  |                         | table json csv
fendrel value --format=j                               | --format=j              | json
fendrel portfolio --figures yield_annual,mac           | yield_annual,mac        | yield_annual,macaulay_duration
fendrel portfolio --threads                            |                         | -
fendrel portfolio b                                    | b                       | bonds.csv book.csv
fendrel portfolio --f                                  | --f                     | --figures
fendrel call KXNumber_of_days 2001-03-01               |                         | d1= cal_con=
fendrel call KXAddmonth e end_of_m=true                | e                       | eom_con=
fendrel value settlement=2026-12-16 btype=bullet s     | s          | sub_rates= sat_sun= sp= simple_first_period=
fendrel value p                                        | p                       | prev_d= pre_pmt= price= price_type=
fendrel value market=b                                 | market=b                | bund btp
fendrel value calendar=TARGET,U                        | calendar=TARGET,U       | TARGET,US_GOVT TARGET,UK
fendrel call KXBusiness_day pay_date=2027-03-26 ca     | ca                      | cal_con= calendar=
fendrel holidays FR                                    | FR                      | FRANKFURT FRANCE
CASES
exit $((failures > 0))
