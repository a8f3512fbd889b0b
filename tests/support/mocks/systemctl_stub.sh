# Body of the stand-in `systemctl` (installed with StubProgram by
# zvtest::SystemctlStub; bash, after the record of its arguments).
#
# Its state lives in files beside it, in the stand-in folder:
#   .systemctl.units    unit file names, one a line ("zvPlayer.service")
#   .systemctl.active   active unit names, one a line ("zvPlayer")
#   .systemctl.enabled  enabled unit names, one a line
#   .systemctl.fail     verbs that fail (exit 1), one a line ("stop")
#   .systemctl.hang     verbs that never end, one a line
# list-unit-files prints the units like systemd does (header, lines, footer),
# filtered by any unit names given after the options; is-active and
# is-enabled answer from the files; start/restart make a unit active, stop
# makes it inactive, enable/disable switch it; daemon-reload does nothing.
dir="$(dirname "$0")"
units="$dir/.systemctl.units"; active="$dir/.systemctl.active"; enabled="$dir/.systemctl.enabled"
touch "$units" "$active" "$enabled"
verb="$1"; shift || true
if [ -f "$dir/.systemctl.hang" ] && grep -qxF -- "$verb" "$dir/.systemctl.hang"; then exec sleep 3600; fi
if [ -f "$dir/.systemctl.fail" ] && grep -qxF -- "$verb" "$dir/.systemctl.fail"; then exit 1; fi
unit="${1%.service}"
case "$verb" in
  list-unit-files)
    patterns=()
    for a in "$@"; do case "$a" in -*) ;; *) patterns+=("$a");; esac; done
    echo "UNIT FILE                              STATE           VENDOR PRESET"
    n=0
    while IFS= read -r u; do
      [ -n "$u" ] || continue
      if [ ${#patterns[@]} -gt 0 ]; then
        hit=0; for pt in "${patterns[@]}"; do [ "$pt" = "$u" ] && hit=1; done
        [ $hit = 1 ] || continue
      fi
      state=disabled; grep -qxF -- "${u%.service}" "$enabled" && state=enabled
      printf '%-38s %-15s %s\n' "$u" "$state" "enabled"; n=$((n+1))
    done < "$units"
    echo; echo "$n unit files listed."
    [ $n -gt 0 ] || exit 1 ;;
  is-active)
    if grep -qxF -- "$unit" "$active"; then echo active; exit 0; else echo inactive; exit 3; fi ;;
  is-enabled)
    if grep -qxF -- "$unit" "$enabled"; then echo enabled; exit 0; else echo disabled; exit 1; fi ;;
  start|restart)
    grep -qxF -- "$unit" "$active" || echo "$unit" >> "$active" ;;
  stop)
    grep -vxF -- "$unit" "$active" > "$active.new"; mv "$active.new" "$active" ;;
  enable)
    grep -qxF -- "$unit" "$enabled" || echo "$unit" >> "$enabled" ;;
  disable)
    grep -vxF -- "$unit" "$enabled" > "$enabled.new"; mv "$enabled.new" "$enabled" ;;
  daemon-reload) ;;
  *) exit 1 ;;
esac
exit 0
