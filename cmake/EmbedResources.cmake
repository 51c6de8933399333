# Compiles the bitmaps and binary data named in the module's .rc script into the
# Linux build, as the resource compiler does for the Windows DLL. Only lines of
# the form  <id> BITMAP "<file>"  and  <id> BINDATA "<file>"  are taken; the
# files are relative to the script's folder. An id is a number or a name that
# a header the script includes defines as one (#define NAME NUMBER); such a
# header is found beside the script or from the folder above it (the tree's
# root).

set(EMBED_RESOURCES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_resources_script.cmake)

# The headers the script includes that exist in the tree.
function(read_rc_headers rc_file out_headers)
  set(headers "")
  if(EXISTS ${rc_file})
    get_filename_component(rc_dir ${rc_file} DIRECTORY)
    file(STRINGS ${rc_file} lines REGEX "^#include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
      foreach(folder ${rc_dir} ${rc_dir}/..)
        if(EXISTS ${folder}/${CMAKE_MATCH_1})
          get_filename_component(header ${folder}/${CMAKE_MATCH_1} ABSOLUTE)
          list(APPEND headers ${header})
          break()
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out_headers} "${headers}" PARENT_SCOPE)
endfunction()

function(read_rc_resources rc_file out_ids out_types out_files)
  set(ids "")
  set(types "")
  set(files "")
  if(EXISTS ${rc_file})
    get_filename_component(rc_dir ${rc_file} DIRECTORY)
    read_rc_headers(${rc_file} headers)
    set(defines "")
    foreach(header IN LISTS headers)
      file(STRINGS ${header} header_lines REGEX "^#define[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]+[0-9]+")
      list(APPEND defines ${header_lines})
    endforeach()
    file(STRINGS ${rc_file} lines REGEX "^[A-Za-z0-9_]+[ \t]+(BITMAP|BINDATA)[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+(BITMAP|BINDATA)[ \t]+\"([^\"]+)\"" _ "${line}")
      set(id ${CMAKE_MATCH_1})
      set(type ${CMAKE_MATCH_2})
      string(REPLACE "\\\\" "/" path "${CMAKE_MATCH_3}")
      if(NOT id MATCHES "^[0-9]+$")
        set(name ${id})
        set(id "")
        foreach(define IN LISTS defines)
          if(define MATCHES "^#define[ \t]+${name}[ \t]+([0-9]+)")
            set(id ${CMAKE_MATCH_1})
          endif()
        endforeach()
        if(id STREQUAL "")
          message(FATAL_ERROR "${rc_file}: the resource id ${name} is defined in no header it includes")
        endif()
      endif()
      list(APPEND ids ${id})
      list(APPEND types ${type})
      list(APPEND files ${rc_dir}/${path})
    endforeach()
  endif()
  set(${out_ids} "${ids}" PARENT_SCOPE)
  set(${out_types} "${types}" PARENT_SCOPE)
  set(${out_files} "${files}" PARENT_SCOPE)
endfunction()

function(embed_resources rc_file output)
  read_rc_resources(${rc_file} ids types files)
  read_rc_headers(${rc_file} headers)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rc_file} ${headers})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DRC_FILE=${rc_file} -DOUTPUT=${output}
            -P ${EMBED_RESOURCES_SCRIPT}
    DEPENDS ${rc_file} ${headers} ${files} ${EMBED_RESOURCES_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Embedding module resources"
    VERBATIM)
endfunction()
