#!/usr/bin/env bash
# Makes the example run's coastline basemap (examples/run/NZ_coastline.dig) from the GSHHG
# shorelines (low resolution) that Debian packages for GMT. GSHHG is by P. Wessel and
# W. H. F. Smith, distributed under the GNU Lesser General Public License (version 3 or
# later). The committed file was made with this script; run it again only to remake it.
set -euo pipefail
cd "$(dirname "$0")/.."
for p in gmt gmt-gshhg-low; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq gmt gmt-gshhg-low
    break
  fi
done
out=examples/run/NZ_coastline.dig
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Region of the example network; -M writes one segment per '>' header.
(cd "$tmp" && gmt coast -R165/180/-48/-33 -Dl -W -M) >"$tmp/coast.txt"
# One coordinate line per point (East longitude, latitude), each polyline ended by the
# end-of-segment line that .dig files use.
awk 'BEGIN { open = 0 }
     /^>/ { if (open) print "*** END OF SEGMENT ***"; open = 0; next }
     NF >= 2 { printf " %+.5E,%+.5E\r\n", $1, $2; open = 1 }
     END { if (open) print "*** END OF SEGMENT ***" }' "$tmp/coast.txt" |
  sed 's/^\*\*\* END OF SEGMENT \*\*\*$/*** END OF SEGMENT ***\r/' >"$out"
echo "wrote $out ($(wc -l <"$out") lines)"
