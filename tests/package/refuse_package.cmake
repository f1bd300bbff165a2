# The package is made only of a build that can install: download addresses and an https
# release page. A table of configurations through package.cmake, then the build's own
# vorrin_package target. A refusal leaves no zip at the package path, not even an older one.
#   -DSOURCE=<repository> -DBUILD=<build folder> -DOUT=<scratch folder> -DPYTHON=<python3>
#   "-DBUILD_HOSTS=<the build's python host>" "-DBUILD_PAGE=<the build's release page>"
cmake_minimum_required(VERSION 3.25)
set(no_addresses "no download addresses")
set(no_page "no release page")
set(not_https "VORRIN_RELEASE_PAGE must be an https:// address")
set(page https://releases.example/vorrin)
# name | python host | package host | release page | what is missing, "+" between ("-": nothing)
set(rows
  "nothing||||addresses+page"
  "hosts_only|py.example|pkg.example||page"
  "page_only|||${page}|addresses"
  "one_host|py.example||${page}|addresses"
  "bare_host|py.example|pkg.example|releases.example/vorrin|https"
  "plain_http|py.example|pkg.example|http://releases.example/vorrin|https"
  "a_program|py.example|pkg.example|file:///C:/Windows/System32/calc.exe|https"
  "everything|py.example|pkg.example|${page}|-")
file(REMOVE_RECURSE ${OUT})
foreach(row ${rows})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 python_host)
  list(GET row 2 package_host)
  list(GET row 3 page_value)
  list(GET row 4 missing)
  string(REPLACE "addresses" "${no_addresses}" missing "${missing}")
  string(REPLACE "page" "${no_page}" missing "${missing}")
  string(REPLACE "https" "${not_https}" missing "${missing}")
  string(REPLACE "+" ";" missing "${missing}")
  set(zip ${OUT}/${name}.zip)
  # The zip of an earlier run, which a refused run must not leave behind for this build's.
  file(WRITE ${zip} "an older package")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1767225600
    ${CMAKE_COMMAND} -DBUILD=${BUILD} -DSTAGING=${OUT}/${name} -DZIP=${zip} -DSOURCE=${SOURCE}
    -DPYTHON=${PYTHON} "-DPYTHON_HOST=${python_host}" "-DPACKAGE_HOST=${package_host}"
    "-DRELEASE_PAGE=${page_value}" -P ${SOURCE}/cmake/package.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  if(missing STREQUAL "-")
    if(NOT status EQUAL 0 OR NOT EXISTS ${zip})
      message(FATAL_ERROR "${name}: a complete build was not packed (${status}): ${said}")
    endif()
    continue()
  endif()
  if(status EQUAL 0)
    message(FATAL_ERROR "${name}: packed a build that has ${missing}")
  endif()
  if(EXISTS ${zip})
    message(FATAL_ERROR "${name}: the refusal left the older zip at ${zip}")
  endif()
  if(missing STREQUAL not_https)
    if(NOT said MATCHES "Not packing .*${not_https} .*not '${page_value}'")
      message(FATAL_ERROR "${name}: the refusal does not name the setting and its value: ${said}")
    endif()
    continue()
  endif()
  foreach(phrase ${no_addresses} ${no_page})
    string(FIND "${said}" "${phrase}" at)
    if(phrase IN_LIST missing AND at EQUAL -1)
      message(FATAL_ERROR "${name}: the refusal does not say \"${phrase}\": ${said}")
    elseif(NOT phrase IN_LIST missing AND NOT at EQUAL -1)
      message(FATAL_ERROR "${name}: the refusal says \"${phrase}\" wrongly: ${said}")
    endif()
  endforeach()
  if(NOT said MATCHES "Not packing .*could not install the game")
    message(FATAL_ERROR "${name}: the refusal does not say why: ${said}")
  endif()
endforeach()

# The target itself hands package.cmake the build's own configuration.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target vorrin_package
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if("${BUILD_HOSTS}" STREQUAL "" OR "${BUILD_PAGE}" STREQUAL "")
  if(status EQUAL 0 OR NOT "${out}${err}" MATCHES "Not packing")
    message(FATAL_ERROR "vorrin_package packed a build without download addresses or release page (${status})")
  endif()
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "vorrin_package failed on a complete build (${status}): ${out}${err}")
endif()

# The configure itself stops on a release page that is no https address, naming the setting.
foreach(bad "example.org/vorrin" "file:///C:/Windows/System32/calc.exe")
  string(MD5 dir "${bad}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${OUT}/configure-${dir} -G Ninja
    "-DVORRIN_RELEASE_PAGE=${bad}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  string(FIND "${said}" "VORRIN_RELEASE_PAGE must be an https:// address (https://host/path), not '${bad}'" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "a configure with the release page '${bad}' went on (${status}): ${said}")
  endif()
  file(REMOVE_RECURSE ${OUT}/configure-${dir})
endforeach()
