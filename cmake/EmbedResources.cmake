# Compiles the bitmaps and binary data named in the module's .rc script into the
# Linux build, as the resource compiler does for the Windows DLL. Only lines of
# the form  <id> BITMAP "<file>"  and  <id> BINDATA "<file>"  are taken; the
# files are relative to the script's folder.

set(EMBED_RESOURCES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_resources_script.cmake)

function(read_rc_resources rc_file out_ids out_types out_files)
  set(ids "")
  set(types "")
  set(files "")
  if(EXISTS ${rc_file})
    get_filename_component(rc_dir ${rc_file} DIRECTORY)
    file(STRINGS ${rc_file} lines REGEX "^[0-9]+[ \t]+(BITMAP|BINDATA)[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^([0-9]+)[ \t]+(BITMAP|BINDATA)[ \t]+\"([^\"]+)\"" _ "${line}")
      list(APPEND ids ${CMAKE_MATCH_1})
      list(APPEND types ${CMAKE_MATCH_2})
      string(REPLACE "\\\\" "/" path "${CMAKE_MATCH_3}")
      list(APPEND files ${rc_dir}/${path})
    endforeach()
  endif()
  set(${out_ids} "${ids}" PARENT_SCOPE)
  set(${out_types} "${types}" PARENT_SCOPE)
  set(${out_files} "${files}" PARENT_SCOPE)
endfunction()

function(embed_resources rc_file output)
  read_rc_resources(${rc_file} ids types files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rc_file})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DRC_FILE=${rc_file} -DOUTPUT=${output}
            -P ${EMBED_RESOURCES_SCRIPT}
    DEPENDS ${rc_file} ${files} ${EMBED_RESOURCES_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Embedding module resources"
    VERBATIM)
endfunction()
