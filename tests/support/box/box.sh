#!/usr/bin/env bash
# The demo box: a self-contained stand-in of a player box for the demo and the
# window tests. Everything lives in one folder; nothing outside it is touched.
#
#   box.sh start DIR     bring the box up; writes DIR/env (lines to source);
#                        with ZV_BOX_STEADY=1 the services keep fixed figures
#   box.sh stop DIR      end everything the box started
#   box.sh service start|stop|restart DIR NAME   (used by the stand-in systemctl)
#
# The box: a private system bus; a data root with today's log of every
# service (some "WARNING:" and "ERROR:" lines at the columns the monitor reads,
# and new lines appended while it runs); working stand-ins of "zvPlayer",
# "zvWardmoor" (which is also the supervisor and logs every heartbeat) and
# "zvScreenController" that own their bus names; "zvLauncher", listed but not
# running; a stand-in systemctl that lists them and starts, stops and restarts
# the stand-ins (recording its calls in DIR/systemctl.calls); a stand-in
# gnome-terminal that records its arguments in DIR/terminal.calls; stand-in
# killall and pidof that act on the box's stand-ins only.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
support=$(cd "$here/.." && pwd)
services=(zvPlayer zvWardmoor zvScreenController zvLauncher)
running=(zvPlayer zvWardmoor zvScreenController)

base_mb() {
  case "$1" in zvPlayer) echo 60;; zvWardmoor) echo 15;; *) echo 25;; esac
}

# A process counts while it exists and is no zombie (the machine's init may
# be slow to reap the stand-ins once box.sh has gone).
alive_pid() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null) && [ -n "$s" ] && [ "${s#Z}" = "$s" ]; }
alive() { [ -f "$1" ] && alive_pid "$(cat "$1")"; }

service() {
  local verb=$1 dir=$2 name=$3
  local pidfile="$dir/run/$name.pid"
  case " ${running[*]} " in *" $name "*) ;; *) return 1;; esac
  if [ "$verb" = stop ] || [ "$verb" = restart ]; then
    if alive "$pidfile"; then
      kill "$(cat "$pidfile")" 2>/dev/null || true
      for _ in $(seq 50); do alive "$pidfile" || break; sleep 0.1; done
    fi
    rm -f "$pidfile"
  fi
  if [ "$verb" = start ] || [ "$verb" = restart ]; then
    alive "$pidfile" && return 0
    local extra=()
    [ "$name" = zvWardmoor ] && extra=(--supervisor-log "$dir/supervisor.log")
    [ -f "$dir/steady" ] && extra+=(--steady)
    # shellcheck disable=SC1091
    ( . "$dir/env"; exec setsid /usr/bin/python3 "$here/demo_service.py" --bus-name "com.zorvane.tools.$name" \
        --work-dir "$dir/work/$name" --pid-file "$pidfile" --base-mb "$(base_mb "$name")" "${extra[@]}" \
        </dev/null >>"$dir/run/$name.out" 2>&1 ) &
    for _ in $(seq 100); do [ -s "$pidfile" ] && break; sleep 0.05; done
  fi
}

write_logs() {
  local dir=$1 day
  day=$(date +%Y%m%d)
  for name in "${services[@]}" zvPlayerKestrand; do
    mkdir -p "$dir/data/logs/$name"
    local f="$dir/data/logs/$name/$day.log" i
    for i in $(seq 1 40); do
      printf '%s - INFO 3:  %s started step %d\n' "$(date +'%d.%m.%Y %H:%M:%S'):$(printf %03d $((i*7%1000)))" "$name" "$i"
    done >> "$f"
    case "$name" in
      zvPlayer) warnings=3 errors=2;;
      zvScreenController) warnings=2 errors=0;;
      zvWardmoor) warnings=0 errors=0;;
      *) warnings=1 errors=0;;
    esac
    for i in $(seq 1 $warnings); do
      printf '%s - WARNING: %s: slow answer %d\n' "$(date +'%d.%m.%Y %H:%M:%S'):123" "$name" "$i" >> "$f"
    done
    for i in $(seq 1 $errors); do
      printf '%s - ERROR:   %s: media file missing %d\n' "$(date +'%d.%m.%Y %H:%M:%S'):456" "$name" "$i" >> "$f"
    done
  done
}

# Appends a line now and then, a warning every so often, while the box runs.
log_appender() {
  local dir=$1 n=0
  while :; do
    sleep 3
    n=$((n+1))
    local day name tag
    day=$(date +%Y%m%d)
    for name in zvPlayer zvScreenController; do
      mkdir -p "$dir/data/logs/$name"
      tag="INFO 3:  "
      [ $((n % 5)) = 0 ] && tag="WARNING: "
      [ "$name" = zvPlayer ] && [ $((n % 17)) = 0 ] && tag="ERROR:   "
      printf '%s - %s%s tick %d\n' "$(date +'%d.%m.%Y %H:%M:%S'):000" "$tag" "$name" "$n" >> "$dir/data/logs/$name/$day.log"
    done
  done
}

qt_prefix() {
  local plugins
  plugins=$(qmake -query QT_INSTALL_PLUGINS 2>/dev/null || true)
  [ -n "$plugins" ] || plugins=/usr/lib/x86_64-linux-gnu/qt5/plugins
  dirname "$plugins"
}

