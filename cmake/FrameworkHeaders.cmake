# Almost every file of ours includes the framework's plug-in headers, which take the compiler
# longer to read than the rest of the file takes to compile. Targets with many such files read
# them once, from a precompiled header (the framework's own module sources never see it: each
# of them checks that its header has not been included before it).
function(halvane_precompile_framework_headers target)
  target_precompile_headers(${target} PRIVATE <juce_audio_processors/juce_audio_processors.h> ${ARGN})
endfunction()
