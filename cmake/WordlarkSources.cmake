# Source discovery. Each subsystem folder under src/ contributes every .cpp/.h it holds to
# the core library, except:
#   - files named main.cpp (they belong to an executable),
#   - platform backends other than the chosen one and "fake" (always built),
#   - src/core and src/engine, which are libraries of their own (their CMakeLists.txt),
#   - src/views (the wordlark_ui library, src/views/CMakeLists.txt) and src/app apart from
#     its compiled-in configuration and the session-bus remote control, which wordlark-cli
#     uses too (the wordlark_app library, which loads the views).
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
    if(rel MATCHES "^(tools|core|engine|views)/")
      continue() # tools: executables; core, engine, views: targets of their own folders
    endif()
    if(rel MATCHES "^app/" AND NOT rel MATCHES "^app/(AppConfig|RemoteControl)\\.")
      continue()
    endif()
    list(APPEND _keep ${f})
  endforeach()
  set(${out_var} ${_keep} PARENT_SCOPE)
endfunction()

# The application library's sources: src/app without its configuration and entry point.
function(wordlark_app_sources out_var)
  file(GLOB _all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/app/*.cpp ${PROJECT_SOURCE_DIR}/src/app/*.h)
  list(FILTER _all EXCLUDE REGEX "/(main\\.cpp|AppConfig\\.(cpp|h)|RemoteControl\\.(cpp|h))$")
  set(${out_var} ${_all} PARENT_SCOPE)
endfunction()
