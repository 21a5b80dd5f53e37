# How the Linux programs take their third-party libraries: linked shared, linked from a static
# archive, or loaded at their first use.

# verbaluce_soname(OUT LIBRARY): the name by which the system's loader finds the shared library
# LIBRARY (the file the linker would take), read from its dynamic section: for a program that
# loads the library at its first use instead of linking it.
function(verbaluce_soname out library)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT dump MATCHES "\n +SONAME +([^\n]+)\n")
    message(FATAL_ERROR "Cannot read the soname of ${library}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# verbaluce_static_or_shared(NAME CONDITION ARCHIVE SHARED [WITH_ARCHIVE...]): the interface
# library NAME, which links the static archive named ARCHIVE (libX.a), with WITH_ARCHIVE, into a
# program for which the generator expression CONDITION holds (it is evaluated for the program),
# and the library target SHARED into every other; SHARED into all where there is no such archive.
function(verbaluce_static_or_shared name condition archive shared)
  find_library(VERBALUCE_STATIC_${name} NAMES ${archive})
  add_library(${name} INTERFACE)
  if(VERBALUCE_STATIC_${name})
    target_link_libraries(${name} INTERFACE "$<IF:${condition},${VERBALUCE_STATIC_${name}};${ARGN},${shared}>")
  else()
    target_link_libraries(${name} INTERFACE ${shared})
  endif()
  set(${name}_STATIC "${VERBALUCE_STATIC_${name}}" PARENT_SCOPE)
endfunction()
