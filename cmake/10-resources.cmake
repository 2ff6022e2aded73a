# Copies resources/ beside the executable. file(COPY) skips files that have not
# changed, so running it on every build is cheap.
add_custom_target(marvolin_resources ALL
  COMMAND "${CMAKE_COMMAND}"
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/resources
    -DTARGET_DIR=${MARVOLIN_RESOURCES_DIR}
    -P "${CMAKE_SOURCE_DIR}/cmake/scripts/copy-resources.cmake"
  COMMENT "Copying resources"
  VERBATIM)