start() {
  local dir=$1
  mkdir -p "$dir"/{bin,data,install,prefix,run,work}
  dir=$(cd "$dir" && pwd)
  : > "$dir/pids"
  if [ "${ZV_BOX_STEADY:-}" = 1 ]; then touch "$dir/steady"; else rm -f "$dir/steady"; fi

  local address
  address=$(dbus-daemon --config-file="$support/dbus/test-bus.conf" --fork --print-address=1 --print-pid=3 3>"$dir/run/bus.pid")
  cat "$dir/run/bus.pid" >> "$dir/pids"

  cat > "$dir/env" <<ENV
export DBUS_SYSTEM_BUS_ADDRESS='$address'
export ZV_DATA_ROOT='$dir/data'
export ZV_INSTALL_ROOT='$dir/install'
export ZORVANE_PATH_PREFIX='$dir/prefix'
export ZV_SERVICE_MANAGER=systemd
export QTDIR='$(qt_prefix)'
export PATH='$dir/bin':"\$PATH"
export ZV_BOX_DIR='$dir'
ENV

  printf '%s.service\n' "${services[@]}" zvPlayerKestrand > "$dir/units"
  cat > "$dir/bin/systemctl" <<STUB
#!/usr/bin/env bash
# stand-in systemctl of the demo box
printf '%s\n' "\$*" >> '$dir/systemctl.calls'
verb=\$1; shift || true
while [ \$# -gt 0 ] && [ "\${1#-}" != "\$1" ]; do shift; done
unit=\${1%.service}
case "\$verb" in
  list-unit-files)
    echo "UNIT FILE                              STATE           VENDOR PRESET"
    n=0
    while IFS= read -r u; do printf '%-38s %-15s %s\n' "\$u" enabled enabled; n=\$((n+1)); done < '$dir/units'
    echo; echo "\$n unit files listed." ;;
  is-active)
    s=\$(ps -o stat= -p "\$(cat '$dir/run/'"\$unit".pid 2>/dev/null)" 2>/dev/null)
    if [ -n "\$s" ] && [ "\${s#Z}" = "\$s" ]; then echo active; else echo inactive; exit 3; fi ;;
  is-enabled) echo enabled ;;
  start|stop|restart) exec '$here/box.sh' service "\$verb" '$dir' "\$unit" ;;
  daemon-reload|enable|disable) ;;
  *) exit 1 ;;
esac
STUB
  cat > "$dir/bin/gnome-terminal" <<STUB
#!/usr/bin/env bash
# stand-in terminal of the demo box: records its arguments, stays a moment
printf '%s\n' "\$*" >> '$dir/terminal.calls'
sleep 2
STUB
  # killall and pidof answer for the box's own stand-ins by name, so a restart
  # in the demo never reaches a process of the machine.
  cat > "$dir/bin/killall" <<STUB
#!/usr/bin/env bash
# stand-in killall of the demo box
printf '%s\n' "\$*" >> '$dir/killall.calls'
sig=TERM; rc=1
for a in "\$@"; do
  case "\$a" in
    -[0-9]*|-[A-Z]*) sig=\${a#-} ;;
    -*) ;;
    *) p='$dir/run/'"\$a".pid; [ -f "\$p" ] && kill -"\$sig" "\$(cat "\$p")" 2>/dev/null && rc=0 ;;
  esac
done
exit \$rc
STUB
  cat > "$dir/bin/pidof" <<STUB
#!/usr/bin/env bash
# stand-in pidof of the demo box
printf '%s\n' "\$*" >> '$dir/pidof.calls'
out=()
for a in "\$@"; do
  case "\$a" in
    -*) ;;
    *) p='$dir/run/'"\$a".pid; s=\$(ps -o stat= -p "\$(cat "\$p" 2>/dev/null)" 2>/dev/null)
       [ -n "\$s" ] && [ "\${s#Z}" = "\$s" ] && out+=("\$(cat "\$p")") ;;
  esac
done
[ \${#out[@]} -gt 0 ] || exit 1
echo "\${out[*]}"
STUB
  chmod +x "$dir/bin/systemctl" "$dir/bin/gnome-terminal" "$dir/bin/killall" "$dir/bin/pidof"
  # The terminal is started as the box user when the tool runs as root.
  chmod 0755 "$dir"
  : > "$dir/terminal.calls"
  chmod 0666 "$dir/terminal.calls"

  write_logs "$dir"
  ( log_appender "$dir" </dev/null >/dev/null 2>&1 ) &
  echo $! >> "$dir/pids"

  for name in "${running[@]}"; do
    service start "$dir" "$name"
  done
}

stop() {
  local dir=$1 pid
  for name in "${running[@]}"; do
    [ -f "$dir/run/$name.pid" ] && kill "$(cat "$dir/run/$name.pid")" 2>/dev/null || true
  done
  if [ -f "$dir/pids" ]; then
    while read -r pid; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done < "$dir/pids"
  fi
}

case "${1:-}" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  service) service "$2" "$3" "$4" ;;
  *) echo "usage: box.sh start|stop DIR | service start|stop|restart DIR NAME" >&2; exit 2 ;;
esac
