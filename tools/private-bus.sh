# Sourced by the test sessions: a private D-Bus bus that can start only the services given to
# it, never one installed on the machine (a notification daemon there would take the name a
# fake of ours claims).

# Writes a bus configuration to <file>: listening in <folder>, starting only what the service
# files in <services> name (an empty folder: nothing).
private_bus_config() {  # <file> <folder> <services>
  cat >"$1" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$2</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$3</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}

# Lets the bus whose services are in <services> start <program> for <name>, when that program
# is installed.
private_bus_service() {  # <services> <name> <program> [args...]
  local folder=$1 name=$2
  shift 2
  [ -x "$1" ] || return 0
  printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$name" "$*" >"$folder/$name.service"
}
