# Runs the layering check on a small tree of its own: a folder or two of every layer, linked
# downward as the layer table allows, with one line added as CASE says. Fails when the check's
# verdict differs from the one expected of that case.
#   cmake -DCASE=<case> -DLAYERING_MODULE=<TavrelLayering.cmake> -DWORK=<folder> -P layering_check.cmake
cmake_policy(VERSION 3.25)

# case|file the line is added to|line|pattern of the expected failure, empty when it must pass.
# A line added to a CMakeLists.txt links or includes; one added to a source is an #include.
set(cases
    "below|||"
    # platform/ reaches nothing above it.
    "links_driver|platform/low/CMakeLists.txt|target_link_libraries(low INTERFACE dlinux)|platform/low target low links dlinux of drivers/linux"
    "links_machine|platform/low/CMakeLists.txt|target_link_libraries(low INTERFACE pc)|platform/low target low links pc of machines/pc"
    "links_tool|platform/high/CMakeLists.txt|target_link_libraries(high INTERFACE tool)|platform/high target high links tool of tools/tool"
    "links_gui|platform/high/CMakeLists.txt|target_link_libraries(high INTERFACE prog)|platform/high target high links prog of gui/prog"
    "through_top_folder|platform/low/CMakeLists.txt|target_link_libraries(low INTERFACE top)|platform/low target low links dlinux of drivers/linux"
    "includes_driver|platform/low/CMakeLists.txt|target_include_directories(low INTERFACE \${CMAKE_SOURCE_DIR}/drivers/linux)|platform/low target low includes .*/drivers/linux, which"
    "nested_folder|platform/low/CMakeLists.txt|add_subdirectory(part)|platform/low/part target part links dlinux of drivers/linux, which platform/low"
    # drivers/ reach neither the machines, the tools nor the GUI programs.
    "driver_links_machine|drivers/linux/CMakeLists.txt|target_link_libraries(dlinux INTERFACE pc)|drivers/linux target dlinux links pc of machines/pc"
    "driver_links_tool|drivers/windows/CMakeLists.txt|target_link_libraries(dwindows INTERFACE tcommon)|drivers/windows target dwindows links tcommon of tools/common"
    "driver_links_gui|drivers/common/CMakeLists.txt|target_link_libraries(dcommon INTERFACE gcommon)|drivers/common target dcommon links gcommon of gui/common"
    "driver_includes_tool|drivers/linux/CMakeLists.txt|target_include_directories(dlinux INTERFACE \${CMAKE_SOURCE_DIR}/tools/common)|drivers/linux target dlinux includes .*/tools/common, which"
    "driver_common_links_driver|drivers/common/CMakeLists.txt|target_link_libraries(dcommon INTERFACE dwindows)|drivers/common target dcommon links dwindows of drivers/windows"
    "driver_links_other_driver|drivers/linux/CMakeLists.txt|target_link_libraries(dlinux INTERFACE dwindows)|drivers/linux target dlinux links dwindows of drivers/windows"
    # machines/ reach neither the tools nor the GUI programs.
    "machine_links_tool|machines/pc/CMakeLists.txt|target_link_libraries(pc INTERFACE tool)|machines/pc target pc links tool of tools/tool"
    "machine_links_gui|machines/pc/CMakeLists.txt|target_link_libraries(pc INTERFACE gcommon)|machines/pc target pc links gcommon of gui/common"
    # tools/ reach no GUI program, and no tool another's folder.
    "tool_links_gui|tools/tool/CMakeLists.txt|target_link_libraries(tool INTERFACE gcommon)|tools/tool target tool links gcommon of gui/common"
    "tool_includes_gui|tools/tool/CMakeLists.txt|target_include_directories(tool INTERFACE \${CMAKE_SOURCE_DIR}/gui/prog)|tools/tool target tool includes .*/gui/prog, which"
    "tool_links_other_tool|tools/tool/CMakeLists.txt|target_link_libraries(tool INTERFACE other_tool)|tools/tool target tool links other_tool of tools/other"
    "tools_common_links_tool|tools/common/CMakeLists.txt|target_link_libraries(tcommon INTERFACE tool)|tools/common target tcommon links tool of tools/tool"
    "includes_source_root|tools/tool/CMakeLists.txt|target_include_directories(tool INTERFACE \${CMAKE_SOURCE_DIR})|tools/tool target tool includes .*, which tools/tool"
    "links_test_support|tools/tool/CMakeLists.txt|target_link_libraries(tool INTERFACE support)|tools/tool target tool links support of tests/support"
    # One GUI program never reaches another's folder; gui/common none of them.
    "gui_links_other_gui|gui/prog/CMakeLists.txt|target_link_libraries(prog INTERFACE other_prog)|gui/prog target prog links other_prog of gui/other"
    "gui_includes_other_gui|gui/prog/CMakeLists.txt|target_include_directories(prog INTERFACE \${CMAKE_SOURCE_DIR}/gui/other)|gui/prog target prog includes .*/gui/other, which"
    "gui_includes_gui_layer|gui/prog/CMakeLists.txt|target_include_directories(prog INTERFACE \${CMAKE_SOURCE_DIR}/gui)|gui/prog target prog includes .*/gui, which"
    "gui_includes_other_build|gui/prog/CMakeLists.txt|target_include_directories(prog INTERFACE \${CMAKE_BINARY_DIR}/gui/other)|gui/prog target prog includes .*/gui/other, which"
    "gui_common_links_gui|gui/common/CMakeLists.txt|target_link_libraries(gcommon INTERFACE prog)|gui/common target gcommon links prog of gui/prog"
    # No #include leaves the folder that holds its file, not even downward.
    "include_leaves_upward|drivers/linux/unit.c|#include \"../../tools/common/tool.h\"|drivers/linux/unit.c: #include \"../../tools/common/tool.h\" leaves drivers/linux"
    "include_leaves_downward|tools/tool/main.cpp|#include \"../common/tool.h\"|tools/tool/main.cpp: #include \"../common/tool.h\" leaves tools/tool"
    "include_other_gui|gui/prog/sub/part.cpp|  #  include <../../other/window.h>|gui/prog/sub/part.cpp: #include \"../../other/window.h\" leaves gui/prog"
    "include_absolute|gui/common/base.cpp|#include \"/usr/include/stdio.h\"|gui/common/base.cpp: #include \"/usr/include/stdio.h\" leaves gui/common")

