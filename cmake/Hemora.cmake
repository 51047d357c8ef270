# One helper per kind of target. Folders are layered; a library may only link
# folders below it (see HEMORA_LAYER), so no dependency loop can form.
set(HEMORA_LAYER_platform 0)
set(HEMORA_LAYER_core 1)
set(HEMORA_LAYER_data 2)
set(HEMORA_LAYER_reports 3)
set(HEMORA_LAYER_controls 4)
set(HEMORA_LAYER_instruments 5)
set(HEMORA_LAYER_patients 6)
set(HEMORA_LAYER_serology 7)
set(HEMORA_LAYER_units 8)
set(HEMORA_LAYER_hospital 9)
set(HEMORA_LAYER_archive 10)
set(HEMORA_LAYER_app 11)

function(hemora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# hemora_library(<folder> [DEPS <folders...>] [LIBS <extra link libs...>])
# Every .cpp of src/<folder> goes into the static library hemora_<folder>.
function(hemora_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
                                           ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(dep ${ARG_DEPS})
    if(NOT ${HEMORA_LAYER_${dep}} LESS ${HEMORA_LAYER_${folder}})
      message(FATAL_ERROR "hemora_${folder} may not depend on the same or a later folder: ${dep}")
    endif()
  endforeach()
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.h$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A folder without code yet still passes its dependencies on.
    add_library(hemora_${folder} INTERFACE)
    foreach(dep ${ARG_DEPS})
      target_link_libraries(hemora_${folder} INTERFACE hemora_${dep})
    endforeach()
    return()
  endif()
  add_library(hemora_${folder} STATIC ${srcs})
  target_include_directories(hemora_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(hemora_${folder} PUBLIC Qt6::Core Qt6::Sql Qt6::Widgets Qt6::PrintSupport
                        Qt6::Core5Compat Qt6::Xml ${ARG_LIBS})
  foreach(dep ${ARG_DEPS})
    target_link_libraries(hemora_${folder} PUBLIC hemora_${dep})
  endforeach()
  if(NOT folder STREQUAL "platform")
    target_precompile_headers(hemora_${folder} REUSE_FROM hemora_platform)
  else()
    target_precompile_headers(hemora_${folder} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch.h)
  endif()
  if(HEMORA_UNITY)
    set_target_properties(hemora_${folder} PROPERTIES UNITY_BUILD ON)
  endif()
  hemora_warnings(hemora_${folder})
endfunction()

# hemora_test(<folder> LIBS <hemora folders...>): all tests/<folder>/*.cpp in one binary.
function(hemora_test folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${folder} ${srcs})
  target_link_libraries(test_${folder} PRIVATE hemora_testsupport GTest::gtest Qt6::Test)
  foreach(lib ${ARG_LIBS})
    target_link_libraries(test_${folder} PRIVATE hemora_${lib})
  endforeach()
  target_precompile_headers(test_${folder} REUSE_FROM hemora_testsupport)
  # The shipped templates, for tests that print through them.
  target_compile_definitions(test_${folder} PRIVATE HEMORA_TEMPLATE_DIR="${PROJECT_SOURCE_DIR}/templates")
  hemora_warnings(test_${folder})
  # Each case is its own CTest test: -R picks one, a crash ends only its case, -j spreads them.
  gtest_discover_tests(test_${folder}
    TEST_PREFIX "${folder}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # One value per property: a list here would reach the tests as a second property name. The
    # timeout leaves room for the server tests under a fully loaded machine (-j of every core).
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "HEMORA_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}"
               TIMEOUT 600)
endfunction()
