# Source discovery. Each subsystem folder under src/ contributes every .cpp/.h it holds to
# the core library, except:
#   - files named main.cpp (they belong to an executable),
#   - platform backends other than the chosen one and "fake" (always built),
#   - anything under src/views/qml (QML, handled by the QML module),
#   - src/core and src/engine, which are libraries of their own (their CMakeLists.txt).
function(wordlark_core_sources out_var)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  set(_keep)
  foreach(f IN LISTS _all)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${f})
    get_filename_component(name ${f} NAME)
    if(name STREQUAL "main.cpp")
      continue()
    endif()
    if(rel MATCHES "^platform/([a-z0-9]+)/")
      set(backend ${CMAKE_MATCH_1})
      if(NOT backend STREQUAL "fake" AND NOT backend STREQUAL WORDLARK_PLATFORM)
        continue()
      endif()
    endif()
    if(rel MATCHES "^(tools|core|engine)/")
      continue() # tools: executables; core, engine: targets of their own folders
    endif()
    list(APPEND _keep ${f})
  endforeach()
  set(${out_var} ${_keep} PARENT_SCOPE)
endfunction()
