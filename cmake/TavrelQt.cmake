# The GUI programs: Qt 5.15 of the distribution, with moc, uic and rcc run by the build,
# translations compiled by lrelease, and tests written with Qt Test.

find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets PrintSupport Concurrent Test LinguistTools)

# tavrel_qt_target(TARGET): moc, uic and rcc run over the target's sources.
function(tavrel_qt_target target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
endfunction()

# tavrel_add_translation(PROGRAM LANGUAGE TS_FILE...)
# Compiles PROGRAM_LANGUAGE.qm beside the program from its own .ts file and the shared ones
# (gui/common's texts live in gui/common/translations), since a program loads one file a language.
function(tavrel_add_translation program language)
    set(qm ${CMAKE_CURRENT_BINARY_DIR}/${program}_${language}.qm)
    add_custom_command(OUTPUT ${qm}
        COMMAND Qt5::lrelease -silent ${ARGN} -qm ${qm}
        DEPENDS ${ARGN}
        COMMENT "Compiling the ${language} translation of ${program}"
        VERBATIM)
    add_custom_target(${program}_translation_${language} ALL DEPENDS ${qm})
endfunction()

# tavrel_add_batch_file(PROGRAM TOOL)
# Writes TOOL.bat beside PROGRAM: a script that runs the console tool with the arguments it is
# given, its standard streams passed through, as the GUI programs expect of their batch files.
function(tavrel_add_batch_file program tool)
    file(GENERATE OUTPUT $<TARGET_FILE_DIR:${program}>/${tool}.bat
        CONTENT "#!/bin/sh\n# Runs ${tool} with the arguments given; its standard streams are this script's.\nexec \"$<TARGET_FILE:${tool}>\" \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    add_dependencies(${program} ${tool})
endfunction()

# tavrel_add_qtest(NAME SOURCES src... LIBS lib...)
# One Qt Test executable, run by CTest as one test without a display and with its settings in a
# temporary folder (see tests/gui/common/support/gui_test_main.h).
function(tavrel_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tavrel_qt_target(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} gui_test_support)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/gui/lsan.supp")
endfunction()
