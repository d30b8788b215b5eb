#!/usr/bin/env bash
# Every long answer the page asks for, through the real window's bridge, again
# and again, each read as the page reads it (bench/bridge-answers.js). Run by hand:
#   bench/bridge-answers.sh [ROUNDS [1|10]]
# QX_BENCH_VAULTS=DIR keeps the generated vault for the next runs of the day.
QX_BENCH_WINDOW_SCRIPT=bridge-answers.js exec "$(dirname "$0")/agenda.sh" "$@"
