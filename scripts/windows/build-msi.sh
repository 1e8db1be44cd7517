#!/usr/bin/env bash
# Builds the Windows installer from the zip's program folder with wixl
# (Debian's wixl): the programs as the zip has them, without the writable
# folders user\ and temp\ (an installed copy keeps each user's own in
# %LOCALAPPDATA%\telvora\) and with the install marker that says so. The
# product itself is packaging/windows/Telvora.wxs; the program folder's files
# are listed here, one component a folder.
#   build-msi.sh ZIP ICON_DIR OUT.msi [VERSION]
# VERSION (MAJOR.MINOR.PATCH) defaults to the zip's own (telvora-VERSION-...).
set -euo pipefail
zip=$(realpath "$1")
icons=$(realpath "$2")
out=$(realpath -m "$3")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=${4:-$(basename "$zip" | sed -n 's/^telvora-\([0-9]*\.[0-9]*\.[0-9]*\)-windows-x64\.zip$/\1/p')}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "build-msi: no version MAJOR.MINOR.PATCH for $zip" >&2; exit 2; }
for icon in telvora ostrel; do
  [ -f "$icons/$icon.ico" ] || { echo "build-msi: $icons/$icon.ico is missing" >&2; exit 2; }
done
for tool in wixl:wixl msibuild:msitools msiinfo:msitools; do
  command -v "${tool%:*}" >/dev/null ||
    { echo "build-msi: ${tool%:*} is not installed (Debian package ${tool#*:})" >&2; exit 2; }
done

work=$(mktemp -d)
[ -n "${TELVORA_MSI_KEEP:-}" ] && echo "build-msi: working in $work"
trap '[ -n "${TELVORA_MSI_KEEP:-}" ] || rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/unpacked"
program=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ "$(wc -l <<<"$program")" -eq 1 ] || { echo "build-msi: $zip has not one folder at its top" >&2; exit 2; }
rm -rf "$program/user" "$program/temp"
cp "$root/packaging/windows/installed" "$program/installed"

# Ids and component GUIDs follow from a folder's or file's path alone, so
# that each build of the same tree lists the same components.
namespace=DBF0F6FB-194F-4007-9E27-2341DD88599A
hash() { printf '%s' "$namespace/$1" | sha1sum | cut -c1-32 | tr a-f A-F; }
guid() {
  local h
  h=$(hash "$1")
  # A name-based (version 5) GUID of the RFC 4122 variant.
  printf '%s-%s-5%s-%X%s-%s' "${h:0:8}" "${h:8:4}" "${h:13:3}" $(((0x${h:16:1} & 0x3) | 0x8)) \
    "${h:17:3}" "${h:20:12}"
}
xml() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g' <<<"$1"; }

components=()
# folder REL INDENT: the files of program/REL in one component keyed in
# HKCU, removed with the folder on uninstall, then its folders in turn.
folder() {
  local rel=$1 indent=$2 dir=$program${1:+/$1} id
  id=$(hash "dir:$rel")
  components+=("c$id")
  printf '%s<Component Id="c%s" Guid="%s">\n' "$indent" "$id" "$(guid "dir:$rel")"
  printf '%s  <RegistryValue Root="HKCU" Key="Software\\Telvora\\Installer" Name="c%s" Type="integer" Value="1" KeyPath="yes"/>\n' \
    "$indent" "$id"
  printf '%s  <RemoveFolder Id="r%s" On="uninstall"/>\n' "$indent" "$id"
  local name path
  while IFS= read -r -d '' path; do
    name=${path##*/}
    printf '%s  <File Id="f%s" Name="%s" Source="$(var.SourceDir)/%s"/>\n' "$indent" \
      "$(hash "file:$rel/$name")" "$(xml "$name")" "$(xml "${rel:+$rel/}$name")"
  done < <(find "$dir" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
  printf '%s</Component>\n' "$indent"
  while IFS= read -r -d '' path; do
    name=${path##*/}
    local sub=${rel:+$rel/}$name
    printf '%s<Directory Id="d%s" Name="%s">\n' "$indent" "$(hash "dir:$sub")" "$(xml "$name")"
    folder "$sub" "$indent  "
    printf '%s</Directory>\n' "$indent"
  done < <(find "$dir" -mindepth 1 -maxdepth 1 -type d -print0 | sort -z)
}

files=$work/Files.wxs
{
  printf '<?xml version="1.0" encoding="utf-8"?>\n'
  printf '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">\n  <Fragment>\n'
  printf '    <DirectoryRef Id="INSTALLDIR">\n'
  folder "" "      "
  printf '    </DirectoryRef>\n    <ComponentGroup Id="ProgramFiles">\n'
  for c in "${components[@]}"; do
    printf '      <ComponentRef Id="%s"/>\n' "$c"
  done
  printf '    </ComponentGroup>\n  </Fragment>\n</Wix>\n'
} >"$files"

mkdir -p "$(dirname "$out")" "$work/icons"
cp "$icons/telvora.ico" "$icons/ostrel.ico" "$work/icons/"
# wixl takes the files' paths relative to the folder of the source that
# names them, and none absolute. It keeps the database's strings in the code
# page that WINDOWS_LANGUAGE names (wixl 0.101 does not apply the product's
# Codepage, and any other code page loses the Chinese names or crashes), and
# records none: msibuild then records 936, so that every Windows reads the
# names as Chinese, whatever its own code page.
cp "$root/packaging/windows/Telvora.wxs" "$work/"
(cd "$work" && WINDOWS_LANGUAGE=zh_CN wixl -a x64 -D Version="$version" \
  -D SourceDir="${program#"$work"/}" -D IconDir=icons -o "$out" Telvora.wxs Files.wxs)
printf '\r\n\r\n936\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
(cd "$work" && WINDOWS_LANGUAGE=zh_CN msibuild "$out" -i _ForceCodepage.idt)
# Nor does it take the package's language from Languages: the summary is
# written again with the product's, 2052, everything else as it was.
summary=$(msiinfo suminfo "$out")
(cd "$work" && WINDOWS_LANGUAGE=zh_CN msibuild "$out" -s "$(sed -n 's/^Subject: //p' <<<"$summary")" \
  "$(sed -n 's/^Author: //p' <<<"$summary")" "x64;2052" \
  "$(sed -n 's/^Revision number (UUID): //p' <<<"$summary")")
[ "$(msiinfo suminfo "$out" | sed -n 's/^Template: //p')" = "x64;2052" ] ||
  { echo "build-msi: $out does not say it is in Chinese (2052)" >&2; exit 1; }
[ "$(msiinfo export "$out" _ForceCodepage | tr -d '\r' | sed -n 3p)" = "$(printf '936\t_ForceCodepage')" ] ||
  { echo "build-msi: $out does not record code page 936" >&2; exit 1; }
echo "build-msi: $(basename "$out"), version $version, $(stat -c %s "$out") bytes"
