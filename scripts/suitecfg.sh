#!/usr/bin/env bash
# Runs suitecfg.exe under Wine in the project's prefix, building it first when it
# is missing or out of date:  bash scripts/suitecfg.sh ARGS...
exec bash "$(dirname "$0")/run-tool.sh" suitecfg "$@"