foreach(row IN LISTS cases)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    if(name STREQUAL CASE)
        list(GET fields 1 file)
        list(GET fields 2 line)
        list(GET fields 3 expected)
    endif()
endforeach()
if(NOT DEFINED line)
    message(FATAL_ERROR "unknown case ${CASE}")
endif()

set(project ${WORK}/${CASE})
file(REMOVE_RECURSE ${project})
file(WRITE ${project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(layering LANGUAGES NONE)
include(${LAYERING_MODULE})
foreach(folder platform/low platform/high drivers/common drivers/linux drivers/windows machines/pc
               tools/common tools/tool tools/other gui/common gui/prog gui/other tests/support)
    add_subdirectory(\${folder})
endforeach()
add_library(top INTERFACE)
target_link_libraries(top INTERFACE dlinux)
tavrel_require_layering()
")

# folder|library|what it links, every arrow one the table allows
set(folders
    "platform/low|low|"
    "platform/high|high|low"
    "drivers/common|dcommon|high"
    "drivers/linux|dlinux|dcommon high"
    "drivers/windows|dwindows|dcommon"
    "machines/pc|pc|dwindows high"
    "tools/common|tcommon|pc dwindows"
    "tools/tool|tool|tcommon"
    "tools/other|other_tool|tcommon"
    "gui/common|gcommon|tcommon pc"
    "gui/prog|prog|gcommon tool other_tool"
    "gui/other|other_prog|gcommon"
    "tests/support|support|prog tool")
foreach(row IN LISTS folders)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 folder)
    list(GET fields 1 library)
    list(GET fields 2 links)
    file(WRITE ${project}/${folder}/CMakeLists.txt
         "add_library(${library} INTERFACE)\ntarget_link_libraries(${library} INTERFACE ${links})\n")
endforeach()
file(WRITE ${project}/platform/low/part/CMakeLists.txt
     "add_library(part INTERFACE)\ntarget_link_libraries(part INTERFACE dlinux)\n")
# Downward include directories of whole layers, and #include lines that stay in their folder.
file(APPEND ${project}/tools/tool/CMakeLists.txt
     "target_include_directories(tool INTERFACE \${CMAKE_SOURCE_DIR}/drivers \${CMAKE_SOURCE_DIR}/tools/common)\n")
file(WRITE ${project}/gui/prog/sub/part.cpp "#include \"../window.h\"\n#include \"part.h\"\n")
file(WRITE ${project}/gui/prog/window.h "#include \"sub/part.h\"\n")
file(WRITE ${project}/tests/support/support.cpp "#include \"../../gui/other/window.h\"\n")

if(file)
    file(APPEND ${project}/${file} "${line}\n")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build
                RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${project} -P ${LAYERING_MODULE}
                RESULT_VARIABLE sources_checked OUTPUT_VARIABLE sources_output
                ERROR_VARIABLE sources_output)
string(APPEND output "${sources_output}")
if(expected STREQUAL "")
    if(NOT configured EQUAL 0 OR NOT sources_checked EQUAL 0)
        message(FATAL_ERROR "the check refused a tree whose arrows all point downward:\n${output}")
    endif()
elseif(configured EQUAL 0 AND sources_checked EQUAL 0)
    message(FATAL_ERROR "the check let ${file} reach past its layer (${line})")
endif()
# CMake wraps its messages; the verdict is read with the line breaks taken out.
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
if(expected AND NOT flat MATCHES "${expected}")
    message(FATAL_ERROR "the check failed without naming \"${expected}\":\n${output}")
endif()
