#!/bin/sh
# Stands in for the user's web browser and file manager: xdg-open runs it through $BROWSER
# with the address, it appends the address to $QUILLARK_OPENED_LOG and answers with
# $QUILLARK_BROWSER_STATUS (0, "opened", when unset).
printf '%s\n' "$1" >>"$QUILLARK_OPENED_LOG"
exit "${QUILLARK_BROWSER_STATUS:-0}"
