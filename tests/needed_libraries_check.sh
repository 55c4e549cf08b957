#!/bin/sh
# The executable that every command starts loads no shared library beyond
# those named after it: each one more is the dynamic loader's work at every
# start (a TLS library pulled in by an HTTP server, the shared C++ runtime).
exe=$1
shift
status=0
for lib in $(readelf -d "$exe" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p'); do
  case " $* " in
    *" $lib "*) ;;
    *) echo "$exe needs $lib"; status=1 ;;
  esac
done
exit $status
