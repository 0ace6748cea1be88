# Fails when a source file of the system's libraries includes a platform/ header.
# Run as: cmake -DKV_SOURCE_DIR=<tree> [-DKV_FOLDERS=a;b] -P check_includes.cmake
if(NOT KV_FOLDERS)
  set(KV_FOLDERS devices fiscal fiscaladmin)
endif()

set(offences "")
foreach(folder IN LISTS KV_FOLDERS)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${KV_SOURCE_DIR}/${folder}/*.h" "${KV_SOURCE_DIR}/${folder}/*.hpp"
       "${KV_SOURCE_DIR}/${folder}/*.inc" "${KV_SOURCE_DIR}/${folder}/*.cpp"
       "${KV_SOURCE_DIR}/${folder}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][ \t]*platform/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH where "${KV_SOURCE_DIR}" "${source}")
      string(STRIP "${line}" line)
      string(APPEND offences "  ${where}: ${line}\n")
    endforeach()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Only common/ may be included from ${KV_FOLDERS}:\n${offences}")
endif()
message(STATUS "No platform/ include in ${KV_FOLDERS}")
