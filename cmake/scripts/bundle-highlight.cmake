# Writes highlight.js followed by every language grammar (in name order) and
# then EXTRA into one script. Each grammar registers itself with the hljs
# defined before it.
file(GLOB languages "${LANGUAGES_DIR}/*.min.js")
list(SORT languages)
file(READ "${CORE}" bundle)
foreach(language IN LISTS languages)
  file(READ "${language}" grammar)
  string(APPEND bundle "\n;${grammar}")
endforeach()
file(READ "${EXTRA}" extra)
string(APPEND bundle "\n;${extra}")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${OUTPUT}.part" "${bundle}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
