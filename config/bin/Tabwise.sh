#!/bin/bash
# Tabwise.sh: creates a database table from a column file.
#
#   Tabwise.sh --command create_table --databasepath <dir/> --database <file>
#              --table <table> --config <column file>
#
# The column file holds "name = value" lines ('#' starts a comment). The lines
# DatabaseName and TableName (any case) describe the database; every other
# line is one column, in file order: its name, and as its value the SQLite
# column type (INTEGER, TEXT, REAL, NUMERIC, BLOB or nothing). A table that
# exists already keeps its rows. No column is made a primary key: the
# collector finds the newest row by its rowid.
#
# When GATEWAY_ROOT names a directory, absolute paths are taken below it (as
# every program of the gateway does), unless they already lie there.
#
# Exit status: 0 when the table exists afterwards, 1 on a usage or
# configuration error, 2 when sqlite3 fails.
set -u

usage() {
  echo "usage: $0 --command create_table --databasepath DIR --database FILE --table TABLE --config FILE" >&2
  exit 1
}

command=""
dbpath=""
database=""
table=""
config=""
while [ $# -gt 0 ]; do
  case "$1" in
    --command) command="${2-}"; shift 2 || usage ;;
    --databasepath) dbpath="${2-}"; shift 2 || usage ;;
    --database) database="${2-}"; shift 2 || usage ;;
    --table) table="${2-}"; shift 2 || usage ;;
    --config) config="${2-}"; shift 2 || usage ;;
    *) echo "Tabwise: unknown argument '$1'" >&2; usage ;;
  esac
done

[ "$command" = "create_table" ] || { echo "Tabwise: unsupported command '$command'" >&2; exit 1; }
[ -n "$dbpath" ] && [ -n "$database" ] && [ -n "$table" ] && [ -n "$config" ] || usage

# Only plain names reach the SQL text.
is_identifier() {
  [[ "$1" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]
}

# A board path below GATEWAY_ROOT, into REPLY.
root_path() {
  local p="$1"
  local root="${GATEWAY_ROOT-}"
  root="${root%/}"
  if [ -n "$root" ] && [ "${p:0:1}" = "/" ] && [ "$p" != "$root" ] && [ "${p#"$root"/}" = "$p" ]; then
    p="$root$p"
  fi
  REPLY="$p"
}

is_identifier "$table" || { echo "Tabwise: '$table' is not a plain table name" >&2; exit 1; }
case "$database" in
  */* | . | ..) echo "Tabwise: '$database' is not a file name" >&2; exit 1 ;;
esac

root_path "$dbpath"; dbdir="$REPLY"
root_path "$config"; config_file="$REPLY"
[ -r "$config_file" ] || { echo "Tabwise: cannot read column file '$config_file'" >&2; exit 1; }

columns=""
while IFS= read -r line || [ -n "$line" ]; do
  line="${line%%#*}"
  line="${line%$'\r'}"
  [[ "$line" == *=* ]] || continue
  name="${line%%=*}"
  value="${line#*=}"
  # Blanks around the name and the value do not count.
  name="${name#"${name%%[![:space:]]*}"}"
  name="${name%"${name##*[![:space:]]}"}"
  value="${value#"${value%%[![:space:]]*}"}"
  value="${value%"${value##*[![:space:]]}"}"
  [ "$name" = "DatabaseName" ] && continue
  [ "${name,,}" = "tablename" ] && continue
  is_identifier "$name" || { echo "Tabwise: '$name' is not a plain column name" >&2; exit 1; }
  type="${value^^}"
  case "$type" in
    "" | INTEGER | TEXT | REAL | NUMERIC | BLOB) ;;
    *) echo "Tabwise: column '$name' has an unknown type '$value'" >&2; exit 1 ;;
  esac
  columns="${columns:+$columns, }\"$name\"${type:+ $type}"
done < "$config_file"

[ -n "$columns" ] || { echo "Tabwise: no columns in '$config_file'" >&2; exit 1; }

mkdir -p -- "$dbdir" || exit 2
dbfile="${dbdir%/}/$database"
case "$dbfile" in -*) dbfile="./$dbfile" ;; esac
sqlite3 -batch "$dbfile" "CREATE TABLE IF NOT EXISTS \"$table\" ($columns);" || exit 2
exit 0
