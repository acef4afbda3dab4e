# The zip for Windows users: the VST3 bundle, the licences and the manual, in one folder
# named like the zip. Built by the target halvane_windows_zip (tools/build-windows.sh).
get_target_property(HALVANE_VST3_BUNDLE HalvaneUpmix_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set(HALVANE_WINDOWS_ZIP_NAME brellwick-halvane-upmix-${PROJECT_VERSION}-windows-x64)
set(HALVANE_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${HALVANE_WINDOWS_ZIP_NAME}.zip)
file(GLOB HALVANE_FONT_LICENCES ${CMAKE_SOURCE_DIR}/resources/OFL-*.txt)
set(staging ${CMAKE_BINARY_DIR}/zip/${HALVANE_WINDOWS_ZIP_NAME})
add_custom_command(OUTPUT ${HALVANE_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${HALVANE_VST3_BUNDLE}" "${staging}/${HALVANE_PRODUCT_NAME}.vst3"
  # The module ships stripped, as the Linux package does.
  COMMAND ${CMAKE_STRIP} --strip-unneeded "${staging}/${HALVANE_PRODUCT_NAME}.vst3/Contents/x86_64-win/${HALVANE_PRODUCT_NAME}.vst3"
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${HALVANE_FONT_LICENCES} ${CMAKE_SOURCE_DIR}/docs/manual.md ${staging}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${HALVANE_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip ${CMAKE_COMMAND} -E tar cf ${HALVANE_WINDOWS_ZIP} --format=zip ${HALVANE_WINDOWS_ZIP_NAME}
  DEPENDS HalvaneUpmix_VST3 ${CMAKE_SOURCE_DIR}/LICENSE ${HALVANE_FONT_LICENCES} ${CMAKE_SOURCE_DIR}/docs/manual.md
  VERBATIM)
add_custom_target(halvane_windows_zip ALL DEPENDS ${HALVANE_WINDOWS_ZIP})
