# kvx_module(<target> [QT] [PROGRAM <name>] [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# One target per folder: every *.cpp of the folder except *_test.cpp and main.cpp
# makes the library <target>; the folder's *_test.cpp files make <target>_tests,
# registered with ctest; a main.cpp makes the program <name> on top of the library.
# QT turns on moc/rcc and gives the tests a QApplication (offscreen).
function(kvx_module target)
  cmake_parse_arguments(M "QT" "PROGRAM" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_test.h)
  if(tests)
    list(REMOVE_ITEM srcs ${tests})
  endif()
  list(REMOVE_ITEM srcs ${dir}/main.cpp)

  set(cpp_srcs ${srcs})
  list(FILTER cpp_srcs INCLUDE REGEX "\\.cpp$")
  if(cpp_srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS} Threads::Threads)
    if(M_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
  else()
    # A folder whose code has not landed yet (or is header-only) still gives a
    # target others can link against.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS} Threads::Threads)
  endif()

  if(M_PROGRAM AND EXISTS ${dir}/main.cpp)
    add_executable(${target}_program ${dir}/main.cpp)
    set_target_properties(${target}_program PROPERTIES OUTPUT_NAME "${M_PROGRAM}"
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    if(M_QT)
      set_target_properties(${target}_program PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
    target_link_libraries(${target}_program PRIVATE ${target})
  endif()

  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gmock)
    if(M_QT)
      set_target_properties(${target}_tests PROPERTIES AUTOMOC ON)
      target_link_libraries(${target}_tests PRIVATE kvx_qt_test_main Qt6::Test)
    else()
      target_link_libraries(${target}_tests PRIVATE GTest::gtest_main)
    endif()
    # Screenshots go under the build folder, also when a test program is run
    # by hand without KVX_TEST_OUTPUT.
    target_compile_definitions(${target}_tests PRIVATE KVX_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output")
    add_test(NAME ${target} COMMAND ${target}_tests)
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KVX_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output"
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # The screenshot tests once more on each screen size a user has: they
    # skip themselves on the offscreen default screen.
    if(M_QT)
      foreach(size 1366x768 1920x1080)
        add_test(NAME ${target}_screen_${size} COMMAND ${target}_tests --gtest_filter=*AtScreenSize*)
        set_tests_properties(${target}_screen_${size} PROPERTIES
          ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${KVX_SCREENS_DIR}/${size}.json;KVX_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output"
          WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      endforeach()
    endif()
  endif()
endfunction()

# Offscreen screens of the sizes the windows are checked at.
set(KVX_SCREENS_DIR ${PROJECT_BINARY_DIR}/screens)
foreach(size 1366x768 1920x1080)
  string(REPLACE "x" ";" wh ${size})
  list(GET wh 0 w)
  list(GET wh 1 h)
  file(WRITE ${KVX_SCREENS_DIR}/${size}.json
    "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": true, \"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": ${w}, \"height\": ${h}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
endforeach()

# gtest main that owns a QApplication, for tests of widgets.
add_library(kvx_qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/qt_test_main.cpp)
target_link_libraries(kvx_qt_test_main PUBLIC Qt6::Widgets GTest::gtest)
