#!/bin/sh
# Each executable named carries no symbol of the CPU engine (uc_*) or of
# libseccomp (seccomp_*) and needs neither library at run time.
status=0
for exe in "$@"; do
  symbols=$(nm "$exe" | grep -E ' (uc|seccomp)_[A-Za-z0-9_]*$')
  needed=$(readelf -d "$exe" | grep -E 'NEEDED.*lib(unicorn|seccomp)')
  if [ -n "$symbols$needed" ]; then
    echo "$exe:"
    echo "$symbols$needed" | head -5
    status=1
  fi
done
exit $status
