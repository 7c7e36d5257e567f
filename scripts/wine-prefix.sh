#!/usr/bin/env bash
# create: a fresh private prefix for this test run; stop: end its Wine and Xvfb.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
case "${1:-}" in
  create)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wine_ensure
    echo "wine prefix ready: $WINEPREFIX (DISPLAY $DISPLAY)"
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    if [ -s "$TESMORA_WINE_DIR/xvfb.pid" ]; then
      kill "$(cat "$TESMORA_WINE_DIR/xvfb.pid")" 2>/dev/null || true
      rm -f "$TESMORA_WINE_DIR/xvfb.pid" "$TESMORA_WINE_DIR/display"
    fi
    ;;
  *) echo "usage: $0 create|stop" >&2; exit 2 ;;
esac
