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

# tavrel_add_catalogue(TOOL PO_FILE)
# Compiles a console tool's Russian message catalogue at build time into
# locale/ru/LC_MESSAGES/TOOL.mo beside the tool's executable, where its catalogue lookup finds it.
function(tavrel_add_catalogue tool po)
    find_program(MSGFMT msgfmt REQUIRED)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/locale/ru/LC_MESSAGES)
    set(mo ${dir}/${tool}.mo)
    add_custom_command(OUTPUT ${mo}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${MSGFMT} --check -o ${mo} ${CMAKE_CURRENT_SOURCE_DIR}/${po}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${po}
        COMMENT "Compiling the ${tool} catalogue")
    add_custom_target(${tool}_catalogue ALL DEPENDS ${mo})
endfunction()

# The folders of the layers above the platform stand-ins: the product (drivers/, tools/, gui/) and
# the machines that load the drivers (machines/).
set(TAVREL_ABOVE_PLATFORM "drivers|tools|gui|machines")

# Every folder of the build under dir, dir itself included.
function(tavrel_build_folders dir out)
    set(folders ${dir})
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        tavrel_build_folders(${child} below)
        list(APPEND folders ${below})
    endforeach()
    set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Fails the configuration when a target of a folder under platform/ reaches, through its link
# libraries, a target of a layer above it, or names a folder of such a layer as an include
# directory: the platforms must not know what runs on them or loads it.
function(tavrel_require_platform_below_product)
    set(above "^${CMAKE_SOURCE_DIR}/(${TAVREL_ABOVE_PLATFORM})(/|$)")
    tavrel_build_folders(${CMAKE_SOURCE_DIR} folders)
    list(FILTER folders INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/platform/")
    foreach(dir IN LISTS folders)
        file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            tavrel_require_target_below(${folder} ${target} "${above}")
        endforeach()
    endforeach()
endfunction()

# Walks the link libraries of target and of every target they reach; reports the first that
# belongs to a layer above the platforms.
function(tavrel_require_target_below folder target above)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
        if(NOT TARGET ${current} OR current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(dir ${current} SOURCE_DIR)
        if(dir MATCHES "${above}")
            message(SEND_ERROR "${folder} library ${target} links ${current} of a layer above it")
            return()
        endif()
        get_target_property(type ${current} TYPE)
        set(properties INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND properties INCLUDE_DIRECTORIES LINK_LIBRARIES)
        endif()
        foreach(property IN LISTS properties)
            get_target_property(values ${current} ${property})
            if(NOT values)
                continue()
            endif()
            if(property MATCHES "INCLUDE_DIRECTORIES")
                foreach(include IN LISTS values)
                    string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" include "${include}")
                    if(include MATCHES "${above}")
                        message(SEND_ERROR
                            "${folder} library ${target} includes ${include} of a layer above it")
                        return()
                    endif()
                endforeach()
            else()
                list(APPEND pending ${values})
            endif()
        endforeach()
    endwhile()
endfunction()
