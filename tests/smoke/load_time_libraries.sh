#!/usr/bin/env bash
# The program's own process maps neither the web engine, nor libsoup, nor
# libcurl and its TLS stack, nor the sound libraries before the first sound:
# none of them may come back as a load-time dependency, directly (NEEDED) or
# through another library (the loader's whole list).
set -euo pipefail
exe=$1
forbidden='libwebkit2gtk|libjavascriptcoregtk|libsoup|libcurl|libssl|libcrypto|libgnutls|libpulse|libasound'
needed=$(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "no NEEDED entries read from $exe" >&2; exit 1; }
loaded=$(ldd "$exe" | awk '{print $1}')
status=0
for name in $(printf '%s\n' $needed $loaded | sort -u); do
  if [[ $name =~ $forbidden ]]; then
    echo "load-time dependency that must be loaded lazily or not at all: $name" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "no engine, HTTP, TLS or sound library at load time ($(echo "$needed" | wc -l) NEEDED)"
exit $status
