# Writes the licence notices of the shared libraries a program ships with: the Debian copyright
# file of every package that holds one of the given libraries or a library they need.
#   cmake -DLIBRARY_LIST=<file of library paths, one a line> -DOUTPUT=<text file> -P LegalNotice.cmake
cmake_minimum_required(VERSION 3.18)
file(STRINGS "${LIBRARY_LIST}" libraries)
file(GET_RUNTIME_DEPENDENCIES
  LIBRARIES ${libraries}
  RESOLVED_DEPENDENCIES_VAR needed
  UNRESOLVED_DEPENDENCIES_VAR unresolved)

# dpkg knows each library by its real name under /lib or /usr/lib (one tree here): ask by its
# multiarch folder and file name.
set(patterns "")
foreach(library IN LISTS libraries needed)
  get_filename_component(real "${library}" REALPATH)
  get_filename_component(name "${real}" NAME)
  get_filename_component(folder "${real}" DIRECTORY)
  get_filename_component(folder "${folder}" NAME)
  list(APPEND patterns "*/${folder}/${name}")
endforeach()
list(REMOVE_DUPLICATES patterns)
execute_process(COMMAND dpkg-query -S ${patterns}
  OUTPUT_VARIABLE owners ERROR_QUIET RESULT_VARIABLE status)

set(packages "")
string(REPLACE "\n" ";" lines "${owners}")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^/]*:" owner "${line}")
  string(REPLACE ", " ";" owner "${owner}")
  foreach(package IN LISTS owner)
    string(REGEX REPLACE ":.*" "" package "${package}")
    if(package)
      list(APPEND packages "${package}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

set(text "VEXO Vistel uses the following libraries. Their licence notices follow, as the Debian packages that hold them state them.\n")
# Packages built from one source share one notice: it is written once, under all their names.
set(digests "")
foreach(package IN LISTS packages)
  if(EXISTS "/usr/share/doc/${package}/copyright")
    file(SHA256 "/usr/share/doc/${package}/copyright" digest)
    list(APPEND digests "${digest}")
    list(APPEND "names_${digest}" "${package}")
  endif()
endforeach()
set(written "")
foreach(package IN LISTS packages)
  if(NOT EXISTS "/usr/share/doc/${package}/copyright")
    continue()
  endif()
  file(SHA256 "/usr/share/doc/${package}/copyright" digest)
  if(digest IN_LIST written)
    continue()
  endif()
  list(APPEND written "${digest}")
  file(READ "/usr/share/doc/${package}/copyright" notice)
  string(REPLACE ";" ", " names "${names_${digest}}")
  string(APPEND text "\n==============================================================================\n${names}\n==============================================================================\n\n${notice}")
endforeach()
if(NOT packages)
  string(APPEND text "\nThe package database could not be read when this program was built.\n")
endif()
file(WRITE "${OUTPUT}" "${text}")
