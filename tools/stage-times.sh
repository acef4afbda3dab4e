# Sourced by the test scripts: stage_end NAME prints how long the stage that ends now took
# (since the script started or the previous stage ended) and, when HALVANE_STAGE_TIMES names a
# file, adds the line to it, so that the whole run can list every stage at its end.
stage_started=$(date +%s)
stage_end() {
  local now line
  now=$(date +%s)
  line=$(printf '%-20s %5d s' "$1" $((now - stage_started)))
  echo "stage: $line"
  if [ -n "${HALVANE_STAGE_TIMES:-}" ]; then echo "$line" >> "$HALVANE_STAGE_TIMES"; fi
  stage_started=$now
}
