# The icon collection: the SVG documents of Font Awesome Free's "brands",
# "solid" and "regular" icons, compiled into marvolin_core as the Qt resources
# ":/icons/<style>/<name>.svg". Each icon is a resource of its own, so that the
# program reads only the few it draws, and nothing of the others.
set(MARVOLIN_ICON_SVGS "${MARVOLIN_WEB_MODULES}/@fortawesome/fontawesome-free/svgs")
set(MARVOLIN_ICON_FILES "")
foreach(style brands solid regular)
  file(GLOB style_icons CONFIGURE_DEPENDS "${MARVOLIN_ICON_SVGS}/${style}/*.svg")
  if(NOT style_icons)
    message(FATAL_ERROR "The icon package has no ${style} icons in ${MARVOLIN_ICON_SVGS}.")
  endif()
  list(APPEND MARVOLIN_ICON_FILES ${style_icons})
endforeach()
qt_add_resources(marvolin_core marvolin_icons
  PREFIX "/icons"
  BASE "${MARVOLIN_ICON_SVGS}"
  FILES ${MARVOLIN_ICON_FILES})
