# Installation where Linux hosts look for plug-ins, and the Debian package made from it.
#   cmake --install build --prefix /usr     (or: cd build && cpack -G DEB)
# Plug-in bundles go to lib/vst3 and lib/lv2 (no multiarch directory: hosts search
# /usr/lib/vst3 and /usr/lib/lv2), the renderer to bin, its manual page to man1, and the
# licences and the engineer's manual to share/doc/PACKAGE.
include(GNUInstallDirs)

# Installing and packing take what the build made; they do not first build every test and
# benchmark of the tree (tools/make-package.sh builds just what the package holds).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(HALVANE_PACKAGE_NAME brellwick-halvane-upmix)

# The format targets' bundle folders, as the framework lays them out for the build type.
get_target_property(HALVANE_VST3_BUNDLE HalvaneUpmix_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(HALVANE_LV2_BUNDLE HalvaneUpmix_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

install(DIRECTORY "${HALVANE_VST3_BUNDLE}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${HALVANE_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# The bundles' binaries are installed as files, not as targets, so a stripping install
# (cmake --install --strip, or cpack) strips them here.
get_filename_component(HALVANE_VST3_BUNDLE_NAME "${HALVANE_VST3_BUNDLE}" NAME)
get_filename_component(HALVANE_LV2_BUNDLE_NAME "${HALVANE_LV2_BUNDLE}" NAME)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE bundle_binaries
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/${HALVANE_VST3_BUNDLE_NAME}/*.so\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/lv2/${HALVANE_LV2_BUNDLE_NAME}/*.so\")
    foreach(binary IN LISTS bundle_binaries)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(TARGETS halvane-upmix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET halvane-upmix-man)
  get_target_property(HALVANE_MAN_PAGE halvane-upmix-man HALVANE_MAN_PAGE)
  install(FILES "${HALVANE_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

file(GLOB HALVANE_FONT_LICENCES ${CMAKE_SOURCE_DIR}/resources/OFL-*.txt)
install(FILES
    ${CMAKE_SOURCE_DIR}/LICENSE
    ${HALVANE_FONT_LICENCES}
    ${CMAKE_SOURCE_DIR}/docs/manual.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${HALVANE_PACKAGE_NAME})

# Debian package. The version is the project's; the run-time dependencies are worked out by
# dpkg-shlibdeps from the installed binaries, not listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${HALVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "BRELLWICK")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stereo to 7.1.4 immersive upmix plug-in (VST3, LV2) and offline renderer")
# One paragraph: separate arguments would be joined with semicolons.
set(CPACK_PACKAGE_DESCRIPTION "${HALVANE_PRODUCT_NAME} turns a stereo or mono programme into a \
twelve-channel 7.1.4 bed plus direct, ambience and LFE stems, with zero latency and built-in \
quality control (ITU fold-down match, downmix error, mono compatibility, unity of bed plus \
stems). This package holds the VST3 and LV2 plug-ins and halvane-upmix, which renders files \
offline with the plug-in's own processor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "BRELLWICK <support@brellwick.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${HALVANE_LV2_URI}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
