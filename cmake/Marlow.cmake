# marlow_library(NAME SOURCES... [LIBS ...]): one static library per folder.
function(marlow_library name)
  cmake_parse_arguments(ML "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ML_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ML_LIBS})
endfunction()

# marlow_test(NAME SOURCES... LIBS ... LABELS ... [ENV ...] [LOCK ...])
# Every test gets the built resources and a quiet OpenAL backend; GUI tests run offscreen.
function(marlow_test name)
  cmake_parse_arguments(MT "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;LOCK" ${ARGN})
  add_executable(${name} ${MT_SOURCES})
  target_link_libraries(${name} PRIVATE ${MT_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(${name} marlow_resources)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT MT_TIMEOUT)
    set(MT_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${MT_LABELS}"
    TIMEOUT ${MT_TIMEOUT}
    ENVIRONMENT "MARLOW_RESOURCES=${MARLOW_RESOURCE_DIR};QT_QPA_PLATFORM=offscreen;ALSOFT_DRIVERS=null;QTWEBENGINE_DISABLE_SANDBOX=1;${MT_ENV}")
  if(MT_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${MT_LOCK}")
  endif()
endfunction()
