# Runs the layering check on a small project of its own: two platform folders beneath a driver
# folder and a machine folder, with the lower platform folder joined to the others as CASE says.
# Fails when the check's verdict differs from the one expected of that case.
#   cmake -DCASE=<case> -DTARGETS_MODULE=<TavrelTargets.cmake> -DWORK=<folder> -P layering_check.cmake
cmake_policy(VERSION 3.25)

# case|line added to platform/low|pattern of the expected failure, empty when it must pass
set(cases
    "below||"
    "links_driver|target_link_libraries(low INTERFACE driver)|platform/low library low links driver"
    "links_machine|target_link_libraries(low INTERFACE pc)|platform/low library low links pc"
    "through_platform|target_link_libraries(low INTERFACE driver)|platform/high library high links driver"
    "includes_driver|target_include_directories(low INTERFACE \${CMAKE_SOURCE_DIR}/drivers/driver)|platform/low library low includes .*/drivers/driver"
    "nested_folder|add_subdirectory(part)|platform/low/part library part links driver")

foreach(row IN LISTS cases)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    if(name STREQUAL CASE)
        list(GET fields 1 line)
        list(GET fields 2 expected)
    endif()
endforeach()
if(NOT DEFINED line)
    message(FATAL_ERROR "unknown case ${CASE}")
endif()

set(project ${WORK}/${CASE})
file(REMOVE_RECURSE ${project})
file(WRITE ${project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(layering LANGUAGES NONE)
include(${TARGETS_MODULE})
add_subdirectory(platform/low)
add_subdirectory(platform/high)
add_subdirectory(drivers/driver)
add_subdirectory(machines/pc)
tavrel_require_platform_below_product()
")
file(WRITE ${project}/platform/low/CMakeLists.txt "add_library(low INTERFACE)\n${line}\n")
file(WRITE ${project}/platform/low/part/CMakeLists.txt
     "add_library(part INTERFACE)\ntarget_link_libraries(part INTERFACE driver)\n")
file(WRITE ${project}/platform/high/CMakeLists.txt
     "add_library(high INTERFACE)\ntarget_link_libraries(high INTERFACE low)\n")
file(WRITE ${project}/drivers/driver/CMakeLists.txt
     "add_library(driver INTERFACE)\ntarget_link_libraries(driver INTERFACE high)\n")
file(WRITE ${project}/machines/pc/CMakeLists.txt
     "add_library(pc INTERFACE)\ntarget_link_libraries(pc INTERFACE driver)\n")

execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(expected STREQUAL "")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the check refused a project whose platform folders link only "
                            "downward:\n${output}")
    endif()
elseif(result EQUAL 0)
    message(FATAL_ERROR "the check let a platform folder reach above it (${line})")
endif()
# CMake wraps its messages; the verdict is read with the line breaks taken out.
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
if(expected AND NOT flat MATCHES "${expected}")
    message(FATAL_ERROR "the check failed without naming \"${expected}\":\n${output}")
endif()
