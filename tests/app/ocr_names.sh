#!/usr/bin/env bash
# Cut-safe names in installed faces still read as the names: each name is
# exported as the command line writes it, its rail erased on the raster, and
# read back by tesseract; the same name set plainly in the same face, size
# and resolution is read back too, and again with a rail drawn under it and
# erased (erasing alone may spoil no more than 2 % of the readings). At
# least 95 % of the names whose plain setting reads exactly must read
# exactly welded. The images of every name
# that fails stay in OUT_DIR. NAMES_FILE (one name a line) replaces the
# names below.
#   ocr_names.sh KERFLINE_BINARY WELD_IMAGES OUT_DIR [NAMES_FILE]
set -euo pipefail

bin=$1
images=$2
out=$3
for tool in tesseract rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
tesseract --list-langs 2>/dev/null | grep -qx eng || { echo "SKIP: tesseract's English missing"; exit 77; }

faces=("DejaVu Sans" "DejaVu Serif" "Liberation Sans" "Liberation Serif" "Liberation Mono")
sizes=(60 150)
# Stems side by side (ll, il, li, rn, mm, nn), round and diagonal letters,
# capitals leaning over or under their neighbour, descenders across the rail.
names=(William Liam Bernard Jill Bill Emma Ruth Olivia Amir Nina Otto Wendy Kim Lily Milo
       Camille Tommy Quinn Xavier Yvonne Phillip Hannah Zoe Greg Fiona Iris Avery Vivian)
if [ -n "${4:-}" ]; then
  mapfile -t names < <(grep -v '^[[:space:]]*$' "$4")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/runtime"
# One thread a tesseract: the machines running the tests are small.
export OMP_THREAD_LIMIT=1

: >"$work/list"
for face in "${faces[@]}"; do
  for pt in "${sizes[@]}"; do
    # A resolution where the letters are about 70 pixels high, the height
    # tesseract reads best, for both renderings alike.
    dpi=$((7200 / pt))
    dir="$work/${face// /}-$pt"
    mkdir -p "$dir"
    rc=0
    "$bin" --export "$dir/{name}.svg" --font "$face" --size "$pt" "${names[@]}" 2>"$dir/stderr" || rc=$?
    # 5: a name has a character the face lacks and is not drawn (said on
    # standard error); 6: written, but a pattern fails the cut check. What
    # the drawn names read is asked here either way.
    if [ "$rc" != 0 ] && [ "$rc" != 5 ] && [ "$rc" != 6 ]; then
      echo "FAIL: the export in $face at $pt pt ended with $rc: $(cat "$dir/stderr")"
      exit 1
    fi
    drawn=()
    for n in "${names[@]}"; do
      if [ -f "$dir/$n.svg" ]; then
        drawn+=("$n")
      else
        echo "not drawn in $face at $pt pt, left out: $n"
      fi
    done
    printf '%s\n' "${drawn[@]}" >"$dir/drawn"
    for n in "${drawn[@]}"; do
      rsvg-convert -d "$dpi" -p "$dpi" -b white -o "$dir/$n-svg.png" "$dir/$n.svg"
    done
    "$images" ocr "$face" "$pt" "$dpi" "$dir" "${drawn[@]}"
    for n in "${drawn[@]}"; do
      printf '%s\n' "$dir/$n-plain.png" "$dir/$n-railed.png" "$dir/$n-welded.png" >>"$work/list"
    done
  done
done

# One tesseract over every image; its pages are parted by form feeds.
tesseract "$work/list" "$work/read" --psm 7 -l eng 2>"$work/tesseract.log" ||
  { echo "FAIL: tesseract: $(tail -n 3 "$work/tesseract.log")"; exit 1; }
mapfile -t reads < <(awk 'BEGIN { RS = "\f" } { gsub(/^[ \t\n]+|[ \t\n]+$/, ""); gsub(/\n/, " "); print }' \
                     "$work/read.txt")

i=0
total=0
plain_ok=0
railed_ok=0
welded_ok=0
echo "plain: the name set plainly; railed: the same with a rail drawn and erased; welded: the"
echo "pattern, its rail erased. Each as tesseract reads it."
printf '%-16s %4s  %-9s %-11s %-11s %s\n' face pt name plain railed welded
for face in "${faces[@]}"; do
  for pt in "${sizes[@]}"; do
    dir="$work/${face// /}-$pt"
    face_plain=0
    face_welded=0
    mapfile -t drawn <"$dir/drawn"
    for n in "${drawn[@]}"; do
      plain=${reads[i]:-}
      railed=${reads[i + 1]:-}
      welded=${reads[i + 2]:-}
      i=$((i + 3))
      total=$((total + 1))
      mark=
      if [ "$plain" = "$n" ]; then
        plain_ok=$((plain_ok + 1))
        face_plain=$((face_plain + 1))
        [ "$railed" = "$n" ] && railed_ok=$((railed_ok + 1))
        if [ "$welded" = "$n" ]; then
          welded_ok=$((welded_ok + 1))
          face_welded=$((face_welded + 1))
        else
          mark="  <- misread"
          keep="$out/${face// /}-$pt-$n"
          cp "$dir/$n.svg" "$keep.svg"
          cp "$dir/$n-svg.png" "$keep-welded.png"
          cp "$dir/$n-welded.png" "$keep-welded-rail-erased.png"
          cp "$dir/$n-plain.png" "$keep-plain.png"
          cp "$dir/$n-railed.png" "$keep-plain-rail-erased.png"
        fi
      fi
      printf '%-16s %4s  %-9s %-11s %-11s %s%s\n' "$face" "$pt" "$n" "${plain:-(nothing)}" \
        "${railed:-(nothing)}" "${welded:-(nothing)}" "$mark"
    done
    echo "  $face at $pt pt: $face_welded of the $face_plain names read plainly read welded" \
      "($((face_plain ? face_welded * 100 / face_plain : 0)) %)"
  done
done

echo "plain renderings read exactly: $plain_ok of $total"
echo "of those, read exactly with a rail drawn and erased: $railed_ok"
echo "of those, welded names read exactly: $welded_ok ($((plain_ok ? welded_ok * 100 / plain_ok : 0)) %)"
# When plain settings read badly, or read badly once a rail is drawn under
# them and erased, these images and not the weld are at fault.
if [ $((plain_ok * 4)) -lt $((total * 3)) ]; then
  echo "FAIL: fewer than 75 % of the plain renderings read exactly: the images do not suit the reader"
  exit 1
fi
if [ $((railed_ok * 100)) -lt $((plain_ok * 98)) ]; then
  echo "FAIL: erasing a rail alone spoils more than 2 % of the readings"
  exit 1
fi
if [ $((welded_ok * 100)) -lt $((plain_ok * 95)) ]; then
  echo "FAIL: under 95 % of the welded names read as their plain setting does; images in $out"
  exit 1
fi
echo "ok: at least 95 % of the welded names read exactly"
