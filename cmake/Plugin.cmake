# The plug-in (VST3 and LV2) on Debian's JUCE. Its shared-code target HalvaneUpmix is what
# the tests, the benchmarks and the offline renderer link, so all of them run the same code.
find_package(JUCE CONFIG REQUIRED)
if(WIN32)
  # The plug-in reads no audio files: on Windows the framework is built without the FLAC and
  # Ogg Vorbis codecs, and links only the image libraries it draws with.
  include(${CMAKE_CURRENT_LIST_DIR}/windows/ImageLibraries.cmake)
  set(HALVANE_SYSTEM_LIBRARIES halvane_windows_image_libraries)
else()
  find_package(PkgConfig REQUIRED)
  # Debian's JUCE uses the system codecs but its CMake package does not link them.
  pkg_check_modules(HALVANE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
  set(HALVANE_SYSTEM_LIBRARIES PkgConfig::HALVANE_CODECS)
endif()

# Hosts on macOS load Audio Units and VST3; Linux hosts VST3 and LV2, as do the Windows
# builds of LV2 hosts, though Windows hosts mostly load VST3.
if(APPLE)
  set(HALVANE_PLUGIN_FORMATS AU VST3)
else()
  set(HALVANE_PLUGIN_FORMATS VST3 LV2)
endif()

juce_add_plugin(HalvaneUpmix
  PRODUCT_NAME "${HALVANE_PRODUCT_NAME}"
  COMPANY_NAME "BRELLWICK"
  VERSION ${PROJECT_VERSION}
  PLUGIN_MANUFACTURER_CODE Brwk
  PLUGIN_CODE Hvxq
  FORMATS ${HALVANE_PLUGIN_FORMATS}
  VST3_CATEGORIES Fx
  IS_SYNTH FALSE
  NEEDS_MIDI_INPUT FALSE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  COPY_PLUGIN_AFTER_BUILD FALSE
  LV2URI "${HALVANE_LV2_URI}")

file(GLOB HALVANE_PLUGIN_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/processor/*.cpp
  ${CMAKE_SOURCE_DIR}/editor/*.cpp
  ${CMAKE_SOURCE_DIR}/brui/*.cpp)
target_sources(HalvaneUpmix PRIVATE ${HALVANE_PLUGIN_SOURCES})
halvane_precompile_framework_headers(HalvaneUpmix)
target_include_directories(HalvaneUpmix PUBLIC ${CMAKE_SOURCE_DIR})

file(GLOB HALVANE_FONT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.ttf)
juce_add_binary_data(HalvaneFonts NAMESPACE HalvaneFontData SOURCES ${HALVANE_FONT_FILES})
set_target_properties(HalvaneFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(HalvaneUpmix PRIVATE HalvaneFonts)

target_compile_definitions(HalvaneUpmix PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JucePlugin_LV2URI="${HALVANE_LV2_URI}")
if(WIN32)
  target_compile_definitions(HalvaneUpmix PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
endif()

target_link_libraries(HalvaneUpmix
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_formats
    juce::juce_cryptography
  PUBLIC
    halvane_engine
    ${HALVANE_SYSTEM_LIBRARIES}
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
set_target_properties(HalvaneUpmix PROPERTIES POSITION_INDEPENDENT_CODE ON)
