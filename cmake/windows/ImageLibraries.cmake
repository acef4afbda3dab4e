# The image libraries Debian's framework draws with, for the Windows build: libpng and
# libjpeg-turbo built from Debian's sources by tools/windows/build-image-libraries.sh into
# HALVANE_IMAGE_LIBRARIES_PREFIX, zlib from the MinGW packages. All static.
set(HALVANE_IMAGE_LIBRARIES_PREFIX "" CACHE PATH "Where build-image-libraries.sh installed libpng and libjpeg")
foreach(library png16 jpeg)
  if(NOT EXISTS "${HALVANE_IMAGE_LIBRARIES_PREFIX}/lib/lib${library}.a")
    message(FATAL_ERROR "lib${library}.a is not in HALVANE_IMAGE_LIBRARIES_PREFIX (${HALVANE_IMAGE_LIBRARIES_PREFIX}): "
      "run tools/windows/build-image-libraries.sh, or build with tools/build-windows.sh")
  endif()
endforeach()
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

add_library(halvane_windows_image_libraries INTERFACE)
target_include_directories(halvane_windows_image_libraries SYSTEM INTERFACE "${HALVANE_IMAGE_LIBRARIES_PREFIX}/include")
target_link_libraries(halvane_windows_image_libraries INTERFACE
  "${HALVANE_IMAGE_LIBRARIES_PREFIX}/lib/libpng16.a"
  "${HALVANE_IMAGE_LIBRARIES_PREFIX}/lib/libjpeg.a"
  ZLIB::ZLIB)

# The framework's JPEG loader and the library must see the same `boolean` (the library was
# built with this header too); only the graphics module's source includes libjpeg. Called at
# the end of the top-level list, after the module sources got their compile options.
function(halvane_windows_jpeg_loader_fix)
  get_target_property(modules_dir juce_core INTERFACE_INCLUDE_DIRECTORIES)
  set_property(SOURCE "${modules_dir}/juce_graphics/juce_graphics.cpp"
    DIRECTORY ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/plugin-info
    APPEND PROPERTY COMPILE_OPTIONS -include "${CMAKE_SOURCE_DIR}/cmake/windows/JpegBoolean.h")
endfunction()
