# Writes the scripts PARTS ("|"-separated paths) one after the other into
# OUTPUT. Each grammar registers itself with the hljs a part before it
# defined.
string(REPLACE "|" ";" parts "${PARTS}")
set(bundle "")
foreach(part IN LISTS parts)
  file(READ "${part}" text)
  string(APPEND bundle "${text}\n;")
endforeach()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${OUTPUT}.part" "${bundle}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
