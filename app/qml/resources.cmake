# The window's resources: the QML files, Qt's own configuration and the fonts.
# The fonts are copied at build time from Debian's Roboto and from the
# Montserrat that scripts/install-deps keeps in the cache; neither is committed.
set(zv_font_dir "${CMAKE_CURRENT_BINARY_DIR}/fonts")
set(zv_roboto_dir "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF" CACHE PATH "Folder of Debian's Roboto TTF files")
if(DEFINED ENV{ZV_FONT_CACHE})
  set(zv_font_cache_default "$ENV{ZV_FONT_CACHE}")
else()
  set(zv_font_cache_default "${PROJECT_SOURCE_DIR}/.cache/fonts")
endif()
set(zv_font_cache "${zv_font_cache_default}" CACHE PATH "Folder holding Montserrat-Medium.ttf")

set(zv_font_entries "")
foreach(style Light Medium Regular Bold Italic)
  set(src "${zv_roboto_dir}/Roboto-${style}.ttf")
  if(EXISTS "${src}")
    configure_file("${src}" "${zv_font_dir}/Roboto-${style}.ttf" COPYONLY)
    string(APPEND zv_font_entries "    <file alias=\"Roboto-${style}.ttf\">fonts/Roboto-${style}.ttf</file>\n")
  else()
    message(WARNING "Roboto-${style}.ttf not found in ${zv_roboto_dir}: the window uses a fallback font")
  endif()
endforeach()
if(EXISTS "${zv_font_cache}/Montserrat-Medium.ttf")
  configure_file("${zv_font_cache}/Montserrat-Medium.ttf" "${zv_font_dir}/Montserrat-Medium.ttf" COPYONLY)
  string(APPEND zv_font_entries "    <file alias=\"Montserrat-Medium.ttf\">fonts/Montserrat-Medium.ttf</file>\n")
else()
  message(WARNING "Montserrat-Medium.ttf not found in ${zv_font_cache} (run scripts/install-deps)")
endif()
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/fonts.qrc.in"
  "<RCC>\n  <qresource prefix=\"/fonts\">\n${zv_font_entries}  </qresource>\n</RCC>\n")
configure_file("${CMAKE_CURRENT_BINARY_DIR}/fonts.qrc.in" "${CMAKE_CURRENT_BINARY_DIR}/fonts.qrc" COPYONLY)

list(APPEND zv_app_resources "${CMAKE_CURRENT_BINARY_DIR}/fonts.qrc")

# The same resources for the tests that load the window: an object library,
# so that every program linking it carries them (a static library's resource
# initialiser would be dropped by the linker).
add_library(zv_app_qmlresources OBJECT ${zv_app_resources})
target_link_libraries(zv_app_qmlresources PRIVATE Qt5::Core)
