# No path of the builder in anything compiled: the source, build and dependency folders are
# mapped away in file names (__FILE__, assertion texts) and debug information, so that two
# builders with their folders and caches anywhere make the same programs. For every C and C++
# compile of the project; SDL's build in scripts/setup-deps maps its own folders the same way.
# The most particular folder last: the compiler takes the last map that matches.
file(REAL_PATH "${VORRIN_DEPS}" vorrin_deps_real)
set(vorrin_prefix_maps
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/="
  "-ffile-prefix-map=${VORRIN_DEPS}/=deps/"
  "-ffile-prefix-map=${vorrin_deps_real}/=deps/"
  "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
list(REMOVE_DUPLICATES vorrin_prefix_maps)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${vorrin_prefix_maps}>")
