# Sourced by the scripts that start a server for a command and must wait until it serves.
#
#     wait_until DESCRIPTION COMMAND [ARGS...]
#
# Runs COMMAND until it succeeds, for up to VYN_WAIT_LIMIT seconds (60): a busy machine may take many
# seconds to start a server, and a short count turns load into a failure. Returns 1 and says what it
# waited for when the limit runs out.
wait_until() {
  local what=$1
  shift
  local limit=${VYN_WAIT_LIMIT:-60}
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "$(basename "$0"): waited ${limit} s for $what" >&2
      return 1
    fi
    sleep 0.05
  done
}
