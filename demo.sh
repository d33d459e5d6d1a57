#!/usr/bin/env bash
# Installs what is missing of the build and demo packages (no test
# packages), builds a release build of `script` and runs the example scripts
# examples/demo.script and examples/enterprises.script in a fresh folder,
# then shows what the scripts wrote there; then runs examples/report.script,
# which fills a formatted workbook, and prints its cells as openpyxl reads
# them. Last comes the main job, examples/main_job.script: the enterprises'
# figures from a database made from examples/main_job.sql, read through
# ODBC and joined with the enterprise table into a report workbook.
# It also builds the front-ends picker and quickrun and leaves a folder to
# start them in, build/frontends-demo (see the README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh" demo
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_TESTS=OFF >/dev/null
cmake --build "$build" --target script picker quickrun -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/*.script "$root"/examples/*.dbf "$work/"
cd "$work"

# The arguments after the script name become Param "2", "3", ...: an
# integer, a boolean word, a quoted text and a text in Cyrillic. Standard
# output carries code page 866 with CR LF line ends, as the front-ends read
# it; it is shown here in UTF-8.
echo "== script demo.script 12 yes \"'quoted text'\" Привет"
"$build/programs/script/script" demo.script 12 yes "'quoted text'" Привет </dev/null |
    iconv -f CP866 -t UTF-8 | tr -d '\r'

# The bundled enterprise table (texts in code page 866): listed, a record
# appended, a column summed through a view, a copy of the larger
# enterprises written; both tables shown through shapelib's dbfdump.
echo "== script enterprises.script"
"$build/programs/script/script" enterprises.script </dev/null | iconv -f CP866 -t UTF-8 | tr -d '\r'
for t in enterprises large; do
    echo "== dbfdump $t.dbf"
    dbfdump "$t.dbf" | iconv -f CP866 -t UTF-8
done

show() {
    # The files are code page 1251 with CR LF line ends.
    echo "== $1"
    iconv -f CP1251 -t UTF-8 "$1" | tr -d '\r'
    echo
}
traces=0
for f in *; do
    case "$f" in
        *.script | *.dbf) ;;
        resultTestRunVar*.log) traces=$((traces + 1)) ;;
        *) show "$f" ;;
    esac
done
echo "== resultTestRunVar*.log: the trace of every executed instruction, in $traces files"

# The report example fills and formats a workbook; openpyxl, a program of
# its own, reads it back cell by cell.
echo "== script report.script"
"$build/programs/script/script" report.script </dev/null | iconv -f CP866 -t UTF-8 | tr -d '\r'
echo "== report.xlsx as openpyxl reads it"
/usr/bin/python3 "$root/examples/show_workbook.py" report.xlsx

# The main job: the database is made here from the bundled SQL text with
# sqlite3, UTF-8 as every SQLite database keeps its texts; the script
# reaches it through the SQLite ODBC driver by driver and file name, so no
# data source is set up, gets its texts in code page 1251, joins the
# enterprises' figures for the reporting period with the enterprise table
# and writes a formatted report workbook.
echo "== sqlite3 main_job.db < main_job.sql"
sqlite3 main_job.db <"$root/examples/main_job.sql"
echo "== script main_job.script"
"$build/programs/script/script" main_job.script </dev/null | iconv -f CP866 -t UTF-8 | tr -d '\r'
echo "== main_job.xlsx as openpyxl reads it"
/usr/bin/python3 "$root/examples/show_workbook.py" main_job.xlsx

# A working folder for the front-ends: the enterprise directory SPRPR.dbf
# (examples/make_directory.script), setting.ini naming it, the script
# folder and the result folder, and the example scripts with what the main
# job reads. `script` is looked for beside the front-end and then in the
# working folder, so a link to it stands there.
front="$build/../frontends-demo"
rm -rf "$front"
mkdir -p "$front/scripts" "$front/results"
front="$(cd "$front" && pwd)"
cp "$root/examples/picker_list.script" "$root/examples/quickrun_chosen.script" \
   "$root/examples/main_job.script" "$front/scripts/"
cp "$root/examples/enterprises.dbf" main_job.db "$front/"
ln -s "$build/programs/script/script" "$front/script"
printf '[Def]\r\nSPRPR=SPRPR\r\nScript=scripts\r\nResult=results\r\n' >"$front/setting.ini"
(cd "$front" && ./script "$root/examples/make_directory.script" </dev/null >/dev/null && rm -f resultTestRunVar*.log)
echo "== the front-ends' folder $front:"
(cd "$front" && ls -R . | sed 's/^/   /')
echo "   start them there: cd $front && $build/frontends/picker/picker"
echo "                     cd $front && $build/frontends/quickrun/quickrun"
