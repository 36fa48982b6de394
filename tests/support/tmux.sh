# A terminal for the shell tests and the benchmarks: a tmux server of our
# own (its own socket, no configuration file) with one session, "demo".
# Source it from a folder of tests/:  . "$(dirname "$0")/../support/tmux.sh"
#
#   tmux_start COLUMNS ROWS COMMAND   a new server (the one before is killed)
#   tmux_send KEY...                  tmux key names or literal text
#   tmux_capture                      the pane's text
#   tmux_format FORMAT                e.g. '#{alternate_on}', '#{pane_tty}'
#   tmux_wait_for TEXT SECONDS        until the pane shows TEXT
#   tmux_kill                         the server, if one runs
#   wait_until CONDITION SECONDS      until the shell condition holds (every 0.1 s)
#
# Callers put tmux_kill in their EXIT trap.

tmux_socket=""
tmux_servers=0

# (Safe under set -e: a server whose session has ended is gone already.)
tmux_kill() {
  if [ -n "$tmux_socket" ]; then tmux -L "$tmux_socket" kill-server 2>/dev/null || true; fi
  tmux_socket=""
}

tmux_start() {
  tmux_kill
  tmux_servers=$((tmux_servers + 1))
  tmux_socket="palette-demo-$$-$tmux_servers"
  tmux -L "$tmux_socket" -f /dev/null new-session -d -s demo -x "$1" -y "$2" "$3"
}

tmux_send() { tmux -L "$tmux_socket" send-keys -t demo "$@"; }

tmux_capture() { tmux -L "$tmux_socket" capture-pane -p -t demo 2>/dev/null; }

tmux_format() { tmux -L "$tmux_socket" display-message -p -t demo "$1" 2>/dev/null; }

wait_until() {
  wait_tenths=0
  while ! eval "$1"; do
    [ "$wait_tenths" -ge $(($2 * 10)) ] && return 1
    sleep 0.1
    wait_tenths=$((wait_tenths + 1))
  done
  return 0
}

tmux_wait_for() {
  tmux_wanted=$1
  wait_until 'tmux_capture | grep -qF -- "$tmux_wanted"' "$2"
}
