# Helpers that every folder uses to declare its libraries, tests and fuzz targets.

set(TAVREL_PRODUCT_WARNINGS -Wall -Wextra -Werror)

# Product code is built with warnings as errors.
function(tavrel_product_warnings target)
    target_compile_options(${target} PRIVATE ${TAVREL_PRODUCT_WARNINGS})
endfunction()

# tavrel_add_gtest(NAME SOURCES src... LIBS lib...)
# One GoogleTest executable, run by CTest as one test.
function(tavrel_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# tavrel_add_fuzz(NAME SOURCES src... LIBS lib...)
# NAME starts with fuzz_: scripts/fuzz.sh runs every such executable of the fuzz build.
function(tavrel_add_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt, so that a new test,
# fuzz or benchmark folder joins the build without an edit here.
function(tavrel_add_child_folders)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(list_file IN LISTS lists)
        get_filename_component(folder ${list_file} DIRECTORY)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# The build's programs folder: the programs of the simulated Windows PC, the batch files that run
# its console tools, and their translations, as an installer lays them out, and nothing else.
# Every process of the build sees it as the PC's C:\Program Files\Tavrel (platform/win32).
set(TAVREL_PROGRAMS_DIR ${CMAKE_BINARY_DIR}/programs)

# tavrel_programs_folder(TOOLS tool... WINDOWS program...)
# Builds the console tools and the GUI programs into the programs folder, with a batch file for
# each tool beside them; a GUI program is built after the tools it runs.
function(tavrel_programs_folder)
    cmake_parse_arguments(ARG "" "" "TOOLS;WINDOWS" ${ARGN})
    set_target_properties(${ARG_TOOLS} ${ARG_WINDOWS} PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY ${TAVREL_PROGRAMS_DIR})
    foreach(tool IN LISTS ARG_TOOLS)
        tavrel_write_batch_file(${TAVREL_PROGRAMS_DIR} ${tool})
    endforeach()
    foreach(window IN LISTS ARG_WINDOWS)
        add_dependencies(${window} ${ARG_TOOLS})
    endforeach()
endfunction()

# tavrel_add_catalogue(TOOL PO_FILE)
# Compiles a console tool's Russian message catalogue at build time into
# locale/ru/LC_MESSAGES/TOOL.mo of the programs folder, beside the tool, where its catalogue
# lookup finds it.
function(tavrel_add_catalogue tool po)
    find_program(MSGFMT msgfmt REQUIRED)
    set(dir ${TAVREL_PROGRAMS_DIR}/locale/ru/LC_MESSAGES)
    set(mo ${dir}/${tool}.mo)
    add_custom_command(OUTPUT ${mo}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${MSGFMT} --check -o ${mo} ${CMAKE_CURRENT_SOURCE_DIR}/${po}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${po}
        COMMENT "Compiling the ${tool} catalogue")
    add_custom_target(${tool}_catalogue ALL DEPENDS ${mo})
endfunction()
