#!/usr/bin/env bash
# Runs a Windows program on Wine in the test run's private prefix.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_ensure
exec wine "$@"
