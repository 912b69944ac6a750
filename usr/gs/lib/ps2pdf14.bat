# The PostScript-to-PDF converter of the agent's Ghostscript folder, read by
# the host's shell: options (-s and -d, "#" standing for "=", or @file
# argument files), then the PostScript input and the PDF output. The host's
# Ghostscript does the work; every argument reaches it as it came, none is
# parsed again by a shell.
if [ "$#" -lt 2 ]; then
    echo "usage: ps2pdf14.bat [options] input.ps output.pdf" >&2
    exit 1
fi
count=$#
index=0
for argument do
    index=$((index + 1))
    [ "$index" -eq 1 ] && set --
    if [ "$index" -eq $((count - 1)) ]; then
        input=$argument
    elif [ "$index" -eq "$count" ]; then
        output=$argument
    else
        case $argument in
        -[sd]*\#*) argument="${argument%%#*}=${argument#*#}" ;;
        esac
        set -- "$@" "$argument"
    fi
done
# TMPDIR holds the temporary folder's Windows name; the working directory is
# the same folder in the host's form. Nothing here starts a process of its
# own: on a busy server each one would delay every conversion.
TMPDIR=$PWD
export TMPDIR
# Ghostscript would read a "%" of the output name as a page number field.
rest=$output
output=
while :; do
    case $rest in
    *%*)
        output="$output${rest%%%*}%%"
        rest=${rest#*%}
        ;;
    *)
        output="$output$rest"
        break
        ;;
    esac
done
exec gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 "$@" \
    "-sOutputFile=$output" -f "$input"
