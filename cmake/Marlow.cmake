# marlow_library(NAME SOURCES... [LIBS ...]): one static library per folder.
# Its include path is a folder of the build tree that holds links to its own headers only,
# under the path the #include lines name ("platform/Paths.h"), so a library sees its own
# headers and those of the libraries it links: an include that runs up the layering fails.
function(marlow_library name)
  cmake_parse_arguments(ML "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ML_SOURCES})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${include_root})
  file(MAKE_DIRECTORY ${include_root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(header_name ${header} NAME)
    file(CREATE_LINK ${header} ${include_root}/${folder}/${header_name} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${include_root})
  target_link_libraries(${name} PUBLIC ${ML_LIBS})
endfunction()

# marlow_test(NAME SOURCES... LIBS ... LABELS ... [ENV ...] [LOCK ...] [WRAP command...])
# Every test gets the built resources and a quiet OpenAL backend; GUI tests run offscreen.
# WRAP runs the program under another command (for example a private session bus).
function(marlow_test name)
  cmake_parse_arguments(MT "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;LOCK;WRAP" ${ARGN})
  add_executable(${name} ${MT_SOURCES})
  target_link_libraries(${name} PRIVATE ${MT_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(${name} marlow_resources)
  add_test(NAME ${name} COMMAND ${MT_WRAP} $<TARGET_FILE:${name}>)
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
