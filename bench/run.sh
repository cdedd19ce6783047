#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The benchmark's one command; see bench/README.md. Example: bench/run.sh --size small --runs 1
exec python3 "$(dirname "$0")/run.py" "$@"
