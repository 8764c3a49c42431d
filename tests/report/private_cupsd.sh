# A private CUPS server for the printing tests, run from a folder of its
# own on a free port of 127.0.0.1, with a backend that keeps what each job
# delivers. Source this file, then:
#
#   pc_require        exits 77 (skipped) unless run as root (cupsd drops to
#                     user lp for backends) with the CUPS tools installed
#                     (Debian packages cups-daemon and cups-client)
#   pc_start DIR      makes the server's folder in the empty folder DIR and
#                     starts cupsd; the callers of this shell then see only
#                     this server (CUPS_SERVER) and no lpoptions of the
#                     caller's (HOME is DIR/home). Returns 1, with the
#                     server's log on standard error, when it did not start.
#   pc_stop           ends cupsd
#
# A queue made with -v lodewisecapture:FOLDER keeps every job's data in
# FOLDER/job-N and its options in FOLDER/job-N.options; FOLDER?nopaper
# runs out of paper at the first job. DIR/out and DIR/pdf are such folders.

pc_require() {
  if [ "$(id -u)" -ne 0 ]; then echo "SKIP: cupsd needs root" >&2; exit 77; fi
  for tool in cupsd lpadmin lpstat cupsenable cupsdisable cupsreject cupsaccept; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
      echo "SKIP: $tool is not installed" >&2; exit 77
    fi
  done
  export PATH="$PATH:/usr/sbin"
}

cupsd_pid=""

pc_stop() {
  if [ -n "$cupsd_pid" ] && kill -0 "$cupsd_pid" 2>/dev/null; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  cupsd_pid=""
}

pc_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}


# Writes the configuration for a port and starts cupsd in the foreground,
# in the background of this shell.
pc_launch() {
  local dir="$1" port="$2"
  cat >"$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
ServerBin $dir/bin
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool/tmp
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice No
User lp
Group lp
SystemGroup root
EOF
  cat >"$dir/conf/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
  cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" &
  cupsd_pid=$!
  # Ready when it answers; given up when it has ended (a port taken meanwhile).
  local deadline=$((SECONDS + 15))
  until CUPS_SERVER="127.0.0.1:$port" lpstat -r >/dev/null 2>&1; do
    if ! kill -0 "$cupsd_pid" 2>/dev/null; then wait "$cupsd_pid" 2>/dev/null || true; cupsd_pid=""; return 1; fi
    if [ $SECONDS -ge $deadline ]; then pc_stop; return 1; fi
    sleep 0.1
  done
  # Still running: the answer was its own, not another server's on that port.
  kill -0 "$cupsd_pid" 2>/dev/null || { cupsd_pid=""; return 1; }
}

pc_start() {
  local dir="$1" port attempt
  chmod 755 "$dir"
  mkdir -p "$dir"/{conf,spool/tmp,cache,state,log,out,pdf,home,bin/backend}
  for part in cgi-bin daemon filter monitor notifier; do
    if [ -d "/usr/lib/cups/$part" ]; then ln -s "/usr/lib/cups/$part" "$dir/bin/$part"; fi
  done
  cat >"$dir/bin/backend/lodewisecapture" <<'BACKEND'
#!/bin/sh
# Without arguments: describe the device. For a job: keep its data, and its
# options (job-N.options), in the folder the device URI names
# (lodewisecapture:/folder).
if [ $# -eq 0 ]; then
  echo 'direct lodewisecapture "Unknown" "lodewise test capture"'
  exit 0
fi
folder="${DEVICE_URI#lodewisecapture:}"
# A device URI ending in "?nopaper" runs out of paper at the first job.
case "$folder" in
  *'?nopaper')
    echo "STATE: +media-empty-error" >&2
    echo "ERROR: out of paper" >&2
    exit 4 ;;
esac
printf '%s\n' "$5" >"$folder/job-$1.options"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >"$folder/job-$1.part"
mv "$folder/job-$1.part" "$folder/job-$1"
exit 0
BACKEND
  chmod 755 "$dir/bin/backend/lodewisecapture"
  chown -R lp:lp "$dir"/{spool,cache,state,log,out,pdf}

  for attempt in 1 2 3; do
    port="$(pc_free_port)"
    if pc_launch "$dir" "$port"; then
      export CUPS_SERVER="127.0.0.1:$port"
      export HOME="$dir/home"
      unset PRINTER LPDEST
      return 0
    fi
  done
  cat "$dir/log/error_log" >&2 2>/dev/null || true
  return 1
}
