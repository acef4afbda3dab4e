# The setting a delivery engineer renders with when the stereo fold-down must pass QC: the
# preset "Broadcast Safe" (Compatibility "Exact") with full-range mains (LFE mode "Parallel
# Send"), so the ITU fold-down is the master itself. The main job and the example QC pages
# use it; the manual's "Quality control" explains it.
delivery_preset="Broadcast Safe"
delivery_lfe_mode="Parallel Send"
delivery_setting=(--preset "$delivery_preset" --set "lfeMode=$delivery_lfe_mode")
